#pragma once

#include "chart/level_series.h"
#include "platform/clock.h"

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace kor57 {

// A colour as alpha, red, green and blue in one 32-bit word (0xAARRGGBB).
using ArgbColor = quint32;

// Builds an ARGB colour from its four parts (each 0..255): PEargb(255, 255, 0, 0) is opaque red.
constexpr ArgbColor PEargb(int alpha, int red, int green, int blue) {
    return (ArgbColor(alpha & 0xFF) << 24) | (ArgbColor(red & 0xFF) << 16) |
           (ArgbColor(green & 0xFF) << 8) | ArgbColor(blue & 0xFF);
}

// How an axis is scaled: from the data, or with a fixed minimum, maximum or both.
enum class ScaleControl : qint32 {
    Automatic = 0,
    ManualMin = 1,
    ManualMax = 2,
    ManualMinAndMax = 3
};
// The pen of the grid lines.
enum class GridStyle : qint32 { Solid = 0, Dot = 1, Dash = 2, None = 3 };
// Which directions the user may zoom with a rubber band.
enum class ZoomMode : qint32 { None = 0, Horizontal = 1, Vertical = 2, HorzPlusVert = 3 };
// The pen of a subset's line.
enum class LineType : qint32 {
    ThinSolid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    MediumSolid = 5,
    ThickSolid = 6,
};
// The mouse cursor over the plotting area: the arrow, the text (I-beam) or the cross cursor.
enum class CursorShape : qint32 { Arrow = 1, Text = 2, Cross = 3 };
// How X values are read: plain numbers, or date-times (days since 30 December 1899).
enum class DateTimeMode : qint32 { None = 0, DateTime = 1 };
// Data point labels.
enum class DataLabels : qint32 { None = 0, Values = 1 };

// Graph annotation types: a text at a point, or a diagonal cross.
constexpr qint32 AnnotationText = 0;
constexpr qint32 AnnotationCross = 2;

// A mark anchored in graph coordinates (date-time, level). A text mark with an empty text draws
// nothing; that is how an erased mark stays in its slot.
struct GraphAnnotation {
    qint32 type = AnnotationText;
    double x = 0.0;
    double y = 0.0;
    QString text;
    friend bool operator==(const GraphAnnotation&, const GraphAnnotation&) = default;
};

// A vertical line at a date-time with a text beside it; the measuring cursors A and B.
// A line at X = 0 (never placed) is not drawn.
struct VertLineAnnotation {
    double x = 0.0;
    QString text;
    ArgbColor color = PEargb(255, 0, 0, 255);
    friend bool operator==(const VertLineAnnotation&, const VertLineAnnotation&) = default;
};

// Everything a chart holds: its series of level slots, the scales, the marks and cursor lines
// and its appearance. The view draws it; ChartState stores it. Setters that name a slot or a
// subset outside the chart do nothing and return false; getters return 0 there.
//
// Data: Subsets series of Points slots. Slot i of subset s has an X (date-time, 64-bit) and a Y
// (level in dB, 32-bit). A slot whose Y equals NullDataValueY, or whose X is 0 (never written),
// is not drawn. The X and Y values of one subset are stored contiguously.
class ChartModel {
public:
    static constexpr int MaxSubsets = 64;
    static constexpr qint64 MaxSlots = qint64(1) << 27; // subsets x points, about 1.6 GB
    static constexpr int VertLineCount = 2;
    static constexpr int MaxAnnotationIndex = 1 << 20;
    static constexpr double DefaultNullValue = NullLevel;

    ChartModel();

    // --- data -----------------------------------------------------------------------------
    // Changing the number of subsets or points keeps the slots that remain; new slots hold
    // X = 0 and Y = NullDataValueY. Counts are clamped to 0 .. the limits above.
    void setSubsets(int subsets);
    int subsets() const { return int(x_.size()); }
    void setPoints(int points);
    int points() const { return points_; }

    // An index of -1 addresses every subset or every point.
    bool setXDataII(int subset, int point, double x);
    double xDataII(int subset, int point) const;
    bool setYData(int subset, int point, float y);
    float yData(int subset, int point) const;
    // The 64-bit access to the same Y values (stored as 32-bit floats).
    bool setYDataII(int subset, int point, double y) { return setYData(subset, point, float(y)); }
    double yDataII(int subset, int point) const { return yData(subset, point); }

    // Copies a whole subset from contiguous arrays, from slot 0 on; at most Points values are
    // taken. Returns the number of slots written.
    int copySubsetX(int subset, const double* values, qint64 count);
    int copySubsetY(int subset, const float* values, qint64 count);
    // Takes the slots of every subset at once, without a copy: one X and one Y array per
    // subset, all of one size, which becomes the number of points. False (and nothing
    // changed) when there is not one pair per subset or the sizes differ or exceed the limits.
    bool adoptPoints(std::vector<std::vector<double>>&& x, std::vector<std::vector<float>>&& y);
    std::span<const double> subsetX(int subset) const;
    std::span<const float> subsetY(int subset) const;
    // The slots of a subset with the chart's null value, for the writers and the statistics.
    LevelSeries series(int subset) const {
        return {subsetX(subset), subsetY(subset), float(nullDataValueY_)};
    }
    std::vector<LevelSeries> allSeries() const;

    void setNullDataValueY(double value) {
        nullDataValueY_ = value;
        changed_.from = 0;
    }
    double nullDataValueY() const { return nullDataValueY_; }
    // True when the slot is drawn: its Y is not the null value and its X has been written.
    bool isDrawn(int subset, int point) const;

    // The first slot changed since the view last drew the data (0 after any change of shape;
    // INT_MAX when nothing changed). Lets a redraw after one new sample touch one slot only.
    int dataChangedFrom() const { return changed_.from; }
    void clearDataChanged() { changed_.from = INT_MAX; }
    void markAllChanged() { changed_.from = 0; }

    // --- scales ---------------------------------------------------------------------------
    ScaleControl manualScaleControlX = ScaleControl::Automatic;
    double manualMinX = 0.0;
    double manualMaxX = 0.0;
    ScaleControl manualScaleControlY = ScaleControl::Automatic;
    double manualMinY = 0.0;
    double manualMaxY = 0.0;
    DateTimeMode dateTimeMode = DateTimeMode::DateTime;
    bool usingXDataII = true;
    qint32 workingAxis = 0;

    // --- cursor lines (vertical line annotations 0 and 1) -----------------------------------
    bool setVertLineAnnotation(int index, double x);
    double vertLineAnnotation(int index) const;
    bool setVertLineAnnotationText(int index, const QString& text);
    QString vertLineAnnotationText(int index) const;
    bool setVertLineAnnotationColor(int index, ArgbColor color);
    ArgbColor vertLineAnnotationColor(int index) const;
    const VertLineAnnotation& vertLine(int index) const { return vertLines_[size_t(index)]; }
    bool showVertLineAnnotations = false;
    bool allowVertLineAnnotHotSpots = false;
    qint32 lineAnnotationTextSize = 100; // percent of the normal text size

    // --- graph annotations (marks) by index ------------------------------------------------
    bool setGraphAnnotationType(int index, qint32 type);
    bool setGraphAnnotationX(int index, double x);
    bool setGraphAnnotationY(int index, double y);
    bool setGraphAnnotationText(int index, const QString& text);
    bool setGraphAnnotation(int index, const GraphAnnotation& annotation);
    // An index never set reads as a text mark at (0, 0) with no text.
    GraphAnnotation graphAnnotation(int index) const;
    qint32 graphAnnotationType(int index) const { return graphAnnotation(index).type; }
    double graphAnnotationX(int index) const { return graphAnnotation(index).x; }
    double graphAnnotationY(int index) const { return graphAnnotation(index).y; }
    QString graphAnnotationText(int index) const { return graphAnnotation(index).text; }
    const std::map<int, GraphAnnotation>& graphAnnotations() const { return annotations_; }
    void clearGraphAnnotations() { annotations_.clear(); }
    bool showGraphAnnotations = false;
    bool allowGraphAnnotHotSpots = false;
    qint32 graphAnnotationTextSize = 100; // percent of the normal text size

    // --- subsets' appearance (kept independently of the number of subsets) ------------------
    bool setSubsetLabel(int subset, const QString& label);
    QString subsetLabel(int subset) const;
    bool setSubsetColor(int subset, ArgbColor color);
    ArgbColor subsetColor(int subset) const;
    bool setSubsetLineType(int subset, LineType type);
    LineType subsetLineType(int subset) const;
    const std::vector<QString>& subsetLabels() const { return subsetLabels_; }
    const std::vector<ArgbColor>& subsetColors() const { return subsetColors_; }
    const std::vector<LineType>& subsetLineTypes() const { return subsetLineTypes_; }

    // --- titles, axes, grid, colours, fonts -------------------------------------------------
    QString mainTitle;
    QString subTitle;
    QString xAxisLabel;
    QString yAxisLabel;
    GridStyle gridStyle = GridStyle::Solid;
    ArgbColor yAxisColor = PEargb(255, 0, 0, 0);
    ArgbColor xAxisColor = PEargb(255, 0, 0, 0);
    ArgbColor gridColor = PEargb(255, 160, 160, 160);
    ArgbColor graphBackColor = PEargb(255, 255, 255, 255); // the plotting area
    ArgbColor deskColor = PEargb(255, 240, 240, 240);      // around the plotting area
    ArgbColor textColor = PEargb(255, 0, 0, 0);
    QString fontFamily = QStringLiteral("Sans Serif");
    qint32 mainTitleFontSize = 12; // points
    qint32 subTitleFontSize = 10;
    qint32 axisFontSize = 9;
    bool showLegend = true;

    // --- behaviour --------------------------------------------------------------------------
    ZoomMode allowZooming = ZoomMode::None;
    bool scrollingHorzZoom = false;
    bool scrollingVertZoom = false;
    CursorShape arrowCursor = CursorShape::Arrow;
    bool prepareImages = false;
    bool subsetByPoint = false;
    bool allowPopup = true;
    bool noHelp = false;
    DataLabels allowDataLabels = DataLabels::None;
    // Pages of the customisation dialog that may be shown.
    bool allowFontPage = true;
    bool allowPage1 = true;
    bool allowPage2 = true;
    bool allowSubsetsPage = true;

    // --- print layout ----------------------------------------------------------------------
    bool printLandscape = true;
    qint32 printMarginMm = 10;
    bool printInColor = true;

    friend bool operator==(const ChartModel&, const ChartModel&) = default;

private:
    bool validSlot(int subset, int point) const;
    template <typename F> bool forSlots(int subset, int point, F&& apply);
    GraphAnnotation* annotationAt(int index);

    // Drawing bookkeeping, not part of the chart's contents: never compared, never stored.
    // A copied or assigned chart counts as wholly changed.
    struct ChangeMark {
        ChangeMark() = default;
        ChangeMark(const ChangeMark&) {}
        ChangeMark& operator=(const ChangeMark&) {
            from = 0;
            return *this;
        }
        bool operator==(const ChangeMark&) const { return true; }
        int from = 0;
    };

    void markChanged(int point) { changed_.from = std::min(changed_.from, point < 0 ? 0 : point); }

    ChangeMark changed_;
    int points_ = 0;
    double nullDataValueY_ = DefaultNullValue;
    std::vector<std::vector<double>> x_;
    std::vector<std::vector<float>> y_;
    VertLineAnnotation vertLines_[VertLineCount];
    std::map<int, GraphAnnotation> annotations_;
    std::vector<QString> subsetLabels_;
    std::vector<ArgbColor> subsetColors_;
    std::vector<LineType> subsetLineTypes_;

    friend class ChartState;
};

} // namespace kor57
