/*
 * Tests the collection-file commands (sets, stats, export) and download, which fetches the meter's
 * memory and writes it as a collection file. Collection files are built with ImageBuilder and
 * written through the fixture. Each command writes its report to the out stream and its complaints
 * to the err stream, and the tests check the exit status: 0 done, 1 failed, 2 wrong arguments, 3
 * for nothing recorded. sets and download also print a "result" code line, which the tests check
 * alongside. Download tests script a ScriptedMeterDevice with the memory image in 32-byte replies
 * and can make one chosen read fail.
 */
#include "cli/logger_commands.h"

#include "cli/cli_test_streams.h"
#include "files/graph_text_writer.h"
#include "link/memory_image_layout.h"
#include "logger/image_files.h"
#include "logger/logger_images.h"
#include "support/scripted_meter_device.h"
#include "support/test_environment.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace kor57::cli {
namespace {

using test::ImageBuilder;
using test::readAll;
using test::readFile;
using test::record;
using test::Streams;

// Three sets: 65.0, 70.2, 59.8, 70.2, 61.0, 59.8 dB every 2 s from 31 December 2007 23:59:59;
// one empty set; 80.0 dB once, C-weighted, SLOW, 70-130.
MemoryImage threeSets() {
    ImageBuilder b;
    // An empty vector is spelled out so that the empty set is still built as a record.
    b.add(record({650, 702, 598, 702, 610, 598}).every(2).withMode(0x03))
        .add(record(std::vector<int>{}).every(1))
        .add(record({800}).every(60).withMode(0x08));
    return b.build();
}

class LoggerCommandsTest : public ::testing::Test {
protected:
    // Every test writes into this folder, so it must exist before any of them starts.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QString collection(const QString& name, const MemoryImage& image) {
        const QString path = file(name);
        // An empty QString from WriteCollectionFile means the file was written.
        EXPECT_EQ(WriteCollectionFile(path, image), QString());
        return path;
    }

    QTemporaryDir dir_;
    ManualClock clock_;
    Streams streams_;
};

TEST_F(LoggerCommandsTest, SetsListsEveryRow) {
    EXPECT_EQ(ListSets(collection("three.REC", threeSets()), clock_, streams_.out, streams_.err),
              0);
    // Rate is shown as minutes:seconds, so set 3's 60 s is 01:00; the empty set is still listed
    // with 0 samples.
    EXPECT_EQ(readAll(streams_.out), "result\t0\n"
                                     "Set\tDATE\tTIME\tRate\tNums\tA/C\tFa/Sl\tLEVEL\n"
                                     "1\t12/31/2007\t23:59:59\t00:02\t6\tdBA\tFAST\t30-90\n"
                                     "2\t12/31/2007\t23:59:59\t00:01\t0\tdBA\tFAST\t30-90\n"
                                     "3\t12/31/2007\t23:59:59\t01:00\t1\tdBC\tSLOW\t70-130\n");
    EXPECT_EQ(readAll(streams_.err), "");
}

TEST_F(LoggerCommandsTest, SetsExitStatusTellsWhatTheFileHeld) {
    ImageBuilder b;
    // The second record lacks its start marker, which is expected to make the file read as
    // damaged, with result 33 and status 0.
    b.add(record({700})).add(record({710}).withoutStartMarker());
    // The temporary QFile is opened for writing and then discarded, which leaves an empty file
    // behind.
    QFile(file("empty.REC")).open(QIODevice::WriteOnly);
    // Files that are no collection: a graph file's and a text file's first bytes, and a meter
    // memory whose header lost its 4 and 5.
    QFile graph(file("graph.REC"));
    graph.open(QIODevice::WriteOnly);
    graph.write(QByteArray("\x60\0\0\0K57C\x01\0\0\0\x01\0\0\0", 16) + QByteArray(300, '\0'));
    graph.close();
    QFile text(file("text.REC"));
    text.open(QIODevice::WriteOnly);
    text.write("3/5/2024\t10:15:40.125\t65.3\r\n");
    text.close();
    // The header tags are cleared, so the memory no longer reads as a collection file even though
    // its sets are intact.
    MemoryImage untagged = b.build(0);
    untagged.bytes[image::HeaderTagPos] = 0;
    untagged.bytes[image::HeaderEndTagPos] = 0;
    struct Case {
        QString path;
        int exit;
        QString out;
        const char* err;
    };
    const Case cases[] = {
        {collection("damaged.REC", b.build()), 0, "result\t33\n", ""},
        {collection("none.REC", b.build(0)), 3, "result\t31\n", "holds no data set"},
        {collection("many.REC", b.build(4001)), 1, "result\t32\n",
         "holds more than 4000 data sets, which no meter records: it is not a data set "
         "collection file"},
        {file("graph.REC"), 1, "result\t31\n", "is not a data set collection file"},
        {file("text.REC"), 1, "result\t32\n", "it is not a data set collection file"},
        {collection("untagged.REC", untagged), 1, "result\t31\n",
         "is not a data set collection file"},
        {file("missing.REC"), 1, "", "could not be read"},
        {file("empty.REC"), 1, "", "holds no data set"},
    };
    for (const Case& c : cases) {
        Streams streams;
        EXPECT_EQ(ListSets(c.path, clock_, streams.out, streams.err), c.exit)
            << c.path.toStdString();
        // Only the start of standard output is compared. An empty expected text therefore leaves
        // standard output unchecked, as in the last two cases.
        EXPECT_EQ(readAll(streams.out).left(c.out.size()), c.out) << c.path.toStdString();
        EXPECT_TRUE(readAll(streams.err).contains(c.err)) << readAll(streams.err).toStdString();
    }
}

TEST_F(LoggerCommandsTest, DatesAndLevelsFollowTheLocale) {
    // Under German rules, dates read 31.12.2007, the decimal separator is a comma and times are in
    // 24-hour form; the default locale gives 12-hour times with AM or PM.
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    const QString path = collection("three.REC", threeSets());
    EXPECT_EQ(ListSets(path, clock_, streams_.out, streams_.err), 0);
    EXPECT_TRUE(readAll(streams_.out).contains("1\t31.12.2007\t23:59:59\t00:02\t6"));
    Streams stats;
    EXPECT_EQ(SetStatistics(path, 1, clock_, stats.out, stats.err), 0);
    EXPECT_TRUE(readAll(stats.out).contains("Maximum:70,2@01.01.2008 00:00:01\n"))
        << readAll(stats.out).toStdString();
}

TEST_F(LoggerCommandsTest, ExportWritesTheSetAsTheGraphTextWriterDoes) {
    const QString path = collection("three.REC", threeSets());
    EXPECT_EQ(ExportSet(path, 1, file("set1.txt"), clock_, streams_.err), 0);
    // Starting at 23:59:59 and stepping 2 s, the second sample lands on 1 January 2008 at
    // 00:00:01.
    EXPECT_EQ(readFile(file("set1.txt")), "12/31/2007\t23:59:59.000\t65.0\r\n"
                                          "1/1/2008\t00:00:01.000\t70.2\r\n"
                                          "1/1/2008\t00:00:03.000\t59.8\r\n"
                                          "1/1/2008\t00:00:05.000\t70.2\r\n"
                                          "1/1/2008\t00:00:07.000\t61.0\r\n"
                                          "1/1/2008\t00:00:09.000\t59.8\r\n");
    EXPECT_EQ(ExportSet(path, 3, file("set3.csv"), clock_, streams_.err), 0);
    // The .csv ending selects commas followed by spaces as separators.
    EXPECT_EQ(readFile(file("set3.csv")), "12/31/2007, 23:59:59.000, 80.0\r\n");
}

TEST_F(LoggerCommandsTest, ExportRefusesWhatItCannotDo) {
    const QString path = collection("three.REC", threeSets());
    QFile existing(file("kept.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    existing.close();
    struct Case {
        int set;
        QString target;
        int exit;
        const char* err;
    };
    const Case cases[] = {
        {4, file("kept.txt"), 1, "holds 3 data set(s): there is no set 4"},
        {1, file("no-such-folder/set.txt"), 1, "no-such-folder"},
        {1, file("set.ghf"), 2, "must end in .txt or .csv"},
        // An empty file would pass for the whole set: nothing is written.
        {2, file("set2.txt"), 1, "set 2 of"},
        {2, file("kept.txt"), 1, "holds no samples: nothing was written to"},
    };
    for (const Case& c : cases) {
        Streams streams;
        EXPECT_EQ(ExportSet(path, c.set, c.target, clock_, streams.err), c.exit)
            << c.target.toStdString();
        EXPECT_TRUE(readAll(streams.err).contains(c.err)) << readAll(streams.err).toStdString();
    }
    // kept.txt survives both the missing-set case and the empty-set case, which targeted it.
    EXPECT_EQ(readFile(file("kept.txt")), "kept");
    EXPECT_FALSE(QFile::exists(file("set2.txt")));
    // Set 0 and stats without --set are wrong arguments rather than failures.
    EXPECT_EQ(RunExport({path, "--set", "0", file("x.txt")}, streams_.out, streams_.err), 2);
    EXPECT_EQ(RunStats({path}, streams_.out, streams_.err), 2);
}

TEST_F(LoggerCommandsTest, StatsIsTheWindowsStatisticExport) {
    const QString path = collection("three.REC", threeSets());
    EXPECT_EQ(RunStats({path, "--set", "1"}, streams_.out, streams_.err), 0);
    // Avg. is the plain mean: 386.0 / 6 ≈ 64.3. The cursors fall on the samples at 00:00:03 and
    // 00:00:07, and the mean of 59.8, 70.2 and 61.0 between them is ≈ 63.7.
    EXPECT_EQ(readAll(streams_.out), "Start Time:12/31/2007 11:59:59 PM\n"
                                     "Sampling Rate:2\n"
                                     "DataNo:6\n"
                                     "Avg.:64.3\n"
                                     "Maximum:70.2@1/1/2008 12:00:01 AM\n"
                                     "Minimum:59.8@1/1/2008 12:00:03 AM\n"
                                     "Cursor A:59.8@1/1/2008 12:00:03 AM\n"
                                     "Cursor B:61.0@1/1/2008 12:00:07 AM\n"
                                     "Max.Between A and B:70.2@1/1/2008 12:00:05 AM\n"
                                     "Min.Between A and B:59.8@1/1/2008 12:00:03 AM\n"
                                     "Avg. Between A and B:63.7\n");
    Streams empty;
    EXPECT_EQ(SetStatistics(path, 2, clock_, empty.out, empty.err), 0);
    // A set with no samples keeps all eleven lines but leaves every value empty, with only the "@"
    // separators left.
    EXPECT_EQ(readAll(empty.out), "Start Time:12/31/2007 11:59:59 PM\n"
                                  "Sampling Rate:1\n"
                                  "DataNo:0\n"
                                  "Avg.:\n"
                                  "Maximum:@\n"
                                  "Minimum:@\n"
                                  "Cursor A:@\n"
                                  "Cursor B:@\n"
                                  "Max.Between A and B:@\n"
                                  "Min.Between A and B:@\n"
                                  "Avg. Between A and B:\n");
}

// The noise statistics follow the eleven lines: the whole set (six levels of 2 s each), then
// points 2 .. 4 between the cursors, the last of them holding until point 5.
TEST_F(LoggerCommandsTest, StatsWithNoiseAddsTheNoiseStatisticsAfterTheExport) {
    const QString path = collection("three.REC", threeSets());
    EXPECT_EQ(RunStats({path, "--set", "1", "--noise"}, streams_.out, streams_.err), 0);
    const QStringList lines = readAll(streams_.out).split('\n');
    // Eleven export lines, eighteen noise lines, and an empty last entry left by the trailing
    // newline.
    ASSERT_EQ(lines.size(), 11 + 18 + 1);
    EXPECT_EQ(lines[10], "Avg. Between A and B:63.7");
    // SEL adds the duration's energy to Leq. For the whole set, 66.6 + 10·log10(12 s) ≈ 77.4.
    // Between the cursors, the three levels of 2 s each sum to 10·log10(2·(10^5.98 + 10^7.02 +
    // 10^6.1)) ≈ 74.0.
    EXPECT_EQ(lines.mid(11),
              QStringList(
                  {"Leq:66.6dB", "Lmax:70.2dB@1/1/2008 12:00:01 AM",
                   "Lmin:59.8dB@1/1/2008 12:00:03 AM", "L10:70.2dB", "L50:61.0dB", "L90:59.8dB",
                   "SEL:77.4dB", "Duration:0:00:12.0", "Time Above 85.0dB:0:00:00.0",
                   "Leq Between A and B:66.3dB", "Lmax Between A and B:70.2dB@1/1/2008 12:00:05 AM",
                   "Lmin Between A and B:59.8dB@1/1/2008 12:00:03 AM", "L10 Between A and B:70.2dB",
                   "L50 Between A and B:61.0dB", "L90 Between A and B:59.8dB",
                   "SEL Between A and B:74.0dB", "Duration Between A and B:0:00:06.0",
                   "Time Above 85.0dB Between A and B:0:00:00.0", ""}));
    // --noise belongs to stats only.
    EXPECT_EQ(RunSets({path, "--noise"}, streams_.out, streams_.err), 2);
}

// --- download ---------------------------------------------------------------------------------

void queueTransfer(test::ScriptedMeterDevice& device, const MemoryImage& image) {
    // Same reply layout as the download tests elsewhere: 32-byte blocks over
    // transferSize(LastAddress) bytes, zero-padded past the image's end.
    const int total = image::transferSize(image.LastAddress);
    for (int at = 0; at < total; at += 32) {
        std::vector<quint8> block(32, 0);
        for (int i = 0; i < 32 && at + i < image.bytes.size(); ++i) {
            block[std::size_t(i)] = quint8(image.bytes[at + i]);
        }
        device.queueReply(block);
    }
}

TEST_F(LoggerCommandsTest, DownloadWritesTheCollectionFile) {
    test::ScriptedMeterDevice device;
    const MemoryImage meter = threeSets();
    queueTransfer(device, meter);
    const QString target = file("memory.REC");
    EXPECT_EQ(DownloadToFile(device, clock_, target, false, streams_.out, streams_.err), 0);
    EXPECT_EQ(readAll(streams_.out), "result\t0\n");
    EXPECT_EQ(readAll(streams_.err), "");
    // The file reads back as the sets the meter held.
    EXPECT_EQ(readFile(target), ImageFileBytes(meter));
    Streams listed;
    EXPECT_EQ(ListSets(target, clock_, listed.out, listed.err), 0);
    // Listing the downloaded file shows that set 3 kept its rate, count and weighting.
    EXPECT_TRUE(readAll(listed.out).contains("3\t12/31/2007\t23:59:59\t01:00\t1\tdBC"));
}

TEST_F(LoggerCommandsTest, DownloadResultsGiveTheirExitStatus) {
    ImageBuilder b;
    b.add(record({700}));
    struct Case {
        const char* name;
        MemoryImage meter;
        // Counts reads from 1; that read is scripted to fail, and any earlier reads are scripted
        // to succeed.
        int failingRead; // 0: none
        int exit;
        const char* out;
        const char* err;
        bool abandoned;
    };
    // no data is status 3 and leaves the download in place, not abandoned; too many sets and both
    // read failures are status 1 and are abandoned.
    const Case cases[] = {
        {"no data", b.build(0), 0, 3, "result\t31\n",
         "There was not any data recorded in momery of meter !", false},
        {"too many sets", b.build(4001), 0, 1, "result\t32\n",
         "There was error,please try again!   error code=32. The meter's memory counts more than "
         "4000 data sets",
         true},
        // The program's message, then what the code means.
        {"first block lost", b.build(), 1, 1, "result\t120\n",
         "error code=120. The meter did not answer in time", true},
        {"broken off", b.build(), 2, 1, "result\t126\n",
         "error code=126. The meter stopped sending before its whole memory had arrived", true},
    };
    for (const Case& c : cases) {
        test::ScriptedMeterDevice device;
        queueTransfer(device, c.meter);
        if (c.failingRead > 0) {
            std::vector<int> reads(std::size_t(c.failingRead), 0);
            // All reads before the chosen one return 0 and the chosen one returns 1: with 1 the
            // very first read fails, and with 2 the second does.
            reads.back() = 1;
            device.scriptResults("read", reads);
        }
        Streams streams;
        const QString target = file(QString("%1.REC").arg(c.name));
        EXPECT_EQ(DownloadToFile(device, clock_, target, false, streams.out, streams.err), c.exit)
            << c.name;
        EXPECT_EQ(readAll(streams.out), c.out) << c.name;
        EXPECT_TRUE(readAll(streams.err).contains(c.err)) << readAll(streams.err).toStdString();
        // No collection file is written in any of these cases, the no-data one included.
        EXPECT_FALSE(QFile::exists(target)) << c.name;
        const auto commands = device.commandsWritten();
        // A case counts as abandoned exactly when the last command written to the device has 'Q'
        // as its second byte.
        EXPECT_EQ(!commands.empty() && commands.back()[1] == 'Q', c.abandoned) << c.name;
    }
}

} // namespace
} // namespace kor57::cli
