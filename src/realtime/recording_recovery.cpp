/*
 * Turns a parsed journal into what a recovered graph window needs: its caption, its chart set-up,
 * the chart's data and the messages about damage. Caption and set-up both take the start from
 * recordingStart, so they agree. RecoveredChartSetup sizes the chart that FillRecoveredChart then
 * writes into.
 */
#include "realtime/recording_recovery.h"

#include "platform/text_formats.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace kor57 {

namespace {

// One second in DateTime units, which count days.
constexpr double kSecond = 1.0 / SecondsPerDay;

// The recording's start; a header whose start no clock could give counts from the first sample.
DateTime recordingStart(const RecordingJournalContents& journal) {
    const DateTime start = journal.header.startTime;
    // A start that is not finite or lies outside this range is treated as no start at all.
    const bool plausible = std::isfinite(start) && start > -657435.0 && start < 2958466.0;
    // A start later than the first sample is not trusted either. With a start of 45000.5 and a
    // first sample at 45000.4, the graph begins at 45000.4.
    if (!journal.samples.empty() && (!plausible || start > journal.samples.front().time)) {
        return journal.samples.front().time;
    }
    // With neither a believable start nor any sample, the time scale begins at 0.
    return plausible ? start : 0.0;
}

} // namespace

QString RecoveredGraphCaption(const RecordingJournalContents& journal) {
    return QStringLiteral("Recovered Real-Time Graph, started %1")
        .arg(dateTimeText(recordingStart(journal)));
}

ChartSetupArguments RecoveredChartSetup(const RecordingJournalContents& journal) {
    ChartSetupArguments setup;
    setup.subsets = 1;
    setup.maxY = 130.0f;
    setup.minY = 30.0f;
    setup.minX = recordingStart(journal);
    DateTime last = setup.minX;
    for (const JournalSample& sample : journal.samples) {
        last = std::max(last, sample.time);
    }
    // A recording of one instant still gets a time scale one second wide.
    setup.maxX = std::max(last, setup.minX + kSecond);
    // Capped at JournalMostSamples, so the slot count always fits an int.
    setup.points = int(std::min<size_t>(journal.samples.size(), size_t(JournalMostSamples)));
    return setup;
}

void FillRecoveredChart(const RecordingJournalContents& journal, ChartModel& chart) {
    // A chart with fewer slots than samples takes only the first samples, so no write goes past
    // its points.
    const int points = std::min(chart.points(), int(journal.samples.size()));
    for (int i = 0; i < points; ++i) {
        const JournalSample& sample = journal.samples[size_t(i)];
        chart.setXDataII(0, i, sample.time);
        chart.setYData(0, i, sample.level);
    }
}

QString DamagedJournalMessage(const RecordingJournalContents& journal) {
    if (!journal.damaged()) {
        return {};
    }
    QString text = QStringLiteral("The journal of the interrupted recording was damaged: %1 "
                                  "samples were recovered")
                       .arg(journal.samples.size());
    // Ignored bytes alone, such as an unfinished last record, add no clause: only the recovered
    // count is told.
    if (journal.damagedRecords > 0) {
        text += QStringLiteral(", %1 damaged samples were left out").arg(journal.damagedRecords);
    }
    return text + QStringLiteral(".");
}

QString UnreadableJournalMessage(const QString& path, const QString& reason,
                                 const QString& keptAs) {
    QString text = QStringLiteral("The journal of an interrupted recording, %1, cannot be "
                                  "recovered: %2.")
                       .arg(QDir::toNativeSeparators(path), reason);
    // An empty keptAs means the rename failed, so no new name is given.
    if (!keptAs.isEmpty()) {
        text += QStringLiteral(" It was kept as %1.").arg(QDir::toNativeSeparators(keptAs));
    }
    return text;
}

} // namespace kor57
