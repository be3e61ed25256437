// What a user or a script may wrongly give kor57-cli, command by command: files that are missing,
// folders, empty or unreadable; files whose length fields or counts claim far more than they
// hold; options that are no number or out of range; outputs in missing folders or that are
// folders. Every row must end with a non-zero exit and a message naming the problem, print no
// half result, and leave every file in the test's folder as it was: nothing created, nothing
// half-written, no existing output touched.
#include "chart/chart_model.h"
#include "chart/graph_file.h"
#include "cli/cli_test_streams.h"
#include "cli/convert_command.h"
#include "cli/leq_commands.h"
#include "cli/logger_commands.h"
#include "cli/monitor_command.h"
#include "cli/setup_commands.h"
#include "link/memory_image_layout.h"
#include "logger/image_files.h"
#include "logger/logger_images.h"
#include "support/fifo.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>

namespace kor57::cli {
namespace {

using test::ImageBuilder;
using test::readAll;
using test::record;
using test::Streams;

using Command = int (*)(const QStringList&, std::FILE*, std::FILE*);

// One bad input: the command, its exit status, the text its standard error must hold (empty:
// standard error stays empty), its arguments, and what standard output must start with (null:
// it stays empty).
struct Row {
    // Each command is called directly with the parsed arguments and two streams (standard output,
    // then standard error), and its return value is the exit status the row compares.
    Command command;
    int exit;
    // This must never be null, because check dereferences it; an empty string is the only way to
    // demand an empty standard error.
    const char* says;
    QStringList arguments;
    // Because this defaults to null, a row that gives only four values expects nothing at all on
    // standard output.
    const char* out = nullptr;
};

// Everything in a folder: each file's bytes (size and time for large or unreadable ones), each
// folder by name.
std::map<QString, QByteArray> snapshot(const QString& root) {
    // Keys are paths relative to the root, so the map stays sorted. Comparing two snapshots finds
    // an entry that was added, removed or changed, whichever of these happened.
    std::map<QString, QByteArray> entries;
    // Hidden and System are included so that dotfiles and, on Unix, FIFOs and other special files
    // are listed too; NoDotAndDotDot keeps "." and ".." out.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Stripping the root's length leaves a key such as "/kept.txt", or "/folder.REC/x" for an
        // entry inside a folder.
        QByteArray& entry = entries[path.mid(root.size())];
        QFile file(path);
        if (info.isDir()) {
            entry = "folder";
        } else if (info.size() <= (1 << 20) && file.open(QIODevice::ReadOnly)) {
            entry = file.readAll();
        } else {
            // A file that is rewritten with the same size still shows up, through its modification
            // time in milliseconds.
            entry = QByteArray::number(info.size()) + ' ' +
                    info.lastModified().toString(Qt::ISODateWithMs).toLatin1();
        }
    }
    return entries;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // These ASSERTs return from writeFile only, not from the calling test; the failure is still
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    // A short write fails here, so a fixture file is either complete or reported.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A graph file: the 4-byte length, then a chart state block (docs/chart-state-format.md) of
// `block` bytes that starts with the tag, the version and the two counts.
QByteArray graphFileClaiming(quint32 length, quint32 subsets, quint32 points, int block) {
    QByteArray bytes;
    // Appends v little-endian, least significant byte first: for example, 96 becomes 0x60 0x00
    // 0x00 0x00.
    const auto u32 = [&bytes](quint32 v) {
        for (int i = 0; i < 4; ++i) {
            bytes += char(v >> (8 * i));
        }
    };
    u32(length);
    // The tag's 4 bytes begin the block; the sparse 4 GiB file keeps only the length field, so its
    // block is all zero bytes and its tag is wrong.
    bytes += "K57C";
    // The version is 1 as a 4-byte little-endian value; the explicit length 4 keeps its zero
    // bytes, which the char-pointer constructor would stop at.
    bytes += QByteArray("\x01\x00\x00\x00", 4);
    u32(subsets);
    u32(points);
    // Tag, version and the two counts make 16 bytes, so block - 16 zero bytes follow. qMax keeps
    // the padding at zero for a block under 16: a block of 0 still yields 4 + 16 = 20 bytes.
    bytes += QByteArray(qMax(0, block - 16), '\0');
    return bytes;
}

class CliBadInput : public ::testing::Test {
protected:
    void SetUp() override {
        // If the temporary folder could not be made, every path from f() would be wrong, so the
        // fixture stops here.
        ASSERT_TRUE(dir_.isValid());
        ImageBuilder three;
        three.add(record({650, 702, 598}).every(2)).add(record({700})).add(record({800, 810}));
        // An empty QString from WriteCollectionFile is what the fixture takes as success.
        ASSERT_EQ(WriteCollectionFile(f("three.REC"), three.build()), QString());
        ChartModel chart;
        chart.setSubsets(1);
        chart.setPoints(3);
        for (int i = 0; i < 3; ++i) {
            // The X values grow by 1/86400 per point, starting at 45000.5, and Y runs 60, 61, 62.
            chart.setXDataII(0, i, 45000.5 + i / 86400.0);
            chart.setYData(0, i, 60.0f + float(i));
        }
        ASSERT_TRUE(WriteChartFile(f("graph.ghf"), chart));
        // Two valid tab-separated rows with CRLF endings; this is the text input that convert and
        // the "same file" rows use.
        writeFile(f("list.txt"),
                  "3/5/2024\t10:15:40.125\t65.3\r\n3/5/2024\t10:15:41.125\t66.0\r\n");

        // One zero-byte file per reader, so each command's "empty" message can be checked.
        for (const char* name : {"empty.REC", "empty.ghf", "empty.txt", "empty.csv", "empty.log"}) {
            writeFile(f(name), {});
        }
        // These are folders named like input and output files, so extension checks pass and the
        // command must notice it was given a folder.
        for (const char* name : {"folder.REC", "folder.ghf", "folder.txt", "folder.log"}) {
            ASSERT_TRUE(QDir(dir_.path()).mkdir(name));
        }
        // Outputs that exist already; a failing command must leave them byte for byte.
        for (const char* name : {"kept.REC", "kept.ghf", "kept.txt", "kept.csv", "kept.log"}) {
            // Each content names its own file (for example "kept kept.txt"), so two kept files
            // swapped or overwritten with each other's bytes would still differ.
            writeFile(f(name), QByteArray("kept ") + name);
        }

        // Counts and lengths far beyond what the files hold.
        ImageBuilder one;
        one.add(record({700, 710}));
        ImageBuilder withEmptySet;
        // An empty sample list makes set 2 a set with no samples; the export rows for set 2 expect
        // "holds no samples".
        withEmptySet.add(record({700})).add(record(std::vector<int>{}));
        ASSERT_EQ(WriteCollectionFile(f("emptyset.REC"), withEmptySet.build()), QString());
        ASSERT_EQ(WriteCollectionFile(f("sets65535.REC"), one.build(65535)), QString());
        // Built with 65535 and with 4000, these give the two sides of the limit the rows test:
        // export refuses sets65535 with "more than 4000", while sets lists sets4000 and exits 0.
        ASSERT_EQ(WriteCollectionFile(f("sets4000.REC"), one.build(4000)), QString());
        ImageBuilder counted;
        // A written count of 0xFFFFFF (16777215) and no end marker; sets is still expected to list
        // it with exit 0.
        counted.add(record({700, 710}).countWritten(0xFFFFFF).withoutEndMarker());
        ASSERT_EQ(WriteCollectionFile(f("samples16M.REC"), counted.build()), QString());
        QFile large(f("larger.REC"));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        // This is one byte past the limit, so the size check alone refuses it, and snapshot never
        // reads it, being over 1 MiB.
        ASSERT_TRUE(large.resize(image::MaxReadableImageFileSize + 1)); // sparse: no disk used
        // Closing here makes the new size visible before any snapshot is taken.
        large.close();
        // The length field claims 4294967295 bytes while the file holds 4 + 40 = 44, hence
        // "shorter than its length field".
        writeFile(f("length4G.ghf"), graphFileClaiming(0xFFFFFFFF, 1, 3, 40));
        // The length 96 matches the 96-byte block, so only the counts are wrong: 64 subsets ×
        // 2097152 points = 134217728 points, hence "do not fit".
        writeFile(f("points128M.ghf"), graphFileClaiming(96, 64, 1 << 21, 96));
        // The explicit length 9 keeps the leading and trailing NUL bytes that a char-pointer
        // constructor would cut off.
        writeFile(f("binary.txt"), QByteArray("\x00\x01\x02\xff\xfe\r\n\x00\x00", 9));
        // One line of 20 + 1048576 characters, far past the 179-character limit the convert row
        // expects.
        writeFile(f("longline.csv"), "3/5/2024, 10:15:40, " + QByteArray(1 << 20, '7'));
        // Plain text that is no traffic log; the replay rows expect "is damaged".
        writeFile(f("garbage.log"), "not a meter traffic log\n");
    }

    // This only builds a path inside the temporary folder; the file need not exist, as in
    // missing.REC or nowhere/set.txt.
    QString f(const QString& name) const { return dir_.filePath(name); }

    // Runs each row and checks its exit, its streams and that the folder did not change.
    void check(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            // The temporary folder's path is stripped so a failure names the arguments as
            // "kept.txt" rather than a per-run path.
            SCOPED_TRACE(QString(row.arguments.join(' ')).remove(dir_.path() + '/').toStdString());
            // The snapshot is retaken before each row, so a change is reported at the row that
            // made it.
            const std::map<QString, QByteArray> before = snapshot(dir_.path());
            // Fresh temporary streams per row, so no row sees another's output.
            Streams streams;
            EXPECT_EQ(row.command(row.arguments, streams.out, streams.err), row.exit);
            // readAll flushes and rewinds the stream before reading it, so everything the command
            // wrote is seen.
            const QString out = readAll(streams.out);
            const QString err = readAll(streams.err);
            if (row.out == nullptr) {
                EXPECT_EQ(out, QString());
            } else {
                EXPECT_TRUE(out.startsWith(QString::fromUtf8(row.out))) << out.toStdString();
            }
            // An empty says demands a silent standard error.
            if (*row.says == '\0') {
                EXPECT_EQ(err, QString());
            } else {
                // Every message must carry the program-name prefix and contain the row's text.
                EXPECT_TRUE(err.startsWith("kor57-cli ")) << err.toStdString();
                EXPECT_TRUE(err.contains(QString::fromUtf8(row.says))) << err.toStdString();
            }
            // This one comparison covers files created, files half-written, folders made, and kept
            // outputs touched.
            EXPECT_TRUE(snapshot(dir_.path()) == before) << "the folder changed";
        }
    }

    // gtest makes a new fixture for each test, and QTemporaryDir removes its folder when
    // destroyed, so each test starts with only what SetUp wrote.
    QTemporaryDir dir_;
};

TEST_F(CliBadInput, CollectionFileCommands) {
    // three.REC holds three sets, so 4 is the first set number that does not exist. 2147483647
    // still parses as a number and fails as a missing set (exit 1), while 99999999999 does not
    // parse and is refused as an argument (exit 2).
    const QString three = f("three.REC");
    // This is the export target in most rows; since every export row fails, it must keep "kept
    // kept.txt".
    const QString kept = f("kept.txt");
    // In these rows, exit 2 means wrong arguments and exit 1 a file that cannot be used. A row
    // with an output text expects standard output to begin with that result line, even on some
    // failures.
    check({
        // sets
        {RunSets, 1, "could not be read", {f("missing.REC")}},
        {RunSets, 1, "could not be read", {f("folder.REC")}},
        {RunSets, 1, "it is empty", {f("empty.REC")}},
        {RunSets, 1, "larger than any memory image", {f("larger.REC")}},
        // Files that are no collection file.
        {RunSets, 1, "it is not a data set collection file", {f("sets65535.REC")}, "result\t32\n"},
        {RunSets, 1, "is not a data set collection file", {f("graph.ghf")}, "result\t31\n"},
        {RunSets, 1, "it is not a data set collection file", {f("list.txt")}, "result\t32\n"},
        // Damaged, but read as the program reads it: the sets the file holds are listed.
        {RunSets, 0, "", {f("sets4000.REC")}, "result\t34\n"},
        {RunSets, 0, "", {f("samples16M.REC")}, "result\t34\n"},
        {RunSets, 2, "give one collection file", {}},
        {RunSets, 2, "unknown option \"--sets\"", {three, "--sets"}},
        // export
        {RunExport, 2, "--set takes", {three, "--set", "abc", kept}},
        {RunExport, 2, "--set takes", {three, "--set=0", kept}},
        {RunExport, 2, "--set takes", {three, "--set", "-1", kept}},
        {RunExport, 2, "--set takes", {three, "--set", "99999999999", kept}},
        {RunExport, 2, "--set takes", {three, kept, "--set"}},
        {RunExport, 1, "there is no set 4", {three, "--set", "4", kept}},
        {RunExport, 1, "there is no set 2147483647", {three, "--set", "2147483647", kept}},
        {RunExport, 1, "could not be read", {f("missing.REC"), "--set", "1", kept}},
        {RunExport, 1, "could not be read", {f("folder.REC"), "--set", "1", kept}},
        {RunExport, 1, "it is empty", {f("empty.REC"), "--set", "1", kept}},
        {RunExport, 1, "more than 4000", {f("sets65535.REC"), "--set", "1", kept}},
        {RunExport, 1, "nowhere", {three, "--set", "1", f("nowhere/set.txt")}},
        {RunExport, 1, "folder.txt", {three, "--set", "1", f("folder.txt")}},
        {RunExport, 2, "must end in .txt or .csv", {three, "--set", "1", f("kept.ghf")}},
        {RunExport, 1, "is not a data set collection file", {f("graph.ghf"), "--set", "1", kept}},
        {RunExport, 1, "holds no samples", {f("emptyset.REC"), "--set", "2", kept}},
        {RunExport, 1, "holds no samples", {f("emptyset.REC"), "--set", "2", f("new.csv")}},
        // stats
        {RunStats, 2, "--set takes", {three, "--set", "abc"}},
        {RunStats, 2, "give the collection file and --set K", {three}},
        {RunStats, 1, "there is no set 9", {three, "--set", "9"}},
        {RunStats, 1, "could not be read", {f("missing.REC"), "--set", "1"}},
        {RunStats, 1, "could not be read", {f("folder.REC"), "--set", "1"}},
        {RunStats, 1, "it is empty", {f("empty.REC"), "--set", "1"}},
        {RunStats, 1, "larger than any memory image", {f("larger.REC"), "--set", "1"}},
    });
}

TEST_F(CliBadInput, GraphCommands) {
    // leq takes a graph file, a text file, or a collection file with --set; --set on a graph file
    // is an argument error (exit 2).
    check({
        // leq
        {RunLeq, 1, "Cannot open file", {f("missing.ghf")}},
        {RunLeq, 1, "Cannot open file", {f("folder.ghf")}},
        {RunLeq, 1, "ends before its length field", {f("empty.ghf")}},
        {RunLeq, 1, "shorter than its length field", {f("length4G.ghf")}},
        {RunLeq, 1, "64 subsets of 2097152 points do not fit", {f("points128M.ghf")}},
        {RunLeq, 2, "give --set K", {f("three.REC")}},
        {RunLeq, 2, "--set takes", {f("three.REC"), "--set", "abc"}},
        {RunLeq, 1, "there is no set 7", {f("three.REC"), "--set", "7"}},
        {RunLeq, 2, "--set is for collection files", {f("graph.ghf"), "--set", "1"}},
        {RunLeq, 1, "it is empty", {f("empty.REC"), "--set", "1"}},
        {RunLeq, 1, "No data to graph !", {f("empty.txt")}},
        {RunLeq, 2, "a text file (.txt, .csv)", {f("graph.ghf"), f("graph.ghf")}},
        // convert
        {RunConvert, 1, "could not be opened", {f("missing.txt"), f("kept.ghf")}},
        {RunConvert, 1, "folder.txt", {f("folder.txt"), f("kept.ghf")}},
        {RunConvert, 1, "No data to graph !", {f("empty.csv"), f("kept.ghf")}},
        {RunConvert, 1, "ends before its length field", {f("empty.ghf"), f("kept.txt")}},
        {RunConvert, 1, "shorter than its length field", {f("length4G.ghf"), f("kept.txt")}},
        {RunConvert, 1, "do not fit", {f("points128M.ghf"), f("kept.csv")}},
        {RunConvert, 1, "binary.txt", {f("binary.txt"), f("kept.ghf")}},
        {RunConvert, 1, "longer than 179 characters", {f("longline.csv"), f("kept.ghf")}},
        {RunConvert, 1, "nowhere", {f("graph.ghf"), f("nowhere/out.txt")}},
        {RunConvert, 1, "nowhere", {f("list.txt"), f("nowhere/out.ghf")}},
        {RunConvert, 1, "folder.txt", {f("graph.ghf"), f("folder.txt")}},
        {RunConvert, 1, "folder.ghf", {f("list.txt"), f("folder.ghf")}},
        {RunConvert, 2, "give the file to read", {f("list.txt")}},
        {RunConvert,
         2,
         "the file to write must end in .ghf, .txt or .csv (one data set), or .png, .svg or .pdf",
         {f("list.txt"), f("kept.xls")}},
        {RunConvert,
         2,
         "the file to read must end in .ghf, .txt or .csv",
         {f("kept.REC"), f("o.txt")}},
    });
}

TEST_F(CliBadInput, MeterCommands) {
    // This is the download target in every download row; none may change its bytes.
    const QString kept = f("kept.REC");
    // Joined with a log path, this gives the replay device, so the log files are read as recorded
    // meter traffic.
    const QString replay = "--device=replay:";
    // Here exit 3 marks a meter that held no data, apart from 1 for failures and 2 for arguments.
    // Log files that cannot be read or are damaged count as argument errors (exit 2).
    check({
        // download
        {RunDownload, 2, "give the collection file", {"--simulate"}},
        {RunDownload, 1, "nowhere", {f("nowhere/memory.REC"), "--simulate"}},
        {RunDownload, 1, "folder.REC is a folder", {f("folder.REC"), "--simulate"}},
        // The meter's failures: the result line, the message, the old file kept.
        {RunDownload,
         1,
         "error code=117. No meter answered. Check that it is plugged in and switched on. On Linux "
         "this user also needs permission to open it: install the udev rule "
         "60-kor57-meter.rules",
         {kept, "--simulate=unplugged"},
         "result\t117\n"},
        {RunDownload,
         3,
         "There was not any data",
         {kept, "--simulate=logger=empty"},
         "result\t31\n"},
        {RunDownload, 2, "could not be read", {kept, replay + f("missing.log")}},
        {RunDownload, 2, "could not be read", {kept, replay + f("folder.log")}},
        {RunDownload, 2, "is damaged", {kept, replay + f("empty.log")}},
        {RunDownload, 2, "is damaged", {kept, replay + f("garbage.log")}},
        {RunDownload,
         2,
         "could not be written",
         {kept, "--simulate", "--record-traffic", f("nowhere/traffic.log")}},
        {RunDownload,
         2,
         "could not be written",
         {kept, "--simulate", "--record-traffic", f("folder.log")}},
        {RunDownload, 2, "--record-traffic takes", {kept, "--simulate", "--record-traffic"}},
        {RunDownload, 2, "--device takes", {kept, "--device", "usb"}},
        {RunDownload, 2, "choose one device", {kept, "--simulate", "--device=hid"}},
        {RunDownload, 2, "fail-every", {kept, "--simulate=fail-every=often"}},
        // monitor
        {RunMonitor, 2, "--count takes", {"--simulate", "--count", "abc"}},
        {RunMonitor, 2, "--count takes", {"--simulate", "--count", "0"}},
        {RunMonitor, 2, "--count takes", {"--simulate", "--count", "-3"}},
        {RunMonitor, 2, "--count takes", {"--simulate", "--count", "99999999999"}},
        {RunMonitor, 2, "--count takes", {"--simulate", "--count"}},
        {RunMonitor, 2, "could not be read", {replay + f("missing.log")}},
        {RunMonitor,
         2,
         "could not be written",
         {"--simulate", "--record-traffic=" + f("nowhere/t.log"), "--count", "1"}},
        {RunMonitor, 2, "unknown option", {"--simulate", "five"}},
        // leq-measure
        {RunLeqMeasure, 2, "give the duration", {"--simulate"}},
        {RunLeqMeasure, 2, "--duration takes whole seconds", {"--duration", "abc", "--simulate"}},
        {RunLeqMeasure, 2, "--duration takes whole seconds", {"--duration=0", "--simulate"}},
        {RunLeqMeasure, 2, "--duration takes whole seconds", {"--duration", "86401"}},
        {RunLeqMeasure, 2, "--duration takes whole seconds", {"--duration", "1.5"}},
        {RunLeqMeasure, 2, "--duration needs a value", {"--simulate", "--duration"}},
        {RunLeqMeasure, 2, "--log needs a file name", {"--duration", "1", "--log="}},
        {RunLeqMeasure,
         1,
         "folder.txt: it is a folder",
         {"--duration", "1", "--simulate", "--log", f("folder.txt")}},
        {RunLeqMeasure,
         1,
         "cannot write the log",
         {"--duration", "1", "--simulate", "--log", f("kept.txt/leq.txt")}},
        {RunLeqMeasure, 2, "--device takes the value hid", {"--duration", "1", "--device", "usb"}},
        // the logger set-up
        {RunInfo, 2, "info takes no file or value", {"--simulate", "now"}},
        {RunInfo, 2, "serial", {"--simulate=serial"}},
        {RunSetClock, 2, "takes no value", {"12:00:00", "--simulate"}},
        {RunSetInterval, 2, "give the interval as MM:SS", {"--simulate"}},
        // Wrong intervals are wrong arguments, refused before the meter is opened.
        {RunSetInterval, 2, "Invalid Input: \"abc\" is not an interval", {"abc", "--simulate"}},
        {RunSetInterval, 2, "from 00:01 to 01:00", {"01:01", "--simulate"}},
        {RunSetInterval, 2, "from 00:01 to 01:00", {"-0:30", "--simulate"}},
        {RunSetInterval, 2, "from 00:01 to 01:00", {"0:30.5", "--simulate"}},
        {RunSetInterval, 2, "from 00:01 to 01:00", {"99999999999:00", "--simulate"}},
        {RunSetInterval, 2, "Invalid Input: \"5\"", {"5", "--simulate"}},
        {RunSetInterval, 2, "Invalid Input: \"01:30\"", {"01:30", "--simulate"}},
        {RunSetInterval, 2, "Invalid Input: \"00:00\"", {"00:00", "--simulate"}},
        {RunSetInterval, 2, "Invalid Input: \"00:00\"", {"00:00", "--simulate=unplugged"}},
        {RunErase, 2, "erase takes no file or value", {"--yes", "all", "--simulate"}},
        {RunErase, 2, "--device takes the value hid", {"--yes", "--device", "usb"}},
        // A meter that does not say whether it records is not erased; the failures say why.
        {RunErase,
         1,
         "could not find out whether the meter is recording, so its memory was not erased. No "
         "meter answered.",
         {"--yes", "--simulate=unplugged"}},
        {RunInfo, 1, "(status 903). No meter answered.", {"--simulate=unplugged"}},
        {RunSetClock, 1, "60-kor57-meter.rules", {"--simulate=unplugged"}},
    });
    // /dev/zero exists only on Unix-like systems, so this row runs only where the device is there.
    if (QFileInfo::exists("/dev/zero")) {
        // A device that never ends is refused before anything is read from it.
        check({{RunDownload, 2, "is not a regular file", {kept, replay + "/dev/zero"}}});
    }
}

// A graph file of `size` bytes (sparse: no disk used) that starts with the bytes given.
void sparseFile(const QString& path, const QByteArray& start, qint64 size) {
    QFile file(path);
    // As in writeFile, these ASSERTs end only this helper.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(start), start.size());
    // Extending after the write leaves every byte past start as zeros that were never written.
    ASSERT_TRUE(file.resize(size));
}

// Files that claim gigabytes, FIFOs, rows that cannot be read, an output that is the input.
TEST_F(CliBadInput, FilesThatMustBeRefusedBeforeTheyAreRead) {
    // 4 GiB that hold nothing but a length field saying so; a head claiming 2^27 points with
    // nothing valid after them. Both are refused from their first bytes.
    sparseFile(f("sparse4G.ghf"), graphFileClaiming(0xFFFFFFFF, 0, 0, 0).left(4),
               qint64(0xFFFFFFFF) + 4);
    // 1u << 27 = 134217728 points in one subset, with 24 - 16 = 8 zero bytes after the head. The
    // file is then sized 0xFFFFFFFF + 4 bytes, so its length field matches and it must be refused
    // on its counts, not its length.
    QByteArray points = graphFileClaiming(0xFFFFFFFF, 1, 1u << 27, 24);
    sparseFile(f("sparse128M.ghf"), points, qint64(0xFFFFFFFF) + 4);
    // One FIFO per reader's extension; keeping them in this array keeps them alive for the whole
    // test.
    const kor57::test::Fifo fifos[] = {
        kor57::test::Fifo(f("fifo.ghf")), kor57::test::Fifo(f("fifo.REC")),
        kor57::test::Fifo(f("fifo.txt")), kor57::test::Fifo(f("fifo.log"))};
    for (const kor57::test::Fifo& fifo : fifos) {
        ASSERT_TRUE(fifo.made());
    }
    writeFile(f("bad.txt"), "3/5/2024\t10:15:40.125\t65.3\r\n"
                            "3/5/2024\t10:15:41.125\t65.4\r\n"
                            "2/31/2024\t10:15:42.125\t65.5\r\n"
                            "3/5/2024\t10:61:43.125\t65.6\r\n"
                            "3/5/2024\t10:15:44.125\t65.7\r\n");
    // A symbolic link to list.txt, so "are the same file" must be found through the link and not
    // by comparing the paths.
    ASSERT_TRUE(QFile::link(f("list.txt"), f("link.txt")));
    check({
        {RunLeq, 1, "its tag is wrong", {f("sparse4G.ghf")}},
        {RunLeq, 1, "0 cursor lines", {f("sparse128M.ghf")}},
        {RunConvert, 1, "its tag is wrong", {f("sparse4G.ghf"), f("kept.txt")}},
        {RunLeq, 1, "is not a regular file", {f("fifo.ghf")}},
        {RunSets, 1, "is not a regular file", {f("fifo.REC")}},
        {RunConvert, 1, "is not a regular file", {f("fifo.txt"), f("kept.ghf")}},
        {RunConvert, 1, "is not a regular file", {f("fifo.ghf"), f("kept.txt")}},
        {RunDownload,
         2,
         "is not a regular file",
         {f("kept.REC"), "--device=replay:" + f("fifo.log")}},
        {RunConvert,
         1,
         "2 of 5 rows could not be read (the first at line 3)",
         {f("bad.txt"), f("kept.ghf")}},
        {RunConvert, 1, "are the same file", {f("bad.txt"), f("bad.txt")}},
        {RunConvert, 1, "are the same file", {f("list.txt"), f("link.txt")}},
        {RunConvert, 2, "unknown option \"--skip\"", {f("bad.txt"), f("out.ghf"), "--skip"}},
    });
}

// Files this user may not read: only where the permissions hold (the superuser reads them all).
TEST_F(CliBadInput, UnreadableFiles) {
    for (const char* name : {"locked.REC", "locked.ghf", "locked.txt", "locked.log"}) {
        writeFile(f(name), "locked");
        // An empty permission set clears every bit, including the owner's read.
        ASSERT_TRUE(QFile::setPermissions(f(name), QFileDevice::Permissions()));
    }
    // The test probes with a real open: if it succeeds despite no permissions, the refusals below
    // cannot happen, so the test is skipped.
    if (QFile locked(f("locked.txt")); locked.open(QIODevice::ReadOnly)) {
        GTEST_SKIP() << "this user reads files without read permission (the superuser)";
    }
    // snapshot cannot open the locked files either, so it compares them by size and time.
    check({
        {RunSets, 1, "could not be read", {f("locked.REC")}},
        {RunExport, 1, "could not be read", {f("locked.REC"), "--set", "1", f("kept.txt")}},
        {RunStats, 1, "could not be read", {f("locked.REC"), "--set", "1"}},
        {RunLeq, 1, "Cannot open file", {f("locked.ghf")}},
        {RunConvert, 1, "could not be opened", {f("locked.txt"), f("kept.ghf")}},
        {RunConvert, 1, "Cannot open file", {f("locked.ghf"), f("kept.txt")}},
        {RunDownload,
         2,
         "could not be read",
         {f("kept.REC"), "--device", "replay:" + f("locked.log")}},
    });
}

} // namespace
} // namespace kor57::cli
