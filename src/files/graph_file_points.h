#pragma once

#include "files/graph_text_writer.h"

#include <QFile>
#include <QString>
#include <span>

namespace kor57 {

// The points of a graph file (.ghf) read a piece at a time, for work that goes through them
// once (writing them as text, the LEQ curve) without holding the graph. The file is checked
// whole, as ReadChartFile checks it, before any point is handed out: its length field against
// its size, and every setting after the data; a file ReadChartFile refuses is refused here with
// the same message.
class GraphFilePoints {
public:
    // False with the message for the user in *error.
    bool open(const QString& path, QString* error = nullptr);

    int subsets() const { return subsets_; }
    qint64 points() const { return points_; }
    float nullValue() const { return nullValue_; }

    // Reads the X values and the levels of a subset from point `first` (counted from 0) into
    // the span, at most to the last point; returns how many were read, -1 (and the message in
    // *error) when the file could not be read.
    qint64 readX(int subset, qint64 first, std::span<double> into, QString* error = nullptr);
    qint64 readY(int subset, qint64 first, std::span<float> into, QString* error = nullptr);

private:
    qint64 readValues(qint64 offset, qint64 first, qint64 count, qsizetype size, char* into,
                      QString* error);

    QString path_;
    QFile file_;
    int subsets_ = 0;
    qint64 points_ = 0;
    float nullValue_ = 0.0f;
    qint64 dataOffset_ = 0; // in the file, where the X values of subset 0 begin
};

// Writes the points of a graph file as text, every point as saving its graph writes them (the
// second level for a graph of exactly two subsets; points without a time are left out), without
// loading the graph: the same bytes ReadChartFile followed by WriteGraphText gives. The text file
// is replaced only when complete.
GraphTextResult WriteGraphFileAsText(const QString& graphPath, const QString& textPath,
                                     GraphTextSeparator separator);

} // namespace kor57
