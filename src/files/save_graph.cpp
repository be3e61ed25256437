/*
 * Decides a graph's save format from the file name's extension, builds the save and open dialogs'
 * filter, and completes names typed without an extension. The patterns that GraphFileFilter puts
 * in the last brackets of each entry are what FilterExtension reads back. WithChosenExtension uses
 * that to add the chosen entry's extension, or a fallback, before GraphFileKindFor turns the final
 * suffix into a format. The messages show the path with the platform's native separators.
 */
#include "files/save_graph.h"

#include <QDir>
#include <QFileInfo>

namespace kor57 {

GraphFileKind GraphFileKindFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    // QFileInfo::suffix is the text after the last dot of the file name, so "a.b.GHF" and "a.ghf"
    // both give GraphFile.
    if (suffix.compare(u"ghf", Qt::CaseInsensitive) == 0) {
        return GraphFileKind::GraphFile;
    }
    if (suffix.compare(u"txt", Qt::CaseInsensitive) == 0) {
        return GraphFileKind::TabText;
    }
    if (suffix.compare(u"csv", Qt::CaseInsensitive) == 0) {
        return GraphFileKind::CommaText;
    }
    // A name with no suffix at all is Unknown as well.
    return GraphFileKind::Unknown;
}

QString GraphFileFilter(const QLocale& locale) {
    // The descriptions are the program's own; the patterns in the last brackets are what the
    // file dialog matches, in both cases because the file system may tell them apart.
    QString filter = QStringLiteral("Graph file(*.ghf,only for KOR57) (*.GHF *.ghf);;"
                                    "TXT file(*.txt,data seperated by tab) (*.TXT *.txt)");
    // Where the decimal separator is a comma, the CSV entry is left out.
    if (locale.decimalPoint() != u",") {
        filter += QStringLiteral(";;EXCEL file format(*.CSV,seperated by comma) (*.CSV *.csv)");
    }
    return filter;
}

QString FilterExtension(const QString& filterEntry) {
    // The last brackets are searched for, so the description's own "(*.ghf,only for KOR57)" is
    // passed over. For the TXT entry the patterns are "*.TXT *.txt", which gives "TXT".
    const qsizetype open = filterEntry.lastIndexOf(u'(');
    const qsizetype close = filterEntry.lastIndexOf(u')');
    // With no brackets, or a ')' only before the last '(', the entry names no extension.
    if (open < 0 || close < open) {
        return {};
    }
    const QString patterns = filterEntry.mid(open + 1, close - open - 1);
    const QString first = patterns.split(u' ', Qt::SkipEmptyParts).value(0);
    // A bare "*" or an empty pattern list names no extension.
    if (!first.startsWith(QStringLiteral("*."))) {
        return {};
    }
    const QString extension = first.mid(2);
    // Only a plain extension: "*.*" or "*.t?t" names none.
    for (const QChar c : extension) {
        if (!c.isLetterOrNumber() && c != u'_') {
            return {};
        }
    }
    return extension;
}

QString WithChosenExtension(const QString& path, const QString& chosenFilter,
                            const QString& fallback) {
    const QFileInfo info(path);
    // A typed suffix, or a name ending in a dot such as "level.", is kept as typed, so no second
    // extension is added.
    if (path.isEmpty() || !info.suffix().isEmpty() || info.fileName().endsWith(u'.')) {
        return path;
    }
    const QString chosen = FilterExtension(chosenFilter);
    // For example, "level" with the TXT entry chosen becomes "level.TXT". With an unrecognised
    // entry it becomes "level." followed by the fallback.
    return path + u'.' + (chosen.isEmpty() ? fallback : chosen);
}

QString WithDefaultGraphExtension(const QString& path, const QString& chosenFilter) {
    return WithChosenExtension(path, chosenFilter, QStringLiteral("GHF"));
}

QString ReplaceExistingFileQuestion(const QString& path) {
    return QStringLiteral("%1 already exists.\nDo you want to replace it?")
        .arg(QDir::toNativeSeparators(path));
}

QString UnknownGraphExtensionMessage(const QString& path) {
    return QStringLiteral("The graph was not saved to \"%1\": the file name must end in .ghf "
                          "(graph file), .txt (tab-separated text) or .csv (comma-separated "
                          "text).")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace kor57
