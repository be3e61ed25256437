// The core library links QtCore only: no core file may include a QtGui, QtWidgets,
// QtPrintSupport or chart header. Windows live in the ui/ folder of their subsystem;
// src/app/main.cpp and src/cli/cli_main.cpp are programs.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace {

bool isWindowFile(const QString& relative) {
    return relative.section('/', 1, 1) == QLatin1String("ui") || relative == "cli/cli_main.cpp" ||
           relative == "app/main.cpp";
}

QStringList guiIncludesIn(const QString& path) {
    static const QRegularExpression guiInclude(
        R"(^\s*#\s*include\s*[<"](QtWidgets|QtGui|QtPrintSupport|QWidget|QDialog|QMainWindow|)"
        R"(QPainter|QColor|QImage|QPixmap|QFont|QPrinter|QApplication|QGuiApplication|qcustomplot)[^>"]*[>"])");
    QStringList found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return found;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        if (guiInclude.match(line).hasMatch()) {
            found << line.trimmed();
        }
    }
    return found;
}

} // namespace

TEST(CoreLayer, NoCoreFileIncludesAGuiHeader) {
    const QString srcDir = QStringLiteral(KOR57_SOURCE_DIR) + "/src";
    QDirIterator it(srcDir, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    int coreFiles = 0;
    QStringList offenders;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(srcDir.size() + 1);
        if (isWindowFile(relative)) {
            continue;
        }
        ++coreFiles;
        for (const QString& include : guiIncludesIn(path)) {
            offenders << relative + ": " + include;
        }
    }
    EXPECT_GT(coreFiles, 0);
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join('\n').toStdString();
}

TEST(CoreLayer, GuiIncludeIsRecognised) {
    // The scanner itself must see an offending include, or the test above proves nothing.
    const QString path = QStringLiteral(KOR57_TEST_DATA_DIR) + "/gui_include_fixture.txt";
    EXPECT_EQ(guiIncludesIn(path).size(), 2);
}

namespace {

// The lines of the source files under src/ that match the pattern, each as "file: line", in
// every file `skip` does not pass over (given the path relative to src/).
QStringList sourceLinesMatching(const QRegularExpression& pattern,
                                const std::function<bool(const QString&)>& skip) {
    const QString srcDir = QStringLiteral(KOR57_SOURCE_DIR) + "/src";
    QStringList found;
    QDirIterator it(srcDir, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(srcDir.size() + 1);
        if (skip(relative)) {
            continue;
        }
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << relative.toStdString();
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine());
            if (pattern.match(line).hasMatch()) {
                found << relative + ": " + line.trimmed();
            }
        }
    }
    return found;
}

} // namespace

TEST(Layers, OnlyTheProgramReachesIntoTheFrame) {
    // The frame (app/) creates the windows and routes the commands; no subsystem and not the
    // command-line tool depends on it.
    static const QRegularExpression appInclude(R"(^\s*#\s*include\s*"app/)");
    const QStringList offenders = sourceLinesMatching(
        appInclude, [](const QString& relative) { return relative.startsWith("app/"); });
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join('\n').toStdString();
}

TEST(Portability, SystemCallsStayInThePlatformLayer) {
    // The same sources build on Windows: POSIX and Linux headers belong to src/platform/ and
    // to the hidapi backend only.
    static const QRegularExpression systemInclude(
        R"(^\s*#\s*include\s*<(unistd\.h|fcntl\.h|signal\.h|csignal|pwd\.h|dlfcn\.h|termios\.h|)"
        R"(poll\.h|pthread\.h|sys/[^>]+|linux/[^>]+)>)");
    const QStringList offenders = sourceLinesMatching(systemInclude, [](const QString& relative) {
        return relative.startsWith("platform/") || relative.startsWith("link/hid_meter_device");
    });
    EXPECT_TRUE(offenders.isEmpty()) << offenders.join('\n').toStdString();
}
