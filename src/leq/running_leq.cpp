#include "leq/running_leq.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kor57 {

namespace {

// 10^(level / 10). Levels come in tenths of a decibel and a running LEQ settles, so the same
// levels come back again and again: the power of one met lately is looked up, not worked out.
// The look-up gives the very value std::pow gives.
double powerOf(float level) {
    struct Known {
        std::uint32_t bits;
        double power;
    };
    static constexpr std::size_t kKnown = 4096;
    // Every slot starts with a level that is not a number and its power.
    static constexpr std::uint32_t kNoLevel = 0xFFFFFFFFu;
    thread_local std::vector<Known> known(
        kKnown, Known{kNoLevel, std::pow(10.0, 0.1 * double(std::bit_cast<float>(kNoLevel)))});
    const auto bits = std::bit_cast<std::uint32_t>(level);
    Known& slot = known[(bits ^ (bits >> 12)) % kKnown];
    if (slot.bits != bits) {
        slot.bits = bits;
        slot.power = std::pow(10.0, 0.1 * static_cast<double>(level));
    }
    return slot.power;
}

} // namespace

float RunningLeq(float previous, float level, qint32 n) {
    if (n < 1) {
        return previous;
    }
    const float newWeight = 1.0f / static_cast<float>(n);
    const float oldWeight = static_cast<float>(n - 1) / static_cast<float>(n);
    const double newPower = powerOf(level);
    const double oldPower = powerOf(previous);
    const double sum =
        static_cast<double>(newWeight) * newPower + static_cast<double>(oldWeight) * oldPower;
    // Overflowing powers, levels that are not numbers and an empty sum are the floating-point
    // errors of this step; none of them may reach the average.
    if (!std::isfinite(sum) || !(sum > 0.0)) {
        return previous;
    }
    const double leq = 10.0 * std::log10(sum);
    if (!std::isfinite(leq) || std::fabs(leq) > static_cast<double>(FLT_MAX)) {
        return previous;
    }
    return static_cast<float>(leq);
}

} // namespace kor57
