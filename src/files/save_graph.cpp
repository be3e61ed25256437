#include "files/save_graph.h"

#include <QDir>
#include <QFileInfo>

namespace kor57 {

GraphFileKind GraphFileKindFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(u"ghf", Qt::CaseInsensitive) == 0) {
        return GraphFileKind::GraphFile;
    }
    if (suffix.compare(u"txt", Qt::CaseInsensitive) == 0) {
        return GraphFileKind::TabText;
    }
    if (suffix.compare(u"csv", Qt::CaseInsensitive) == 0) {
        return GraphFileKind::CommaText;
    }
    return GraphFileKind::Unknown;
}

QString GraphFileFilter(const QLocale& locale) {
    // The descriptions are the program's own; the patterns in the last brackets are what the
    // file dialog matches, in both cases because the file system may tell them apart.
    QString filter = QStringLiteral("Graph file(*.ghf,only for KOR57) (*.GHF *.ghf);;"
                                    "TXT file(*.txt,data seperated by tab) (*.TXT *.txt)");
    if (locale.decimalPoint() != u",") {
        filter += QStringLiteral(";;EXCEL file format(*.CSV,seperated by comma) (*.CSV *.csv)");
    }
    return filter;
}

QString WithDefaultGraphExtension(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.suffix().isEmpty() || info.fileName().endsWith(u'.')) {
        return path;
    }
    return path + QStringLiteral(".GHF");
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
