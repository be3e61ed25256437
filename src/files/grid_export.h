#pragma once

#include "files/graph_text_writer.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QString>

namespace kor57 {

// Exporting a table (the list window's, the LEQ window's) as Windows text: one line per row,
// no header line, without column 0 (the row number). Every cell of columns 1 to the last is
// written as it stands, followed by one separator, so every line ends with a separator; then
// CR LF. Empty cells give nothing between two separators.

// The save dialog's filter, in file-dialog form. Where the locale's decimal separator is a
// comma only the tab-separated entry is offered.
QString GridExportFilter(const QLocale& locale = QLocale());

// A name typed without any extension gets the default one, ".TXT"; other names are kept.
QString WithDefaultGridExtension(const QString& path);

// The separator of an exported file: a comma when the file name's last three characters are
// "csv" in any case (table.csv, TABLE.CSV, table.mycsv), a semicolon instead where the locale's
// decimal separator is a comma; otherwise a tab.
QChar GridSeparatorFor(const QString& path, const QLocale& locale = QLocale());

// Appends the line of one model row (without its line end).
void AppendGridLine(QString& out, const QAbstractItemModel& model, int row, QChar separator);

// Writes rows range.from .. range.to of the model (counted from 1: model row 0 is row 1) with
// the separator. The file replaces an earlier one only when the writing ends (completed or
// cancelled after a row); on failure the earlier file is as it was. The progress counts rows.
GraphTextResult WriteGridText(const QString& path, const QAbstractItemModel& model,
                              GraphTextRange range, QChar separator,
                              const GraphTextProgress& progress = {});

} // namespace kor57
