/*
 * Downloads the logger memory into a MemoryImage block by block, then parses it into the data sets
 * and keeps the image in the temporary image file. LoadFromMeter runs DownloadMemory, then
 * ParseMemoryImage, then WriteTempImage when the parse replaced the store. FinishLoad then shows
 * messages and abandons the transfer where needed. One int result carries either a DownloadResult
 * or a ParseResult, and the message and details functions tell them apart by value.
 */
#include "logger/memory_download.h"

#include "link/command_exchange.h"
#include "link/link_messages.h"
#include "link/memory_image_layout.h"
#include "logger/image_files.h"
#include "platform/user_dialogs.h"

#include <cstring>

namespace kor57 {

int DownloadMemory(MeterDevice& device, LinkState& link, MemoryImage& image,
                   const DownloadProgress& progress) {
    // Clearing first means a failed first block leaves an empty image, so blocksReceived is 0.
    image.clear();
    CommandPacket& packet = link.MainCommandPacket;
    ReplyBuffer& reply = link.MainReplyBuffer;
    if (const int result = DownloadFirstBlock(device, packet, reply); result != 0) {
        return result;
    }
    // The last address is 24-bit big-endian: bytes 01 23 45 give 0x012345.
    image.LastAddress = qint64(reply[image::LastAddressPos]) << 16 |
                        qint64(reply[image::LastAddressPos + 1]) << 8 |
                        reply[image::LastAddressPos + 2];
    const int total = image::transferSize(image.LastAddress);
    // The image is as long as the transfer from the start and is cut to the bytes received.
    image.bytes.resize(total);
    char* const bytes = image.bytes.data();
    if (progress) {
        progress(0, total);
    }
    // The first block already counts as received. The loop relies on the transfer size being whole
    // blocks, so remaining reaches exactly 0.
    int remaining = total - BlockLength;
    int received = BlockLength;
    std::memcpy(bytes, reply.bytes.data(), BlockLength);

    int result = DownloadResult::Ok;
    while (remaining != 0) {
        result = DownloadNextBlock(device, packet, reply);
        if (result != 0) {
            break;
        }
        std::memcpy(bytes + received, reply.bytes.data(), BlockLength);
        remaining -= BlockLength;
        received += BlockLength;
        if (progress) {
            progress(received, total);
        }
    }
    // Bytes past the last block received are dropped, so the image holds only what arrived.
    image.bytes.truncate(received);
    if (result == DownloadResult::Ok) {
        // The end command is sent only after a complete transfer.
        result = DownloadEnd(device, packet);
    }
    // A transfer that stopped before half of it had come is reported apart.
    if (received < remaining) {
        result = DownloadResult::Incomplete;
    }
    return result;
}

LoadOutcome LoadFromMeter(MeterDevice& device, LinkState& link, Clock& clock,
                          const ProgramPaths& paths, DataLoggerState& state,
                          const DownloadProgress& progress) {
    LoadOutcome outcome;
    MemoryImage image;
    outcome.result = DownloadMemory(device, link, image, progress);
    // Taken from the truncated image, so it counts only whole blocks that arrived, even on
    // failure.
    outcome.blocksReceived = int(image.bytes.size() / BlockLength);
    if (outcome.result != DownloadResult::Ok) {
        return outcome;
    }
    outcome.result = ParseMemoryImage(image, clock, state.DataSets);
    if (StoreReplacedBy(outcome.result)) {
        outcome.storeReplaced = true;
        // The temporary image is written only when the parse replaced the data sets, so that file
        // matches them.
        outcome.tempImageError = WriteTempImage(paths, image, state);
    }
    return outcome;
}

bool LoadSucceeded(int result) {
    return result == ParseResult::Ok || result == ParseResult::MarkerMissing ||
           result == ParseResult::BeyondLastAddress;
}

std::optional<QString> LoadResultMessage(int result) {
    if (LoadSucceeded(result)) {
        return std::nullopt;
    }
    if (result == ParseResult::NoDataSets) {
        return QString::fromUtf16(NoDataRecordedMessage);
    }
    // The number shown is the raw result, either a download step or a parse code.
    return QStringLiteral("There was error,please try again!   error code=") +
           QString::number(result);
}

QString LoadFailureDetails(const LoadOutcome& outcome) {
    if (LoadSucceeded(outcome.result) || outcome.result == ParseResult::NoDataSets) {
        return {};
    }
    switch (outcome.result) {
    case DownloadResult::NextWriteFailed:
    case DownloadResult::NextReadFailed:
    case DownloadResult::EndWriteFailed:
    case DownloadResult::Incomplete:
        // These codes are where the meter stopped partway through, so the message names the last
        // block received.
        return QStringLiteral("The meter stopped answering after block %1 of its memory. ")
                   .arg(outcome.blocksReceived) +
               StatusExplanation(outcome.result);
    case DownloadResult::FirstBlockWrong:
        return QStringLiteral("The first block of the meter's memory was damaged. Retry; if it "
                              "fails again, switch the meter off and on.");
    default:
        break;
    }
    // For any other code, the shared explanation is used when there is one; the generic text
    // covers parse results without one.
    const QString explanation = StatusExplanation(outcome.result);
    if (!explanation.isEmpty()) {
        return explanation;
    }
    // The memory arrived but does not read as data sets.
    return QStringLiteral("The meter's memory arrived but could not be read as data sets: the "
                          "reply was damaged. Retry the download.");
}

void AbandonLoad(MeterDevice& device, LinkState& link) {
    AbandonExchange(device, link.MainCommandPacket);
}

bool FinishLoad(const LoadOutcome& outcome, UserDialogs& dialogs, MeterDevice& device,
                LinkState& link) {
    // The temporary-file error is shown first, even when the load succeeded.
    if (!outcome.tempImageError.isEmpty()) {
        dialogs.message(outcome.tempImageError);
    }
    if (const std::optional<QString> message = LoadResultMessage(outcome.result)) {
        if (outcome.result == ParseResult::NoDataSets) {
            dialogs.message(*message);
        } else {
            dialogs.warning(*message, LoadFailureDetails(outcome));
        }
        // An empty memory gets a plain message and no abandon; every other failure gets a warning
        // with details and then 'Q'.
        if (outcome.result != ParseResult::NoDataSets) {
            AbandonLoad(device, link);
        }
    }
    return LoadSucceeded(outcome.result);
}

} // namespace kor57
