/*
 * Tests the locale-dependent texts for sound levels, dates and times, and the parsers that read
 * them back. One parameterised suite runs under US English and German locales. Each row lists what
 * the formatters must write, and the parsers must accept those same texts. Further tests fix the
 * rounding of levels, the accepted short date and clock forms, and the refusal of texts that name
 * no level, date or time.
 */
#include "platform/date_time.h"
#include "platform/text_formats.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>
#include <string>

// Placed in Qt's namespace so Google Test finds this PrintTo for QString by argument-dependent
// lookup.
QT_BEGIN_NAMESPACE
// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace kor57 {
namespace {

// 15 March 2009, 09:05:07 and 21:05:07.
const DateTime kMorning = combineDateTime(QDate(2009, 3, 15), QTime(9, 5, 7));
// Twelve hours after kMorning, to exercise PM in the 12-hour format and 21 in the 24-hour one.
const DateTime kEvening = combineDateTime(QDate(2009, 3, 15), QTime(21, 5, 7));

// What each locale makes of the same values.
struct LocaleTexts {
    QLocale locale;
    const char* level;         // 65.27
    const char* bigLevel;      // 1234.56: never a group separator
    const char* levelWithUnit; // 65.27
    const char* dateFormat;
    const char* timeFormat;
    const char* date;
    const char* morningTime;
    const char* eveningDateTime;
};

// German writes a decimal comma, day before month, and a 24-hour clock.
const LocaleTexts kLocales[] = {
    {QLocale(QLocale::English, QLocale::UnitedStates), "65.3", "1234.6", "65.3dB", "M/d/yyyy",
     "h:mm:ss AP", "3/15/2009", "9:05:07 AM", "3/15/2009 9:05:07 PM"},
    {QLocale(QLocale::German, QLocale::Germany), "65,3", "1234,6", "65,3dB", "dd.MM.yyyy",
     "HH:mm:ss", "15.03.2009", "09:05:07", "15.03.2009 21:05:07"},
};

// Prints only the locale name, so failures name the locale rather than dumping the struct's bytes.
void PrintTo(const LocaleTexts& t, std::ostream* os) {
    *os << t.locale.name().toStdString();
}

class TextFormatsInLocale : public ::testing::TestWithParam<LocaleTexts> {};

TEST_P(TextFormatsInLocale, WritesLevelsDatesAndTimes) {
    const LocaleTexts& t = GetParam();
    test::LocaleScope scope(t.locale);
    EXPECT_EQ(levelText(65.27), t.level);
    EXPECT_EQ(levelText(1234.56), t.bigLevel);
    EXPECT_EQ(levelTextWithUnit(65.27), t.levelWithUnit);
    EXPECT_EQ(shortDateFormat(), t.dateFormat);
    EXPECT_EQ(longTimeFormat(), t.timeFormat);
    EXPECT_EQ(shortDateText(kMorning), t.date);
    EXPECT_EQ(longTimeText(kMorning), t.morningTime);
    EXPECT_EQ(dateTimeText(kEvening), t.eveningDateTime);
    // clockTimeText is the same 24-hour form in both locales.
    EXPECT_EQ(clockTimeText(kMorning), "09:05:07");
}

TEST_P(TextFormatsInLocale, ReadsBackWhatItWrites) {
    const LocaleTexts& t = GetParam();
    test::LocaleScope scope(t.locale);
    for (DateTime value : {kMorning, kEvening, combineDateTime(QDate(1899, 12, 29), QTime(6, 0)),
                           combineDateTime(QDate(2024, 2, 29), QTime(0, 0, 1))}) {
        // Texts carry whole seconds, so reading back must land within half a second of the value,
        // expressed in days.
        const auto back = parseDateTimeText(dateTimeText(value));
        ASSERT_TRUE(back.has_value()) << dateTimeText(value).toStdString();
        EXPECT_NEAR(*back, value, 0.5 / SecondsPerDay) << dateTimeText(value).toStdString();
    }
    // parseShortDate gives midnight of the day, which is the floor of the day count.
    EXPECT_DOUBLE_EQ(parseShortDate(t.date).value_or(-1), std::floor(kMorning));
    // parseTimeText gives only the time of day as a fraction of a day.
    EXPECT_NEAR(parseTimeText(t.morningTime).value_or(-1), kMorning - std::floor(kMorning), 1e-9);
    // Compared as float because 65.3 parsed as a double differs from the float literal.
    EXPECT_FLOAT_EQ(static_cast<float>(parseLevelText(t.level).value_or(-1)), 65.3f);
    EXPECT_FLOAT_EQ(static_cast<float>(parseLevelText(t.levelWithUnit).value_or(-1)), 65.3f);
}

// Instances are named by locale, such as en_US and de_DE.
INSTANTIATE_TEST_SUITE_P(Locales, TextFormatsInLocale, ::testing::ValuesIn(kLocales),
                         [](const auto& info) { return info.param.locale.name().toStdString(); });

TEST(LevelText, RoundsToOneDecimalAndSevenDigits) {
    EXPECT_EQ(levelText(0.0), "0.0");
    EXPECT_EQ(levelText(140.0), "140.0");
    // 29.96 keeps one decimal, so it rounds up to 30.0.
    EXPECT_EQ(levelText(29.96), "30.0");
    // At seven digits 1234567.89 rounds to whole units, yet ".0" is still written.
    EXPECT_EQ(levelText(1234567.89), "1234568.0");
}

TEST(LevelText, RefusesTextsThatAreNoLevel) {
    // A group separator would silently read "65,3" as 653.
    for (const char* text : {"", "dB", "abc", "65,3", "6 5", "nan", "inf"}) {
        EXPECT_FALSE(parseLevelText(text).has_value()) << text;
    }
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // Under German a decimal point is not accepted, just as a comma is not under US English.
    EXPECT_FALSE(parseLevelText("65.3").has_value());
}

TEST(DateText, ReadsShortFormsOfTheDate) {
    // Month first with leading zeros: 3 May would be "05/03/2009".
    EXPECT_DOUBLE_EQ(parseShortDate("03/05/2009").value_or(-1),
                     combineDateTime(QDate(2009, 3, 5), QTime()));
    // A two-digit year 09 is read as 2009.
    EXPECT_DOUBLE_EQ(parseShortDate("3/15/09").value_or(-1), std::floor(kMorning));
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(parseShortDate("15.3.2009").value_or(-1), std::floor(kMorning));
    EXPECT_DOUBLE_EQ(parseShortDate("15.03.09").value_or(-1), std::floor(kMorning));
}

TEST(DateText, RefusesDatesThatDoNotExist) {
    // Each text is refused: no 30 February, no month 13, a missing year, a word, or text trailing
    // the date.
    for (const char* text : {"", "2/30/2009", "13/1/2009", "3/15", "yesterday", "3/15/2009 x"}) {
        EXPECT_FALSE(parseShortDate(text).has_value()) << text;
        EXPECT_FALSE(parseDateTimeText(text).has_value()) << text;
    }
}

TEST(TimeText, ReadsClockTimesWithOrWithoutSecondsAndMilliseconds) {
    struct Case {
        const char* text;
        QTime time;
    };
    const Case cases[] = {
        {"09:05:07", QTime(9, 5, 7)},
        {"21:05", QTime(21, 5)},
        {"9:05:07 PM", QTime(21, 5, 7)},
        {"12:00:00 AM", QTime(0, 0)},
        {"12:30:00 pm", QTime(12, 30)},
        // Milliseconds are a count, as the data set files write them: ".5" is 5 ms.
        {"09:05:07.250", QTime(9, 5, 7, 250)},
        {"09:05:07.5", QTime(9, 5, 7, 5)},
    };
    for (const Case& c : cases) {
        const auto value = parseTimeText(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        // The parsed fraction is turned back into a clock time through fromDateTime on day zero.
        EXPECT_EQ(fromDateTime(*value).time(), c.time) << c.text;
    }
}

TEST(TimeText, RefusesTimesThatDoNotExist) {
    // "13:00 PM" is refused because the hour is above 12 in 12-hour form, and "09:05:07.1000"
    // because 1000 ms is a whole second.
    for (const char* text :
         {"", "24:00:00", "9:60", "13:00 PM", "9:05:07 XM", "9", "09:05:07.1000"}) {
        EXPECT_FALSE(parseTimeText(text).has_value()) << text;
    }
}

TEST(DateTimeText, ReadsADateAlone) {
    // A date with no time reads as that day's midnight.
    EXPECT_DOUBLE_EQ(parseDateTimeText("3/15/2009").value_or(-1), std::floor(kMorning));
}

TEST(DateTimeText, NoTextForAValueThatIsNoDate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN names no date, so every formatter gives an empty text rather than a made-up one.
    EXPECT_EQ(dateTimeText(nan), "");
    EXPECT_EQ(shortDateText(nan), "");
    EXPECT_EQ(longTimeText(nan), "");
}

} // namespace
} // namespace kor57
