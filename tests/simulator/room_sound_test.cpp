/*
 * Checks RoomSound, a seeded model of a room's sound advanced in 25 ms steps. The same seed
 * repeats the same levels and another seed changes them, while C-weighted energy never falls below
 * A-weighted energy. Over ten minutes the A level stays between 29 and 110 dB, is mostly under 55
 * dB, and has between 20 and 100 louder events.
 */
#include "simulator/room_sound.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

std::vector<double> levels(quint32 seed, int steps) {
    RoomSound sound(seed);
    std::vector<double> db;
    for (int i = 0; i < steps; ++i) {
        sound.step(0.025);
        // Energy to decibels: 10 × log10, so an energy of 1e5 reads 50 dB.
        db.push_back(10.0 * std::log10(sound.energyA()));
        EXPECT_GE(sound.energyC(), sound.energyA());
    }
    return db;
}

TEST(RoomSoundTest, SameSeedSameSoundOtherSeedOtherSound) {
    EXPECT_EQ(levels(3, 2000), levels(3, 2000));
    EXPECT_NE(levels(3, 2000), levels(4, 2000));
}

TEST(RoomSoundTest, QuietBackgroundWithOccasionalEvents) {
    RoomSound sound(57);
    int quietSteps = 0;
    double loudest = 0.0;
    const int steps = 10 * 60 * 40; // ten minutes
    for (int i = 0; i < steps; ++i) {
        sound.step(0.025);
        const double db = 10.0 * std::log10(sound.energyA());
        ASSERT_GE(db, 29.0);
        ASSERT_LE(db, 110.0);
        quietSteps += db < 55.0 ? 1 : 0;
        loudest = std::max(loudest, db);
    }
    EXPECT_GT(quietSteps, steps / 2);     // mostly the background
    EXPECT_GT(sound.eventsStarted(), 20); // about one event every twelve seconds
    EXPECT_LT(sound.eventsStarted(), 100);
    EXPECT_GT(loudest, 60.0);
}

} // namespace
} // namespace kor57
