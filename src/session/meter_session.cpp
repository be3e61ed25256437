/*
 * Runs the meter connection on three timers and reports what happens through signals. MainTimer
 * polls the meter each MainTimerIntervalMs and reports connection changes, decoded live readings
 * and problems opening the device. JournalTimer requests journal flushes, and MaxMinTimer, which
 * the decoded replies start and stop, drives the max/min blinking. A MeterLease from takeMeter
 * suspends polling while an operation uses the device directly, and polling resumes when the last
 * lease ends. Command states are rebuilt from the session's inputs plus those added by
 * contributors, and are emitted when the connection, the lease count or the active table window
 * changes.
 */
#include "session/meter_session.h"

#include "link/command_exchange.h"
#include "live/connection_supervisor.h"

#include <QCoreApplication>

namespace kor57 {

// The moved-to lease takes the session pointer and the source is nulled, so only one of them ends
// the hold when destroyed.
MeterLease::MeterLease(MeterLease&& other) noexcept : session_(other.session_) {
    other.session_ = nullptr;
}

MeterLease::~MeterLease() {
    release();
}

void MeterLease::release() {
    if (session_ != nullptr) {
        // session_ is cleared before endLease, so a second release, or the destructor after an
        // explicit release, does nothing, and each lease lowers the count once.
        MeterSession* session = session_;
        session_ = nullptr;
        session->endLease();
    }
}

MeterDevice& MeterLease::device() {
    // device and link are valid only while the lease holds a session; after release or a move they
    // assert.
    Q_ASSERT(session_ != nullptr);
    return session_->device();
}

LinkState& MeterLease::link() {
    Q_ASSERT(session_ != nullptr);
    return session_->state().link;
}

MeterSession::MeterSession(MeterDevice& device, Clock& clock, QObject* parent)
    : QObject(parent), device_(device), clock_(clock) {
    MainTimer = new QTimer(this);
    MainTimer->setObjectName(QStringLiteral("MainTimer"));
    MainTimer->setInterval(MainTimerIntervalMs);
    // PreciseTimer asks Qt for millisecond accuracy, so the poll keeps close to its interval.
    MainTimer->setTimerType(Qt::PreciseTimer);
    MaxMinTimer = new QTimer(this);
    MaxMinTimer->setObjectName(QStringLiteral("MaxMinTimer"));
    MaxMinTimer->setInterval(500);
    JournalTimer = new QTimer(this);
    JournalTimer->setObjectName(QStringLiteral("JournalTimer"));
    JournalTimer->setInterval(FlushTimerIntervalMs);
    connect(MainTimer, &QTimer::timeout, this, &MeterSession::MainTimerTimer);
    connect(MaxMinTimer, &QTimer::timeout, this, &MeterSession::MaxMinTimerTimer);
    connect(JournalTimer, &QTimer::timeout, this, &MeterSession::JournalTimerTimer);
}

MeterSession::~MeterSession() = default;

void MeterSession::startPolling() {
    polling_ = true;
    // While a lease is held, only the journal timer starts; MainTimer starts when the last lease
    // ends.
    if (leases_ == 0) {
        MainTimer->start();
    }
    JournalTimer->start();
}

void MeterSession::stopPolling() {
    polling_ = false;
    MainTimer->stop();
    MaxMinTimer->stop();
    JournalTimer->stop();
    // What was journalled goes to the disk before the program ends.
    Q_EMIT flushDue(true);
}

MeterLease MeterSession::takeMeter() {
    // Waits for any poll tick in progress, processing events meanwhile, so the operation never
    // shares the device with a half-done exchange; MainTimer is stopped only after that.
    WaitForTickToFinish(state_.connection, clock_, [] { QCoreApplication::processEvents(); });
    MainTimer->stop();
    ++leases_;
    // Only the first lease changes meterLeased, so only it needs new command states; further
    // leases just raise the count.
    if (leases_ == 1) {
        updateCommandStates();
    }
    return MeterLease(*this);
}

void MeterSession::endLease() {
    // An endLease without a matching lease is ignored instead of driving the count below zero.
    if (leases_ == 0) {
        return;
    }
    if (--leases_ == 0) {
        if (polling_) {
            MainTimer->start();
        }
        updateCommandStates();
    }
}

bool MeterSession::sendKey(char code) {
    return SendKey(device_, state_.link.MainCommandPacket, static_cast<quint8>(code));
}

void MeterSession::setTableWindowActive(bool active) {
    if (tableWindowActive_ != active) {
        tableWindowActive_ = active;
        updateCommandStates();
    }
}

void MeterSession::addCommandInputs(InputsContributor contributor) {
    contributors_.push_back(std::move(contributor));
}

CommandInputs MeterSession::commandInputs() const {
    CommandInputs in;
    in.meterConnected = state_.connection.MeterConnected;
    in.meterLost = meterLost_;
    in.meterLeased = leases_ > 0;
    in.tableWindowActive = tableWindowActive_;
    // Contributors fill the fields this function leaves at their defaults, realTimeRunning and
    // realTimeWindowOpen, each called in the order it was added.
    for (const InputsContributor& contribute : contributors_) {
        contribute(in);
    }
    return in;
}

void MeterSession::updateCommandStates() {
    Q_EMIT commandStatesChanged(commandStates());
}

namespace {
// Two seconds of the 500 ms poll.
constexpr int kTicksBeforeNoMeterSaid = 4;
} // namespace

void MeterSession::MainTimerTimer() {
    switch (MainTimerTick(state_.connection, state_.link, device_)) {
    case TickEvent::Connected:
        meterLost_ = false;
        Q_EMIT connectionChanged(true);
        updateCommandStates();
        break;
    case TickEvent::ReplyReady: {
        // Every reply is decoded, with or without the control panel, so that a running
        // recording keeps its samples while the panel is closed.
        state_.panel = DecodeLiveReply(
            std::span<const quint8, 32>(state_.link.MainReplyBuffer.bytes), state_.panel);
        switch (state_.panel.maxMinTimer) {
        case MaxMinTimerCommand::Start:
            // Starts the timer only when it is inactive, because QTimer::start on an active timer
            // restarts it and repeated Start commands would keep delaying the next blink.
            if (!MaxMinTimer->isActive()) {
                MaxMinTimer->start();
            }
            break;
        case MaxMinTimerCommand::Stop:
            MaxMinTimer->stop();
            break;
        case MaxMinTimerCommand::Leave:
            break;
        }
        Q_EMIT liveReading(state_.panel);
        Q_EMIT levelReading(state_.panel.levelTenths);
        break;
    }
    case TickEvent::Disconnected:
        meterLost_ = true;
        Q_EMIT connectionChanged(false);
        updateCommandStates();
        break;
    case TickEvent::Nothing:
    case TickEvent::ReplyIgnored:
        break;
    }
    if (state_.connection.MeterConnected) {
        noMeterSaid_ = true; // a meter answered: nothing to say about its absence
    } else if (!noMeterSaid_ && ++ticksWithoutMeter_ >= kTicksBeforeNoMeterSaid) {
        noMeterSaid_ = true;
        Q_EMIT noMeterAnswered();
    }
    const QString problem = device_.openProblem();
    // Only a change of problem is reported; a return to an empty problem is recorded silently, so
    // the same problem is reported again if it comes back.
    if (problem != meterProblem_) {
        meterProblem_ = problem;
        if (!problem.isEmpty()) {
            Q_EMIT meterProblem(problem);
        }
    }
}

void MeterSession::JournalTimerTimer() {
    // false marks a routine flush; stopPolling sends the final one with true.
    Q_EMIT flushDue(false);
}

void MeterSession::MaxMinTimerTimer() {
    // The panel state is passed only while panelOpen_ is set, and null otherwise.
    MaxMinTimerTick(state_.maxMin, panelOpen_ ? &state_.panel : nullptr,
                    [this](const PanelState& shown) { Q_EMIT maxMinBlinked(shown); });
}

} // namespace kor57
