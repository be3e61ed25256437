/*
 * Joins an LeqMeasurement to a QTimer and a meter lease. start takes the lease and starts the
 * timer, and each timeout runs one tick and turns its result into signals. Every end stops the
 * timer, ends the measurement and drops the lease, in that order.
 */
#include "leq/leq_runner.h"

namespace kor57 {

LeqRunner::LeqRunner(MeterSession& session, QString logPath, QObject* parent)
    : QObject(parent), session_(session), logPath_(std::move(logPath)),
      measurement_(session.clock(), table_) {
    // The timer is a child of the runner, so Qt deletes it together with the runner.
    LEQTimer = new QTimer(this);
    LEQTimer->setObjectName(QStringLiteral("LEQTimer"));
    LEQTimer->setInterval(LeqTimerIntervalMs);
    connect(LEQTimer, &QTimer::timeout, this, &LeqRunner::LEQTimerTimer);
}

LeqRunner::~LeqRunner() {
    LEQTimer->stop();
    // Unlike stop, the destructor emits no runEnded signal.
    measurement_.end();
    lease_.reset();
}

void LeqRunner::start(qint32 seconds) {
    LEQTimer->stop();
    // A Start during a run keeps the lease already held instead of taking the meter a second time.
    if (!lease_) {
        lease_.emplace(session_.takeMeter());
    }
    try {
        measurement_.start(seconds, lease_->device(), logPath_);
    } catch (...) {
        stop();
        throw;
    }
    LEQTimer->start();
}

void LeqRunner::stop() {
    const bool wasRunning = running();
    LEQTimer->stop();
    measurement_.end();
    lease_.reset();
    if (wasRunning) {
        Q_EMIT runEnded(false);
    }
}

void LeqRunner::LEQTimerTimer() {
    // A timeout without a lease, for example one already queued before a stop, only switches the
    // timer off.
    if (!lease_) {
        LEQTimer->stop();
        return;
    }
    LeqTick tick;
    try {
        tick = measurement_.tick(lease_->device(), lease_->link());
    } catch (...) {
        stop();
        throw;
    }
    if (!tick.logError.isEmpty()) {
        Q_EMIT logFailed(tick.logError);
    }
    if (tick.secondCompleted) {
        Q_EMIT secondCompleted();
    }
    if (tick.ended) {
        LEQTimer->stop();
        measurement_.end();
        lease_.reset();
        // This is the same teardown as stop, but it reports whether the run failed.
        Q_EMIT runEnded(tick.failed);
    }
}

} // namespace kor57
