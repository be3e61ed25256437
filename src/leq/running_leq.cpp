#include "leq/running_leq.h"

#include <cfloat>
#include <cmath>

namespace kor57 {

float RunningLeq(float previous, float level, qint32 n) {
    if (n < 1) {
        return previous;
    }
    const float newWeight = 1.0f / static_cast<float>(n);
    const float oldWeight = static_cast<float>(n - 1) / static_cast<float>(n);
    const double newPower = std::pow(10.0, 0.1 * static_cast<double>(level));
    const double oldPower = std::pow(10.0, 0.1 * static_cast<double>(previous));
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
