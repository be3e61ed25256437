#pragma once

#include <QtGlobal>

namespace kor57 {

// A date-time counts days since 30 December 1899, the time of day being the fraction, in
// local wall-clock time. Sample times, chart X values and data set starts all use it.
using DateTime = double;

constexpr double SecondsPerDay = 86400.0;

// The current date-time and a millisecond tick count. Nothing in core reads the system clock
// directly, so that tests can drive time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local date-time.
    virtual DateTime now() const = 0;
    // A monotonic millisecond count, for measuring waits.
    virtual qint64 tickMs() const = 0;
    // Blocks for about the given number of milliseconds (a manual clock advances instead).
    virtual void sleepMs(int ms) = 0;
};

// The computer's own clock.
class SystemClock final : public Clock {
public:
    SystemClock();
    DateTime now() const override;
    qint64 tickMs() const override;
    void sleepMs(int ms) override;

private:
    qint64 startNs_;
};

// A clock that moves only when told to: for tests, benchmarks and the command-line tool's
// reproducible runs.
class ManualClock final : public Clock {
public:
    explicit ManualClock(DateTime start = 45000.5) : now_(start) {}
    DateTime now() const override { return now_; }
    qint64 tickMs() const override { return tick_; }
    void sleepMs(int ms) override { advanceMs(ms); }

    // Moves both the date-time and the tick count forward.
    void advanceMs(qint64 ms) {
        tick_ += ms;
        now_ += static_cast<double>(ms) / (SecondsPerDay * 1000.0);
    }
    void setNow(DateTime now) { now_ = now; }

private:
    DateTime now_;
    qint64 tick_ = 0;
};

// Waits, without handling any events, until the clock's tick count has advanced by more than
// the given number of milliseconds.
void Delay(Clock& clock, int ms);

} // namespace kor57
