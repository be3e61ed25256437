/*
 * Chooses and applies a numeric date order for list files. splitNumericDate breaks text into three
 * digit runs and records each run's length. readParts uses those lengths and an order to build a
 * calendar date. ChooseDateForm tries, in turn, an order asked for, the locale's short form, a
 * four-digit year first, and then day-first against month-first. It reports which form was used,
 * or why none fits.
 */
#include "files/date_forms.h"

#include "platform/date_time.h"
#include "platform/text_formats.h"

#include <QDate>
#include <QLocale>

namespace kor57 {

namespace {

struct NumericParts {
    // digits counts leading zeros too, so "05" has 2 digits; readParts relies on these counts to
    // tell a year from a day or month.
    int value[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
};

// Three runs of one to four digits with one separator, the same twice.
std::optional<NumericParts> splitNumericDate(QStringView text) {
    text = text.trimmed();
    NumericParts parts;
    // The first separator met fixes it, and the second must match: "13/12.2026" is refused.
    char16_t separator = 0;
    qsizetype at = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (at == text.size()) {
                return std::nullopt;
            }
            const char16_t c = text[at].unicode();
            if (part == 1 && (c == u'/' || c == u'.' || c == u'-')) {
                separator = c;
            } else if (c != separator) {
                return std::nullopt;
            }
            ++at;
        }
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            // More than four digits refuses the text, which also keeps each value below 10000.
            if (++parts.digits[part] > 4) {
                return std::nullopt;
            }
            parts.value[part] = parts.value[part] * 10 + (text[at].unicode() - u'0');
            ++at;
        }
        if (parts.digits[part] == 0) {
            return std::nullopt;
        }
    }
    // Anything after the third run refuses the text, for example "13/12/2026x".
    if (at != text.size()) {
        return std::nullopt;
    }
    return parts;
}

std::optional<DateTime> dateOf(int year, int month, int day) {
    if (!QDate::isValid(year, month, day)) {
        return std::nullopt;
    }
    return combineDateTime(QDate(year, month, day), QTime(0, 0));
}

std::optional<DateTime> readParts(const NumericParts& p, DateOrder order) {
    // A four-digit first run is always read as year-month-day, whatever order was asked:
    // "2026-12-13" gives 13 December 2026.
    if (p.digits[0] == 4) {
        // A year first is always followed by month and day.
        if (p.digits[1] > 2 || p.digits[2] > 2) {
            return std::nullopt;
        }
        return dateOf(p.value[0], p.value[1], p.value[2]);
    }
    // When year-month-day is asked but the first run is not a four-digit year, nothing is read.
    // Otherwise the year must have 2 or 4 digits, so "1/2/123" fails.
    if (order == DateOrder::YearMonthDay || p.digits[0] > 2 || p.digits[1] > 2 ||
        (p.digits[2] != 2 && p.digits[2] != 4)) {
        return std::nullopt;
    }
    // "12.13.26" read month first gives year 2026, month 12, day 13.
    const int year = p.digits[2] == 2 ? 2000 + p.value[2] : p.value[2];
    return order == DateOrder::DayMonthYear ? dateOf(year, p.value[1], p.value[0])
                                            : dateOf(year, p.value[0], p.value[1]);
}

QString quoted(QStringView text) {
    return u'"' + text.trimmed().toString() + u'"';
}

} // namespace

QString DateOrderName(DateOrder order) {
    switch (order) {
    case DateOrder::DayMonthYear:
        return QStringLiteral("day/month/year");
    case DateOrder::MonthDayYear:
        return QStringLiteral("month/day/year");
    case DateOrder::YearMonthDay:
        break;
    }
    return QStringLiteral("year-month-day");
}

std::optional<DateTime> ReadNumericDate(QStringView text, DateOrder order) {
    const std::optional<NumericParts> parts = splitNumericDate(text);
    return parts ? readParts(*parts, order) : std::nullopt;
}

DateFormChoice ChooseDateForm(QStringView firstDate, std::optional<DateOrder> asked) {
    using Outcome = DateFormChoice::Outcome;
    const std::optional<NumericParts> parts = splitNumericDate(firstDate);
    // An order asked for wins only when it reads the date. A four-digit year first is still
    // reported as year-month-day.
    if (asked && parts && readParts(*parts, *asked)) {
        const DateOrder order = parts->digits[0] == 4 ? DateOrder::YearMonthDay : *asked;
        return {Outcome::Other, order,
                QStringLiteral("Dates were read as %1, as asked.").arg(DateOrderName(order))};
    }
    if (parseShortDate(firstDate.toString())) {
        return {Outcome::Locale, DateOrder::DayMonthYear, QString()};
    }
    const QString why = QStringLiteral("the date of row 1, %1, is not in the form of this "
                                       "computer's settings (%2)")
                            .arg(quoted(firstDate), shortDateFormat(QLocale()));
    if (!parts) {
        return {Outcome::Unreadable, DateOrder::DayMonthYear,
                QStringLiteral("%1 nor in another form of date.").arg(why)};
    }
    if (parts->digits[0] == 4) {
        if (!readParts(*parts, DateOrder::YearMonthDay)) {
            return {Outcome::Unreadable, DateOrder::YearMonthDay,
                    QStringLiteral("%1 and no day of the calendar.").arg(why)};
        }
        return {Outcome::Other, DateOrder::YearMonthDay,
                QStringLiteral("Dates were read as year-month-day: %1.").arg(why)};
    }
    // "05/06/2026" reads as 5 June and as 6 May, which is Ambiguous. "06/06/2026" gives the same
    // day both ways and falls through. "13/12/2026" is read day-first only.
    const std::optional<DateTime> dayFirst = readParts(*parts, DateOrder::DayMonthYear);
    const std::optional<DateTime> monthFirst = readParts(*parts, DateOrder::MonthDayYear);
    if (dayFirst && monthFirst && *dayFirst != *monthFirst) {
        return {Outcome::Ambiguous, DateOrder::DayMonthYear,
                QStringLiteral("%1, and it reads both as day/month/year and as month/day/year.")
                    .arg(why)};
    }
    if (dayFirst || monthFirst) {
        // When both orders read the same day, day-first is the one named.
        const DateOrder order = dayFirst ? DateOrder::DayMonthYear : DateOrder::MonthDayYear;
        return {Outcome::Other, order,
                QStringLiteral("Dates were read as %1: %2.").arg(DateOrderName(order), why)};
    }
    return {Outcome::Unreadable, DateOrder::DayMonthYear,
            QStringLiteral("%1 nor in another form of date.").arg(why)};
}

} // namespace kor57
