#pragma once

#include "graph/graph_statistics.h"
#include "platform/clock.h"

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace kor57 {

// The threshold of "time above" until the user sets another: the upper exposure action value of
// workplace noise rules.
constexpr double DefaultNoiseThresholdDb = 85.0;

// Noise statistics of a stretch of a level-versus-time graph, the figures noise assessments are
// written in: the energy-average level (Leq), the highest and lowest level with their times, the
// percentile levels L10, L50 and L90, the sound exposure level (SEL), the measured duration and
// the time above a threshold.
//
// How each point counts in time: a point's level holds from its time until the next point of
// the graph (whether or not that next point lies in the stretch examined), so the figures of
// two adjoining stretches add up to those of the whole. The last point of the graph has no next
// point and takes the interval before it. Irregular intervals therefore weigh each level by the
// time it really held. A slot without a level (the null level, or a value that is no number) is
// a gap: its interval is not measured time and counts in no figure. Slots whose time was never
// written (0) or is no number are not points at all. A negative interval (times out of order)
// counts as zero time.
//
// When no point has any time (a graph of one point, or all points at one instant), each level
// counts equally: the averages and percentiles are still given, the duration is 0 and there is
// no SEL.
struct NoiseStatistics {
    int levelCount = 0;          // points with a level in the stretch
    double durationSeconds = 0.; // measured time: the intervals of the points with a level
    bool hasLevels = false;      // every level figure below is valid only when true
    double leq = 0.0;            // energy average: 10 log10 of the time-weighted mean of 10^(L/10)
    bool hasSel = false;         // false when the duration is 0
    double sel = 0.0;            // Leq + 10 log10(duration in seconds)
    float lmax = 0.0f;           // the highest level and the time of its first occurrence
    DateTime lmaxTime = 0.0;
    float lmin = 0.0f; // the lowest level and the time of its first occurrence
    DateTime lminTime = 0.0;
    // The level exceeded for 10, 50 and 90 % of the measured time: the lowest level of the
    // stretch above which the level stayed for at most that share of the time.
    float l10 = 0.0f;
    float l50 = 0.0f;
    float l90 = 0.0f;
    double thresholdDb = DefaultNoiseThresholdDb;
    double secondsAbove = 0.0; // measured time with a level strictly above the threshold
};

// Computes noise statistics and keeps its working buffer between calls, so that a cursor
// moving over a long graph allocates nothing. The percentiles come from selection in that
// buffer (expected linear time), never from a full sort.
class NoiseStatisticsCalculator {
public:
    // The points first .. last (both included, clamped to the series) of the series x
    // (date-times) and y (levels in dB); the series has min(x.size(), y.size()) points. An empty
    // stretch (first > last after clamping) gives no levels.
    NoiseStatistics compute(std::span<const DateTime> x, std::span<const float> y, int first,
                            int last, double thresholdDb = DefaultNoiseThresholdDb,
                            float nullLevel = GraphNullLevel);
    // The whole series.
    NoiseStatistics computeAll(std::span<const DateTime> x, std::span<const float> y,
                               double thresholdDb = DefaultNoiseThresholdDb,
                               float nullLevel = GraphNullLevel);

    // One level with the time it held, as the percentile selection works on them.
    struct LevelTime {
        float level;
        float seconds;
    };

private:
    std::vector<LevelTime> buffer_;
};

// The texts of one stretch's noise statistics, as the panel shows them and the copy puts them
// on the clipboard. Levels carry one decimal, durations are hours:minutes:seconds with tenths
// of a second; a figure that does not exist is empty.
struct NoiseStatisticsTexts {
    QString leq;
    QString lmax;
    QString lmaxTime; // date and time
    QString lmin;
    QString lminTime;
    QString l10;
    QString l50;
    QString l90;
    QString sel;
    QString duration;
    QString timeAbove;
};

NoiseStatisticsTexts DescribeNoiseStatistics(const NoiseStatistics& stats);

// A duration as H:MM:SS.s (3725.25 s gives 1:02:05.3).
QString DurationText(double seconds);

// The labelled lines of the noise statistics of the whole graph and of the stretch between the
// measuring cursors, each ended by a single line feed:
//   Leq:66.0dB  Lmax:70.0dB@date time  Lmin:...  L10:...  L50:...  L90:...  SEL:...dB
//   Duration:1:00:00.0  Time Above 85.0dB:0:00:12.0
// first for the whole graph, then the same labels followed by " Between A and B".
QString BuildNoiseStatisticExport(const NoiseStatistics& whole, const NoiseStatistics& between);

} // namespace kor57
