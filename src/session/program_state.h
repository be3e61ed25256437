#pragma once

#include "graph/graph_marks.h"
#include "link/command_packet.h"
#include "live/connection_supervisor.h"
#include "live/live_decoder.h"
#include "logger/data_logger_state.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "realtime/real_time_recorder.h"

#include <QtGlobal>

namespace kor57 {

// The program-wide state, owned by the main window and handed by reference to the operations
// that read or change it. It is grouped by the subsystem that owns each part; a subsystem adds
// its own group here and a member for it in ProgramState. Everything starts zero, false or
// empty unless stated. The single-instance windows are held by the main window itself.

struct ProgramState {
    explicit ProgramState(Clock& clock) : realTime(clock) {}

    // The command packets, reply buffers and poll sequence of the meter link.
    LinkState link;
    // Connection supervision: MeterConnected, PollFailures, PollBusy.
    SupervisionState connection;
    // What the control panel shows, with the decoder's memory (MeterRecording,
    // LastClockSecond) between replies.
    PanelState panel = StartUpPanelState();
    // Blinking of MAX and MIN: MaxMinBlink, MaxMinBusy.
    MaxMinBlinkState maxMin;
    // Real-time recording into the real-time graph: RealTimeRate, RealTimeRunning,
    // RealTimeSampleCount, RealTimeUnsaved, LastSampleTime, LastGoodLevel and the recording's
    // maximum and minimum.
    RealTimeRecorder realTime;
    // The mark tool (ToolMode) and the mark numbering (AnnotationCounter) shared by every graph
    // window.
    MarkToolState marks;
    // The data sets of the last memory image (downloaded or opened) and whether the temporary
    // image file still holds that image.
    DataLoggerState dataLogger;
    // DataLoggerUnsaved: a download from the meter that has not been saved yet. Set by the
    // download; cleared when the data logger window closes or its close question is answered
    // Yes (with a file written) or No.
    bool DataLoggerUnsaved = false;
};

} // namespace kor57
