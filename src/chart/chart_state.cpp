/*
 * Turns a ChartModel into one little-endian block and back: a head with the tag, version, a
 * reserved word, the subset and point counts and the null value; then each subset's X doubles
 * followed by its Y floats; then a tail of settings. The tail's order lives only in visitTail,
 * which StoreFields writes through a Writer and LoadFields reads through a bounds-checked Reader,
 * so both directions share one field list. load reads into a fresh model and replaces the target
 * only when the whole block checks out with nothing left over. dataEnd and checkTail let a caller
 * check a block arriving in pieces: the head tells where the data ends, and an unfinished tail is
 * judged only on the bytes present.
 */
#include "chart/chart_state.h"

#include <QtEndian>
#include <bit>
#include <cstring>

namespace kor57 {

namespace {

constexpr bool NativeLittleEndian = std::endian::native == std::endian::little;
// A text longer than 1,048,576 UTF-8 bytes is refused on reading.
constexpr quint32 MaxTextBytes = 1u << 20;
constexpr int MaxFontSize = 1000;
constexpr int MaxTextSizePercent = 10000;

class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out) {}

    void u8(quint8 v) { out_.append(char(v)); }
    void flag(bool v) { u8(v ? 1 : 0); }
    void u16(quint16 v) { put(qToLittleEndian(v)); }
    void u32(quint32 v) { put(qToLittleEndian(v)); }
    void i32(qint32 v) { put(qToLittleEndian(v)); }
    // Doubles and floats are stored as their bit patterns, little-endian like the integers.
    void f64(double v) { u64(std::bit_cast<quint64>(v)); }
    void f32(float v) { u32(std::bit_cast<quint32>(v)); }
    // A text is its UTF-8 byte count as a 32-bit word followed by the bytes with no terminator; an
    // empty text is four zero bytes.
    void text(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        u32(quint32(utf8.size()));
        out_.append(utf8);
    }
    template <typename T> void array(std::span<const T> values) {
        // On a little-endian host the element bytes already have the stored layout and are
        // appended in one piece; elsewhere each value is converted one by one.
        if constexpr (NativeLittleEndian) {
            out_.append(reinterpret_cast<const char*>(values.data()),
                        qsizetype(values.size_bytes()));
        } else {
            for (const T v : values) {
                if constexpr (sizeof(T) == 8) {
                    f64(v);
                } else {
                    f32(v);
                }
            }
        }
    }

private:
    void u64(quint64 v) { put(qToLittleEndian(v)); }
    template <typename T> void put(T v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    QByteArray& out_;
};

// Bounds-checked reading; the first failure stops everything and keeps its reason.
class Reader {
public:
    // A partial reader holds only the first bytes of what it reads: running out of them is no
    // fault of the bytes (truncated() tells), though it stops the reading all the same.
    explicit Reader(QByteArrayView in, bool partial = false)
        : p_(in.data()), left_(in.size()), partial_(partial) {}

    bool failed() const { return !error_.isEmpty(); }
    bool truncated() const { return truncated_; }
    const QString& error() const { return error_; }
    qsizetype left() const { return left_; }
    void fail(const QString& why) {
        if (error_.isEmpty()) {
            error_ = why;
        }
    }

    // After the first failure nothing more is consumed, and le then returns its zero-initialised
    // value, so a run of reads needs checking only once at the end.
    bool take(void* dst, qsizetype n, const char* what) {
        if (failed()) {
            return false;
        }
        if (n > left_) {
            endsInside(what);
            return false;
        }
        std::memcpy(dst, p_, size_t(n));
        p_ += n;
        left_ -= n;
        return true;
    }
    template <typename T> T le(const char* what) {
        T v{};
        take(&v, sizeof v, what);
        return qFromLittleEndian(v);
    }
    quint8 u8(const char* what) { return le<quint8>(what); }
    quint16 u16(const char* what) { return le<quint16>(what); }
    quint32 u32(const char* what) { return le<quint32>(what); }
    qint32 i32(const char* what) { return le<qint32>(what); }
    double f64(const char* what) { return std::bit_cast<double>(le<quint64>(what)); }
    float f32(const char* what) { return std::bit_cast<float>(le<quint32>(what)); }
    bool flag(const char* what) {
        const quint8 v = u8(what);
        // Any byte other than 0 or 1 is damage, though it would read as false.
        if (v > 1) {
            fail(QStringLiteral("%1 is %2, not 0 or 1").arg(QLatin1String(what)).arg(v));
        }
        return v == 1;
    }
    qint32 ranged(const char* what, qint32 lo, qint32 hi) {
        const qint32 v = i32(what);
        // The 0 that a failed read yields is not range-tested, so only the first reason is ever
        // formatted.
        if (!failed() && (v < lo || v > hi)) {
            fail(QStringLiteral("%1 is %2, outside %3..%4")
                     .arg(QLatin1String(what))
                     .arg(v)
                     .arg(lo)
                     .arg(hi));
        }
        return v;
    }
    // A count of items of at least minBytes each, checked against the bytes that remain.
    quint32 count(const char* what, quint32 max, qsizetype minBytes) {
        const quint32 n = u32(what);
        if (failed()) {
            return 0;
        }
        // A partial reader treats a count that is legal but longer than the bytes received as the
        // data running out, not as damage; a count over max fails either way.
        if (n <= max && qsizetype(n) * minBytes > left_ && partial_) {
            endsInside(what);
            return 0;
        }
        // minBytes bounds what a count may claim: 1,000 marks of at least 28 bytes need 28,000
        // remaining bytes, so a damaged count cannot drive a loop far past the block.
        if (n > max || qsizetype(n) * minBytes > left_) {
            fail(QStringLiteral("%1 (%2) does not fit the chart state")
                     .arg(QLatin1String(what))
                     .arg(n));
            return 0;
        }
        return n;
    }
    QString text(const char* what) {
        const quint32 n = count(what, MaxTextBytes, 1);
        if (failed() || n == 0) {
            return {};
        }
        // count has already ensured that n bytes remain, so the UTF-8 is decoded in place and the
        // position moved past it.
        QString s = QString::fromUtf8(p_, qsizetype(n));
        p_ += n;
        left_ -= n;
        return s;
    }
    template <typename T> void array(std::vector<T>& values, const char* what) {
        if (failed()) {
            return;
        }
        // The caller sizes the vector first; its element count decides how many bytes are read.
        const qsizetype bytes = qsizetype(values.size() * sizeof(T));
        if (bytes > left_) {
            endsInside(what);
            return;
        }
        if (bytes == 0) {
            return; // an empty vector may have no storage to copy into
        }
        if constexpr (NativeLittleEndian) {
            std::memcpy(values.data(), p_, size_t(bytes));
            p_ += bytes;
            left_ -= bytes;
        } else {
            for (T& v : values) {
                if constexpr (sizeof(T) == 8) {
                    v = f64(what);
                } else {
                    v = f32(what);
                }
            }
        }
    }

private:
    void endsInside(const char* what) {
        // truncated_ is set before fail because fail makes failed() true; running out after an
        // earlier real error does not count as truncation, so that error is not excused.
        truncated_ = partial_ && !failed();
        fail(QStringLiteral("the chart state ends inside %1").arg(QLatin1String(what)));
    }

    const char* p_;
    qsizetype left_;
    bool partial_;
    bool truncated_ = false;
    QString error_;
};

// Visits the fields of a chart state to store them: the words and ranges are the reader's.
class StoreFields {
public:
    explicit StoreFields(Writer& w) : w_(w) {}

    void real(double v, const char*) { w_.f64(v); }
    void number(qint32 v, const char*) { w_.i32(v); }
    template <typename T> void ranged(T v, const char*, qint32, qint32) { w_.i32(qint32(v)); }
    void flag(bool v, const char*) { w_.flag(v); }
    void colour(ArgbColor v, const char*) { w_.u32(v); }
    void text(const QString& v, const char*) { w_.text(v); }

    template <typename Line, typename Visit> void cursorLines(Line& lines, Visit visitLine) {
        // The fixed count is still written so that a reader can reject a block holding a different
        // number of lines.
        w_.u32(ChartModel::VertLineCount);
        for (const VertLineAnnotation& line : lines) {
            visitLine(*this, line);
        }
    }
    // Marks in rising index order, as the map holds them.
    template <typename Visit>
    void marks(const std::map<int, GraphAnnotation>& marks, const char*, const char*,
               Visit visitMark) {
        w_.u32(quint32(marks.size()));
        for (const auto& [index, mark] : marks) {
            w_.i32(index);
            visitMark(*this, mark);
        }
    }
    template <typename T, typename Visit>
    void list(const std::vector<T>& items, const char*, Visit visitItem) {
        w_.u32(quint32(items.size()));
        for (const T& item : items) {
            visitItem(*this, item);
        }
    }

private:
    Writer& w_;
};

// Visits the fields of a chart state to read them, each checked against its range.
class LoadFields {
public:
    explicit LoadFields(Reader& r) : r_(r) {}

    void real(double& v, const char* what) { v = r_.f64(what); }
    void number(qint32& v, const char* what) { v = r_.i32(what); }
    template <typename T> void ranged(T& v, const char* what, qint32 lo, qint32 hi) {
        v = T(r_.ranged(what, lo, hi));
    }
    void flag(bool& v, const char* what) { v = r_.flag(what); }
    void colour(ArgbColor& v, const char* what) { v = r_.u32(what); }
    void text(QString& v, const char* what) { v = r_.text(what); }

    template <typename Line, typename Visit> void cursorLines(Line& lines, Visit visitLine) {
        const quint32 count = r_.u32("the number of cursor lines");
        // A wrong count fails the block; the loop still runs, but the stopped reader only hands
        // the lines zeros, and a failed model is discarded.
        if (!r_.failed() && count != quint32(ChartModel::VertLineCount)) {
            r_.fail(QStringLiteral("the chart state holds %1 cursor lines, not %2")
                        .arg(count)
                        .arg(ChartModel::VertLineCount));
        }
        for (VertLineAnnotation& line : lines) {
            visitLine(*this, line);
        }
    }
    // Each mark at least 28 bytes, its index in range and above the one before.
    template <typename Visit>
    void marks(std::map<int, GraphAnnotation>& marks, const char* countWhat, const char* indexWhat,
               Visit visitMark) {
        // Indices are distinct values in 0..MaxAnnotationIndex, so at most MaxAnnotationIndex + 1
        // marks fit; the smallest mark is 28 bytes: a 4-byte index, a 4-byte type, two 8-byte
        // coordinates and a 4-byte text length.
        const quint32 count = r_.count(countWhat, ChartModel::MaxAnnotationIndex + 1, 28);
        int previous = -1;
        for (quint32 i = 0; i < count && !r_.failed(); ++i) {
            const qint32 index = r_.ranged(indexWhat, 0, ChartModel::MaxAnnotationIndex);
            // Requiring rising indices rejects duplicates and lets each mark be placed with a hint
            // at the map's end instead of a search.
            if (!r_.failed() && index <= previous) {
                r_.fail(QStringLiteral("the mark indices are not in rising order"));
            }
            previous = index;
            GraphAnnotation mark;
            visitMark(*this, mark);
            if (!r_.failed()) {
                marks.emplace_hint(marks.end(), index, std::move(mark));
            }
        }
    }
    // One item per subset at most, each at least 4 bytes.
    template <typename T, typename Visit>
    void list(std::vector<T>& items, const char* countWhat, Visit visitItem) {
        // At most one entry per possible subset; 4 bytes is the smallest item: a colour, a line
        // type or an empty label's length word.
        const quint32 count = r_.count(countWhat, ChartModel::MaxSubsets, 4);
        for (quint32 i = 0; i < count && !r_.failed(); ++i) {
            T item{};
            visitItem(*this, item);
            items.push_back(std::move(item));
        }
    }

private:
    Reader& r_;
};

} // namespace

QByteArray ChartState::storeHead(const ChartModel& m) {
    QByteArray out;
    Writer w(out);
    out.append(Tag, sizeof Tag);
    w.u16(Version);
    // The reserved word is always written as 0; readHead reads it without checking it.
    w.u16(0);
    w.u32(quint32(m.subsets()));
    w.u32(quint32(m.points()));
    w.f64(m.nullDataValueY_);
    return out;
}

void ChartState::storeData(const ChartModel& m,
                           const std::function<void(QByteArrayView bytes)>& sink) {
    for (int s = 0; s < m.subsets(); ++s) {
        // On a little-endian host the sink receives views straight into the model's vectors, valid
        // only during the call, so a sink that keeps the bytes must copy them.
        if constexpr (NativeLittleEndian) {
            const std::span<const double> x = m.subsetX(s);
            const std::span<const float> y = m.subsetY(s);
            sink(
                QByteArrayView(reinterpret_cast<const char*>(x.data()), qsizetype(x.size_bytes())));
            sink(
                QByteArrayView(reinterpret_cast<const char*>(y.data()), qsizetype(y.size_bytes())));
        } else {
            // Elsewhere each subset's X and Y are converted into one temporary block, so the sink
            // is called once per subset instead of twice.
            QByteArray block;
            Writer w(block);
            w.array(m.subsetX(s));
            w.array(m.subsetY(s));
            sink(block);
        }
    }
}

QByteArray ChartState::storeTail(const ChartModel& m) {
    QByteArray out;
    // The reservation is an estimate, 512 bytes for the fixed fields plus 32 per mark; a larger
    // tail simply grows the array.
    out.reserve(qsizetype(512 + qint64(m.annotations_.size()) * 32));
    Writer w(out);
    StoreFields fields(w);
    visitTail(fields, m);
    return out;
}

QByteArray ChartState::store(const ChartModel& m) {
    QByteArray out = storeHead(m);
    // 12 bytes per slot, 8 for X and 4 for Y: 2 subsets of 1,000 points reserve 24,000 data bytes
    // on top of the other estimates.
    out.reserve(qsizetype(512 + qint64(m.subsets()) * m.points() * 12 +
                          qint64(m.annotations_.size()) * 32));
    // Data: every subset's X block, then its Y block.
    storeData(m, [&out](QByteArrayView bytes) { out.append(bytes); });
    out.append(storeTail(m));
    return out;
}

template <typename R>
void ChartState::readHead(R& r, qint64 length, ChartModel& m, quint32& subsets, quint32& points) {
    // When take fails, its ends-inside reason is the one kept; fail ignores the wrong-tag message
    // that follows.
    char tag[sizeof Tag] = {};
    if (!r.take(tag, sizeof tag, "the tag") || std::memcmp(tag, Tag, sizeof Tag) != 0) {
        r.fail(QStringLiteral("the block is not a chart state (its tag is wrong)"));
    }
    const quint16 version = r.u16("the version");
    if (!r.failed() && version != Version) {
        r.fail(QStringLiteral("chart state version %1 is not supported (this program reads %2)")
                   .arg(version)
                   .arg(Version));
    }
    r.u16("the reserved word");

    // Data: the counts must fit both the limits and the bytes that follow.
    subsets = r.u32("the number of subsets");
    points = r.u32("the number of points");
    m.nullDataValueY_ = r.f64("the null value");
    if (!r.failed()) {
        // Each count is bounded before they are multiplied; no chart holds more points than
        // its slots, even one without subsets.
        const bool countsFit =
            subsets <= quint32(ChartModel::MaxSubsets) && qint64(points) <= ChartModel::MaxSlots;
        const qint64 slots = countsFit ? qint64(subsets) * qint64(points) : 0;
        // The data must fit the block after the head: 10 subsets of 1,000 points need 120,000
        // bytes beyond HeadSize.
        if (!countsFit || slots > ChartModel::MaxSlots || slots * 12 > length - HeadSize) {
            r.fail(QStringLiteral("%1 subsets of %2 points do not fit the chart state")
                       .arg(subsets)
                       .arg(points));
        }
    }
}

// Every field after the data, in their stored order, with the words a damaged block's message
// names them by and the range a reader accepts. Storing and reading both visit this list.
template <typename Fields, typename Model> void ChartState::visitTail(Fields& f, Model& m) {
    // Scales.
    f.ranged(m.manualScaleControlX, "the X scale control", 0, 3);
    f.real(m.manualMinX, "the X minimum");
    f.real(m.manualMaxX, "the X maximum");
    // Each enum's range spans its declared values, so a read enum always holds a named value;
    // CursorShape starts at 1, and so does its range.
    f.ranged(m.manualScaleControlY, "the Y scale control", 0, 3);
    f.real(m.manualMinY, "the Y minimum");
    f.real(m.manualMaxY, "the Y maximum");
    f.ranged(m.dateTimeMode, "the date-time mode", 0, 1);
    f.flag(m.usingXDataII, "the X data flag");
    // The working axis is read as a plain number without a range check.
    f.number(m.workingAxis, "the working axis");

    // Cursor lines.
    f.cursorLines(m.vertLines_, [](auto& v, auto& line) {
        v.real(line.x, "a cursor line");
        v.text(line.text, "a cursor line text");
        v.colour(line.color, "a cursor line colour");
    });
    f.flag(m.showVertLineAnnotations, "the cursor line flag");
    f.flag(m.allowVertLineAnnotHotSpots, "the cursor line hot spot flag");
    f.ranged(m.lineAnnotationTextSize, "the cursor text size", 1, MaxTextSizePercent);

    // Marks, in rising index order.
    f.marks(m.annotations_, "the number of marks", "a mark index", [](auto& v, auto& mark) {
        v.number(mark.type, "a mark type");
        v.real(mark.x, "a mark X");
        v.real(mark.y, "a mark Y");
        v.text(mark.text, "a mark text");
    });
    f.flag(m.showGraphAnnotations, "the mark flag");
    f.flag(m.allowGraphAnnotHotSpots, "the mark hot spot flag");
    f.ranged(m.graphAnnotationTextSize, "the mark text size", 1, MaxTextSizePercent);

    // Subsets' appearance.
    f.list(m.subsetLabels_, "the number of subset labels",
           [](auto& v, auto& label) { v.text(label, "a subset label"); });
    f.list(m.subsetColors_, "the number of subset colours",
           [](auto& v, auto& colour) { v.colour(colour, "a subset colour"); });
    f.list(m.subsetLineTypes_, "the number of subset line types",
           [](auto& v, auto& type) { v.ranged(type, "a subset line type", 0, 6); });

    // Titles, axes, grid, colours, fonts.
    f.text(m.mainTitle, "the main title");
    f.text(m.subTitle, "the subtitle");
    f.text(m.xAxisLabel, "the X axis label");
    f.text(m.yAxisLabel, "the Y axis label");
    f.ranged(m.gridStyle, "the grid style", 0, 3);
    f.colour(m.yAxisColor, "the Y axis colour");
    f.colour(m.xAxisColor, "the X axis colour");
    f.colour(m.gridColor, "the grid colour");
    f.colour(m.graphBackColor, "the plot colour");
    f.colour(m.deskColor, "the desk colour");
    f.colour(m.textColor, "the text colour");
    f.text(m.fontFamily, "the font family");
    f.ranged(m.mainTitleFontSize, "the main title font size", 1, MaxFontSize);
    f.ranged(m.subTitleFontSize, "the subtitle font size", 1, MaxFontSize);
    f.ranged(m.axisFontSize, "the axis font size", 1, MaxFontSize);
    f.flag(m.showLegend, "the legend flag");

    // Behaviour.
    f.ranged(m.allowZooming, "the zoom mode", 0, 3);
    f.flag(m.scrollingHorzZoom, "the horizontal scrolling flag");
    f.flag(m.scrollingVertZoom, "the vertical scrolling flag");
    f.ranged(m.arrowCursor, "the cursor shape", 1, 3);
    f.flag(m.prepareImages, "the image flag");
    f.flag(m.subsetByPoint, "the subset-by-point flag");
    f.flag(m.allowPopup, "the pop-up flag");
    f.flag(m.noHelp, "the help flag");
    f.ranged(m.allowDataLabels, "the data label mode", 0, 1);
    f.flag(m.allowFontPage, "the font page flag");
    f.flag(m.allowPage1, "the first page flag");
    f.flag(m.allowPage2, "the second page flag");
    f.flag(m.allowSubsetsPage, "the subsets page flag");

    // Print layout.
    f.flag(m.printLandscape, "the print orientation");
    f.ranged(m.printMarginMm, "the print margin", 0, 500);
    f.flag(m.printInColor, "the print colour flag");
}

// The tail read into a model, and nothing may follow it.
template <typename R> void ChartState::readTail(R& r, ChartModel& m) {
    LoadFields fields(r);
    visitTail(fields, m);
    // Any bytes past the last field fail the block, so a block with extra fields is refused rather
    // than half-read.
    if (!r.failed() && r.left() != 0) {
        r.fail(QStringLiteral("%1 unexpected bytes follow the chart state").arg(r.left()));
    }
}

Result<qint64> ChartState::dataEnd(QByteArrayView head, qint64 length) {
    // Only the first HeadSize bytes are read while length is the whole block's size, so the data
    // check can be made before the data arrives; a head shorter than HeadSize fails as ending
    // inside a field.
    Reader r(head.first(std::min<qsizetype>(head.size(), HeadSize)));
    ChartModel m;
    quint32 subsets = 0;
    quint32 points = 0;
    readHead(r, length, m, subsets, points);
    if (r.failed()) {
        return Fail(r.error());
    }
    // This is the offset where the tail starts: HeadSize plus 12 bytes per slot.
    return HeadSize + qint64(subsets) * qint64(points) * 12;
}

Result<void> ChartState::checkTail(QByteArrayView tail, bool complete) {
    // An unfinished block gets a partial reader, so running out of bytes passes while damage in
    // the bytes present still fails.
    Reader r(tail, !complete);
    ChartModel m;
    readTail(r, m);
    if (r.failed() && !r.truncated()) {
        return Fail(r.error());
    }
    return {};
}

Result<void> ChartState::load(QByteArrayView block, ChartModel& target) {
    Reader r(block);
    ChartModel m;
    quint32 subsets = 0;
    quint32 points = 0;
    readHead(r, block.size(), m, subsets, points);
    // The data vectors are built only after readHead has accepted the counts, so their sizes are
    // bounded by MaxSlots and the block length.
    if (!r.failed()) {
        m.points_ = int(points);
        m.x_.resize(subsets);
        m.y_.resize(subsets);
        // Stops at the first failed subset; the later vectors stay empty, and the failed model is
        // discarded.
        for (quint32 s = 0; s < subsets && !r.failed(); ++s) {
            m.x_[s].resize(points);
            r.array(m.x_[s], "the X values");
            m.y_[s].resize(points);
            r.array(m.y_[s], "the Y values");
        }
    }

    // readTail runs even after a failed head; the stopped reader only keeps the first error.
    readTail(r, m);
    if (r.failed()) {
        return Fail(r.error());
    }
    // ChangeMark has no move assignment, so its copy assignment runs here and the loaded chart
    // counts as wholly changed for the next redraw.
    target = std::move(m);
    return {};
}

} // namespace kor57
