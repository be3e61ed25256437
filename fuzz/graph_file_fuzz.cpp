// libFuzzer target: any bytes as a graph file. Reading must never crash, read out of bounds or
// change the chart unless the whole file is good; the checks made before the block is read
// must never refuse a block that loads; a chart that was read must store and read back as the
// same stored bytes, so that any graph the program opens it can save and open again. Reading
// the points a piece at a time must refuse exactly what reading the whole graph refuses, in
// the same words, and hand out the same points.
#include "chart/chart_state.h"
#include "chart/graph_file.h"
#include "files/graph_file_points.h"

#include <QFile>
#include <QTemporaryDir>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// True when the points read a piece at a time are the chart's, bit for bit. The null value is
// compared as bits too: a file may hold a NaN there, which never equals itself.
bool samePoints(kor57::GraphFilePoints& points, const kor57::ChartModel& chart) {
    if (points.subsets() != chart.subsets() || points.points() != chart.points() ||
        std::bit_cast<quint32>(points.nullValue()) !=
            std::bit_cast<quint32>(float(chart.nullDataValueY()))) {
        return false;
    }
    std::vector<double> x(7);
    std::vector<float> y(7);
    for (int s = 0; s < chart.subsets(); ++s) {
        for (qint64 first = 0; first < points.points(); first += qint64(x.size())) {
            const qint64 n = points.readX(s, first, x);
            if (n <= 0 || points.readY(s, first, y) != n ||
                std::memcmp(x.data(), chart.subsetX(s).data() + first, size_t(n) * 8) != 0 ||
                std::memcmp(y.data(), chart.subsetY(s).data() + first, size_t(n) * 4) != 0) {
                return false;
            }
        }
    }
    return true;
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
    kor57::GraphFilePoints points;
    QString pointsError;
    const bool pointsOpened = points.open(path, &pointsError);
    if (!kor57::ReadChartFile(path, chart, &error)) {
        if (!(chart == before) || error.isEmpty() || pointsOpened || pointsError != error) {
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
    if (!pointsOpened || !samePoints(points, chart)) {
        __builtin_trap();
    }
    // Compared as stored bytes: levels may be NaN, which never equals itself.
    const QByteArray stored = kor57::ChartState::store(chart);
    kor57::ChartModel again;
    if (!kor57::ChartState::load(stored, again) || kor57::ChartState::store(again) != stored) {
        __builtin_trap();
    }
    return 0;
}
