#pragma once

#include <QtGlobal>
#include <cstdint>

namespace kor57 {

// The equivalent continuous level (LEQ): the energy average of one-second levels, or of the
// points of a graph, kept up to date one value at a time.

// One step of the running energy average: the LEQ of n levels from the LEQ of the first n - 1
// (previous) and the n-th level, all in dB:
//
//   LEQ = 10 log10( (1/n) 10^(0.1 level) + ((n - 1)/n) 10^(0.1 previous) )
//
// The weights and both levels are 32-bit floats; the powers, their sum and the logarithm are
// computed in double precision and the result is rounded to a 32-bit float. When a step fails
// (n below 1, a level that is not a number or whose power overflows, a sum that is not
// positive, a result that does not fit a float) the LEQ stays at previous.
float RunningLeq(float previous, float level, qint32 n);

// The running LEQ of levels added one at a time: after each, the LEQ that the first level and
// then RunningLeq step by step give, to the last bit, where each step of RunningLeq takes a
// power and a logarithm (for curves of millions of levels). A long curve's LEQ mostly stays as
// it was or moves to the float beside it: those steps take neither, the others a logarithm.
class RunningLeqSeries {
public:
    // Adds a level; returns the LEQ of every level added so far (the first is its own LEQ).
    float add(float level);

private:
    // The sums of powers whose LEQ rounds to leq_ for sure, for keptFor_.
    void findKeptSums();
    // Takes the LEQ of a step: the kept sums are found when it is leq_ again, and forgotten
    // when it is another.
    void keepOrForget(float leq);
    // Takes the power of leq_, worked out from others `derived` times since the last power
    // computed whole, and the kept sums that follow from it where the float allows.
    void setPower(double power, int derived);
    // Where the sum lies in the kept sums of a float beside leq_, moves there without a
    // logarithm. False when it does not or they cannot be worked out from leq_'s power.
    bool moveToNeighbour(double sum);

    float leq_ = 0.0f;
    qint32 n_ = 0;
    double power_ = 0.0; // 10^(leq_ / 10), up to a tiny error, when powerKnown_
    bool powerKnown_ = false;
    // How many times power_ was worked out from another value since it was computed whole:
    // each adds an error of a few in 10^16, kept far below the margins of a step by computing
    // it whole again now and then.
    int powerDerived_ = 0;
    // A sum strictly between these gives leq_ again: no logarithm is needed for it. For the
    // LEQ keptFor_ (as bits; a level that is not a number at first): worked out from power_
    // for most LEQs from 8 dB up, and found once a step left it as it was for the others.
    double keptAbove_ = 0.0;
    double keptBelow_ = 0.0;
    std::uint32_t keptFor_ = 0xFFFFFFFFu;
};

} // namespace kor57
