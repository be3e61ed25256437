/*
 * Tests the leq command, which prints the running LEQ curve of a collection set, a graph file or a
 * text file, and leq-measure, which reads a simulated meter for a number of seconds. PrintLeqCurve
 * writes one tab-separated line per point that holds a level: date, time, level, then the running
 * LEQ, as column() splits them. Slots never written, and levels equal to the graph's null value,
 * give no line and do not count towards the LEQ. ManualClock drives the simulated meter, so the 40
 * ms read timing can be checked exactly.
 */
#include "cli/leq_commands.h"

#include "chart/chart_model.h"
#include "chart/graph_file.h"
#include "cli/cli_test_streams.h"
#include "files/graph_text_writer.h"
#include "graph/chart_setup.h"
#include "leq/leq_chart.h"
#include "link/link_messages.h"
#include "logger/image_files.h"
#include "logger/logger_images.h"
#include "platform/date_time.h"
#include "platform/overlapped_writer.h"
#include "simulator/simulated_meter.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace kor57::cli {
namespace {

using test::ImageBuilder;
using test::readAll;
using test::record;
using test::Streams;

// Field `field` (tab-separated) of every line.
QStringList column(const QString& text, int field) {
    // Empty lines are dropped. A line with too few fields gives an empty string rather than
    // failing.
    QStringList values;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        values << line.split('\t').value(field);
    }
    return values;
}

class LeqCommandsTest : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ManualClock clock;
    Streams streams;
};

TEST_F(LeqCommandsTest, LeqOfADataSetOfACollectionFile) {
    ImageBuilder b;
    // Set 1 holds one level, and set 2 holds six levels every 2 s; set 2 is the one printed.
    b.add(record({800})).add(record({650, 702, 598, 702, 610, 598}).every(2));
    ASSERT_EQ(WriteCollectionFile(file("two.REC"), b.build()), QString());
    EXPECT_EQ(PrintLeqCurve(file("two.REC"), 2, clock, streams.out, streams.err), 0);
    const QString out = readAll(streams.out);
    EXPECT_EQ(column(out, 2), (QStringList{"65.0", "70.2", "59.8", "70.2", "61.0", "59.8"}));
    // The last running LEQ is the LEQ of the whole set.
    EXPECT_EQ(column(out, 3).first(), "65.0");
    // Energy mean of 65.0, 70.2 twice, 59.8 twice and 61.0: 10·log10(27273759 / 6) ≈ 66.6.
    EXPECT_EQ(column(out, 3).last(), "66.6");
    EXPECT_EQ(column(out, 0).first(), "12/31/2007");
    EXPECT_EQ(readAll(streams.err), "");
}

TEST_F(LeqCommandsTest, LeqOfAGraphFile) {
    ChartModel chart;
    ChartSetupArguments setup;
    // Three slots are set up but only two are filled, which checks that the unwritten slot is left
    // out.
    setup.points = 3;
    ApplyChartSetup(chart, setup);
    for (int i = 0; i < 2; ++i) {
        // i / SecondsPerDay puts the two points one second apart.
        chart.setXDataII(0, i, 45366.5 + i / SecondsPerDay);
        chart.setYData(0, i, i == 0 ? 60.0f : 70.0f);
    }
    ASSERT_TRUE(WriteChartFile(file("g.ghf"), chart));
    EXPECT_EQ(PrintLeqCurve(file("g.ghf"), std::nullopt, clock, streams.out, streams.err), 0);
    const QString out = readAll(streams.out);
    // The slot never written is no point of the curve.
    EXPECT_EQ(out.count('\n'), 2);
    EXPECT_EQ(column(out, 2), (QStringList{"60.0", "70.0"}));
    // 10·log10((10^6 + 10^7) / 2) = 10·log10(5.5e6) ≈ 67.4.
    EXPECT_EQ(column(out, 3), (QStringList{"60.0", "67.4"}));
}

TEST_F(LeqCommandsTest, UnreadableSlotsInTheMiddleAreSkippedAndDoNotCount) {
    // 60 dB, a slot with its time but no level, a slot never written, 70 dB.
    ChartModel chart;
    ChartSetupArguments setup;
    setup.points = 4;
    ApplyChartSetup(chart, setup);
    // Slot 1 holds the graph's null level. Slot 2's entry is never used, because that slot is
    // skipped below.
    const float levels[] = {60.0f, float(chart.nullDataValueY()), 0.0f, 70.0f};
    for (int i = 0; i < 4; ++i) {
        if (i != 2) {
            chart.setXDataII(0, i, 45366.5 + i / SecondsPerDay);
            chart.setYData(0, i, levels[i]);
        }
    }
    ASSERT_TRUE(WriteChartFile(file("gaps.ghf"), chart));
    EXPECT_EQ(PrintLeqCurve(file("gaps.ghf"), std::nullopt, clock, streams.out, streams.err), 0);
    const QString out = readAll(streams.out);
    EXPECT_EQ(column(out, 2), (QStringList{"60.0", "70.0"}));
    // The LEQ of 60 and 70 dB over two levels, not over the four slots (64.4 dB).
    EXPECT_EQ(column(out, 3), (QStringList{"60.0", "67.4"}));
}

TEST_F(LeqCommandsTest, LeqOfATextFileIsTheLeqOfItsGraph) {
    // The same two points as a graph file, a tab- and a comma-separated text file.
    ChartModel chart;
    ChartSetupArguments setup;
    setup.points = 2;
    ApplyChartSetup(chart, setup);
    for (int i = 0; i < 2; ++i) {
        chart.setXDataII(0, i, 45366.5 + i / SecondsPerDay);
        chart.setYData(0, i, i == 0 ? 60.0f : 70.0f);
    }
    ASSERT_TRUE(WriteChartFile(file("g.ghf"), chart));
    // The same x and y values are written out as text, so any difference in output comes from
    // reading them.
    const GraphTextPoints points{chart.subsetX(0), chart.subsetY(0), {}};
    ASSERT_EQ(WriteGraphText(file("g.txt"), points, {1, 2}, GraphTextSeparator::Tab).outcome,
              GraphTextOutcome::Complete);
    ASSERT_EQ(WriteGraphText(file("g.csv"), points, {1, 2}, GraphTextSeparator::Comma).outcome,
              GraphTextOutcome::Complete);
    ASSERT_EQ(PrintLeqCurve(file("g.ghf"), std::nullopt, clock, streams.out, streams.err), 0);
    const QString fromGraph = readAll(streams.out);
    EXPECT_EQ(column(fromGraph, 3), (QStringList{"60.0", "67.4"}));
    for (const char* name : {"g.txt", "g.csv"}) {
        SCOPED_TRACE(name);
        Streams s;
        EXPECT_EQ(PrintLeqCurve(file(name), std::nullopt, clock, s.out, s.err), 0);
        // The text files must give the graph file's output exactly, not just the same LEQ column.
        EXPECT_EQ(readAll(s.out), fromGraph);
        EXPECT_EQ(readAll(s.err), "");
    }
}

// A long graph with gaps and a level equal to the null value: the curve written as it is worked
// out holds exactly the lines of the curve's chart, across many chunks of output.
TEST_F(LeqCommandsTest, TheWrittenCurveIsTheCurveChartLineForLine) {
    constexpr int kPoints = 40000;
    ChartModel chart;
    ChartSetupArguments setup;
    setup.points = kPoints;
    ApplyChartSetup(chart, setup);
    // A null value of -1 lets a level of exactly -1 stand for a missing level.
    chart.setNullDataValueY(-1.0);
    for (int i = 0; i < kPoints; ++i) {
        // Every slot with i % 7 == 3 stays unwritten, every slot with i % 11 == 5 holds the null
        // value, and point 100 holds a level far above the rest.
        if (i % 7 == 3) {
            continue; // a slot never written
        }
        chart.setXDataII(0, i, 45366.5 + i * 0.5 / SecondsPerDay);
        chart.setYData(0, i,
                       i % 11 == 5 ? -1.0f
                       : i == 100  ? 9999.0f
                                   : 40.0f + float(i % 500) / 10);
    }
    ASSERT_TRUE(WriteChartFile(file("long.ghf"), chart));
    ASSERT_EQ(PrintLeqCurve(file("long.ghf"), std::nullopt, clock, streams.out, streams.err), 0);

    ChartModel curve;
    // The expected lines come from building the curve chart directly, so the streamed output must
    // agree with it line for line.
    ApplyChartSetup(curve, *LeqCurveSetup(chart));
    FillLeqCurve(chart, curve);
    QString expected;
    for (int i = 0; i < curve.points(); ++i) {
        // Only the points that HoldsLevel accepts get a line, matching what the command prints.
        if (HoldsLevel(curve.xDataII(0, i), curve.yData(0, i), float(curve.nullDataValueY()))) {
            AppendGraphTextLine(expected, curve.xDataII(0, i), curve.yData(0, i),
                                double(curve.yData(1, i)), GraphTextSeparator::Tab);
            expected += u'\n';
        }
    }
    // The text is more than three chunks long, so the comparison also covers the joins between
    // chunks.
    EXPECT_GT(expected.size(), 3 * qsizetype(OverlappedWriter::DefaultChunkBytes));
    EXPECT_EQ(readAll(streams.out), expected);
}

TEST_F(LeqCommandsTest, FilesThatGiveNoCurveAreReported) {
    QFile damaged(file("damaged.ghf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A few damaged bytes followed by text, which is not a readable chart.
    damaged.write("\xff\xff\xff\x7fnot a chart");
    damaged.close();
    ChartModel empty;
    ASSERT_TRUE(WriteChartFile(file("empty.ghf"), empty));
    ImageBuilder b;
    b.add(record({700}));
    ASSERT_EQ(WriteCollectionFile(file("one.REC"), b.build()), QString());

    struct Case {
        QString path;
        std::optional<int> set;
        const char* message;
    } const cases[] = {
        {file("damaged.ghf"), std::nullopt, ""},
        {file("empty.ghf"), std::nullopt, "No data to calculate Leq !"},
        {file("missing.ghf"), std::nullopt, ""},
        {file("one.REC"), 2, "there is no set 2"},
        {file("g.ghf"), 1, "--set is for collection files"},
        {file("points.txt"), std::nullopt, "points.txt"},
        {file("points.csv"), std::nullopt, "points.csv"},
        {file("points.dat"), std::nullopt, "a graph file (.ghf) or a text file (.txt, .csv)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Streams s;
        EXPECT_EQ(PrintLeqCurve(c.path, c.set, clock, s.out, s.err), 1);
        // A file that gives no curve must print nothing at all on standard output.
        EXPECT_EQ(readAll(s.out), "");
        const QString err = readAll(s.err);
        EXPECT_TRUE(err.startsWith("kor57-cli leq: ")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
}

TEST_F(LeqCommandsTest, ArgumentsOfBothCommandsAreChecked) {
    // true runs leq and false runs leq-measure. Every case is a wrong argument: a missing or zero
    // set, two files, an unknown option, a duration of 0 or above 86400, an option without its
    // value, --simulate with a device, a bad --simulate value, or an extra word.
    const std::pair<bool, QStringList> cases[] = {
        {true, {}},
        {true, {"a.REC"}},
        {true, {"a.REC", "--set", "0"}},
        {true, {"a.ghf", "b.ghf"}},
        {true, {"a.ghf", "--bogus"}},
        {false, {}},
        {false, {"--duration", "0"}},
        {false, {"--duration", "86401"}},
        {false, {"--duration"}},
        {false, {"--duration", "10", "--log"}},
        {false, {"--duration", "10", "--simulate", "--device", "hid"}},
        {false, {"--duration", "10", "--simulate=bogus"}},
        {false, {"--duration", "10", "extra"}},
    };
    for (const auto& [leq, arguments] : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        Streams s;
        EXPECT_EQ(leq ? RunLeq(arguments, s.out, s.err) : RunLeqMeasure(arguments, s.out, s.err),
                  2);
        EXPECT_FALSE(readAll(s.err).isEmpty());
    }
}

TEST_F(LeqCommandsTest, MeasurePrintsEachSecondAndTheFinalLeq) {
    SimulatedMeter meter(clock);
    // The log's folder does not exist beforehand, so the later read of the log succeeds only if
    // the folder is made.
    EXPECT_EQ(MeasureLeq(meter, clock, 3, file("log/leq.txt"), streams.out, streams.err), 0);
    const QString out = readAll(streams.out);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // Each of the three per-second lines has five cells; the first is the second's number.
    for (int r = 0; r < 3; ++r) {
        const QStringList cells = lines[r].split('\t');
        ASSERT_EQ(cells.size(), 5);
        EXPECT_EQ(cells[0], QString::number(r + 1));
        EXPECT_FALSE(cells[3].isEmpty());
    }
    // The final line repeats the last running LEQ, the fifth cell of the third second.
    EXPECT_EQ(lines[3], "LEQ\t" + lines[2].split('\t')[4]);
    EXPECT_EQ(readAll(streams.err), "");
    QFile log(file("log/leq.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Three seconds at 25 readings a second is about 75 lines, so more than 50 leaves room for
    // timing at the ends.
    EXPECT_GT(log.readAll().count("\r\n"), 50); // 25 readings a second
    EXPECT_FALSE(meter.isOpen());
}

TEST_F(LeqCommandsTest, MeasureWithoutAMeterFailsAfterFiftyOneReads) {
    SimulatedMeter meter(clock, {.unplugged = true});
    const qint64 start = clock.tickMs();
    EXPECT_EQ(MeasureLeq(meter, clock, 10, QString(), streams.out, streams.err), 1);
    EXPECT_EQ(readAll(streams.out), "");
    EXPECT_EQ(readAll(streams.err), "kor57-cli leq-measure: LEQ fail , try to start again !! " +
                                        NoMeterAnsweredExplanation() + "\n");
    // Fifty-one reads have 50 pauses of 40 ms between them, so the clock moves exactly 2000 ms.
    EXPECT_EQ(clock.tickMs() - start, 50 * 40); // a read every 40 ms
}

} // namespace
} // namespace kor57::cli
