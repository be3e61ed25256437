#pragma once

#include "platform/clock.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace kor57 {

// The dates of a list file are read in the short date form of the user's locale. A file written
// under another locale (or read on a machine whose locale is "C") holds its dates in another
// form; these choose that form from the file's first date and read the dates in it.

// The order of day, month and year in a date written with numbers.
enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// "day/month/year", "month/day/year" or "year-month-day", for messages.
QString DateOrderName(DateOrder order);

// A date of three numbers with the same separator between them, one of '/', '.' or '-': a
// four-digit year, month and day ("2026-12-13") whatever the order asked for; otherwise day and
// month in the order asked for, then a year of four digits or of two (taken in 2000-2099), as
// "13/12/2026" or "12.13.26". Blanks around the text are ignored. Gives midnight of that day;
// nothing for any other text or for a day the calendar does not have.
std::optional<DateTime> ReadNumericDate(QStringView text, DateOrder order);

// How the dates of a file are to be read.
struct DateFormChoice {
    enum class Outcome {
        Locale,     // in the short date form of the user's locale
        Other,      // in `order`, with the note saying so
        Ambiguous,  // both day/month/year and month/day/year read the first date: ask
        Unreadable, // no form reads the first date
    };
    Outcome outcome = Outcome::Unreadable;
    DateOrder order = DateOrder::DayMonthYear;
    // Other: which form was used and why. Ambiguous and Unreadable: what is wrong.
    QString note;
};

// Chooses the form from the first row's date. The locale's own form comes first; when it does
// not read the date, ISO "yyyy-MM-dd" and the numeric forms above do. Day and month are never
// told apart by guessing: when both orders read the date and give different days, the outcome
// is Ambiguous unless `asked` says the order (the user's answer, or an option). An order asked
// for is used whenever it reads the first date, before the locale's own form.
DateFormChoice ChooseDateForm(QStringView firstDate, std::optional<DateOrder> asked = {});

} // namespace kor57
