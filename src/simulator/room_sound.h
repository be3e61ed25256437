#pragma once

#include <QtGlobal>
#include <random>
#include <vector>

namespace kor57 {

// The sound of an ordinary room, step by step: a background level that drifts slowly (air
// handling, distant traffic), a low-frequency excess that C weighting lets through, and now and
// then an event on top (a voice, footsteps, a door, a passing vehicle) that rises and dies away.
// The same seed and the same steps give the same sound.
class RoomSound {
public:
    explicit RoomSound(quint32 seed);

    // Advances the sound by dtSeconds (a few tens of milliseconds per step).
    void step(double dtSeconds);

    // The sound energy now (relative to the reference, 10^(dB/10)), A and C weighted.
    double energyA() const { return energyA_; }
    double energyC() const { return energyC_; }
    // Number of events heard so far.
    int eventsStarted() const { return eventsStarted_; }

private:
    struct Event {
        double peakDb;
        double attack;
        double hold;
        double decay;
        double age = 0.0;
        double lowFrequencyDb; // how much more of it C weighting hears
        double swingDb = 0.0;  // how much the event's own level wanders (speech a lot)
        double swing = 0.0;    // its wander now
    };

    double uniform(double low, double high);
    double gaussian();
    void startEvent();
    static double eventDb(const Event& event);

    std::mt19937 random_;
    double backgroundDb_ = 42.0;
    double lowFrequencyExcessDb_ = 6.0;
    double flutterDb_ = 0.0;
    std::vector<Event> events_;
    double energyA_ = 0.0;
    double energyC_ = 0.0;
    int eventsStarted_ = 0;
};

// What a sound level meter makes of the sound: the A and C weighted energies, each averaged
// with the FAST (125 ms) and the SLOW (1 s) time constant.
class WeightedLevels {
public:
    explicit WeightedLevels(const RoomSound& sound);

    // Follows the sound over a step of dtSeconds (the sound already stepped).
    void follow(const RoomSound& sound, double dtSeconds);
    double energy(bool aWeighting, bool fast) const;

private:
    double aFast_;
    double aSlow_;
    double cFast_;
    double cSlow_;
};

// The level of an energy in tenths of a dB (0 for no energy at all).
int levelTenths(double energy);

} // namespace kor57
