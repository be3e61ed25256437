#include "files/table_graph.h"

#include "files/graph_text_format.h"
#include "platform/date_time.h"
#include "platform/text_formats.h"

#include <algorithm>
#include <cmath>

namespace kor57 {

namespace {

constexpr double kMsPerDay = 86'400'000.0;

[[gnu::always_inline]] inline bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || (c > 0x7F && QChar::isSpace(c)) || (c >= 0x0A && c <= 0x0D);
}

// The text without the blanks around it; the common case (none) costs two comparisons.
[[gnu::always_inline]] inline QStringView trimmedView(QStringView text) {
    const char16_t* begin = text.utf16();
    const char16_t* end = begin + text.size();
    while (begin != end && isBlank(*begin)) {
        ++begin;
    }
    while (begin != end && isBlank(end[-1])) {
        --end;
    }
    return QStringView(begin, end);
}

// "h:m:s" or "h:m:s.f" with one or two digits each and one to three digits of milliseconds:
// the times this program writes. Anything else goes to the general time reader.
[[gnu::always_inline]] inline std::optional<int> readWrittenTime(QStringView text) {
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    int parts[4] = {0, 0, 0, 0};
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at == end && part == 3) {
                break;
            }
            if (at == end || *at++ != (part == 3 ? u'.' : u':')) {
                return std::nullopt;
            }
        }
        const int maxDigits = part == 3 ? 3 : 2;
        int digits = 0;
        int value = 0;
        while (at != end && *at >= u'0' && *at <= u'9') {
            if (++digits > maxDigits) {
                return std::nullopt;
            }
            value = value * 10 + (*at++ - u'0');
        }
        if (digits == 0) {
            return std::nullopt;
        }
        parts[part] = value;
    }
    if (at != end || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) {
        return std::nullopt;
    }
    return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3];
}

// The milliseconds of the day a time text names.
[[gnu::always_inline]] inline std::optional<double> timeFraction(QStringView text) {
    if (const std::optional<int> ms = readWrittenTime(text)) {
        // A product rather than a quotient: the same millisecond, at a fraction of the cost.
        return double(*ms) * (1.0 / kMsPerDay);
    }
    const std::optional<DateTime> time = parseTimeText(text.toString());
    if (!time) {
        return std::nullopt;
    }
    return std::fabs(*time - std::trunc(*time));
}

DateTime combine(double day, double fraction) {
    return day < 0 ? day - fraction : day + fraction;
}

// Reads the rows' dates and times; the rows of a table share few dates, so the last date read
// is kept with its text.
class DateTimeReader {
public:
    [[gnu::always_inline]] std::optional<DateTime> read(QStringView dateCell,
                                                        QStringView timeCell) {
        const QStringView date = trimmedView(dateCell);
        const QStringView time = trimmedView(timeCell);
        std::optional<double> day;
        if (haveDate_ && date.size() == dateText_.size() &&
            std::equal(date.begin(), date.end(), dateText_.constBegin())) {
            day = day_;
        } else if (const std::optional<DateTime> parsed = parseShortDate(date.toString())) {
            dateText_ = date.toString();
            day_ = std::trunc(*parsed);
            haveDate_ = true;
            day = day_;
        }
        if (day) {
            if (const std::optional<double> fraction = timeFraction(time)) {
                return combine(*day, *fraction);
            }
        }
        // A date and time in one of the other forms the program reads.
        return parseDateTimeText(date.toString() + u' ' + time.toString());
    }

private:
    QString dateText_;
    double day_ = 0.0;
    bool haveDate_ = false;
};

// Levels as this program writes them, optionally signed, with the locale's decimal separator:
// read exactly as the general number reader would read them, without its cost.
class LevelReader {
public:
    explicit LevelReader(const QLocale& locale)
        : locale_(locale), decimalPoint_(locale.decimalPoint().at(0).unicode()) {}

    [[gnu::always_inline]] std::optional<float> read(QStringView cell) const {
        const QStringView text = trimmedView(cell);
        const char16_t* at = text.utf16();
        const char16_t* const end = at + text.size();
        const bool negative = at != end && *at == u'-';
        at += negative ? 1 : 0;
        qint64 mantissa = 0;
        int digits = 0;
        int decimals = 0;
        bool inFraction = false;
        bool simple = at != end;
        for (; simple && at != end; ++at) {
            const char16_t c = *at;
            if (c >= u'0' && c <= u'9') {
                if (++digits <= 15) {
                    mantissa = mantissa * 10 + (c - u'0');
                }
                decimals += inFraction ? 1 : 0;
            } else if (c == decimalPoint_ && !inFraction) {
                inFraction = true;
            } else {
                simple = false;
            }
        }
        // Up to 15 digits in all are exact in a double and so is 10^decimals: their quotient is
        // the correctly rounded value, the same the general reader gives.
        if (simple && digits > 0 && digits <= 15) {
            static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            const double value = double(mantissa) / kPowers[decimals];
            return float(negative ? -value : value);
        }
        double value = 0.0;
        if (!ReadLocaleFloat(text.toString(), value, locale_)) {
            return std::nullopt;
        }
        return float(value);
    }

private:
    const QLocale& locale_;
    char16_t decimalPoint_;
};

} // namespace

std::optional<DateTime> ReadTableDateTime(QStringView date, QStringView time) {
    DateTimeReader reader;
    return reader.read(date, time);
}

std::optional<float> ReadTableLevel(QStringView level, const QLocale& locale) {
    return LevelReader(locale).read(level);
}

std::optional<TableGraphPlan> PlanTableGraph(const ListTableModel& table, QString* error) {
    auto fail = [&](const QString& text) -> std::optional<TableGraphPlan> {
        if (error != nullptr) {
            *error = text;
        }
        return std::nullopt;
    };
    const int n = table.rows();
    if (n == 0 || trimmedView(table.cell(0, 1)).isEmpty()) {
        return fail(QString::fromUtf16(NoDataToGraphMessage));
    }
    if (n > ChartModel::MaxSlots / 2) {
        return fail(QStringLiteral("The list has too many rows for a graph."));
    }
    DateTime ends[2] = {0.0, 0.0};
    const int rows[2] = {0, n - 1};
    for (int e = 0; e < 2; ++e) {
        const QStringView date = table.cell(rows[e], 1);
        const QStringView time = table.cell(rows[e], 2);
        const std::optional<DateTime> x = ReadTableDateTime(date, time);
        if (!x) {
            const QString text = date.toString() + u' ' + time.toString();
            return fail(QStringLiteral("'%1' is not a valid date and time (row %2)")
                            .arg(text.trimmed())
                            .arg(rows[e] + 1));
        }
        ends[e] = *x;
    }
    TableGraphPlan plan;
    plan.setup.subsets = table.hasSecondLevel() ? 2 : 1;
    plan.setup.maxY = 130.0f;
    plan.setup.minY = 30.0f;
    plan.setup.minX = ends[0];
    plan.setup.maxX = ends[1];
    plan.setup.points = n;
    return plan;
}

bool FillTableGraph(const ListTableModel& table, ChartModel& chart,
                    const TableGraphProgress& progress) {
    const int n = std::min(table.rows(), chart.points());
    const bool twoLevels = chart.subsets() >= 2 && table.hasSecondLevel();
    const QLocale locale;
    DateTimeReader times;
    const LevelReader levels(locale);
    if (twoLevels) {
        chart.setSubsetLabel(0, QStringLiteral("SPL"));
        chart.setSubsetLabel(1, QStringLiteral("Leq"));
        chart.setSubsetColor(0, PEargb(255, 0, 0, 0));
        chart.setSubsetColor(1, PEargb(255, 255, 0, 0));
    }
    // The slots of rows that do not read keep the values the set-up gave them: no point.
    for (int i = 0; i < n; ++i) {
        if (const std::optional<DateTime> t = times.read(table.cell(i, 1), table.cell(i, 2))) {
            chart.setXDataII(0, i, *t);
            if (const std::optional<float> level = levels.read(table.cell(i, 3))) {
                chart.setYData(0, i, *level);
            }
            if (twoLevels) {
                chart.setXDataII(1, i, *t);
                if (const std::optional<float> level = levels.read(table.cell(i, 4))) {
                    chart.setYData(1, i, *level);
                }
            }
        }
        if (progress.rowDone) {
            progress.rowDone(i + 1);
        }
        if (progress.cancelRequested != nullptr && *progress.cancelRequested) {
            return false;
        }
    }
    return true;
}

bool GraphListTable(const ListTableModel& table, ChartModel& chart, const QString& templatePath,
                    QString* error) {
    const std::optional<TableGraphPlan> plan = PlanTableGraph(table, error);
    if (!plan || !PrepareChart(chart, plan->setup, templatePath, error)) {
        return false;
    }
    FillTableGraph(table, chart);
    return true;
}

} // namespace kor57
