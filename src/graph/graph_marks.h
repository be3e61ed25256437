#pragma once

#include "chart/chart_model.h"
#include "platform/program_paths.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kor57 {

class UserDialogs;

// Marks on a graph: crosses and short texts placed by clicking the chart, anchored in graph
// coordinates (date-time, level) as the chart's graph annotations, so that they stay on their
// point of the graph when the chart is zoomed or resized.

// The tool chosen with the three grouped tool buttons of a graph window.
enum class ToolMode { Normal, Text, Cross };

// The mark tool and the numbering of marks. One instance serves the whole program: every graph
// window reads and changes the same tool and counter, so marks of all windows share one
// numbering. A new graph window puts the tool back to Normal for all windows.
struct MarkToolState {
    ToolMode toolMode = ToolMode::Normal;
    // The index of the last graph annotation placed. The first mark of a fresh program gets 5;
    // the Clear of the real-time window sets it to 3.
    int AnnotationCounter = 4;
};

// The first annotation index the erase dialog lists; indices below it belong to the Clear of
// the real-time window and are never listed.
constexpr int FirstListedAnnotation = 5;
// The counter after the Clear of the real-time window, and the first index Clear parks.
constexpr int ClearedAnnotationCounter = 3;

// --- placing --------------------------------------------------------------------------------

// How far the click point is moved before it becomes the mark's point, so that the mark lands
// where the tool's cursor points: (+1, +7) for a text, (+15, +15) (the centre of the cross
// cursor) for a cross, nothing for the normal tool.
QPoint MarkPixelOffset(ToolMode mode);

// True when the pixel lies in the plotting rectangle, its edge pixels included: a point is
// outside only when x < left(), x > right(), y < top() or y > bottom() (QRect's own edges, so
// right() = left() + width() - 1).
bool InsidePlottingRect(QPoint pixel, const QRect& plottingRect);

using PixelToGraph = std::function<QPointF(QPointF)>;

// The graph point (date-time, level) a click places a mark at: the last mouse position moved by
// the tool's offset and converted by toGraph. Nothing for the normal tool or when the moved
// point lies outside the plotting rectangle.
std::optional<QPointF> MarkPoint(ToolMode mode, QPoint lastMouse, const QRect& plottingRect,
                                 const PixelToGraph& toGraph);

// True when the annotation is a visible mark: a cross, or a text that is not empty, standing
// anywhere but the origin where the Clear of the real-time window parks marks.
bool IsVisibleMark(const GraphAnnotation& annotation);

// Advances the counter to the index of the next mark of this chart and returns it. The counter
// normally just grows by one. After a Clear of the real-time window has set it back, an index
// that still holds a visible mark of this chart is passed over, so that a new mark never
// replaces one the user placed earlier. Returns -1 (counter unchanged) when the chart can take
// no more marks.
int NextMarkIndex(const ChartModel& chart, MarkToolState& state);

// Places a cross (type 2, empty text) at the graph point as the next mark. Returns its index,
// or -1 when the chart can take no more marks.
int PlaceCrossMark(ChartModel& chart, MarkToolState& state, QPointF graphPoint);

// Places a text (type 0) at the graph point as the next mark. A text mark with an empty text is
// counted but neither drawn nor listed. Returns its index, or -1.
int PlaceTextMark(ChartModel& chart, MarkToolState& state, QPointF graphPoint, const QString& text);

// --- erasing --------------------------------------------------------------------------------

// The erase dialog's rows: which annotation each dialog row shows. Row 0 is the heading row
// and shows none; listed marks take rows 1, 2, ... in index order. The map has no upper limit
// on rows or indices, so any number of marks (and any index the chart accepts) can be listed
// and erased, and a row that is not listed maps to nothing.
class AnnotationRowMap {
public:
    // Adds the annotation as the next row and returns that row (1 for the first).
    int append(int annotationIndex);
    // The annotation index shown in the row, or nothing for the heading row and rows past the
    // last one.
    std::optional<int> annotationAt(int row) const;
    // The number of listed rows.
    int rows() const { return int(indices_.size()); }

private:
    std::vector<int> indices_; // indices_[row - 1]
};

// The three cells of one listed row: "NO", "Time" and "Contents".
struct AnnotationRow {
    QString no;       // the row number
    QString time;     // date and time of the mark's X
    QString contents; // "X" for a cross, else the text
};

struct AnnotationList {
    std::vector<AnnotationRow> rows; // rows[k] is dialog row k + 1
    AnnotationRowMap rowMap;
};

// The marks the erase dialog lists for this chart: every mark it shows from index 5 on (a cross,
// or a text, not parked by a Clear). Indices used by marks of other windows hold nothing in
// this chart and are skipped.
AnnotationList ListMarks(const ChartModel& chart);

// Erases the marks shown in the given dialog rows (1-based; rows that list nothing are
// ignored): each keeps its index, X and Y but becomes an empty text, so nothing of it is drawn.
// Returns the number of marks erased.
int EraseMarks(ChartModel& chart, const AnnotationRowMap& rowMap, std::span<const int> rows);

// The Clear of the real-time window: every annotation of the chart from index 3 up to the
// counter is moved to X = 0, Y = 0, off the time axis, and the counter is set to 3, so the next
// mark gets index 4.
void ClearMarks(ChartModel& chart, MarkToolState& state);

// --- chart template -------------------------------------------------------------------------

// The question asked after the customisation dialog was confirmed.
inline const QString SaveChangesQuestion = QStringLiteral("Do you want to save the changes ?");
// The chart template file inside the template folder.
inline const QString ChartTemplateFileName = QStringLiteral("graph.ghf");

enum class TemplateSaveOutcome {
    NotConfirmed, // the customisation dialog was not confirmed: nothing asked
    Declined,     // the user answered No: the template stays as it was
    Saved,        // the chart was written as the template
    Failed,       // the folder could not be made or the file not written: message shown
};

// After the chart's customisation dialog has closed: when it was confirmed (dialogResult 1),
// asks "Do you want to save the changes ?" (Yes / No). Yes writes the whole chart as the chart
// template (template/graph.ghf under the program folder), creating the template folder when it
// is missing; "Cannot create <folder> directory." is shown when the folder cannot be made, and
// the file writer's message when the file cannot be written (an earlier template then stays as
// it was). The chart keeps its customised look whatever happens here.
TemplateSaveOutcome SaveTemplateAfterCustomize(int dialogResult, const ChartModel& chart,
                                               const ProgramPaths& paths, UserDialogs& dialogs);

// The folder as the "Cannot create" message names it: native separators, ending with one.
QString TemplateFolderText(const ProgramPaths& paths);

} // namespace kor57
