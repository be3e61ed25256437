/*
 * Models a room's level as a seeded random process, then smooths it the way a meter does.
 * RoomSound::step moves three mean-reverting walks, may start an event, ages the events and sums
 * everything as energies, so energyA and energyC describe the state after the last step.
 * WeightedLevels is fed those energies after each step and keeps FAST and SLOW averages for both
 * weightings. levelTenths turns an energy into tenths of a dB. Every draw comes from the one
 * mt19937, so the same seed and the same steps repeat the sound.
 */
#include "simulator/room_sound.h"

#include <algorithm>
#include <cmath>

namespace kor57 {

namespace {
constexpr double BackgroundMeanDb = 42.0;
constexpr double BackgroundSpreadDb = 3.0; // typical wander of the background
constexpr double BackgroundSettleS = 45.0; // how slowly it wanders
constexpr double LowFrequencyMeanDb = 6.0;
constexpr double LowFrequencySpreadDb = 1.5;
constexpr double LowFrequencySettleS = 120.0;
constexpr double FlutterSpreadDb = 0.6; // the fine grain of a live signal
constexpr double FlutterSettleS = 0.3;
constexpr double EventsPerSecond = 1.0 / 12.0;
constexpr double FastTimeConstantS = 0.125;
constexpr double SlowTimeConstantS = 1.0;

double energyOf(double db) {
    return std::pow(10.0, db / 10.0);
}

// One step of a mean-reverting random walk: settles towards mean with the given time constant,
// wandering by about spread.
double wander(double value, double mean, double spread, double settle, double dt, double noise) {
    // pull is the share of the gap to the mean that one step closes. Scaling the noise by
    // sqrt(2·pull) keeps the long-run spread near spread whatever dt is: for the background at dt
    // 0.025 s, pull ≈ 0.00056 and the noise scale is ≈ 3 × 0.033 ≈ 0.1 dB.
    const double pull = dt / settle;
    return value + (mean - value) * pull + spread * std::sqrt(2.0 * pull) * noise;
}
} // namespace

RoomSound::RoomSound(quint32 seed) : random_(seed) {
    // The starting levels are drawn within ±2 dB and ±1 dB of their means. step(0.0) then only
    // computes the energies, because a zero step draws nothing and moves no walk.
    backgroundDb_ = BackgroundMeanDb + uniform(-2.0, 2.0);
    lowFrequencyExcessDb_ = LowFrequencyMeanDb + uniform(-1.0, 1.0);
    step(0.0);
}

double RoomSound::uniform(double low, double high) {
    // random_() spans 0..2^32−1, so the fraction lies in [0, 1) and the result in [low, high).
    return low + (high - low) * (static_cast<double>(random_()) / 4294967296.0);
}

double RoomSound::gaussian() {
    // Sum of uniforms: cheap, bounded, close enough to normal for a room's wander.
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        sum += uniform(-1.0, 1.0);
    }
    // Four uniforms on [−1, 1] together have a variance of 4/3. The factor √(3/4) brings it to 1,
    // and the result never passes ±3.46.
    return sum * std::sqrt(3.0 / 4.0);
}

void RoomSound::startEvent() {
    Event event{};
    const double kind = uniform(0.0, 1.0);
    if (kind < 0.45) { // someone talking
        // The fields go in declaration order: peak, attack, hold, decay, age, low-frequency
        // excess, swing spread. A braced list evaluates its uniform draws left to right, which
        // keeps the sequence fixed by the seed. Only speech and footsteps get a swing spread; the
        // other kinds leave it at 0.
        event = {uniform(58.0, 70.0), 0.15, uniform(1.0, 6.0), 0.4, 0.0, 1.0, 4.0};
    } else if (kind < 0.7) { // footsteps, a chair
        event = {uniform(52.0, 62.0), 0.05, uniform(0.5, 2.5), 0.3, 0.0, 3.0, 3.0};
    } else if (kind < 0.9) { // a vehicle passing outside
        event = {
            uniform(55.0, 68.0), uniform(2.0, 4.0), uniform(0.5, 2.0), uniform(2.0, 5.0), 0.0, 8.0};
    } else { // a door slammed, something dropped
        event = {uniform(75.0, 92.0), 0.02, 0.05, 0.6, 0.0, 4.0};
    }
    events_.push_back(event);
    ++eventsStarted_;
}

double RoomSound::eventDb(const Event& event) {
    constexpr double Silent = -100.0;
    const double rise = 30.0; // dB below the peak at the start of the rise and end of the decay
    // The event climbs linearly from 30 dB under its peak, holds at the peak plus its swing, then
    // falls linearly back to 30 dB under. For example, speech peaking at 64 dB with a 0.15 s
    // attack is at 64 − 30 × 0.5 = 49 dB at age 0.075 s.
    if (event.age < event.attack) {
        return event.peakDb - rise * (1.0 - event.age / event.attack);
    }
    const double afterHold = event.age - event.attack - event.hold;
    if (afterHold <= 0.0) {
        return event.peakDb + event.swing;
    }
    if (afterHold < event.decay) {
        return event.peakDb - rise * afterHold / event.decay;
    }
    // −100 dB adds 10^−10 of energy, which never shows in tenths of a dB.
    return Silent;
}

void RoomSound::step(double dt) {
    if (dt > 0.0) {
        backgroundDb_ = wander(backgroundDb_, BackgroundMeanDb, BackgroundSpreadDb,
                               BackgroundSettleS, dt, gaussian());
        lowFrequencyExcessDb_ = wander(lowFrequencyExcessDb_, LowFrequencyMeanDb,
                                       LowFrequencySpreadDb, LowFrequencySettleS, dt, gaussian());
        flutterDb_ = wander(flutterDb_, 0.0, FlutterSpreadDb, FlutterSettleS, dt, gaussian());
        // An event starts with probability EventsPerSecond × dt per step: 1/480 at 25 ms and 1/12
        // at 1 s. Either way that is about one event every 12 s.
        if (uniform(0.0, 1.0) < EventsPerSecond * dt) {
            startEvent();
        }
        for (auto& event : events_) {
            event.age += dt;
            event.swing = wander(event.swing, 0.0, event.swingDb, 0.2, dt, gaussian());
        }
        // Expired events are removed before the energies are summed, so an event stops counting on
        // the step it ends.
        std::erase_if(events_, [](const Event& e) { return e.age > e.attack + e.hold + e.decay; });
    }
    // Only the background and its flutter are held to 30..60 dB; events add on top without a
    // bound. Levels add as energies: 42 dB with a 6 dB excess gives 10^4.2 ≈ 15,849 for A and
    // 10^4.8 ≈ 63,096 for C.
    const double background = std::clamp(backgroundDb_ + flutterDb_, 30.0, 60.0);
    energyA_ = energyOf(background);
    energyC_ = energyOf(background + lowFrequencyExcessDb_);
    for (const auto& event : events_) {
        const double db = eventDb(event);
        energyA_ += energyOf(db);
        energyC_ += energyOf(db + event.lowFrequencyDb);
    }
}

// Starting the averages at the sound's present energy spares the reading a climb from zero.
WeightedLevels::WeightedLevels(const RoomSound& sound)
    : aFast_(sound.energyA()), aSlow_(sound.energyA()), cFast_(sound.energyC()),
      cSlow_(sound.energyC()) {}

void WeightedLevels::follow(const RoomSound& sound, double dtSeconds) {
    // Each step moves an average by a weight of 1 − e^(−dt/τ) of the gap. At a 25 ms step FAST
    // closes ≈ 0.18 of it and SLOW ≈ 0.025.
    const double fast = 1.0 - std::exp(-dtSeconds / FastTimeConstantS);
    const double slow = 1.0 - std::exp(-dtSeconds / SlowTimeConstantS);
    aFast_ += (sound.energyA() - aFast_) * fast;
    aSlow_ += (sound.energyA() - aSlow_) * slow;
    cFast_ += (sound.energyC() - cFast_) * fast;
    cSlow_ += (sound.energyC() - cSlow_) * slow;
}

double WeightedLevels::energy(bool aWeighting, bool fast) const {
    return aWeighting ? (fast ? aFast_ : aSlow_) : (fast ? cFast_ : cSlow_);
}

int levelTenths(double energy) {
    if (energy <= 0.0) {
        return 0;
    }
    // 100·log10(energy) is ten times the dB value, so 10^4.2 gives 420, i.e. 42.0 dB. A zero or
    // negative energy has no logarithm and gives 0.
    return static_cast<int>(std::lround(100.0 * std::log10(energy)));
}

} // namespace kor57
