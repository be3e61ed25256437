/*
 * Implements the computer's clock with std::chrono's steady clock and Qt's local time, and a Delay
 * that works with any Clock, including a manual one.
 */
#include "platform/clock.h"

#include "platform/date_time.h"

#include <QDateTime>
#include <QThread>
#include <chrono>

namespace kor57 {

namespace {
qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

// The tick count is measured from construction.
SystemClock::SystemClock() : startNs_(steadyNs()) {}

DateTime SystemClock::now() const {
    return toDateTime(QDateTime::currentDateTime());
}

qint64 SystemClock::tickMs() const {
    // Nanoseconds to whole milliseconds, truncated.
    return (steadyNs() - startNs_) / 1'000'000;
}

void SystemClock::sleepMs(int ms) {
    // Zero or negative waits return at once.
    if (ms > 0) {
        QThread::msleep(static_cast<unsigned long>(ms));
    }
}

void Delay(Clock& clock, int ms) {
    const qint64 start = clock.tickMs();
    for (;;) {
        const qint64 elapsed = clock.tickMs() - start;
        // The comparison is strict: Delay(clock, 10) with elapsed 3 sleeps 8 and repeats until
        // elapsed is at least 11.
        if (elapsed > ms) {
            return;
        }
        clock.sleepMs(static_cast<int>(ms - elapsed + 1));
    }
}

} // namespace kor57
