/*
 * Writes and reads graph files, each a 4-byte little-endian length followed by a chart-state
 * block. WriteChartFile asks ChartState for the block's head, data and tail separately and streams
 * them into a ReplacingFile, so a large chart is never copied into one buffer. Reading has two
 * steps. ReadChartFileBlock checks the length field against the file size and has ChartState check
 * the head and the first part of the tail before it allocates and reads the block.
 * LoadChartFileBlock then hands the block to ChartState::load, and ReadChartFile runs the two in
 * order.
 */
#include "chart/graph_file.h"

#include "chart/chart_state.h"
#include "platform/regular_file.h"
#include "platform/replacing_file.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace kor57 {

namespace {

// Puts the text into *error only when the caller asked for it, and returns false so that callers
// can `return setError(...)` directly.
bool setError(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// How much of the fields after a graph's data is checked before the block is read, and the
// pieces the block is read in.
constexpr qint64 kTailProbeBytes = 1 << 20;
// 1 << 20 is 1 MiB of tail probed; 16 << 20 is 16 MiB per read, so a 40 MiB block is read as 16,
// 16 and 8 MiB.
constexpr qint64 kReadPieceBytes = 16 << 20;

} // namespace

bool WriteChartFile(const QString& path, const ChartModel& chart, QString* error) {
    // The block is written in its parts: a chart of millions of points is not copied first.
    const QByteArray head = ChartState::storeHead(chart);
    const QByteArray tail = ChartState::storeTail(chart);
    // DataBytes counts 12 bytes per point per subset (a double X plus a float Y), so 2 subsets of
    // 1,000,000 points add 24,000,000 bytes.
    const qint64 size = head.size() + ChartState::DataBytes(chart) + tail.size();
    // The length field has only 32 bits, so a larger block cannot be described; it is refused
    // before the file is opened, and nothing on disk is touched.
    if (quint64(size) > 0xFFFFFFFFull) {
        return setError(error, QStringLiteral("Cannot create file \"%1\". The chart is too large "
                                              "for a graph file.")
                                   .arg(shown(path)));
    }
    ReplacingFile file(path);
    if (!file.open()) {
        return setError(
            error,
            QStringLiteral("Cannot create file \"%1\". %2").arg(shown(path), file.errorString()));
    }
    // Stored little-endian whatever the host's byte order.
    const quint32 length = qToLittleEndian(quint32(size));
    bool written = file.write(QByteArrayView(reinterpret_cast<const char*>(&length),
                                             qsizetype(sizeof length))) &&
                   file.write(head);
    // After the first failed write the && stops any further writes but keeps the false, and
    // file.errorString() still describes that failure.
    ChartState::storeData(chart,
                          [&](QByteArrayView bytes) { written = written && file.write(bytes); });
    written = written && file.write(tail);
    // Commit is attempted only when every part was written.
    if (!written || !file.commit()) {
        return setError(
            error,
            QStringLiteral("Cannot write file \"%1\". %2").arg(shown(path), file.errorString()));
    }
    return true;
}

bool ReadChartFileBlock(const QString& path, QByteArray& block, QString* error) {
    QFile file;
    QString reason;
    if (!OpenRegularFileForReading(file, path, &reason)) {
        if (!reason.isEmpty()) {
            reason[0] = reason[0].toUpper(); // a sentence of its own: "It is a folder"
        }
        return setError(error,
                        QStringLiteral("Cannot open file \"%1\". %2").arg(shown(path), reason));
    }
    const qint64 size = file.size();
    quint32 length = 0;
    // Fails both for files under 4 bytes and for a short read.
    if (size < qint64(sizeof length) ||
        file.read(reinterpret_cast<char*>(&length), sizeof length) != sizeof length) {
        return setError(error, QStringLiteral("Read error in file \"%1\": the file ends before "
                                              "its length field.")
                                   .arg(shown(path)));
    }
    length = qFromLittleEndian(length);
    // Compared in qint64, so no overflow. A 100-byte file claiming 200 bytes fails because 200 >
    // 96. Bytes after the block are allowed.
    if (qint64(length) > size - qint64(sizeof length)) {
        return setError(error, QStringLiteral("Read error in file \"%1\": the file is shorter "
                                              "than its length field says (%2 bytes).")
                                   .arg(shown(path))
                                   .arg(length));
    }
    const auto readError = [&] {
        return setError(
            error,
            QStringLiteral("Read error in file \"%1\". %2").arg(shown(path), file.errorString()));
    };
    const auto damaged = [&](const QString& why) {
        return setError(
            error, QStringLiteral("The graph file \"%1\" is damaged: %2.").arg(shown(path), why));
    };
    // A file may claim far more than any graph holds (a sparse file of gigabytes costs no
    // disk): the head of the block and the fields after its data are checked before the block
    // is read.
    const QByteArray head = file.read(std::min<qint64>(length, ChartState::HeadSize));
    if (head.size() != std::min<qint64>(length, ChartState::HeadSize)) {
        return readError();
    }
    const Result<qint64> dataEnd = ChartState::dataEnd(head, length);
    if (!dataEnd) {
        return damaged(dataEnd.error().message);
    }
    // The counts checked by dataEnd put *dataEnd within the block, so this cannot be negative.
    const qint64 tailBytes = qint64(length) - *dataEnd;
    if (!file.seek(qint64(sizeof length) + *dataEnd)) {
        return readError();
    }
    // A 300-byte tail is read whole and checked as complete. A 3 MiB tail gives only its first 1
    // MiB, which is checked as a prefix.
    const QByteArray tail = file.read(std::min(tailBytes, kTailProbeBytes));
    if (tail.size() != std::min(tailBytes, kTailProbeBytes)) {
        return readError();
    }
    if (const Result<void> checked = ChartState::checkTail(tail, tail.size() == tailBytes);
        !checked) {
        return damaged(checked.error().message);
    }
    // The allocation happens only after the head and tail checks have passed.
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    // The probes moved the read position, so reading restarts just after the length field.
    if (!file.seek(qint64(sizeof length))) {
        return readError();
    }
    for (qint64 at = 0; at < qint64(length);) {
        const qint64 piece = std::min(qint64(length) - at, kReadPieceBytes);
        if (file.read(bytes.data() + at, piece) != piece) {
            return readError();
        }
        at += piece;
    }
    // The caller's block is replaced only on success; every failure path leaves it untouched.
    block = std::move(bytes);
    return true;
}

bool LoadChartFileBlock(const QByteArray& block, const QString& path, ChartModel& chart,
                        QString* error) {
    if (const Result<void> loaded = ChartState::load(block, chart); !loaded) {
        return setError(error, QStringLiteral("The graph file \"%1\" is damaged: %2.")
                                   .arg(shown(path), loaded.error().message));
    }
    return true;
}

bool ReadChartFile(const QString& path, ChartModel& chart, QString* error) {
    QByteArray block;
    // The block is loaded only if it was read; on either failure *error holds that step's text.
    return ReadChartFileBlock(path, block, error) && LoadChartFileBlock(block, path, chart, error);
}

} // namespace kor57
