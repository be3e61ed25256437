// The data logger's hot paths, each beside a baseline of the same work done plainly:
// - parsing a full 131,072-byte memory image into the data set store, against a loop that only
//   decodes the same samples into a float array (goal: at most 3 times the baseline);
// - a whole 4,096-block download with the program's own work per exchange, against calling the
//   device entries directly in the same order (goal: at most 1.5 times the baseline).
// The meter here serves its memory from an array, so that only the program's cost is measured.

#include "link/command_packet.h"
#include "link/memory_image_layout.h"
#include "logger/memory_download.h"
#include "logger/memory_image.h"
#include "simulator/simulated_meter.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

using namespace kor57;

constexpr int kSamplesPerSet = 1000;

// A full memory: sets of 1000 samples each, as many as fit, with varied levels.
struct FullImage {
    MemoryImage image;
    std::vector<qint64> samplePositions; // the first byte of every sample
    FullImage() {
        QByteArray bytes(image::MemorySize, '\0');
        auto* b = reinterpret_cast<quint8*>(bytes.data());
        b[image::HeaderTagPos] = image::HeaderTag;
        b[image::HeaderEndTagPos] = image::HeaderEndTag;
        qint64 p = image::FirstRecordPos;
        const qint64 recordSize = image::RecordOverhead + 2 * kSamplesPerSet;
        int sets = 0;
        int level = 0;
        for (; p + recordSize <= image::MemorySize; p += recordSize, ++sets) {
            b[p] = image::StartMarker0;
            b[p + 1] = image::StartMarker1;
            const quint8 date[6] = {0x09, 0x03, 0x15, 0x09, 0x05, 0x07};
            std::memcpy(b + p + image::YearOffset, date, sizeof date);
            b[p + image::IntervalOffset] = 1;
            b[p + image::CountOffset + 1] = quint8(kSamplesPerSet >> 8);
            b[p + image::CountOffset + 2] = quint8(kSamplesPerSet & 0xFF);
            b[p + image::ModeOffset] = image::ModeFast | image::ModeWeightingA;
            for (int i = 0; i < kSamplesPerSet; ++i) {
                const qint64 at = p + image::SamplesOffset + 2 * i;
                const int tenths = 150 + (level++ * 37) % 1300; // some outside 20..140 dB
                b[at] = image::sampleFirstByte(tenths);
                b[at + 1] = image::sampleSecondByte(tenths);
                samplePositions.push_back(at);
            }
            b[p + recordSize - 2] = image::EndMarker0;
            b[p + recordSize - 1] = image::EndMarker1;
        }
        b[image::SetCountPos] = quint8(sets >> 8);
        b[image::SetCountPos + 1] = quint8(sets);
        image.LastAddress = p - 1;
        b[image::LastAddressPos] = quint8(image.LastAddress >> 16);
        b[image::LastAddressPos + 1] = quint8(image.LastAddress >> 8);
        b[image::LastAddressPos + 2] = quint8(image.LastAddress);
        image.bytes = bytes;
    }
};

const FullImage& fullImage() {
    static const FullImage image;
    return image;
}

void ParseFullMemoryImage(benchmark::State& state) {
    ManualClock clock;
    DataSetStore store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseMemoryImage(fullImage().image, clock, store));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * qint64(store.SampleValue.size()));
}
BENCHMARK(ParseFullMemoryImage)->Unit(benchmark::kMicrosecond);

void DecodeSamplesOnly(benchmark::State& state) {
    const FullImage& full = fullImage();
    const auto* b = reinterpret_cast<const quint8*>(full.image.bytes.constData());
    std::vector<float> levels;
    for (auto _ : state) {
        levels.clear();
        for (qint64 at : full.samplePositions) {
            const int tenths = image::sampleTenths(b[at], b[at + 1]);
            levels.push_back(tenths < image::MinValidTenths || tenths > image::MaxValidTenths
                                 ? 0.0f
                                 : float(tenths * 0.1));
        }
        benchmark::DoNotOptimize(levels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * qint64(levels.size()));
}
BENCHMARK(DecodeSamplesOnly)->Unit(benchmark::kMicrosecond);

// The simulated meter with a full logger memory: a download of about 4,000 blocks, the most a
// meter holds. Both sides of the comparison talk to the same meter.
std::unique_ptr<MeterDevice> fullMeter(ManualClock& clock) {
    QString error;
    auto meter = createSimulatedMeter(QStringLiteral("memory-full"), clock, &error);
    if (!meter) {
        qFatal("%s", qPrintable(error));
    }
    return meter;
}

void DownloadWholeMemory(benchmark::State& state) {
    ManualClock clock;
    auto meter = fullMeter(clock);
    LinkState link;
    MemoryImage image;
    int blocks = 0;
    int total = 0;
    const DownloadProgress progress = [&](int received, int size) {
        blocks = received / 32;
        total = size;
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(DownloadMemory(*meter, link, image, progress));
        benchmark::ClobberMemory();
    }
    if (blocks < 4000 || blocks * 32 != total) {
        state.SkipWithError("the download did not fetch the whole memory");
    }
    state.counters["blocks"] = blocks;
}
BENCHMARK(DownloadWholeMemory)->Unit(benchmark::kMicrosecond);

void CallDeviceEntriesDirectly(benchmark::State& state) {
    ManualClock clock;
    auto owned = fullMeter(clock);
    MeterDevice& meter = *owned;
    const std::array<quint8, 7> start{0x02, 'P', 0, 0, 0, 0, 0x03};
    const std::array<quint8, 7> next{0x02, 'p', 0, 0, 0, 0, 0x03};
    const std::array<quint8, 7> end{0x02, 'q', 0, 0, 0, 0, 0x03};
    std::array<quint8, 32> block{};
    QByteArray received;
    for (auto _ : state) {
        received.clear();
        received.reserve(image::MemorySize);
        meter.close();
        meter.open(MeterVendorId, MeterProductId);
        meter.setTimeouts(1000, 1000);
        meter.writeCommand(start);
        meter.flushInput();
        meter.read(block);
        received.append(reinterpret_cast<const char*>(block.data()), 32);
        const int blocks = image::transferSize(readBigEndian24(block, image::LastAddressPos)) / 32;
        for (int i = 1; i < blocks; ++i) {
            meter.writeCommand(next);
            meter.read(block);
            received.append(reinterpret_cast<const char*>(block.data()), 32);
        }
        meter.writeCommand(end);
        benchmark::DoNotOptimize(received.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CallDeviceEntriesDirectly)->Unit(benchmark::kMicrosecond);

} // namespace
