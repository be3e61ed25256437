// Commands whose output cannot be written (a full disk, standard output on /dev/full) fail with
// the system's reason, as the standard tools do, and leave an earlier file as it was.
#include "chart/chart_model.h"
#include "chart/graph_file.h"
#include "cli/leq_commands.h"
#include "cli/logger_commands.h"
#include "cli/output_path.h"

#include "cli/cli_test_streams.h"
#include "link/memory_image_layout.h"
#include "logger/image_files.h"
#include "logger/logger_images.h"
#include "simulator/simulated_meter.h"
#include "support/full_file_system.h"
#include "support/scripted_meter_device.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace kor57::cli {
namespace {

using test::FullDevice;
using test::FullFileSystem;
using test::ImageBuilder;
using test::NoSpaceText;
using test::readAll;
using test::readFile;
using test::record;
using test::Streams;

MemoryImage twoSets() {
    ImageBuilder b;
    // Levels are in tenths of a dB: a set of three levels every 2 s and a set of two levels every
    // second.
    b.add(record({650, 702, 598}).every(2)).add(record({800, 810}).every(1));
    return b.build();
}

// The meter side of a whole download of image.
void queueTransfer(test::ScriptedMeterDevice& device, const MemoryImage& image) {
    // The meter answers in 32-byte blocks covering transferSize(LastAddress) bytes. Bytes past the
    // end of the image are sent as zeros, so a final partial block is padded out to 32.
    const int total = image::transferSize(image.LastAddress);
    for (int at = 0; at < total; at += 32) {
        std::vector<quint8> block(32, 0);
        for (int i = 0; i < 32 && at + i < image.bytes.size(); ++i) {
            block[std::size_t(i)] = quint8(image.bytes[at + i]);
        }
        device.queueReply(block);
    }
}

// The message of an output that could not be written: with the system's reason when the last
// write was refused; a write refused earlier, whose reason is gone, is reported without one.
std::string outputFailure(bool reasonKnown) {
    // These two strings are compared whole against the error text, so the wording must match
    // exactly, trailing newline included.
    return reasonKnown
               ? std::string("kor57-cli: the output could not be written: ") + NoSpaceText + "\n"
               : std::string("kor57-cli: the output could not be written.\n");
}

TEST(FullOutput, CommandsWhoseOutputCannotBeWrittenExitOneWithTheReason) {
    QTemporaryDir dir;
    const QString rec = dir.filePath("sets.REC");
    ASSERT_EQ(WriteCollectionFile(rec, twoSets()), QString());
    // A graph whose LEQ curve is many chunks long: the first is refused while the next are made.
    const QString longGraph = dir.filePath("long.ghf");
    {
        ChartModel chart;
        chart.setSubsets(1);
        // 40000 points at half-second steps (0.5 / 86400 of a day) make a LEQ curve long enough
        // that its output is written in many chunks.
        chart.setPoints(40000);
        for (int i = 0; i < chart.points(); ++i) {
            chart.setXDataII(0, i, 45000.0 + i * 0.5 / 86400.0);
            // Levels cycle through 40.0 to 129.9 dB in 0.1 dB steps, every 900 points.
            chart.setYData(0, i, 40.0f + float(i % 900) / 10.0f);
        }
        ASSERT_TRUE(WriteChartFile(longGraph, chart));
    }
    ManualClock clock;
    struct Case {
        const char* name;
        std::function<int(std::FILE* out, std::FILE* err)> run;
        // False where the refused write is not the last one made, so the expected message carries
        // no reason.
        bool reasonKnown = true;
    };
    const Case cases[] = {
        {"sets", [&](std::FILE* out, std::FILE* err) { return RunSets({rec}, out, err); }},
        {"stats",
         [&](std::FILE* out, std::FILE* err) {
             return RunStats({rec, "--set", "1"}, out, err);
         }},
        {"leq",
         [&](std::FILE* out, std::FILE* err) {
             return RunLeq({rec, "--set", "1"}, out, err);
         }},
        {"leq of a long graph",
         [&](std::FILE* out, std::FILE* err) { return RunLeq({longGraph}, out, err); }, false},
        {"leq-measure",
         [&](std::FILE* out, std::FILE* err) {
             SimulatedMeter meter(clock);
             return MeasureLeq(meter, clock, 2, QString(), out, err);
         },
         false}, // it flushes every line as it comes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every write to /dev/full fails for lack of space, which gives a real output failure
        // without filling a disk.
        std::FILE* full = std::fopen("/dev/full", "w");
        if (full == nullptr) {
            // Skipping inside the loop ends the whole test, since /dev/full is equally missing for
            // every case.
            GTEST_SKIP() << "there is no /dev/full here";
        }
        Streams streams;
        // FinishOutput takes the command's own status and the stream it wrote to. When the
        // stream's output did not arrive, it is expected to give 1 and the message in place of
        // that status.
        const int status = FinishOutput(c.run(full, streams.err), full, streams.err);
        std::fclose(full);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(readAll(streams.err).toStdString(), outputFailure(c.reasonKnown));
    }
}

// The tool itself, its standard output on /dev/full.
TEST(FullOutput, TheToolExitsOneWhenItsStandardOutputIsFull) {
    if (!QFileInfo::exists("/dev/full")) {
        GTEST_SKIP() << "there is no /dev/full here";
    }
    QTemporaryDir dir;
    const QString rec = dir.filePath("sets.REC");
    ASSERT_EQ(WriteCollectionFile(rec, twoSets()), QString());
    struct Case {
        QStringList arguments;
        bool reasonKnown;
    };
    // --version and sets are refused on their last write, so the reason is known; help is expected
    // to report without one.
    const Case cases[] = {{{"--version"}, true}, {{"sets", rec}, true}, {{"help"}, false}};
    for (const auto& [arguments, reasonKnown] : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess tool;
        tool.setStandardOutputFile("/dev/full");
        // Runs the built tool as a separate process, so its real standard output is /dev/full.
        tool.start(KOR57_CLI, arguments);
        // Thirty seconds is the longest the tool may take before the test fails.
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_EQ(tool.readAllStandardError().toStdString(), outputFailure(reasonKnown));
    }
}

TEST(FullOutput, OutputThatArrivedLeavesTheStatusAsItWas) {
    // Statuses 0, 1 and 3 all come back unchanged when the output did arrive, and nothing is added
    // to err.
    for (const int status : {0, 1, 3}) {
        Streams streams;
        std::fputs("result\t0\n", streams.out);
        EXPECT_EQ(FinishOutput(status, streams.out, streams.err), status);
        EXPECT_EQ(readAll(streams.err), "");
    }
}

TEST(FullOutput, LeqMeasurementWhoseLogCannotBeWrittenExitsOne) {
    FullFileSystem disk;
    const bool mounted = disk.mount();
    FullDevice device;
    struct Case {
        const char* name;
        bool usable;
        QString log;
    };
    const Case cases[] = {
        {"full disk", mounted, disk.path("leq.txt")},
        {"full device", device.usable(), device.path()},
    };
    // Filling the disk before the loop means the log's first write already finds no room.
    if (mounted) {
        disk.fill();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.usable) {
            // An unusable case is passed over so that the other case still runs; the skip is
            // reported only after the loop.
            continue; // skipped: see the other case's reason below
        }
        ManualClock clock;
        SimulatedMeter meter(clock);
        Streams streams;
        EXPECT_EQ(MeasureLeq(meter, clock, 3, c.log, streams.out, streams.err), 1);
        const QString err = readAll(streams.err);
        EXPECT_TRUE(err.startsWith("kor57-cli leq-measure: cannot write the log"))
            << err.toStdString();
        EXPECT_TRUE(err.contains(NoSpaceText)) << err.toStdString();
        // Even when the log fails, the meter must be closed again.
        EXPECT_FALSE(meter.isOpen());
    }
    if (!mounted) {
        GTEST_SKIP() << disk.skipReason();
    }
}

TEST(FullOutput, DownloadOntoAFullDiskKeepsTheEarlierFile) {
    FullFileSystem disk;
    if (!disk.mount()) {
        GTEST_SKIP() << disk.skipReason();
    }
    // The earlier file's content is arbitrary; what matters is that it survives the download byte
    // for byte.
    const QByteArray earlier(9824, 'z');
    ASSERT_TRUE(disk.plant("old.REC", earlier));
    disk.fill();
    test::ScriptedMeterDevice meter;
    queueTransfer(meter, twoSets());
    ManualClock clock;
    Streams streams;
    EXPECT_EQ(DownloadToFile(meter, clock, disk.path("old.REC"), false, streams.out, streams.err),
              1);
    EXPECT_TRUE(readAll(streams.err).contains(NoSpaceText));
    // The earlier file is unchanged and no other file was left on the disk, so a half-written
    // download was not kept.
    EXPECT_EQ(disk.bytes("old.REC"), earlier);
    EXPECT_EQ(disk.names(), (QStringList{"filler", "old.REC"}));
}

TEST(FullOutput, ADownloadWhoseTrafficLogRanOutOfRoomExitsOne) {
    FullFileSystem disk;
    if (!disk.mount()) {
        GTEST_SKIP() << disk.skipReason();
    }
    // The log's first page is there (an old log's, freed when it is made afresh); the rest of
    // the download's traffic is not.
    ASSERT_TRUE(disk.plant("traffic.log", QByteArray(4096, 'x')));
    disk.fill();
    QTemporaryDir dir;
    const QString rec = dir.filePath("memory.REC");
    Streams streams;
    EXPECT_EQ(RunDownload({rec, "--simulate", "--record-traffic", disk.path("traffic.log")},
                          streams.out, streams.err),
              1);
    // The download itself reports result 0 on standard output, yet the failed traffic log makes
    // the exit status 1.
    EXPECT_EQ(readAll(streams.out), "result\t0\n");
    EXPECT_TRUE(readAll(streams.err)
                    .endsWith(QStringLiteral("kor57-cli download: The traffic log %1 could not "
                                             "be written: %2\n")
                                  .arg(disk.path("traffic.log"), NoSpaceText)))
        << readAll(streams.err).toStdString();
    EXPECT_TRUE(QFileInfo::exists(rec)); // the download itself went well
}

} // namespace
} // namespace kor57::cli
