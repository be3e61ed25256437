/*
 * Saves the chart of a graph window. SaveGraph asks for a file name and adds the default extension
 * that the chosen filter implies. If that changed the name onto an existing file, it asks before
 * replacing it, then picks the writer by the extension. Graph files go straight to WriteChartFile.
 * Tab and comma text go through WriteGraphText, which asks for the point range in a TfrmScope
 * range dialog and then writes a copy of the levels under the saving progress window. Failures are
 * reported through the UserDialogs passed in, and a status line names the file once it is written.
 */
#include "files/ui/save_graph_dialog.h"

#include "chart/graph_file.h"
#include "files/save_graph.h"
#include "files/ui/saving_progress.h"
#include "files/ui/scope_dialog.h"
#include "platform/user_dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <climits>
#include <vector>

namespace kor57 {

GraphTextPoints GraphTextPointsOf(const ChartModel& chart) {
    return GraphTextPointsOf(chart.allSeries());
}

bool WriteGraphText(const ChartModel& chart, const QString& path, GraphTextSeparator separator,
                    UserDialogs& dialogs, QWidget* parent) {
    // Read once and used both as the dialog's default "to" bound and to check the bounds typed.
    const qint64 points = chart.points();
    std::optional<GraphTextRange> range;
    {
        TfrmScope rangeDialog(parent);
        rangeDialog.setWindowTitle(QStringLiteral("Save File"));
        rangeDialog.showRangeControls(points);
        if (dialogs.exec(rangeDialog) != QDialog::Accepted) {
            return false;
        }
        // An empty result means the bounds typed were rejected.
        range = GraphTextRangeFor(rangeDialog.allSelected(), rangeDialog.fromText(),
                                  rangeDialog.toText(), points);
    }
    if (!range) {
        dialogs.message(QString::fromUtf16(InvalidIntegerMessage));
        return false;
    }

    // The lines come from a copy of the levels: the recording and the meter's timers go on
    // while the file is written, and may change or resize the chart's arrays meanwhile.
    const GraphTextPoints live = GraphTextPointsOf(chart);
    // The writer gets these vectors, which live until after WriteWithSavingProgress returns, not
    // the chart's own arrays.
    const std::vector<double> x(live.x.begin(), live.x.end());
    const std::vector<float> level0(live.level0.begin(), live.level0.end());
    const std::vector<float> level1(live.level1.begin(), live.level1.end());

    // The bar's total is the number of lines in the inclusive range: from 1 to 100 gives 100.
    const GraphTextResult result = WriteWithSavingProgress(
        parent, range->to - range->from + 1, [&](const GraphTextProgress& progress) {
            return kor57::WriteGraphText(path, {x, level0, level1}, *range, separator, progress);
        });

    // Only Failed is reported; any other outcome, a cancel part way included, counts as written.
    if (result.outcome == GraphTextOutcome::Failed) {
        dialogs.message(result.error);
        return false;
    }
    return true;
}

bool SaveGraph(const ChartModel& chart, UserDialogs& dialogs, const QString& folder,
               QWidget* parent) {
    QString chosenFilter;
    const QString chosen =
        dialogs.saveFileName(QString(), folder, GraphFileFilter(), &chosenFilter);
    // An empty name means the file dialog was cancelled.
    if (chosen.isEmpty()) {
        return false;
    }
    const QString path = WithDefaultGraphExtension(chosen, chosenFilter);
    // The file dialog asked about the name as typed; a graph file named by the extension added
    // here may exist too.
    if (path != chosen && QFileInfo::exists(path) &&
        dialogs.ask(ReplaceExistingFileQuestion(path), DialogButtons::YesNo) != DialogAnswer::Yes) {
        return false;
    }
    bool written = false;
    // The writer follows the extension of the final path, after any default extension was added.
    switch (GraphFileKindFor(path)) {
    case GraphFileKind::GraphFile: {
        QString error;
        written = WriteChartFile(path, chart, &error);
        if (!written) {
            dialogs.message(error);
        }
        break;
    }
    case GraphFileKind::TabText:
        written = WriteGraphText(chart, path, GraphTextSeparator::Tab, dialogs, parent);
        break;
    case GraphFileKind::CommaText:
        written = WriteGraphText(chart, path, GraphTextSeparator::Comma, dialogs, parent);
        break;
    // Returns at once, so no status line is shown for an unknown extension.
    case GraphFileKind::Unknown:
        dialogs.message(UnknownGraphExtensionMessage(path));
        return false;
    }
    if (written) {
        dialogs.showStatus(SavedFileStatus(path));
    }
    return written;
}

} // namespace kor57
