#include "graph/graph_statistics.h"

#include "platform/date_time.h"
#include "platform/text_formats.h"

#include <algorithm>
#include <cmath>

namespace kor57 {

namespace {

bool isLevel(float value, float nullLevel) {
    return std::isfinite(value) && value != nullLevel;
}

// Sum, maximum and minimum over the levels of points first .. last. Strict comparisons: on
// equal levels the first occurrence wins.
struct LevelScan {
    int count = 0;
    double sum = 0.0; // 64-bit, so long series keep their precision
    float maximum = 0.0f;
    int maximumIndex = -1;
    float minimum = 0.0f;
    int minimumIndex = -1;
};

LevelScan scanLevels(std::span<const float> y, int first, int last, float nullLevel) {
    LevelScan scan;
    for (int i = first; i <= last; ++i) {
        const float level = y[static_cast<std::size_t>(i)];
        if (!isLevel(level, nullLevel)) {
            continue;
        }
        scan.sum += level;
        if (scan.count == 0 || level > scan.maximum) {
            scan.maximum = level;
            scan.maximumIndex = i;
        }
        if (scan.count == 0 || level < scan.minimum) {
            scan.minimum = level;
            scan.minimumIndex = i;
        }
        ++scan.count;
    }
    return scan;
}

// The fields a statistic shows its level figures in.
template <typename Stats> struct LevelTextFields {
    QString Stats::*average;
    QString Stats::*maximum;
    QString Stats::*maximumTime;
    QString Stats::*minimum;
    QString Stats::*minimumTime;
};

// Takes the count of levels, their mean and their extremes from scan into stats, with the texts
// of each; x holds the points' date-times. False when the scan found no level, which leaves the
// figures unset.
template <typename Stats>
bool takeLevels(Stats& stats, const LevelScan& scan, std::span<const DateTime> x,
                const LevelTextFields<Stats>& texts) {
    stats.levelCount = scan.count;
    if (scan.count == 0) {
        return false;
    }
    stats.hasAverage = true;
    stats.average = scan.sum / scan.count;
    stats.hasExtremes = true;
    stats.maximum = scan.maximum;
    stats.maximumIndex = scan.maximumIndex;
    stats.minimum = scan.minimum;
    stats.minimumIndex = scan.minimumIndex;
    stats.*texts.average = levelText(stats.average);
    stats.*texts.maximum = levelText(scan.maximum);
    stats.*texts.maximumTime = dateTimeText(x[static_cast<std::size_t>(scan.maximumIndex)]);
    stats.*texts.minimum = levelText(scan.minimum);
    stats.*texts.minimumTime = dateTimeText(x[static_cast<std::size_t>(scan.minimumIndex)]);
    return true;
}

int pointCount(std::span<const DateTime> x, std::span<const float> y) {
    return static_cast<int>(std::min<std::size_t>({x.size(), y.size(), 0x7fffffff}));
}

} // namespace

GraphStatistics ComputeGraphStatistics(std::span<const DateTime> x, std::span<const float> y,
                                       float nullLevel) {
    GraphStatistics stats;
    const int points = pointCount(x, y);
    stats.points = points;
    stats.txtDataNo = QString::number(points);

    // The cursor slider spans the point indices; with no points it keeps the range 0 .. 0.
    stats.sliderMaximum = std::max(points - 1, 0);
    stats.sliderValue1 = points / 3;
    stats.sliderValue2 = static_cast<int>(2LL * points / 3);

    if (points == 0) {
        return stats;
    }
    const DateTime first = x[0];
    const DateTime last = x[static_cast<std::size_t>(points - 1)];
    stats.txtStartTime = dateTimeText(first);
    // The time between two points: the span over the gaps between the points, one fewer than
    // the points (a single point has no interval: 0).
    stats.intervalSeconds = points > 1 ? (last - first) * SecondsPerDay / (points - 1) : 0.0;
    stats.hasInterval = std::isfinite(stats.intervalSeconds);
    if (stats.hasInterval) {
        stats.txtSamplingRate = levelText(stats.intervalSeconds);
    }

    takeLevels(stats, scanLevels(y, 0, points - 1, nullLevel), x,
               {&GraphStatistics::txtAvgAll, &GraphStatistics::txtMax, &GraphStatistics::txtMaxTime,
                &GraphStatistics::txtMin, &GraphStatistics::txtMinTime});
    return stats;
}

CursorStatistics ComputeCursorStatistics(std::span<const DateTime> x, std::span<const float> y,
                                         int cursorA, int cursorB, float nullLevel) {
    CursorStatistics stats;
    const int points = pointCount(x, y);
    if (points == 0) {
        return stats;
    }
    // The same points whichever cursor stands left; positions outside the series come back to
    // its ends.
    stats.first = std::clamp(std::min(cursorA, cursorB), 0, points - 1);
    stats.last = std::clamp(std::max(cursorA, cursorB), 0, points - 1);
    if (std::max(cursorA, cursorB) < 0 || std::min(cursorA, cursorB) > points - 1) {
        // Both cursors beyond the same end: no point lies between them.
        stats.first = 0;
        stats.last = -1;
        return stats;
    }

    if (takeLevels(stats, scanLevels(y, stats.first, stats.last, nullLevel), x,
                   {&CursorStatistics::txtAvgAB, &CursorStatistics::txtMaxAB,
                    &CursorStatistics::txtMaxABTime, &CursorStatistics::txtMinAB,
                    &CursorStatistics::txtMinABTime})) {
        stats.maximumTime = x[static_cast<std::size_t>(stats.maximumIndex)];
        stats.minimumTime = x[static_cast<std::size_t>(stats.minimumIndex)];
    }
    return stats;
}

CursorPointTexts DescribeCursorPoint(std::span<const DateTime> x, std::span<const float> y,
                                     int cursor, float nullLevel) {
    CursorPointTexts texts;
    if (cursor < 0 || cursor >= pointCount(x, y)) {
        return texts;
    }
    const auto i = static_cast<std::size_t>(cursor);
    texts.valid = true;
    texts.dateTimeText = dateTimeText(x[i]);
    texts.lineText = longTimeText(x[i]);
    if (isLevel(y[i], nullLevel)) {
        texts.levelText = levelText(y[i]);
        texts.lineText += QLatin1Char('\n') + texts.levelText + QStringLiteral("dB");
    }
    return texts;
}

QString MouseReadoutText(DateTime time, double level) {
    return levelText(level) + QStringLiteral("dB@") + longTimeText(time);
}

QString BuildStatisticExport(const StatisticFields& f) {
    const QChar at = QLatin1Char('@');
    const QChar lf = QLatin1Char('\n');
    QString out;
    out += QStringLiteral("Start Time:") + f.txtStartTime + lf;
    out += QStringLiteral("Sampling Rate:") + f.txtSamplingRate + lf;
    out += QStringLiteral("DataNo:") + f.txtDataNo + lf;
    out += QStringLiteral("Avg.:") + f.txtAvgAll + lf;
    out += QStringLiteral("Maximum:") + f.txtMax + at + f.txtMaxTime + lf;
    out += QStringLiteral("Minimum:") + f.txtMin + at + f.txtMinTime + lf;
    out += QStringLiteral("Cursor A:") + f.txtCursorA + at + f.txtCursorATime + lf;
    out += QStringLiteral("Cursor B:") + f.txtCursorB + at + f.txtCursorBTime + lf;
    out += QStringLiteral("Max.Between A and B:") + f.txtMaxAB + at + f.txtMaxABTime + lf;
    out += QStringLiteral("Min.Between A and B:") + f.txtMinAB + at + f.txtMinABTime + lf;
    out += QStringLiteral("Avg. Between A and B:") + f.txtAvgAB + lf;
    return out;
}

} // namespace kor57
