#pragma once

#include "platform/clock.h"

#include <QByteArrayView>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace kor57 {

// Every text the program makes of a level, a date or a time, and reads back, follows the
// user's locale (QLocale(), the default locale) as it stands when the text is made.

// A level in fixed-point notation with one decimal and at most 7 significant digits, with the
// locale's decimal separator, no group separator and ASCII digits: 65.27 gives "65.3" ("65,3"
// under a comma locale). The tenths are rounded from the exact binary value of the number,
// halves away from zero: 0.35 is held a little below 0.35 and gives "0.3", as 65.35f gives
// "65.3"; 0.25 is exact and gives "0.3", -0.25 "-0.3". A level that rounds to zero has no
// sign. From a million on the level is rounded to whole decibels ("1234568.0"), and what
// would need more than seven digits before the point has an exponent ("1.234568e+07").
QString levelText(double level, const QLocale& locale = QLocale());
// The same followed by the unit, without a blank: "65.3dB".
QString levelTextWithUnit(double level);

// Ten times a level's magnitude below a million, rounded to a whole number from its exact value,
// halves upwards: the digits levelText writes for it, the last of them the tenths. The product
// itself is rounded: 0.35 is held as 0.34999999999999997780, and ten times that comes out as
// exactly 3.5 although the true product lies below it. So the rounding error of the product is
// worked out too: 8a and 2a are exact, and the error of the sum of two doubles, the larger
// first, is exactly 2a - (p - 8a).
inline std::uint32_t roundedLevelTenths(double magnitude) {
    const double eight = magnitude * 8.0;
    const double two = magnitude * 2.0;
    const double product = eight + two;
    const double error = two - (product - eight);           // the exact product is product + error
    const auto whole = static_cast<std::uint32_t>(product); // the product is below 10^7
    const double fraction = product - whole;                // exact
    const bool up = fraction > 0.5 || (fraction == 0.5 && error >= 0.0);
    return whole + (up ? 1 : 0);
}

// The room writeLevelText needs besides the decimal separator.
inline constexpr qsizetype LevelTextMaxBytes = 32;
// Writes the text of levelText as UTF-8 at `at`, with the decimal separator given as UTF-8
// bytes, and returns the end: for writers of many levels that build their lines as bytes.
char* writeLevelText(char* at, double level, QByteArrayView decimalPoint);

// Reads a level written by levelText (surrounding blanks and a trailing "dB" are allowed).
// Group separators are refused so that "1,5" is never read as 15 under a point locale.
std::optional<double> parseLevelText(const QString& text);

// The locale's short date format, its year always written with four digits
// ("M/d/yyyy" for en_US, "dd.MM.yyyy" for de_DE).
QString shortDateFormat(const QLocale& locale = QLocale());
// The locale's long time format without any time-zone part ("h:mm:ss AP" for en_US,
// "HH:mm:ss" for de_DE).
QString longTimeFormat(const QLocale& locale = QLocale());

// The date of a date-time in the short date format.
QString shortDateText(DateTime value, const QLocale& locale = QLocale());
// The time of day of a date-time in the long time format.
QString longTimeText(DateTime value);
// Short date, one blank, long time: "3/15/2009 9:05:07 AM".
QString dateTimeText(DateTime value, const QLocale& locale = QLocale());
// The time of day as "hh:mm:ss" with two digits each and colons, whatever the locale.
QString clockTimeText(DateTime value);

// Reading back. Each returns nothing for a text that is not a valid date or time.
// A date in the short date format (a two-digit year is taken in 2000-2099); gives midnight.
std::optional<DateTime> parseShortDate(const QString& text);
// A time of day in the long time format, or as hours and minutes with optional seconds and
// milliseconds in 24-hour or AM/PM form; gives the fraction of the day.
std::optional<DateTime> parseTimeText(const QString& text);
// A date, optionally followed by a blank and a time of day, as dateTimeText writes them.
std::optional<DateTime> parseDateTimeText(const QString& text);

} // namespace kor57
