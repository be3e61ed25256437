#pragma once

#include "graph/graph_marks.h"
#include "link/command_packet.h"
#include "live/connection_supervisor.h"
#include "live/live_decoder.h"
#include "logger/data_logger_state.h"
#include "realtime/real_time_recorder.h"

namespace kor57 {

// The program-wide state seen from the frame, one reference per part, each part kept by its
// owner: the meter session keeps the link, the connection supervision, the control panel's
// state and the MAX/MIN blink; the real-time controller the recording; the data logger
// controller the data sets and whether a download is unsaved; the frame the mark tool shared by
// every graph window. The view lives no longer than the frame.
struct ProgramState {
    LinkState& link;
    SupervisionState& connection;
    PanelState& panel;
    MaxMinBlinkState& maxMin;
    RealTimeRecorder& realTime;
    MarkToolState& marks;
    DataLoggerState& dataLogger;
    bool& DataLoggerUnsaved;
};

} // namespace kor57
