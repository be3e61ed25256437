#pragma once

#include <QAbstractItemModel>
#include <QString>

class QWidget;

namespace kor57 {

class UserDialogs;

// Exports a table as the Save command does for table windows: asks for a file name (starting
// in `folder`; .txt, or .csv where the locale's decimal separator is not a comma), then for the
// rows to write in the range dialog, and writes them under a progress window with Cancel. The
// separator is a comma when the name ends in "csv", otherwise a tab; every cell of columns 1
// to the last of the model is followed by a separator. Works with any table model whose
// column 0 numbers the rows. A bound that is no whole number shows "invalid integer"; a file
// that cannot be written is reported with a message naming it.
// Returns true when a file was written (a cancelled export keeps its first rows and counts as
// written).
bool ExportGrid(const QAbstractItemModel& model, UserDialogs& dialogs, const QString& folder,
                QWidget* parent = nullptr);

} // namespace kor57
