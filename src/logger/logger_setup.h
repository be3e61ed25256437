#pragma once

// Managing the meter's data logger: its clock, its recording interval, the erase of its memory,
// the information it reports about itself and single bytes of its non-volatile memory. Here
// are what the user types turned into values, the information reply turned into texts and
// every status turned into the message the user sees. The exchanges themselves are in
// link/command_exchange.h; who holds the meter during them is up to the caller.

#include "link/command_packet.h"
#include "link/meter_device.h"

#include "platform/clock.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <span>

namespace kor57 {

class UserDialogs;

// --- messages ---------------------------------------------------------------------------------

inline constexpr char16_t MsgMeterTimeUpdated[] = u"Meter time updated successfully \n";
inline constexpr char16_t MsgMeterTimeFailed[] = u"Meter time updated fail";
inline constexpr char16_t MsgIntervalUpdated[] =
    u"Recording Interval Setup Successfully, turn off and turn on the meter to effective ";
inline constexpr char16_t MsgInvalidInput[] = u"Invalid Input";
inline constexpr char16_t MsgMemoryErased[] = u"erase memory successfully";
inline constexpr char16_t MsgPowerCycleAfterErase[] =
    u"Please power off and power on meter before recording data or loading again.";
inline constexpr char16_t MsgMeterRecording[] =
    u"The meter is recording data, please stop recording before erasing data.";
inline constexpr char16_t MsgEraseQuestion[] = u"Are you sure to erase memory ?";
inline constexpr char16_t MsgInformationRead[] = u"read data successfully";

// The message after setting the meter clock (0 or 201-205).
QString ClockSetMessage(int status);
// The message after setting the recording interval (0, 701, 703-709).
QString IntervalSetMessage(int status);
// Where an erase was started: the set-up window and the Data Logger menu say different things
// on success.
enum class EraseEntry { SetupWindow, Menu };
// The message after an erase (0, 803-807). A reply that never came (806) is reported like a
// wrong one, so that nobody believes a memory erased that was not.
QString EraseMessage(int status, EraseEntry entry);
// The message after reading the meter information (0, 903-906); 906 is reported too.
QString InformationMessage(int status);
// The message after a memory byte write: none for 0; every failure is reported by its step
// (703, 704, 708) or with its code (707, 709), since the user cannot otherwise tell a byte that
// was written from one that was not.
QString ByteWriteMessage(int status);
// The message after a memory byte read: none for 0, otherwise "Error Code=" and the status.
QString ByteReadMessage(int status);

// --- what the user types ----------------------------------------------------------------------

// The recording interval from its two fields, minutes and seconds: each must hold a whole
// number and together they make at most 60 s (0 is accepted). Nothing when the input is
// invalid (status 701).
std::optional<int> ParseRecordingInterval(const QString& minutes, const QString& seconds);
// "MM:SS" as one text (the command line): the same rule.
std::optional<int> ParseRecordingInterval(const QString& minutesColonSeconds);

// The largest address of the meter's memory: 24 bits.
constexpr quint32 MaxMemoryAddress = 0xFFFFFF;
// A memory address: a whole number from 0 to 0xFFFFFF, in decimal or in hexadecimal after "0x"
// or "$"; blanks around it are ignored. Nothing for anything else.
std::optional<quint32> ParseMemoryAddress(const QString& text);
// A memory byte value: a whole number from 0 to 255, written as an address is.
std::optional<quint8> ParseMemoryValue(const QString& text);

// --- the meter information --------------------------------------------------------------------

// The logger information as the set-up window shows it, one text per field.
struct MeterInformation {
    QString meterTime;       // txtMeterTime: MM/DD/20YY   hh:mm:ss from the BCD clock bytes
    QString interval;        // txtInt: seconds
    QString memoryAvailable; // txtMemoryAvailable: free 2-byte samples
    QString dataSets;        // txtDataSets
    QString version;         // txtVer: firmware version, 2 decimals
    QString serialNumber;    // txtSN
    QString calibration94;   // txt94dB: 1 decimal
    QString calibration70;   // txt70dB: 2 decimals, two blanks, the raw value in brackets

    friend bool operator==(const MeterInformation&, const MeterInformation&) = default;
};

// The fields from an information reply and the serial number. Any 32 bytes give texts: a clock
// byte that is not BCD shows as its two hexadecimal digits.
MeterInformation FormatMeterInformation(const ReplyBuffer& reply, const QByteArray& serialNumber);

// A data set whose start lies in the future or before 2000 comes from a meter whose clock is
// wrong: the hint then says how to set it; empty when every start is plausible.
QString MeterClockHint(std::span<const DateTime> setStarts, DateTime now);

// The meter time a clock block sets, in the information's form (MM/DD/20YY   hh:mm:ss): what the
// set-up window shows after the meter took the block.
QString ClockBlockMeterTime(const ReplyBuffer& clockBlock);

// The free sample places the meter reports for its last address in use: (0x1F500 - last) / 2,
// truncated toward zero.
qint64 AvailableSamples(qint64 lastAddress);

// --- the erase from the Data Logger menu ------------------------------------------------------

// The number of data sets an information reply reports (bytes 9..10).
int MeterDataSetCount(const ReplyBuffer& reply);

// What the erase question tells beside itself, so that nobody erases data they still need.
struct EraseFacts {
    // The data sets the meter holds; nothing when they could not be read.
    std::optional<int> meterSets;
    // The data sets of the last download since the program started; nothing when there was none.
    std::optional<int> downloadedSets;
    // Whether that download has been saved as a collection file.
    bool downloadSaved = false;
};

// The facts as sentences: "The meter holds 3 data sets. They have been downloaded but not
// saved.", and the like.
QString EraseFactsText(const EraseFacts& facts);

// Erase Memory: while the meter records, says so and sends nothing; otherwise asks, with No as
// the default answer and the text `details` gives (when given) beside the question, and on Yes
// runs `erase` (which holds the meter and returns the erase status) and shows its message.
// Returns the erase status, or nothing when nothing was sent.
std::optional<int> EraseMemoryCommand(bool meterRecording, UserDialogs& dialogs,
                                      const std::function<int()>& erase,
                                      const std::function<QString()>& details = {});

// --- for the command-line tool ----------------------------------------------------------------

// Whether the meter is recording a data set, from one live poll: nothing when no well-framed
// reply came.
std::optional<bool> MeterRecordingNow(MeterDevice& device, LinkState& link);

// A status message with its code: the message as it stands when it already ends with the
// code, otherwise followed by " (status N)".
QString MessageWithStatus(const QString& message, int status);

} // namespace kor57
