// Every writer of the program against a full disk: none reports success, none leaves a file it
// was meant to replace emptied or cut short, none leaves its temporary file behind, and its
// message gives the system's reason. Each writer meets a small file system filled to the last
// block, and, where it takes any path, a device on which every write fails.
#include "chart/chart_model.h"
#include "chart/graph_file.h"
#include "files/graph_file_points.h"
#include "files/graph_text_writer.h"
#include "files/grid_export.h"
#include "graph/graph_marks.h"
#include "leq/leq_log.h"
#include "leq/leq_table_model.h"
#include "link/meter_traffic.h"
#include "logger/answering_dialogs.h"
#include "logger/image_files.h"
#include "platform/clock.h"
#include "platform/program_paths.h"
#include "platform/settings_store.h"
#include "realtime/recording_journal.h"
#include "simulator/simulated_meter.h"
#include "support/full_file_system.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::FullDevice;
using test::FullFileSystem;
using test::NoSpaceText;

// Bytes no writer produces, so that an earlier file that was touched shows.
QByteArray earlierBytes(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char('a' + i % 26);
    }
    return bytes;
}

MemoryImage smallImage() {
    MemoryImage image;
    image.LastAddress = 2000;
    image.bytes = earlierBytes(2000).replace('a', '\x01');
    return image;
}

ChartModel smallChart() {
    ChartModel chart;
    chart.setSubsets(1);
    chart.setPoints(200);
    for (int i = 0; i < 200; ++i) {
        chart.setXDataII(0, i, 45000.0 + i / 86400.0);
        chart.setYData(0, i, 50.0f + float(i % 30));
    }
    return chart;
}

void fillLeqTable(LeqTableModel& table) {
    for (int i = 1; i <= 100; ++i) {
        table.append(
            {i, 45000.0, QStringLiteral("1/1/2023"), QStringLiteral("10:00:00 AM"), 60.0f, 61.0f});
    }
}

// A writer, started while there is room (it may open its file then) and finished on the full
// disk. finish() returns the message the user gets; "" when the writer reported success.
struct Started {
    std::function<QString()> finish;
};
struct Writer {
    const char* name;
    QString target; // the file the writer writes, in the small file system
    // The target is made afresh by design (the LEQ reading log): no earlier file to keep.
    bool madeAfresh = false;
    // The writer takes any path, so it can be pointed at the failing device too.
    bool anyPath = true;
    std::function<Started(const QString& path, const QString& root)> start;
    // The earlier file's bytes, when the writer reads it first (settings); made up otherwise.
    QByteArray earlier = {};
    // Pages of 4 KiB left free: a disk all but full.
    int pagesLeft = 0;
};

// Writers that do all their work at once.
std::function<Started(const QString&, const QString&)>
atOnce(std::function<QString(const QString& path, const QString& root)> write) {
    return [write](const QString& path, const QString& root) {
        return Started{[write, path, root] { return write(path, root); }};
    };
}

ProgramPaths pathsIn(const QString& root) {
    ProgramPaths paths;
    paths.programFolder = root + QStringLiteral("/program");
    paths.executableFolder = paths.programFolder;
    return paths;
}

std::vector<Writer> writers() {
    std::vector<Writer> list;
    list.push_back(
        {"collection file", "old.REC", false, true, atOnce([](const QString& path, const QString&) {
             return WriteCollectionFile(path, smallImage());
         })});
    // Saving a collection copies the temporary image file, written while there was room.
    list.push_back({"collection file saved from the temporary image", "saved.REC", false, true,
                    [](const QString& path, const QString& root) {
                        auto state = std::make_shared<DataLoggerState>();
                        const ProgramPaths paths = pathsIn(root);
                        EXPECT_EQ(WriteTempImage(paths, smallImage(), *state), QString());
                        return Started{[path, paths, state] {
                            return SaveCollectionFile(path, paths, *state);
                        }};
                    }});
    list.push_back({"temporary image file", "program/temp/DataSetsTemp.tmp", false, false,
                    atOnce([](const QString&, const QString& root) {
                        DataLoggerState state;
                        const QString error = WriteTempImage(pathsIn(root), smallImage(), state);
                        EXPECT_FALSE(state.TempImageCurrent);
                        return error;
                    })});
    list.push_back(
        {"graph file", "old.ghf", false, true, atOnce([](const QString& path, const QString&) {
             QString error;
             return WriteChartFile(path, smallChart(), &error) ? QString() : error;
         })});
    list.push_back({"chart template", "program/template/graph.ghf", false, false,
                    atOnce([](const QString&, const QString& root) {
                        test::AnsweringDialogs dialogs;
                        dialogs.answers.push_back(DialogAnswer::Yes);
                        const TemplateSaveOutcome outcome =
                            SaveTemplateAfterCustomize(1, smallChart(), pathsIn(root), dialogs);
                        EXPECT_EQ(outcome, TemplateSaveOutcome::Failed);
                        return dialogs.texts.value(1);
                    })});
    list.push_back(
        {"graph text", "old.txt", false, true, atOnce([](const QString& path, const QString&) {
             const ChartModel chart = smallChart();
             const GraphTextPoints points{chart.subsetX(0), chart.subsetY(0), {}};
             const GraphTextResult result =
                 WriteGraphText(path, points, {1, chart.points()}, GraphTextSeparator::Tab);
             return result.outcome == GraphTextOutcome::Failed ? result.error : QString();
         })});
    list.push_back(
        {"table export", "old.csv", false, true, atOnce([](const QString& path, const QString&) {
             LeqTableModel table;
             fillLeqTable(table);
             const GraphTextResult result = WriteGridText(path, table, {1, table.rowCount()}, u',');
             return result.outcome == GraphTextOutcome::Failed ? result.error : QString();
         })});
    // Long enough for many chunks: the first is refused while the next are being made.
    list.push_back({"graph text of many chunks", "old.txt", false, true,
                    atOnce([](const QString& path, const QString&) {
                        std::vector<double> x(100000);
                        std::vector<float> level(x.size());
                        for (size_t i = 0; i < x.size(); ++i) {
                            x[i] = 45000.0 + double(i) / 86400.0;
                            level[i] = 40.0f + float(i % 900) / 10.0f;
                        }
                        const GraphTextResult result = WriteGraphText(
                            path, {x, level, {}}, {1, qint64(x.size())}, GraphTextSeparator::Tab);
                        return result.outcome == GraphTextOutcome::Failed ? result.error
                                                                          : QString();
                    })});
    // A graph file turned into text without loading it, its lines made on threads of their
    // own: in one piece, and in many, the first refused while the next are made.
    for (const int points : {500, 100000}) {
        list.push_back(
            {points == 500 ? "graph file as text" : "graph file as text of many pieces", "old.txt",
             false, true, atOnce([points](const QString& path, const QString&) {
                 QTemporaryDir source; // beside the small file system, where there is room
                 ChartModel chart;
                 chart.setSubsets(1);
                 chart.setPoints(points);
                 for (int i = 0; i < points; ++i) {
                     chart.setXDataII(0, i, 45000.0 + double(i) / 86400.0);
                     chart.setYData(0, i, 40.0f + float(i % 900) / 10.0f);
                 }
                 const QString graph = source.filePath("g.ghf");
                 EXPECT_TRUE(WriteChartFile(graph, chart));
                 const GraphTextResult result =
                     WriteGraphFileAsText(graph, path, GraphTextSeparator::Tab);
                 return result.outcome == GraphTextOutcome::Failed ? result.error : QString();
             })});
    }
    list.push_back(
        {"table export of many chunks", "old.csv", false, true,
         atOnce([](const QString& path, const QString&) {
             LeqTableModel table;
             for (int i = 0; i < 100; ++i) {
                 fillLeqTable(table);
             }
             const GraphTextResult result = WriteGridText(path, table, {1, table.rowCount()}, u',');
             return result.outcome == GraphTextOutcome::Failed ? result.error : QString();
         })});
    list.push_back(
        {"LEQ table", "leq.txt", false, true, atOnce([](const QString& path, const QString&) {
             LeqTableModel table;
             fillLeqTable(table);
             return WriteLeqTable(path, table);
         })});
    list.push_back({"settings", "kor57.ini", false, false,
                    atOnce([](const QString& path, const QString&) {
                        FileSettingsStore store(path);
                        return store.writeBinary(RealTimeRateName, QByteArray(8, '\x01'))
                                   ? QString()
                                   : QStringLiteral("not stored: ") + NoSpaceText;
                    }),
                    "[General]\nRealTimeRate=@ByteArray(\\0\\0\\0\\0\\0\\0\\xe0?)\n"
                    "Note=" +
                        QByteArray(6000, 'n') + "\n",
                    // Room for the lock file QSettings makes, not for the settings.
                    1});
    // The reading log is opened at the start of a run and written line by line.
    list.push_back(
        {"LEQ reading log", "LEQ.txt", true, true, [](const QString& path, const QString&) {
             auto log = std::make_shared<LeqLog>();
             EXPECT_TRUE(log->open(path));
             return Started{[log] {
                 for (int line = 0; line < 2000; ++line) {
                     if (!log->write(QStringLiteral("10:00:00 AM"), 60.5f)) {
                         EXPECT_TRUE(log->failed());
                         return log->errorString();
                     }
                 }
                 return QString();
             }};
         }});
    list.push_back(
        {"meter traffic log", "traffic.log", true, true, [](const QString& path, const QString&) {
             auto clock = std::make_shared<ManualClock>();
             QString error;
             std::shared_ptr<RecordingMeterDevice> device = RecordingMeterDevice::create(
                 createSimulatedMeter({}, *clock, nullptr), path, *clock, &error);
             if (device == nullptr) { // a device refuses even the heading
                 return Started{[error] { return error; }};
             }
             return Started{[device, clock] {
                 for (int call = 0; call < 2000 && device->logError().isEmpty(); ++call) {
                     device->close();
                 }
                 return device->logError();
             }};
         }});
    // The journal is made when the recording starts and written slot by slot.
    list.push_back(
        {"real-time journal", "journal", true, false, [](const QString&, const QString& root) {
             auto journal = std::make_shared<RecordingJournal>();
             EXPECT_TRUE(journal->create(root, {45000.0, 0.5f, 100000}, 0));
             return Started{[journal] {
                 for (int slot = 0; slot < 2000; ++slot) {
                     if (!journal->append({45000.0 + slot, 60.0f})) {
                         EXPECT_TRUE(journal->failed());
                         return journal->errorString();
                     }
                 }
                 return QString();
             }};
         }});
    return list;
}

TEST(FullDisk, NoWriterReportsSuccessOrDestroysTheFileItReplaces) {
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        FullFileSystem disk;
        if (!disk.mount()) {
            GTEST_SKIP() << disk.skipReason();
        }
        const QByteArray earlier = writer.earlier.isEmpty() ? earlierBytes(9824) : writer.earlier;
        // The program's folders were made while there was room.
        ASSERT_TRUE(disk.plant(QStringLiteral("program/temp/.keep"), {}));
        ASSERT_TRUE(disk.plant(QStringLiteral("program/template/.keep"), {}));
        if (!writer.madeAfresh) {
            ASSERT_TRUE(disk.plant(writer.target, earlier));
        }
        const QString folder = QFileInfo(writer.target).path();
        QStringList expectedNames = disk.names(folder);
        const Started started = writer.start(disk.path(writer.target), disk.root());
        disk.fill(writer.pagesLeft);
        const QString message = started.finish();

        EXPECT_FALSE(message.isEmpty()) << "the writer reported success";
        EXPECT_TRUE(message.contains(QLatin1String(NoSpaceText))) << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1String("Unknown error"))) << message.toStdString();
        if (!writer.madeAfresh) {
            EXPECT_EQ(disk.bytes(writer.target), earlier) << "the earlier file was touched";
            if (folder == QLatin1String(".")) {
                expectedNames << QStringLiteral("filler");
                expectedNames.sort();
            }
            EXPECT_EQ(disk.names(folder), expectedNames) << "a temporary file was left behind";
        }
    }
}

TEST(FullDisk, WritersThatTakeAnyPathFailOnADeviceThatIsFullAndLeaveItInPlace) {
    for (const Writer& writer : writers()) {
        if (!writer.anyPath) {
            continue;
        }
        SCOPED_TRACE(writer.name);
        FullDevice device;
        if (!device.usable()) {
            GTEST_SKIP() << device.skipReason();
        }
        QTemporaryDir room; // for what a writer needs besides its target
        const QString message = writer.start(device.path(), room.path()).finish();
        EXPECT_TRUE(message.contains(QLatin1String(NoSpaceText))) << message.toStdString();
        EXPECT_TRUE(device.stillDevice()) << "a file took the place of the device";
        EXPECT_EQ(device.names(), QStringList{QStringLiteral("full")});
    }
}

} // namespace
} // namespace kor57
