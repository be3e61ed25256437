/*
 * Runs the main timer's connection cycle. While no meter is known, each tick probes for one and
 * marks it connected once the reply carries the model code. While connected, each tick polls,
 * sorts the reply by its framing, and counts failed polls in a row until the limit marks the meter
 * gone. PollBusy is raised by a scope guard for the whole tick, and WaitForTickToFinish watches it
 * while pumping the event loop.
 */
#include "live/connection_supervisor.h"

#include "link/command_exchange.h"

namespace kor57 {

namespace {

// Holds PollBusy for the lifetime of a tick, whatever way the tick ends.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

} // namespace

TickEvent MainTimerTick(SupervisionState& state, LinkState& link, MeterDevice& device) {
    // The guard clears PollBusy on every return path below, so a waiting caller never sees the
    // flag left set.
    BusyScope busy(state.PollBusy);

    if (!state.MeterConnected) {
        if (!ProbeMeter(device, link.MainCommandPacket, link.MainReplyBuffer) ||
            !HasMeterModelCode(link.MainReplyBuffer)) {
            return TickEvent::Nothing;
        }
        state.MeterConnected = true;
        // The poll follows in the next tick.
        return TickEvent::Connected;
    }

    if (PollMeter(device, link.MainCommandPacket, link.MainReplyBuffer, link.PollSequence)) {
        state.PollFailures = 0;
        return IsLiveReplyFramed(link.MainReplyBuffer) ? TickEvent::ReplyReady
                                                       : TickEvent::ReplyIgnored;
    }

    state.PollFailures += 1;
    // With the limit at 5, failures one to four return Nothing and the fifth returns Disconnected.
    // The count is reset, so the next tick probes again.
    if (state.PollFailures >= PollFailuresToDisconnect) {
        state.MeterConnected = false;
        state.PollFailures = 0;
        return TickEvent::Disconnected;
    }
    return TickEvent::Nothing;
}

bool WaitForTickToFinish(const SupervisionState& state, Clock& clock,
                         const std::function<void()>& pump) {
    const qint64 start = clock.tickMs();
    while (state.PollBusy) {
        // Elapsed time is measured on the injected clock, not by counting loop turns, so a tick
        // that never ends returns false after 2500 ms.
        if (clock.tickMs() - start >= PausePollingLimitMs) {
            return false;
        }
        if (pump) {
            pump();
        }
        clock.sleepMs(10);
    }
    return true;
}

} // namespace kor57
