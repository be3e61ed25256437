#pragma once

#include "link/command_packet.h"
#include "link/meter_device.h"
#include "platform/clock.h"

#include <QString>
#include <functional>

namespace kor57 {

// The connection to the meter as the main timer sees it.
struct SupervisionState {
    // A probe has identified the meter and the polls have not failed five times in a row since.
    bool MeterConnected = false;
    // Failed polls in a row.
    int PollFailures = 0;
    // True while a main timer tick is being handled.
    bool PollBusy = false;
};

// Polls that fail in a row before the meter counts as gone.
constexpr int PollFailuresToDisconnect = 5;
constexpr int MainTimerIntervalMs = 500;
// The longest PausePolling waits for a running tick.
constexpr int PausePollingLimitMs = 2500;

// Status bar texts of the connection (panel 1).
inline const QString OffConnectionText = QStringLiteral("Off Connection");
inline const QString OnConnectionText = QStringLiteral("On Connection");
inline const QString NoConnectionText = QStringLiteral("No Connection");

// What one tick did.
enum class TickEvent {
    Nothing,      // a probe found no meter (or another model), or a poll failed below the limit
    Connected,    // a probe found the meter
    ReplyReady,   // a poll brought a framed live reply: decode MainReplyBuffer
    ReplyIgnored, // a poll succeeded but the reply was not framed by 0x02 .. 0x03
    Disconnected, // the fifth failed poll in a row
};

// One main timer tick: a probe while disconnected, a poll while connected. PollBusy is held
// for the length of the tick.
TickEvent MainTimerTick(SupervisionState& state, LinkState& link, MeterDevice& device);

// Waits while a tick is being handled, at most PausePollingLimitMs on the clock; pump lets
// the event loop run meanwhile (the only way a running tick can finish on the one thread).
// Returns false when the wait ran out.
bool WaitForTickToFinish(const SupervisionState& state, Clock& clock,
                         const std::function<void()>& pump);

} // namespace kor57
