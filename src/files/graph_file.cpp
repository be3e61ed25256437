/*
 * Stores and reads a chart as a graph file: a little-endian 32-bit length followed by the block
 * ChartState produces. Writing goes through a ReplacingFile, so an earlier file survives a
 * failure. Reading is split in two, so a caller can use either step alone. ReadChartFileBlock
 * checks the length against the file size and returns the raw block, and LoadChartFileBlock passes
 * it to ChartState::load. Each failure returns false, with a message for the user in *error when
 * error is not null.
 */
#include "files/graph_file.h"

#include "chart/chart_state.h"
#include "platform/replacing_file.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace kor57 {

namespace {

// Returns false so a caller can end with `return setError(...)`.
bool setError(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

bool WriteChartFile(const QString& path, const ChartModel& chart, QString* error) {
    const QByteArray block = ChartState::store(chart);
    // The length field is 32 bits and cannot describe a larger block.
    if (quint64(block.size()) > 0xFFFFFFFFull) {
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
    const quint32 length = qToLittleEndian(quint32(block.size()));
    const bool written = file.write(QByteArrayView(reinterpret_cast<const char*>(&length),
                                                   qsizetype(sizeof length))) &&
                         file.write(block);
    // Short-circuiting skips commit when a write failed.
    if (!written || !file.commit()) {
        return setError(
            error,
            QStringLiteral("Cannot write file \"%1\". %2").arg(shown(path), file.errorString()));
    }
    return true;
}

bool ReadChartFileBlock(const QString& path, QByteArray& block, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return setError(
            error,
            QStringLiteral("Cannot open file \"%1\". %2").arg(shown(path), file.errorString()));
    }
    const qint64 size = file.size();
    quint32 length = 0;
    // The size is tested first, so a file under four bytes fails without a short read.
    if (size < qint64(sizeof length) ||
        file.read(reinterpret_cast<char*>(&length), sizeof length) != sizeof length) {
        return setError(error, QStringLiteral("Read error in file \"%1\": the file ends before "
                                              "its length field.")
                                   .arg(shown(path)));
    }
    length = qFromLittleEndian(length);
    // The comparison is done in 64 bits, so a length near 4 GiB cannot overflow. For example, size
    // 100 and length 200 give 200 > 96, which is an error. Bytes after the block are not checked.
    if (qint64(length) > size - qint64(sizeof length)) {
        return setError(error, QStringLiteral("Read error in file \"%1\": the file is shorter "
                                              "than its length field says (%2 bytes).")
                                   .arg(shown(path))
                                   .arg(length));
    }
    // Allocated only after that check, so a length field cannot ask for more than the file holds.
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (file.read(bytes.data(), length) != qint64(length)) {
        return setError(
            error,
            QStringLiteral("Read error in file \"%1\". %2").arg(shown(path), file.errorString()));
    }
    // block changes only on success and is left as it was on any failure.
    block = std::move(bytes);
    return true;
}

bool LoadChartFileBlock(const QByteArray& block, const QString& path, ChartModel& chart,
                        QString* error) {
    QString why;
    if (!ChartState::load(block, chart, &why)) {
        return setError(
            error, QStringLiteral("The graph file \"%1\" is damaged: %2.").arg(shown(path), why));
    }
    return true;
}

bool ReadChartFile(const QString& path, ChartModel& chart, QString* error) {
    QByteArray block;
    // The block is loaded only when it was read.
    return ReadChartFileBlock(path, block, error) && LoadChartFileBlock(block, path, chart, error);
}

} // namespace kor57
