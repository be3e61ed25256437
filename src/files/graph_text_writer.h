#pragma once

#include "chart/level_series.h"
#include "platform/clock.h"

#include <QLocale>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace kor57 {

// Writing the points of a graph as Windows text: one line per point with the date, the time
// of day and the level of subset 0 (and of subset 1 for a two-subset graph), CR LF line ends,
// no header line.

enum class GraphTextSeparator {
    Tab,   // .txt: a tab between all fields
    Comma, // .csv: comma and blank after date and time, a bare comma before the second level;
           // where the locale's decimal separator is a comma, a semicolon between all fields
           // and a decimal comma before the time's milliseconds ("09:05:07,250")
};

// The points as the writer reads them: the X values (date-times) of subset 0 and the levels of
// subset 0 and, only for a graph of exactly two subsets, of subset 1 (otherwise empty).
struct GraphTextPoints {
    std::span<const double> x;
    std::span<const float> level0;
    std::span<const float> level1;

    // The number of points that can be read: the shortest of the spans in use.
    qsizetype count() const;
};

// The points of a graph's series, whoever holds them: the times and levels of the first series
// and, for a graph of exactly two, the levels of the second; a graph of more series is written
// with its first alone. No series: no points.
GraphTextPoints GraphTextPointsOf(std::span<const LevelSeries> series);

// A range of points counted from 1, both ends included. from > to writes nothing.
struct GraphTextRange {
    qint64 from = 1;
    qint64 to = 0;
};

// Shown when a range bound is not a whole number.
inline constexpr char16_t InvalidIntegerMessage[] = u"invalid integer";

// The range the user asked for in the range dialog. All: points 1..points. Otherwise the two
// bounds as whole numbers without sign (-5 counts as 5), swapped when from > to, to clamped to
// the number of points and from = 0 taken as 1. Nothing when a bound is not a whole number.
std::optional<GraphTextRange> GraphTextRangeFor(bool all, const QString& fromText,
                                                const QString& toText, qint64 points);

// Appends one line (without its line end) for a point, exactly as WriteGraphText writes it.
// level1 is empty for one subset. The levels are written as levelText writes them.
void AppendGraphTextLine(QString& out, DateTime x, double level0, std::optional<double> level1,
                         GraphTextSeparator separator, const QLocale& locale = QLocale());

// Builds the lines of points as bytes, exactly as WriteGraphText writes them (or with a bare LF
// line end): for writers that send many lines elsewhere, such as a stream.
class GraphTextLineBuilder {
public:
    enum class LineEnd { CrLf, Lf };

    explicit GraphTextLineBuilder(GraphTextSeparator separator, LineEnd lineEnd = LineEnd::CrLf,
                                  const QLocale& locale = QLocale());
    ~GraphTextLineBuilder();
    GraphTextLineBuilder(const GraphTextLineBuilder&) = delete;
    GraphTextLineBuilder& operator=(const GraphTextLineBuilder&) = delete;

    // The lines of the points x[done], x[done + 1], ... (with the second level where level1
    // is not empty; points whose X value is 0 have no time and are left out) written from `at`
    // while they fit before `end`. The builder keeps what the last line made (its date, its
    // second, the texts of levels met), so the lines of a long output cost little each.
    // Returns the end of what was written and sets `done` to the first point not written: the
    // end of the spans when all were. MaxLineBytes free bytes always take at least one line.
    char* appendLines(char* at, const char* end, std::span<const double> x,
                      std::span<const float> level0, std::span<const float> level1,
                      std::size_t& done);
    // The room in which appendLines writes at least one line of any point whose date text
    // takes up to 64 bytes.
    static constexpr qsizetype MaxLineBytes = 64 + 1024;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Lets a progress window follow the writing and stop it. Both are consulted after each line.
struct GraphTextProgress {
    // Receives the number of lines written so far.
    std::function<void(qint64 linesWritten)> lineWritten;
    // Set (by the progress window's Cancel button) to stop after the current line.
    const bool* cancelRequested = nullptr;
};

enum class GraphTextOutcome {
    Complete,  // every point of the range that has a time
    Cancelled, // stopped by the user; the lines written so far are in the file
    Failed,    // nothing replaced: an existing file of that name is as it was
};

struct GraphTextResult {
    GraphTextOutcome outcome = GraphTextOutcome::Failed;
    qint64 linesWritten = 0;
    // For Failed: a message naming the file and the reason, for the user.
    QString error;
};

// Writes the points of the range to the file. The text goes to a temporary file beside the
// target, which replaces the target only when the writing ends (completed or cancelled), so a
// failure never destroys an earlier file. Points whose X value is exactly 0 have no time (slots
// of a graph that were never filled, rows of a list that could not be read) and are left out;
// every other point of the range is written.
GraphTextResult WriteGraphText(const QString& path, const GraphTextPoints& points,
                               GraphTextRange range, GraphTextSeparator separator,
                               const GraphTextProgress& progress = {},
                               const QLocale& locale = QLocale());

// The message for a text file that could not be written.
QString GraphTextWriteError(const QString& path, const QString& reason);

} // namespace kor57
