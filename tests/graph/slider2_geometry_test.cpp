/*
 * Checks the integer slider geometry: where a thumb sits for a value, its rectangle and hit test,
 * how a drag turns a pixel move into value steps, clamping, and the boxes and lines drawn for the
 * track and thumb. Each test starts from one of two helper layouts, changes a field or two, and
 * compares the free functions' results with numbers worked out by hand. The cases fix truncation,
 * orientation, and the degenerate or extreme inputs that would divide by zero or overflow.
 */
#include "graph/slider2_geometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace kor57 {
namespace {

// The graph window's cursor slider: 622 x 23 pixels, 10-pixel thumbs, range 0..100, so a thumb
// travels 612 pixels.
Slider2Layout cursorSlider() {
    Slider2Layout layout;
    layout.width = 622;
    layout.height = 23;
    layout.thumbHeight = 10;
    layout.minimum = 0;
    layout.maximum = 100;
    return layout;
}

// Leaves minimum and maximum unset. The vertical cases below expect value 100 at the top and 25 at
// 50 pixels, which is what a 0..100 range gives over the 200 pixels left by a 220-pixel height and
// a 20-pixel thumb.
Slider2Layout verticalSlider() {
    Slider2Layout layout;
    layout.width = 30;
    layout.height = 220;
    layout.thumbHeight = 20;
    layout.orientation = slVertical;
    return layout;
}

TEST(Slider2Geometry, ThumbPositionFollowsTheValueAlongTheTrack) {
    struct Case {
        const char* name;
        Slider2Layout layout;
        int value;
        int expected;
    };
    // Half way through 100..200 lands half way along the track (612 * 50 / 100 = 306), so the
    // position is measured from the minimum, not from zero.
    Slider2Layout offsetRange = cursorSlider();
    offsetRange.minimum = 100;
    offsetRange.maximum = 200;
    Slider2Layout manyPoints = cursorSlider();
    manyPoints.maximum = 50'000'000; // 612 * 50,000,000 overflows 32 bits
    // The position is the travel times (value - minimum), divided by the range and truncated: 612
    // * 99 / 100 = 605.88 gives 605, and vertically 200 * 25 / 100 = 50. The expected 306 for
    // 25,000,000 holds only if that product is taken in a wider type.
    const Case cases[] = {
        {"middle of the cursor slider", cursorSlider(), 50, 306},
        {"start", cursorSlider(), 0, 0},
        {"end", cursorSlider(), 100, 612},
        {"truncates: 612 * 1 / 100", cursorSlider(), 1, 6},
        {"truncates: 612 * 99 / 100", cursorSlider(), 99, 605},
        {"range not starting at 0", offsetRange, 150, 306},
        {"vertical", verticalSlider(), 25, 50},
        {"range of millions of points", manyPoints, 25'000'000, 306},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThumbPosition(c.layout, c.value), c.expected) << c.name;
    }
}

TEST(Slider2Geometry, ThumbRectanglesSpanTheControlAcrossTheTrack) {
    // A thumb rectangle starts at the position, is thumbHeight wide along the track and spans the
    // whole control across it, with the right edge exclusive: 306 + 10 = 316.
    EXPECT_EQ(ThumbRect(cursorSlider(), 50), (SliderRect{306, 0, 316, 23}));
    // Vertical values grow upwards: the lowest value sits at the bottom.
    EXPECT_EQ(ThumbRect(verticalSlider(), 0), (SliderRect{0, 200, 30, 220}));
    // Vertical positions count up from the bottom: top = 220 - 20 - 50 = 150.
    EXPECT_EQ(ThumbRect(verticalSlider(), 25), (SliderRect{0, 150, 30, 170}));
    EXPECT_EQ(ThumbRect(verticalSlider(), 100), (SliderRect{0, 0, 30, 20}));
    // The QRect form covers the same pixels.
    EXPECT_EQ(SliderRect({306, 0, 316, 23}).toQRect(), QRect(306, 0, 10, 23));
}

TEST(Slider2Geometry, ThumbHitTestExcludesTheRightAndBottomEdges) {
    const SliderRect r{306, 0, 316, 23};
    EXPECT_TRUE(r.contains(QPoint(306, 0)));
    EXPECT_TRUE(r.contains(QPoint(315, 22)));
    EXPECT_FALSE(r.contains(QPoint(316, 10)));
    EXPECT_FALSE(r.contains(QPoint(305, 10)));
    EXPECT_FALSE(r.contains(QPoint(310, 23)));
}

TEST(Slider2Geometry, DragMovesByWholeStepsOfTheRange) {
    struct Case {
        const char* name;
        Slider2Layout layout;
        int valueAtGrab;
        QPoint grab;
        QPoint to;
        int expected;
    };
    const QPoint grab(311, 10);
    // The new value is valueAtGrab plus pixels * range / travel, truncated towards zero. For
    // example, 7 * 100 / 612 = 1 gives 51, and -7 gives -1, so 49. Vertically, 20 pixels up is 20
    // * 100 / 200 = 10, and 21 pixels down is -10.5, cut to -10.
    const Case cases[] = {
        {"6 pixels: 600 div 612 = 0", cursorSlider(), 50, grab, grab + QPoint(6, 0), 50},
        {"7 pixels: 700 div 612 = 1", cursorSlider(), 50, grab, grab + QPoint(7, 0), 51},
        {"back 7 pixels truncates towards zero", cursorSlider(), 50, grab, grab - QPoint(7, 0), 49},
        {"back 6 pixels", cursorSlider(), 50, grab, grab - QPoint(6, 0), 50},
        {"vertical movement ignored when horizontal", cursorSlider(), 50, grab,
         grab + QPoint(0, 40), 50},
        {"whole track", cursorSlider(), 0, QPoint(5, 5), QPoint(617, 5), 100},
        {"beyond the track (setter clamps later)", cursorSlider(), 50, grab, grab + QPoint(612, 0),
         150},
        {"vertical: up is larger", verticalSlider(), 50, QPoint(15, 100), QPoint(15, 80), 60},
        {"vertical: down is smaller", verticalSlider(), 50, QPoint(15, 100), QPoint(15, 121), 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DragValue(c.layout, c.valueAtGrab, c.grab, c.to), c.expected) << c.name;
    }
}

TEST(Slider2Geometry, ClampingKeepsValuesInTheRange) {
    // The results match raising the value to the minimum first and then lowering it to the
    // maximum, which is why an inverted range yields the maximum.
    EXPECT_EQ(ClampSliderValue(150, 0, 100), 100);
    EXPECT_EQ(ClampSliderValue(-5, 0, 100), 0);
    EXPECT_EQ(ClampSliderValue(42, 0, 100), 42);
    EXPECT_EQ(ClampSliderValue(0, 0, 0), 0);
    // A range turned upside down: the maximum wins, whatever the value.
    EXPECT_EQ(ClampSliderValue(-5, 10, 5), 5);
    EXPECT_EQ(ClampSliderValue(50, 10, 5), 5);
}

// The cases the arithmetic would divide by zero in: an empty range and a track that leaves the
// thumb no room. Thumbs stay at the start and dragging changes nothing.
TEST(Slider2Geometry, DegenerateSlidersNeverDivideByZero) {
    Slider2Layout emptyRange = cursorSlider();
    emptyRange.minimum = 7;
    emptyRange.maximum = 7;
    EXPECT_EQ(ThumbPosition(emptyRange, 7), 0);
    EXPECT_EQ(ThumbRect(emptyRange, 7), (SliderRect{0, 0, 10, 23}));
    EXPECT_EQ(DragValue(emptyRange, 7, QPoint(5, 5), QPoint(300, 5)), 7);

    // Widths 10, 9 and 0 would leave 0, -1 and -10 pixels for the 10-pixel thumb; travel() reports
    // 0 for each, never a negative length.
    for (const int width : {10, 9, 0}) {
        Slider2Layout cramped = cursorSlider();
        cramped.width = width;
        EXPECT_EQ(cramped.travel(), 0) << width;
        EXPECT_EQ(ThumbPosition(cramped, 50), 0) << width;
        EXPECT_EQ(DragValue(cramped, 50, QPoint(5, 5), QPoint(100, 5)), 50) << width;
    }

    Slider2Layout crampedVertical = verticalSlider();
    crampedVertical.height = 20;
    EXPECT_EQ(ThumbRect(crampedVertical, 100), (SliderRect{0, 0, 30, 20}));

    // An inverted range keeps the thumb on the track.
    Slider2Layout inverted = cursorSlider();
    inverted.minimum = 100;
    inverted.maximum = 0;
    EXPECT_EQ(ThumbPosition(inverted, 0), 612);
    EXPECT_EQ(ThumbPosition(inverted, 300), 0);
}

// Here maximum - minimum does not fit in an int, and the drags move by about 2^31 and 2^32 pixels.
// The results pin at the ends of the range or of int instead of wrapping round.
TEST(Slider2Geometry, ExtremeRangesAndMovesSaturateInsteadOfOverflowing) {
    Slider2Layout wide = cursorSlider();
    wide.minimum = std::numeric_limits<int>::min();
    wide.maximum = std::numeric_limits<int>::max();
    EXPECT_EQ(ThumbPosition(wide, std::numeric_limits<int>::max()), 612);
    EXPECT_EQ(ThumbPosition(wide, std::numeric_limits<int>::min()), 0);
    EXPECT_EQ(DragValue(wide, 0, QPoint(0, 0), QPoint(std::numeric_limits<int>::max(), 0)),
              std::numeric_limits<int>::max());
    EXPECT_EQ(DragValue(wide, 0, QPoint(std::numeric_limits<int>::max(), 0),
                        QPoint(std::numeric_limits<int>::min(), 0)),
              std::numeric_limits<int>::min());
}

TEST(Slider2Geometry, TrackLiesSunkenAcrossTheMiddle) {
    // The track is a box of the given thickness centred across the control, (23 - 5) / 2 = 9 to
    // 14, with one line along its top and one down its left end.
    const SliderFigure horizontal = TrackFigure(cursorSlider(), 5);
    ASSERT_EQ(horizontal.boxes.size(), 1);
    EXPECT_EQ(horizontal.boxes[0].rect, (SliderRect{0, 9, 622, 14}));
    ASSERT_EQ(horizontal.lines.size(), 2);
    EXPECT_EQ(horizontal.lines[0].points, (QVector<QPoint>{{0, 9}, {622, 9}}));
    EXPECT_EQ(horizontal.lines[1].points, (QVector<QPoint>{{0, 9}, {0, 14}}));

    const SliderFigure vertical = TrackFigure(verticalSlider(), 6);
    ASSERT_EQ(vertical.boxes.size(), 1);
    // (30 - 6) / 2 = 12, so the vertical track runs from column 12 to 18 over the full height.
    EXPECT_EQ(vertical.boxes[0].rect, (SliderRect{12, 0, 18, 220}));
    EXPECT_EQ(vertical.lines[1].points, (QVector<QPoint>{{12, 0}, {12, 220}}));
}

TEST(Slider2Geometry, HorizontalThumbPointsDownAtItsMiddle) {
    const SliderFigure thumb = ThumbFigure(cursorSlider(), SliderRect{306, 0, 316, 23});
    ASSERT_EQ(thumb.boxes.size(), 1);
    EXPECT_EQ(thumb.boxes[0].rect, (SliderRect{306, 0, 315, 22}));
    ASSERT_EQ(thumb.lines.size(), 2);
    // h3 = 23 div 3 = 7; the tip is at ((306 + 316) div 2, 22).
    EXPECT_EQ(thumb.lines[0].points, (QVector<QPoint>{{315, 0}, {306, 0}, {306, 16}, {311, 22}}));
    EXPECT_EQ(thumb.lines[0].ink, SliderInk::White);
    EXPECT_EQ(thumb.lines[1].points, (QVector<QPoint>{{315, 0}, {315, 16}, {311, 22}}));
    EXPECT_EQ(thumb.lines[1].ink, SliderInk::Black);
}

} // namespace
} // namespace kor57
