/*
 * Decides where file dialogs start, redirecting requests for the program folder to the last chosen
 * folder or a first folder, and finds the user's documents folder.
 */
#include "platform/dialog_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kor57 {

namespace {

// An empty folder stays empty, meaning unknown; any other folder gets forward slashes and loses
// "." and ".." parts, so comparisons match.
QString cleanFolder(const QString& folder) {
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(folder));
}

} // namespace

DialogFolders::DialogFolders(QString programFolder, QString firstFolder)
    : programFolder_(cleanFolder(programFolder)), firstFolder_(cleanFolder(firstFolder)) {}

QString DialogFolders::startFor(const QString& requested) const {
    const QString start = lastFolder_.isEmpty() ? firstFolder_ : lastFolder_;
    const QString asked = cleanFolder(requested);
    // With no start folder, or when a path is asked for but the program folder is unknown, the
    // request is used unchanged.
    if (start.isEmpty() || (!asked.isEmpty() && programFolder_.isEmpty())) {
        return requested;
    }
    if (asked.isEmpty() || asked == programFolder_) {
        return start;
    }
    // A file name suggested in the program folder keeps its name in the folder used instead.
    const QFileInfo file(asked);
    // For example, "<program>/data.csv" becomes "<last>/data.csv".
    if (cleanFolder(file.path()) == programFolder_) {
        return start + u'/' + file.fileName();
    }
    return requested;
}

void DialogFolders::chosen(const QString& path) {
    if (!path.isEmpty()) {
        // Remembers the folder of the chosen file, not the file itself.
        lastFolder_ = cleanFolder(QFileInfo(QDir::fromNativeSeparators(path)).absolutePath());
    }
}

QString UserDocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) {
        return documents;
    }
    return QDir::homePath();
}

} // namespace kor57
