/*
 * Tests WriteChartFile, ReadChartFile and ReadChartFileBlock on files in a temporary folder. The
 * file checked here is a 4-byte little-endian length followed by the ChartState block, and bytes
 * after the block are ignored. A failed read must return false, give an error text naming the
 * cause and leave the target chart unchanged; a failed write must give an error text. One test
 * also feeds a reopened graph to ComputeGraphStatistics to check that null slots stay out of the
 * levels.
 */
#include "chart/chart_state.h"
#include "chart/full_chart_model.h"
#include "chart/graph_file.h"
#include "graph/graph_statistics.h"
#include "support/fifo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace kor57 {
namespace {

// Fixture owning a temporary folder that QTemporaryDir removes with the fixture; path builds file
// names inside it.
class GraphFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    static void writeBytes(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readBytes(const QString& file) {
        QFile f(file);
        // A file that cannot be opened reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A chart that must survive every failed read unchanged.
    static ChartModel target() {
        ChartModel m;
        m.setSubsets(1);
        m.setPoints(1);
        m.setYData(0, 0, 70.0f);
        return m;
    }
    QTemporaryDir dir_;
};

TEST_F(GraphFile, AGraphSavedBeforeItsSlotsFilledKeepsItsStatisticsWhenOpened) {
    // A real-time graph saved early holds empty slots after its samples; averaging them would
    // give a level near 9999 dB. Opened from the file, the empty slots stay out of the levels.
    ChartModel saved;
    saved.setSubsets(1);
    saved.setPoints(5);
    // The last two slots hold the null level, as samples not yet taken.
    const float levels[] = {60.0f, 80.0f, 70.0f, GraphNullLevel, GraphNullLevel};
    for (int i = 0; i < 5; ++i) {
        saved.setXDataII(0, i, 45000.0 + i / 86400.0);
        saved.setYData(0, i, levels[i]);
    }
    ASSERT_TRUE(WriteChartFile(path("early.ghf"), saved));
    ChartModel opened;
    ASSERT_TRUE(ReadChartFile(path("early.ghf"), opened));
    std::vector<DateTime> x;
    std::vector<float> y;
    for (int i = 0; i < opened.points(); ++i) {
        x.push_back(opened.xDataII(0, i));
        y.push_back(opened.yData(0, i));
    }
    const GraphStatistics stats = ComputeGraphStatistics(x, y);
    // All 5 slots count as data, yet the average of 60, 80 and 70 is 70.0, with maximum 80 and
    // minimum 60: the two null slots add nothing to the levels.
    EXPECT_EQ(stats.txtDataNo, "5");
    EXPECT_EQ(stats.txtAvgAll, "70.0");
    EXPECT_EQ(stats.txtMax, "80.0");
    EXPECT_EQ(stats.txtMin, "60.0");
}

TEST_F(GraphFile, RoundTripsEveryFieldBehindALengthPrefix) {
    const ChartModel original = test::fullChartModel();
    QString error;
    ASSERT_TRUE(WriteChartFile(path("a.ghf"), original, &error)) << error.toStdString();
    const QByteArray bytes = readBytes(path("a.ghf"));
    ASSERT_GE(bytes.size(), 4);
    // The prefix counts only what follows it, so a file of N bytes stores N - 4.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData()), quint32(bytes.size() - 4));
    // Written in parts, the block is the chart state as one piece.
    EXPECT_EQ(bytes.sliced(4), ChartState::store(original));
    ChartModel loaded;
    ASSERT_TRUE(ReadChartFile(path("a.ghf"), loaded, &error)) << error.toStdString();
    EXPECT_EQ(loaded, original);
}

TEST_F(GraphFile, DamagedOrMissingFilesLoadNothing) {
    QByteArray good;
    {
        ASSERT_TRUE(WriteChartFile(path("good.ghf"), test::fullChartModel()));
        good = readBytes(path("good.ghf"));
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* expected; // a piece of the error text
    };
    QByteArray longer = good;
    // Claims good.size() - 3, one byte more than the block the file holds.
    qToLittleEndian<quint32>(quint32(good.size() - 3), longer.data());
    QByteArray hugeLength = good;
    qToLittleEndian<quint32>(0xFFFFFFF0u, hugeLength.data());
    QByteArray damagedBlock = good;
    // Byte 4 is the block's first tag byte, so the length stays right while the chart state itself
    // is damaged.
    damagedBlock[4] = 'Z';
    const Case cases[] = {
        {"empty file", {}, "ends before its length field"},
        {"two bytes", QByteArray("\x01\x00", 2), "ends before its length field"},
        {"length beyond the file", longer, "shorter than its length field"},
        {"huge length", hugeLength, "shorter than its length field"},
        {"block cut short", good.left(good.size() - 10), "shorter than its length field"},
        {"damaged chart state", damagedBlock, "damaged"},
    };
    for (const Case& c : cases) {
        writeBytes(path("bad.ghf"), c.bytes);
        ChartModel chart = target();
        QString error;
        EXPECT_FALSE(ReadChartFile(path("bad.ghf"), chart, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.expected)))
            << c.name << ": " << error.toStdString();
        // Every failed read must leave the chart exactly as target() built it.
        EXPECT_EQ(chart, target()) << c.name;
    }
    ChartModel chart = target();
    QString error;
    EXPECT_FALSE(ReadChartFile(path("missing.ghf"), chart, &error));
    // A missing file fails at opening, before any length check.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file"))) << error.toStdString();
    EXPECT_EQ(chart, target());
}

// A file may claim gigabytes without holding them (a sparse file costs no disk). The reader
// must refuse it from its first bytes: here it may not even allocate what the file claims.
TEST_F(GraphFile, AFileClaimingGigabytesIsRefusedBeforeItIsRead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    QByteArray good;
    ASSERT_TRUE(WriteChartFile(path("good.ghf"), test::fullChartModel()));
    good = readBytes(path("good.ghf"));
    // Builds 28 bytes: a maximal length prefix, then a block head with the tag, version byte 1,
    // and the subset and point counts at block offsets 8 and 12 (file offsets 12 and 16).
    const auto claiming = [](quint32 subsets, quint32 points) {
        QByteArray head(28, '\0');
        qToLittleEndian<quint32>(0xFFFFFFFFu, head.data());
        head.replace(4, 4, "K57C");
        head[8] = 1;
        qToLittleEndian<quint32>(subsets, head.data() + 12);
        qToLittleEndian<quint32>(points, head.data() + 16);
        return head;
    };
    // The first 24 bytes of a real block, up to and including the null value, behind a length
    // prefix raised to its maximum.
    QByteArray goodHeadOnly = good.left(4 + 24);
    qToLittleEndian<quint32>(0xFFFFFFFFu, goodHeadOnly.data());
    struct Case {
        const char* name;
        QByteArray start; // then zeros up to 4 GiB
        const char* expected;
    };
    const Case cases[] = {
        {"a length field and nothing else", QByteArray("\xFF\xFF\xFF\xFF", 4), "its tag is wrong"},
        {"2^27 points and nothing after them", claiming(1, 1u << 27), "0 cursor lines"},
        {"a real graph's head", goodHeadOnly, "0 cursor lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(path("huge.ghf"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(c.start), c.start.size());
            // Extends the file to 0xFFFFFFFF + 4 bytes, so the claimed length is really there;
            // everything past the start reads as zero bytes.
            ASSERT_TRUE(file.resize(qint64(0xFFFFFFFFu) + 4));
        }
        // In a child process limited to 1 GiB of memory: reading the file whole would end it.
        const auto readLimited = [this] {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t(1) << 30;
            // RLIMIT_AS caps the child's address space at 1 GiB, so allocating the claimed 4 GiB
            // would fail.
            setrlimit(RLIMIT_AS, &limit);
            ChartModel chart = target();
            QString error;
            const bool read = ReadChartFile(path("huge.ghf"), chart, &error);
            // The error goes to stderr, where EXPECT_EXIT matches it against the case's expected
            // text.
            std::fputs(qPrintable(error), stderr);
            // Exit code 7 only when the read failed and left the chart unchanged; any other
            // outcome exits with 1.
            std::exit(!read && chart == target() ? 7 : 1);
        };
        EXPECT_EXIT(readLimited(), ::testing::ExitedWithCode(7), c.expected);
    }
#endif
}

TEST_F(GraphFile, AFifoOrAFolderIsRefusedWithoutWaiting) {
    const test::Fifo fifo(path("fifo.ghf"));
    ASSERT_TRUE(fifo.made());
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.ghf"));
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {{"fifo.ghf", "it is not a regular file"}, {"folder.ghf", "it is a folder"}};
    for (const auto& c : cases) {
        ChartModel chart = target();
        QString error;
        EXPECT_FALSE(ReadChartFile(path(c.name), chart, &error)) << c.name;
        EXPECT_TRUE(error.startsWith("Cannot open file") &&
                    error.contains(c.expected, Qt::CaseInsensitive))
            << error.toStdString();
        QByteArray block;
        // ReadChartFileBlock, the raw-bytes reader, must refuse the same paths.
        EXPECT_FALSE(ReadChartFileBlock(path(c.name), block, &error)) << c.name;
    }
}

TEST_F(GraphFile, BytesAfterTheBlockAreIgnored) {
    ASSERT_TRUE(WriteChartFile(path("a.ghf"), target()));
    // Four extra bytes after a valid block must not stop the read.
    writeBytes(path("b.ghf"), readBytes(path("a.ghf")) + QByteArray("tail"));
    ChartModel loaded;
    EXPECT_TRUE(ReadChartFile(path("b.ghf"), loaded));
    EXPECT_EQ(loaded, target());
}

TEST_F(GraphFile, AFailedWriteReportsTheFileAndLeavesWhatWasThere) {
    QString error;
    // A folder in place of the file name cannot be written.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("sub.ghf")));
    // A folder with the file's name cannot be replaced by a file.
    EXPECT_FALSE(WriteChartFile(path("sub.ghf"), target(), &error));
    EXPECT_FALSE(error.isEmpty());
    // Missing parent folders are not created, and the error names the creation failure.
    EXPECT_FALSE(WriteChartFile(path("no/such/dir/x.ghf"), target(), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file"))) << error.toStdString();
    // The folder that blocked the first write is still there.
    EXPECT_TRUE(QFileInfo(path("sub.ghf")).isDir());
}

} // namespace
} // namespace kor57
