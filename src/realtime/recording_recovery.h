#pragma once

#include "chart/chart_model.h"
#include "graph/chart_setup.h"
#include "realtime/recording_journal.h"

#include <QString>

namespace kor57 {

// Restoring a recording from the journal a crash or a power cut left behind: at the next start
// the program asks RecoverRecordingQuestion for each such journal, and Yes rebuilds the
// recording as a graph window of its own, with the times and levels of every slot that reached
// the disk.

inline constexpr char16_t RecoverRecordingQuestion[] = u"Recover the interrupted recording?";

// The recovered graph window's caption: "Recovered Real-Time Graph, started <date time>".
QString RecoveredGraphCaption(const RecordingJournalContents& journal);

// The chart set-up of the recovered graph (PrepareChart): one subset, 30..130 dB, one slot per
// recovered sample, the time scale from the recording's start to its last sample.
ChartSetupArguments RecoveredChartSetup(const RecordingJournalContents& journal);

// Writes the recovered samples into a chart set up with RecoveredChartSetup.
void FillRecoveredChart(const RecordingJournalContents& journal, ChartModel& chart);

// After a recovery: what the user is told when the journal was damaged (how many samples could
// be recovered); empty for a whole journal.
QString DamagedJournalMessage(const RecordingJournalContents& journal);

// A journal that cannot be read at all is kept under another name and not offered again.
QString UnreadableJournalMessage(const QString& path, const QString& reason, const QString& keptAs);

} // namespace kor57
