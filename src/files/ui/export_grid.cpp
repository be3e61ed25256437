#include "files/ui/export_grid.h"

#include "files/grid_export.h"
#include "files/save_graph.h"
#include "files/ui/scope_dialog.h"
#include "platform/user_dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <climits>

namespace kor57 {

namespace {
// The progress window repaints and looks at its Cancel button this often while writing.
constexpr qint64 kProgressEveryMs = 50;
} // namespace

bool ExportGrid(const QAbstractItemModel& model, UserDialogs& dialogs, const QString& folder,
                QWidget* parent) {
    const QString chosen = dialogs.saveFileName(QString(), folder, GridExportFilter());
    if (chosen.isEmpty()) {
        return false;
    }
    const QString path = WithDefaultGridExtension(chosen);
    // The file dialog asked about the name as typed; the name with the added extension may
    // exist too.
    if (path != chosen && QFileInfo::exists(path) &&
        dialogs.ask(ReplaceExistingFileQuestion(path), DialogButtons::YesNo) != DialogAnswer::Yes) {
        return false;
    }

    const qint64 lastRow = model.rowCount();
    std::optional<GraphTextRange> range;
    {
        TfrmScope rangeDialog(parent);
        rangeDialog.setWindowTitle(QStringLiteral("Save File"));
        rangeDialog.showRangeControls(lastRow);
        if (dialogs.exec(rangeDialog) != QDialog::Accepted) {
            return false;
        }
        range = GraphTextRangeFor(rangeDialog.allSelected(), rangeDialog.fromText(),
                                  rangeDialog.toText(), lastRow);
    }
    if (!range) {
        dialogs.message(QString::fromUtf16(InvalidIntegerMessage));
        return false;
    }

    TfrmScope progressWindow(parent);
    progressWindow.setWindowTitle(QStringLiteral("Saving Progress"));
    const qint64 total = std::max<qint64>(range->to - range->from + 1, 0);
    progressWindow.showProgressControls(true, static_cast<int>(std::min<qint64>(total, INT_MAX)));
    // Keeps the user's hands off the table until it is written, but lets Cancel act.
    progressWindow.setWindowModality(Qt::ApplicationModal);
    progressWindow.show();

    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    GraphTextProgress progress;
    progress.cancelRequested = progressWindow.cancelFlag();
    progress.lineWritten = [&](qint64 rows) {
        if (sinceRepaint.elapsed() < kProgressEveryMs && rows < total) {
            return;
        }
        sinceRepaint.restart();
        progressWindow.Progress1->setValue(static_cast<int>(std::min<qint64>(rows, INT_MAX)));
        QCoreApplication::processEvents();
    };
    const GraphTextResult result =
        WriteGridText(path, model, *range, GridSeparatorFor(path), progress);
    progressWindow.hide();

    if (result.outcome == GraphTextOutcome::Failed) {
        dialogs.message(result.error);
        return false;
    }
    return true;
}

} // namespace kor57
