/*
 * Implements the store's slicing, its one permitted edit, the shared sample-time arithmetic and
 * the texts of the mode byte. values, times and ChangeSetStart all locate set k through
 * sampleOffset, the sum of the counts of earlier sets, so their slices are right only while the
 * counts add up to the lengths of the sample arrays. SampleTimeOf and FillSampleTimes share one
 * extended-precision day fraction, so times refilled after a start change equal what SampleTimeOf
 * gives for the same index.
 */
#include "logger/data_set_store.h"

#include "link/memory_image_layout.h"

#include <algorithm>
#include <numeric>

namespace kor57 {

qint64 DataSetStore::sampleOffset(int k) const {
    if (k <= 0) {
        return 0;
    }
    // With counts {5, 3, 4}, set 0 begins at 0 and set 2 at 8; a k past the last set is clamped
    // and gives the total, 12.
    const auto end = SetCount.begin() + std::min<qsizetype>(k, qsizetype(SetCount.size()));
    return std::accumulate(SetCount.begin(), end, qint64(0));
}

std::span<const float> DataSetStore::values(int k) const {
    if (!contains(k)) {
        return {};
    }
    const auto offset = static_cast<std::size_t>(sampleOffset(k));
    // subspan requires SampleValue to hold at least offset + SetCount[k] entries; the parse must
    // keep that true.
    return std::span<const float>(SampleValue)
        .subspan(offset, static_cast<std::size_t>(SetCount[k]));
}

std::span<const DateTime> DataSetStore::times(int k) const {
    if (!contains(k)) {
        return {};
    }
    const auto offset = static_cast<std::size_t>(sampleOffset(k));
    return std::span<const DateTime>(SampleTime)
        .subspan(offset, static_cast<std::size_t>(SetCount[k]));
}

bool DataSetStore::ChangeSetStart(int k, DateTime start) {
    if (!contains(k)) {
        return false;
    }
    // Only this set's start and sample times change; its values, extremes and average stay valid
    // because they do not depend on time.
    SetStart[k] = start;
    StartsChanged = true;
    const auto offset = static_cast<std::size_t>(sampleOffset(k));
    FillSampleTimes(start, SetInterval[k],
                    std::span<DateTime>(SampleTime).subspan(offset, std::size_t(SetCount[k])));
    return true;
}

void DataSetStore::clear() {
    SetStart.clear();
    SetInterval.clear();
    SetCount.clear();
    SetFlags.clear();
    SetImageStart.clear();
    SetImageEnd.clear();
    SetMaxIndex.clear();
    SetMinIndex.clear();
    SetAverage.clear();
    SampleValue.clear();
    SampleTime.clear();
    StartsChanged = false;
}

namespace {

using Extended = long double;

// The interval in days, in extended precision.
Extended intervalInDays(qint32 intervalSeconds) {
    // A 2 s interval becomes 2/86400 of a day, kept in long double until the final cast.
    return Extended(intervalSeconds) * (Extended(1) / Extended(SecondsPerDay));
}

} // namespace

DateTime SampleTimeOf(DateTime start, qint32 intervalSeconds, qint64 i) {
    // Product and sum are formed in long double and rounded to DateTime only once.
    return static_cast<DateTime>(Extended(start) + Extended(i) * intervalInDays(intervalSeconds));
}

void FillSampleTimes(DateTime start, qint32 intervalSeconds, std::span<DateTime> times) {
    const Extended day = intervalInDays(intervalSeconds);
    const Extended from = start;
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Each time is computed from the start rather than by adding the interval repeatedly, so
        // rounding does not build up over long sets.
        times[i] = static_cast<DateTime>(from + Extended(i) * day);
    }
}

QString WeightingText(quint8 flags) {
    return (flags & image::ModeWeightingA) ? QStringLiteral("dBA") : QStringLiteral("dBC");
}

QString ResponseText(quint8 flags) {
    return (flags & image::ModeFast) ? QStringLiteral("FAST") : QStringLiteral("SLOW");
}

QString RangeText(quint8 flags) {
    switch (flags & image::ModeRangeMask) {
    case 0x00:
        return QStringLiteral("30-90");
    case 0x04:
        return QStringLiteral("50-110");
    case 0x08:
        return QStringLiteral("70-130");
    // Any other combination of the range bits reads as the full range.
    default:
        return QStringLiteral("30-130");
    }
}

QString IntervalText(qint32 seconds) {
    const auto twoDigits = [](qint32 v) { return QString::number(v).rightJustified(2, u'0'); };
    // 75 seconds gives "01:15"; 2 gives "00:02".
    return twoDigits(seconds / 60) + u':' + twoDigits(seconds % 60);
}

} // namespace kor57
