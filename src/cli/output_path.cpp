#include "cli/output_path.h"

#include <QDir>
#include <QFileInfo>

namespace kor57::cli {

QString OutputPathProblem(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return QStringLiteral("%1 is a folder").arg(QDir::toNativeSeparators(path));
    }
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) {
        return QStringLiteral("the folder %1 does not exist")
            .arg(QDir::toNativeSeparators(folder.filePath()));
    }
    return {};
}

} // namespace kor57::cli
