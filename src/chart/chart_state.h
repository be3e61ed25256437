#pragma once

#include "chart/chart_model.h"
#include "platform/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace kor57 {

// The stored form of a whole chart: its data, scales, marks, cursor lines and appearance, as
// one block of bytes. It is the block inside a graph file and the chart template. The layout
// (little-endian, tag "K57C", version 1) is described in docs/chart-state-format.md.
class ChartState {
public:
    static constexpr char Tag[4] = {'K', '5', '7', 'C'};
    static constexpr quint16 Version = 1;

    // The model's state as a block.
    static QByteArray store(const ChartModel& model);
    // The same block in three parts, so that a large chart is written without a copy of its
    // data: the head (HeadSize bytes), the data (every subset's X values, then its Y values,
    // handed to `sink` in one or more pieces; DataBytes in all) and the fields after them.
    static QByteArray storeHead(const ChartModel& model);
    static void storeData(const ChartModel& model,
                          const std::function<void(QByteArrayView bytes)>& sink);
    static qint64 DataBytes(const ChartModel& model) {
        return qint64(model.subsets()) * model.points() * qint64(sizeof(double) + sizeof(float));
    }
    static QByteArray storeTail(const ChartModel& model);

    // Restores a model from a block. Damaged input (wrong tag or version, truncated, counts
    // that do not fit the block, values out of range, bytes left over) gives a failure whose
    // message is the reason, and leaves target exactly as it was.
    static Result<void> load(QByteArrayView block, ChartModel& target);

    // Checking a block piece by piece before it is read whole, so that a file claiming
    // gigabytes is refused from a few of its bytes. The head is the tag, the version, the two
    // counts and the null value.
    static constexpr qsizetype HeadSize = 24;
    // Checks the head (the first HeadSize bytes) of a block of `length` bytes, its counts
    // against the length included, and gives where the data end: the offset of the fields that
    // follow them. A failure with the reason when the block cannot be a chart state.
    static Result<qint64> dataEnd(QByteArrayView head, qint64 length);
    // Checks the fields after the data from their first bytes: `tail` holds the bytes from
    // dataEnd() on, all of them when `complete`, otherwise only the first (a field cut off at
    // the end of `tail` is no fault then). A failure with the reason.
    static Result<void> checkTail(QByteArrayView tail, bool complete);

private:
    template <typename R>
    static void readHead(R& r, qint64 length, ChartModel& m, quint32& subsets, quint32& points);
    template <typename Fields, typename Model> static void visitTail(Fields& f, Model& m);
    template <typename R> static void readTail(R& r, ChartModel& m);
};

} // namespace kor57
