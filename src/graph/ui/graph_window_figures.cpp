// The graph window's figures: the whole-graph statistics, the measuring cursors with the
// statistics between them, and "Export Statistic", which copies the figures the window keeps.

#include "graph/ui/graph_window.h"

#include "platform/user_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>

namespace kor57 {

// Every figure the window shows goes through here, so the text on screen and the copy in shown_
// that "Export Statistic" uses stay the same. member picks one QString of StatisticFields; for
// example, &StatisticFields::txtMax writes shown_.txtMax.
void TfrmGraph::showFigure(QLineEdit* field, QString StatisticFields::*member,
                           const QString& text) {
    shown_.*member = text;
    field->setText(text);
}

// --- whole-graph statistics --------------------------------------------------------------------

void TfrmGraph::RefreshGraphStatistics() {
    const ChartModel& m = chart();
    // Only subset 0 is measured. The chart's null Y value is narrowed to float, as every
    // computation in this file does.
    showStatistics(ComputeGraphStatistics(m.subsetX(0), m.subsetY(0), float(m.nullDataValueY())));
}

void TfrmGraph::showStatistics(const GraphStatistics& stats) {
    showGraphFigures({stats.txtStartTime, stats.txtSamplingRate, stats.txtDataNo, stats.txtAvgAll,
                      stats.txtMax, stats.txtMaxTime, stats.txtMin, stats.txtMinTime});
    // The cursor slider over the point indices.
    FormResize();
    // The slider always starts at index 0. Its maximum and both thumbs come from the statistics,
    // and each thumb that moves runs the cursor update.
    setCursorRange({0, stats.sliderMaximum, stats.sliderValue1, stats.sliderValue2});
}

void TfrmGraph::showGraphFigures(const GraphFigures& figures) {
    showFigure(txtStartTime, &StatisticFields::txtStartTime, figures.startTime);
    // Unlike the other figures, the interval goes to the list and is not kept through showFigure.
    showSamplingRate(figures.samplingRate);
    showPointCount(figures.dataNo);
    showAverage(figures.average);
    showMaximum(figures.maximum, figures.maximumTime);
    showMinimum(figures.minimum, figures.minimumTime);
}

void TfrmGraph::showMaximum(const QString& level, const QString& time) {
    showFigure(txtMax, &StatisticFields::txtMax, level);
    showFigure(txtMaxTime, &StatisticFields::txtMaxTime, time);
}

void TfrmGraph::showMinimum(const QString& level, const QString& time) {
    showFigure(txtMin, &StatisticFields::txtMin, level);
    showFigure(txtMinTime, &StatisticFields::txtMinTime, time);
}

void TfrmGraph::showPointCount(const QString& count) {
    showFigure(txtDataNo, &StatisticFields::txtDataNo, count);
}

void TfrmGraph::showAverage(const QString& average) {
    showFigure(txtAvgAll, &StatisticFields::txtAvgAll, average);
}

void TfrmGraph::showSamplingRate(const QString& interval) {
    // The list keeps the export's interval (it follows every change of the list, the user's
    // choice included); a list the user cannot type into shows only intervals it holds.
    txtSamplingRate->setCurrentText(interval);
}

void TfrmGraph::showRecordingStarted(const QString& startTime) {
    // A new recording empties only the figures that depend on the samples of the one before: the
    // average, maximum, minimum and cursor figures. The point count and the interval are left as
    // they are, and the start time is written after the emptying.
    showAverage(QString());
    showMaximum(QString(), QString());
    showMinimum(QString(), QString());
    // This empties the fields only. The cursor lines on the chart stay where they were, unlike in
    // ClearCursorFigures.
    clearCursorFields();
    showFigure(txtStartTime, &StatisticFields::txtStartTime, startTime);
}

// --- the measuring cursors ---------------------------------------------------------------------

void TfrmGraph::setCursorRange(const CursorRange& range) {
    // The range is set before the thumbs, so each thumb value is given against the new bounds.
    Slider1->SetMin(range.minimum);
    Slider1->SetMax(range.maximum);
    Slider1->SetValue1(range.cursorA);
    Slider1->SetValue2(range.cursorB);
}

void TfrmGraph::Slider1ValueChange1() {
    // The cursors are copied even when the slider is empty, so CursorA and CursorB always follow
    // the thumbs. With a maximum of 0, the fields, lines and cursor statistics stay as they were.
    CursorA = Slider1->Value1();
    CursorB = Slider1->Value2();
    if (Slider1->Maximum() == 0) {
        return;
    }
    ChartModel& m = chart();
    const float null = float(m.nullDataValueY());
    struct Cursor {
        int index;
        QLineEdit* level;
        QString StatisticFields::*levelFigure;
        QLineEdit* time;
        QString StatisticFields::*timeFigure;
    };
    // There is one entry per vertical line. Entry 0 is cursor A and entry 1 is cursor B, matching
    // the line numbers given to setVertLineAnnotation.
    const Cursor cursors[ChartModel::VertLineCount] = {
        {CursorA, txtCursorA, &StatisticFields::txtCursorA, txtCursorATime,
         &StatisticFields::txtCursorATime},
        {CursorB, txtCursorB, &StatisticFields::txtCursorB, txtCursorBTime,
         &StatisticFields::txtCursorBTime}};
    for (int line = 0; line < ChartModel::VertLineCount; ++line) {
        const Cursor& c = cursors[line];
        // Gives the level and time texts at the index, and valid tells whether that index has a
        // point in subset 0.
        const CursorPointTexts texts =
            DescribeCursorPoint(m.subsetX(0), m.subsetY(0), c.index, null);
        showFigure(c.level, c.levelFigure, texts.levelText);
        showFigure(c.time, c.timeFigure, texts.dateTimeText);
        // A cursor beyond the last point has no line to show.
        m.setVertLineAnnotation(line, texts.valid ? m.xDataII(0, c.index) : 0.0);
        m.setVertLineAnnotationText(line, texts.valid ? QStringLiteral("|t") + texts.lineText
                                                      : QString());
    }
    // The statistics between the cursors read the CursorA and CursorB just copied, so they must
    // come after the copy. The slider then repaints and the chart redraws with the new lines.
    RefreshCursorStatistics();
    pnlSlider->update();
    RedrawChart();
}

void TfrmGraph::RefreshCursorStatistics() {
    const ChartModel& m = chart();
    const CursorStatistics stats = ComputeCursorStatistics(m.subsetX(0), m.subsetY(0), CursorA,
                                                           CursorB, float(m.nullDataValueY()));
    showFigure(txtMaxAB, &StatisticFields::txtMaxAB, stats.txtMaxAB);
    showFigure(txtMaxABTime, &StatisticFields::txtMaxABTime, stats.txtMaxABTime);
    showFigure(txtMinAB, &StatisticFields::txtMinAB, stats.txtMinAB);
    showFigure(txtMinABTime, &StatisticFields::txtMinABTime, stats.txtMinABTime);
    showFigure(txtAvgAB, &StatisticFields::txtAvgAB, stats.txtAvgAB);
}

void TfrmGraph::clearCursorFields() {
    const std::pair<QLineEdit*, QString StatisticFields::*> fields[] = {
        {txtCursorA, &StatisticFields::txtCursorA},
        {txtCursorATime, &StatisticFields::txtCursorATime},
        {txtCursorB, &StatisticFields::txtCursorB},
        {txtCursorBTime, &StatisticFields::txtCursorBTime},
        {txtMaxAB, &StatisticFields::txtMaxAB},
        {txtMaxABTime, &StatisticFields::txtMaxABTime},
        {txtMinAB, &StatisticFields::txtMinAB},
        {txtMinABTime, &StatisticFields::txtMinABTime},
        {txtAvgAB, &StatisticFields::txtAvgAB}};
    // All nine cursor figures are emptied both on screen and in shown_, so an export made now
    // shows them blank.
    for (const auto& [field, member] : fields) {
        showFigure(field, member, QString());
    }
}

void TfrmGraph::ClearCursorFigures() {
    // Besides the fields, both vertical lines are reset. CursorA, CursorB and the slider's thumbs
    // keep their values.
    clearCursorFields();
    ChartModel& m = chart();
    for (int line = 0; line < ChartModel::VertLineCount; ++line) {
        m.setVertLineAnnotation(line, 0.0);
        m.setVertLineAnnotationText(line, QString());
    }
    pnlSlider->update();
    RedrawChart();
}

// --- export ------------------------------------------------------------------------------------

void TfrmGraph::Button2Click() {
    // The export is built from shown_, the figures as showFigure last kept them, not read back
    // from the fields.
    QGuiApplication::clipboard()->setText(BuildStatisticExport(shown_), QClipboard::Clipboard);
    // context_.dialogs must be set, since the message is shown through it without a check.
    context_.dialogs->message(QStringLiteral("The statistic has been copy to clipboard"));
}

} // namespace kor57
