#pragma once

#include "platform/clock.h"
#include "platform/settings_store.h"

#include <QtGlobal>

namespace kor57 {

// The program-wide state, owned by the main window and handed by reference to the operations
// that read or change it. It is grouped by the subsystem that owns each part; a subsystem adds
// its own group here and a member for it in ProgramState. Everything starts zero, false or
// empty unless stated. The single-instance windows are held by the main window itself.

// Connection supervision: the 500 ms probe and poll of the meter.
struct ConnectionState {
    bool MeterConnected = false; // a probe found the meter and polls have not failed 5 times since
    qint32 PollFailures = 0;     // failed polls in a row
    bool PollBusy = false;       // a MainTimer tick is being handled
};

// Live reply decoding and the control panel's indicators.
struct LiveDisplayState {
    bool MeterRecording = false; // the meter's REC indicator is on
    quint8 LastClockSecond = 0;  // second of the meter clock shown last
    bool MaxMinBlink = false;    // phase of the MAX/MIN label blinking
    bool MaxMinBusy = false;     // a MaxMinTimer tick is being handled
};

// Real-time recording into the real-time graph.
struct RealTimeState {
    float RealTimeRate = static_cast<float>(DefaultRealTimeRate); // sampling interval, seconds
    bool RealTimeRunning = false;
    qint32 RealTimeSampleCount = 0;
    bool RealTimeUnsaved = false;
    DateTime LastSampleTime = 0.0;
    float LastGoodLevel = 0.0f;
    float RecordingMaximum = 0.0f;
    float RecordingMinimum = 0.0f;
};

struct ProgramState {
    ConnectionState connection;
    LiveDisplayState live;
    RealTimeState realTime;
};

} // namespace kor57
