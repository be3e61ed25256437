// libFuzzer target: any bytes as a graph file. Reading must never crash, read out of bounds or
// change the chart unless the whole file is good.
#include "files/graph_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.ghf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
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
    }
    return 0;
}
