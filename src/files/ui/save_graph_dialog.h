#pragma once

#include "chart/chart_model.h"
#include "files/graph_text_writer.h"

#include <QString>

class QWidget;

namespace kor57 {

class UserDialogs;

// Saving a graph window's chart, the Save command's path for graph windows: asks for a file
// name (starting in `folder`), then writes a graph file (.ghf), tab-separated (.txt) or
// comma-separated (.csv) text, as the name's extension says. A name whose extension is none of
// these, or a file that cannot be written, is reported with a message naming it.
// Returns true when a file was written (a cancelled text file keeps its first lines and
// counts as written); false when the user cancelled or nothing could be written.
bool SaveGraph(const ChartModel& chart, UserDialogs& dialogs, const QString& folder,
               QWidget* parent = nullptr);

// Writes the chart's points as text: the range dialog, then the writing under a progress
// window with Cancel. False when the range dialog was cancelled, a bound was invalid ("invalid
// integer") or the file could not be written (its message shown).
bool WriteGraphText(const ChartModel& chart, const QString& path, GraphTextSeparator separator,
                    UserDialogs& dialogs, QWidget* parent = nullptr);

// The points of a chart as the text writer reads them (subset 1 only for two subsets).
GraphTextPoints GraphTextPointsOf(const ChartModel& chart);

} // namespace kor57
