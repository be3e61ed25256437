// libFuzzer target: any bytes as a graph file. Reading must never crash, read out of bounds or
// change the chart unless the whole file is good; the checks made before the block is read
// must never refuse a block that loads; a chart that was read must store and read back as the
// same stored bytes, so that any graph the program opens it can save and open again.
#include "chart/chart_state.h"
#include "files/graph_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The file every input is written to: in a folder in memory where the system has one, since a
// disk slows the fuzzer down many times over.
QString graphFilePath() {
    static QTemporaryDir memory(QStringLiteral("/dev/shm/kor57-graph-fuzz-XXXXXX"));
    static QTemporaryDir disk;
    QTemporaryDir& dir = memory.isValid() ? memory : disk;
    if (!dir.isValid()) {
        std::fputs("graph_file_fuzz: no folder to write the graph file in\n", stderr);
        std::abort();
    }
    return dir.filePath(QStringLiteral("fuzz.ghf"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = graphFilePath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
            std::fputs("graph_file_fuzz: the graph file could not be written\n", stderr);
            std::abort();
        }
    }
    kor57::ChartModel chart;
    chart.setSubsets(1);
    chart.setPoints(2);
    chart.setYData(0, 1, 61.0f);
    const kor57::ChartModel before = chart;
    QString error;
    if (!kor57::ReadChartFile(path, chart, &error)) {
        if (!(chart == before) || error.isEmpty()) {
            __builtin_trap();
        }
        // The file's block, as far as the file holds it, must not load either.
        if (size >= 4) {
            const quint32 length = quint32(data[0]) | quint32(data[1]) << 8 |
                                   quint32(data[2]) << 16 | quint32(data[3]) << 24;
            kor57::ChartModel loaded;
            if (length <= size - 4 &&
                kor57::ChartState::load(
                    QByteArrayView(reinterpret_cast<const char*>(data) + 4, qsizetype(length)),
                    loaded)) {
                __builtin_trap();
            }
        }
        return 0;
    }
    // Compared as stored bytes: levels may be NaN, which never equals itself.
    const QByteArray stored = kor57::ChartState::store(chart);
    kor57::ChartModel again;
    if (!kor57::ChartState::load(stored, again) || kor57::ChartState::store(again) != stored) {
        __builtin_trap();
    }
    return 0;
}
