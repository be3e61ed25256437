#include "realtime/real_time_recorder.h"

#include "files/graph_text_format.h"
#include "live/connection_supervisor.h"
#include "platform/text_formats.h"

#include <QDir>
#include <cmath>

namespace kor57 {

namespace {

constexpr double kSecond = 1.0 / SecondsPerDay;
constexpr double kMillisecond = kSecond / 1000.0;
// The largest period in seconds the dialog works out; beyond it the sums would overflow.
constexpr double kLongestPeriod = 9.0e15;

// Whole seconds of a period: the whole part of (seconds + 0.5).
qint64 periodSeconds(double seconds) {
    const double rounded = std::trunc(seconds + 0.5);
    if (!std::isfinite(rounded)) {
        return 0;
    }
    return static_cast<qint64>(std::clamp(rounded, -kLongestPeriod, kLongestPeriod));
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

// How early a poll may come and still take the slot that is due: the live poll's timer and the
// exchange before each reading move the readings by a few milliseconds either way.
constexpr qint64 kDueToleranceMs = MainTimerIntervalMs / 4;

// The interval in whole milliseconds.
qint64 intervalMs(float rate) {
    const double ms = std::round(static_cast<double>(rate) * 1000.0);
    return std::isfinite(ms) ? static_cast<qint64>(std::clamp(ms, -1.0e15, 1.0e15)) : 0;
}

// Milliseconds from one date-time to another, to the nearest millisecond, so that the rounding
// of date-times (a distance of 0.499999999 s) does not decide whether a poll is on time.
qint64 msBetween(DateTime from, DateTime to) {
    const double ms = std::round((to - from) * SecondsPerDay * 1000.0);
    return std::isfinite(ms) ? static_cast<qint64>(std::clamp(ms, -1.0e15, 1.0e15)) : 0;
}

} // namespace

QString FirstRecordingPeriodText(double rate) {
    const qint64 s = periodSeconds(rate * 2000.0);
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg((s % 3600) / 60).arg(s % 60);
}

std::optional<QString> RecordingPeriodText(const QString& rateText, const QString& countText,
                                           const QLocale& locale) {
    double rate = 0.0;
    if (!ReadLocaleFloat(rateText, rate, locale)) {
        return std::nullopt;
    }
    const int count = ReadSampleCount(countText).value_or(0);
    const qint64 s = periodSeconds(static_cast<double>(count) * rate);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(twoDigits((s % 3600) / 60), twoDigits(s % 60));
}

std::optional<int> ReadSampleCount(const QString& fieldText) {
    bool ok = false;
    const int count = fieldText.trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return count;
}

QString InvalidSampleCountMessage(const QString& fieldText) {
    return fieldText + QStringLiteral(" is not valid.\n");
}

QString JournalFailedMessage(const QString& path, const QString& reason) {
    const QString journal =
        path.isEmpty() ? QStringLiteral("its journal in the temp folder")
                       : QStringLiteral("its journal %1").arg(QDir::toNativeSeparators(path));
    return QStringLiteral("The real-time recording goes on, but a crash or a power cut would "
                          "lose it: %1 cannot be written (%2). Save the recording when it "
                          "ends.")
        .arg(journal, reason);
}

RealTimeRecorder::RealTimeRecorder(Clock& clock, float rate) : clock_(clock), rate_(rate) {}

// The journal file stays when the program ends without giving its recording up.
RealTimeRecorder::~RealTimeRecorder() = default;

void RealTimeRecorder::setJournalFolder(const QString& folder, DurableFileFactory createFile) {
    journalFolder_ = folder;
    createJournalFile_ = std::move(createFile);
}

QString RealTimeRecorder::journalPath() const {
    return journal_ ? journal_->path() : QString();
}

QString RealTimeRecorder::journalFailure() {
    if (journalFailureShown_ || journal_ == nullptr || !journal_->failed()) {
        return {};
    }
    journalFailureShown_ = true;
    return JournalFailedMessage(journal_->path(), journal_->errorString());
}

void RealTimeRecorder::discardJournal() {
    if (journal_ != nullptr) {
        journal_->remove();
        journal_.reset();
    }
}

QString RealTimeRecorder::FlushJournal() {
    if (journal_ == nullptr || journal_->flush(clock_.tickMs())) {
        return {};
    }
    return journalFailure();
}

void RealTimeRecorder::RecordingSaved() {
    if (!running_) {
        discardJournal();
    }
}

ChartSetup RealTimeRecorder::NewWindowChartSetup() const {
    const DateTime now = clock_.now();
    ChartSetup setup;
    setup.minX = now;
    setup.maxX = now + 510.0 * static_cast<double>(rate_) * kSecond;
    setup.points = 500;
    return setup;
}

std::optional<int> RealTimeRecorder::RealTimeWindowCreated(ChartModel& chart) {
    chart_ = &chart;
    const std::optional<int> position = RateListPosition(rate_);
    selectRatePosition(position);
    lastSampleTime_ = clock_.now();
    slotDueTime_ = lastSampleTime_;
    return position;
}

void RealTimeRecorder::RealTimeWindowClosed() {
    chart_ = nullptr;
    running_ = false;
    sampleCount_ = 0;
    rateListShown_ = -1;
    discardJournal();
}

void RealTimeRecorder::selectRatePosition(std::optional<int> position) {
    if (position) {
        rateListShown_ = *position;
    }
}

std::optional<RealTimeStartResult> RealTimeRecorder::Start(float rate, int samples) {
    if (chart_ == nullptr) {
        return std::nullopt;
    }
    RealTimeStartResult result;
    rate_ = rate;
    result.rateListPosition = RateListPosition(rate);
    selectRatePosition(result.rateListPosition);

    // A new recording starts from an empty chart of N slots; slots not yet written are not drawn.
    if (chart_->subsets() < 1) {
        chart_->setSubsets(1);
    }
    chart_->setPoints(samples);
    chart_->setXDataII(0, -1, 0.0);
    chart_->setYData(0, -1, static_cast<float>(chart_->nullDataValueY()));

    sampleCount_ = 0;
    maximum_ = {-9999.0f, 0.0};
    minimum_ = {9999.0f, 0.0};

    const DateTime t = clock_.now();
    result.startTime = t;
    result.startTimeText = dateTimeText(t);
    chart_->manualScaleControlX = ScaleControl::ManualMinAndMax;
    chart_->manualMinX = t;
    chart_->manualMaxX = t + 100.0 * kSecond;

    running_ = true;
    lastGoodLevel_ = 0.0f;

    // The slots of the recording before were given up with its chart; so is its journal.
    discardJournal();
    if (!journalFolder_.isEmpty()) {
        journal_ = std::make_unique<RecordingJournal>(createJournalFile_);
        journalFailureShown_ = false;
        (void)journal_->create(journalFolder_, {t, rate, samples}, clock_.tickMs());
        result.journalMessage = journalFailure();
    }
    return result;
}

RealTimeDialogStart RealTimeRecorder::StartFromDialog(const QString& rateText,
                                                      const QString& countFieldText,
                                                      const QLocale& locale) {
    RealTimeDialogStart outcome;
    double rate = 0.0;
    if (!ReadLocaleFloat(rateText, rate, locale)) {
        outcome.error = InvalidFloatMessage(rateText);
        return outcome;
    }
    const std::optional<int> count = ReadSampleCount(countFieldText);
    if (!count) {
        outcome.error = InvalidSampleCountMessage(countFieldText);
        return outcome;
    }
    const std::optional<RealTimeStartResult> start = Start(static_cast<float>(rate), *count);
    if (start) {
        outcome.started = true;
        outcome.start = *start;
    }
    return outcome;
}

RealTimeSampleResult RealTimeRecorder::AppendRealTimeSample(int reading) {
    RealTimeSampleResult result;
    if (!running_ || chart_ == nullptr) {
        return result;
    }
    // The slots keep to a schedule of one per interval. A reading takes the next slot when it
    // comes no more than the tolerance before the slot's time, so a poll a few milliseconds
    // early is not lost, and the slot after it is due one interval after this slot's time on
    // the schedule, not after the reading, so a late poll does not push the later slots back
    // (and a timer that runs a little slow is caught up with). A reading that comes more than
    // half an interval late has missed its slot: the schedule starts again from it, so that a
    // gap (polling paused, the panel closed) is not made up with a burst of slots.
    const DateTime now = clock_.now();
    const qint64 interval = intervalMs(rate_);
    const qint64 lateMs = msBetween(slotDueTime_, now) - interval;
    if (lateMs < -kDueToleranceMs) {
        return result; // the next slot is not due yet
    }
    slotDueTime_ = 2 * lateMs > interval ? now : slotDueTime_ + interval * kMillisecond;
    lastSampleTime_ = now;

    float level = static_cast<float>(reading) * 0.1f;
    if (level > AcceptedLevelMax || level < AcceptedLevelMin) {
        if (lastGoodLevel_ > 30.0f) {
            level = lastGoodLevel_; // the slot repeats the last accepted level
        } else {
            return result; // dropped; the interval has restarted all the same
        }
    } else {
        lastGoodLevel_ = level;
    }
    unsaved_ = true;

    // Equal levels change nothing: the first occurrence keeps its time.
    if (level > maximum_.level) {
        maximum_ = {level, now};
        result.maximumChanged = true;
        result.maxText = levelText(level);
        result.maxTimeText = dateTimeText(now);
    }
    if (level < minimum_.level) {
        minimum_ = {level, now};
        result.minimumChanged = true;
        result.minText = levelText(level);
        result.minTimeText = dateTimeText(now);
    }

    const int n = sampleCount_;
    chart_->setXDataII(0, n, now);
    chart_->setYData(0, n, level);
    sampleCount_ = n + 1;
    result.slotWritten = true;
    result.dataNoText = QString::number(sampleCount_);
    // The journal holds the slots the chart holds (a recording of 0 slots writes into none).
    if (journal_ != nullptr && n < chart_->points()) {
        if (!journal_->append({now, level}) || !journal_->flushIfDue(clock_.tickMs())) {
            result.journalMessage = journalFailure();
        }
    }

    if (chart_->manualMaxX < now) {
        chart_->manualMaxX = now + 30.0 * kSecond; // the time axis grows in 30-second steps
    }
    // At the shortest interval the chart is redrawn after every second slot only.
    result.redraw = !(rateListShown_ == 0 && sampleCount_ % 2 == 1);
    result.slotsFull = sampleCount_ >= chart_->points();
    return result;
}

RealTimeStopResult RealTimeRecorder::Stop() {
    RealTimeStopResult result;
    running_ = false;
    if (chart_ == nullptr) {
        return result;
    }
    result.windowPresent = true;
    const DateTime t = clock_.now();
    result.stopTime = t;
    // Every slot goes to the disk now; the journal stays until the recording is saved.
    result.journalMessage = FlushJournal();

    const int n = sampleCount_;
    if (chart_->points() > n) {
        chart_->setPoints(n); // the chart then holds exactly the recorded slots
    }
    chart_->manualMaxX = t;

    // Only slots that exist count: a recording of 0 slots still writes its first reading
    // into no slot at all.
    const int stored = std::min(n, chart_->points());
    double sum = 0.0;
    const std::span<const float> levels = chart_->subsetY(0);
    for (int i = 0; i < stored && i < static_cast<int>(levels.size()); ++i) {
        sum += static_cast<double>(levels[size_t(i)]);
    }
    result.sampleCount = n;
    result.average = stored > 0 ? sum / stored : 0.0;
    result.averageText = levelText(result.average);

    result.sliderMinimum = 0;
    result.sliderMaximum = n - 1;
    result.firstThumb = n / 3;
    result.secondThumb = (2 * n) / 3;
    return result;
}

bool RealTimeRecorder::Clear(
    const std::function<void(ChartModel&, const ChartSetup&)>& resetChart) {
    if (chart_ == nullptr || running_) {
        return false;
    }
    const DateTime now = clock_.now();
    ChartSetup setup;
    setup.minX = now;
    setup.maxX = now + 30.0 * kSecond;
    setup.points = 200;
    if (resetChart) {
        resetChart(*chart_, setup);
    }
    chart_->setXDataII(0, -1, 0.0);
    chart_->setYData(0, -1, static_cast<float>(chart_->nullDataValueY()));
    sampleCount_ = 0;
    discardJournal();
    return true;
}

RateChangeResult RealTimeRecorder::SamplingRateChange(int chosenPosition) {
    RateChangeResult result;
    rateListShown_ = chosenPosition;
    if (running_) {
        // The interval of a running recording stays; the list shows it again.
        result.reselectPosition = RateListPosition(rate_);
        selectRatePosition(result.reselectPosition);
        result.message = QString::fromUtf16(SamplingRateLockedMessage);
        return result;
    }
    if (chosenPosition >= 0 && chosenPosition < RateListCount) {
        rate_ = static_cast<float>(RateListValues[chosenPosition]);
    }
    return result;
}

} // namespace kor57
