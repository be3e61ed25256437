// libFuzzer target: any bytes as the journal of a real-time recording, as a crash or a power cut
// may leave it. Reading must never crash or read out of bounds; what it recovers must be real
// slots (finite times, accepted levels), must fit the bytes it came from, must rebuild a chart
// of exactly those slots, and must read back the same once written again.
#include "graph/chart_setup.h"
#include "realtime/real_time_recorder.h"
#include "realtime/recording_journal.h"
#include "realtime/recording_recovery.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kor57;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const RecordingJournalContents contents = ParseRecordingJournal(bytes);
    if (!contents.readable) {
        if (!contents.samples.empty() || contents.error.isEmpty()) {
            __builtin_trap();
        }
        return 0;
    }
    const qint64 records = qint64(contents.samples.size()) + contents.damagedRecords;
    if (JournalHeaderSize + records * JournalRecordSize + contents.ignoredBytes > qint64(size)) {
        __builtin_trap();
    }
    for (const JournalSample& sample : contents.samples) {
        if (!std::isfinite(sample.time) || !(sample.level >= AcceptedLevelMin) ||
            !(sample.level <= AcceptedLevelMax)) {
            __builtin_trap();
        }
    }

    ChartModel chart;
    ApplyChartSetup(chart, RecoveredChartSetup(contents));
    FillRecoveredChart(contents, chart);
    if (chart.points() != int(contents.samples.size())) {
        __builtin_trap();
    }
    for (size_t i = 0; i < contents.samples.size(); ++i) {
        if (chart.subsetX(0)[i] != contents.samples[i].time ||
            chart.subsetY(0)[i] != contents.samples[i].level) {
            __builtin_trap();
        }
    }

    QByteArray again = EncodeJournalHeader(contents.header);
    for (size_t i = 0; i < contents.samples.size(); ++i) {
        again += EncodeJournalRecord(quint32(i), contents.samples[i]);
    }
    const RecordingJournalContents reread = ParseRecordingJournal(again);
    // Headers compared bit for bit: an interval that is not a number is kept as it stood.
    if (!reread.readable || reread.damaged() ||
        EncodeJournalHeader(reread.header) != EncodeJournalHeader(contents.header) ||
        reread.samples != contents.samples) {
        __builtin_trap();
    }
    return 0;
}
