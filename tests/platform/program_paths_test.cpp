/*
 * Tests resolveProgramPaths, which chooses where the program keeps its files. A given data folder
 * comes first. Without one, the executable's folder is used if it is writable, else the per-user
 * data folder. The temp and template folders follow that choice, while the help file always stays
 * beside the executable. isWritableFolder and createFolders are tried on real temporary folders.
 */
#include "platform/program_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

TEST(ProgramPaths, ChoosesTheProgramFolder) {
    struct Case {
        const char* name;
        QString dataDir;
        bool executableWritable;
        QString expected;
    };
    const Case cases[] = {
        {"data dir given", "/data/kor57", true, "/data/kor57"},
        {"data dir given, install read-only", "/data/kor57", false, "/data/kor57"},
        {"portable install", "", true, "/opt/kor57/bin"},
        {"installed read-only", "", false, "/home/u/.local/share/KOR57"},
    };
    for (const Case& c : cases) {
        // The writability check is passed in as a function, which here answers from the row; the
        // trailing slash on the executable folder must not appear in executableFolder.
        const ProgramPaths paths = resolveProgramPaths(
            c.dataDir, "/opt/kor57/bin/", [&](const QString&) { return c.executableWritable; },
            "/home/u/.local/share/KOR57");
        EXPECT_EQ(paths.programFolder, c.expected) << c.name;
        EXPECT_EQ(paths.executableFolder, "/opt/kor57/bin") << c.name;
        EXPECT_EQ(paths.tempFolder(), c.expected + "/temp") << c.name;
        EXPECT_EQ(paths.templateFile("graph.ghf"), c.expected + "/template/graph.ghf") << c.name;
        // The help page ships with the program, wherever its files are kept.
        EXPECT_EQ(paths.helpFile(), "/opt/kor57/bin/KOR57Help.htm") << c.name;
    }
}

TEST(ProgramPaths, WritabilityIsTriedInTheFolder) {
    QTemporaryDir dir;
    // The check must leave no file behind in the folder it tried, as the last expectation asserts.
    EXPECT_TRUE(isWritableFolder(dir.path()));
    // A folder that does not exist and an empty path both count as not writable.
    EXPECT_FALSE(isWritableFolder(dir.filePath("missing")));
    EXPECT_FALSE(isWritableFolder(QString()));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "the probe file is left behind";
}

TEST(ProgramPaths, CreatesTempAndTemplateFolders) {
    QTemporaryDir dir;
    // The "data" folder does not exist yet, so createFolders must create it along with temp and
    // template inside it.
    const ProgramPaths paths = resolveProgramPaths(dir.filePath("data"), dir.path());
    ASSERT_TRUE(paths.createFolders());
    EXPECT_TRUE(QFileInfo(dir.filePath("data/temp")).isDir());
    EXPECT_TRUE(QFileInfo(dir.filePath("data/template")).isDir());
}

} // namespace
} // namespace kor57
