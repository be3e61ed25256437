#pragma once

#include "graph/slider2_geometry.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

class QPainter;

namespace kor57 {

// The range slider: one track and two independently draggable thumbs, each holding an integer
// value in the common range Minimum .. Maximum. The graph window places its two measuring
// cursors with it. The two values are independent: Value1 may exceed Value2 and the thumbs may
// pass each other.
//
// A value change repaints only the old and new rectangles of the thumbs (a partial update), so
// that dragging a thumb over a wide chart does not repaint the whole control.
class Tslider2 : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int TrackWidth READ TrackWidth WRITE SetTrackWidth)
    Q_PROPERTY(QColor TrackColor READ TrackColor WRITE SetTrackColor)
    Q_PROPERTY(int ThumbHeight READ ThumbHeight WRITE SetThumbHeight)
    Q_PROPERTY(int ThumbWidth READ ThumbWidth WRITE SetThumbWidth)
    Q_PROPERTY(QColor ThumbColor READ ThumbColor WRITE SetThumbColor)
    Q_PROPERTY(int Minimum READ Minimum WRITE SetMin)
    Q_PROPERTY(int Maximum READ Maximum WRITE SetMax)
    Q_PROPERTY(int Value1 READ Value1 WRITE SetValue1 NOTIFY OnValueChange1)
    Q_PROPERTY(int Value2 READ Value2 WRITE SetValue2 NOTIFY OnValueChange2)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)

public:
    // A 200 x 50 slider with a 5-pixel track, 20-pixel thumbs in the button-face colour, the
    // range 0 .. 100 and the thumbs at 0 and 100.
    explicit Tslider2(QWidget* parent = nullptr);

    int TrackWidth() const { return trackWidth_; }
    QColor TrackColor() const { return trackColor_; }
    // Length of a thumb along the track, in pixels.
    int ThumbHeight() const { return thumbHeight_; }
    // Kept for the form's settings; the drawing does not use it.
    int ThumbWidth() const { return thumbWidth_; }
    QColor ThumbColor() const { return thumbColor_; }
    TSliderOrientation Orientation() const { return orientation_; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    int Value1() const { return value1_; }
    int Value2() const { return value2_; }
    // Background of the control.
    QColor Color() const;

    // Store v clamped to Minimum .. Maximum; when that changes the value, raise the thumb's
    // event and, once the control has been painted, repaint the thumbs.
    void SetValue1(int v);
    void SetValue2(int v);
    // Store the new bound, pull in the values that fall outside it (raising their events), and
    // repaint.
    void SetMin(int v);
    void SetMax(int v);
    void SetTrackWidth(int v);
    void SetTrackColor(const QColor& v);
    void SetThumbHeight(int v);
    void SetThumbWidth(int v);
    void SetThumbColor(const QColor& v);
    void SetOrientation(TSliderOrientation v);
    void SetColor(const QColor& v);

    // The arithmetic state for the current size and settings.
    Slider2Layout Layout() const;
    // Where the thumbs are drawn for the current values.
    SliderRect Thumb1Rect() const { return ThumbRect(Layout(), value1_); }
    SliderRect Thumb2Rect() const { return ThumbRect(Layout(), value2_); }

Q_SIGNALS:
    // Raised after Value1 (Value2) changed, whether by a drag or by a program.
    void OnValueChange1();
    void OnValueChange2();

protected:
    // Moves the thumbs to their current values: repaints the rectangles they were last drawn
    // at and the ones they now occupy, nothing else.
    virtual void DrawThumb();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A thumb held by the mouse: where it was taken and its value then.
    struct Grip {
        bool held = false;
        QPoint point;
        int value = 0;
    };

    void paintFigure(QPainter& painter, const SliderFigure& figure) const;
    QColor inkColor(SliderInk ink) const;

    int trackWidth_ = 5;
    QColor trackColor_;
    int thumbHeight_ = 20;
    int thumbWidth_ = 8;
    QColor thumbColor_;
    TSliderOrientation orientation_ = slHoriz;
    int minimum_ = 0;
    int maximum_ = 100;
    int value1_ = 0;
    int value2_ = 100;

    // Set by the first paint; before it a value change draws nothing.
    bool painted_ = false;
    // Where each thumb was last drawn (valid once painted_).
    SliderRect drawn1_;
    SliderRect drawn2_;
    Grip grip1_;
    Grip grip2_;
};

} // namespace kor57
