#pragma once

#include "chart/chart_model.h"
#include "files/list_table.h"
#include "files/save_graph.h"
#include "files/table_cells.h"
#include "graph/chart_setup.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

namespace kor57 {

// Graphing the table of a list window ("Output Tabular to graph"): one point per row, its time
// read from the date (column 1) and the time of day (column 2), its level from column 3. A
// table with a second level column ("SPL" and "Leq") graphs both levels as two subsets, so that
// a two-level file graphs back to what was saved.

// Shown when the table has no data in its first row.
inline constexpr char16_t NoDataToGraphMessage[] = u"No data to graph !";

// What the graph of a table is set up with.
struct TableGraphPlan {
    ChartSetupArguments setup; // subsets, 30..130 dB, the first to the last row's time, rows
};

// Checks the table and plans its graph. Nothing (and the text to show in *error) when the
// first row's date is empty (NoDataToGraphMessage) or when the first or the last row's date
// and time cannot be read (the message names the text).
std::optional<TableGraphPlan> PlanTableGraph(const ListTableModel& table, QString* error = nullptr);

// Lets a progress window follow the graphing and stop it; consulted after each row.
struct TableGraphProgress {
    std::function<void(qint64 rowsDone)> rowDone;
    const bool* cancelRequested = nullptr;
};

// The rows of a table that could not be read whole: their date and time, their level or (for
// a graph of two levels) their second level is not valid.
struct UnreadableRows {
    qint64 count = 0;
    qint64 first = 0; // the first such row, counted from 1: the line of the file it came from
    qint64 rows = 0;  // the rows looked at
};
// "2 of 5 rows could not be read (the first at line 3): their date, time or level is not
// valid". Empty when every row was read.
QString UnreadableRowsMessage(const UnreadableRows& rows);

// Writes the points of the rows into a chart set up by the plan (2 subsets for a second level
// column, labelled "SPL" and "Leq", drawn black and red). A row whose date and time cannot be
// read keeps its slot empty; a level that cannot be read leaves the point without a level.
// Such rows are counted in *unreadable. Returns false when cancelled: the rows before stay in
// the chart.
bool FillTableGraph(const ListTableModel& table, ChartModel& chart,
                    const TableGraphProgress& progress = {}, UnreadableRows* unreadable = nullptr);

// The whole graphing without a window: plan, chart set-up (with the chart template at
// templatePath when it exists), points. False with the text to show in *error.
bool GraphListTable(const ListTableModel& table, ChartModel& chart, const QString& templatePath,
                    QString* error = nullptr, UnreadableRows* unreadable = nullptr);

// The graph a file holds, by its kind: a graph file (.ghf) read whole, or a text file (.txt,
// .csv) read as a list and graphed with the default look (no chart template), so that scripts
// get the same result everywhere. False with the message for the user in *error; a list that
// could not be read to its end is refused, so a cut file is not taken for a whole one. The rows
// of a text file that could not be read are counted in *unreadable.
//
// A text file's dates are read as ReadListText reads them (in another form than the locale's
// when the first date says so); a first row whose date and time do not read ends the reading
// at once.
struct GraphOfTextOptions {
    std::optional<DateOrder> dateOrder; // the day/month order of the dates, when the user said it
    QString* dateNote = nullptr;        // receives which form the dates were read in, if not the
                                        // locale's
    ListReadOutcome* outcome = nullptr; // receives how the reading of the list ended
};
bool ReadGraphOfFile(const QString& path, GraphFileKind kind, ChartModel& chart,
                     QString* error = nullptr, UnreadableRows* unreadable = nullptr,
                     const GraphOfTextOptions& text = {});

} // namespace kor57
