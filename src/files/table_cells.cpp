#include "files/table_cells.h"

#include "files/graph_text_format.h"
#include "platform/text_formats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kor57 {

namespace {

constexpr double kMsPerDay = 86'400'000.0;

// The cells are read alike from UTF-16 text and from the bytes of an ASCII or Latin-1 line:
// each code unit is taken for the character of its value.
template <typename Char> struct Cell {
    const Char* begin = nullptr;
    const Char* end = nullptr;
    qsizetype size() const { return end - begin; }
    bool isEmpty() const { return begin == end; }
    bool contains(char16_t c) const { return std::find(begin, end, Char(c)) != end; }
    QString toString() const {
        if constexpr (sizeof(Char) == 1) {
            return QString::fromLatin1(reinterpret_cast<const char*>(begin), size());
        } else {
            return QString(reinterpret_cast<const QChar*>(begin), size());
        }
    }
};

Cell<char16_t> cellOf(QStringView text) {
    return {text.utf16(), text.utf16() + text.size()};
}
Cell<uchar> cellOf(QLatin1StringView text) {
    const auto* begin = reinterpret_cast<const uchar*>(text.data());
    return {begin, begin + text.size()};
}

[[gnu::always_inline]] inline bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || (c > 0x7F && QChar::isSpace(c)) || (c >= 0x0A && c <= 0x0D);
}

// The text without the blanks around it; the common case (none) costs two comparisons.
template <typename Char> [[gnu::always_inline]] inline Cell<Char> trimmed(Cell<Char> text) {
    while (text.begin != text.end && isBlank(*text.begin)) {
        ++text.begin;
    }
    while (text.begin != text.end && isBlank(text.end[-1])) {
        --text.end;
    }
    return text;
}

// "h:m:s" or "h:m:s.f" with one or two digits each and one to three digits of milliseconds:
// the times this program writes (with a decimal comma before the milliseconds in semicolon-
// separated files). Anything else goes to the general time reader.
template <typename Char>
[[gnu::always_inline]] inline std::optional<int> readWrittenTime(Cell<Char> text) {
    // "hh:mm:ss.mmm", as every line this program writes has it, without a branch per digit.
    if (text.size() == 12) {
        const Char* t = text.begin;
        auto digit = [t](int i) { return unsigned(t[i]) - unsigned(u'0'); };
        const bool shaped =
            t[2] == Char(':') && t[5] == Char(':') && (t[8] == Char('.') || t[8] == Char(','));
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
    const Char* at = text.begin;
    const Char* const end = text.end;
    int parts[4] = {0, 0, 0, 0};
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at == end && part == 3) {
                break;
            }
            const char16_t mark = at == end ? u'\0' : char16_t(*at++);
            if (part == 3 ? (mark != u'.' && mark != u',') : mark != u':') {
                return std::nullopt;
            }
        }
        const int maxDigits = part == 3 ? 3 : 2;
        int digits = 0;
        int value = 0;
        while (at != end && *at >= Char('0') && *at <= Char('9')) {
            if (++digits > maxDigits) {
                return std::nullopt;
            }
            value = value * 10 + (*at++ - Char('0'));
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
template <typename Char>
[[gnu::always_inline]] inline std::optional<double> timeFraction(Cell<Char> text) {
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

// Whether size bytes are the same, without a call for the 8 to 16 bytes of a date: its first
// and its last eight (which may overlap) compared as two numbers.
[[gnu::always_inline]] inline bool sameBytes(const void* a, const void* b, std::size_t size) {
    if (size < 8 || size > 16) {
        return std::memcmp(a, b, size) == 0;
    }
    const auto eight = [](const void* p, std::size_t at) {
        std::uint64_t v;
        std::memcpy(&v, static_cast<const char*>(p) + at, 8);
        return v;
    };
    return ((eight(a, 0) ^ eight(b, 0)) | (eight(a, size - 8) ^ eight(b, size - 8))) == 0;
}

DateTime combine(double day, double fraction) {
    return day < 0 ? day - fraction : day + fraction;
}

} // namespace

template <typename Char>
std::optional<DateTime> TableDateTimeReader::readCells(const Char* dateBegin, const Char* dateEnd,
                                                       const Char* timeBegin, const Char* timeEnd) {
    const Cell<Char> date = trimmed(Cell<Char>{dateBegin, dateEnd});
    const Cell<Char> time = trimmed(Cell<Char>{timeBegin, timeEnd});
    bool sameDate = false;
    if constexpr (sizeof(Char) == 1) {
        // The bytes of the last date, when it was read from bytes: one comparison.
        sameDate = date.size() == dateBytesSize_ &&
                   sameBytes(date.begin, dateBytes_.data(), std::size_t(date.size()));
    }
    sameDate = sameDate || ((haveDate_ || noDate_) && date.size() == dateText_.size() &&
                            std::equal(date.begin, date.end, dateText_.utf16(),
                                       [](Char a, char16_t b) { return char16_t(a) == b; }));
    if (!sameDate) {
        dateText_ = date.toString();
        dateBytesSize_ = -1;
        if constexpr (sizeof(Char) == 1) {
            if (date.size() <= qsizetype(dateBytes_.size())) {
                std::memcpy(dateBytes_.data(), date.begin, size_t(date.size()));
                dateBytesSize_ = date.size();
            }
        }
        const std::optional<DateTime> parsed =
            order_ ? ReadNumericDate(dateText_, *order_) : parseShortDate(dateText_);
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

std::optional<DateTime> TableDateTimeReader::read(QStringView dateCell, QStringView timeCell) {
    const Cell<char16_t> date = cellOf(dateCell);
    const Cell<char16_t> time = cellOf(timeCell);
    return readCells(date.begin, date.end, time.begin, time.end);
}

std::optional<DateTime> TableDateTimeReader::read(QLatin1StringView dateCell,
                                                  QLatin1StringView timeCell) {
    const Cell<uchar> date = cellOf(dateCell);
    const Cell<uchar> time = cellOf(timeCell);
    return readCells(date.begin, date.end, time.begin, time.end);
}

TableLevelReader::TableLevelReader(const QLocale& locale)
    : locale_(locale), decimalPoint_(locale.decimalPoint().at(0).unicode()) {}

template <typename Char>
std::optional<float> TableLevelReader::readCell(const Char* begin, const Char* end) const {
    const Cell<Char> text = trimmed(Cell<Char>{begin, end});
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const Char* at = text.begin;
    const Char* const last = text.end;
    const bool negative = at != last && *at == Char('-');
    at += negative ? 1 : 0;
    qint64 mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool inFraction = false;
    bool simple = at != last;
    for (; simple && at != last; ++at) {
        const char16_t c = char16_t(*at);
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

std::optional<float> TableLevelReader::read(QStringView cell) const {
    const Cell<char16_t> text = cellOf(cell);
    return readCell(text.begin, text.end);
}

std::optional<float> TableLevelReader::read(QLatin1StringView cell) const {
    const Cell<uchar> text = cellOf(cell);
    return readCell(text.begin, text.end);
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
