#include "graph/noise_statistics.h"

#include "platform/text_formats.h"

#include <algorithm>
#include <cmath>

namespace kor57 {

namespace {

// 10^(L/10) = e^(L ln10 / 10): the relative energy of a level.
constexpr double EnergyExponent = 0.23025850929940456840; // ln(10) / 10

bool isLevel(float value, float nullLevel) {
    return std::isfinite(value) && value != nullLevel;
}

// A slot whose time was never written (0) or is no number is no point of the graph.
bool hasTime(DateTime x) {
    return std::isfinite(x) && x != 0.0;
}

// The time between two points, to the millisecond: a date-time near today resolves about a
// microsecond, so sample times one interval apart differ by that much from the interval; taken
// to the millisecond, equal intervals are equal again and ties between levels stay ties.
double intervalSeconds(DateTime from, DateTime to) {
    const double seconds = (to - from) * SecondsPerDay;
    return std::isfinite(seconds) && seconds > 0.0 ? std::round(seconds * 1000.0) / 1000.0 : 0.0;
}

using LevelTime = NoiseStatisticsCalculator::LevelTime;

struct Selected {
    std::size_t position = 0;
    double secondsAbove = 0.0; // the time of the levels placed before position
};

// Finds the level at which the time counted from the highest level down crosses target: the
// lowest level above which the time is at most target. The levels before `from` are already
// known to be at least every level from `from` on and to hold from.secondsAbove seconds; the
// levels from `from` on hold rangeSeconds.
//
// Each step puts one element of the open part in its place (std::nth_element, highest first)
// and keeps the side that holds the crossing. The element is guessed from the mean interval,
// which finds it in one step when the intervals are equal (the usual graph); every other step
// takes the middle, so uneven intervals still halve the open part. The next percentile goes on
// from the element found.
Selected selectExceeded(std::vector<LevelTime>& levels, Selected from, double rangeSeconds,
                        double target, double slack) {
    const auto higher = [](const LevelTime& a, const LevelTime& b) { return a.level > b.level; };
    std::size_t lo = from.position;
    std::size_t hi = levels.size();
    double above = from.secondsAbove;
    bool guess = true;
    while (hi - lo > 1) {
        const std::size_t count = hi - lo;
        std::size_t offset = count / 2;
        if (guess && rangeSeconds > 0.0) {
            const double share = (target + slack - above) / rangeSeconds * double(count);
            offset = std::size_t(std::clamp(std::floor(share), 0.0, double(count - 1)));
        }
        guess = !guess;
        const std::size_t mid = lo + offset;
        const auto begin = levels.begin();
        std::nth_element(begin + std::ptrdiff_t(lo), begin + std::ptrdiff_t(mid),
                         begin + std::ptrdiff_t(hi), higher);
        double upper = 0.0;
        for (std::size_t i = lo; i < mid; ++i) {
            upper += levels[i].seconds;
        }
        if (above + upper > target + slack) {
            hi = mid;
            rangeSeconds = upper;
            continue;
        }
        const double through = above + upper + levels[mid].seconds;
        if (through > target + slack || mid + 1 == hi) {
            return {mid, above + upper};
        }
        rangeSeconds -= upper + levels[mid].seconds;
        above = through;
        lo = mid + 1;
    }
    return {lo, above};
}

} // namespace

NoiseStatistics NoiseStatisticsCalculator::computeAll(std::span<const DateTime> x,
                                                      std::span<const float> y, double thresholdDb,
                                                      float nullLevel) {
    return compute(x, y, 0, int(std::min<std::size_t>({x.size(), y.size(), 0x7fffffff})) - 1,
                   thresholdDb, nullLevel);
}

NoiseStatistics NoiseStatisticsCalculator::compute(std::span<const DateTime> x,
                                                   std::span<const float> y, int first, int last,
                                                   double thresholdDb, float nullLevel) {
    NoiseStatistics stats;
    stats.thresholdDb = thresholdDb;
    const int points = int(std::min<std::size_t>({x.size(), y.size(), 0x7fffffff}));
    first = std::max(first, 0);
    last = std::min(last, points - 1);
    buffer_.clear();
    if (first > last) {
        return stats;
    }

    double energy = 0.0;      // sum of seconds x 10^(L/10)
    double plainEnergy = 0.0; // sum of 10^(L/10), for levels that hold no time
    double duration = 0.0;
    double above = 0.0;
    const auto take = [&](int i, double seconds) {
        const float level = y[std::size_t(i)];
        if (!isLevel(level, nullLevel)) {
            return; // a gap: no measured time
        }
        const double power = std::exp(double(level) * EnergyExponent);
        energy += seconds * power;
        plainEnergy += power;
        duration += seconds;
        if (level > thresholdDb) {
            above += seconds;
        }
        if (stats.levelCount == 0 || level > stats.lmax) {
            stats.lmax = level;
            stats.lmaxTime = x[std::size_t(i)];
        }
        if (stats.levelCount == 0 || level < stats.lmin) {
            stats.lmin = level;
            stats.lminTime = x[std::size_t(i)];
        }
        ++stats.levelCount;
        buffer_.push_back({level, float(seconds)});
    };

    // Each point waits for the next point's time to know its interval.
    int pending = -1;
    int beforePending = -1;
    for (int i = first; i <= last; ++i) {
        const DateTime t = x[std::size_t(i)];
        if (!hasTime(t)) {
            continue;
        }
        if (pending >= 0) {
            take(pending, intervalSeconds(x[std::size_t(pending)], t));
        }
        beforePending = pending;
        pending = i;
    }
    if (pending >= 0) {
        // The last point of the stretch holds until the next point of the graph; the last
        // point of the graph takes the interval before it.
        int next = last + 1;
        while (next < points && !hasTime(x[std::size_t(next)])) {
            ++next;
        }
        double seconds = 0.0;
        if (next < points) {
            seconds = intervalSeconds(x[std::size_t(pending)], x[std::size_t(next)]);
        } else {
            int previous = beforePending;
            if (previous < 0) {
                previous = first - 1;
                while (previous >= 0 && !hasTime(x[std::size_t(previous)])) {
                    --previous;
                }
            }
            if (previous >= 0) {
                seconds = intervalSeconds(x[std::size_t(previous)], x[std::size_t(pending)]);
            }
        }
        take(pending, seconds);
    }

    if (stats.levelCount == 0) {
        return stats;
    }
    stats.hasLevels = true;
    stats.durationSeconds = duration;
    stats.secondsAbove = above;
    double totalSeconds = 0.0;
    if (duration > 0.0) {
        stats.leq = 10.0 * std::log10(energy / duration);
        stats.hasSel = true;
        stats.sel = stats.leq + 10.0 * std::log10(duration);
        for (const LevelTime& lt : buffer_) {
            totalSeconds += lt.seconds;
        }
    } else {
        // No point holds any time: every level counts once.
        stats.leq = 10.0 * std::log10(plainEnergy / stats.levelCount);
        for (LevelTime& lt : buffer_) {
            lt.seconds = 1.0f;
        }
        totalSeconds = double(buffer_.size());
    }

    // Percentiles, from the highest share of time down, each search going on from the last.
    const double slack = totalSeconds * 1e-9;
    Selected found;
    float* const percentiles[] = {&stats.l10, &stats.l50, &stats.l90};
    const double shares[] = {0.10, 0.50, 0.90};
    for (int k = 0; k < 3; ++k) {
        found = selectExceeded(buffer_, found, totalSeconds - found.secondsAbove,
                               shares[k] * totalSeconds, slack);
        *percentiles[k] = buffer_[found.position].level;
    }
    return stats;
}

QString DurationText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        return {};
    }
    const qint64 tenths = qint64(std::llround(std::min(seconds, 1e15) * 10.0));
    const qint64 wholeSeconds = tenths / 10;
    const QLocale locale;
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(wholeSeconds / 3600)
        .arg(wholeSeconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(wholeSeconds % 60, 2, 10, QLatin1Char('0'))
        .arg(locale.decimalPoint())
        .arg(tenths % 10);
}

NoiseStatisticsTexts DescribeNoiseStatistics(const NoiseStatistics& stats) {
    NoiseStatisticsTexts texts;
    const auto level = [](double value) {
        return std::isfinite(value) ? levelText(value) : QString();
    };
    texts.duration = DurationText(stats.durationSeconds);
    if (!stats.hasLevels) {
        return texts;
    }
    texts.leq = level(stats.leq);
    texts.lmax = level(stats.lmax);
    texts.lmaxTime = dateTimeText(stats.lmaxTime);
    texts.lmin = level(stats.lmin);
    texts.lminTime = dateTimeText(stats.lminTime);
    texts.l10 = level(stats.l10);
    texts.l50 = level(stats.l50);
    texts.l90 = level(stats.l90);
    if (stats.hasSel) {
        texts.sel = level(stats.sel);
    }
    texts.timeAbove = DurationText(stats.secondsAbove);
    return texts;
}

namespace {

void appendNoiseLines(QString& out, const NoiseStatistics& stats, const QString& suffix) {
    const NoiseStatisticsTexts t = DescribeNoiseStatistics(stats);
    const QString lf = QStringLiteral("\n");
    const auto dB = [](const QString& text) {
        return text.isEmpty() ? text : text + QStringLiteral("dB");
    };
    const auto at = [](const QString& time) {
        return time.isEmpty() ? time : QStringLiteral("@") + time;
    };
    out += QStringLiteral("Leq") + suffix + QStringLiteral(":") + dB(t.leq) + lf;
    out += QStringLiteral("Lmax") + suffix + QStringLiteral(":") + dB(t.lmax) + at(t.lmaxTime) + lf;
    out += QStringLiteral("Lmin") + suffix + QStringLiteral(":") + dB(t.lmin) + at(t.lminTime) + lf;
    out += QStringLiteral("L10") + suffix + QStringLiteral(":") + dB(t.l10) + lf;
    out += QStringLiteral("L50") + suffix + QStringLiteral(":") + dB(t.l50) + lf;
    out += QStringLiteral("L90") + suffix + QStringLiteral(":") + dB(t.l90) + lf;
    out += QStringLiteral("SEL") + suffix + QStringLiteral(":") + dB(t.sel) + lf;
    out += QStringLiteral("Duration") + suffix + QStringLiteral(":") + t.duration + lf;
    out += QStringLiteral("Time Above ") + levelText(stats.thresholdDb) + QStringLiteral("dB") +
           suffix + QStringLiteral(":") + t.timeAbove + lf;
}

} // namespace

QString BuildNoiseStatisticExport(const NoiseStatistics& whole, const NoiseStatistics& between) {
    QString out;
    appendNoiseLines(out, whole, QString());
    appendNoiseLines(out, between, QStringLiteral(" Between A and B"));
    return out;
}

} // namespace kor57
