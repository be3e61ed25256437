// The journal of a real-time recording: its format, what survives a crash or a power cut, the
// writing at least once a second, failures, and the journals a program left behind.
#include "realtime/journal_bytes.h"
#include "realtime/memory_durable_file.h"
#include "realtime/recording_journal.h"
#include "realtime/recording_recovery.h"
#include "support/fifo.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::MemoryFileLog;
using test::memoryFiles;

constexpr double kSecond = 1.0 / SecondsPerDay;
const RecordingJournalHeader kHeader{45000.5, 0.5f, 2000};

// Builds count samples half a second apart, the first half a second after the header's start.
// Levels step by 0.5 from 55.0 and wrap every 40 samples, so i=0 gives 55.0, i=39 gives 74.5 and
// i=40 gives 55.0 again.
std::vector<JournalSample> someSamples(int count) {
    std::vector<JournalSample> samples;
    for (int i = 0; i < count; ++i) {
        samples.push_back({45000.5 + (i + 1) * 0.5 * kSecond, 55.0f + float(i % 40) * 0.5f});
    }
    return samples;
}

// CRC-32 as zip and PNG have it, bit by bit: the test's own, to check the program's.
quint32 referenceCrc32(QByteArrayView bytes) {
    // The register starts with all bits set, takes each byte's low bit first against the reflected
    // polynomial, and is inverted at the end; the test checks it against the standard value for
    // "123456789" before trusting it.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return ~crc;
}

// Gives the four bytes of a slot number as they go in front of a record when its check is
// recomputed.
QByteArray littleEndian32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Returns an empty array when the file cannot be opened, so a missing journal never equals the
// expected bytes.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The header is 36 bytes: magic at 0, version at 8, header size at 10, start time at 12, a float
// at 20, an int at 24, and at 32 a check over the 32 bytes before it. A record is 16 bytes: time,
// level, then a check over its slot number and its first 12 bytes.
TEST(RecordingJournalFormat, HeaderAndRecordsAreLaidOutAsDocumented) {
    const QByteArray header = EncodeJournalHeader(kHeader);
    ASSERT_EQ(header.size(), JournalHeaderSize);
    EXPECT_EQ(header.left(8), QByteArray("KOR57RTJ"));
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 8), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 10), 36);
    EXPECT_EQ(qFromLittleEndian<double>(header.constData() + 12), 45000.5);
    EXPECT_EQ(qFromLittleEndian<float>(header.constData() + 20), 0.5f);
    EXPECT_EQ(qFromLittleEndian<qint32>(header.constData() + 24), 2000);
    // The reference must match the standard check value first, or a wrong reference and a wrong
    // encoder could agree.
    ASSERT_EQ(referenceCrc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(qFromLittleEndian<quint32>(header.constData() + 32), referenceCrc32(header.left(32)));

    const QByteArray record = EncodeJournalRecord(7, {45000.75, 63.5f});
    ASSERT_EQ(record.size(), JournalRecordSize);
    EXPECT_EQ(qFromLittleEndian<double>(record.constData()), 45000.75);
    EXPECT_EQ(qFromLittleEndian<float>(record.constData() + 8), 63.5f);
    // The slot number is part of the check: the same sample in another slot differs.
    EXPECT_EQ(qFromLittleEndian<quint32>(record.constData() + 12),
              referenceCrc32(littleEndian32(7) + record.left(12)));
    // Moving the sample to slot 8 changes only the check; the time and level bytes stay the same.
    EXPECT_NE(record.right(4), EncodeJournalRecord(8, {45000.75, 63.5f}).right(4));
    EXPECT_EQ(record.left(12), EncodeJournalRecord(8, {45000.75, 63.5f}).left(12));
}

// A 50-sample journal goes in and comes back out, and nothing is reported as damaged.
TEST(RecordingJournalFormat, AWholeJournalReadsBackExactly) {
    const std::vector<JournalSample> samples = someSamples(50);
    const RecordingJournalContents contents =
        ParseRecordingJournal(test::JournalBytes(kHeader, samples));
    ASSERT_TRUE(contents.readable) << contents.error.toStdString();
    EXPECT_EQ(contents.header, kHeader);
    EXPECT_EQ(contents.samples, samples);
    EXPECT_FALSE(contents.damaged());
}

// What a crash, a power cut or a foreign file leaves, and what is recovered from it.
TEST(RecordingJournalFormat, EveryWholeRecordSurvivesDamage) {
    const std::vector<JournalSample> six = someSamples(6);
    const QByteArray good = test::JournalBytes(kHeader, six);
    // The byte offset of slot k is 36 + 16k, so slot 2 starts at 68.
    const auto recordAt = [](int k) { return JournalHeaderSize + k * JournalRecordSize; };
    // Keeps the six samples in their order, leaving out the listed indices.
    const auto without = [&six](std::initializer_list<size_t> lost) {
        std::vector<JournalSample> kept;
        for (size_t i = 0; i < six.size(); ++i) {
            if (std::find(lost.begin(), lost.end(), i) == lost.end()) {
                kept.push_back(six[i]);
            }
        }
        return kept;
    };
    QByteArray flipped = good;
    // Flips one bit inside record 2's time, so its stored check no longer matches and only that
    // record is lost.
    flipped[recordAt(2) + 3] = char(flipped[recordAt(2) + 3] ^ 0x10);
    QByteArray swapped = good;
    // Each record's bytes stay intact, but the check includes the slot number, so both records
    // fail in the wrong slot.
    swapped.replace(recordAt(2), JournalRecordSize, good.mid(recordAt(3), JournalRecordSize));
    swapped.replace(recordAt(3), JournalRecordSize, good.mid(recordAt(2), JournalRecordSize));
    // The check is valid here, so record 5 is refused on its level of 150 alone.
    QByteArray levelOutOfRange = good.left(recordAt(5));
    levelOutOfRange += EncodeJournalRecord(5, {six[5].time, 150.0f});
    // The check is valid here too; a NaN time is refused on its value.
    QByteArray timeNotANumber = good.left(recordAt(5));
    timeNotANumber += EncodeJournalRecord(5, {std::numeric_limits<double>::quiet_NaN(), 60.0f});

    struct Case {
        const char* name;
        QByteArray bytes;
        std::vector<JournalSample> recovered;
        qint64 damagedRecords;
        qint64 ignoredBytes;
    };
    // Expected counts: cutting 5 bytes leaves 11 bytes of slot 5, which are ignored, not damaged.
    // Sixty-four zero bytes make four whole slots that fail their checks. Forty garbage bytes make
    // two failing slots plus 8 leftover bytes that are ignored.
    const Case cases[] = {
        {"whole", good, six, 0, 0},
        {"the last record unfinished", good.left(good.size() - 5), without({5}), 0, 11},
        {"only the header", good.left(JournalHeaderSize), {}, 0, 0},
        {"a record with a changed byte", flipped, without({2}), 1, 0},
        {"two records in each other's slot", swapped, without({2, 3}), 2, 0},
        {"zeros after the last record", good + QByteArray(64, '\0'), six, 4, 0},
        {"garbage after the last record", good + QByteArray(40, '\x5a'), six, 2, 8},
        {"a level no reading has", levelOutOfRange, without({5}), 1, 0},
        {"a time that is not a number", timeNotANumber, without({5}), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingJournalContents contents = ParseRecordingJournal(c.bytes);
        ASSERT_TRUE(contents.readable) << contents.error.toStdString();
        EXPECT_EQ(contents.header, kHeader);
        EXPECT_EQ(contents.samples, c.recovered);
        EXPECT_EQ(contents.damagedRecords, c.damagedRecords);
        EXPECT_EQ(contents.ignoredBytes, c.ignoredBytes);
        // damaged() must be true exactly when either count is above zero.
        EXPECT_EQ(contents.damaged(), c.damagedRecords > 0 || c.ignoredBytes > 0);
    }
}

TEST(RecordingJournalFormat, AHeaderThatCannotBeTrustedRecoversNothing) {
    const QByteArray good = test::JournalBytes(kHeader, someSamples(3));
    QByteArray startChanged = good;
    // Byte 14 lies inside the start time, which the header check covers.
    startChanged[14] = char(startChanged[14] ^ 0x01);
    QByteArray version2 = good;
    // Byte 8 is also covered by the check, so the expected message shows that an unknown version
    // is reported before the failed check.
    version2[8] = 2;
    QByteArray hugeHeader = good;
    // A declared header size of 5000 is reported as damaged, not as incomplete, even though the
    // file is far shorter.
    qToLittleEndian<quint16>(5000, hugeHeader.data() + 10);
    QByteArray smallHeader = good;
    // A declared size of 20 would end before the fields and the check.
    qToLittleEndian<quint16>(20, smallHeader.data() + 10);

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error;
    };
    // The magic alone is still "not a journal", while 30 bytes of a real header count as an
    // incomplete header.
    const Case cases[] = {
        {"empty", {}, "it is not the journal of a real-time recording"},
        {"another file", QByteArray("Date\tTime\tValue\r\n"),
         "it is not the journal of a real-time recording"},
        {"the magic alone", QByteArray("KOR57RTJ"),
         "it is not the journal of a real-time recording"},
        {"the header cut short", good.left(30), "its header is incomplete"},
        {"a changed start", startChanged, "its header is damaged"},
        {"a later version", version2,
         "it was written in journal version 2, which this program does not know"},
        {"a header size beyond any header", hugeHeader, "its header is damaged"},
        {"a header size below the fields", smallHeader, "its header is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingJournalContents contents = ParseRecordingJournal(c.bytes);
        EXPECT_FALSE(contents.readable);
        EXPECT_EQ(contents.error.toStdString(), c.error);
        EXPECT_TRUE(contents.samples.empty());
    }
}

// A header declaring 44 bytes with 8 unknown bytes before its check must still give back the known
// fields and the records that follow it.
TEST(RecordingJournalFormat, ALargerHeaderOfALaterRevisionIsSkipped) {
    // Fields added before the check are skipped by this reader.
    QByteArray header = EncodeJournalHeader(kHeader).left(32);
    // 44 is the 32 known bytes, plus 8 new ones, plus the 4-byte check, which is computed over the
    // 40 bytes before it.
    qToLittleEndian<quint16>(44, header.data() + 10);
    header += QByteArray(8, '\x07');
    header += littleEndian32(referenceCrc32(header));
    QByteArray bytes = header;
    const std::vector<JournalSample> samples = someSamples(2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Slots are numbered from 0 again after the larger header; the slot numbers do not depend
        // on the header size.
        bytes += EncodeJournalRecord(quint32(i), samples[i]);
    }
    const RecordingJournalContents contents = ParseRecordingJournal(bytes);
    ASSERT_TRUE(contents.readable) << contents.error.toStdString();
    EXPECT_EQ(contents.header, kHeader);
    EXPECT_EQ(contents.samples, samples);
    EXPECT_FALSE(contents.damaged());
}

TEST(RecordingJournalFile, AHugeFileIsReadOnlyUpToTheMostSamples) {
    QTemporaryDir dir;
    const QString path = dir.filePath("RealTime-huge.journal");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(test::JournalBytes(kHeader, someSamples(3)));
    // A file grown to 4 GB of nothing (a sparse file: it takes no room on the disk).
    const qint64 huge = qint64(4) << 30;
    // Everything past the three records reads as zeros, so each further 16-byte slot fails its
    // check.
    ASSERT_TRUE(file.resize(huge));
    file.close();

    const RecordingJournalContents contents = ReadRecordingJournal(path);
    ASSERT_TRUE(contents.readable);
    EXPECT_EQ(contents.samples, someSamples(3));
    // Reading stops after JournalMostSamples slots. The zero slots up to that limit count as
    // damaged, and every byte beyond the limit counts as ignored.
    EXPECT_EQ(contents.damagedRecords, JournalMostSamples - 3);
    EXPECT_EQ(contents.ignoredBytes, huge - JournalHeaderSize - JournalMostSamples * 16);
    // A missing file gives an unreadable result rather than an empty readable one.
    EXPECT_FALSE(ReadRecordingJournal(dir.filePath("missing.journal")).readable);
}

// Journals are the program's own files in temp/: a FIFO there must not block the start-up,
// and a link planted there must not make the program read another file.
TEST(RecordingJournalFile, AFifoALinkOrAFifoForItsLockIsNoJournal) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.journal");
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::JournalBytes(kHeader, someSamples(3)));
    }
    ASSERT_TRUE(ReadRecordingJournal(real).readable);
    const QString linked = dir.filePath("RealTime-20230315-010000-000.journal");
    // The link has a journal's name and points at a readable journal, yet reading through it must
    // fail.
    ASSERT_TRUE(QFile::link(real, linked));
    // Opening a FIFO for reading would wait for a writer; ReadRecordingJournal must return
    // unreadable at once.
    const test::Fifo fifo(dir.filePath("RealTime-20230315-020000-000.journal"));
    ASSERT_TRUE(fifo.made());
    EXPECT_FALSE(ReadRecordingJournal(linked).readable);
    EXPECT_FALSE(
        ReadRecordingJournal(dir.filePath("RealTime-20230315-020000-000.journal")).readable);

    // A left journal whose lock file is a FIFO: QLockFile would wait on it for ever.
    const QString locked = dir.filePath("RealTime-20230315-030000-000.journal");
    {
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::JournalBytes(kHeader, someSamples(2)));
    }
    // The journal itself is a good file; only its lock is a FIFO, and the search must skip it
    // without trying the lock.
    const test::Fifo lockFifo(locked + ".lock");
    ASSERT_TRUE(lockFifo.made());
    // The link is listed even though reading it fails, so finding a journal and reading one are
    // separate checks.
    std::vector<LeftJournal> found = FindLeftJournals(dir.path());
    ASSERT_EQ(found.size(), 1u); // the link; the FIFO is no file and the FIFO-locked one is skipped
    EXPECT_EQ(found[0].path(), linked);
}

// --- writing -------------------------------------------------------------------------------

TEST(RecordingJournalWriter, SamplesReachTheDiskAtLeastOnceASecond) {
    QTemporaryDir dir;
    MemoryFileLog log;
    // The journal writes through memoryFiles, so the log can show what was written, what was
    // synced, and how many appends and syncs there were.
    RecordingJournal journal(memoryFiles(log));
    // The last argument starts the one-second clock: at 10'800 only 800 ms have passed and there
    // is no sync, while at 11'200 there are 1200 ms and a sync.
    ASSERT_TRUE(journal.create(dir.path(), kHeader, 10'000));
    // The header is on the disk before the first sample.
    EXPECT_EQ(log.synced, EncodeJournalHeader(kHeader));
    // The name carries the header's start time; memory files still give a path inside dir.
    EXPECT_TRUE(journal.path().startsWith(dir.path() + "/RealTime-20230315-120000-000"));
    EXPECT_TRUE(journal.path().endsWith(".journal"));

    const std::vector<JournalSample> samples = someSamples(5);
    const auto first = [&samples](int count) {
        return test::JournalBytes(
            kHeader, std::vector<JournalSample>(samples.begin(), samples.begin() + count));
    };
    // One sample every 400 ms: each is written at once (a crash of the program loses none);
    // they are forced onto the disk once a second has passed since the last time.
    const struct {
        qint64 tickMs;
        int synced;
    } steps[] = {{10'400, 0}, {10'800, 0}, {11'200, 3}, {11'600, 3}, {12'000, 3}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(journal.append(samples[size_t(i)]));
        EXPECT_EQ(log.written, first(i + 1)) << i;
        // flushIfDue returns true when nothing failed, whether or not it synced.
        EXPECT_TRUE(journal.flushIfDue(steps[i].tickMs));
        EXPECT_EQ(log.synced, first(steps[i].synced)) << i;
    }
    EXPECT_TRUE(journal.hasUnflushed());
    // flush syncs at once, whatever the clock says.
    EXPECT_TRUE(journal.flush(12'100));
    EXPECT_FALSE(journal.hasUnflushed());
    EXPECT_EQ(log.synced, first(5));
    EXPECT_EQ(log.syncs, 3);   // the header, and two flushes each with one sync
    // Six appends means each sample is appended by itself when append is called, not gathered
    // until a flush.
    EXPECT_EQ(log.appends, 6); // the header and one per sample
    // Nothing new: no sync.
    EXPECT_TRUE(journal.flush(13'500));
    EXPECT_EQ(log.syncs, 3);
    EXPECT_EQ(journal.sampleCount(), 5u);
}

TEST(RecordingJournalWriter, AFailureStopsTheJournalAndKeepsWhatReachedTheDisk) {
    struct Case {
        const char* name;
        int failAppendAt;
        int failSyncAt;
    };
    // The header is append and sync 1, and the first sample with its flush is number 2, so number
    // 3 fails on the second sample.
    const Case cases[] = {
        {"the disk is full", 3, -1},
        {"the disk refuses the sync", -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        MemoryFileLog log;
        log.failAppendAt = c.failAppendAt;
        log.failSyncAt = c.failSyncAt;
        RecordingJournal journal(memoryFiles(log));
        ASSERT_TRUE(journal.create(dir.path(), kHeader, 0));
        const std::vector<JournalSample> samples = someSamples(4);
        EXPECT_TRUE(journal.append(samples[0]));
        EXPECT_TRUE(journal.flush(1000)); // append 2, sync 2
        // If the append fails, && skips the flush; either way, a failure must leave written false.
        const bool written = journal.append(samples[1]) && journal.flush(2000);
        EXPECT_FALSE(written);
        EXPECT_TRUE(journal.failed());
        EXPECT_EQ(journal.errorString(), "No space left on device");
        // Later samples are not even tried.
        const int appends = log.appends;
        EXPECT_FALSE(journal.append(samples[2]));
        EXPECT_FALSE(journal.flush(3000));
        EXPECT_EQ(log.appends, appends);
        // What reached the disk reads back: the header and the first sample.
        const RecordingJournalContents contents = ParseRecordingJournal(log.written);
        ASSERT_TRUE(contents.readable);
        EXPECT_EQ(contents.samples.front(), samples[0]);
    }
}

TEST(RecordingJournalWriter, AJournalThatCannotBeMadeLeavesNoFile) {
    QTemporaryDir dir;
    MemoryFileLog log;
    // The memory files refuse to create the file, so create must fail before any header is
    // written.
    log.failCreate = true;
    RecordingJournal refused(memoryFiles(log));
    EXPECT_FALSE(refused.create(dir.path(), kHeader, 0));
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(refused.errorString(), "Permission denied");
    EXPECT_FALSE(refused.isOpen());

    // A temp folder that is a file.
    QFile blocker(dir.filePath("temp"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With no argument, the journal uses real files on the disk.
    RecordingJournal real;
    EXPECT_FALSE(real.create(dir.filePath("temp"), kHeader, 0));
    EXPECT_TRUE(real.failed());
    EXPECT_FALSE(real.errorString().isEmpty());
    // Only the file that blocks the folder remains; the failed create left no journal or lock
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"temp"});
}

TEST(RecordingJournalWriter, TheRealFileHoldsWhatWasFlushed) {
    QTemporaryDir dir;
    RecordingJournal journal;
    ASSERT_TRUE(journal.create(dir.path(), kHeader, 0));
    const std::vector<JournalSample> samples = someSamples(30);
    for (const JournalSample& sample : samples) {
        ASSERT_TRUE(journal.append(sample));
    }
    // Written at once, before any flush; the flush syncs in the background.
    EXPECT_EQ(readAll(journal.path()), test::JournalBytes(kHeader, samples));
    // The bytes on disk are the same after the flush: the flush syncs, it does not add data.
    ASSERT_TRUE(journal.flush(500));
    EXPECT_EQ(readAll(journal.path()), test::JournalBytes(kHeader, samples));
    // Two recordings started in the same millisecond get two journals.
    RecordingJournal second;
    // Same folder and same header start, yet the paths differ, so the name is made unique.
    ASSERT_TRUE(second.create(dir.path(), kHeader, 0));
    EXPECT_NE(second.path(), journal.path());
    const QString path = journal.path();
    // remove deletes both the journal and its lock and clears the path.
    journal.remove();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + ".lock"));
    EXPECT_TRUE(journal.path().isEmpty());
}

// --- journals left behind --------------------------------------------------------------------

TEST(LeftJournals, OnlyJournalsNoRunningProgramHoldsAreFound) {
    QTemporaryDir dir;
    RecordingJournal running;
    // running keeps its lock for the whole test, so the search must pass over it.
    ASSERT_TRUE(running.create(dir.path(), {45000.25, 1.0f, 10}, 0));
    {
        RecordingJournal ended;
        ASSERT_TRUE(ended.create(dir.path(), {45000.125, 1.0f, 10}, 0));
        // The program ended without giving the recording up: file kept, lock released.
    }
    // A journal whose program was killed: its lock names a process that is gone.
    QProcess gone;
    // A short-lived process gives a pid that is surely gone by the time the lock is read.
    gone.start("sleep", {"0.1"});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QString killed = dir.filePath("RealTime-20230315-010000-000.journal");
    {
        QFile file(killed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::JournalBytes(kHeader, someSamples(2)));
        QFile lock(killed + ".lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        // The lock is written in QLockFile's layout of pid, application name and host name, so the
        // lock counts as stale: the process is gone on this same host.
        lock.write(QByteArray::number(deadPid) + "\nkor57\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
    }
    // A file without a journal's name is not listed.
    QFile other(dir.filePath("DataSetsTemp.tmp"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    std::vector<LeftJournal> found = FindLeftJournals(dir.path());
    // Two journals: the killed one and the ended one; running is not listed because its lock is
    // held.
    ASSERT_EQ(found.size(), 2u);
    // Oldest recording first.
    EXPECT_EQ(found[0].path(), killed);
    EXPECT_TRUE(found[1].path().contains("RealTime-20230315-030000-000"));
    // While this program holds them, no one else finds them.
    EXPECT_TRUE(FindLeftJournals(dir.path()).empty());

    // Removing a found journal deletes its lock as well.
    found[0].remove();
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_FALSE(QFile::exists(killed + ".lock"));
    const QString ended = found[1].path();
    // A name already taken gets a number.
    QFile taken(ended + ".unreadable");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(found[1].setAside(".unreadable"), ended + "-2.unreadable");
    EXPECT_FALSE(QFile::exists(ended));
    EXPECT_TRUE(QFile::exists(ended + "-2.unreadable"));
    // The killed journal is gone, the ended one no longer has a journal name, and running is still
    // locked.
    EXPECT_TRUE(FindLeftJournals(dir.path()).empty());
    EXPECT_TRUE(QFile::exists(running.path()));
}

// --- rebuilding the graph ------------------------------------------------------------------

TEST(RecoveredRecording, TheChartHoldsTheSamplesFromTheStart) {
    RecordingJournalContents journal;
    journal.readable = true;
    journal.header = kHeader;
    journal.samples = someSamples(4);
    // With levels 55 to 56.5, the Y range of 30 to 130 is not taken from the samples. X runs from
    // the header's start to the last sample.
    const ChartSetupArguments setup = RecoveredChartSetup(journal);
    EXPECT_EQ(setup.subsets, 1);
    EXPECT_EQ(setup.points, 4);
    EXPECT_FLOAT_EQ(setup.minY, 30.0f);
    EXPECT_FLOAT_EQ(setup.maxY, 130.0f);
    EXPECT_DOUBLE_EQ(setup.minX, kHeader.startTime);
    EXPECT_DOUBLE_EQ(setup.maxX, journal.samples.back().time);
    // The caption carries the header's start time.
    EXPECT_EQ(RecoveredGraphCaption(journal),
              "Recovered Real-Time Graph, started 3/15/2023 12:00:00 PM");

    ChartModel chart;
    // The setup is applied before the chart is filled, so the chart already has its subset and
    // point count when the samples go in.
    ApplyChartSetup(chart, setup);
    FillRecoveredChart(journal, chart);
    ASSERT_EQ(chart.points(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chart.subsetX(0)[size_t(i)], journal.samples[size_t(i)].time);
        EXPECT_EQ(chart.subsetY(0)[size_t(i)], journal.samples[size_t(i)].level);
    }

    // A start no clock gives counts from the first sample; one sample gets a second of scale.
    journal.header.startTime = std::numeric_limits<double>::infinity();
    journal.samples.resize(1);
    const ChartSetupArguments one = RecoveredChartSetup(journal);
    EXPECT_DOUBLE_EQ(one.minX, journal.samples[0].time);
    EXPECT_NEAR((one.maxX - one.minX) * SecondsPerDay, 1.0, 1e-6);
}

TEST(RecoveredRecording, TheMessagesSayWhatWasRecovered) {
    RecordingJournalContents journal;
    journal.readable = true;
    journal.samples = someSamples(1200);
    // A journal with nothing damaged gives an empty message, so no damage is reported.
    EXPECT_EQ(DamagedJournalMessage(journal), "");
    // Ignored bytes alone give the damaged message without the part about left-out samples.
    journal.ignoredBytes = 9;
    EXPECT_EQ(DamagedJournalMessage(journal),
              "The journal of the interrupted recording was damaged: 1200 samples were "
              "recovered.");
    // Damaged records add their count to the message; the recovered count stays 1200.
    journal.damagedRecords = 3;
    EXPECT_EQ(DamagedJournalMessage(journal),
              "The journal of the interrupted recording was damaged: 1200 samples were "
              "recovered, 3 damaged samples were left out.");
    // The message gives the journal's path, the reason from the reader, and the name it was set
    // aside under.
    EXPECT_EQ(UnreadableJournalMessage("/d/temp/RealTime-1.journal", "its header is damaged",
                                       "/d/temp/RealTime-1.journal.unreadable"),
              "The journal of an interrupted recording, /d/temp/RealTime-1.journal, cannot be "
              "recovered: its header is damaged. It was kept as "
              "/d/temp/RealTime-1.journal.unreadable.");
}

} // namespace
} // namespace kor57
