#include "files/grid_export.h"

#include <QFileInfo>
#include <QSaveFile>

namespace kor57 {

namespace {
// Lines are collected into chunks of about this many bytes before they are written.
constexpr qsizetype kChunkBytes = 64 * 1024;
} // namespace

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
    if (path.isEmpty() || !info.suffix().isEmpty() || info.fileName().endsWith(u'.')) {
        return path;
    }
    return path + QStringLiteral(".TXT");
}

QChar GridSeparatorFor(const QString& path) {
    return path.right(3).compare(u"csv", Qt::CaseInsensitive) == 0 ? QChar(u',') : QChar(u'\t');
}

void AppendGridLine(QString& out, const QAbstractItemModel& model, int row, QChar separator) {
    const int columns = model.columnCount();
    for (int column = 1; column < columns; ++column) {
        out += model.data(model.index(row, column)).toString();
        out += separator;
    }
}

GraphTextResult WriteGridText(const QString& path, const QAbstractItemModel& model,
                              GraphTextRange range, QChar separator,
                              const GraphTextProgress& progress) {
    GraphTextResult result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = GraphTextWriteError(path, file.errorString());
        return result;
    }
    const qint64 first = std::max<qint64>(range.from, 1);
    const qint64 last = std::min<qint64>(range.to, model.rowCount());

    QString lines;
    bool writeFailed = false;
    auto flush = [&] {
        if (!lines.isEmpty() && !writeFailed) {
            const QByteArray bytes = lines.toUtf8();
            writeFailed = file.write(bytes) != bytes.size();
        }
        lines.clear();
    };

    result.outcome = GraphTextOutcome::Complete;
    for (qint64 r = first; r <= last && !writeFailed; ++r) {
        AppendGridLine(lines, model, int(r - 1), separator);
        lines += QStringLiteral("\r\n");
        if (lines.size() >= kChunkBytes) {
            flush();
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
    flush();
    if (writeFailed || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        result.outcome = GraphTextOutcome::Failed;
        result.error = GraphTextWriteError(path, reason);
    }
    return result;
}

} // namespace kor57
