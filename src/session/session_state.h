#pragma once

#include "link/command_packet.h"
#include "live/connection_supervisor.h"
#include "live/live_decoder.h"

namespace kor57 {

// What the meter session itself keeps between polls, owned by the session and handed by
// reference to the operations that read or change it. Everything starts zero, false or empty
// unless stated. The session knows nothing of the parts built on it: the real-time recording,
// the mark tool and the data logger's data sets are owned by their own subsystems, which
// subscribe to the session's signals.
struct SessionState {
    // The command packets, reply buffers and poll sequence of the meter link.
    LinkState link;
    // Connection supervision: MeterConnected, PollFailures, PollBusy.
    SupervisionState connection;
    // What the control panel shows, with the decoder's memory (MeterRecording,
    // LastClockSecond) between replies.
    PanelState panel = StartUpPanelState();
    // Blinking of MAX and MIN: MaxMinBlink, MaxMinBusy.
    MaxMinBlinkState maxMin;
};

} // namespace kor57
