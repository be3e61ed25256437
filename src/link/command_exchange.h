#pragma once

#include "link/command_packet.h"
#include "link/meter_device.h"
#include "platform/clock.h"

#include <QByteArray>

namespace kor57 {

// Time-outs of the exchanges, in milliseconds (read and write get the same value).
constexpr int ExchangeTimeoutMs = 1000;
constexpr int KeyTimeoutMs = 500;
constexpr int LeqTimeoutMs = 100;

// The status codes one operation reports for its failing steps; 0 is success and a 0 entry
// means the operation has no such step.
struct ExchangeCodes {
    int open = 0;
    int timeouts = 0;
    int write = 0;
    int read = 0;
    int reply = 0;
};

namespace StatusCode {
constexpr int Success = 0;
// Memory download.
constexpr ExchangeCodes Download{117, 118, 119, 120, 121};
constexpr int DownloadNextWriteFailed = 123;
constexpr int DownloadNextReadFailed = 124;
constexpr int DownloadEndWriteFailed = 125;
constexpr int DownloadIncomplete = 126; // fewer bytes received than were still expected
// Meter clock.
constexpr ExchangeCodes ClockSet{201, 202, 203, 0, 0};
constexpr int ClockBlockWriteFailed = 205;
// Recording interval: two memory writes.
constexpr ExchangeCodes RecordingInterval{703, 704, 705, 706, 707};
constexpr int IntervalInvalidInput = 701;
constexpr int IntervalSecondWriteFailed = 708;
constexpr int IntervalSecondReadFailed = 709;
// Single memory byte write and read.
constexpr ExchangeCodes MemoryByte{703, 704, 708, 709, 707};
// Erase of the logger memory.
constexpr ExchangeCodes Erase{803, 804, 805, 806, 807};
// Meter information.
constexpr ExchangeCodes Information{903, 904, 905, 906, 0};
} // namespace StatusCode

// How the reply to a command is judged.
enum class ReplyCheck {
    None,           // any reply read in time
    EchoCodeBytes,  // bytes 0-1 equal the command's bytes 0-1
    EchoCommand,    // bytes 0-6 equal the command
    DownloadHeader, // byte 0 is 0x04 and byte 31 is 0x05
};

// The steps one exchange performs after the device is open.
struct ExchangeSteps {
    int timeoutMs = ExchangeTimeoutMs;
    bool writeJudged = true; // a failed command write ends the exchange
    bool flush = true;       // flush input after the write
    bool read = true;        // read the 32-byte reply
    ReplyCheck check = ReplyCheck::None;
    bool closeAtEnd = true; // close the device when the exchange ends
};

// The common exchange: close, open the meter, set both time-outs, write the command, flush,
// read the reply, judge it, and close where the steps say so. A failing open or time-out
// setting ends the exchange at once; a later failing step still closes when closeAtEnd is set.
// Returns 0 or the code of the failing step.
int RunExchange(MeterDevice& device, const CommandPacket& packet, ReplyBuffer& reply,
                const ExchangeSteps& steps, const ExchangeCodes& codes);

// True when bytes 23-25 of a probe reply hold the model code "VKT".
bool HasMeterModelCode(const ReplyBuffer& reply);
// True when a live reply starts with 0x02 and ends with 0x03.
bool IsLiveReplyFramed(const ReplyBuffer& reply);

// Connect probe: "K" in the packet, 1000 ms. True when the open, the time-outs and the read
// succeed; the caller then looks for the model code.
bool ProbeMeter(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply);

// Live poll: "A" with the next poll sequence number in byte 5, the reply buffer zeroed before
// the read. A reply whose byte 30 does not echo the sequence number is followed by "Q" (byte 5
// unchanged, nothing read). The device is closed at the end. True when the open, the time-outs
// and the read succeed; the caller checks the framing.
bool PollMeter(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
               quint8& pollSequence);

// One key of the meter (MeterCommand::Key...), 500 ms, nothing read. True when the open and the
// time-outs succeed: a key whose write fails still counts as sent.
bool SendKey(MeterDevice& device, CommandPacket& packet, quint8 keyCode);

// Memory download, first block: "P", reply framed 0x04 ... 0x05 (bytes 11-13 hold the last
// address of the meter's memory). The device stays open. 0 or 117-121.
int DownloadFirstBlock(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply);
// Next block: "p" on the open device, read without a flush before it; the reply is not
// judged. A failure closes the device. 0, 123 or 124.
int DownloadNextBlock(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply);
// End of the transfer: "q" on the open device, nothing read. 0 or 125.
int DownloadEnd(MeterDevice& device, CommandPacket& packet);
// After a failed download: flush, then "Q" on the device as it was left; nothing judged or read.
void AbandonExchange(MeterDevice& device, CommandPacket& packet);

// Erase of the logger memory: the erase command, whose reply must echo it (bytes 0-6). The
// device stays open. 0 or 803-807.
int EraseMemoryExchange(MeterDevice& device, ReplyBuffer& reply);

// Meter clock: "t" with bytes 2-3 = 0x63 0x00 (bytes 4-5 keep what they held), a flush, then the
// clock block built in the reply buffer from the given local date-time and written as one
// 32-byte data block. Bytes 5 and 8-31 of the block keep what the buffer held. The device stays
// open. 0, 201-203 or 205.
int SetClockExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& clockBlock,
                     DateTime localNow);
// Fills bytes 0-4, 6 and 7 of the clock block: second, minute, hour, day, month, year within
// the century, each as two BCD digits, and 0x00.
void FillClockBlock(ReplyBuffer& clockBlock, DateTime localNow);

// Recording interval: address 0x0E gets 0x00, then address 0x0F gets the interval in seconds,
// each "W" judged by bytes 0-1 of its reply. Intervals outside 0..60 s give 701 without touching
// the meter. The device is closed on every path. 0, 701 or 703-709.
int SetRecordingIntervalExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
                                 int seconds);

// Meter information: the information command, then the serial number (0, a 64-byte buffer, 64)
// when the reply was read. The device stays open. 0 or 903-906. serialNumber receives the
// NUL-terminated text (without the NUL), empty on failure.
int MeterInformationExchange(MeterDevice& device, ReplyBuffer& reply, QByteArray& serialNumber);
constexpr int SerialNumberBufferLength = 64;

// One memory byte write: "W" with the address and value, reply echoing the 7 bytes. The device
// is closed on every path. 0, 703, 704, 707-709.
int WriteMemoryByteExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
                            quint32 address, quint8 value);
// One memory byte read: "r" with the address (byte 5 keeps what it held), reply echoing bytes
// 0-1; value receives reply byte 6. The device is closed on every path. 0, 703, 704, 707-709.
int ReadMemoryByteExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply,
                           quint32 address, quint8& value);

// LEQ measurement start: close, open and 100 ms time-outs, results ignored; the device stays
// open for the whole measurement.
void OpenForLeq(MeterDevice& device);
// One LEQ reading on the open device: "A" with bytes 2-5 as they are (the poll sequence is not
// advanced), write not judged, flush, read. Returns the read's result (0 = a reply was read).
int LeqReadingExchange(MeterDevice& device, CommandPacket& packet, ReplyBuffer& reply);

} // namespace kor57
