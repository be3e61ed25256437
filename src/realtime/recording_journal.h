#pragma once

#include "platform/clock.h"
#include "platform/durable_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

class QLockFile;

namespace kor57 {

// The journal of a real-time recording. A recording can run for days and its samples live
// only in the real-time chart; so every slot the recording writes is also appended to a
// journal file in the program's temp folder and forced onto the disk at least once a second.
// A crash of the program or a power cut then leaves the journal behind, and the next start
// offers to restore the recording from it. A recording whose data leave the program's care
// knowingly (saved, cleared, given up) takes its journal with it.
//
// The file is self-describing and append-only; all numbers are little-endian:
//
//   header (JournalHeaderSize, 36 bytes, in version 1)
//      0  8  magic "KOR57RTJ"
//      8  2  version, 1
//     10  2  size of the header in bytes, its check included (36; a later version may add
//            fields before the check, which readers of version 1 skip)
//     12  8  start of the recording: a date-time (days since 30 December 1899, local time),
//            IEEE double
//     20  4  the recording's interval in seconds, IEEE float
//     24  4  the number of slots chosen for the recording, signed
//     28  4  reserved, 0
//     32  4  CRC-32 of the header's bytes before it
//   then one record per slot written, in slot order (slot k is record k):
//      0  8  date-time of the sample, IEEE double
//      8  4  level in dB, IEEE float
//     12  4  CRC-32 of the slot number (4 bytes, unsigned) followed by the record's bytes 0..11
//
// A crash can leave the last record unfinished, and a power cut can leave garbage or zeros in
// the last blocks written; each record's check, which covers its slot number too, tells the
// whole records from the rest, so every whole record is recovered.

inline constexpr char JournalMagic[8] = {'K', 'O', 'R', '5', '7', 'R', 'T', 'J'};
inline constexpr quint16 JournalVersion = 1;
inline constexpr int JournalHeaderSize = 36;
inline constexpr int JournalRecordSize = 16;
// A header larger than this is not one of ours.
inline constexpr int JournalLargestHeader = 4096;
// The most samples a journal is read for: ten times the largest recording the set-up dialog
// allows. Anything beyond is left unread (and reported as damage).
inline constexpr qint64 JournalMostSamples = 1'000'000;

// The journal files in the temp folder: RealTime-<start>.journal, each with a lock file
// <journal>.lock while a running program uses it.
inline const QString JournalFilePrefix = QStringLiteral("RealTime-");
inline const QString JournalFileSuffix = QStringLiteral(".journal");

// What the graph needs to be rebuilt, besides the samples.
struct RecordingJournalHeader {
    DateTime startTime = 0.0;
    float rate = 0.0f;
    qint32 points = 0;
    bool operator==(const RecordingJournalHeader&) const = default;
};

// One slot of the recording.
struct JournalSample {
    DateTime time = 0.0;
    float level = 0.0f;
    bool operator==(const JournalSample&) const = default;
};

QByteArray EncodeJournalHeader(const RecordingJournalHeader& header);
QByteArray EncodeJournalRecord(quint32 slot, const JournalSample& sample);

// What a journal holds.
struct RecordingJournalContents {
    // False when the header is missing, damaged or foreign: then nothing can be rebuilt and
    // `error` says why.
    bool readable = false;
    QString error;
    RecordingJournalHeader header;
    // Every whole record, in slot order; the damaged ones left out.
    std::vector<JournalSample> samples;
    // Whole records whose check failed or whose values cannot be a slot's.
    qint64 damagedRecords = 0;
    // Bytes after the last whole record (an unfinished record), or beyond the most samples read.
    qint64 ignoredBytes = 0;

    bool damaged() const { return damagedRecords > 0 || ignoredBytes > 0; }
};

// Reads a journal's bytes. Survives any input.
RecordingJournalContents ParseRecordingJournal(QByteArrayView bytes);
// Reads a journal file: at most the header and JournalMostSamples records are read, however
// large the file is.
RecordingJournalContents ReadRecordingJournal(const QString& path);

// The writing side: one journal for one recording. Each sample is handed to the operating
// system as it comes (a crash of the program loses none) and forced onto the disk at least once
// a second (a crash of the system or a power cut loses at most the last second); the forcing
// runs in the background, so that a slow disk does not hold up the recording.
class RecordingJournal {
public:
    // The written samples go to the disk at least this often.
    static constexpr qint64 FlushIntervalMs = 1000;

    explicit RecordingJournal(DurableFileFactory createFile = CreateDurableAppendFile);
    ~RecordingJournal();
    RecordingJournal(const RecordingJournal&) = delete;
    RecordingJournal& operator=(const RecordingJournal&) = delete;

    // Creates a new journal file in folder, named after the recording's start, writes the
    // header and forces it onto the disk; tickMs is the clock's tick count now. False, with
    // errorString(), when it cannot: then no file is left.
    bool create(const QString& folder, const RecordingJournalHeader& header, qint64 tickMs);

    // Writes the next slot's sample. False when that failed: the journal then stops (what
    // reached the file so far stays there) and errorString() says why. Ignored (false) once
    // the journal failed.
    bool append(const JournalSample& sample);
    // Forces the samples written since the last flush onto the disk. False when the journal
    // failed, now or earlier.
    bool flush(qint64 tickMs);
    // Flushes when samples were written since the last flush and FlushIntervalMs have passed.
    bool flushIfDue(qint64 tickMs);

    // Removes the journal file and its lock: its recording is saved or given up.
    void remove();

    bool isOpen() const { return file_ != nullptr; }
    bool failed() const { return failed_; }
    // Samples written since the last flush.
    bool hasUnflushed() const { return unflushed_; }
    // The journal file, empty before create().
    QString path() const { return path_; }
    QString errorString() const { return error_; }
    // Samples written so far.
    quint32 sampleCount() const { return slots_; }

private:
    void fail(const QString& error);

    DurableFileFactory createFile_;
    std::unique_ptr<DurableAppendFile> file_;
    std::unique_ptr<QLockFile> lock_;
    QString path_;
    QString error_;
    quint32 slots_ = 0;
    qint64 lastFlushMs_ = 0;
    bool unflushed_ = false;
    bool failed_ = false;
};

// A journal that a program left behind (it crashed, or the power went), held for this program
// by its lock, so that a second KOR57 started meanwhile does not offer it too.
class LeftJournal {
public:
    LeftJournal(QString path, std::unique_ptr<QLockFile> lock);
    ~LeftJournal();
    LeftJournal(LeftJournal&&) noexcept;
    LeftJournal& operator=(LeftJournal&&) noexcept;

    const QString& path() const { return path_; }
    // Removes the journal and its lock: its recording was saved or given up.
    void remove();
    // Keeps the journal's bytes under a new name (path + suffix, numbered when that exists)
    // that is not offered again, for a journal that cannot be read. Returns the new name, empty
    // when the journal could not be renamed.
    QString setAside(const QString& suffix);

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// The journals in folder that no running program uses, oldest recording first.
std::vector<LeftJournal> FindLeftJournals(const QString& folder);

} // namespace kor57
