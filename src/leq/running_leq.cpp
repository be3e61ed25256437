#include "leq/running_leq.h"

#include <array>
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
struct KnownPower {
    std::uint32_t bits;
    double power;
};
constexpr std::size_t kKnownPowers = 16384;

// The table of this thread, made at its first use: every slot starts with a level that is not a
// number and its power.
[[gnu::noinline]] KnownPower* makeKnownPowers() {
    constexpr std::uint32_t kNoLevel = 0xFFFFFFFFu;
    thread_local std::vector<KnownPower> known(
        kKnownPowers,
        KnownPower{kNoLevel, std::pow(10.0, 0.1 * double(std::bit_cast<float>(kNoLevel)))});
    return known.data();
}

[[gnu::noinline]] double workOutPower(KnownPower& slot, std::uint32_t bits, float level) {
    slot.bits = bits;
    slot.power = std::pow(10.0, 0.1 * static_cast<double>(level));
    return slot.power;
}

// The look-up, small enough to sit in the step that calls it; the rest is called.
inline double powerOf(float level) {
    // A pointer needs no guard on each use, as the table itself would.
    thread_local KnownPower* known = nullptr;
    if (known == nullptr) [[unlikely]] {
        known = makeKnownPowers();
    }
    const auto bits = std::bit_cast<std::uint32_t>(level);
    // The bits of a level mixed, so that the tenths of a meter spread over the slots.
    KnownPower& slot = known[(bits * 2654435761u) >> 18];
    return slot.bits == bits ? slot.power : workOutPower(slot, bits, level);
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

namespace {

// Levels whose powers and sums stay far inside what a double holds.
bool withinFastRange(float level) {
    return level >= -300.0f && level <= 300.0f;
}

// How far inside the midpoints between a float and those beside it its kept sums lie, in dB.
constexpr double kKeptMargin = 1e-9;

} // namespace

// The LEQ rounds to leq_ when it lies strictly between the midpoints from leq_ to the floats
// beside it. The sums are those of the midpoints moved inwards by kKeptMargin, far more than the
// error of the powers (here and in RunningLeq) and of RunningLeq's logarithm: a sum between them
// gives leq_ in RunningLeq as well. Where the floats lie closer than that, no sum is kept.
void RunningLeqSeries::findKeptSums() {
    const double leq = static_cast<double>(leq_);
    const double below = static_cast<double>(std::nextafter(leq_, -FLT_MAX));
    const double above = static_cast<double>(std::nextafter(leq_, FLT_MAX));
    keptAbove_ = std::pow(10.0, 0.1 * ((leq + below) / 2.0 + kKeptMargin));
    keptBelow_ = std::pow(10.0, 0.1 * ((leq + above) / 2.0 - kKeptMargin));
    keptFor_ = std::bit_cast<std::uint32_t>(leq_);
}

namespace {

// Values worked out from others before they are computed whole again: far too few for their
// errors (a few in 10^16 each) to come near the margins of a step.
constexpr int kMostDerived = 64;

// Between 2^kFirstExponent and 2^(kLastExponent + 1) dB the kept sums of a float and those of
// the floats beside it are its power times fixed factors, for a float whose neighbours lie
// the same step u = 2^(e - 23) from it: the midpoints lie u / 2 away. Below 8 dB the step
// comes too close to the margin of the kept sums.
constexpr int kFirstExponent = 3;
constexpr int kLastExponent = 8;

struct PowerFactors {
    double keptAbove; // 10^((-u / 2 + margin) / 10)
    double keptBelow; // 10^((u / 2 - margin) / 10)
    double stepUp;    // 10^(u / 10): the power of the float above
    double stepDown;  // 10^(-u / 10)
};

// Those of leq, or nothing where they do not hold: out of the range, or a float at either end
// of its binade.
const PowerFactors* powerFactorsOf(float leq) {
    static const auto factors = [] {
        std::array<PowerFactors, kLastExponent - kFirstExponent + 1> all{};
        const auto powerOfTen = [](double decibels) { return std::pow(10.0, 0.1 * decibels); };
        for (int e = kFirstExponent; e <= kLastExponent; ++e) {
            const double u = std::ldexp(1.0, e - 23);
            const double half = u / 2.0 - kKeptMargin;
            all[std::size_t(e - kFirstExponent)] = {powerOfTen(-half), powerOfTen(half),
                                                    powerOfTen(u), powerOfTen(-u)};
        }
        return all;
    }();
    const auto bits = std::bit_cast<std::uint32_t>(leq);
    const int exponent = int(bits >> 23) - 127; // a negative float's sign bit puts it far out
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent < kFirstExponent || exponent > kLastExponent || mantissa == 0u ||
        mantissa == 0x7FFFFFu) {
        return nullptr;
    }
    return &factors[std::size_t(exponent - kFirstExponent)];
}

} // namespace

void RunningLeqSeries::setPower(double power, int derived) {
    power_ = power;
    powerKnown_ = true;
    powerDerived_ = derived;
    if (const PowerFactors* factors = powerFactorsOf(leq_)) {
        keptAbove_ = power * factors->keptAbove;
        keptBelow_ = power * factors->keptBelow;
        keptFor_ = std::bit_cast<std::uint32_t>(leq_);
    }
}

bool RunningLeqSeries::moveToNeighbour(double sum) {
    const PowerFactors* factors = powerFactorsOf(leq_);
    if (factors == nullptr) {
        return false;
    }
    // Only a float that does not end the binade has the kept sums of this step.
    const bool up = sum >= keptBelow_;
    const float to = std::nextafter(leq_, up ? FLT_MAX : -FLT_MAX);
    if (powerFactorsOf(to) != factors) {
        return false;
    }
    const double power = power_ * (up ? factors->stepUp : factors->stepDown);
    if (!(sum > power * factors->keptAbove && sum < power * factors->keptBelow)) {
        return false;
    }
    leq_ = to;
    setPower(power, powerDerived_ + 1);
    return true;
}

void RunningLeqSeries::keepOrForget(float leq) {
    const auto bits = std::bit_cast<std::uint32_t>(leq);
    if (n_ > 1 && bits == std::bit_cast<std::uint32_t>(leq_)) {
        if (bits != keptFor_) {
            findKeptSums();
        }
        return;
    }
    leq_ = leq;
    keptAbove_ = 0.0;
    keptBelow_ = 0.0;
    keptFor_ = 0xFFFFFFFFu;
}

float RunningLeqSeries::add(float level) {
    ++n_;
    if (n_ == 1) {
        keepOrForget(level);
        powerKnown_ = false;
        return leq_;
    }
    // The step of RunningLeq, with the power of the last LEQ carried over from the step that
    // made it and the logarithm taken to base 2. Both differ from RunningLeq's by far less than
    // kMargin (below 4e-13 dB for levels of at most 300 dB, the error of RunningLeq's own
    // functions included), so where every value within kMargin of this LEQ rounds to the same
    // float, that float is RunningLeq's too. Elsewhere (once in about a million steps, and for
    // levels out of range) the step is RunningLeq's own.
    if (withinFastRange(level) && withinFastRange(leq_)) {
        constexpr double kMargin = 1e-11;
        constexpr double kDecibelsPerDoubling = 3.0102999566398119521; // 10 log10(2)
        constexpr double kNepersPerDecibel = 0.23025850929940456840;   // ln(10) / 10
        if (!powerKnown_ || powerDerived_ >= kMostDerived) {
            setPower(powerOf(leq_), 0);
        }
        const float newWeight = 1.0f / static_cast<float>(n_);
        const float oldWeight = static_cast<float>(n_ - 1) / static_cast<float>(n_);
        const double sum = static_cast<double>(newWeight) * powerOf(level) +
                           static_cast<double>(oldWeight) * power_;
        if (sum > keptAbove_ && sum < keptBelow_) {
            return leq_; // and its power stays
        }
        if (moveToNeighbour(sum)) {
            return leq_;
        }
        const double leq = kDecibelsPerDoubling * std::log2(sum);
        const auto low = static_cast<float>(leq - kMargin);
        if (low == static_cast<float>(leq + kMargin)) {
            keepOrForget(low);
            // 10^(leq_ / 10) = sum 10^((leq_ - leq) / 10), the difference below a float's step.
            const double x = kNepersPerDecibel * (static_cast<double>(leq_) - leq);
            setPower(sum * (1.0 + x * (1.0 + x * (0.5 + x / 6.0))), powerDerived_ + 1);
            return leq_;
        }
    }
    keepOrForget(RunningLeq(leq_, level, n_));
    powerKnown_ = false;
    return leq_;
}

} // namespace kor57
