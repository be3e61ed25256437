/*
 * Tests the convert command, which turns tab-separated text, comma-separated text and graph files
 * into one another. Each test writes its input into a temporary folder through the fixture and
 * runs RunConvert with standard output and a temporary error file. It then checks three things:
 * the exit status (0 converted, 1 failed, 2 wrong arguments), a phrase in the error text, and
 * whether the output file was left behind. The tests that run several cases close and reopen err
 * before each case, so each message is read on its own.
 */
#include "cli/convert_command.h"

#include "chart/chart_model.h"
#include "chart/graph_file.h"
#include "cli/cli_test_streams.h"
#include "platform/date_time.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace kor57::cli {
namespace {

using test::readAll;
using test::readFile;

class ConvertCommandTest : public ::testing::Test {
protected:
    // The loops replace err case by case, so the stream closed here is whichever one was opened
    // last.
    void TearDown() override { std::fclose(err); }
    QString file(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Both names are resolved inside the temporary folder, and standard output stands in for the
    // command's out stream.
    int convert(const QString& in, const QString& out) {
        return RunConvert({file(in), file(out)}, stdout, err);
    }

    QTemporaryDir dir;
    // Error text goes to an anonymous temporary file so the test can read back what RunConvert
    // printed.
    std::FILE* err = std::tmpfile();
};

// Three rows, each with a date, a time and two levels, so the graph gets two subsets of three
// points; the CRLF endings are part of what the round trip must reproduce byte for byte.
const QByteArray kTwoLevels = "3/5/2024\t10:15:40.125\t65.3\t64.9\r\n"
                              "3/5/2024\t10:15:40.625\t66.0\t65.0\r\n"
                              "3/5/2024\t10:15:41.125\t58.2\t64.1\r\n";

TEST_F(ConvertCommandTest, TextBecomesAGraphFileAndBackTheSame) {
    write("in.txt", kTwoLevels);
    ASSERT_EQ(convert("in.txt", "graph.GHF"), 0) << readAll(err).toStdString();
    ChartModel chart;
    ASSERT_TRUE(ReadChartFile(file("graph.GHF"), chart));
    EXPECT_EQ(chart.subsets(), 2);
    EXPECT_EQ(chart.points(), 3);
    // Subset 1 is the second level column and point 2 is the third row, whose second level is
    // 64.1.
    EXPECT_EQ(chart.yData(1, 2), 64.1f);

    ASSERT_EQ(convert("graph.GHF", "back.txt"), 0) << readAll(err).toStdString();
    // Text to graph to text must give back the very bytes that went in.
    EXPECT_EQ(readFile(file("back.txt")), kTwoLevels);
    ASSERT_EQ(convert("back.txt", "back.csv"), 0);
    // The CSV puts a comma and a space after the date and after the time, but only a comma between
    // the two levels. The 36 characters are the 35 of the first row, CRLF included, plus the first
    // character of the second row.
    EXPECT_EQ(readFile(file("back.csv")).left(36), "3/5/2024, 10:15:40.125, 65.3,64.9\r\n3");
}

TEST_F(ConvertCommandTest, UnreadableInputOrUnwritableOutputExitsOneWithAMessage) {
    write("in.txt", kTwoLevels);
    write("cut.txt", kTwoLevels + QByteArray(300, '\t') + "\r\n");
    write("empty.csv", "");
    // Eight bytes given a graph file's ending; reading them is expected to fail with the "shorter
    // than its length field" message.
    write("broken.ghf", QByteArray("\x10\0\0\0K57C", 8));
    struct Case {
        const char* in;
        const char* out;
        const char* says;
    };
    const Case cases[] = {
        {"missing.txt", "out.ghf", "could not be opened"},
        {"cut.txt", "out.ghf", "stopped at line 4"},
        {"empty.csv", "out.ghf", "No data to graph !"},
        {"broken.ghf", "out.txt", "shorter than its length field"},
        {"in.txt", "no/folder/out.txt", "could not be written"},
        {"in.txt", "no/folder/out.ghf", "Cannot create file"},
    };
    // In every failing case the output file must not exist afterwards, so nothing half-written is
    // left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + std::string(" -> ") + c.out);
        std::fclose(err);
        err = std::tmpfile();
        EXPECT_EQ(convert(c.in, c.out), 1);
        EXPECT_TRUE(readAll(err).contains(c.says)) << readAll(err).toStdString();
        EXPECT_FALSE(QFile::exists(file(c.out)));
    }
    // A single path is too few arguments, which is status 2 rather than a failed conversion.
    EXPECT_EQ(RunConvert({file("in.txt")}, stdout, err), 2);
}

TEST_F(ConvertCommandTest, FileKindsItCannotConvertAreWrongArguments) {
    write("in.txt", kTwoLevels);
    const struct {
        const char* in;
        const char* out;
        const char* says;
    } cases[] = {
        {"in.dat", "out.txt", "\"in.dat\": the file to read must end in .ghf, .txt or .csv"},
        // Every kind it writes, the pictures included.
        {"in.txt", "out.rec",
         "\"out.rec\": the file to write must end in .ghf, .txt or .csv (one data set), or .png, "
         ".svg or .pdf (a picture of a graph file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in + std::string(" -> ") + c.out);
        std::fclose(err);
        err = std::tmpfile();
        // The names are passed bare, not resolved in the folder: the refusal is expected from
        // their endings alone, before any file is opened.
        EXPECT_EQ(RunConvert({c.in, c.out}, stdout, err), 2);
        EXPECT_TRUE(readAll(err).contains(c.says)) << readAll(err).toStdString();
        EXPECT_FALSE(QFile::exists(file(c.out)));
    }
}

// Dates written under another locale: read in the form of the first date, which is said; a
// first date that reads day first and month first needs --date-order; a first row no form
// reads is refused at once, before the rest of the file is looked at.
TEST_F(ConvertCommandTest, DatesOfAnotherLocaleAreReadInTheFormOfTheFirstDate) {
    // Each row has the same time and level; only the date differs from file to file.
    const QByteArray rest = "\t10:15:40.125\t65.3\r\n";
    write("uk.txt", "13/12/2026" + rest + "14/12/2026" + rest);
    write("iso.txt", "2026-12-13" + rest + "2026-12-14" + rest);
    // 05.06.2026 reads as both 5 June and 6 May, so the form cannot be told from the first date.
    write("either.txt", "05.06.2026" + rest + "07.06.2026" + rest);
    // The reading stops at the first row: what follows it is never reached.
    write("unreadable.txt", "13/13/2026" + rest + QByteArray(300, 'x') + "\r\n");
    struct Case {
        const char* in;
        QStringList options;
        int status;
        const char* says;             // on err
        // An empty list means no graph file is expected at all.
        std::vector<QDate> days = {}; // of the points of the graph written
    };
    const Case cases[] = {
        {"uk.txt", {}, 0, "Dates were read as day/month/year", {{2026, 12, 13}, {2026, 12, 14}}},
        {"iso.txt", {}, 0, "Dates were read as year-month-day", {{2026, 12, 13}, {2026, 12, 14}}},
        {"either.txt", {}, 2, "Give --date-order DMY or --date-order MDY"},
        {"either.txt", {"--date-order", "DMY"}, 0, "as asked", {{2026, 6, 5}, {2026, 6, 7}}},
        {"either.txt", {"--date-order=mdy"}, 0, "as asked", {{2026, 5, 6}, {2026, 7, 6}}},
        {"either.txt", {"--date-order", "YMD"}, 2, "--date-order takes DMY"},
        {"unreadable.txt", {}, 1, "'13/13/2026 10:15:40.125' is not a valid date and time (row 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + (" " + c.options.join(' ').toStdString()));
        std::fclose(err);
        err = std::tmpfile();
        // Removing the previous case's output keeps it from passing the read-back check at the end
        // of the case.
        QFile::remove(file("out.ghf"));
        EXPECT_EQ(RunConvert(QStringList{file(c.in), file("out.ghf")} + c.options, stdout, err),
                  c.status);
        EXPECT_TRUE(readAll(err).contains(c.says)) << readAll(err).toStdString();
        ChartModel chart;
        // The graph file must exist exactly when points are expected. For either.txt with DMY, the
        // two dates come out as 5 and 7 June; with the lowercase mdy spelling they come out as 6
        // May and 6 July.
        EXPECT_EQ(ReadChartFile(file("out.ghf"), chart), !c.days.empty());
        std::vector<QDate> days;
        for (int i = 0; i < chart.points(); ++i) {
            // The x value of each point is turned back into a date to compare it with the date
            // expected.
            days.push_back(fromDateTime(chart.xDataII(0, i)).date());
        }
        EXPECT_EQ(days, c.days);
    }
}

TEST_F(ConvertCommandTest, RowsThatCannotBeReadFailTheConversionUnlessTheyAreSkipped) {
    // Lines 3 and 4 hold no valid time; without them nothing after them may be lost either.
    const QByteArray good1 = "3/5/2024\t10:15:40.125\t65.3\r\n";
    const QByteArray good2 = "3/5/2024\t10:15:41.125\t65.4\r\n";
    const QByteArray good5 = "3/5/2024\t10:15:44.125\t65.7\r\n";
    // Hour 25 is out of range, and 43.1250 has four digits of milliseconds, so rows 3 and 4 fail
    // and rows 1, 2 and 5 read.
    write("bad.txt", good1 + good2 + "3/5/2024\t25:00:00.000\t65.5\r\n" +
                         "3/5/2024\t10:15:43.1250\t65.6\r\n" + good5);
    // Without the option, two bad rows out of five fail the whole conversion and no graph file is
    // made.
    EXPECT_EQ(convert("bad.txt", "bad.ghf"), 1);
    EXPECT_TRUE(readAll(err).contains("\"" + file("bad.txt") +
                                      "\": 2 of 5 rows could not be read (the first at line 3)"))
        << readAll(err).toStdString();
    EXPECT_FALSE(QFile::exists(file("bad.ghf")));

    std::fclose(err);
    err = std::tmpfile();
    // The option comes before the two paths. With it, the same count is still reported, but the
    // status becomes 0.
    EXPECT_EQ(RunConvert({"--skip-bad-rows", file("bad.txt"), file("bad.ghf")}, stdout, err), 0);
    EXPECT_TRUE(readAll(err).contains("2 of 5 rows could not be read (the first at line 3)"));
    EXPECT_TRUE(readAll(err).contains("they were left out"));
    ASSERT_EQ(convert("bad.ghf", "back.txt"), 0);
    // Converting back shows that only the two bad rows were dropped and good5, which comes after
    // them, was kept.
    EXPECT_EQ(readFile(file("back.txt")), good1 + good2 + good5);
}

TEST_F(ConvertCommandTest, TheOutputMayNotBeTheInput) {
    write("in.txt", kTwoLevels);
    // A symbolic link gives a second name for the same file, so comparing path strings would not
    // catch it.
    ASSERT_TRUE(QFile::link(file("in.txt"), file("link.txt")));
    EXPECT_EQ(convert("in.txt", "in.txt"), 1);
    EXPECT_EQ(convert("in.txt", "link.txt"), 1);
    // err was not replaced between the two conversions, so this checks the messages of both
    // together.
    EXPECT_TRUE(readAll(err).contains("are the same file")) << readAll(err).toStdString();
    // Neither refusal may touch the input.
    EXPECT_EQ(readFile(file("in.txt")), kTwoLevels);
}

} // namespace
} // namespace kor57::cli
