#include "files/date_forms.h"
#include "files/table_cells.h"

#include "platform/date_time.h"
#include "support/test_environment.h"

#include <QDate>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

DateTime day(int y, int m, int d) {
    return combineDateTime(QDate(y, m, d), QTime(0, 0));
}

TEST(NumericDate, ReadsTheThreeOrdersAndRefusesWhatIsNoDate) {
    using enum DateOrder;
    struct Case {
        const char* text;
        DateOrder order;
        std::optional<DateTime> expected;
    } const cases[] = {
        {"13/12/2026", DayMonthYear, day(2026, 12, 13)},
        {"12/13/2026", MonthDayYear, day(2026, 12, 13)},
        {" 5.6.26 ", DayMonthYear, day(2026, 6, 5)},
        {"5-6-2026", MonthDayYear, day(2026, 5, 6)},
        {"2026-12-13", DayMonthYear, day(2026, 12, 13)}, // a year first is never day first
        {"2026/12/13", YearMonthDay, day(2026, 12, 13)},
        {"13/12/2026", MonthDayYear, std::nullopt}, // no 13th month
        {"29/02/2026", DayMonthYear, std::nullopt}, // no such day
        {"29/02/2028", DayMonthYear, day(2028, 2, 29)},
        {"13/12/2026", YearMonthDay, std::nullopt},
        {"13/12-2026", DayMonthYear, std::nullopt}, // two separators
        {"13/12/026", DayMonthYear, std::nullopt},  // a three-digit year
        {"123/12/2026", DayMonthYear, std::nullopt},
        {"13/12/2026x", DayMonthYear, std::nullopt},
        {"13/12", DayMonthYear, std::nullopt},
        {"", DayMonthYear, std::nullopt},
        {"Dec 13 2026", DayMonthYear, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadNumericDate(QString::fromLatin1(c.text), c.order), c.expected);
    }
}

TEST(DateFormChoice, TriesOtherFormsOnlyWhenTheLocaleFailsAndNeverGuessesTheOrder) {
    using enum DateOrder;
    using Outcome = DateFormChoice::Outcome;
    struct Case {
        QLocale locale;
        const char* firstDate;
        std::optional<DateOrder> asked;
        Outcome outcome;
        DateOrder order; // for Other
    } const cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "13/12/2026", {}, Outcome::Locale, {}},
        // A file written under en_US read under en_GB, and the other way round.
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         "12/13/2026",
         {},
         Outcome::Other,
         MonthDayYear},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         "13/12/2026",
         {},
         Outcome::Other,
         DayMonthYear},
        {QLocale(QLocale::German, QLocale::Germany),
         "2026-12-13",
         {},
         Outcome::Other,
         YearMonthDay},
        // Both orders read it: asked for, or refused.
        {QLocale(QLocale::German, QLocale::Germany), "05/06/2026", {}, Outcome::Ambiguous, {}},
        {QLocale(QLocale::German, QLocale::Germany), "05/06/2026", MonthDayYear, Outcome::Other,
         MonthDayYear},
        // The same day either way is no question.
        {QLocale(QLocale::German, QLocale::Germany),
         "06/06/2026",
         {},
         Outcome::Other,
         DayMonthYear},
        // An order asked for comes before the locale's own form.
        {QLocale(QLocale::English, QLocale::UnitedStates), "05/06/2026", DayMonthYear,
         Outcome::Other, DayMonthYear},
        {QLocale(QLocale::English, QLocale::UnitedStates), "05/06/2026", {}, Outcome::Locale, {}},
        // An order that does not read the date leaves the choice to the rest.
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         "13/12/2026",
         MonthDayYear,
         Outcome::Locale,
         {}},
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         "13/13/2026",
         {},
         Outcome::Unreadable,
         {}},
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         "2026-02-30",
         {},
         Outcome::Unreadable,
         {}},
        {QLocale(QLocale::English, QLocale::UnitedKingdom),
         "yesterday",
         {},
         Outcome::Unreadable,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.firstDate);
        const test::LocaleScope scope(c.locale);
        const DateFormChoice choice = ChooseDateForm(QString::fromLatin1(c.firstDate), c.asked);
        EXPECT_EQ(choice.outcome, c.outcome) << choice.note.toStdString();
        if (c.outcome == Outcome::Other) {
            EXPECT_EQ(choice.order, c.order);
            // The user is told which form was used.
            EXPECT_TRUE(choice.note.contains(DateOrderName(c.order))) << choice.note.toStdString();
        }
        if (c.outcome == Outcome::Locale) {
            EXPECT_EQ(choice.note, QString());
        } else if (!c.asked) {
            EXPECT_TRUE(choice.note.contains(QString::fromLatin1(c.firstDate)))
                << choice.note.toStdString();
        }
    }
}

// Rows read one after another: a date that did not read stays unread when it comes again, the
// next date reads; dates of a given order are read in it alone, never in the locale's form.
TEST(TableDateTimes, ReadInTheLocaleOrInTheGivenOrderAlone) {
    constexpr double kAt = (9 * 3600 + 5 * 60 + 7) / 86400.0;
    struct Row {
        const char* date;
        const char* time;
        std::optional<DateTime> expected;
    };
    const std::pair<std::optional<DateOrder>, std::vector<Row>> cases[] = {
        {std::nullopt,
         {{"13/12/2026", "09:05:07", std::nullopt},
          {"13/12/2026", "09:05:07", std::nullopt},
          {"12/13/2026", "09:05:07", day(2026, 12, 13) + kAt},
          {"12/13/2026 9:05:07 AM", "", day(2026, 12, 13) + kAt}}},
        {DateOrder::DayMonthYear,
         {{"13/12/2026", "09:05:07", day(2026, 12, 13) + kAt},
          {"12/25/2026", "09:05:07", std::nullopt},    // en_US would read it
          {"12/13/2026 9:05:07 AM", "", std::nullopt}, // nor this
          {"14/12/26", "09:05:07", day(2026, 12, 14) + kAt}}},
    };
    for (const auto& [order, rows] : cases) {
        TableDateTimeReader reader(order);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.date) + " | " + row.time);
            const std::optional<DateTime> x =
                reader.read(QString::fromLatin1(row.date), QString::fromLatin1(row.time));
            ASSERT_EQ(x.has_value(), row.expected.has_value());
            if (x) {
                EXPECT_NEAR(*x, *row.expected, 1e-9);
            }
        }
    }
}

} // namespace
} // namespace kor57
