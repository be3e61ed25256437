#pragma once

#include "link/command_packet.h"
#include "link/meter_device.h"
#include "logger/data_logger_state.h"
#include "logger/memory_image.h"
#include "platform/clock.h"
#include "platform/program_paths.h"

#include <QString>
#include <functional>
#include <optional>

namespace kor57 {

class UserDialogs;

// Copying the meter's logger memory into the PC, 32 bytes per exchange, and turning it into the
// data sets. The caller holds the meter for the whole load (live polling paused) and gives it
// back afterwards, whatever the result.

// What a download reports: 0, or the failing step.
namespace DownloadResult {
constexpr int Ok = 0;
constexpr int OpenFailed = 117;
constexpr int TimeoutsFailed = 118;
constexpr int StartWriteFailed = 119;
constexpr int FirstReadFailed = 120;
constexpr int FirstBlockWrong = 121; // byte 0 is not 4 or byte 31 is not 5
constexpr int NextWriteFailed = 123;
constexpr int NextReadFailed = 124;
constexpr int EndWriteFailed = 125;
// The transfer stopped while fewer bytes had been received than were still to come (replaces
// 123 and 124).
constexpr int Incomplete = 126;
} // namespace DownloadResult

// Follows the transfer: called with (0, total) when the first block has arrived and the size
// of the transfer is known, then with the bytes received after every further block.
using DownloadProgress = std::function<void(int received, int total)>;

// Fetches the logger memory into image.bytes, with image.LastAddress from the first block.
//
// The start command 'P' is answered by the first block, whose bytes 11..13 give the last
// address; the transfer is LastAddress + 1 bytes (the whole 128 KiB memory when that is under
// 256 or over it) rounded up to whole blocks. Each further block is asked for with 'p' and read
// without a flush before it, and 'q' ends the transfer without a reply. Bytes 2..5 of the
// command packet keep what they hold. The device is left open after a transfer; a failing
// next-block exchange closes it. Returns a DownloadResult; the image holds what was received.
int DownloadMemory(MeterDevice& device, LinkState& link, MemoryImage& image,
                   const DownloadProgress& progress = {});

// What a load from the meter did.
struct LoadOutcome {
    // The DownloadResult when it is not 0, else the ParseResult.
    int result = 0;
    // The data sets are the meter's: refill the list and show set 0.
    bool storeReplaced = false;
    // The data sets were loaded but the temporary image file could not be written.
    QString tempImageError;
    // The 32-byte blocks of the memory that arrived before the transfer ended.
    int blocksReceived = 0;
};

// What a failed load means for the user, shown below its message: the step that failed, the
// block the meter stopped at, what to do. Empty for a load that succeeded or found no data.
QString LoadFailureDetails(const LoadOutcome& outcome);

// Download, parse into the data sets and keep the image in the temporary image file. A failed
// download or a parse result of 31 or 32 leaves the data sets and the temporary image file as
// they were. The memory image lives only inside this call.
LoadOutcome LoadFromMeter(MeterDevice& device, LinkState& link, Clock& clock,
                          const ProgramPaths& paths, DataLoggerState& state,
                          const DownloadProgress& progress = {});

// A load with the result 0, 33 or 34 counts as a successful download (its data are unsaved).
bool LoadSucceeded(int result);

inline constexpr char16_t NoDataRecordedMessage[] =
    u"There was not any data recorded in momery of meter !";

// The message after a load: none for 0, 33 and 34; the no-data message for 31; otherwise the
// error message with the result.
std::optional<QString> LoadResultMessage(int result);

// After a load whose result has an error message: flush the input and send 'Q' to the meter,
// whatever comes of it.
void AbandonLoad(MeterDevice& device, LinkState& link);

// The end of the "Load Data" command after LoadFromMeter: shows the temporary image file's
// error, then the result's message, and abandons the transfer where the result calls for it.
// Returns true when the data logger's data are now unsaved. The caller then gives the meter
// back to the live polling.
bool FinishLoad(const LoadOutcome& outcome, UserDialogs& dialogs, MeterDevice& device,
                LinkState& link);

} // namespace kor57
