#include "app/ui/about_window.h"
#include "app/ui/main_window.h"
#include "app/ui/program_icons.h"
#include "session/device_factory.h"
#include "support/scripted_user_dialogs.h"

#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

QImage render(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(size, size), 1.0, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

bool blank(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return false;
            }
        }
    }
    return true;
}

// The pictures are SVG files built into the program: without the resources linked in, or
// without Qt's SVG support installed, they would come out empty and the buttons blank.
TEST(ProgramIcons, EachPictureShowsItsOwnColours) {
    struct Case {
        const char* file;
        int size;
        QPoint at;
        QColor colour;
    };
    const Case cases[] = {
        {"open.svg", 24, {12, 15}, QColor(250, 215, 100)},     // the folder's front
        {"save.svg", 24, {5, 12}, QColor(60, 100, 190)},       // the disk
        {"print.svg", 24, {4, 12}, QColor(150, 150, 155)},     // the printer's body
        {"data-logger.svg", 24, {18, 9}, QColor(30, 150, 40)}, // the arrow
        {"output-to-graph.svg", 24, {4, 3}, Qt::white},        // a cell of the table
        {"run.svg", 24, {10, 12}, QColor(40, 170, 50)},
        {"stop.svg", 24, {12, 12}, QColor(210, 40, 40)},
        {"help.svg", 24, {5, 12}, QColor(50, 100, 210)},
        {"meter.svg", 32, {14, 14}, QColor(170, 220, 150)}, // the meter's display
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage image = render(ProgramIcon(c.file), c.size);
        ASSERT_EQ(image.size(), QSize(c.size, c.size));
        EXPECT_EQ(image.pixelColor(c.at), c.colour);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0); // the corners stay clear
    }
}

TEST(ProgramIcons, ToolButtonsAndTheAboutWindowShowTheirPictures) {
    ManualClock clock;
    std::unique_ptr<MeterDevice> device =
        openMeterDevice(DeviceChoice::Simulated, "unplugged", clock, nullptr);
    ASSERT_TRUE(device);
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    TfrmMain window(*device, clock, dialogs, settings,
                    resolveProgramPaths(dir.filePath("data"), dir.path()));
    for (const char* name : {"SpeedButton1", "SpeedButton2", "btnPrint", "btnDataLogger",
                             "btnOutputToGraph", "btnRun", "btnStop", "SpeedButton8"}) {
        SCOPED_TRACE(name);
        const auto* button = window.findChild<QToolButton*>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(blank(render(button->icon(), 24)));
        EXPECT_FALSE(blank(render(button->icon(), 24, QIcon::Disabled)));
    }
    // Every window, a child window or a dialog as much as the frame, shows the program's icon,
    // not the toolkit's.
    const QImage programIcon = render(ProgramIcon("kor57.svg"), 32);
    EXPECT_FALSE(blank(programIcon));
    QWidget child;
    EXPECT_EQ(render(child.windowIcon(), 32), programIcon);
    EXPECT_EQ(render(window.windowIcon(), 32), programIcon);

    TfrmAbout about;
    const QImage picture = about.ProgramIcon->pixmap().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(14, 14), QColor(170, 220, 150));
}

} // namespace
} // namespace kor57
