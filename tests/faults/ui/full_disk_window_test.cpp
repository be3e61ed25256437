// The writers of the windows against a full disk: a chart picture in each format fails with the
// system's reason and leaves an earlier picture as it was; and a message that reports a failure
// during a recording does not hold the program up.
#include "chart/ui/chart_picture.h"
#include "platform/ui/qt_user_dialogs.h"
#include "support/full_file_system.h"

#include "chart/ui/custom_plot.h"
#include <QApplication>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::FullDevice;
using test::FullFileSystem;
using test::NoSpaceText;

const char* const kPictures[] = {"old.png", "old.svg", "old.pdf"};

TEST(FullDiskWindows, APictureThatCannotBeWrittenFailsAndKeepsTheEarlierOne) {
    QCustomPlot plot;
    plot.resize(400, 300);
    plot.addGraph();
    plot.graph(0)->setData({1, 2, 3}, {60, 70, 65});
    for (const char* name : kPictures) {
        SCOPED_TRACE(name);
        FullFileSystem disk;
        if (!disk.mount()) {
            GTEST_SKIP() << disk.skipReason();
        }
        const QByteArray earlier(9824, 'p');
        ASSERT_TRUE(disk.plant(name, earlier));
        disk.fill();
        QString error;
        EXPECT_FALSE(WriteChartPicture(plot, disk.path(name), QSize(400, 300), &error));
        EXPECT_TRUE(error.contains(NoSpaceText)) << error.toStdString();
        EXPECT_EQ(disk.bytes(name), earlier);
        EXPECT_EQ(disk.names(), (QStringList{"filler", name}));
    }
}

TEST(FullDiskWindows, APictureOnAFullDeviceFailsAndLeavesTheDevice) {
    QCustomPlot plot;
    plot.resize(400, 300);
    for (const char* name : kPictures) {
        SCOPED_TRACE(name);
        FullDevice device;
        if (!device.usable()) {
            GTEST_SKIP() << device.skipReason();
        }
        // The format follows the extension: the device gets a name that has one.
        const QString path = device.path() + QStringLiteral(".") + QFileInfo(name).suffix();
        ASSERT_TRUE(QFile::rename(device.path(), path));
        QString error;
        EXPECT_FALSE(WriteChartPicture(plot, path, QSize(400, 300), &error));
        EXPECT_TRUE(error.contains(NoSpaceText)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(path).exists() && !QFileInfo(path).isFile());
        ASSERT_TRUE(QFile::rename(path, device.path()));
    }
}

TEST(FullDiskWindows, ANoticeLetsTheProgramGoOnWhileItIsShown) {
    QWidget frame;
    frame.show();
    QtUserDialogs dialogs(&frame);
    dialogs.notify(QStringLiteral("The journal cannot be written."));
    // notify() came back without anyone clicking OK; the box is up and blocks nothing.
    auto* box = frame.findChild<QMessageBox*>(QStringLiteral("notice"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "The journal cannot be written.");
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    box->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.findChild<QMessageBox*>(QStringLiteral("notice")), nullptr);
}

} // namespace
} // namespace kor57
