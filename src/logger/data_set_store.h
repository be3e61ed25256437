#pragma once

#include "chart/level_series.h"
#include "platform/clock.h"

#include <QString>
#include <QtGlobal>
#include <span>
#include <vector>

namespace kor57 {

// The data sets of the last memory image, downloaded from the meter or read from a collection
// file, as parallel arrays: one group with an entry per set, one with an entry per sample.
//
// Set k's samples lie at O(k) .. O(k) + SetCount[k] - 1 of SampleValue and SampleTime, where O(k)
// is the sum of SetCount[0 .. k-1]; the sets' samples follow one another without gaps, so a set
// is handed to the chart as one contiguous slice of each array. Sample i of set k was taken at
// SetStart[k] + i * SetInterval[k] / 86400 (see SampleTimeOf).
//
// Only the memory image parse fills the store (replacing everything), and only ChangeSetStart
// changes it afterwards. Everything else reads it.
struct DataSetStore {
    // --- one entry per data set ---------------------------------------------------------------
    std::vector<DateTime> SetStart;  // start of the recording; the user may correct it
    std::vector<qint32> SetInterval; // recording interval in seconds, 0..60
    std::vector<qint32> SetCount;    // number of samples
    std::vector<quint8> SetFlags;    // mode byte: response, weighting, range (image::Mode*)
    // Byte positions of the record's start marker and of the last byte of its end marker in
    // the image the store was filled from; they mean nothing once that image is gone.
    std::vector<qint32> SetImageStart;
    std::vector<qint32> SetImageEnd;
    std::vector<qint32> SetMaxIndex; // first sample holding the set's highest value (0 if none)
    std::vector<qint32> SetMinIndex; // first sample holding the set's lowest value (0 if none)
    std::vector<double> SetAverage;  // arithmetic mean of the set's values (0 if none)

    // --- one entry per sample, the sets back to back --------------------------------------------
    std::vector<float> SampleValue;   // dB, 0.1 dB steps; 0.0 for a value outside 20..140 dB
    std::vector<DateTime> SampleTime; // when the sample was taken

    // Whether a start was changed since the store was filled: the image the sets came from
    // (and a collection file saved from it) still holds the meter's own starts.
    bool StartsChanged = false;

    // The number of data sets.
    int size() const { return static_cast<int>(SetStart.size()); }
    bool empty() const { return SetStart.empty(); }
    bool contains(int k) const { return k >= 0 && k < size(); }

    // O(k): where set k's samples begin, the running sum of the counts before it.
    qint64 sampleOffset(int k) const;

    // Set k's samples; empty spans for a set without samples or a k outside the store.
    std::span<const float> values(int k) const;
    std::span<const DateTime> times(int k) const;
    // The two together, for the writers and the statistics: every sample holds a level.
    LevelSeries series(int k) const { return {times(k), values(k)}; }

    // Gives set k a new start and moves the times of its samples with it; every other set, and
    // the set's values and statistics, stay as they are, and StartsChanged is set. False when k
    // is not a set.
    bool ChangeSetStart(int k, DateTime start);

    // Empties every array (keeping the memory for the next image).
    void clear();
};

// The time of sample i of a set that started at `start` with the given interval in seconds.
// The product and the sum are formed in extended precision and rounded once, so that the parse
// and a later change of the start give the same times.
DateTime SampleTimeOf(DateTime start, qint32 intervalSeconds, qint64 i);
// The times of samples 0 .. times.size() - 1 of such a set, each as SampleTimeOf gives it.
void FillSampleTimes(DateTime start, qint32 intervalSeconds, std::span<DateTime> times);

// --- texts of the mode byte, as the data set list shows them ------------------------------------
// "dBA" or "dBC".
QString WeightingText(quint8 flags);
// "FAST" or "SLOW".
QString ResponseText(quint8 flags);
// "30-90", "50-110", "70-130" or "30-130".
QString RangeText(quint8 flags);
// An interval in seconds as minutes and seconds, two digits each: 2 gives "00:02", 60 "01:00".
QString IntervalText(qint32 seconds);

} // namespace kor57
