// A meter that cannot be opened for a reason the user can act on is explained, once.
#include "app/ui/main_window.h"
#include "session/device_factory.h"
#include "support/scripted_user_dialogs.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// A device that cannot open the meter and knows why, as the USB backend does.
class RefusingDevice final : public MeterDevice {
public:
    QString problem;
    int close() override { return 0; }
    int flushInput() override { return 1; }
    int getSerialNumber(int, std::span<char>) override { return 1; }
    int open(quint16, quint16) override { return 1; }
    int read(std::span<quint8>) override { return 1; }
    int setTimeouts(int, int) override { return 1; }
    int writeCommand(std::span<const quint8>) override { return 1; }
    int writeData(std::span<const quint8>) override { return 1; }
    QString openProblem() const override { return problem; }
};

TEST(MeterProblemMessage, IsShownOnceAfterTheTickThatFoundIt) {
    ManualClock clock;
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    RefusingDevice device;
    device.problem = "the meter KOR0001 (/dev/hidraw0) is attached, but this user may not open it";
    TfrmMain window(device, clock, dialogs, settings,
                    resolveProgramPaths(dir.filePath("data"), dir.path()));
    for (int tick = 0; tick < 3; ++tick) {
        const qsizetype before = dialogs.texts().size();
        window.MainTimerTimer();
        EXPECT_EQ(dialogs.texts().size(), before); // not inside the tick
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(dialogs.texts(),
              QStringList{"KOR57 cannot open the meter on USB: " + device.problem});
}

TEST(NoMeterHint, IsInTheStatusBarOncePerStartAndNeverWhenAMeterAnswers) {
    ManualClock clock;
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    RefusingDevice absent;
    TfrmMain window(absent, clock, dialogs, settings,
                    resolveProgramPaths(dir.filePath("data"), dir.path()));
    int hints = 0;
    QObject::connect(&window.session(), &MeterSession::noMeterAnswered, [&] { ++hints; });
    for (int tick = 0; tick < 3; ++tick) {
        window.MainTimerTimer();
    }
    EXPECT_EQ(hints, 0); // a meter may still be answering its first probes
    EXPECT_TRUE(window.statusMessage().isEmpty());
    for (int tick = 0; tick < 20; ++tick) {
        window.MainTimerTimer();
    }
    EXPECT_EQ(hints, 1);
    EXPECT_TRUE(window.statusMessage().contains("kor57 --simulate"));
    EXPECT_TRUE(window.statusMessage().contains("60-kor57-meter.rules"));
    EXPECT_TRUE(dialogs.texts().isEmpty()); // no box to click away

    // With a meter that answers there is nothing to say.
    std::unique_ptr<MeterDevice> meter =
        openMeterDevice(DeviceChoice::Simulated, QString(), clock, nullptr);
    ASSERT_TRUE(meter);
    TfrmMain connected(*meter, clock, dialogs, settings,
                       resolveProgramPaths(dir.filePath("data2"), dir.path()));
    for (int tick = 0; tick < 20; ++tick) {
        connected.MainTimerTimer();
    }
    EXPECT_TRUE(connected.statusMessage().isEmpty());
}

} // namespace
} // namespace kor57
