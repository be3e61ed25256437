#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>

namespace kor57 {

// Direction of the range slider's track: horizontal values grow to the right, vertical values
// grow upwards.
enum TSliderOrientation { slHoriz, slVertical };

// A rectangle given by its edges as the slider's canvas uses them: left and top are the first
// pixel inside, right and bottom the first pixel outside.
struct SliderRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // The same pixels as a QRect (whose right() and bottom() are the last pixel inside).
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }
    // A press at p hits the rectangle: left <= x < right and top <= y < bottom.
    bool contains(QPoint p) const {
        return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
    }
    bool operator==(const SliderRect&) const = default;
};

// What the thumb arithmetic needs to know about the slider: its size, the thumb length along
// the track, the direction and the value range.
struct Slider2Layout {
    int width = 200;
    int height = 50;
    int thumbHeight = 20;
    TSliderOrientation orientation = slHoriz;
    int minimum = 0;
    int maximum = 100;

    // L: the length of the control along its track.
    int trackLength() const { return orientation == slHoriz ? width : height; }
    // L - ThumbHeight: the distance a thumb travels from the lowest to the highest value.
    // A track no longer than a thumb leaves the thumbs no room to move: travel 0.
    int travel() const;
};

// The value a setter stores: below minimum gives minimum, above maximum gives maximum, in that
// order (so with a range turned upside down, maximum below minimum, every value becomes maximum).
int ClampSliderValue(int value, int minimum, int maximum);

// Pixel offset of a thumb from the start of the track:
// (L - ThumbHeight) * (value - Minimum) div (Maximum - Minimum), the product first and the
// division truncating towards zero. The product is taken in 64 bits, so a range of millions of
// points on a wide control does not overflow.
//
// Decided for the cases the formula leaves open:
// - Maximum equal to Minimum: every value sits at the start of the track (offset 0).
// - A track no longer than a thumb (L <= ThumbHeight): travel is 0, every thumb sits at 0.
// - The result is kept within 0 .. travel, so a value outside an inverted range never draws a
//   thumb off the control.
int ThumbPosition(const Slider2Layout& layout, int value);

// The thumb's rectangle: horizontal (pos, 0, pos + ThumbHeight, Height); vertical
// (0, Height - pos - ThumbHeight, Width, Height - pos).
SliderRect ThumbRect(const Slider2Layout& layout, int value);

// The value a held thumb takes when the mouse moves from grabPoint to point:
// valueAtGrab + (Maximum - Minimum) * d div (L - ThumbHeight), with d = x - grab x (horizontal)
// or grab y - y (vertical; upwards is larger). The product is taken in 64 bits and the result
// saturates at the int limits; the setter then clamps it to the range.
// With no travel (a track no longer than a thumb) the thumb cannot be dragged: the value stays
// at valueAtGrab.
int DragValue(const Slider2Layout& layout, int valueAtGrab, QPoint grabPoint, QPoint point);

// Colours the slider paints with; the widget maps them to its palette and properties.
enum class SliderInk {
    TrackFill,
    ThumbFill,
    ButtonFace,
    ButtonHighlight,
    ButtonShadow,
    White,
    Black
};

// An outlined, filled rectangle drawn the way the canvas draws rectangles: the outline runs
// along the first and last pixel inside (left .. right - 1, top .. bottom - 1).
struct SliderBox {
    SliderRect rect;
    SliderInk fill;
    SliderInk outline;
};

// A line through the given points, in order.
struct SliderPolyline {
    QVector<QPoint> points;
    SliderInk ink;
};

// The figures of one part of the slider, drawn in order: boxes first, then lines.
struct SliderFigure {
    QVector<SliderBox> boxes;
    QVector<SliderPolyline> lines;
};

// The sunken track across the middle of the control, TrackWidth pixels thick.
// Horizontal: t = (Height - TrackWidth) div 2; box (0, t, Width, t + TrackWidth); shadow lines
// (0, t)-(Width, t) and (0, t)-(0, t + TrackWidth). Vertical likewise across the width.
SliderFigure TrackFigure(const Slider2Layout& layout, int trackWidth);

// A thumb at rect r. Horizontal: a pentagon pointing down (white upper left edge, black right
// and lower right edge), h3 = Height div 3. Vertical: a raised block.
SliderFigure ThumbFigure(const Slider2Layout& layout, const SliderRect& r);

} // namespace kor57
