/*
 * Replaces the SIGINT and SIGTERM handlers with one that only sets a shared flag, and puts the
 * earlier handlers back on destruction; requested() reads that flag.
 */
#include "platform/stop_signals.h"

#include <csignal>

namespace kor57 {

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void noteStop(int) {
    stopRequested = 1;
}

using Handler = void (*)(int);
Handler oldInterrupt = SIG_DFL;
Handler oldTerminate = SIG_DFL;

} // namespace

StopSignals::StopSignals() {
    stopRequested = 0;
    oldInterrupt = std::signal(SIGINT, noteStop);
    oldTerminate = std::signal(SIGTERM, noteStop);
}

StopSignals::~StopSignals() {
    // SIG_ERR means installing failed, so the default action is restored instead.
    std::signal(SIGINT, oldInterrupt == SIG_ERR ? SIG_DFL : oldInterrupt);
    std::signal(SIGTERM, oldTerminate == SIG_ERR ? SIG_DFL : oldTerminate);
}

bool StopSignals::requested() const {
    return stopRequested != 0;
}

} // namespace kor57
