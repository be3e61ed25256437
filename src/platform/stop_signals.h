#pragma once

namespace kor57 {

// While an object of this class lives, an interrupt (Ctrl+C, SIGINT) or a termination request
// (SIGTERM) does not end the process but is noted, so that a long-running command can finish
// its work and exit cleanly. One at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // True once either signal arrived.
    bool requested() const;
};

} // namespace kor57
