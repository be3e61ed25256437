/*
 * Tests the data logger setup window, TfrmSetup, and the menu commands that open it. The first
 * fixture drives the window against a scripted device and checks the exact command bytes written,
 * the dialog texts shown, the fields filled in and the history of the meter lease. The second
 * fixture puts a simulated meter behind LoggerSetupController, so that what the window or menu
 * sets can be read back from the meter. Members are built in declaration order, so the clock and
 * device exist before the session that uses them, and the session exists before the window.
 */
#include "logger/ui/setup_window.h"

#include "logger/ui/logger_setup_controller.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "session/meter_session.h"
#include "simulator/simulated_meter.h"
#include "support/scripted_meter_device.h"
#include "support/scripted_user_dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ScriptedMeterDevice;
using test::ScriptedUserDialogs;
using Bytes = std::vector<quint8>;

// Builds a 32-byte zero reply whose first `compared` bytes copy the command, which is how a reply
// that echoes its command is faked. For example, echoReply({0x02, 'W'}, 2) gives 02 57 followed by
// thirty zeros. The command must hold at least `compared` bytes, which is why callers pass 2 for
// two-byte prefixes and rely on the default only for full seven-byte commands.
Bytes echoReply(const Bytes& command, std::size_t compared = 7) {
    Bytes reply(32, 0x00);
    std::copy_n(command.begin(), compared, reply.begin());
    return reply;
}

class SetupWindowTest : public ::testing::Test {
protected:
    // Polling runs during every test here, so each button has to work alongside it. The lease
    // history then shows whether an action took the meter from the poller and gave it back.
    void SetUp() override {
        session.startPolling();
        // Every change of the lease tells the windows; keep what it was each time.
        QObject::connect(&session, &MeterSession::commandStatesChanged, &session,
                         [this] { leaseChanges.push_back(session.meterLeased()); });
    }
    void TearDown() override { session.stopPolling(); }

    // Looks the name up as a line edit, button, label and group box, in that order, and returns
    // its text or title. An unknown name records a non-fatal failure and yields an empty string,
    // so the remaining checks still run.
    QString text(const char* name) const {
        if (auto* edit = window.findChild<QLineEdit*>(name)) {
            return edit->text();
        }
        if (auto* button = window.findChild<QPushButton*>(name)) {
            return button->text();
        }
        if (auto* label = window.findChild<QLabel*>(name)) {
            return label->text();
        }
        if (auto* group = window.findChild<QGroupBox*>(name)) {
            return group->title();
        }
        ADD_FAILURE() << "no control " << name;
        return {};
    }
    // Collects the texts of every QLabel below the window, so that labels can be checked by what
    // they say rather than by object name.
    QStringList labelTexts() const {
        QStringList texts;
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts;
    }

    // The fixed time 2009-03-07 14:05:09 is what the clock-set test expects to see in the bytes it
    // sends and in the meter time field.
    ManualClock clock{toDateTime(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)))};
    ScriptedMeterDevice device;
    MeterSession session{device, clock};
    ScriptedUserDialogs dialogs;
    TfrmSetup window{session, dialogs};
    std::vector<bool> leaseChanges;
};

TEST_F(SetupWindowTest, ControlsAndTexts) {
    EXPECT_EQ(window.windowTitle(), "Data Logger Setup");
    const std::pair<const char*, const char*> controls[] = {
        {"Button1", "Adjust Meter Time To Computer Time"},
        {"Button3", "Erase Meter Memory"},
        {"GroupBox1", "Meter Recording Interval "},
        {"Label2", "mm:ss(00:01~01:00)"},
        {"edtInt1", "00"},
        {"edtInt2", "02"},
        {"Button2", "Adjust Meter Recording Interval "},
        {"GroupBox2", "Meter DataLogger Information"},
        {"Button4", "Read  "},
        {"Button6", "Write EEProm"},
        {"txtWAddress", "0"},
        {"txtWData", "0"},
        {"Button7", "Read EEProm"},
        {"txtRAddress", "0"},
        {"txtRData", "0"},
    };
    // Texts are compared exactly, so trailing spaces such as those in "Read  " and in the group
    // box title are part of what is checked.
    for (const auto& [name, expected] : controls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(text(name), QString::fromUtf8(expected));
    }
    // These read-only fields are only checked to exist as line edits, because they start out
    // empty.
    for (const char* name : {"txtMeterTime", "txtInt", "txtMemoryAvailable", "txtDataSets",
                             "txtVer", "txtSN", "txt94dB", "txt70dB"}) {
        EXPECT_NE(window.findChild<QLineEdit*>(name), nullptr) << name;
    }
    const QStringList labels = labelTexts();
    for (const char* label :
         {"Meter Time:", "MM/DD/YY   hh:mm:ss", "Recording Interval:", "Memory Available:",
          "Data Sets In Memory:", "FirmWare Version:", "SN:", "94dB cali:", "70dB cali"}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label;
    }
    // Two digits each for minutes and seconds.
    EXPECT_EQ(window.edtInt1->maxLength(), 2);
    EXPECT_EQ(window.edtInt2->maxLength(), 2);
}

TEST_F(SetupWindowTest, ClockSetSendsTheComputerTimeHoldingTheMeter) {
    window.Button1->click();

    const auto commands = device.commandsWritten();
    ASSERT_EQ(commands.size(), 1u);
    // Only the four-byte prefix of the command is fixed, and the clock block goes out in a
    // separate writeData call.
    EXPECT_EQ(Bytes(commands[0].begin(), commands[0].begin() + 4), (Bytes{0x02, 't', 'c', 0x00}));
    const Bytes block = device.calls.back().bytes;
    ASSERT_EQ(device.calls.back().name, "writeData");
    // The clock fields are packed as two decimal digits per byte, so 14:05:09 on the 7th of March
    // becomes seconds 0x09, minutes 0x05, hours 0x14, day 0x07 and month 0x03. Byte 5 is not
    // checked.
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 5), (Bytes{0x09, 0x05, 0x14, 0x07, 0x03}));
    // The year 2009 appears as 0x09 followed by 0x00.
    EXPECT_EQ(Bytes(block.begin() + 6, block.begin() + 8), (Bytes{0x09, 0x00}));
    EXPECT_EQ(dialogs.texts(), QStringList{"Meter time updated successfully \n"});
    // The lease is taken once for the clock set and released once afterwards.
    EXPECT_EQ(leaseChanges, (std::vector<bool>{true, false}));
    // Polling must still be running after the lease is released.
    EXPECT_TRUE(session.MainTimer->isActive());
    // The window shows the time the meter now keeps, in the form a Read gives.
    EXPECT_EQ(window.txtMeterTime->text(), "03/07/2009   14:05:09");

    // A clock set that failed shows no time.
    window.txtMeterTime->clear();
    // Scripting writeData to return 1 makes the clock set fail, and in that case the time field
    // stays empty.
    device.scriptResults("writeData", {1});
    window.Button1->click();
    EXPECT_TRUE(window.txtMeterTime->text().isEmpty());
}

// Interval 01:00 is 60 seconds. The window first writes 0 to address 0x0E and then 60 to 0x0F, one
// echoed reply per command. Each command has the layout STX, 'W', three address bytes, the data
// byte, then 0x03.
TEST_F(SetupWindowTest, IntervalSetWritesZeroThenTheSeconds) {
    window.edtInt1->setText("01");
    window.edtInt2->setText("00");
    // Every read in the interval set must happen while the session holds the meter lease.
    device.onRead = [this] { EXPECT_TRUE(session.meterLeased()); };
    device.queueReply(echoReply({0x02, 'W'}, 2));
    device.queueReply(echoReply({0x02, 'W'}, 2));

    window.Button2->click();

    EXPECT_EQ(device.commandsWritten(),
              (std::vector<Bytes>{{0x02, 'W', 0x00, 0x00, 0x0E, 0x00, 0x03},
                                  {0x02, 'W', 0x00, 0x00, 0x0F, 60, 0x03}}));
    EXPECT_EQ(dialogs.texts(), QStringList{"Recording Interval Setup Successfully, turn off and "
                                           "turn on the meter to effective "});
    EXPECT_EQ(leaseChanges, (std::vector<bool>{true, false}));
}

TEST_F(SetupWindowTest, InvalidIntervalSendsNothing) {
    // Each pair totals more than the 60 seconds allowed by the range in Label2, so each is
    // rejected before the device is touched and before any lease is taken.
    const std::pair<const char*, const char*> cases[] = {{"00", "61"}, {"01", "01"}, {"05", "00"}};
    for (const auto& [minutes, seconds] : cases) {
        window.edtInt1->setText(minutes);
        window.edtInt2->setText(seconds);
        window.Button2->click();
    }
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(leaseChanges.empty());
    EXPECT_EQ(dialogs.texts(), QStringList(3, "Invalid Input"));
}

// The reply places the data-set count at byte 10, the interval at byte 15, the 94 dB value at 18,
// the 70 dB value at 19 and 20, the clock at 25 to 30 and the firmware version at 31.
TEST_F(SetupWindowTest, InformationFillsEveryField) {
    Bytes reply(32, 0x00);
    reply[10] = 4;
    reply[12] = 0x01; // last address 256
    reply[15] = 5;
    // 0xFB read as a signed byte is -5, which the field shows as -0.5.
    reply[18] = 0xFB;
    // Bytes 19 and 20 form 0x1A80, which is 6784. The field shows 6784 / 256 = 26.50 followed by
    // the raw number in brackets.
    reply[19] = 0x1A;
    reply[20] = 0x80;
    // The clock runs year, month, day, hour, minute, second, with hour 14 packed as 0x14.
    const Bytes clockBytes{0x09, 0x03, 0x07, 0x14, 0x05, 0x09};
    std::copy(clockBytes.begin(), clockBytes.end(), reply.begin() + 25);
    // 105 is shown as version "1.05".
    reply[31] = 105;
    device.queueReply(reply);
    // The serial number comes from the device and not from the reply bytes.
    device.serialNumber = "SN0042";
    device.onRead = [this] { EXPECT_TRUE(session.meterLeased()); };

    window.Button4->click();

    EXPECT_EQ(device.commandsWritten(),
              (std::vector<Bytes>{{0x02, 'Y', 0x00, 0x00, 0x00, 0x00, 0x03}}));
    EXPECT_EQ(window.txtMeterTime->text(), "03/07/2009   14:05:09");
    EXPECT_EQ(window.txtInt->text(), "5");
    EXPECT_EQ(window.txtMemoryAvailable->text(), "64000");
    EXPECT_EQ(window.txtDataSets->text(), "4");
    EXPECT_EQ(window.txtVer->text(), "1.05");
    EXPECT_EQ(window.txtSN->text(), "SN0042");
    EXPECT_EQ(window.txt94dB->text(), "-0.5");
    EXPECT_EQ(window.txt70dB->text(), "26.50  (6784)");
    EXPECT_EQ(dialogs.texts(), QStringList{"read data successfully"});

    // A failed read leaves the fields empty and says so.
    device.scriptResults("read", {1});
    window.Button4->click();
    EXPECT_TRUE(window.txtMeterTime->text().isEmpty());
    EXPECT_TRUE(window.txt70dB->text().isEmpty());
    EXPECT_EQ(dialogs.texts().last(), "no response from device, error code=906");
    // Both information reads, the good one and the failed one, took the lease and released it.
    EXPECT_EQ(leaseChanges, (std::vector<bool>{true, false, true, false}));
}

// Each case builds its own device, session and window, so scripted results and queued replies
// cannot carry over between cases. No session here starts polling. Code 706 marks a failed first
// read and 707 a reply that does not echo its command. Code 709 marks a failed second read in the
// interval set, and the same code appears for a failed read in Button6's byte write.
TEST_F(SetupWindowTest, EveryFailureShowsItsMessage) {
    const QString noResponse = QStringLiteral("no response from device, error code=");
    struct Case {
        const char* button;
        std::vector<std::pair<std::string, std::vector<int>>> script;
        std::vector<Bytes> replies;
        QString expected;
    };
    // 0xEE in every byte never matches the echo of any command, so a wrong-echo reply is rejected.
    const Bytes wrongEcho(32, 0xEE);
    const Bytes eraseEcho = echoReply({0x02, 'e', 'r', 'a', 's', 'e', 0x03});
    const Bytes writeEcho = echoReply({0x02, 'W'}, 2);
    const Case cases[] = {
        {"Button1", {{"open", {1}}}, {}, "Meter time updated fail"},
        {"Button1", {{"setTimeouts", {1}}}, {}, "Meter time updated fail"},
        {"Button1", {{"writeCommand", {1}}}, {}, "Meter time updated fail"},
        {"Button1", {{"writeData", {1}}}, {}, "Meter time updated fail"},
        {"Button2", {{"open", {1}}}, {}, "fail to open device"},
        {"Button2", {{"setTimeouts", {1}}}, {}, "fail to set timeout"},
        {"Button2", {{"writeCommand", {1}}}, {}, "fail to write command to device"},
        {"Button2", {{"read", {1}}}, {}, noResponse + "706"},
        {"Button2", {}, {wrongEcho}, noResponse + "707"},
        {"Button2", {{"writeCommand", {0, 1}}}, {writeEcho}, "fail to write command to device"},
        {"Button2", {{"read", {0, 1}}}, {writeEcho}, noResponse + "709"},
        {"Button2", {}, {writeEcho, wrongEcho}, noResponse + "707"},
        {"Button3", {}, {eraseEcho}, "erase memory successfully"},
        {"Button3", {{"open", {1}}}, {}, "fail to open device"},
        {"Button3", {{"setTimeouts", {1}}}, {}, "fail to set timeout"},
        {"Button3", {{"writeCommand", {1}}}, {}, "fail to write command to device"},
        {"Button3", {{"read", {1}}}, {}, noResponse + "806"},
        {"Button3", {}, {wrongEcho}, noResponse + "807"},
        {"Button4", {{"open", {1}}}, {}, "fail to open device"},
        {"Button4", {{"setTimeouts", {1}}}, {}, "fail to set timeout"},
        {"Button4", {{"writeCommand", {1}}}, {}, "fail to write command to device"},
        {"Button6", {{"open", {1}}}, {}, "fail to open device"},
        {"Button6", {{"setTimeouts", {1}}}, {}, "fail to set timeout"},
        {"Button6", {{"writeCommand", {1}}}, {}, "fail to write command to device"},
        {"Button6", {{"read", {1}}}, {}, noResponse + "709"},
        {"Button6", {}, {wrongEcho}, noResponse + "707"},
        {"Button7", {{"open", {1}}}, {}, "Error Code=703"},
        {"Button7", {{"setTimeouts", {1}}}, {}, "Error Code=704"},
        {"Button7", {{"writeCommand", {1}}}, {}, "Error Code=708"},
        {"Button7", {{"read", {1}}}, {}, "Error Code=709"},
        {"Button7", {}, {wrongEcho}, "Error Code=707"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.expected.toStdString());
        ScriptedMeterDevice failing;
        MeterSession failingSession(failing, clock);
        ScriptedUserDialogs shown;
        TfrmSetup failingWindow(failingSession, shown);
        for (const auto& [entry, results] : c.script) {
            failing.scriptResults(entry, results);
        }
        for (const Bytes& reply : c.replies) {
            failing.queueReply(reply);
        }
        failingWindow.findChild<QPushButton*>(c.button)->click();
        EXPECT_EQ(shown.texts(), QStringList{c.expected});
        // Whatever failed, the lease has to be given back.
        EXPECT_FALSE(failingSession.meterLeased());
    }
}

// 70000 is 0x011170, so the address goes out high byte first as 01 11 70, followed by the data
// byte 42.
TEST_F(SetupWindowTest, ByteWriteRunsBetweenPollsAndSendsTheAddressBytes) {
    window.txtWAddress->setText("70000");
    window.txtWData->setText("42");
    device.queueReply(echoReply({0x02, 'W', 0x01, 0x11, 0x70, 42, 0x03}));
    // A byte write does not take the lease. Its read happens between polls with the meter still
    // unleased.
    device.onRead = [this] { EXPECT_FALSE(session.meterLeased()); };

    window.Button6->click();

    EXPECT_EQ(device.commandsWritten(),
              (std::vector<Bytes>{{0x02, 'W', 0x01, 0x11, 0x70, 42, 0x03}}));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_TRUE(leaseChanges.empty());
    // The device is closed after the byte write, and a success shows no dialog.
    EXPECT_EQ(device.calls.back().name, "close");
}

TEST_F(SetupWindowTest, ByteReadShowsTheValue) {
    // "0x13" is accepted as a hexadecimal address, and it goes out as 00 00 13.
    window.txtRAddress->setText("0x13");
    Bytes reply = echoReply({0x02, 'r'}, 2);
    // Byte 6 of the reply carries the value read, so 0x1A is shown as 26.
    reply[6] = 0x1A;
    device.queueReply(reply);

    window.Button7->click();

    const auto commands = device.commandsWritten();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(Bytes(commands[0].begin(), commands[0].begin() + 5),
              (Bytes{0x02, 'r', 0x00, 0x00, 0x13}));
    EXPECT_EQ(window.txtRData->text(), "26");
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_TRUE(leaseChanges.empty());
}

TEST_F(SetupWindowTest, ByteAddressesAndValuesOutOfRangeSendNothing) {
    // 16777216 is 2^24, one past the largest three-byte address. Data must be a whole number from
    // 0 to 255. Six rejected writes and three rejected reads make the nine "Invalid Input"
    // dialogs.
    const std::pair<const char*, const char*> writes[] = {
        {"16777216", "0"}, {"-1", "0"}, {"abc", "0"}, {"0", "256"}, {"0", "-1"}, {"0", "1.5"}};
    for (const auto& [address, value] : writes) {
        window.txtWAddress->setText(address);
        window.txtWData->setText(value);
        window.Button6->click();
    }
    // A rejected read also clears any value left in txtRData.
    for (const char* address : {"16777216", "", "x"}) {
        window.txtRData->setText("7");
        window.txtRAddress->setText(address);
        window.Button7->click();
        EXPECT_TRUE(window.txtRData->text().isEmpty());
    }
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(dialogs.texts(), QStringList(9, "Invalid Input"));
}

// The window and the menu against the simulated meter: what they set is what the meter then
// reports.
class SetupWithSimulatedMeterTest : public ::testing::Test {
protected:
    // This is the same fixed time as the first fixture, so the simulated meter reports 03/07/2009
    // 14:05:09.
    ManualClock clock{toDateTime(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)))};
    SimulatedMeter meter{clock};
    MeterSession session{meter, clock};
    ScriptedUserDialogs dialogs;
    QMdiArea area;
    DataLoggerState dataLogger; // no download yet
    // The controller owns the MDI area's setup window and asks its questions through the scripted
    // dialogs.
    LoggerSetupController controller{session, dataLogger, area, dialogs};
};

TEST_F(SetupWithSimulatedMeterTest, SetupMenuOpensOneWindow) {
    controller.Setup1Click();
    TfrmSetup* first = controller.setupWindow();
    ASSERT_NE(first, nullptr);
    // A second menu click must bring the one existing sub-window back from minimized rather than
    // open another.
    first->parentWidget()->showMinimized();
    controller.Setup1Click();
    EXPECT_EQ(controller.setupWindow(), first);
    EXPECT_FALSE(first->parentWidget()->isMinimized());
    EXPECT_EQ(area.subWindowList().size(), 1);

    first->parentWidget()->close();
    // Closing the sub-window is not enough on its own. The controller only reports no window once
    // the deferred deletion has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(controller.setupWindow(), nullptr);
    controller.Setup1Click();
    EXPECT_NE(controller.setupWindow(), nullptr);
}

TEST_F(SetupWithSimulatedMeterTest, InformationShowsWhatTheMeterHolds) {
    controller.Setup1Click();
    TfrmSetup& window = *controller.setupWindow();
    window.Button4->click();
    EXPECT_EQ(window.txtDataSets->text(), QString::number(meter.logger().setCount()));
    EXPECT_EQ(window.txtMeterTime->text(), "03/07/2009   14:05:09");
    EXPECT_EQ(window.txtSN->text(), "SIM00057");
    EXPECT_EQ(window.txtVer->text(), "1.05");
    EXPECT_EQ(window.txt70dB->text(), "26.50  (6784)");

    // Address 15 (0x0F) is where the interval set writes the seconds. The simulated meter holds 2
    // there, matching the "00"/"02" defaults in the window.
    window.txtRAddress->setText("15");
    window.Button7->click();
    EXPECT_EQ(window.txtRData->text(), "2"); // the recording interval
    // Only the information read shows a dialog. The byte read fills its field silently.
    EXPECT_EQ(dialogs.texts(), QStringList{"read data successfully"});
}

TEST_F(SetupWithSimulatedMeterTest, EraseMemoryRefusedByNoSendsNothing) {
    const int sets = meter.logger().setCount();
    ASSERT_GT(sets, 0);
    // Answering No erases nothing, and the question is the only dialog shown.
    dialogs.answerNext(DialogAnswer::No);
    controller.EraseMemory1Click();
    EXPECT_EQ(meter.logger().setCount(), sets);
    EXPECT_EQ(dialogs.texts(), QStringList{"Are you sure to erase memory ?"});

    dialogs.answerNext(DialogAnswer::Yes);
    // Answering Yes clears every data set and ends by asking for a power cycle, with the lease
    // released.
    controller.EraseMemory1Click();
    EXPECT_EQ(meter.logger().setCount(), 0);
    EXPECT_EQ(dialogs.texts().last(),
              "Please power off and power on meter before recording data or loading again.");
    EXPECT_FALSE(session.meterLeased());
}

TEST_F(SetupWithSimulatedMeterTest, EraseQuestionDefaultsToNoAndSaysWhatTheMeterHolds) {
    const int sets = meter.logger().setCount();
    ASSERT_GT(sets, 1);
    dialogs.answerNext(DialogAnswer::No);
    controller.EraseMemory1Click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const ScriptedUserDialogs::Shown& question = dialogs.shown().front();
    EXPECT_EQ(question.text, "Are you sure to erase memory ?");
    EXPECT_EQ(question.buttons, DialogButtons::YesNo);
    EXPECT_EQ(question.defaultAnswer, DialogAnswer::No);
    // The details text states how many sets the meter holds. It says they have not been downloaded
    // because the fixture's DataLoggerState holds no download.
    EXPECT_EQ(question.details, QStringLiteral("The meter holds %1 data sets. They have not been "
                                               "downloaded since the program started.")
                                    .arg(sets));
    EXPECT_EQ(meter.logger().setCount(), sets);
    // The meter was read for the question and given back.
    EXPECT_FALSE(session.meterLeased());
}

TEST_F(SetupWithSimulatedMeterTest, EraseMemoryWhileTheMeterRecords) {
    // While the panel reports recording, erase is refused before any question is asked, and the
    // data sets stay in the meter.
    session.state().panel.MeterRecording = true;
    controller.EraseMemory1Click();
    EXPECT_GT(meter.logger().setCount(), 0);
    EXPECT_EQ(dialogs.texts(), QStringList{"The meter is recording data, please stop recording "
                                           "before erasing data."});
}

} // namespace
} // namespace kor57
