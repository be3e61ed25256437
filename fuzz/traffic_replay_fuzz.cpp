// libFuzzer target: any bytes as a meter traffic log. Reading must never crash or read out of
// bounds; a log that reads must play back through every device entry without harm.
#include "link/meter_traffic.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    auto records = kor57::ParseTrafficLog(text);
    if (!records) {
        if (records.error().message.isEmpty()) {
            __builtin_trap();
        }
        return 0;
    }
    // Written back and read again, the log is the same.
    QByteArray again = "# KOR57 meter traffic 1\n";
    for (const kor57::TrafficRecord& r : *records) {
        again += kor57::TrafficLine(r) + '\n';
    }
    const auto reread = kor57::ParseTrafficLog(again);
    if (!reread || *reread != *records) {
        __builtin_trap();
    }
    // Play it back with the calls it holds, then some more past its end.
    kor57::ReplayMeterDevice replay(*records);
    for (const kor57::TrafficRecord& r : *records) {
        switch (r.entry) {
        case kor57::TrafficEntry::Close:
            replay.close();
            break;
        case kor57::TrafficEntry::Flush:
            replay.flushInput();
            break;
        case kor57::TrafficEntry::Serial: {
            char buffer[64];
            replay.getSerialNumber(r.arg1, std::span<char>(buffer, std::size_t(r.arg2) % 65));
            break;
        }
        case kor57::TrafficEntry::Open:
            replay.open(quint16(r.arg1), quint16(r.arg2));
            break;
        case kor57::TrafficEntry::Read: {
            quint8 buffer[32];
            replay.read(buffer);
            break;
        }
        case kor57::TrafficEntry::Timeouts:
            replay.setTimeouts(r.arg1, r.arg2);
            break;
        case kor57::TrafficEntry::Command:
            replay.writeCommand(std::span<const quint8>(
                reinterpret_cast<const quint8*>(r.input.constData()), std::size_t(r.input.size())));
            break;
        case kor57::TrafficEntry::Data:
            replay.writeData(std::span<const quint8>(
                reinterpret_cast<const quint8*>(r.input.constData()), std::size_t(r.input.size())));
            break;
        }
    }
    quint8 block[32];
    replay.read(block);
    replay.close();
    return 0;
}
