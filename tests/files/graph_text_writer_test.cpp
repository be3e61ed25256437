/*
 * Tests the text writer for graph points. WriteGraphText writes an inclusive, 1-based range of
 * points to a file, one line per point with date, time to the millisecond and one or two levels,
 * in the current locale. GraphTextLineBuilder writes the same lines into a caller's buffer and
 * carries what the last line left (its second, its date, level texts) into the next line.
 * AppendGraphTextLine and levelText give the texts of single points and panel fields. The tests
 * check that these paths agree byte for byte, and they also cover skipped points, range parsing,
 * cancelling, failed writes and picking the series to write.
 */
#include "files/graph_text_writer.h"
#include "graph/graph_statistics.h"
#include "platform/date_time.h"
#include "platform/text_formats.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <span>
#include <sys/resource.h>
#include <vector>

namespace kor57 {
namespace {

// Turns calendar fields into the X value a graph stores, so that expected texts can be written
// from the same fields.
DateTime at(int y, int mo, int d, int h, int mi, int s, int ms) {
    return toDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An absent file reads as "<missing>", which never equals real content, not even the empty
        // file expected for a range beyond the graph.
        return "<missing>";
    }
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_TRUE returns only from this helper, so a test goes on even if the file could not be
    // written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A graph of n points one second apart from 15 March 2009 09:05:07.250, levels 60.0, 60.1, ...
struct Graph {
    std::vector<double> x;
    std::vector<float> level0;
    std::vector<float> level1;

    explicit Graph(int n, bool twoSubsets = false) {
        for (int i = 0; i < n; ++i) {
            // Each point is one second later, given in days, so point 2 is at 09:05:09.250.
            x.push_back(at(2009, 3, 15, 9, 5, 7, 250) + i / SecondsPerDay);
            // 0.1f * i is not exact in binary, so the written tenth comes from rounding: point 3
            // is written 60.3.
            level0.push_back(60.0f + 0.1f * static_cast<float>(i));
            if (twoSubsets) {
                level1.push_back(50.0f + 0.1f * static_cast<float>(i));
            }
        }
    }
    // With one subset level1 stays empty, and the writer then writes a single level column.
    GraphTextPoints points() const { return {x, level0, level1}; }
};

// The line of one point as a line builder makes it, from what its last line left behind.
QByteArray lineOf(GraphTextLineBuilder& lines, double x, float level0,
                  std::optional<float> level1 = std::nullopt) {
    // MaxLineBytes of room fits any one line. appendLines returns the end of what it wrote and
    // adds to done the points it used up.
    QByteArray line(GraphTextLineBuilder::MaxLineBytes, Qt::Uninitialized);
    const double xs[] = {x};
    const float first[] = {level0};
    // With no second level the span passed is empty, so the 0.0f is never read.
    const float second[] = {level1.value_or(0.0f)};
    std::size_t done = 0;
    const char* end =
        lines.appendLines(line.data(), line.constData() + line.size(), xs, first,
                          level1 ? std::span<const float>(second) : std::span<const float>(), done);
    EXPECT_EQ(done, 1u);
    // Only the bytes written are kept; the rest of the buffer is uninitialized.
    return line.left(end - line.constData());
}

class GraphTextFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Lists every file in the directory, so a test can check that no temporary file is left beside
    // the target.
    QStringList leftovers() const { return QDir(dir_.path()).entryList(QDir::Files); }
    QTemporaryDir dir_;
};

// The four line shapes, with the worked point: 15 March 2009, 09:05:07.250, 65.3 and 64.9.
TEST_F(GraphTextFileTest, WritesTheWorkedExamplesByteForByte) {
    struct Case {
        GraphTextSeparator separator;
        bool twoSubsets;
        QByteArray expected;
    };
    // With Tab every field is split by a tab. With Comma the date and time are followed by ", "
    // but the two levels only by ",". Every line ends in CRLF.
    const Case cases[] = {
        {GraphTextSeparator::Tab, false, "3/15/2009\t09:05:07.250\t65.3\r\n"},
        {GraphTextSeparator::Tab, true, "3/15/2009\t09:05:07.250\t65.3\t64.9\r\n"},
        {GraphTextSeparator::Comma, false, "3/15/2009, 09:05:07.250, 65.3\r\n"},
        {GraphTextSeparator::Comma, true, "3/15/2009, 09:05:07.250, 65.3,64.9\r\n"},
    };
    const std::vector<double> x{at(2009, 3, 15, 9, 5, 7, 250)};
    const std::vector<float> level0{65.3f};
    const std::vector<float> level1{64.9f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        const GraphTextPoints points{
            x, level0, c.twoSubsets ? std::span<const float>(level1) : std::span<const float>()};
        const GraphTextResult result =
            WriteGraphText(path("graph.txt"), points, {1, 1}, c.separator);
        EXPECT_EQ(result.outcome, GraphTextOutcome::Complete);
        EXPECT_EQ(result.linesWritten, 1);
        EXPECT_EQ(readAll(path("graph.txt")), c.expected);
    }
}

TEST_F(GraphTextFileTest, FollowsACommaLocaleInDateAndLevels) {
    // No locale is passed to WriteGraphText, so the German date and decimal commas come from the
    // locale this scope sets.
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    const Graph graph(2, true);
    ASSERT_EQ(
        WriteGraphText(path("g.txt"), graph.points(), {1, 2}, GraphTextSeparator::Tab).outcome,
        GraphTextOutcome::Complete);
    // With a tab the time keeps its '.' before the milliseconds even in German.
    EXPECT_EQ(readAll(path("g.txt")), QByteArray("15.03.2009\t09:05:07.250\t60,0\t50,0\r\n"
                                                 "15.03.2009\t09:05:08.250\t60,1\t50,1\r\n"));
    // A .csv file separates its fields with semicolons there: the levels' decimal commas
    // would split them ("60,0,50,0" reads back as four fields). Spreadsheets there read the
    // time only with a decimal comma before its milliseconds.
    ASSERT_EQ(
        WriteGraphText(path("g.csv"), graph.points(), {1, 1}, GraphTextSeparator::Comma).outcome,
        GraphTextOutcome::Complete);
    EXPECT_EQ(readAll(path("g.csv")), QByteArray("15.03.2009;09:05:07,250;60,0;50,0\r\n"));
}

TEST(GraphTextLine, WritesMillisecondsAsThreeDigitsAndKeepsDateAndTimeTogether) {
    struct Case {
        DateTime x;
        const char* expected;
    };
    // Milliseconds are always padded to three digits: 5 ms is written ".005".
    const Case cases[] = {
        {at(2009, 3, 15, 0, 0, 0, 5), "3/15/2009\t00:00:00.005\t65.3"},
        {at(2009, 3, 15, 0, 0, 0, 0), "3/15/2009\t00:00:00.000\t65.3"},
        {at(2009, 3, 15, 12, 0, 0, 0), "3/15/2009\t12:00:00.000\t65.3"},
        {at(2009, 3, 15, 23, 59, 59, 999), "3/15/2009\t23:59:59.999\t65.3"},
        // Less than half a millisecond before midnight rounds into the next day, date included.
        {at(2009, 3, 16, 0, 0, 0, 0) - 0.0004 / SecondsPerDay, "3/16/2009\t00:00:00.000\t65.3"},
    };
    for (const Case& c : cases) {
        QString line;
        // The line gets no line end, and without a locale argument it follows the current locale.
        AppendGraphTextLine(line, c.x, 65.3f, std::nullopt, GraphTextSeparator::Tab);
        EXPECT_EQ(line, QString::fromLatin1(c.expected));
    }
}

// Lines built one by one are the lines of the file, with either line end, and a date that
// changes between points is written anew.
TEST_F(GraphTextFileTest, LinesBuiltOneByOneAreTheLinesOfTheFile) {
    Graph graph(4, true);
    // Adding a whole day puts point 3 on 16 March, so the builder has to write a new date and not
    // the one the last line left.
    graph.x[3] += 1.0;
    for (const GraphTextSeparator separator :
         {GraphTextSeparator::Tab, GraphTextSeparator::Comma}) {
        for (const bool twoLevels : {false, true}) {
            const GraphTextPoints points{graph.x, graph.level0,
                                         twoLevels ? std::span<const float>(graph.level1)
                                                   : std::span<const float>()};
            ASSERT_EQ(WriteGraphText(path("g.txt"), points, {1, 4}, separator).outcome,
                      GraphTextOutcome::Complete);
            const QByteArray file = readAll(path("g.txt"));
            for (const auto end :
                 {GraphTextLineBuilder::LineEnd::CrLf, GraphTextLineBuilder::LineEnd::Lf}) {
                // A new builder starts each pass with nothing carried over from the pass before.
                GraphTextLineBuilder lines(separator, end);
                QByteArray built;
                for (size_t i = 0; i < 4; ++i) {
                    built +=
                        lineOf(lines, graph.x[i], graph.level0[i],
                               twoLevels ? std::optional<float>(graph.level1[i]) : std::nullopt);
                }
                QByteArray expected = file;
                if (end == GraphTextLineBuilder::LineEnd::Lf) {
                    // The file always ends its lines in CRLF, so for Lf only the line ends are
                    // changed before comparing.
                    expected.replace("\r\n", "\n");
                }
                EXPECT_EQ(built, expected);
            }
        }
    }
}

// The lines of a file are written from what the last line left behind (its second, its date,
// the texts of levels met before): a file whose points cross midnight, a leap day, the end of a
// month and of a year, go back in time and hold levels on rounding edges has, line by line, the
// date, time and level texts made one by one.
TEST_F(GraphTextFileTest, EveryLineHasTheTextsOfItsOwnPoint) {
    struct Point {
        int y, mo, d, h, mi, s, ms;
        float level;
    };
    // The points cross a leap day, a month and a year end, repeat a time, go back in time, hold
    // levels on rounding edges and include NaN. Year 0 marks a slot never filled.
    const Point points[] = {
        {2024, 2, 28, 23, 59, 59, 999, 65.25f}, // an exact half: 65.3
        {2024, 2, 29, 0, 0, 0, 0, -0.05f},      // leap day, midnight
        {2024, 2, 29, 0, 0, 0, 500, -0.04f},    // same second; no sign on 0.0
        {2024, 2, 29, 0, 0, 1, 500, 29.95f},    // held just above: 30.0
        {0, 0, 0, 0, 0, 0, 0, 50.0f},           // a slot never filled: no line
        {2024, 3, 1, 12, 0, 0, 0, 999.95f},     // the last of the tenths: 1000.0
        {2024, 12, 31, 23, 59, 59, 0, 1000.05f},
        {2025, 1, 1, 0, 0, 0, 0, 0.0f},
        {2025, 1, 1, 0, 0, 0, 0, 130.0f}, // the same time again
        {2025, 1, 1, 0, 0, 59, 999, 65.35f},
        {2024, 2, 29, 0, 0, 0, 500, 140.0f}, // back in time
        {2024, 2, 29, 0, 0, 0, 500, std::numeric_limits<float>::quiet_NaN()},
    };
    std::vector<double> x;
    std::vector<float> level0;
    std::vector<float> level1;
    for (const Point& p : points) {
        x.push_back(p.y == 0 ? 0.0 : at(p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms));
        level0.push_back(p.level);
        // Level1 is the negated level, so the second column covers the negative side of each
        // rounding edge, such as -65.25 giving "-65.3".
        level1.push_back(-p.level);
    }
    struct Form {
        QLocale locale;
        GraphTextSeparator separator;
        const char* field;
        const char* level;
        char millisecondMark;
    };
    // field follows the date and the time, level sits between the two levels, millisecondMark
    // comes before the milliseconds. Only German with Comma uses ';' and ','.
    const Form forms[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), GraphTextSeparator::Tab, "\t", "\t",
         '.'},
        {QLocale(QLocale::German, QLocale::Germany), GraphTextSeparator::Tab, "\t", "\t", '.'},
        {QLocale(QLocale::English, QLocale::UnitedStates), GraphTextSeparator::Comma, ", ", ",",
         '.'},
        {QLocale(QLocale::German, QLocale::Germany), GraphTextSeparator::Comma, ";", ";", ','},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.locale.name().toStdString() +
                     (form.separator == GraphTextSeparator::Tab ? " tab" : " comma"));
        test::LocaleScope scope(form.locale);
        QByteArray expected;
        for (const Point& p : points) {
            if (p.y == 0) {
                continue;
            }
            // Expected texts are made anew for each point with shortDateText and levelText, so a
            // carried date or level text that has gone stale shows up as a difference.
            const QString date = shortDateText(at(p.y, p.mo, p.d, 0, 0, 0, 0), form.locale);
            const QString time = QString::asprintf("%02d:%02d:%02d%c%03d", p.h, p.mi, p.s,
                                                   form.millisecondMark, p.ms);
            expected += (date + form.field + time + form.field + levelText(p.level, form.locale) +
                         form.level + levelText(-p.level, form.locale))
                            .toUtf8() +
                        "\r\n";
        }
        const qint64 count = qint64(x.size());
        ASSERT_EQ(
            WriteGraphText(path("g.txt"), {x, level0, level1}, {1, count}, form.separator).outcome,
            GraphTextOutcome::Complete);
        EXPECT_EQ(readAll(path("g.txt")), expected);

        // No line end is given, and the expected CRLF lines match, so CrLf is what this builder
        // writes.
        GraphTextLineBuilder lines(form.separator);
        QByteArray built;
        for (size_t i = 0; i < x.size(); ++i) {
            // Slots with X 0 are passed over here, as the file writer passes over them.
            if (x[i] != 0.0) {
                built += lineOf(lines, x[i], level0[i], level1[i]);
            }
        }
        EXPECT_EQ(built, expected);

        // All points at once into a room that takes a line or two at a time: each call stops
        // where the room ends and the next goes on from there.
        GraphTextLineBuilder many(form.separator);
        // The room takes one full line plus 40 bytes, so most calls stop part way through the
        // points. ASSERT_GT makes sure each call uses at least one point, or the loop would never
        // end.
        QByteArray room(GraphTextLineBuilder::MaxLineBytes + 40, Qt::Uninitialized);
        built.clear();
        for (std::size_t done = 0; done < x.size();) {
            const std::size_t before = done;
            const char* end = many.appendLines(room.data(), room.constData() + room.size(), x,
                                               level0, level1, done);
            ASSERT_GT(done, before);
            built += room.left(end - room.constData());
        }
        EXPECT_EQ(built, expected);
    }
}

// One level text, whichever way a level reaches the user: a panel field (levelText, and the
// statistics' own texts for means) or the level field of a text file, both its line builder and
// the file itself. The tenths come from the exact binary value, halves away from zero.
struct LevelCase {
    const char* what;
    double level;
    const char* point; // en_US
    const char* comma; // de_DE
    // For a mean: the 32-bit levels the graph statistics averaged into `level`.
    std::vector<float> averaged = {};
};

// All points share one X, so only the levels bear on the statistics.
GraphStatistics statisticsOf(const std::vector<float>& levels) {
    const std::vector<DateTime> x(levels.size(), at(2009, 3, 15, 9, 5, 7, 250));
    return ComputeGraphStatistics(x, levels);
}

LevelCase meanCase(const char* what, std::vector<float> levels, const char* point,
                   const char* comma) {
    // The mean is the statistics' double, so these cases check rounding from the exact value of a
    // mean lying near a half.
    const double mean = statisticsOf(levels).average;
    return {what, mean, point, comma, std::move(levels)};
}

// "Held" refers to the binary value a decimal literal is stored as: 29.95 as a double lies just
// below the half and gives 29.9, while 29.95f lies above it and gives 30.0. An exact half such as
// 0.25 goes away from zero. No group separators are written. Up to seven digits before the point
// stay in fixed form, and 9999999.6, which rounds to eight digits, switches to exponent form.
const LevelCase kLevelCases[] = {
    {"65.27", 65.27, "65.3", "65,3"},
    {"0.35 is held just below", 0.35, "0.3", "0,3"},
    {"0.35f is held just below", 0.35f, "0.3", "0,3"},
    {"65.35", 65.35, "65.3", "65,3"},
    {"65.35f", 65.35f, "65.3", "65,3"},
    {"1.15", 1.15, "1.1", "1,1"},
    {"1.15f", 1.15f, "1.1", "1,1"},
    {"29.95 is held just below", 29.95, "29.9", "29,9"},
    {"29.95f is held just above", 29.95f, "30.0", "30,0"},
    {"0.05 is held just above", 0.05, "0.1", "0,1"},
    {"an exact half rounds up", 0.25, "0.3", "0,3"},
    {"a negative exact half rounds down", -0.25, "-0.3", "-0,3"},
    {"65.25 is exact", 65.25f, "65.3", "65,3"},
    {"-0.05f", -0.05f, "-0.1", "-0,1"},
    {"rounds to zero without a sign", -0.04, "0.0", "0,0"},
    {"negative zero", -0.0, "0.0", "0,0"},
    {"top of the accepted range", 140.0, "140.0", "140,0"},
    {"no group separator", 1234.56, "1234.6", "1234,6"},
    {"999999.95 is held just below", 999999.95, "999999.9", "999999,9"},
    {"seven digits before the point", 1234567.89, "1234568.0", "1234568,0"},
    {"seven digits, exact half", -1234567.5, "-1234568.0", "-1234568,0"},
    {"more than seven digits", 9999999.6, "1.000000e+07", "1,000000e+07"},
    {"not a number", std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
    {"infinite", -std::numeric_limits<double>::infinity(), "-inf", "-inf"},
    meanCase("mean of 65.3f and 65.4f lies above 65.35", {65.3f, 65.4f}, "65.4", "65,4"),
    meanCase("mean of 60.1f and 60.2f lies below 60.15", {60.1f, 60.2f}, "60.1", "60,1"),
    meanCase("mean exactly at a half", {65.0f, 65.5f}, "65.3", "65,3"),
    meanCase("mean of four exactly at a half", {70.1f, 70.2f, 70.3f, 70.4f}, "70.3", "70,3"),
    meanCase("mean of four just below a half", {40.0f, 40.1f, 40.0f, 40.1f}, "40.0", "40,0"),
};

class LevelTextPaths : public ::testing::TestWithParam<QLocale> {
protected:
    const char* expected(const LevelCase& c) const {
        // The expected column is chosen by the locale's decimal character, so the test works for
        // any locale using '.' or ','.
        return GetParam().decimalPoint() == QLatin1String(",") ? c.comma : c.point;
    }
    QTemporaryDir dir_;
};

TEST_P(LevelTextPaths, PanelFieldsAndTextFilesAgree) {
    const QLocale& locale = GetParam();
    test::LocaleScope scope(locale);
    for (const LevelCase& c : kLevelCases) {
        SCOPED_TRACE(c.what);
        const QString text = QString::fromLatin1(expected(c));
        EXPECT_EQ(levelText(c.level, locale), text);
        // The default locale is the one the scope set, so this must give the same text as the call
        // with an explicit locale.
        EXPECT_EQ(levelText(c.level), text);
        QString line;
        AppendGraphTextLine(line, at(2009, 3, 15, 9, 5, 7, 250), c.level, c.level,
                            GraphTextSeparator::Tab, locale);
        // Sections 2 and 3 of a tab-split line are the two levels, after the date and the time.
        EXPECT_EQ(line.section(u'\t', 2, 2), text);
        EXPECT_EQ(line.section(u'\t', 3, 3), text);
        if (!c.averaged.empty()) {
            EXPECT_EQ(statisticsOf(c.averaged).txtAvgAll, text);
        }
    }

    // The file itself, for every level a chart can hold (a 32-bit float).
    std::vector<double> x;
    std::vector<float> levels;
    std::vector<QString> texts;
    for (const LevelCase& c : kLevelCases) {
        // Only levels a float holds exactly go into the file, because the file writer takes 32-bit
        // levels. 65.27 as a double is left out, while 0.35f stays in.
        if (static_cast<double>(static_cast<float>(c.level)) == c.level) {
            x.push_back(at(2009, 3, 15, 9, 5, 7, 250) + double(x.size()) / SecondsPerDay);
            levels.push_back(static_cast<float>(c.level));
            texts.push_back(QString::fromLatin1(expected(c)));
        }
    }
    const QString path = dir_.filePath("levels.txt");
    const qint64 count = qint64(levels.size());
    ASSERT_EQ(
        WriteGraphText(path, {x, levels, levels}, {1, count}, GraphTextSeparator::Tab).linesWritten,
        count);
    const QStringList lines = QString::fromUtf8(readAll(path)).split(QStringLiteral("\r\n"));
    // Splitting at "\r\n" leaves an empty last entry after the final line end, hence count + 1.
    ASSERT_EQ(lines.size(), count + 1); // and nothing after the last line end
    for (qsizetype i = 0; i < count; ++i) {
        EXPECT_EQ(lines[i].section(u'\t', 2, 2), texts[size_t(i)]) << levels[size_t(i)];
        EXPECT_EQ(lines[i].section(u'\t', 3, 3), texts[size_t(i)]) << levels[size_t(i)];
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, LevelTextPaths,
                         ::testing::Values(QLocale(QLocale::English, QLocale::UnitedStates),
                                           QLocale(QLocale::German, QLocale::Germany)),
                         [](const auto& info) { return info.param.name().toStdString(); });

// The text of a level once written is kept for the next time the same level comes: among
// tens of thousands of different levels, many of which share a place in what is kept, every
// line still has the text of its own levels.
TEST_F(GraphTextFileTest, ManyDifferentLevelsEachKeepTheirOwnText) {
    Graph graph(60'000, true);
    for (std::size_t i = 0; i < graph.x.size(); ++i) {
        graph.level0[i] = -250.0f + 0.00917f * float(i); // every one a new float
        graph.level1[i] = i % 3 == 0 ? graph.level0[i / 2] : float(i) * 1.0e30f; // back again
    }
    ASSERT_EQ(WriteGraphText(path("g.txt"), graph.points(), {1, qint64(graph.x.size())},
                             GraphTextSeparator::Tab)
                  .outcome,
              GraphTextOutcome::Complete);
    const QList<QByteArray> lines = readAll(path("g.txt")).split('\n');
    ASSERT_EQ(lines.size(), qsizetype(graph.x.size()) + 1);
    for (std::size_t i = 0; i < graph.x.size(); ++i) {
        // trimmed() drops the '\r' left after splitting at '\n'.
        const QList<QByteArray> fields = lines[qsizetype(i)].trimmed().split('\t');
        ASSERT_EQ(fields.size(), 4) << "line " << i;
        ASSERT_EQ(fields[2], levelText(graph.level0[i]).toUtf8()) << "line " << i;
        ASSERT_EQ(fields[3], levelText(graph.level1[i]).toUtf8()) << "line " << i;
    }
}

TEST_F(GraphTextFileTest, LeavesOutOnlyThePointsWithoutATime) {
    // A point whose X is exactly 0 has no time (a slot never filled, a row that could not be
    // read); the points after it are written all the same.
    Graph graph(5);
    // Points 1 and 4 have no time, so only points 0, 2 and 3 are written, at seconds 07, 09 and
    // 10.
    graph.x[1] = 0.0;
    graph.x[4] = 0.0;
    const GraphTextResult result =
        WriteGraphText(path("g.txt"), graph.points(), {1, 5}, GraphTextSeparator::Tab);
    EXPECT_EQ(result.outcome, GraphTextOutcome::Complete);
    EXPECT_EQ(result.linesWritten, 3);
    EXPECT_EQ(readAll(path("g.txt")), QByteArray("3/15/2009\t09:05:07.250\t60.0\r\n"
                                                 "3/15/2009\t09:05:09.250\t60.2\r\n"
                                                 "3/15/2009\t09:05:10.250\t60.3\r\n"));
}

TEST(GraphTextRangeTest, ReadsClampsAndSwapsTheBounds) {
    struct Case {
        bool all;
        const char* from;
        const char* to;
        std::optional<std::pair<qint64, qint64>> expected;
    };
    // The range is read against five points. "all" ignores the texts; 0 to 10 is clamped to 1 to
    // 5; 7 to 3 is swapped and then clamped to 3 to 5. Spaces and a leading '+' are accepted. A
    // start beyond the graph gives {9, 5}. Empty, decimal or non-numeric text gives no range.
    const Case cases[] = {
        {true, "x", "y", std::pair<qint64, qint64>{1, 5}},
        {false, "0", "10", std::pair<qint64, qint64>{1, 5}},
        {false, "7", "3", std::pair<qint64, qint64>{3, 5}},
        {false, "-2", "4", std::pair<qint64, qint64>{2, 4}},
        {false, " 2 ", "+3", std::pair<qint64, qint64>{2, 3}},
        {false, "9", "12", std::pair<qint64, qint64>{9, 5}},
        {false, "2", "-9223372036854775808", std::pair<qint64, qint64>{2, 5}},
        {false, "", "3", std::nullopt},
        {false, "1", "2.5", std::nullopt},
        {false, "1", "abc", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto range = GraphTextRangeFor(c.all, c.from, c.to, 5);
        ASSERT_EQ(range.has_value(), c.expected.has_value()) << c.from << " " << c.to;
        if (range) {
            EXPECT_EQ(range->from, c.expected->first) << c.from << " " << c.to;
            EXPECT_EQ(range->to, c.expected->second) << c.from << " " << c.to;
        }
    }
}

TEST_F(GraphTextFileTest, WritesOnlyTheChosenRangeAndNothingBeyondTheGraph) {
    const Graph graph(5);
    // Points 3 to 5 are the third to fifth, so their seconds are 09, 10 and 11.
    WriteGraphText(path("g.txt"), graph.points(), {3, 5}, GraphTextSeparator::Tab);
    EXPECT_EQ(readAll(path("g.txt")), QByteArray("3/15/2009\t09:05:09.250\t60.2\r\n"
                                                 "3/15/2009\t09:05:10.250\t60.3\r\n"
                                                 "3/15/2009\t09:05:11.250\t60.4\r\n"));
    const GraphTextResult beyond =
        WriteGraphText(path("e.txt"), graph.points(), {9, 5}, GraphTextSeparator::Tab);
    EXPECT_EQ(beyond.outcome, GraphTextOutcome::Complete);
    EXPECT_EQ(readAll(path("e.txt")), QByteArray());
}

TEST_F(GraphTextFileTest, CancelKeepsTheLinesWrittenSoFar) {
    writeFile(path("g.txt"), "earlier graph\r\n");
    const Graph graph(100);
    bool cancel = false;
    std::vector<qint64> seen;
    GraphTextProgress progress;
    progress.cancelRequested = &cancel;
    progress.lineWritten = [&](qint64 n) {
        seen.push_back(n);
        cancel = n == 2;
    };
    const GraphTextResult result =
        WriteGraphText(path("g.txt"), graph.points(), {1, 100}, GraphTextSeparator::Tab, progress);
    EXPECT_EQ(result.outcome, GraphTextOutcome::Cancelled);
    EXPECT_EQ(result.linesWritten, 2);
    EXPECT_EQ(seen, (std::vector<qint64>{1, 2}));
    // The two lines written before cancelling replace the earlier file.
    EXPECT_EQ(readAll(path("g.txt")), QByteArray("3/15/2009\t09:05:07.250\t60.0\r\n"
                                                 "3/15/2009\t09:05:08.250\t60.1\r\n"));
    EXPECT_EQ(leftovers(), QStringList{"g.txt"});
}

TEST_F(GraphTextFileTest, AFileThatCannotBeCreatedIsReportedWithItsName) {
    // A plain file named "plain" cannot hold g.txt, so creating the target fails.
    writeFile(path("plain"), "x");
    const QString target = path("plain/g.txt");
    const GraphTextResult result =
        WriteGraphText(target, Graph(3).points(), {1, 3}, GraphTextSeparator::Tab);
    EXPECT_EQ(result.outcome, GraphTextOutcome::Failed);
    EXPECT_TRUE(result.error.contains(QDir::toNativeSeparators(target)))
        << result.error.toStdString();
    // The message names the target in native separators, inside quotes.
    EXPECT_TRUE(result.error.startsWith("The file \"")) << result.error.toStdString();
}

// A disk that fills up half way must not cost the user the file that was there.
TEST_F(GraphTextFileTest, AFailedWriteLeavesTheEarlierFileAsItWas) {
    writeFile(path("g.txt"), "earlier graph\r\n");
    const Graph graph(20000);

    // A 4096-byte file size limit makes the 20,000 lines fail part way. SIGXFSZ is ignored so the
    // write returns an error and does not end the process.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const GraphTextResult result =
        WriteGraphText(path("g.txt"), graph.points(), {1, 20000}, GraphTextSeparator::Tab);
    // The limit and the handler are put back straight after the call, so later tests write without
    // them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.outcome, GraphTextOutcome::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    // The earlier file is left as it was, and no partial file is left beside it.
    EXPECT_EQ(readAll(path("g.txt")), QByteArray("earlier graph\r\n"));
    EXPECT_EQ(leftovers(), QStringList{"g.txt"});
}

TEST(GraphTextPointsOfSeries, WritesASecondLevelOnlyForExactlyTwoSeries) {
    const std::vector<double> x = {45000.5, 45000.6};
    const std::vector<float> a = {60.0f, 61.0f};
    const std::vector<float> b = {70.0f, 71.0f};
    const std::vector<float> c = {80.0f, 81.0f};
    // All three series share one X, so only the levels tell them apart.
    const std::vector<LevelSeries> all = {{x, a}, {x, b}, {x, c}};
    struct Case {
        size_t series;
        qsizetype count;
        bool secondLevel;
    };
    for (const Case& c :
         {Case{0, 0, false}, Case{1, 2, false}, Case{2, 2, true}, Case{3, 2, false}}) {
        const GraphTextPoints points =
            GraphTextPointsOf(std::span<const LevelSeries>(all).first(c.series));
        EXPECT_EQ(points.count(), c.count) << c.series;
        EXPECT_EQ(!points.level1.empty(), c.secondLevel) << c.series;
        if (c.series > 0) {
            // The points refer to the caller's own vectors: the data pointers are the same.
            EXPECT_EQ(points.x.data(), x.data());
            EXPECT_EQ(points.level0.data(), a.data());
        }
        if (c.secondLevel) {
            EXPECT_EQ(points.level1.data(), b.data());
        }
    }
}

} // namespace
} // namespace kor57
