// The recording keeps its journal: every slot reaches the disk within a second, the journal
// lives until the recording's data are saved, cleared or given up, and a journal that cannot be
// written is reported once while the recording goes on.
#include "realtime/memory_durable_file.h"
#include "realtime/real_time_recorder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::MemoryFileLog;
using test::memoryFiles;

// The chart as the real-time window sets it up (the data part of ResetChart).
void resetChart(ChartModel& chart, const ChartSetup& setup) {
    chart.setSubsets(setup.subsets);
    chart.setPoints(setup.points);
    chart.setXDataII(-1, -1, 0.0);
    chart.setYData(-1, -1, 9999.0f);
}

class JournalledRecording : public ::testing::Test {
public:
    JournalledRecording() { makeRecorder(); }

    void makeRecorder(DurableFileFactory files = {}) {
        recorder = std::make_unique<RealTimeRecorder>(clock, 0.5f);
        recorder->setJournalFolder(dir.filePath("temp"), std::move(files));
        resetChart(chart, recorder->NewWindowChartSetup());
        recorder->RealTimeWindowCreated(chart);
    }
    // Polls every 500 ms, each with a reading.
    std::vector<RealTimeSampleResult> polls(int count, int reading = 650) {
        std::vector<RealTimeSampleResult> results;
        for (int i = 0; i < count; ++i) {
            clock.advanceMs(500);
            results.push_back(recorder->AppendRealTimeSample(reading + i));
        }
        return results;
    }
    // The chart's slots as journal samples.
    std::vector<JournalSample> chartSamples(int count) const {
        std::vector<JournalSample> samples;
        for (int i = 0; i < count; ++i) {
            samples.push_back({chart.subsetX(0)[size_t(i)], chart.subsetY(0)[size_t(i)]});
        }
        return samples;
    }
    RecordingJournalContents onDisk() const {
        return ReadRecordingJournal(recorder->journalPath());
    }

    QTemporaryDir dir;
    ManualClock clock{45000.5};
    ChartModel chart;
    std::unique_ptr<RealTimeRecorder> recorder;
};

TEST_F(JournalledRecording, EverySlotIsWrittenAtOnceAndReachesTheDiskWithinASecond) {
    MemoryFileLog log;
    makeRecorder(memoryFiles(log));
    ASSERT_TRUE(recorder->Start(0.5f, 10));
    const auto journalOf = [this](int written) {
        QByteArray bytes = EncodeJournalHeader({45000.5, 0.5f, 10});
        for (int i = 0; i < written; ++i) {
            bytes += EncodeJournalRecord(
                quint32(i), {chart.subsetX(0)[size_t(i)], chart.subsetY(0)[size_t(i)]});
        }
        return bytes;
    };
    // A slot every 500 ms, each written at once; forced onto the disk once a second has passed.
    const int syncedAfter[] = {0, 2, 2, 4, 4, 6, 6};
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(polls(1)[0].slotWritten);
        EXPECT_EQ(log.written, journalOf(i + 1)) << "after slot " << i + 1;
        EXPECT_EQ(log.synced, journalOf(syncedAfter[i])) << "after slot " << i + 1;
    }
    // The session's second timer syncs the rest, also when no more polls come.
    EXPECT_TRUE(recorder->FlushJournal().isEmpty());
    EXPECT_EQ(log.synced, journalOf(7));
    // Stop syncs whatever is left.
    polls(1);
    EXPECT_TRUE(recorder->Stop().journalMessage.isEmpty());
    EXPECT_EQ(log.synced, journalOf(8));
}

TEST_F(JournalledRecording, TheJournalFileHoldsTheRecordingAsTheChartDoes) {
    EXPECT_TRUE(recorder->journalPath().isEmpty());
    const auto start = recorder->Start(0.5f, 10);
    ASSERT_TRUE(start);
    EXPECT_TRUE(start->journalMessage.isEmpty());
    const QString path = recorder->journalPath();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(path.startsWith(dir.filePath("temp/RealTime-20230315-120000-000")));
    RecordingJournalContents journal = onDisk();
    ASSERT_TRUE(journal.readable);
    EXPECT_EQ(journal.header, (RecordingJournalHeader{45000.5, 0.5f, 10}));
    EXPECT_TRUE(journal.samples.empty());
    for (int i = 1; i <= 4; ++i) {
        polls(1);
        EXPECT_EQ(onDisk().samples, chartSamples(i));
    }
    // The slots fill up and the recording stops: the journal holds exactly the chart's slots.
    for (int i = 0; i < 10 && recorder->RealTimeRunning(); ++i) {
        if (polls(1)[0].slotsFull) {
            EXPECT_TRUE(recorder->Stop().journalMessage.isEmpty());
        }
    }
    ASSERT_EQ(chart.points(), 10);
    journal = onDisk();
    EXPECT_EQ(journal.samples, chartSamples(10));
    EXPECT_FALSE(journal.damaged());
}

TEST_F(JournalledRecording, TheJournalGoesOnlyWithTheRecordingsData) {
    struct Case {
        const char* name;
        std::function<void(JournalledRecording&)> act;
        bool kept;
    };
    const auto clearChart = [](ChartModel& c, const ChartSetup& s) { resetChart(c, s); };
    const Case cases[] = {
        // The stopped recording is in the window only: a crash would take it.
        {"Stop", [](JournalledRecording& t) { t.recorder->Stop(); }, true},
        {"a save while recording", [](JournalledRecording& t) { t.recorder->RecordingSaved(); },
         true},
        {"a save after Stop",
         [](JournalledRecording& t) {
             t.recorder->Stop();
             t.recorder->RecordingSaved();
         },
         false},
        {"Clear after Stop",
         [clearChart](JournalledRecording& t) {
             t.recorder->Stop();
             EXPECT_TRUE(t.recorder->Clear(clearChart));
         },
         false},
        {"Clear refused while recording",
         [clearChart](JournalledRecording& t) { EXPECT_FALSE(t.recorder->Clear(clearChart)); },
         true},
        {"a new recording",
         [](JournalledRecording& t) {
             t.clock.advanceMs(10);
             ASSERT_TRUE(t.recorder->Start(1.0f, 20));
             EXPECT_TRUE(QFile::exists(t.recorder->journalPath()));
         },
         false},
        {"the window closed", [](JournalledRecording& t) { t.recorder->RealTimeWindowClosed(); },
         false},
        // A program that ends without giving the recording up leaves the journal behind.
        {"the program ended", [](JournalledRecording& t) { t.recorder.reset(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeRecorder();
        ASSERT_TRUE(recorder->Start(0.5f, 100));
        polls(4);
        const QString path = recorder->journalPath();
        ASSERT_TRUE(QFile::exists(path));
        c.act(*this);
        EXPECT_EQ(QFile::exists(path), c.kept);
        if (!c.kept) {
            EXPECT_FALSE(QFile::exists(path + ".lock"));
        }
        if (recorder != nullptr) {
            recorder->RealTimeWindowClosed();
        }
    }
}

TEST_F(JournalledRecording, AJournalThatCannotBeMadeIsReportedOnceAndTheRecordingGoesOn) {
    MemoryFileLog log;
    log.failCreate = true;
    makeRecorder(memoryFiles(log));
    const auto start = recorder->Start(0.5f, 100);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->journalMessage,
              "The real-time recording goes on, but a crash or a power cut would lose it: its "
              "journal in the temp folder cannot be written (Permission denied). Save the "
              "recording when it ends.");
    EXPECT_TRUE(recorder->RealTimeRunning());
    for (const RealTimeSampleResult& r : polls(6)) {
        EXPECT_TRUE(r.slotWritten);
        EXPECT_TRUE(r.journalMessage.isEmpty());
    }
    EXPECT_TRUE(recorder->FlushJournal().isEmpty());
    EXPECT_TRUE(recorder->Stop().journalMessage.isEmpty());
    EXPECT_EQ(recorder->RealTimeSampleCount(), 6);
    // The next recording tries again, and says so again.
    EXPECT_FALSE(recorder->Start(0.5f, 100)->journalMessage.isEmpty());
}

TEST_F(JournalledRecording, AJournalThatFailsLaterIsReportedOnceAndTheRecordingGoesOn) {
    MemoryFileLog log;
    log.failSyncAt = 3; // the header's sync, the first flush's, then the disk fails
    makeRecorder(memoryFiles(log));
    ASSERT_TRUE(recorder->Start(0.5f, 100)->journalMessage.isEmpty());
    QStringList messages;
    for (const RealTimeSampleResult& r : polls(10)) {
        EXPECT_TRUE(r.slotWritten);
        if (!r.journalMessage.isEmpty()) {
            messages << r.journalMessage;
        }
    }
    messages << recorder->FlushJournal() << recorder->Stop().journalMessage;
    messages.removeAll(QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The real-time recording goes on, but a crash or a power "
                                       "cut would lose it: its journal "));
    EXPECT_TRUE(messages[0].endsWith(
        "cannot be written (No space left on device). Save the recording when it ends."));
    EXPECT_EQ(recorder->RealTimeSampleCount(), 10);
    // The two samples synced before the failure can still be recovered.
    const RecordingJournalContents kept = ParseRecordingJournal(log.synced);
    EXPECT_EQ(kept.samples, chartSamples(2));
}

TEST_F(JournalledRecording, NoFolderNoJournal) {
    recorder = std::make_unique<RealTimeRecorder>(clock, 0.5f);
    recorder->RealTimeWindowCreated(chart);
    ASSERT_TRUE(recorder->Start(0.5f, 10));
    polls(4);
    EXPECT_TRUE(recorder->journalPath().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("temp")));
}

} // namespace
} // namespace kor57
