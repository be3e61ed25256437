// The crash a recording must survive: the real program, recording on the simulated meter, is
// killed outright (SIGKILL: no handler runs, nothing is cleaned up), and the next start of the
// program on the same folder recovers every sample that had reached the disk.
#include "app/ui/main_window.h"
#include "graph/ui/graph_window.h"
#include "realtime/recording_journal.h"
#include "session/device_factory.h"
#include "support/scripted_user_dialogs.h"
#include "support/window_part.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Samples the journal must hold before the kill: a few seconds of recording at 0.5 s.
constexpr size_t kSamplesBeforeKill = 6;
// How long the program may take to start and record them (a sanitized build is slow).
constexpr qint64 kLongestWaitMs = 90'000;

QString journalIn(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList({JournalFilePrefix + '*' + JournalFileSuffix}, QDir::Files);
    return names.size() == 1 ? QDir(folder).filePath(names.first()) : QString();
}

TEST(KilledRecording, TheNextStartRecoversEverySampleThatReachedTheDisk) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    const QString temp = data + "/temp";

    // The program, on its own folders, so that nothing of the user's is read or written.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", dir.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("XDG_DATA_HOME", dir.filePath("share"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(KOR57_PROGRAM),
                  {"--simulate", "--data-dir", data, "--start-recording=99999,0.5"});
    ASSERT_TRUE(program.waitForStarted(10'000)) << program.errorString().toStdString();

    // It records; the journal fills a sample every half second.
    QString path;
    RecordingJournalContents seen;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kLongestWaitMs && program.state() == QProcess::Running) {
        path = journalIn(temp);
        if (!path.isEmpty()) {
            seen = ReadRecordingJournal(path);
            if (seen.samples.size() >= kSamplesBeforeKill) {
                break;
            }
        }
        program.waitForFinished(100);
    }
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended by itself:\n"
                                                  << program.readAll().toStdString();
    ASSERT_GE(seen.samples.size(), kSamplesBeforeKill) << "the journal did not fill in time:\n"
                                                       << program.readAll().toStdString();

    program.kill(); // SIGKILL
    ASSERT_TRUE(program.waitForFinished(10'000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    // What the killed program left: its journal, with the lock of a process that is gone.
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(QFile::exists(path + ".lock"));
    const RecordingJournalContents left = ReadRecordingJournal(path);
    ASSERT_TRUE(left.readable) << left.error.toStdString();
    EXPECT_EQ(left.header.rate, 0.5f);
    EXPECT_EQ(left.header.points, 99999);
    EXPECT_EQ(left.damagedRecords, 0);
    // A kill between two writes leaves whole records; at most the last one could be cut.
    EXPECT_LT(left.ignoredBytes, JournalRecordSize);
    // Every sample seen on the disk before the kill is still there, in its slot.
    ASSERT_GE(left.samples.size(), seen.samples.size());
    EXPECT_TRUE(std::equal(seen.samples.begin(), seen.samples.end(), left.samples.begin()));
    EXPECT_LE(left.header.startTime, left.samples.front().time);
    for (size_t i = 1; i < left.samples.size(); ++i) {
        const double gap = (left.samples[i].time - left.samples[i - 1].time) * SecondsPerDay;
        EXPECT_GT(gap, 0.0) << "slot " << i;
        EXPECT_LT(gap, 30.0) << "slot " << i;
    }

    // The next start, on the same folder: the question, answered Yes, brings the recording
    // back in a graph window of its own.
    ManualClock clock;
    std::unique_ptr<MeterDevice> device =
        openMeterDevice(DeviceChoice::Simulated, "unplugged", clock, nullptr);
    ASSERT_TRUE(device);
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    dialogs.answerNext(DialogAnswer::Yes);
    TfrmMain frame(*device, clock, dialogs, settings, resolveProgramPaths(data, dir.path()));
    frame.resize(1400, 900);
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.texts(), QStringList{"Recover the interrupted recording?"});

    TfrmGraph* recovered = nullptr;
    for (QMdiSubWindow* sub : frame.MDIClient->subWindowList()) {
        auto* graph = qobject_cast<TfrmGraph*>(sub->widget());
        if (graph != nullptr && graph->windowTitle().startsWith("Recovered Real-Time Graph")) {
            recovered = graph;
        }
    }
    ASSERT_NE(recovered, nullptr);
    const ChartModel& chart = recovered->chart();
    ASSERT_EQ(chart.points(), int(left.samples.size()));
    for (size_t i = 0; i < left.samples.size(); ++i) {
        EXPECT_EQ(chart.subsetX(0)[i], left.samples[i].time) << "slot " << i;
        EXPECT_EQ(chart.subsetY(0)[i], left.samples[i].level) << "slot " << i;
    }
    EXPECT_EQ(test::part<QLineEdit>(recovered, "txtDataNo")->text(),
              QString::number(left.samples.size()));

    // A picture of the recovered recording, for a look by eye.
    if (const QByteArray out = qgetenv("KOR57_SCREENSHOT_DIR"); !out.isEmpty()) {
        frame.grab().save(QString::fromLocal8Bit(out) + "/recovered_recording.png");
    }

    // Given up when its window closes, the journal goes, lock and all.
    dialogs.answerNext(DialogAnswer::No);
    recovered->subWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + ".lock"));
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

} // namespace
} // namespace kor57
