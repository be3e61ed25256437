// Writing 100,000 points as text against writing the same bytes, already formatted.
#include "files/graph_text_writer.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

using namespace kor57;

// Both cases write the same 100,000 rows.
constexpr int kPoints = 100'000;

// Built once through points(): X advances by 0.5 / SecondsPerDay per point, and levels run from
// 40.0 to 129.9 as 40 + ((i * 37) % 900) * 0.1.
struct Points {
    std::vector<double> x;
    std::vector<float> level;
    Points() {
        for (int i = 0; i < kPoints; ++i) {
            x.push_back(39887.0 + 0.378 + i * 0.5 / SecondsPerDay);
            level.push_back(40.0f + static_cast<float>((i * 37) % 900) * 0.1f);
        }
    }
    GraphTextPoints view() const { return {x, level, {}}; }
};

const Points& points() {
    static const Points p;
    return p;
}

void WriteGraphTextLines(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("graph.txt");
    // Each iteration rewrites the same path with the full writer, rows 1 to kPoints.
    for (auto _ : state) {
        const GraphTextResult r =
            WriteGraphText(path, points().view(), {1, kPoints}, GraphTextSeparator::Tab);
        benchmark::DoNotOptimize(r.linesWritten);
    }
}
BENCHMARK(WriteGraphTextLines)->Unit(benchmark::kMillisecond);

void WritePreformattedBytes(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("graph.txt");
    // Written once with the real writer, so the baseline copies exactly the bytes it produces.
    WriteGraphText(path, points().view(), {1, kPoints}, GraphTextSeparator::Tab);
    QFile written(path);
    written.open(QIODevice::ReadOnly);
    const QByteArray bytes = written.readAll();
    const QString target = dir.filePath("copy.txt");
    for (auto _ : state) {
        QSaveFile file(target);
        file.open(QIODevice::WriteOnly);
        // In chunks as the writer does.
        for (qsizetype at = 0; at < bytes.size(); at += 32 * 1024) {
            file.write(bytes.constData() + at, std::min<qsizetype>(32 * 1024, bytes.size() - at));
        }
        benchmark::DoNotOptimize(file.commit());
    }
    // The size of the written text, so the cases can be compared per byte.
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(WritePreformattedBytes)->Unit(benchmark::kMillisecond);

} // namespace
