/*
 * Offers a save-dialog filter, gives untyped names a default extension, picks a separator from the
 * file name and locale, and writes model rows as text lines. WriteGridText builds each row's line
 * with AppendGridLine, collects the lines as text, hands them to a ChunkedSaveFile in UTF-8
 * chunks, and then commits the file.
 */
#include "files/grid_export.h"

#include "files/chunked_save_file.h"

#include <QFileInfo>

namespace kor57 {

QString GridExportFilter(const QLocale& locale) {
    // The descriptions are the program's own; the patterns in the last brackets are what the
    // file dialog matches.
    if (locale.decimalPoint() == u",") {
        return QStringLiteral(" TXT file(*.txt,data seperated by tab) (*.TXT *.txt)");
    }
    return QStringLiteral("TXT file(*.txt,data seperated by tab) (*.TXT *.txt);;"
                          "EXCEL file format(*.csv,seperated by comma)  (*.CSV *.csv)");
}

QString WithDefaultGridExtension(const QString& path) {
    const QFileInfo info(path);
    // Names that are empty, have a suffix or end in a dot are left as they are: "data." stays
    // "data.", while "data" becomes "data.TXT".
    if (path.isEmpty() || !info.suffix().isEmpty() || info.fileName().endsWith(u'.')) {
        return path;
    }
    return path + QStringLiteral(".TXT");
}

QChar GridSeparatorFor(const QString& path, const QLocale& locale) {
    if (path.right(3).compare(u"csv", Qt::CaseInsensitive) != 0) {
        return QChar(u'\t');
    }
    // Where levels have a decimal comma, the fields are separated as spreadsheets there expect.
    return locale.decimalPoint() == u"," ? QChar(u';') : QChar(u',');
}

void AppendGridLine(QString& out, const QAbstractItemModel& model, int row, QChar separator) {
    const int columns = model.columnCount();
    // Starts at column 1 to skip the row number. A three-column model gives "b<sep>c<sep>", ending
    // with a separator.
    for (int column = 1; column < columns; ++column) {
        out += model.data(model.index(row, column)).toString();
        out += separator;
    }
}

GraphTextResult WriteGridText(const QString& path, const QAbstractItemModel& model,
                              GraphTextRange range, QChar separator,
                              const GraphTextProgress& progress) {
    GraphTextResult result;
    ChunkedSaveFile file(path);
    if (!file.open()) {
        result.error = file.error();
        return result;
    }
    // From 0 is taken as 1, and to is cut to the row count. When from > to, no row is written and
    // the outcome stays Complete.
    const qint64 first = std::max<qint64>(range.from, 1);
    const qint64 last = std::min<qint64>(range.to, model.rowCount());

    // Lines are collected as text and handed over as UTF-8 a chunk at a time.
    QString lines;
    auto handOver = [&] {
        file.append(lines.toUtf8());
        lines.clear();
    };

    result.outcome = GraphTextOutcome::Complete;
    for (qint64 r = first; r <= last && !file.failed(); ++r) {
        AppendGridLine(lines, model, int(r - 1), separator);
        lines += QStringLiteral("\r\n");
        // Hands the text over once it reaches ChunkBytes characters, so the collected text never
        // grows with the file.
        if (lines.size() >= ChunkedSaveFile::ChunkBytes) {
            handOver();
        }
        ++result.linesWritten;
        if (progress.lineWritten) {
            progress.lineWritten(result.linesWritten);
        }
        if (progress.cancelRequested != nullptr && *progress.cancelRequested) {
            result.outcome = GraphTextOutcome::Cancelled;
            break;
        }
    }
    // Also runs after a cancel, so every counted row reaches the file before the commit.
    handOver();
    // A failed commit turns a Complete or Cancelled outcome into Failed.
    if (!file.commit()) {
        result.outcome = GraphTextOutcome::Failed;
        result.error = file.error();
    }
    return result;
}

} // namespace kor57
