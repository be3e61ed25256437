#include "files/table_cells.h"

#include "files/graph_text_format.h"
#include "platform/text_formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
// the times this program writes (with a decimal comma before the milliseconds in semicolon-
// separated files). Anything else goes to the general time reader.
[[gnu::always_inline]] inline std::optional<int> readWrittenTime(QStringView text) {
    // "hh:mm:ss.mmm", as every line this program writes has it, without a branch per digit.
    if (text.size() == 12) {
        const char16_t* t = text.utf16();
        auto digit = [t](int i) { return unsigned(t[i]) - unsigned(u'0'); };
        const bool shaped = t[2] == u':' && t[5] == u':' && (t[8] == u'.' || t[8] == u',');
        if (shaped && digit(0) <= 9 && digit(1) <= 9 && digit(3) <= 9 && digit(4) <= 9 &&
            digit(6) <= 9 && digit(7) <= 9 && digit(9) <= 9 && digit(10) <= 9 && digit(11) <= 9) {
            const unsigned h = digit(0) * 10 + digit(1);
            const unsigned m = digit(3) * 10 + digit(4);
            const unsigned sec = digit(6) * 10 + digit(7);
            if (h > 23 || m > 59 || sec > 59) {
                return std::nullopt;
            }
            return int(((h * 60 + m) * 60 + sec) * 1000 + digit(9) * 100 + digit(10) * 10 +
                       digit(11));
        }
    }
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    int parts[4] = {0, 0, 0, 0};
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at == end && part == 3) {
                break;
            }
            const char16_t mark = at == end ? u'\0' : *at++;
            if (part == 3 ? (mark != u'.' && mark != u',') : mark != u':') {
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

// The milliseconds of the day a time text names, as a fraction of the day.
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

} // namespace

std::optional<DateTime> TableDateTimeReader::read(QStringView dateCell, QStringView timeCell) {
    const QStringView date = trimmedView(dateCell);
    const QStringView time = trimmedView(timeCell);
    const bool sameDate =
        (haveDate_ || noDate_) && date.size() == dateText_.size() &&
        std::memcmp(date.utf16(), dateText_.utf16(), size_t(date.size()) * sizeof(char16_t)) == 0;
    if (!sameDate) {
        const std::optional<DateTime> parsed =
            order_ ? ReadNumericDate(date, *order_) : parseShortDate(date.toString());
        dateText_ = date.toString();
        haveDate_ = parsed.has_value();
        noDate_ = !haveDate_;
        day_ = parsed ? std::trunc(*parsed) : 0.0;
    }
    if (haveDate_) {
        if (const std::optional<double> fraction = timeFraction(time)) {
            return combine(day_, *fraction);
        }
    }
    // A date and time in one of the other forms the program reads, or a date alone. They are
    // read apart at a blank, so with a time and no blank in either cell they read no better
    // than above; and dates of a given order are read in no other form.
    if (order_ || (!time.isEmpty() && !date.contains(u' ') && !time.contains(u' '))) {
        return std::nullopt;
    }
    return parseDateTimeText(date.toString() + u' ' + time.toString());
}

TableLevelReader::TableLevelReader(const QLocale& locale)
    : locale_(locale), decimalPoint_(locale.decimalPoint().at(0).unicode()) {}

std::optional<float> TableLevelReader::read(QStringView cell) const {
    const QStringView text = trimmedView(cell);
    if (text.isEmpty()) {
        return std::nullopt;
    }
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

std::optional<DateTime> ReadTableDateTime(QStringView date, QStringView time,
                                          std::optional<DateOrder> order) {
    TableDateTimeReader reader(order);
    return reader.read(date, time);
}

std::optional<float> ReadTableLevel(QStringView level, const QLocale& locale) {
    return TableLevelReader(locale).read(level);
}

} // namespace kor57
