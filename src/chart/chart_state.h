#pragma once

#include "chart/chart_model.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kor57 {

// The stored form of a whole chart: its data, scales, marks, cursor lines and appearance, as
// one block of bytes. It is the block inside a graph file and the chart template. The layout
// (little-endian, tag "K57C", version 1) is described in docs/chart-state-format.md.
class ChartState {
public:
    static constexpr char Tag[4] = {'K', '5', '7', 'C'};
    static constexpr quint16 Version = 1;

    // The model's state as a block.
    static QByteArray store(const ChartModel& model);

    // Restores a model from a block. Damaged input (wrong tag or version, truncated, counts
    // that do not fit the block, values out of range, bytes left over) gives false with a
    // reason in *error and leaves target exactly as it was.
    static bool load(QByteArrayView block, ChartModel& target, QString* error = nullptr);
};

} // namespace kor57
