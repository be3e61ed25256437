#include "files/graph_text_format.h"
#include "files/graph_text_writer.h"
#include "platform/date_time.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>
#include <vector>

namespace kor57 {
namespace {

DateTime at(int y, int mo, int d, int h, int mi, int s, int ms) {
    return toDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "<missing>";
    }
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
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
            x.push_back(at(2009, 3, 15, 9, 5, 7, 250) + i / SecondsPerDay);
            level0.push_back(60.0f + 0.1f * static_cast<float>(i));
            if (twoSubsets) {
                level1.push_back(50.0f + 0.1f * static_cast<float>(i));
            }
        }
    }
    GraphTextPoints points() const { return {x, level0, level1}; }
};

class GraphTextFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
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
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    const Graph graph(2, true);
    ASSERT_EQ(
        WriteGraphText(path("g.txt"), graph.points(), {1, 2}, GraphTextSeparator::Tab).outcome,
        GraphTextOutcome::Complete);
    EXPECT_EQ(readAll(path("g.txt")), QByteArray("15.03.2009\t09:05:07.250\t60,0\t50,0\r\n"
                                                 "15.03.2009\t09:05:08.250\t60,1\t50,1\r\n"));
    // A name typed with .csv is still written comma-separated, comma levels and all.
    ASSERT_EQ(
        WriteGraphText(path("g.csv"), graph.points(), {1, 1}, GraphTextSeparator::Comma).outcome,
        GraphTextOutcome::Complete);
    EXPECT_EQ(readAll(path("g.csv")), QByteArray("15.03.2009, 09:05:07.250, 60,0,50,0\r\n"));
}

TEST(GraphTextLine, WritesMillisecondsAsThreeDigitsAndKeepsDateAndTimeTogether) {
    struct Case {
        DateTime x;
        const char* expected;
    };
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
        AppendGraphTextLine(line, c.x, 65.3f, nullptr, GraphTextSeparator::Tab);
        EXPECT_EQ(line, QString::fromLatin1(c.expected));
    }
}

TEST(LevelTextTest, RoundsToOneDecimalWithTheLocaleSeparator) {
    struct Case {
        double level;
        const char* point;
        const char* comma;
    };
    const Case cases[] = {
        {65.27, "65.3", "65,3"},   {65.25, "65.3", "65,3"},
        {65.35f, "65.3", "65,3"},  {20.0, "20.0", "20,0"},
        {140.0, "140.0", "140,0"}, {9999.0, "9999.0", "9999,0"},
        {0.04, "0.0", "0,0"},      {-3.26, "-3.3", "-3,3"},
        {-0.04, "0.0", "0,0"},     {1234567.0, "1234567.0", "1234567,0"},
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const Case& c : cases) {
        EXPECT_EQ(LevelText(c.level), QString::fromLatin1(c.point)) << c.level;
        EXPECT_EQ(LevelText(c.level, german), QString::fromLatin1(c.comma)) << c.level;
    }
}

// The writer formats levels on its own fast path; every line must say what LevelText says.
TEST(GraphTextLine, WritesEveryLevelAsLevelTextDoes) {
    const float levels[] = {65.25f,
                            65.35f,
                            0.05f,
                            -0.05f,
                            -0.04f,
                            0.0f,
                            -0.0f,
                            29.95f,
                            130.0f,
                            9999.0f,
                            1e-30f,
                            999999.9f,
                            999999.95f,
                            1e7f,
                            -1234567.0f,
                            3.4e38f,
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), german}) {
        for (const float level : levels) {
            QString line;
            AppendGraphTextLine(line, at(2009, 3, 15, 9, 5, 7, 250), level, &level,
                                GraphTextSeparator::Tab, locale);
            const QString expected = LevelText(level, locale);
            EXPECT_EQ(line.section(u'\t', 2, 2), expected) << level;
            EXPECT_EQ(line.section(u'\t', 3, 3), expected) << level;
        }
    }
}

TEST_F(GraphTextFileTest, StopsBeforeTheFirstPointWhoseTimeIsExactlyZero) {
    Graph graph(5);
    graph.x[3] = 0.0;
    const GraphTextResult result =
        WriteGraphText(path("g.txt"), graph.points(), {1, 5}, GraphTextSeparator::Tab);
    EXPECT_EQ(result.outcome, GraphTextOutcome::Complete);
    EXPECT_EQ(result.linesWritten, 3);
    EXPECT_EQ(readAll(path("g.txt")).count("\r\n"), 3);
}

TEST(GraphTextRangeTest, ReadsClampsAndSwapsTheBounds) {
    struct Case {
        bool all;
        const char* from;
        const char* to;
        std::optional<std::pair<qint64, qint64>> expected;
    };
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
    EXPECT_EQ(readAll(path("g.txt")), QByteArray("3/15/2009\t09:05:07.250\t60.0\r\n"
                                                 "3/15/2009\t09:05:08.250\t60.1\r\n"));
    EXPECT_EQ(leftovers(), QStringList{"g.txt"});
}

TEST_F(GraphTextFileTest, AFileThatCannotBeCreatedIsReportedWithItsName) {
    writeFile(path("plain"), "x");
    const QString target = path("plain/g.txt");
    const GraphTextResult result =
        WriteGraphText(target, Graph(3).points(), {1, 3}, GraphTextSeparator::Tab);
    EXPECT_EQ(result.outcome, GraphTextOutcome::Failed);
    EXPECT_TRUE(result.error.contains(QDir::toNativeSeparators(target)))
        << result.error.toStdString();
    EXPECT_TRUE(result.error.startsWith("The file \"")) << result.error.toStdString();
}

// A disk that fills up half way must not cost the user the file that was there.
TEST_F(GraphTextFileTest, AFailedWriteLeavesTheEarlierFileAsItWas) {
    writeFile(path("g.txt"), "earlier graph\r\n");
    const Graph graph(20000);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const GraphTextResult result =
        WriteGraphText(path("g.txt"), graph.points(), {1, 20000}, GraphTextSeparator::Tab);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.outcome, GraphTextOutcome::Failed);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(readAll(path("g.txt")), QByteArray("earlier graph\r\n"));
    EXPECT_EQ(leftovers(), QStringList{"g.txt"});
}

} // namespace
} // namespace kor57
