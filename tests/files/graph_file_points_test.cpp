/*
 * Checks that turning a chart file straight into text (WriteGraphFileAsText) gives the same bytes,
 * line count and error messages as loading the whole chart with ReadChartFile and writing it with
 * WriteGraphText. The fixture's loadedAndWritten makes that reference result. It reads the chart,
 * takes subset 0's X and levels, adds subset 1's levels only when there are exactly two subsets,
 * and writes points 1 through chart.points(). Every case writes to the same few names in the
 * fixture's temporary directory, so each case overwrites the files of the one before.
 */
#include "chart/full_chart_model.h"
#include "chart/graph_file.h"
#include "files/graph_file_points.h"
#include "platform/clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

class GraphFilePointsTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    static QByteArray readBytes(const QString& file) {
        QFile f(file);
        // An absent file reads as "<missing>", so it never matches a file that exists, not even an
        // empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void writeBytes(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on
        // after a failed open.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // What loading the whole graph and writing it as text gives.
    static GraphTextResult loadedAndWritten(const QString& from, const QString& to,
                                            GraphTextSeparator separator) {
        ChartModel chart;
        GraphTextResult result;
        // On a refused read only the error text is set, and the refusal test compares that text
        // with the streamed writer's message.
        if (!ReadChartFile(from, chart, &result.error)) {
            return result;
        }
        GraphTextPoints points;
        if (chart.subsets() >= 1) {
            points.x = chart.subsetX(0);
            points.level0 = chart.subsetY(0);
        }
        // A third subset's levels are never written: the text has at most the two level columns
        // level0 and level1.
        if (chart.subsets() == 2) {
            points.level1 = chart.subsetY(1);
        }
        // The range is 1-based and inclusive of both ends, as {1, 5} stands for all five points in
        // the range test; an empty chart gives {1, 0}.
        return WriteGraphText(to, points, {1, chart.points()}, separator);
    }
    QTemporaryDir dir_;
};

// Graphs of one, two and three subsets, pieces of points beyond the reader's, slots never
// filled at the end: the text is the text of the loaded graph, byte for byte.
TEST_F(GraphFilePointsTest, WritesTheTextOfTheLoadedGraph) {
    struct Case {
        int subsets;
        int points;
        int filled;
    } const cases[] = {{1, 40'000, 40'000}, {2, 20'000, 19'999}, {3, 5, 5}, {1, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subsets << " subsets of " << c.points);
        ChartModel chart = test::fullChartModel();
        chart.setSubsets(c.subsets);
        chart.setPoints(c.points);
        for (int s = 0; s < c.subsets; ++s) {
            for (int i = 0; i < c.filled; ++i) {
                // X is in days, so each point is half a second after the one before. The level
                // runs over 40.0 to 129.9, and i = 1 in subset 1 gives (37 + 1) % 900 = 38, so
                // 43.8.
                chart.setXDataII(s, i, 46369.25 + i * 0.5 / SecondsPerDay);
                chart.setYData(s, i, float(400 + (i * 37 + s) % 900) / 10.0f);
            }
        }
        ASSERT_TRUE(WriteChartFile(path("g.ghf"), chart));
        for (const auto separator : {GraphTextSeparator::Tab, GraphTextSeparator::Comma}) {
            const GraphTextResult expected =
                loadedAndWritten(path("g.ghf"), path("expected.txt"), separator);
            const GraphTextResult streamed =
                WriteGraphFileAsText(path("g.ghf"), path("streamed.txt"), separator);
            EXPECT_EQ(streamed.outcome, GraphTextOutcome::Complete);
            EXPECT_EQ(streamed.linesWritten, expected.linesWritten);
            EXPECT_EQ(readBytes(path("streamed.txt")), readBytes(path("expected.txt")));
        }
    }
}

// A file the whole reading refuses is refused with its message, and no text file is made.
TEST_F(GraphFilePointsTest, RefusesWhatLoadingRefusesWithTheSameMessage) {
    ChartModel chart = test::fullChartModel();
    chart.setSubsets(2);
    chart.setPoints(3);
    ASSERT_TRUE(WriteChartFile(path("good.ghf"), chart));
    const QByteArray good = readBytes(path("good.ghf"));
    // Each patched copy differs from the good file only in four bytes at the given offset, which
    // hold the value in little-endian order.
    auto patched = [&](qsizetype at, quint32 value) {
        QByteArray bytes = good;
        qToLittleEndian<quint32>(value, bytes.data() + at);
        return bytes;
    };
    QByteArray badSetting = good;
    badSetting[4 + 24 + 2 * 3 * 12] = 9; // the X scale control
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", {}},
        {"length beyond the file", patched(0, quint32(good.size()))},
        {"a short length", patched(0, 10)},
        {"the tag", QByteArray(good).replace(4, 1, "Z")},
        {"too many points", patched(4 + 12, 0x7FFFFFFF)},
        {"too many subsets", patched(4 + 8, 65)},
        {"more points than bytes", patched(4 + 12, 4)},
        {"fewer points than bytes", patched(4 + 12, 2)},
        {"a setting out of range", badSetting},
        {"bytes after the state", patched(0, quint32(good.size() - 4 + 1)) + "x"},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        writeBytes(path("bad.ghf"), bytes);
        const GraphTextResult expected =
            loadedAndWritten(path("bad.ghf"), path("expected.txt"), GraphTextSeparator::Tab);
        // The reference must refuse each case, so the test compares two refusals and not a success
        // with a failure.
        ASSERT_FALSE(expected.error.isEmpty());
        const GraphTextResult streamed =
            WriteGraphFileAsText(path("bad.ghf"), path("streamed.txt"), GraphTextSeparator::Tab);
        EXPECT_EQ(streamed.outcome, GraphTextOutcome::Failed);
        EXPECT_EQ(streamed.error, expected.error);
        // A refused file leaves no output behind, not even an empty one.
        EXPECT_FALSE(QFile::exists(path("streamed.txt")));
    }
    const GraphTextResult missing =
        WriteGraphFileAsText(path("missing.ghf"), path("streamed.txt"), GraphTextSeparator::Tab);
    EXPECT_EQ(missing.outcome, GraphTextOutcome::Failed);
    // A file that does not exist has no reference run, so only the start of its message is
    // checked.
    EXPECT_TRUE(missing.error.startsWith("Cannot open file")) << missing.error.toStdString();
}

} // namespace
} // namespace kor57
