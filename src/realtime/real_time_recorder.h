#pragma once

#include "chart/chart_model.h"
#include "graph/chart_setup.h"
#include "graph/sampling_rate_list.h"
#include "platform/clock.h"
#include "realtime/recording_journal.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kor57 {

// Recording the meter's live level into the real-time graph: one slot per chosen interval,
// taken from the readings the live poll offers every 500 ms, up to the number of slots the
// user chose. The samples live only in the real-time chart (subset 0, X = the date-time of
// the sample, Y = the level in dB).

// A recording whose journal folder is set also writes every slot to a journal on the disk
// (realtime/recording_journal.h), so that a crash does not take it.

// The accepted range of a reading, both ends included.
inline constexpr float AcceptedLevelMin = 20.0f;
inline constexpr float AcceptedLevelMax = 140.0f;

// The arguments of a chart set-up (PrepareChart / ResetChart of the graph window).
using ChartSetup = ChartSetupArguments;

// Messages and questions of the recording, as the user sees them.
inline constexpr char16_t RealTimeResetQuestion[] =
    u"There are datas in Real_Time graph ,it have to reset the graph.\n"
    u"Do you want to save the Real-Time graph ?";
inline constexpr char16_t SamplingRateLockedMessage[] =
    u"Can not change Sampling Rate while Real-Time is running.";

// --- the "Real-Time Setup" dialog's computations ---------------------------------------------

// The first period text the dialog shows, for 2000 samples at the interval: hours, minutes and
// seconds without leading zeros ("0:6:40" for 0.2 s).
QString FirstRecordingPeriodText(double rate);

// The period text for the dialog's two inputs: "0:16:40" for 2000 samples at 0.5 s (minutes and
// seconds with two digits). A sample count that is no whole number counts as 0. Nothing when
// the interval is no number: the caller shows InvalidFloatMessage(rateText) and keeps the
// period text it had.
std::optional<QString> RecordingPeriodText(const QString& rateText, const QString& countText,
                                           const QLocale& locale = QLocale());

// The number of samples in the dialog's field, read without surrounding blanks; nothing when
// it is not a whole number (an empty field, for instance).
std::optional<int> ReadSampleCount(const QString& fieldText);

// The message for a sample count that is not a whole number: the field's text exactly as it
// stood, then " is not valid.\n".
QString InvalidSampleCountMessage(const QString& fieldText);

// Shown once per recording when its journal cannot be written: the recording goes on, but a
// crash would take it. path is the journal file (empty when none could be made).
QString JournalFailedMessage(const QString& path, const QString& reason);

// --- the recording ---------------------------------------------------------------------------

// A level with the time it was first reached.
struct TimedLevel {
    float level = 0.0f;
    DateTime time = 0.0;
};

// What one reading did, for the window to show.
struct RealTimeSampleResult {
    bool slotWritten = false;
    // The chart has to be redrawn (RedrawChart). At the list position 0 ("0.5") only after every
    // second slot.
    bool redraw = false;
    // The slots are full: the window has to run btnStopClick now.
    bool slotsFull = false;
    // New texts for txtDataNo (set with every slot written), and for txtMax/txtMaxTime and
    // txtMin/txtMinTime when the maximum or minimum changed (empty otherwise).
    QString dataNoText;
    bool maximumChanged = false;
    QString maxText, maxTimeText;
    bool minimumChanged = false;
    QString minText, minTimeText;
    // Show this once when not empty: the journal failed just now (JournalFailedMessage).
    QString journalMessage;
};

// What a start of a recording did, for the window to show.
struct RealTimeStartResult {
    // Select this position in the window's txtSamplingRate (nothing: leave it).
    std::optional<int> rateListPosition;
    DateTime startTime = 0.0;
    // For txtStartTime.
    QString startTimeText;
    // Show this when not empty: the recording's journal could not be made.
    QString journalMessage;
};

// The start asked for in the set-up dialog: started, or the message to show.
struct RealTimeDialogStart {
    bool started = false;
    QString error;
    RealTimeStartResult start;
};

// What Stop did, for the window to show.
struct RealTimeStopResult {
    // False when there is no real-time window: only the buttons change.
    bool windowPresent = false;
    int sampleCount = 0;
    // The mean of the recorded levels (0 when none), and its text for txtAvgAll.
    double average = 0.0;
    QString averageText;
    // Slider1: range and the two thumbs at a third and two thirds of the recording.
    int sliderMinimum = 0;
    int sliderMaximum = -1;
    int firstThumb = 0;
    int secondThumb = 0;
    // The chart's X scale ends at the stop (already set in the model); redraw afterwards.
    DateTime stopTime = 0.0;
    // Show this when not empty: the journal failed just now.
    QString journalMessage;
};

// A choice in the window's sampling-rate list.
struct RateChangeResult {
    // Select this position again (the choice is taken back while recording).
    std::optional<int> reselectPosition;
    // Show this message when not empty.
    QString message;
};

class RealTimeRecorder {
public:
    // The interval starts at 0.2 s, the value used when none was stored.
    explicit RealTimeRecorder(Clock& clock, float rate = 0.2f);
    ~RealTimeRecorder();
    RealTimeRecorder(const RealTimeRecorder&) = delete;
    RealTimeRecorder& operator=(const RealTimeRecorder&) = delete;

    // --- the journal ---
    // Recordings started from now on keep a journal in folder (none when it is empty, as at
    // first). createFile makes the journal's file (the real one when not given).
    void setJournalFolder(const QString& folder, DurableFileFactory createFile = {});
    // The journal of the recording in the real-time window, empty when it has none. It lives
    // from the start of the recording until its data are saved, cleared or given up: Stop
    // keeps it, since the stopped recording exists nowhere else until it is saved.
    QString journalPath() const;
    // Forces the samples written to the journal onto the disk; the session calls it every
    // second, so that no sample waits longer, also when the polls stop. Returns the message to
    // show when the journal failed just now, empty otherwise.
    QString FlushJournal();
    // The real-time graph was saved to a file. A stopped recording is then kept by the file and
    // its journal goes; a running one keeps its journal, since its later samples are only
    // there.
    void RecordingSaved();

    // --- the real-time window ---
    // The chart set-up of a new real-time window (PrepareChart): 1 subset, 30..130 dB, from now
    // to now + 510 intervals, 500 slots.
    ChartSetup NewWindowChartSetup() const;
    // The window was created and its chart set up: samples go to this chart from now on.
    // Returns the sampling-rate list position to select. The interval restarts now.
    std::optional<int> RealTimeWindowCreated(ChartModel& chart);
    // The window closed (after its question): the recording ends with it, the sample count
    // returns to 0 and the journal goes.
    void RealTimeWindowClosed();
    bool hasWindow() const { return chart_ != nullptr; }

    // --- Run ---
    // Run asks RealTimeResetQuestion first when this is true (a recording runs or slots exist).
    bool hasRecording() const { return running_ || sampleCount_ != 0; }
    // Starts a recording of `samples` slots at `rate` seconds; nothing without a window. The
    // slots of the recording before, and its journal, are given up; the new one gets its own.
    std::optional<RealTimeStartResult> Start(float rate, int samples);
    // Start with the dialog's texts: the interval (locale decimal separator) and the sample
    // count field exactly as it stood. Nothing starts on an invalid input.
    RealTimeDialogStart StartFromDialog(const QString& rateText, const QString& countFieldText,
                                        const QLocale& locale = QLocale());

    // --- the live poll ---
    // One live reading in tenths of a dB, offered by every decoded poll. It is kept when the
    // next slot is due: slots follow a schedule of one per interval, which a poll may meet up to
    // a quarter of the poll period early; the slot's time is the time the reading arrived.
    // Timer jitter neither drops nor doubles slots: at 0.5 s every poll gives one, at 1 s every
    // second poll.
    RealTimeSampleResult AppendRealTimeSample(int reading);

    // --- Stop ---
    // Ends the recording: trims the chart to the recorded slots and works out the mean and the
    // slider thirds. Every slot is on the disk afterwards; the journal stays until the stopped
    // recording is saved, cleared or given up.
    RealTimeStopResult Stop();

    // --- Clear ---
    // Clears the real-time chart to 200 empty slots from now to now + 30 s; resetChart is the
    // graph window's ResetChart. False (nothing done) while recording or without a window.
    // The cleared recording's journal goes.
    bool Clear(const std::function<void(ChartModel&, const ChartSetup&)>& resetChart);

    // --- the window's sampling-rate list ---
    // The user chose item chosenPosition of the list (RateListValues).
    RateChangeResult SamplingRateChange(int chosenPosition);
    // The position the list shows (-1: none), which decides the redraw at 0.5 s.
    int rateListShown() const { return rateListShown_; }

    // --- state ---
    float RealTimeRate() const { return rate_; }
    void setRealTimeRate(float rate) { rate_ = rate; }
    bool RealTimeRunning() const { return running_; }
    int RealTimeSampleCount() const { return sampleCount_; }
    DateTime LastSampleTime() const { return lastSampleTime_; }
    float LastGoodLevel() const { return lastGoodLevel_; }
    TimedLevel RecordingMaximum() const { return maximum_; }
    TimedLevel RecordingMinimum() const { return minimum_; }
    bool RealTimeUnsaved() const { return unsaved_; }
    void setRealTimeUnsaved(bool unsaved) { unsaved_ = unsaved; }

private:
    void selectRatePosition(std::optional<int> position);
    // The journal's failure message, once per recording.
    QString journalFailure();
    void discardJournal();

    Clock& clock_;
    ChartModel* chart_ = nullptr;
    float rate_;
    int rateListShown_ = -1;
    bool running_ = false;
    int sampleCount_ = 0;
    DateTime lastSampleTime_ = 0.0;
    // The time on the schedule of the last slot (or of the window's creation): the next slot
    // is due one interval later.
    DateTime slotDueTime_ = 0.0;
    float lastGoodLevel_ = 0.0f;
    TimedLevel maximum_{-9999.0f, 0.0};
    TimedLevel minimum_{9999.0f, 0.0};
    bool unsaved_ = false;

    QString journalFolder_;
    DurableFileFactory createJournalFile_;
    std::unique_ptr<RecordingJournal> journal_;
    bool journalFailureShown_ = false;
};

} // namespace kor57
