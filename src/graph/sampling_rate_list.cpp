/*
 * Maps an interval in seconds to a rate-list position by bounds just above each list value, so an
 * interval between two values takes the larger one (2.6 s gives 3, the 5 s item), and gives each
 * position's item text.
 */
#include "graph/sampling_rate_list.h"

#include "platform/text_formats.h"

namespace kor57 {

std::optional<int> RateListPosition(double r) {
    if (r < 0.55) {
        return 0;
    }
    if (r < 1.5) {
        return 1;
    }
    if (r < 2.5) {
        return 2;
    }
    if (r < 5.5) {
        return 3;
    }
    if (r < 10.5) {
        return 4;
    }
    if (r < 20.5) {
        return 5;
    }
    if (r < 30.5) {
        return 6;
    }
    return std::nullopt; // also NaN
}

QString RateListItemText(int position, const QLocale& locale) {
    if (position < 0 || position >= RateListCount) {
        return {};
    }
    return levelText(RateListValues[position], locale);
}

} // namespace kor57
