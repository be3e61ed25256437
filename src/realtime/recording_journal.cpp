#include "realtime/recording_journal.h"

#include "platform/date_time.h"
#include "platform/regular_file.h"
#include "realtime/real_time_recorder.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QtEndian>
#include <array>
#include <cmath>
#include <cstring>

namespace kor57 {

namespace {

// CRC-32 as in zip and PNG (reflected polynomial 0xEDB88320).
constexpr std::array<quint32, 256> makeCrcTable() {
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}
constexpr std::array<quint32, 256> kCrcTable = makeCrcTable();

quint32 crc32(QByteArrayView bytes, quint32 crc = 0) {
    crc = ~crc;
    for (const char byte : bytes) {
        crc = kCrcTable[(crc ^ static_cast<quint8>(byte)) & 0xFFu] ^ (crc >> 8);
    }
    return ~crc;
}

quint32 recordCrc(quint32 slot, QByteArrayView body) {
    char slotBytes[4];
    qToLittleEndian(slot, slotBytes);
    return crc32(body, crc32(QByteArrayView(slotBytes, 4)));
}

template <typename T> void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void putDouble(QByteArray& out, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put(out, bits);
}

void putFloat(QByteArray& out, float value) {
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put(out, bits);
}

template <typename T> T get(const char* at) {
    return qFromLittleEndian<T>(at);
}

double getDouble(const char* at) {
    const quint64 bits = get<quint64>(at);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float getFloat(const char* at) {
    const quint32 bits = get<quint32>(at);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Date-times from the year 100 to the year 9999, as the date-time conversions take them.
bool plausibleDateTime(double value) {
    return std::isfinite(value) && value > -657435.0 && value < 2958466.0;
}

// What a slot of the recording can hold: the recording writes accepted levels only.
bool plausibleSample(const JournalSample& sample) {
    return plausibleDateTime(sample.time) && std::isfinite(sample.level) &&
           sample.level >= AcceptedLevelMin && sample.level <= AcceptedLevelMax;
}

RecordingJournalContents unreadable(const QString& error) {
    RecordingJournalContents contents;
    contents.error = error;
    return contents;
}

// The journal's name: the recording's start, to the millisecond, so that names sort by start.
QString journalStem(DateTime start) {
    const QDateTime when = fromDateTime(start);
    return when.isValid() ? when.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"))
                          : QStringLiteral("undated");
}

// QLockFile reads a lock file that exists: a FIFO in its place would block it for good.
bool lockFileUsable(const QString& journalPath) {
    return NotARegularFileReason(journalPath + QStringLiteral(".lock")).isEmpty();
}

std::unique_ptr<QLockFile> lockFor(const QString& journalPath) {
    auto lock = std::make_unique<QLockFile>(journalPath + QStringLiteral(".lock"));
    // The lock is held for as long as the recording or its recovered graph lasts, possibly
    // days: it is stale only when the program holding it is gone, never by age.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

QByteArray EncodeJournalHeader(const RecordingJournalHeader& header) {
    QByteArray out;
    out.reserve(JournalHeaderSize);
    out.append(JournalMagic, sizeof JournalMagic);
    put<quint16>(out, JournalVersion);
    put<quint16>(out, JournalHeaderSize);
    putDouble(out, header.startTime);
    putFloat(out, header.rate);
    put<qint32>(out, header.points);
    put<quint32>(out, 0);
    put<quint32>(out, crc32(out));
    return out;
}

QByteArray EncodeJournalRecord(quint32 slot, const JournalSample& sample) {
    QByteArray out;
    out.reserve(JournalRecordSize);
    putDouble(out, sample.time);
    putFloat(out, sample.level);
    put<quint32>(out, recordCrc(slot, out));
    return out;
}

RecordingJournalContents ParseRecordingJournal(QByteArrayView bytes) {
    const qsizetype size = bytes.size();
    const char* data = bytes.data();
    if (size < 12 || std::memcmp(data, JournalMagic, sizeof JournalMagic) != 0) {
        return unreadable(QStringLiteral("it is not the journal of a real-time recording"));
    }
    const quint16 version = get<quint16>(data + 8);
    if (version != JournalVersion) {
        return unreadable(
            QStringLiteral("it was written in journal version %1, which this program does not "
                           "know")
                .arg(version));
    }
    const int headerSize = get<quint16>(data + 10);
    if (headerSize < JournalHeaderSize || headerSize > JournalLargestHeader) {
        return unreadable(QStringLiteral("its header is damaged"));
    }
    if (size < headerSize) {
        return unreadable(QStringLiteral("its header is incomplete"));
    }
    const QByteArrayView headerBytes(data, headerSize - 4);
    if (crc32(headerBytes) != get<quint32>(data + headerSize - 4)) {
        return unreadable(QStringLiteral("its header is damaged"));
    }

    RecordingJournalContents contents;
    contents.header.startTime = getDouble(data + 12);
    contents.header.rate = getFloat(data + 20);
    contents.header.points = get<qint32>(data + 24);
    // The interval and the number of slots are kept as the user typed them; they describe
    // the recording but rebuild nothing, so no value of theirs makes the samples unreadable.
    contents.readable = true;

    const qint64 body = size - headerSize;
    const qint64 records = std::min<qint64>(body / JournalRecordSize, JournalMostSamples);
    contents.ignoredBytes = body - records * JournalRecordSize;
    contents.samples.reserve(size_t(records));
    for (qint64 k = 0; k < records; ++k) {
        const char* record = data + headerSize + k * JournalRecordSize;
        const quint32 slot = quint32(k);
        const JournalSample sample{getDouble(record), getFloat(record + 8)};
        if (recordCrc(slot, QByteArrayView(record, 12)) != get<quint32>(record + 12) ||
            !plausibleSample(sample)) {
            ++contents.damagedRecords;
            continue;
        }
        contents.samples.push_back(sample);
    }
    return contents;
}

RecordingJournalContents ReadRecordingJournal(const QString& path) {
    // A journal is the program's own file in temp/: never read through a link planted there,
    // nor from a FIFO, which would block.
    QFile file;
    QString reason;
    if (!OpenRegularFileForReading(file, path, &reason, SymbolicLinks::Refuse)) {
        return unreadable(reason);
    }
    // However large the file has grown, no more than a header and the most samples are read.
    const qint64 limit = JournalLargestHeader + JournalMostSamples * JournalRecordSize;
    const QByteArray bytes = file.read(limit);
    RecordingJournalContents contents = ParseRecordingJournal(bytes);
    if (contents.readable) {
        const qint64 unread = file.size() - qint64(bytes.size());
        contents.ignoredBytes += std::max<qint64>(unread, 0);
    }
    return contents;
}

// --- writing ---------------------------------------------------------------------------------

RecordingJournal::RecordingJournal(DurableFileFactory createFile)
    : createFile_(createFile ? std::move(createFile)
                             : DurableFileFactory(CreateDurableAppendFile)) {}

RecordingJournal::~RecordingJournal() = default;

bool RecordingJournal::create(const QString& folder, const RecordingJournalHeader& header,
                              qint64 tickMs) {
    remove();
    failed_ = false;
    error_.clear();
    slots_ = 0;
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    const QString stem = QDir(folder).filePath(JournalFilePrefix + journalStem(header.startTime));
    // Two recordings started within the same millisecond get a number.
    for (int attempt = 1; attempt <= 100 && file_ == nullptr; ++attempt) {
        const QString path = stem +
                             (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt)) +
                             JournalFileSuffix;
        if (QFile::exists(path) || !lockFileUsable(path)) {
            continue;
        }
        // The lock comes first, so that another program never sees this journal unlocked.
        std::unique_ptr<QLockFile> lock = lockFor(path);
        if (!lock->tryLock(0)) {
            continue;
        }
        QString error;
        std::unique_ptr<DurableAppendFile> file = createFile_(path, &error);
        if (file == nullptr) {
            fail(error);
            return false;
        }
        if (!file->append(EncodeJournalHeader(header)) || !file->sync()) {
            const QString reason = file->errorString();
            file.reset();
            QFile::remove(path);
            fail(reason);
            return false;
        }
        file_ = std::move(file);
        lock_ = std::move(lock);
        path_ = path;
    }
    if (file_ == nullptr) {
        fail(QStringLiteral("no new file name was free in %1")
                 .arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    lastFlushMs_ = tickMs;
    return true;
}

bool RecordingJournal::append(const JournalSample& sample) {
    if (file_ == nullptr) {
        return false;
    }
    if (!file_->append(EncodeJournalRecord(slots_, sample))) {
        fail(file_->errorString());
        return false;
    }
    ++slots_;
    unflushed_ = true;
    return true;
}

bool RecordingJournal::flush(qint64 tickMs) {
    if (file_ == nullptr) {
        return !failed_;
    }
    lastFlushMs_ = tickMs;
    if (!unflushed_) {
        return true;
    }
    if (!file_->syncSoon()) {
        fail(file_->errorString());
        return false;
    }
    unflushed_ = false;
    return true;
}

bool RecordingJournal::flushIfDue(qint64 tickMs) {
    if (!unflushed_ || tickMs - lastFlushMs_ < FlushIntervalMs) {
        return !failed_;
    }
    return flush(tickMs);
}

void RecordingJournal::remove() {
    file_.reset();
    unflushed_ = false;
    if (!path_.isEmpty()) {
        QFile::remove(path_);
        path_.clear();
    }
    lock_.reset();
}

void RecordingJournal::fail(const QString& error) {
    failed_ = true;
    error_ = error.isEmpty() ? QStringLiteral("the disk refused the data") : error;
    // What reached the file stays there: the next start can still recover that much.
    file_.reset();
    unflushed_ = false;
}

// --- journals left behind ----------------------------------------------------------------------

LeftJournal::LeftJournal(QString path, std::unique_ptr<QLockFile> lock)
    : path_(std::move(path)), lock_(std::move(lock)) {}

LeftJournal::~LeftJournal() = default;
LeftJournal::LeftJournal(LeftJournal&&) noexcept = default;
LeftJournal& LeftJournal::operator=(LeftJournal&&) noexcept = default;

void LeftJournal::remove() {
    if (!path_.isEmpty()) {
        QFile::remove(path_);
    }
    lock_.reset();
}

QString LeftJournal::setAside(const QString& suffix) {
    QString target = path_ + suffix;
    for (int n = 2; QFile::exists(target) && n < 100; ++n) {
        target = path_ + QStringLiteral("-%1").arg(n) + suffix;
    }
    const bool renamed = QFile::rename(path_, target);
    lock_.reset();
    return renamed ? target : QString();
}

std::vector<LeftJournal> FindLeftJournals(const QString& folder) {
    std::vector<LeftJournal> found;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({JournalFilePrefix + '*' + JournalFileSuffix}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (!lockFileUsable(path)) {
            continue;
        }
        std::unique_ptr<QLockFile> lock = lockFor(path);
        // A journal whose program still runs (another KOR57 on the same folder) is its own.
        if (lock->tryLock(0)) {
            found.emplace_back(path, std::move(lock));
        }
    }
    return found;
}

} // namespace kor57
