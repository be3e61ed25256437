#pragma once

#include "chart/chart_model.h"

#include <QByteArray>
#include <QString>

namespace kor57 {

// A graph file (.ghf) holds one chart: a 4-byte little-endian length, then that many bytes of
// chart state (chart/chart_state.h). The chart template file has the same format.

// Writes the chart into a graph file. An existing file is replaced only once the new one is
// complete; on failure it stays as it was. Returns false with the text to show in *error.
bool WriteChartFile(const QString& path, const ChartModel& chart, QString* error = nullptr);

// Loads a graph file into the chart. On any error (the file cannot be opened, is shorter than
// its length field says, or holds a damaged chart state) the chart is left as it was and
// *error receives the text to show.
bool ReadChartFile(const QString& path, ChartModel& chart, QString* error = nullptr);

// The first half of ReadChartFile: reads the length field and the block, checking the length
// against the file's real size before anything is allocated. Bytes after the block are ignored.
bool ReadChartFileBlock(const QString& path, QByteArray& block, QString* error = nullptr);

// The second half: loads a chart from a block read by ReadChartFileBlock.
bool LoadChartFileBlock(const QByteArray& block, const QString& path, ChartModel& chart,
                        QString* error = nullptr);

} // namespace kor57
