#pragma once

#include <QString>
#include <functional>

namespace kor57 {

// Where the program keeps its own files. The program folder holds temp/ (the downloaded
// memory image, the LEQ reading log) and template/ (the chart template), and is where file
// dialogs start. The help page ships beside the executable.
struct ProgramPaths {
    QString programFolder;
    QString executableFolder;

    QString tempFolder() const { return programFolder + QStringLiteral("/temp"); }
    QString templateFolder() const { return programFolder + QStringLiteral("/template"); }
    // A file in temp/, e.g. tempFile("DataSetsTemp.tmp").
    QString tempFile(const QString& name) const { return tempFolder() + '/' + name; }
    QString templateFile(const QString& name) const { return templateFolder() + '/' + name; }
    // KOR57Help.htm beside the executable, or in ../share/kor57 of an installed program.
    QString helpFile() const;

    // Creates the program folder with temp/ and template/; false when one cannot be made.
    bool createFolders() const;
};

// True when files can be created in the folder (tried by creating one).
bool isWritableFolder(const QString& folder);

// The program folder: dataDir when given (--data-dir); otherwise the executable's folder when
// files can be written there (a portable install); otherwise perUserFolder. The writability
// test and the per-user folder can be replaced for tests.
ProgramPaths
resolveProgramPaths(const QString& dataDir, const QString& executableFolder,
                    const std::function<bool(const QString&)>& isWritable = isWritableFolder,
                    const QString& perUserFolder = QString());

// The per-user data folder used when the executable's folder is not writable:
// <data folder>/KOR57.
QString perUserProgramFolder();

} // namespace kor57
