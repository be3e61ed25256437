/*
 * Tests Tslider2, the two-thumb slider, as a widget. It covers its defaults, clamping and change
 * events, bounds pulling values in, repaint regions, mouse dragging, thumb overlap, the vertical
 * orientation and the drawn colours. WatchedSlider counts DrawThumb calls and keeps the region of
 * each paint. countEvents ties a signal to a counter. Mouse events are built by hand and delivered
 * with QCoreApplication::sendEvent, so each takes effect before the next line runs. The pixel
 * positions in the drag and drawing tests are worked out from the geometry that
 * setUpAsCursorSlider gives.
 */
#include "graph/ui/slider2.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Counts DrawThumb calls and keeps the region of every paint, to see what a value change redraws.
class WatchedSlider : public Tslider2 {
public:
    int drawThumbCalls = 0;
    QList<QRegion> paintedRegions;

protected:
    // Calls the base so the thumb is still drawn while being counted.
    void DrawThumb() override {
        ++drawThumbCalls;
        Tslider2::DrawThumb();
    }
    void paintEvent(QPaintEvent* event) override {
        // Each paint's region is kept so a test can join them and compare with the rectangles it
        // expects.
        paintedRegions.append(event->region());
        Tslider2::paintEvent(event);
    }
};

// Counts the events a slider raises.
struct EventCounter {
    int count = 0;
};

void countEvents(Tslider2& slider, void (Tslider2::*signal)(), EventCounter& counter) {
    // The lambda holds counter by reference, so the counter must stay alive while the slider can
    // raise the signal.
    QObject::connect(&slider, signal, &slider, [&counter] { ++counter.count; });
}

// The graph window's cursor slider.
void setUpAsCursorSlider(Tslider2& slider) {
    // With this width, thumb rectangles are 10 pixels wide and travel 612 pixels. Value v of 0 to
    // 100 puts the thumb's left edge at v*612/100, for example 50 at 306 and 20 at 122.
    slider.resize(622, 23);
    slider.SetTrackWidth(5);
    slider.SetTrackColor(Qt::yellow);
    slider.SetThumbHeight(10);
    slider.SetThumbWidth(4);
    slider.SetThumbColor(Qt::green);
}

void sendMouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

void press(QWidget& widget, QPoint at) {
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
void moveTo(QWidget& widget, QPoint at) {
    // A move carries LeftButton in its held buttons, as during a drag.
    sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
void release(QWidget& widget, QPoint at) {
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

TEST(Slider2Widget, StartsWithItsDefaults) {
    Tslider2 slider;
    EXPECT_EQ(slider.size(), QSize(200, 50));
    EXPECT_EQ(slider.TrackWidth(), 5);
    EXPECT_EQ(slider.ThumbHeight(), 20);
    EXPECT_EQ(slider.ThumbWidth(), 8);
    EXPECT_EQ(slider.Orientation(), slHoriz);
    EXPECT_EQ(slider.Minimum(), 0);
    EXPECT_EQ(slider.Maximum(), 100);
    EXPECT_EQ(slider.Value1(), 0);
    EXPECT_EQ(slider.Value2(), 100);
    EXPECT_EQ(slider.TrackColor(), slider.palette().color(QPalette::Button));
    EXPECT_EQ(slider.ThumbColor(), slider.palette().color(QPalette::Button));
}

TEST(Slider2Widget, SettingAValueClampsItAndRaisesTheEventOnlyOnChange) {
    Tslider2 slider;
    EventCounter changed1;
    countEvents(slider, &Tslider2::OnValueChange1, changed1);
    EventCounter changed2;
    countEvents(slider, &Tslider2::OnValueChange2, changed2);

    // 150 is clamped to 100, which equals the current value, so no event is raised.
    slider.SetValue2(150); // already at the maximum
    EXPECT_EQ(slider.Value2(), 100);
    EXPECT_EQ(changed2.count, 0);

    slider.SetValue2(40);
    slider.SetValue2(150);
    EXPECT_EQ(slider.Value2(), 100);
    // Going to 40 and then back to 100 (clamped) are two real changes.
    EXPECT_EQ(changed2.count, 2);

    slider.SetValue1(-3); // already at the minimum
    slider.SetValue1(0);
    EXPECT_EQ(changed1.count, 0);
    slider.SetValue1(70);
    EXPECT_EQ(slider.Value1(), 70);
    // 0 to 70 is the only change of Value1, and it leaves Value2's count alone.
    EXPECT_EQ(changed1.count, 1);
    EXPECT_EQ(changed2.count, 2);
}

TEST(Slider2Widget, MovingABoundPullsInTheValuesOutsideIt) {
    Tslider2 slider;
    slider.SetValue1(10);
    slider.SetValue2(90);
    EventCounter changed1;
    countEvents(slider, &Tslider2::OnValueChange1, changed1);
    EventCounter changed2;
    countEvents(slider, &Tslider2::OnValueChange2, changed2);

    // Raising the minimum above Value1 (10) moves it to 20 and raises its event once.
    slider.SetMin(20);
    EXPECT_EQ(slider.Minimum(), 20);
    EXPECT_EQ(slider.Value1(), 20);
    EXPECT_EQ(slider.Value2(), 90);
    EXPECT_EQ(changed1.count, 1);
    EXPECT_EQ(changed2.count, 0);

    // Lowering the maximum below Value2 (90) moves it to 50. Value1 already lies inside.
    slider.SetMax(50);
    EXPECT_EQ(slider.Value1(), 20);
    EXPECT_EQ(slider.Value2(), 50);
    EXPECT_EQ(changed1.count, 1);
    EXPECT_EQ(changed2.count, 1);

    // A graph of one point: both bounds 0, both thumbs on it, nothing divides by zero.
    slider.SetMin(0);
    slider.SetMax(0);
    EXPECT_EQ(slider.Value1(), 0);
    EXPECT_EQ(slider.Value2(), 0);
    // With no travel, the thumb sits at 0 across the full 50-pixel height.
    EXPECT_EQ(slider.Thumb1Rect(), (SliderRect{0, 0, 20, 50}));
    EXPECT_FALSE(slider.grab().isNull());
}

TEST(Slider2Widget, AChangeBeforeTheFirstPaintStoresAndNotifiesButDrawsNothing) {
    WatchedSlider slider;
    EventCounter changed1;
    countEvents(slider, &Tslider2::OnValueChange1, changed1);
    slider.SetValue1(30);
    EXPECT_EQ(slider.Value1(), 30);
    EXPECT_EQ(changed1.count, 1);
    EXPECT_EQ(slider.drawThumbCalls, 0);

    // grab paints the widget for the first time, after which a value change draws the thumb.
    slider.grab(); // the first paint
    slider.SetValue1(31);
    EXPECT_EQ(slider.drawThumbCalls, 1);
}

TEST(Slider2Widget, AValueChangeRepaintsOnlyTheThumbsOldAndNewRectangles) {
    WatchedSlider slider;
    setUpAsCursorSlider(slider);
    slider.show();
    QCoreApplication::processEvents(); // the first, full paint
    ASSERT_FALSE(slider.paintedRegions.isEmpty());
    slider.paintedRegions.clear();

    const QRect before = slider.Thumb1Rect().toQRect();
    slider.SetValue1(50);
    const QRect after = slider.Thumb1Rect().toQRect();
    ASSERT_EQ(after, QRect(306, 0, 10, 23));
    QCoreApplication::processEvents();

    QRegion painted;
    for (const QRegion& region : slider.paintedRegions) {
        painted += region;
    }
    // The union must be exactly the old and new thumb rectangles, so no other part of the widget
    // was repainted.
    EXPECT_EQ(painted, QRegion(before) + QRegion(after));
}

TEST(Slider2Widget, DraggingAThumbMovesItByWholeStepsAndRaisesItsEvent) {
    Tslider2 slider;
    setUpAsCursorSlider(slider);
    slider.SetValue1(50);
    slider.SetValue2(90);
    EventCounter changed1;
    countEvents(slider, &Tslider2::OnValueChange1, changed1);
    EventCounter changed2;
    countEvents(slider, &Tslider2::OnValueChange2, changed2);

    // Thumb 1 sits at 306..315; take it in its middle.
    press(slider, QPoint(311, 12));
    moveTo(slider, QPoint(317, 12)); // 6 pixels: 600 div 612 = 0
    EXPECT_EQ(slider.Value1(), 50);
    EXPECT_EQ(changed1.count, 0);
    moveTo(slider, QPoint(318, 12)); // 7 pixels: one step
    EXPECT_EQ(slider.Value1(), 51);
    EXPECT_EQ(changed1.count, 1);
    moveTo(slider, QPoint(311 - 400, 12)); // far beyond the start: clamped
    EXPECT_EQ(slider.Value1(), 0);
    // 311-400 is 89 pixels before the widget, far past value 0. Moving from 51 to 0 raises the
    // event once.
    EXPECT_EQ(changed1.count, 2);
    release(slider, QPoint(0, 12));

    // Released: moves no longer drag.
    moveTo(slider, QPoint(300, 12));
    EXPECT_EQ(slider.Value1(), 0);
    EXPECT_EQ(changed2.count, 0);
}

TEST(Slider2Widget, Thumb1PassesThumb2AndWinsWhereTheyOverlap) {
    Tslider2 slider;
    setUpAsCursorSlider(slider);
    slider.SetValue1(40);
    slider.SetValue2(50);
    EventCounter changed2;
    countEvents(slider, &Tslider2::OnValueChange2, changed2);

    // Drag thumb 1 (at 244..253) across thumb 2 (at 306..315) to value 60.
    press(slider, QPoint(248, 5));
    moveTo(slider, QPoint(248 + 62, 5)); // 6200 div 612 = 10: on top of thumb 2
    EXPECT_EQ(slider.Value1(), 50);
    // 124 pixels: 12400 div 612 = 20 steps from 40, so 60. Thumb 1 is not stopped by Value2.
    moveTo(slider, QPoint(248 + 124, 5)); // and past it
    release(slider, QPoint(248 + 124, 5));
    EXPECT_EQ(slider.Value1(), 60);
    EXPECT_EQ(slider.Value2(), 50);
    EXPECT_EQ(changed2.count, 0);

    // Both thumbs on the same point: a press there takes thumb 1.
    slider.SetValue1(50);
    // Both thumbs cover 306 to 315. Moving 62 pixels back is 10 steps, so Value1 goes to 40 and
    // Value2 stays.
    press(slider, QPoint(310, 5));
    moveTo(slider, QPoint(310 - 62, 5));
    release(slider, QPoint(310 - 62, 5));
    EXPECT_EQ(slider.Value1(), 40);
    EXPECT_EQ(slider.Value2(), 50);
}

TEST(Slider2Widget, PressesOutsideTheThumbsOrWithOtherButtonsGrabNothing) {
    Tslider2 slider;
    setUpAsCursorSlider(slider);
    slider.SetValue1(50);
    slider.SetValue2(90);

    // Pixel 100 lies outside thumb 1 (306 to 315) and thumb 2 (550 to 559).
    press(slider, QPoint(100, 5)); // on the track, away from both thumbs
    moveTo(slider, QPoint(400, 5));
    release(slider, QPoint(400, 5));

    // A right-button press, even on thumb 1, starts no drag.
    sendMouse(slider, QEvent::MouseButtonPress, QPoint(311, 5), Qt::RightButton, Qt::RightButton);
    sendMouse(slider, QEvent::MouseMove, QPoint(500, 5), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(slider.Value1(), 50);
    EXPECT_EQ(slider.Value2(), 90);
}

TEST(Slider2Widget, VerticalThumbGrowsUpwards) {
    Tslider2 slider;
    slider.resize(30, 220);
    slider.SetOrientation(slVertical);
    // Thumb 1 at 0 sits at the bottom: rows 200..219.
    press(slider, QPoint(15, 210));
    moveTo(slider, QPoint(15, 190)); // 20 pixels up: 100 * 20 div 200 = 10
    release(slider, QPoint(15, 190));
    EXPECT_EQ(slider.Value1(), 10);
}

TEST(Slider2Widget, DrawsTheTrackAndBothThumbsInTheirColours) {
    Tslider2 slider;
    setUpAsCursorSlider(slider);
    slider.SetValue1(20);
    slider.SetValue2(75);
    slider.SetColor(QColor(240, 240, 240));
    const QImage image = slider.grab().toImage();
    // The picture is saved only when the environment variable names a folder. The checks below run
    // either way.
    if (const QByteArray dir = qgetenv("KOR57_SCREENSHOT_DIR"); !dir.isEmpty()) {
        image.save(QString::fromLocal8Bit(dir) + "/slider2.png");
    }

    // Track rows 9..13, thumbs at 122..131 and 459..468 (travel 612).
    EXPECT_EQ(image.pixelColor(50, 11), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(126, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(463, 18), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(122, 3), QColor(Qt::white));    // lit left edge
    EXPECT_EQ(image.pixelColor(131, 3), QColor(Qt::black));    // shaded right edge
    // A pixel above the track and away from the thumbs shows the colour from SetColor.
    EXPECT_EQ(image.pixelColor(50, 2), QColor(240, 240, 240)); // background
}

} // namespace
} // namespace kor57
