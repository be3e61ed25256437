/*
 * Maps slider values to thumb offsets and rectangles, maps mouse drags back to values, and lists
 * the boxes and polylines that paint the track and a thumb. Every function reads only the
 * Slider2Layout fields and its arguments and keeps no state. ThumbRect builds on ThumbPosition,
 * and products are taken in 64 bits and clamped back to int.
 */
#include "graph/slider2_geometry.h"

#include <algorithm>
#include <limits>

namespace kor57 {

int Slider2Layout::travel() const {
    // Taken in 64 bits so extreme widths or thumb sizes cannot overflow; a track shorter than the
    // thumb gives a negative length that becomes 0.
    const qint64 length = static_cast<qint64>(trackLength()) - thumbHeight;
    return static_cast<int>(std::clamp<qint64>(length, 0, std::numeric_limits<int>::max()));
}

int ClampSliderValue(int value, int minimum, int maximum) {
    if (value < minimum) {
        value = minimum;
    }
    if (value > maximum) {
        value = maximum;
    }
    return value;
}

int ThumbPosition(const Slider2Layout& layout, int value) {
    // With the default layout, travel is 200 - 20 = 180 and range is 100: value 50 gives 180 * 50
    // / 100 = 90, and value 33 gives 5940 / 100 = 59.
    const qint64 travel = layout.travel();
    const qint64 range = static_cast<qint64>(layout.maximum) - layout.minimum;
    if (range == 0 || travel == 0) {
        return 0;
    }
    // C++ integer division truncates towards zero, as the thumb arithmetic wants.
    const qint64 pos = travel * (static_cast<qint64>(value) - layout.minimum) / range;
    return static_cast<int>(std::clamp<qint64>(pos, 0, travel));
}

SliderRect ThumbRect(const Slider2Layout& layout, int value) {
    const int pos = ThumbPosition(layout, value);
    if (layout.orientation == slHoriz) {
        return {pos, 0, pos + layout.thumbHeight, layout.height};
    }
    // Vertical offsets count up from the bottom edge: height 50, thumb 20 and offset 10 give top
    // 20 and bottom 40.
    return {0, layout.height - pos - layout.thumbHeight, layout.width, layout.height - pos};
}

int DragValue(const Slider2Layout& layout, int valueAtGrab, QPoint grabPoint, QPoint point) {
    const qint64 travel = layout.travel();
    if (travel == 0) {
        return valueAtGrab;
    }
    // The vertical difference is taken the other way round because screen y grows downwards while
    // values grow upwards.
    const qint64 rawD = layout.orientation == slHoriz
                            ? static_cast<qint64>(point.x()) - grabPoint.x()
                            : static_cast<qint64>(grabPoint.y()) - point.y();
    // |range| < 2^32 and |d| <= 2^31 - 1, so the product fits in 64 bits. A mouse never moves
    // that far; the limit only guards against absurd coordinates.
    const qint64 d =
        std::clamp<qint64>(rawD, -std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    const qint64 range = static_cast<qint64>(layout.maximum) - layout.minimum;
    // With travel 180 and range 100, a grab at 40 followed by a move of 45 pixels gives 40 + 4500
    // / 180 = 65; because of truncation, a one-pixel move changes nothing.
    const qint64 value = valueAtGrab + range * d / travel;
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

SliderFigure TrackFigure(const Slider2Layout& layout, int trackWidth) {
    SliderFigure figure;
    if (layout.orientation == slHoriz) {
        // Centres the track across the control: height 50 and track width 4 give t = 23, a box
        // over rows 23 to 26.
        const int t = (layout.height - trackWidth) / 2;
        figure.boxes.append({{0, t, layout.width, t + trackWidth},
                             SliderInk::TrackFill,
                             SliderInk::ButtonHighlight});
        figure.lines.append({{QPoint(0, t), QPoint(layout.width, t)}, SliderInk::ButtonShadow});
        figure.lines.append({{QPoint(0, t), QPoint(0, t + trackWidth)}, SliderInk::ButtonShadow});
    } else {
        const int t = (layout.width - trackWidth) / 2;
        figure.boxes.append({{t, 0, t + trackWidth, layout.height},
                             SliderInk::TrackFill,
                             SliderInk::ButtonHighlight});
        figure.lines.append({{QPoint(t, 0), QPoint(t + trackWidth, 0)}, SliderInk::ButtonShadow});
        figure.lines.append({{QPoint(t, 0), QPoint(t, layout.height)}, SliderInk::ButtonShadow});
    }
    return figure;
}

SliderFigure ThumbFigure(const Slider2Layout& layout, const SliderRect& r) {
    SliderFigure figure;
    // One pixel narrower and shorter, so the box's outline ends at right - 2 and bottom - 2 and
    // the outermost column and row are left to the edge lines.
    const SliderRect body{r.left, r.top, r.right - 1, r.bottom - 1};
    if (layout.orientation == slHoriz) {
        // A pentagon pointing down at the track: lit from the upper left.
        const int h3 = layout.height / 3;
        // With height 50, h3 = 16: the lower edges slant from 16 rows above the bottom to the tip
        // at the middle column of the last row.
        const int middle = (r.left + r.right) / 2;
        figure.boxes.append({body, SliderInk::ThumbFill, SliderInk::ButtonFace});
        figure.lines.append({{QPoint(r.right - 1, r.top), QPoint(r.left, r.top),
                              QPoint(r.left, r.bottom - h3), QPoint(middle, r.bottom - 1)},
                             SliderInk::White});
        figure.lines.append({{QPoint(r.right - 1, r.top), QPoint(r.right - 1, r.bottom - h3),
                              QPoint(middle, r.bottom - 1)},
                             SliderInk::Black});
    } else {
        // A raised block.
        figure.boxes.append({body, SliderInk::ThumbFill, SliderInk::ButtonHighlight});
        figure.lines.append({{QPoint(r.left + 1, r.bottom - 3), QPoint(r.left + 1, r.top + 1),
                              QPoint(r.right - 2, r.top + 1)},
                             SliderInk::ButtonShadow});
        figure.lines.append({{QPoint(r.left, r.bottom - 1), QPoint(r.right - 1, r.bottom - 1),
                              QPoint(r.right - 1, r.top - 1)},
                             SliderInk::ButtonShadow});
    }
    return figure;
}

} // namespace kor57
