#include "files/graph_file_points.h"

#include "chart/chart_state.h"
#include "chart/graph_file.h"
#include "files/graph_text_pipeline.h"
#include "platform/regular_file.h"
#include "platform/replacing_file.h"

#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace kor57 {

namespace {

// The block of a graph file starts with its tag, version, reserved word, the numbers of
// subsets and points and the null value; the X and Y values of each subset follow.
constexpr qint64 kLengthBytes = 4;
constexpr qint64 kHeadBytes = 24;
constexpr qint64 kSubsetsField = 8; // in the head
constexpr qint64 kPointsField = 12;
constexpr qint64 kBytesPerPoint = 12;

bool setError(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

QString readError(const QString& path, const QString& why) {
    return QStringLiteral("Read error in file \"%1\". %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

bool GraphFilePoints::open(const QString& path, QString* error) {
    path_ = path;
    // Whatever is wrong with a file, reading it whole says it in the words the user knows; a
    // file refused is at most as large as it is.
    const auto refused = [&] {
        QByteArray block;
        ChartModel chart;
        if (ReadChartFileBlock(path, block, error) &&
            LoadChartFileBlock(block, path, chart, error)) {
            setError(error, readError(path, QStringLiteral("The file changed while it was read.")));
        }
        return false;
    };
    QString reason;
    if (!OpenRegularFileForReading(file_, path, &reason)) {
        return refused();
    }
    const qint64 size = file_.size();
    quint32 length = 0;
    QByteArray head(kHeadBytes, '\0');
    if (size < kLengthBytes ||
        file_.read(reinterpret_cast<char*>(&length), kLengthBytes) != kLengthBytes ||
        qint64(qFromLittleEndian(length)) > size - kLengthBytes ||
        qFromLittleEndian(length) < kHeadBytes ||
        file_.read(head.data(), kHeadBytes) != kHeadBytes) {
        return refused();
    }
    length = qFromLittleEndian(length);
    const quint32 subsets = qFromLittleEndian<quint32>(head.constData() + kSubsetsField);
    const quint32 points = qFromLittleEndian<quint32>(head.constData() + kPointsField);
    const bool countsFit =
        subsets <= quint32(ChartModel::MaxSubsets) && qint64(points) <= ChartModel::MaxSlots;
    const qint64 slots = countsFit ? qint64(subsets) * qint64(points) : 0;
    const qint64 dataBytes = slots * kBytesPerPoint;
    if (!countsFit || slots > ChartModel::MaxSlots || dataBytes > qint64(length) - kHeadBytes) {
        return refused();
    }
    // Everything but the data is checked as a chart of no points: the head with its number of
    // points set to 0, then the bytes after the data.
    const qint64 tailBytes = qint64(length) - kHeadBytes - dataBytes;
    QByteArray rest = head;
    qToLittleEndian<quint32>(0, rest.data() + kPointsField);
    rest.resize(kHeadBytes + tailBytes);
    ChartModel settings;
    if (!file_.seek(kLengthBytes + kHeadBytes + dataBytes) ||
        file_.read(rest.data() + kHeadBytes, tailBytes) != tailBytes ||
        !ChartState::load(rest, settings)) {
        return refused();
    }
    subsets_ = int(subsets);
    points_ = points;
    nullValue_ = float(settings.nullDataValueY());
    dataOffset_ = kLengthBytes + kHeadBytes;
    return true;
}

qint64 GraphFilePoints::readValues(qint64 offset, qint64 first, qint64 count, qsizetype size,
                                   char* into, QString* error) {
    count = std::min(count, points_ - first);
    if (first < 0 || count <= 0) {
        return 0;
    }
    const qint64 bytes = count * size;
    if (!file_.seek(offset + first * size) || file_.read(into, bytes) != bytes) {
        setError(error, readError(path_, file_.errorString()));
        return -1;
    }
    return count;
}

qint64 GraphFilePoints::readX(int subset, qint64 first, std::span<double> into, QString* error) {
    if (subset < 0 || subset >= subsets_) {
        return 0;
    }
    const qint64 offset = dataOffset_ + qint64(subset) * points_ * kBytesPerPoint;
    const qint64 n = readValues(offset, first, qint64(into.size()), sizeof(double),
                                reinterpret_cast<char*>(into.data()), error);
    if constexpr (std::endian::native != std::endian::little) {
        for (qint64 i = 0; i < n; ++i) {
            into[size_t(i)] =
                std::bit_cast<double>(qFromLittleEndian(std::bit_cast<quint64>(into[size_t(i)])));
        }
    }
    return n;
}

qint64 GraphFilePoints::readY(int subset, qint64 first, std::span<float> into, QString* error) {
    if (subset < 0 || subset >= subsets_) {
        return 0;
    }
    const qint64 offset =
        dataOffset_ + qint64(subset) * points_ * kBytesPerPoint + points_ * qint64(sizeof(double));
    const qint64 n = readValues(offset, first, qint64(into.size()), sizeof(float),
                                reinterpret_cast<char*>(into.data()), error);
    if constexpr (std::endian::native != std::endian::little) {
        for (qint64 i = 0; i < n; ++i) {
            into[size_t(i)] =
                std::bit_cast<float>(qFromLittleEndian(std::bit_cast<quint32>(into[size_t(i)])));
        }
    }
    return n;
}

GraphTextResult WriteGraphFileAsText(const QString& graphPath, const QString& textPath,
                                     GraphTextSeparator separator) {
    GraphTextResult result;
    GraphFilePoints graph;
    if (!graph.open(graphPath, &result.error)) {
        return result;
    }
    ReplacingFile file(textPath);
    if (!file.open()) {
        result.error = GraphTextWriteError(textPath, file.errorString());
        return result;
    }
    // The points are read here while the pieces before are made into lines and written.
    GraphTextPipeline lines(
        [&file](const char* data, std::size_t size) {
            return file.write(QByteArrayView(data, qsizetype(size)));
        },
        separator);
    const bool twoLevels = graph.subsets() == 2;
    const auto piecePoints = qint64(GraphTextPipeline::PiecePoints);
    const qint64 points = graph.subsets() >= 1 ? graph.points() : 0;
    for (qint64 first = 0; first < points && !lines.failed(); first += piecePoints) {
        GraphTextPipeline::Piece& piece = lines.piece();
        const auto n = std::size_t(std::min(piecePoints, points - first));
        piece.x.resize(n);
        piece.level0.resize(n);
        piece.level1.resize(twoLevels ? n : 0);
        if (graph.readX(0, first, piece.x, &result.error) != qint64(n) ||
            graph.readY(0, first, piece.level0, &result.error) != qint64(n) ||
            (twoLevels && graph.readY(1, first, piece.level1, &result.error) != qint64(n))) {
            // The text file is not replaced: the lines stop before the file is given up.
            return result;
        }
        piece.count = n;
        // Points without a time are left out of the lines.
        result.linesWritten += qint64(n) - std::count(piece.x.begin(), piece.x.end(), 0.0);
        lines.handOver();
    }
    result.outcome = GraphTextOutcome::Complete;
    if (!lines.finish() || !file.commit()) {
        file.cancel();
        result.outcome = GraphTextOutcome::Failed;
        result.linesWritten = 0;
        result.error = GraphTextWriteError(textPath, file.errorString());
    }
    return result;
}

} // namespace kor57
