/*
 * Works out where the program keeps its files. resolveProgramPaths() picks the program folder: an
 * explicit data folder first, then a writable executable folder, then a per-user folder.
 * ProgramPaths builds the temp/, template/ and help file paths from these folders.
 */
#include "platform/program_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace kor57 {

QString ProgramPaths::helpFile() const {
    // Beside the executable in a portable or build folder; in share/kor57 when installed.
    const QString beside = executableFolder + QStringLiteral("/KOR57Help.htm");
    const QString installed = executableFolder + QStringLiteral("/../share/kor57/KOR57Help.htm");
    // The installed copy is taken only when there is none beside the executable. When neither
    // exists, the path beside the executable is returned.
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed)) {
        return QDir::cleanPath(installed);
    }
    return beside;
}

bool ProgramPaths::createFolders() const {
    QDir dir;
    // mkpath also creates the program folder itself as a parent of temp/. template/ is not
    // attempted once temp/ fails.
    return dir.mkpath(tempFolder()) && dir.mkpath(templateFolder());
}

bool isWritableFolder(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        return false;
    }
    // Permission bits do not tell the whole story (read-only mounts, ACLs): try it.
    QTemporaryFile probe(folder + QStringLiteral("/.kor57-write-test-XXXXXX"));
    // The probe file is removed again when the QTemporaryFile goes out of scope.
    return probe.open();
}

QString perUserProgramFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/KOR57");
}

ProgramPaths resolveProgramPaths(const QString& dataDir, const QString& executableFolder,
                                 const std::function<bool(const QString&)>& isWritable,
                                 const QString& perUserFolder) {
    ProgramPaths paths;
    paths.executableFolder = QDir::cleanPath(QDir(executableFolder).absolutePath());
    if (!dataDir.isEmpty()) {
        paths.programFolder = QDir::cleanPath(QDir(dataDir).absolutePath());
    } else if (isWritable(paths.executableFolder)) {
        paths.programFolder = paths.executableFolder;
    } else {
        const QString folder = perUserFolder.isEmpty() ? perUserProgramFolder() : perUserFolder;
        paths.programFolder = QDir::cleanPath(QDir(folder).absolutePath());
    }
    return paths;
}

} // namespace kor57
