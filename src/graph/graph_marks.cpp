/*
 * Places, lists, erases and clears the marks, crosses and text, that the mark tool puts on a chart
 * as numbered graph annotations. MarkPoint turns the last mouse pixel into a graph point.
 * PlaceCrossMark and PlaceTextMark store a mark at the next free index after MarkToolState's
 * counter. ListMarks builds the erase dialog's rows with an AnnotationRowMap from row numbers to
 * indices, which EraseMarks takes back. A mark counts as shown only while IsVisibleMark holds, so
 * erasing blanks its text and clearing parks it at (0, 0) rather than removing it.
 * SaveTemplateAfterCustomize writes the chart as the template after a confirmed customize dialog.
 */
#include "graph/graph_marks.h"

#include "chart/graph_file.h"
#include "platform/text_formats.h"
#include "platform/user_dialogs.h"

#include <QDir>

namespace kor57 {

// The offset from the mouse pixel to the pixel the mark is placed at, for each tool; the Normal
// tool places nothing.
QPoint MarkPixelOffset(ToolMode mode) {
    switch (mode) {
    case ToolMode::Text:
        return {1, 7};
    case ToolMode::Cross:
        return {15, 15};
    case ToolMode::Normal:
        break;
    }
    return {0, 0};
}

bool InsidePlottingRect(QPoint pixel, const QRect& plottingRect) {
    // Pixels on the edges count as inside, since a QRect's right and bottom are its last pixels.
    return !(pixel.x() < plottingRect.left() || pixel.x() > plottingRect.right() ||
             pixel.y() < plottingRect.top() || pixel.y() > plottingRect.bottom());
}

std::optional<QPointF> MarkPoint(ToolMode mode, QPoint lastMouse, const QRect& plottingRect,
                                 const PixelToGraph& toGraph) {
    // With the Normal tool no mark is placed, whatever the mouse position.
    if (mode == ToolMode::Normal) {
        return std::nullopt;
    }
    const QPoint p = lastMouse + MarkPixelOffset(mode);
    if (!InsidePlottingRect(p, plottingRect)) {
        return std::nullopt;
    }
    return toGraph(QPointF(p));
}

bool IsVisibleMark(const GraphAnnotation& annotation) {
    // A text mark with empty text is an erased one, and a mark at exactly (0, 0) was parked by
    // Clear; neither is shown.
    const bool drawn = annotation.type == AnnotationCross || !annotation.text.isEmpty();
    const bool parked = annotation.x == 0.0 && annotation.y == 0.0;
    return drawn && !parked;
}

int NextMarkIndex(const ChartModel& chart, MarkToolState& state) {
    const auto& annotations = chart.graphAnnotations();
    // A negative counter starts the search at 1, otherwise just after the last placed index.
    // Example: counter 4, indices 5 and 6 visible, 7 absent: the result is 7.
    int index = state.AnnotationCounter < 0 ? 1 : state.AnnotationCounter + 1;
    // Marks lie in index order in the map: walk past the visible ones in a row from here.
    for (auto it = annotations.lower_bound(index);
         it != annotations.end() && it->first == index && IsVisibleMark(it->second); ++it) {
        ++index;
    }
    // Past MaxAnnotationIndex no mark is placed and the counter is left unchanged.
    if (index > ChartModel::MaxAnnotationIndex) {
        return -1;
    }
    state.AnnotationCounter = index;
    return index;
}

namespace {

int placeMark(ChartModel& chart, MarkToolState& state, const GraphAnnotation& mark) {
    const int index = NextMarkIndex(chart, state);
    // An index of -1 leaves the chart unchanged and is passed on to the caller.
    if (index >= 0) {
        chart.setGraphAnnotation(index, mark);
    }
    return index;
}

} // namespace

int PlaceCrossMark(ChartModel& chart, MarkToolState& state, QPointF graphPoint) {
    return placeMark(chart, state, {AnnotationCross, graphPoint.x(), graphPoint.y(), QString()});
}

int PlaceTextMark(ChartModel& chart, MarkToolState& state, QPointF graphPoint,
                  const QString& text) {
    return placeMark(chart, state, {AnnotationText, graphPoint.x(), graphPoint.y(), text});
}

int AnnotationRowMap::append(int annotationIndex) {
    indices_.push_back(annotationIndex);
    return int(indices_.size());
}

std::optional<int> AnnotationRowMap::annotationAt(int row) const {
    // Rows count from 1, like the list's first column; row 0 or a row past the end maps to
    // nothing.
    if (row < 1 || row > int(indices_.size())) {
        return std::nullopt;
    }
    return indices_[size_t(row - 1)];
}

AnnotationList ListMarks(const ChartModel& chart) {
    AnnotationList list;
    // Only indices the chart holds can list anything. Every mark the chart shows is listed,
    // also above the shared counter after another window's Clear lowered it; marks a Clear
    // parked are not shown and not listed.
    const auto& annotations = chart.graphAnnotations();
    // Indices below FirstListedAnnotation are never listed.
    for (auto it = annotations.lower_bound(FirstListedAnnotation); it != annotations.end(); ++it) {
        const GraphAnnotation& a = it->second;
        if (!IsVisibleMark(a)) {
            continue;
        }
        // Crosses are listed as "X", text marks by their text.
        const QString contents = a.type == AnnotationCross ? QStringLiteral("X") : a.text;
        const int row = list.rowMap.append(it->first);
        // Each row holds the row number, the mark's X as date-time text, and its contents.
        list.rows.push_back({QString::number(row), dateTimeText(a.x), contents});
    }
    return list;
}

int EraseMarks(ChartModel& chart, const AnnotationRowMap& rowMap, std::span<const int> rows) {
    int erased = 0;
    // Rows the map does not know are skipped and not counted; a row given twice is erased and
    // counted twice.
    for (const int row : rows) {
        const std::optional<int> index = rowMap.annotationAt(row);
        if (!index) {
            continue;
        }
        // The mark becomes a blank text mark, which IsVisibleMark rejects, while its index stays
        // in the chart.
        chart.setGraphAnnotationType(*index, AnnotationText);
        chart.setGraphAnnotationText(*index, QString());
        ++erased;
    }
    return erased;
}

void ClearMarks(ChartModel& chart, MarkToolState& state) {
    // Indices the chart never held already read as (0, 0): only the ones it holds are moved.
    std::vector<int> held;
    const auto& annotations = chart.graphAnnotations();
    // Only indices from ClearedAnnotationCounter up to the current counter are parked; marks above
    // the counter keep their place.
    for (auto it = annotations.lower_bound(ClearedAnnotationCounter);
         it != annotations.end() && it->first <= state.AnnotationCounter; ++it) {
        held.push_back(it->first);
    }
    for (const int index : held) {
        chart.setGraphAnnotationX(index, 0.0);
        chart.setGraphAnnotationY(index, 0.0);
    }
    // The next placed mark then searches from just after ClearedAnnotationCounter.
    state.AnnotationCounter = ClearedAnnotationCounter;
}

QString TemplateFolderText(const ProgramPaths& paths) {
    return QDir::toNativeSeparators(paths.templateFolder() + QLatin1Char('/'));
}

TemplateSaveOutcome SaveTemplateAfterCustomize(int dialogResult, const ChartModel& chart,
                                               const ProgramPaths& paths, UserDialogs& dialogs) {
    // Only a customize dialog result of 1 leads to the question and the save.
    if (dialogResult != 1) {
        return TemplateSaveOutcome::NotConfirmed;
    }
    if (dialogs.ask(SaveChangesQuestion, DialogButtons::YesNo) != DialogAnswer::Yes) {
        return TemplateSaveOutcome::Declined;
    }
    const QString folder = paths.templateFolder();
    // A missing template folder is created with any missing parent folders.
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        dialogs.message(QStringLiteral("Cannot create ") + TemplateFolderText(paths) +
                        QStringLiteral(" directory."));
        return TemplateSaveOutcome::Failed;
    }
    QString error;
    if (!WriteChartFile(paths.templateFile(ChartTemplateFileName), chart, &error)) {
        dialogs.message(error);
        return TemplateSaveOutcome::Failed;
    }
    return TemplateSaveOutcome::Saved;
}

} // namespace kor57
