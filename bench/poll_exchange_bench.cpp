// One live poll exchange (close, open, time-outs, "A", flush, read, close) against the
// simulated meter, as the main timer runs it every 500 ms. The clock moves 500 ms per poll so
// that the room sound is stepped as in a real session.

#include "link/command_exchange.h"
#include "simulator/simulated_meter.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PollMeterSimulated(benchmark::State& state) {
    kor57::ManualClock clock;
    auto meter = kor57::createSimulatedMeter({}, clock, nullptr);
    kor57::LinkState link;
    for (auto _ : state) {
        clock.advanceMs(500);
        const bool ok = kor57::PollMeter(*meter, link.MainCommandPacket, link.MainReplyBuffer,
                                         link.PollSequence);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(link.MainReplyBuffer);
    }
}
BENCHMARK(BM_PollMeterSimulated)->Unit(benchmark::kNanosecond);

// The same exchange with the clock standing still: the cost of the exchange and the reply
// alone, without stepping the room sound.
void BM_PollMeterSimulatedClockStill(benchmark::State& state) {
    kor57::ManualClock clock;
    auto meter = kor57::createSimulatedMeter({}, clock, nullptr);
    kor57::LinkState link;
    for (auto _ : state) {
        const bool ok = kor57::PollMeter(*meter, link.MainCommandPacket, link.MainReplyBuffer,
                                         link.PollSequence);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(link.MainReplyBuffer);
    }
}
BENCHMARK(BM_PollMeterSimulatedClockStill)->Unit(benchmark::kNanosecond);

} // namespace
