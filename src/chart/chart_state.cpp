#include "chart/chart_state.h"

#include <QtEndian>
#include <bit>
#include <cstring>

namespace kor57 {

namespace {

constexpr bool NativeLittleEndian = std::endian::native == std::endian::little;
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
    void f64(double v) { u64(std::bit_cast<quint64>(v)); }
    void f32(float v) { u32(std::bit_cast<quint32>(v)); }
    void text(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        u32(quint32(utf8.size()));
        out_.append(utf8);
    }
    template <typename T> void array(std::span<const T> values) {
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
        if (v > 1) {
            fail(QStringLiteral("%1 is %2, not 0 or 1").arg(QLatin1String(what)).arg(v));
        }
        return v == 1;
    }
    qint32 ranged(const char* what, qint32 lo, qint32 hi) {
        const qint32 v = i32(what);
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
        if (n <= max && qsizetype(n) * minBytes > left_ && partial_) {
            endsInside(what);
            return 0;
        }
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
        QString s = QString::fromUtf8(p_, qsizetype(n));
        p_ += n;
        left_ -= n;
        return s;
    }
    template <typename T> void array(std::vector<T>& values, const char* what) {
        if (failed()) {
            return;
        }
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
        truncated_ = partial_ && !failed();
        fail(QStringLiteral("the chart state ends inside %1").arg(QLatin1String(what)));
    }

    const char* p_;
    qsizetype left_;
    bool partial_;
    bool truncated_ = false;
    QString error_;
};

} // namespace

QByteArray ChartState::store(const ChartModel& m) {
    QByteArray out;
    out.reserve(qsizetype(512 + qint64(m.subsets()) * m.points() * 12 +
                          qint64(m.annotations_.size()) * 32));
    Writer w(out);
    out.append(Tag, sizeof Tag);
    w.u16(Version);
    w.u16(0);

    // Data: every subset's X block, then its Y block.
    w.u32(quint32(m.subsets()));
    w.u32(quint32(m.points()));
    w.f64(m.nullDataValueY_);
    for (int s = 0; s < m.subsets(); ++s) {
        w.array(m.subsetX(s));
        w.array(m.subsetY(s));
    }

    // Scales.
    w.i32(qint32(m.manualScaleControlX));
    w.f64(m.manualMinX);
    w.f64(m.manualMaxX);
    w.i32(qint32(m.manualScaleControlY));
    w.f64(m.manualMinY);
    w.f64(m.manualMaxY);
    w.i32(qint32(m.dateTimeMode));
    w.flag(m.usingXDataII);
    w.i32(m.workingAxis);

    // Cursor lines.
    w.u32(ChartModel::VertLineCount);
    for (const VertLineAnnotation& line : m.vertLines_) {
        w.f64(line.x);
        w.text(line.text);
        w.u32(line.color);
    }
    w.flag(m.showVertLineAnnotations);
    w.flag(m.allowVertLineAnnotHotSpots);
    w.i32(m.lineAnnotationTextSize);

    // Marks, in rising index order.
    w.u32(quint32(m.annotations_.size()));
    for (const auto& [index, a] : m.annotations_) {
        w.i32(index);
        w.i32(a.type);
        w.f64(a.x);
        w.f64(a.y);
        w.text(a.text);
    }
    w.flag(m.showGraphAnnotations);
    w.flag(m.allowGraphAnnotHotSpots);
    w.i32(m.graphAnnotationTextSize);

    // Subsets' appearance.
    w.u32(quint32(m.subsetLabels_.size()));
    for (const QString& label : m.subsetLabels_) {
        w.text(label);
    }
    w.u32(quint32(m.subsetColors_.size()));
    for (const ArgbColor color : m.subsetColors_) {
        w.u32(color);
    }
    w.u32(quint32(m.subsetLineTypes_.size()));
    for (const LineType type : m.subsetLineTypes_) {
        w.i32(qint32(type));
    }

    // Titles, axes, grid, colours, fonts.
    w.text(m.mainTitle);
    w.text(m.subTitle);
    w.text(m.xAxisLabel);
    w.text(m.yAxisLabel);
    w.i32(qint32(m.gridStyle));
    w.u32(m.yAxisColor);
    w.u32(m.xAxisColor);
    w.u32(m.gridColor);
    w.u32(m.graphBackColor);
    w.u32(m.deskColor);
    w.u32(m.textColor);
    w.text(m.fontFamily);
    w.i32(m.mainTitleFontSize);
    w.i32(m.subTitleFontSize);
    w.i32(m.axisFontSize);
    w.flag(m.showLegend);

    // Behaviour.
    w.i32(qint32(m.allowZooming));
    w.flag(m.scrollingHorzZoom);
    w.flag(m.scrollingVertZoom);
    w.i32(qint32(m.arrowCursor));
    w.flag(m.prepareImages);
    w.flag(m.subsetByPoint);
    w.flag(m.allowPopup);
    w.flag(m.noHelp);
    w.i32(qint32(m.allowDataLabels));
    w.flag(m.allowFontPage);
    w.flag(m.allowPage1);
    w.flag(m.allowPage2);
    w.flag(m.allowSubsetsPage);

    // Print layout.
    w.flag(m.printLandscape);
    w.i32(m.printMarginMm);
    w.flag(m.printInColor);
    return out;
}

template <typename R>
void ChartState::readHead(R& r, qint64 length, ChartModel& m, quint32& subsets, quint32& points) {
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
        if (!countsFit || slots > ChartModel::MaxSlots || slots * 12 > length - HeadSize) {
            r.fail(QStringLiteral("%1 subsets of %2 points do not fit the chart state")
                       .arg(subsets)
                       .arg(points));
        }
    }
}

template <typename R> void ChartState::readTail(R& r, ChartModel& m) {
    m.manualScaleControlX = ScaleControl(r.ranged("the X scale control", 0, 3));
    m.manualMinX = r.f64("the X minimum");
    m.manualMaxX = r.f64("the X maximum");
    m.manualScaleControlY = ScaleControl(r.ranged("the Y scale control", 0, 3));
    m.manualMinY = r.f64("the Y minimum");
    m.manualMaxY = r.f64("the Y maximum");
    m.dateTimeMode = DateTimeMode(r.ranged("the date-time mode", 0, 1));
    m.usingXDataII = r.flag("the X data flag");
    m.workingAxis = r.i32("the working axis");

    const quint32 lines = r.u32("the number of cursor lines");
    if (!r.failed() && lines != quint32(ChartModel::VertLineCount)) {
        r.fail(QStringLiteral("the chart state holds %1 cursor lines, not %2")
                   .arg(lines)
                   .arg(ChartModel::VertLineCount));
    }
    for (VertLineAnnotation& line : m.vertLines_) {
        line.x = r.f64("a cursor line");
        line.text = r.text("a cursor line text");
        line.color = r.u32("a cursor line colour");
    }
    m.showVertLineAnnotations = r.flag("the cursor line flag");
    m.allowVertLineAnnotHotSpots = r.flag("the cursor line hot spot flag");
    m.lineAnnotationTextSize = r.ranged("the cursor text size", 1, MaxTextSizePercent);

    const quint32 marks = r.count("the number of marks", ChartModel::MaxAnnotationIndex + 1, 28);
    int previous = -1;
    for (quint32 i = 0; i < marks && !r.failed(); ++i) {
        const qint32 index = r.ranged("a mark index", 0, ChartModel::MaxAnnotationIndex);
        if (!r.failed() && index <= previous) {
            r.fail(QStringLiteral("the mark indices are not in rising order"));
        }
        previous = index;
        GraphAnnotation a;
        a.type = r.i32("a mark type");
        a.x = r.f64("a mark X");
        a.y = r.f64("a mark Y");
        a.text = r.text("a mark text");
        if (!r.failed()) {
            m.annotations_.emplace_hint(m.annotations_.end(), index, std::move(a));
        }
    }
    m.showGraphAnnotations = r.flag("the mark flag");
    m.allowGraphAnnotHotSpots = r.flag("the mark hot spot flag");
    m.graphAnnotationTextSize = r.ranged("the mark text size", 1, MaxTextSizePercent);

    const quint32 labels = r.count("the number of subset labels", ChartModel::MaxSubsets, 4);
    for (quint32 i = 0; i < labels && !r.failed(); ++i) {
        m.subsetLabels_.push_back(r.text("a subset label"));
    }
    const quint32 colors = r.count("the number of subset colours", ChartModel::MaxSubsets, 4);
    for (quint32 i = 0; i < colors && !r.failed(); ++i) {
        m.subsetColors_.push_back(r.u32("a subset colour"));
    }
    const quint32 types = r.count("the number of subset line types", ChartModel::MaxSubsets, 4);
    for (quint32 i = 0; i < types && !r.failed(); ++i) {
        m.subsetLineTypes_.push_back(LineType(r.ranged("a subset line type", 0, 6)));
    }

    m.mainTitle = r.text("the main title");
    m.subTitle = r.text("the subtitle");
    m.xAxisLabel = r.text("the X axis label");
    m.yAxisLabel = r.text("the Y axis label");
    m.gridStyle = GridStyle(r.ranged("the grid style", 0, 3));
    m.yAxisColor = r.u32("the Y axis colour");
    m.xAxisColor = r.u32("the X axis colour");
    m.gridColor = r.u32("the grid colour");
    m.graphBackColor = r.u32("the plot colour");
    m.deskColor = r.u32("the desk colour");
    m.textColor = r.u32("the text colour");
    m.fontFamily = r.text("the font family");
    m.mainTitleFontSize = r.ranged("the main title font size", 1, MaxFontSize);
    m.subTitleFontSize = r.ranged("the subtitle font size", 1, MaxFontSize);
    m.axisFontSize = r.ranged("the axis font size", 1, MaxFontSize);
    m.showLegend = r.flag("the legend flag");

    m.allowZooming = ZoomMode(r.ranged("the zoom mode", 0, 3));
    m.scrollingHorzZoom = r.flag("the horizontal scrolling flag");
    m.scrollingVertZoom = r.flag("the vertical scrolling flag");
    m.arrowCursor = CursorShape(r.ranged("the cursor shape", 1, 3));
    m.prepareImages = r.flag("the image flag");
    m.subsetByPoint = r.flag("the subset-by-point flag");
    m.allowPopup = r.flag("the pop-up flag");
    m.noHelp = r.flag("the help flag");
    m.allowDataLabels = DataLabels(r.ranged("the data label mode", 0, 1));
    m.allowFontPage = r.flag("the font page flag");
    m.allowPage1 = r.flag("the first page flag");
    m.allowPage2 = r.flag("the second page flag");
    m.allowSubsetsPage = r.flag("the subsets page flag");

    m.printLandscape = r.flag("the print orientation");
    m.printMarginMm = r.ranged("the print margin", 0, 500);
    m.printInColor = r.flag("the print colour flag");

    if (!r.failed() && r.left() != 0) {
        r.fail(QStringLiteral("%1 unexpected bytes follow the chart state").arg(r.left()));
    }
}

std::optional<qint64> ChartState::dataEnd(QByteArrayView head, qint64 length, QString* error) {
    Reader r(head.first(std::min<qsizetype>(head.size(), HeadSize)));
    ChartModel m;
    quint32 subsets = 0;
    quint32 points = 0;
    readHead(r, length, m, subsets, points);
    if (r.failed()) {
        if (error != nullptr) {
            *error = r.error();
        }
        return std::nullopt;
    }
    return HeadSize + qint64(subsets) * qint64(points) * 12;
}

bool ChartState::checkTail(QByteArrayView tail, bool complete, QString* error) {
    Reader r(tail, !complete);
    ChartModel m;
    readTail(r, m);
    if (r.failed() && !r.truncated()) {
        if (error != nullptr) {
            *error = r.error();
        }
        return false;
    }
    return true;
}

bool ChartState::load(QByteArrayView block, ChartModel& target, QString* error) {
    Reader r(block);
    ChartModel m;
    quint32 subsets = 0;
    quint32 points = 0;
    readHead(r, block.size(), m, subsets, points);
    if (!r.failed()) {
        m.points_ = int(points);
        m.x_.resize(subsets);
        m.y_.resize(subsets);
        for (quint32 s = 0; s < subsets && !r.failed(); ++s) {
            m.x_[s].resize(points);
            r.array(m.x_[s], "the X values");
            m.y_[s].resize(points);
            r.array(m.y_[s], "the Y values");
        }
    }

    readTail(r, m);
    if (r.failed()) {
        if (error != nullptr) {
            *error = r.error();
        }
        return false;
    }
    target = std::move(m);
    return true;
}

} // namespace kor57
