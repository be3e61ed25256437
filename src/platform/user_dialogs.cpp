/*
 * Builds the saved-file status text from the absolute path, with native separators.
 */
#include "platform/user_dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace kor57 {

QString SavedFileStatus(const QString& path) {
    return QStringLiteral("Saved ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace kor57
