#include "files/table_graph.h"

#include "files/graph_text_format.h"
#include "platform/date_time.h"
#include "platform/text_formats.h"

#include <cmath>
#include <vector>

namespace kor57 {

namespace {

constexpr double kMsPerDay = 86'400'000.0;

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads 1..maxDigits digits at `at`; false when there are none or more.
bool readNumber(QStringView text, qsizetype& at, int maxDigits, int& value) {
    value = 0;
    int digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        if (++digits > maxDigits) {
            return false;
        }
        value = value * 10 + (text[at].unicode() - u'0');
        ++at;
    }
    return digits > 0;
}

// "h:m:s" or "h:m:s.f" with one or two digits each and one to three digits of milliseconds:
// the times this program writes. Anything else goes to the general time reader.
std::optional<int> readWrittenTime(QStringView text) {
    qsizetype at = 0;
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (!readNumber(text, at, 2, hour) || at >= text.size() || text[at++] != u':' ||
        !readNumber(text, at, 2, minute) || at >= text.size() || text[at++] != u':' ||
        !readNumber(text, at, 2, second)) {
        return std::nullopt;
    }
    if (at < text.size()) {
        if (text[at++] != u'.' || !readNumber(text, at, 3, ms) || at != text.size()) {
            return std::nullopt;
        }
    }
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return ((hour * 60 + minute) * 60 + second) * 1000 + ms;
}

// The milliseconds of the day a time text names.
std::optional<double> timeFraction(QStringView text) {
    if (const std::optional<int> ms = readWrittenTime(text)) {
        return double(*ms) / kMsPerDay;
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
    std::optional<DateTime> read(QStringView dateCell, QStringView timeCell) {
        const QStringView date = dateCell.trimmed();
        const QStringView time = timeCell.trimmed();
        std::optional<double> day;
        if (haveDate_ && date == dateText_) {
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
        : locale_(locale), decimalPoint_(locale.decimalPoint().at(0)) {}

    std::optional<float> read(QStringView cell) const {
        const QStringView text = cell.trimmed();
        qsizetype at = 0;
        const bool negative = at < text.size() && text[at] == u'-';
        if (negative) {
            ++at;
        }
        qint64 mantissa = 0;
        int digits = 0;
        int decimals = 0;
        bool inFraction = false;
        bool simple = at < text.size();
        for (; simple && at < text.size(); ++at) {
            const QChar c = text[at];
            if (isDigit(c)) {
                if (++digits <= 15) {
                    mantissa = mantissa * 10 + (c.unicode() - u'0');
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
    QChar decimalPoint_;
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
    if (n == 0 || table.cell(0, 1).trimmed().isEmpty()) {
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
    const float null = float(chart.nullDataValueY());
    std::vector<double> x(size_t(n), 0.0);
    std::vector<float> y0(size_t(n), null);
    std::vector<float> y1(twoLevels ? size_t(n) : 0, null);

    bool complete = true;
    for (int i = 0; i < n; ++i) {
        if (const std::optional<DateTime> t = times.read(table.cell(i, 1), table.cell(i, 2))) {
            x[size_t(i)] = *t;
            if (const std::optional<float> level = levels.read(table.cell(i, 3))) {
                y0[size_t(i)] = *level;
            }
            if (twoLevels) {
                if (const std::optional<float> level = levels.read(table.cell(i, 4))) {
                    y1[size_t(i)] = *level;
                }
            }
        }
        if (progress.rowDone) {
            progress.rowDone(i + 1);
        }
        if (progress.cancelRequested != nullptr && *progress.cancelRequested) {
            complete = false;
            break;
        }
    }
    chart.copySubsetX(0, x.data(), n);
    chart.copySubsetY(0, y0.data(), n);
    if (twoLevels) {
        chart.copySubsetX(1, x.data(), n);
        chart.copySubsetY(1, y1.data(), n);
        chart.setSubsetLabel(0, QStringLiteral("SPL"));
        chart.setSubsetLabel(1, QStringLiteral("Leq"));
        chart.setSubsetColor(0, PEargb(255, 0, 0, 0));
        chart.setSubsetColor(1, PEargb(255, 255, 0, 0));
    }
    return complete;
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
