/*
 * Checks the meter setup side of the logger. It covers the parsers for the recording interval and
 * for the memory address and value typed in, and the texts built from the meter's information
 * reply. It also checks the message for each operation's status code, and the erase command's
 * question and reporting flow with a scripted dialog and a counting erase function. The last tests
 * cover the text summing up what erasing would lose, the exact bytes of the clock and memory-write
 * commands on a scripted device, and the hint shown when data set starts suggest a wrong meter
 * clock.
 */
#include "logger/logger_setup.h"

#include "answering_dialogs.h"
#include "link/command_exchange.h"
#include "platform/date_time.h"
#include "support/scripted_meter_device.h"
#include "support/test_environment.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::AnsweringDialogs;
using test::ScriptedMeterDevice;
using Bytes = std::vector<quint8>;

TEST(RecordingIntervalInputTest, WholeMinutesAndSecondsUpTo60) {
    struct Case {
        const char* minutes;
        const char* seconds;
        std::optional<int> expected;
    };
    // Accepted values run from 0 to 60 seconds in total, so minutes "01" is only valid with
    // seconds "00". One or two digits per field are accepted; empty fields, signs, letters and
    // decimals are not.
    const Case cases[] = {
        {"01", "00", 60},
        {"00", "00", 0},
        {"00", "01", 1},
        {"00", "59", 59},
        {"00", "60", 60},
        {"00", "61", std::nullopt},
        {"01", "01", std::nullopt},
        {"05", "00", std::nullopt},
        {"", "02", std::nullopt},   // a field left empty
        {"0", "5", 5},              // one digit typed of two
        {"00", "-1", std::nullopt}, // a sign is not a digit
        {"0x", "01", std::nullopt},
        {"00", "1.5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minutes) + ":" + c.seconds);
        EXPECT_EQ(
            ParseRecordingInterval(QString::fromLatin1(c.minutes), QString::fromLatin1(c.seconds)),
            c.expected);
    }
    // The one-string form needs exactly mm:ss; without the colon or with a third field it fails.
    EXPECT_EQ(ParseRecordingInterval(QStringLiteral("01:00")), 60);
    EXPECT_EQ(ParseRecordingInterval(QStringLiteral("00:30")), 30);
    EXPECT_EQ(ParseRecordingInterval(QStringLiteral("0130")), std::nullopt);
    EXPECT_EQ(ParseRecordingInterval(QStringLiteral("00:00:10")), std::nullopt);
}

TEST(MemoryByteInputTest, AddressesAndValuesMustBeWholeNumbersInRange) {
    struct Case {
        const char* text;
        std::optional<quint32> address;
        std::optional<quint8> value;
    };
    // Addresses are accepted up to 0xFFFFFF (16777215) and values up to 255. Both forms take
    // decimal, hexadecimal with 0x or $, and surrounding spaces. Signs, inner spaces, trailing
    // letters, a bare prefix and decimals fail, and so do numbers past the range, however long.
    const Case cases[] = {
        {"0", 0, 0},
        {"255", 255, 255},
        {"256", 256, std::nullopt},
        {"70000", 70000, std::nullopt},
        {"16777215", 0xFFFFFF, std::nullopt},
        {"16777216", std::nullopt, std::nullopt},
        {"99999999999", std::nullopt, std::nullopt},
        {"0x0F", 15, 15},
        {"$FF", 255, 255},
        {" 12 ", 12, 12},
        {"-1", std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {"0x", std::nullopt, std::nullopt},
        {"3.0", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseMemoryAddress(QString::fromLatin1(c.text)), c.address);
        EXPECT_EQ(ParseMemoryValue(QString::fromLatin1(c.text)), c.value);
    }
}

// The information reply of the worked example: last address 256, 70 dB calibration 0x1A80,
// 94 dB calibration 0xFB, firmware 105, clock 2007-12-31 23:59:59.
ReplyBuffer workedInformationReply() {
    // Every byte not set below keeps the buffer's default.
    ReplyBuffer reply;
    // Bytes 9 and 10 are read as a big-endian set count; all 0xFF gives 65535.
    reply.bytes[9] = 0x00;
    reply.bytes[10] = 0x03; // three data sets
    reply.bytes[11] = 0x00;
    // Bytes 11 to 13 hold the last address big-endian, 0x000100 = 256.
    reply.bytes[12] = 0x01;
    reply.bytes[13] = 0x00;
    // Byte 15 is the recording interval shown as "2".
    reply.bytes[15] = 2;
    // Byte 18 is the 94 dB calibration and bytes 19 and 20 the 70 dB one, high byte first.
    reply.bytes[18] = 0xFB;
    reply.bytes[19] = 0x1A;
    reply.bytes[20] = 0x80;
    const Bytes clock{0x07, 0x12, 0x31, 0x23, 0x59, 0x59};
    // The six clock bytes are BCD from byte 25, in the same year-first order as the records.
    std::copy(clock.begin(), clock.end(), reply.bytes.begin() + 25);
    // Byte 31 is the firmware number, shown divided by 100.
    reply.bytes[31] = 105;
    return reply;
}

TEST(MeterInformationTest, FieldsOfTheWorkedReply) {
    const MeterInformation info = FormatMeterInformation(workedInformationReply(), "SN0001");
    // Memory available is (0x1F500 - last address) / 2, so (128256 - 256) / 2 = 64000.
    EXPECT_EQ(info.memoryAvailable, "64000");
    // 0x1A80 = 6784, and 6784 / 256 = 26.50, with the raw value in parentheses. 0xFB read as
    // signed is -5 tenths, giving -0.5.
    EXPECT_EQ(info.calibration70, "26.50  (6784)");
    EXPECT_EQ(info.calibration94, "-0.5");
    EXPECT_EQ(info.version, "1.05");
    EXPECT_EQ(info.meterTime, "12/31/2007   23:59:59");
    EXPECT_EQ(info.interval, "2");
    EXPECT_EQ(info.dataSets, "3");
    EXPECT_EQ(info.serialNumber, "SN0001");
}

TEST(MeterInformationTest, DecimalsFollowTheLocale) {
    // The decimal separator follows the locale; the meter time keeps its fixed format.
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    const MeterInformation info = FormatMeterInformation(workedInformationReply(), "");
    EXPECT_EQ(info.calibration70, "26,50  (6784)");
    EXPECT_EQ(info.calibration94, "-0,5");
    EXPECT_EQ(info.version, "1,05");
}

TEST(MeterInformationTest, AnyReplyGivesTexts) {
    ReplyBuffer reply;
    reply.bytes.fill(0xFF);
    const MeterInformation info = FormatMeterInformation(reply, "");
    // A clock byte that is not BCD shows its two hexadecimal digits.
    EXPECT_EQ(info.meterTime, "FF/FF/20FF   FF:FF:FF");
    // All 0xFF gives 65535 sets, 65535 / 256 = 255.996, shown as 256.00, and -1 tenths for the 94
    // dB value.
    EXPECT_EQ(info.dataSets, "65535");
    EXPECT_EQ(info.calibration94, "-0.1");
    EXPECT_EQ(info.calibration70, "256.00  (65535)");
    EXPECT_EQ(info.version, "2.55");
    // The last address beyond the logger's end: what the meter's formula gives.
    EXPECT_EQ(info.memoryAvailable, QString::number((0x1F500 - 0xFFFFFF) / 2));
    // (0x1F500 - 0x1F4FF) / 2 is one half, which the integer division drops to 0.
    EXPECT_EQ(AvailableSamples(0x1F4FF), 0); // half a sample place is none
    EXPECT_EQ(AvailableSamples(0x1F4FE), 1);
}

TEST(SetupMessagesTest, EveryStatusHasItsMessage) {
    const QString noResponse = QStringLiteral("no response from device, error code=");
    struct Case {
        const char* operation;
        std::function<QString(int)> message;
        int status;
        QString expected;
    };
    // The erase message depends on where the erase was started only for success; failures read the
    // same from the window and the menu.
    const auto windowErase = [](int s) { return EraseMessage(s, EraseEntry::SetupWindow); };
    const auto menuErase = [](int s) { return EraseMessage(s, EraseEntry::Menu); };
    // Every non-zero clock status gives the same failure text. The no-response statuses append
    // their number to a fixed prefix, and byte reads show only "Error Code=" and the status.
    const Case cases[] = {
        {"clock", ClockSetMessage, 0, "Meter time updated successfully \n"},
        {"clock", ClockSetMessage, 201, "Meter time updated fail"},
        {"clock", ClockSetMessage, 202, "Meter time updated fail"},
        {"clock", ClockSetMessage, 203, "Meter time updated fail"},
        {"clock", ClockSetMessage, 205, "Meter time updated fail"},
        {"interval", IntervalSetMessage, 0,
         "Recording Interval Setup Successfully, turn off and turn on the meter to effective "},
        {"interval", IntervalSetMessage, 701, "Invalid Input"},
        {"interval", IntervalSetMessage, 703, "fail to open device"},
        {"interval", IntervalSetMessage, 704, "fail to set timeout"},
        {"interval", IntervalSetMessage, 705, "fail to write command to device"},
        {"interval", IntervalSetMessage, 708, "fail to write command to device"},
        {"interval", IntervalSetMessage, 706, noResponse + "706"},
        {"interval", IntervalSetMessage, 707, noResponse + "707"},
        {"interval", IntervalSetMessage, 709, noResponse + "709"},
        {"window erase", windowErase, 0, "erase memory successfully"},
        {"menu erase", menuErase, 0,
         "Please power off and power on meter before recording data or loading again."},
        {"erase", windowErase, 803, "fail to open device"},
        {"erase", menuErase, 804, "fail to set timeout"},
        {"erase", windowErase, 805, "fail to write command to device"},
        {"erase", menuErase, 806, noResponse + "806"},
        {"erase", windowErase, 806, noResponse + "806"},
        {"erase", menuErase, 807, noResponse + "807"},
        {"information", InformationMessage, 0, "read data successfully"},
        {"information", InformationMessage, 903, "fail to open device"},
        {"information", InformationMessage, 904, "fail to set timeout"},
        {"information", InformationMessage, 905, "fail to write command to device"},
        {"information", InformationMessage, 906, noResponse + "906"},
        {"byte write", ByteWriteMessage, 0, ""},
        {"byte write", ByteWriteMessage, 703, "fail to open device"},
        {"byte write", ByteWriteMessage, 704, "fail to set timeout"},
        {"byte write", ByteWriteMessage, 708, "fail to write command to device"},
        {"byte write", ByteWriteMessage, 709, noResponse + "709"},
        {"byte write", ByteWriteMessage, 707, noResponse + "707"},
        {"byte read", ByteReadMessage, 0, ""},
        {"byte read", ByteReadMessage, 703, "Error Code=703"},
        {"byte read", ByteReadMessage, 709, "Error Code=709"},
        {"byte read", ByteReadMessage, 707, "Error Code=707"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.status));
        EXPECT_EQ(c.message(c.status), c.expected);
    }
}

TEST(SetupMessagesTest, StatusIsAddedWhereTheMessageLacksIt) {
    // The status is appended in parentheses, except when the message already ends with it, as the
    // no-response text does.
    EXPECT_EQ(MessageWithStatus("fail to open device", 903), "fail to open device (status 903)");
    EXPECT_EQ(MessageWithStatus("no response from device, error code=906", 906),
              "no response from device, error code=906");
    EXPECT_EQ(MessageWithStatus("Meter time updated fail", 205),
              "Meter time updated fail (status 205)");
}

class EraseMemoryCommandTest : public ::testing::Test {
protected:
    AnsweringDialogs dialogs;
    int erases = 0;
    int status = 0;
    // Counts each erase and returns whatever status the test has set, so one fixture can give
    // success and then failure.
    std::function<int()> erase = [this] {
        ++erases;
        return status;
    };
};

TEST_F(EraseMemoryCommandTest, RecordingMeterIsNotAskedNorErased) {
    // While the meter records, only the warning is shown: no question, no erase, and no status
    // returned.
    EXPECT_EQ(EraseMemoryCommand(true, dialogs, erase), std::nullopt);
    EXPECT_EQ(erases, 0);
    EXPECT_EQ(dialogs.texts,
              QStringList{"The meter is recording data, please stop recording before erasing "
                          "data."});
}

TEST_F(EraseMemoryCommandTest, NoLeavesTheMemoryAlone) {
    dialogs.answers.push_back(DialogAnswer::No);
    EXPECT_EQ(EraseMemoryCommand(false, dialogs, erase), std::nullopt);
    EXPECT_EQ(erases, 0);
    EXPECT_EQ(dialogs.texts, QStringList{"Are you sure to erase memory ?"});
}

TEST_F(EraseMemoryCommandTest, YesErasesAndReportsTheOutcome) {
    dialogs.answers = {DialogAnswer::Yes, DialogAnswer::Yes};
    // Each call asks once and then shows the outcome; success gives the menu's power-cycle text,
    // and 806 gives the no-response text.
    EXPECT_EQ(EraseMemoryCommand(false, dialogs, erase), 0);
    status = 806;
    EXPECT_EQ(EraseMemoryCommand(false, dialogs, erase), 806);
    EXPECT_EQ(erases, 2);
    EXPECT_EQ(dialogs.surprises, 0);
    EXPECT_EQ(
        dialogs.texts,
        (QStringList{"Are you sure to erase memory ?",
                     "Please power off and power on meter before recording data or "
                     "loading again.",
                     "Are you sure to erase memory ?", "no response from device, error code=806"}));
}

TEST_F(EraseMemoryCommandTest, DialogsWithoutRoomForDetailsShowThemAfterTheQuestion) {
    dialogs.answers.push_back(DialogAnswer::No);
    // The optional fourth argument gives details that are joined to the question after a blank
    // line.
    EXPECT_EQ(EraseMemoryCommand(false, dialogs, erase, [] { return QString("The facts."); }),
              std::nullopt);
    EXPECT_EQ(dialogs.texts, QStringList{"Are you sure to erase memory ?\n\nThe facts."});
}

TEST(EraseFactsTest, SaysWhatTheMeterHoldsAndWhatHasBeenKeptOfIt) {
    struct Case {
        EraseFacts facts;
        const char* text;
    };
    // The fields are the meter's set count, the last download's set count and whether it was
    // saved. The two counts decide between "They have been downloaded" and "The last download
    // held". When the meter holds zero sets, the text stops after saying so.
    const Case cases[] = {
        {{3, std::nullopt, false},
         "The meter holds 3 data sets. They have not been downloaded since the program started."},
        {{3, 3, false}, "The meter holds 3 data sets. They have been downloaded but not saved."},
        {{1, 1, true},
         "The meter holds 1 data set. It has been downloaded and saved as a collection file."},
        {{1, std::nullopt, false},
         "The meter holds 1 data set. It has not been downloaded since the program started."},
        {{std::nullopt, std::nullopt, false},
         "How many data sets the meter holds could not be read. Nothing has been downloaded "
         "since the program started."},
        {{5, 3, true},
         "The meter holds 5 data sets. The last download held 3 data sets and was saved as a "
         "collection file."},
        {{5, 1, false},
         "The meter holds 5 data sets. The last download held 1 data set and was not saved."},
        {{std::nullopt, 2, false},
         "How many data sets the meter holds could not be read. The last download held 2 data "
         "sets and was not saved."},
        {{0, 2, false}, "The meter holds no data sets."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EraseFactsText(c.facts), c.text);
    }
}

TEST(SetupCommandBytesTest, ClockBlockAndAddressBytes) {
    ScriptedMeterDevice device;
    LinkState link;
    const DateTime when = toDateTime(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)));
    // The setup packet and reply buffer are the link state's own, and 0 means the exchange
    // succeeded.
    ASSERT_EQ(SetClockExchange(device, link.SetupCommandPacket, link.SetupReplyBuffer, when), 0);
    const Bytes command = device.commandsWritten().at(0);
    EXPECT_EQ(Bytes(command.begin(), command.begin() + 4), (Bytes{0x02, 't', 'c', 0x00}));
    EXPECT_EQ(command[6], 0x03);
    const Bytes block = device.calls.back().bytes;
    ASSERT_EQ(block.size(), 32u);
    // The expected block bytes are the chosen moment's fields written as BCD, such as 0x14 for 14
    // o'clock; byte 5 is left unchecked.
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 5), (Bytes{0x09, 0x05, 0x14, 0x07, 0x03}));
    EXPECT_EQ(Bytes(block.begin() + 6, block.begin() + 8), (Bytes{0x09, 0x00}));

    device.clearCalls();
    Bytes echo{0x02, 'W', 0x01, 0x11, 0x70, 0x2A, 0x03};
    echo.resize(32);
    // The device answers with an echo of the command padded to 32 bytes, and the exchange must
    // then report 0.
    device.queueReply(echo);
    EXPECT_EQ(WriteMemoryByteExchange(device, link.SetupCommandPacket, link.SetupReplyBuffer, 70000,
                                      0x2A),
              0);
    // 70000 = 0x011170, so the address goes out as 0x01, 0x11, 0x70, followed by the value 0x2A.
    EXPECT_EQ(device.commandsWritten().at(0), (Bytes{0x02, 'W', 0x01, 0x11, 0x70, 0x2A, 0x03}));
}

TEST(MeterClockHintTest, SetsInTheFutureOrBefore2000NameTheWayToTheClock) {
    const DateTime now = 46000.5; // in 2025
    struct Case {
        const char* name;
        std::vector<DateTime> starts;
        bool hint;
    };
    // A start a minute ahead of the computer is tolerated, and a day ahead is not. Starts before
    // 2000, including the meter's zero date, also give the hint, and no sets give none.
    const Case cases[] = {
        {"plausible starts", {45000.0, 45999.9}, false},
        {"no sets", {}, false},
        {"a minute ahead of the computer", {now + 1.0 / 1440.0}, false},
        {"a day in the future", {45000.0, now + 1.0}, true},
        {"before 2000", {36000.0}, true},
        {"the meter's zero date", {0.0}, true},
    };
    for (const Case& c : cases) {
        const QString hint = MeterClockHint(c.starts, now);
        EXPECT_EQ(!hint.isEmpty(), c.hint) << c.name;
        if (c.hint) {
            // The hint names both ways to set the clock: the command-line set-clock command and
            // the setup menu option.
            EXPECT_TRUE(hint.contains("kor57-cli set-clock")) << c.name;
            EXPECT_TRUE(hint.contains("--setup-menu")) << c.name;
        }
    }
}

} // namespace
} // namespace kor57
