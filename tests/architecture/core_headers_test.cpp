// The core library links QtCore only: no core file may include a QtGui, QtWidgets,
// QtPrintSupport or chart header. Windows are the files named *_window, *_dialog, *_view
// and *_widget; src/app/main.cpp and src/cli/cli_main.cpp are programs.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

bool isWindowFile(const QString& relative) {
    static const QRegularExpression windowName(R"(_(window|dialog|view|widget)\.(cpp|h)$)");
    return windowName.match(relative).hasMatch() || relative == "cli/cli_main.cpp" ||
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
