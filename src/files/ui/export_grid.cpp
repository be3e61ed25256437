/*
 * Runs the table export as a chain of steps: the file name, a check on the name with its added
 * extension, the range of rows, then the writing under a saving progress window. A cancel or bad
 * input at any step returns false before the file is written.
 */
#include "files/ui/export_grid.h"

#include "files/grid_export.h"
#include "files/save_graph.h"
#include "files/ui/saving_progress.h"
#include "files/ui/scope_dialog.h"
#include "platform/user_dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>
#include <climits>

namespace kor57 {

bool ExportGrid(const QAbstractItemModel& model, UserDialogs& dialogs, const QString& folder,
                QWidget* parent) {
    QString chosenFilter;
    const QString chosen =
        dialogs.saveFileName(QString(), folder, GridExportFilter(), &chosenFilter);
    if (chosen.isEmpty()) {
        return false;
    }
    // The extension the filter adds can make path differ from the typed name, which is why the
    // replace question below compares the two.
    const QString path = WithDefaultGridExtension(chosen, chosenFilter);
    // The file dialog asked about the name as typed; the name with the added extension may
    // exist too.
    if (path != chosen && QFileInfo::exists(path) &&
        dialogs.ask(ReplaceExistingFileQuestion(path), DialogButtons::YesNo) != DialogAnswer::Yes) {
        return false;
    }

    const qint64 lastRow = model.rowCount();
    std::optional<GraphTextRange> range;
    {
        // The range dialog lives only in this block, so it is destroyed before the writing begins.
        TfrmScope rangeDialog(parent);
        rangeDialog.setWindowTitle(QStringLiteral("Save File"));
        rangeDialog.showRangeControls(lastRow);
        if (dialogs.exec(rangeDialog) != QDialog::Accepted) {
            return false;
        }
        range = GraphTextRangeFor(rangeDialog.allSelected(), rangeDialog.fromText(),
                                  rangeDialog.toText(), lastRow);
    }
    // An empty range means a bound was not a whole number.
    if (!range) {
        dialogs.message(QString::fromUtf16(InvalidIntegerMessage));
        return false;
    }

    // Bounds are inclusive: rows 3 to 7 give a total of 7 - 3 + 1 = 5.
    const GraphTextResult result = WriteWithSavingProgress(
        parent, range->to - range->from + 1, [&](const GraphTextProgress& progress) {
            return WriteGridText(path, model, *range, GridSeparatorFor(path), progress);
        });

    // Only a failed write is refused; any other outcome shows the saved status and counts as
    // written.
    if (result.outcome == GraphTextOutcome::Failed) {
        dialogs.message(result.error);
        return false;
    }
    dialogs.showStatus(SavedFileStatus(path));
    return true;
}

} // namespace kor57
