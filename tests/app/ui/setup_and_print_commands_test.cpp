// The frame routes Data Logger > Setup and Erase Memory, File > Print and Printer Setup.
#include "app/ui/main_window.h"

#include "logger/ui/logger_setup_controller.h"
#include "platform/settings_store.h"
#include "session/device_factory.h"
#include "support/scripted_user_dialogs.h"

#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

class SetupAndPrintCommands : public ::testing::Test {
protected:
    // Each call replaces device and then window, so an earlier window must be reset first or it
    // would outlive its device.
    TfrmMain& create(bool setupMenu) {
        device = openMeterDevice(DeviceChoice::Simulated, "logger=empty", clock, nullptr);
        window = std::make_unique<TfrmMain>(*device, clock, dialogs, settings,
                                            resolveProgramPaths(dir.filePath("data"), dir.path()));
        window->setSetupMenuShown(setupMenu);
        return *window;
    }

    ManualClock clock;
    std::unique_ptr<MeterDevice> device;
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    // The window holds a reference to *device, and members are destroyed in reverse order, so
    // declaring window last makes it go before the device it uses.
    std::unique_ptr<TfrmMain> window;
};

TEST_F(SetupAndPrintCommands, SetupMenuStaysOnlyWhenAsked) {
    // show() is needed because isVisible() stays false for an action of a window that was never
    // shown.
    create(false).show();
    EXPECT_FALSE(window->Setup1->isVisible());
    // Drops the first window before create() replaces the device it refers to.
    window.reset();
    create(true).show();
    EXPECT_TRUE(window->Setup1->isVisible());

    window->Setup1->trigger();
    TfrmSetup* setup = window->loggerSetup().setupWindow();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->windowTitle(), "Data Logger Setup");
    EXPECT_EQ(window->MDIClient->activeSubWindow()->widget(), setup);
}

TEST_F(SetupAndPrintCommands, PrintWithTheControlPanelActiveDoesNothing) {
    create(false).show();
    // The control panel is expected to be the first sub-window; the ASSERT stops the test if it is
    // not.
    QMdiSubWindow* panel = window->MDIClient->subWindowList().first();
    ASSERT_EQ(panel->widget(), window->controlPanel());
    window->MDIClient->setActiveSubWindow(panel);
    window->Print1->trigger();
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(SetupAndPrintCommands, EraseMemoryAsksFirst) {
    create(false);
    // The scripted No answers the confirmation, and the test checks only the question's text.
    dialogs.answerNext(DialogAnswer::No);
    window->EraseMemory1->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{"Are you sure to erase memory ?"});
}

} // namespace
} // namespace kor57
