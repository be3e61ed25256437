// libFuzzer target: any 32 bytes as a live reply, decoded against any previous panel state.
// Decoding must never read outside the reply or give a digit image outside its table, and
// "kor57-cli monitor" must print every decoded reading as its seven fields.
#include "cli/monitor_command.h"
#include "live/live_decoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool imageInTable(int index, int count) {
    return index == kor57::NoDigitImage || (index >= 0 && index < count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kor57::PanelState state = kor57::StartUpPanelState();
    // Several replies in a row, so that the decoder's memory between replies is exercised.
    for (size_t offset = 0; offset + 32 <= size; offset += 32) {
        std::array<quint8, 32> reply{};
        std::memcpy(reply.data(), data + offset, reply.size());
        state = kor57::DecodeLiveReply(reply, state);
        for (int digit : state.mainDigits) {
            if (!imageInTable(digit, kor57::LargeDigitImageCount)) {
                __builtin_trap();
            }
        }
        for (int digit : state.clockDigits) {
            if (!imageInTable(digit, kor57::SmallDigitImageCount)) {
                __builtin_trap();
            }
        }
        if (state.colorBarWidth < 0 || kor57::cli::MonitorLine(state).count(u'\t') != 6) {
            __builtin_trap();
        }
    }
    return 0;
}
