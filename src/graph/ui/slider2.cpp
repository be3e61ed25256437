/*
 * Implements a two-thumb slider widget that holds two independent integer values in a common
 * range. Value setters clamp each value, emit that thumb's signal and repaint only the thumb
 * rectangles. A full paint draws the track and thumbs through the geometry helpers, Layout,
 * ThumbRect, TrackFigure and ThumbFigure, and records where each thumb landed. Mouse handling
 * grips a thumb on a left press, turns each move into a value with DragValue measured from the
 * grip's starting point and value, and lets go on release.
 */
#include "graph/ui/slider2.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace kor57 {

// Both colours start as the palette's button colour. The 200 x 50 size is only a starting size.
Tslider2::Tslider2(QWidget* parent) : QWidget(parent) {
    trackColor_ = palette().color(QPalette::Button);
    thumbColor_ = palette().color(QPalette::Button);
    resize(200, 50);
}

// The background has no field of its own: it lives in the palette under the widget's background
// role, and SetColor writes it there.
QColor Tslider2::Color() const {
    return palette().color(backgroundRole());
}

// This is built fresh on every call from the current size and settings, so a resize or a new range
// is picked up by the next hit test or drag.
Slider2Layout Tslider2::Layout() const {
    Slider2Layout layout;
    layout.width = width();
    layout.height = height();
    layout.thumbHeight = thumbHeight_;
    layout.orientation = orientation_;
    layout.minimum = minimum_;
    layout.maximum = maximum_;
    return layout;
}

// An unchanged value returns before the signal, so a program write of the same value raises
// nothing. Before the first paint, drawn1_ and drawn2_ hold nothing, so the partial repaint is
// skipped.
void Tslider2::SetValue1(int v) {
    v = ClampSliderValue(v, minimum_, maximum_);
    if (v == value1_) {
        return;
    }
    value1_ = v;
    Q_EMIT OnValueChange1();
    if (painted_) {
        DrawThumb();
    }
}

void Tslider2::SetValue2(int v) {
    v = ClampSliderValue(v, minimum_, maximum_);
    if (v == value2_) {
        return;
    }
    value2_ = v;
    Q_EMIT OnValueChange2();
    if (painted_) {
        DrawThumb();
    }
}

// Values below the new bound go through SetValue1 and SetValue2 and raise their signals. For
// example, raising the minimum from 0 to 10 with Value1 = 5 sets Value1 to 10. The whole control
// is then repainted because every thumb position depends on the range.
void Tslider2::SetMin(int v) {
    if (v == minimum_) {
        return;
    }
    minimum_ = v;
    if (value1_ < minimum_) {
        SetValue1(minimum_);
    }
    if (value2_ < minimum_) {
        SetValue2(minimum_);
    }
    update();
}

// The mirror of SetMin: values above the new maximum are pulled down through the setters, with
// their signals.
void Tslider2::SetMax(int v) {
    if (v == maximum_) {
        return;
    }
    maximum_ = v;
    if (value1_ > maximum_) {
        SetValue1(maximum_);
    }
    if (value2_ > maximum_) {
        SetValue2(maximum_);
    }
    update();
}

void Tslider2::SetTrackWidth(int v) {
    if (v != trackWidth_) {
        trackWidth_ = v;
        update();
    }
}

void Tslider2::SetTrackColor(const QColor& v) {
    if (v != trackColor_) {
        trackColor_ = v;
        update();
    }
}

void Tslider2::SetThumbHeight(int v) {
    if (v != thumbHeight_) {
        thumbHeight_ = v;
        update();
    }
}

void Tslider2::SetThumbWidth(int v) {
    if (v != thumbWidth_) {
        thumbWidth_ = v;
        update();
    }
}

void Tslider2::SetThumbColor(const QColor& v) {
    if (v != thumbColor_) {
        thumbColor_ = v;
        update();
    }
}

void Tslider2::SetOrientation(TSliderOrientation v) {
    if (v != orientation_) {
        orientation_ = v;
        update();
    }
}

// Comparing against the palette skips setPalette, and so a repaint, when the colour is already in
// use.
void Tslider2::SetColor(const QColor& v) {
    if (v == Color()) {
        return;
    }
    QPalette colours = palette();
    colours.setColor(backgroundRole(), v);
    setPalette(colours);
    update();
}

void Tslider2::DrawThumb() {
    // The thumbs' old pixels come back and the new ones are drawn by repainting just these
    // rectangles; the paint draws the track and both thumbs, thumb 2 over thumb 1.
    const SliderRect new1 = Thumb1Rect();
    const SliderRect new2 = Thumb2Rect();
    // Repaints happen only when a rectangle moved. A value change that maps to the same pixels
    // repaints nothing.
    if (new1 != drawn1_) {
        update(drawn1_.toQRect());
        update(new1.toQRect());
    }
    if (new2 != drawn2_) {
        update(drawn2_.toQRect());
        update(new2.toQRect());
    }
    // These become the old rectangles for the next move. paintEvent also resets them whenever a
    // real paint happens.
    drawn1_ = new1;
    drawn2_ = new2;
}

// Turns the abstract inks of the geometry figures into colours: the two settable fills, the
// palette's button shades, or plain white and black.
QColor Tslider2::inkColor(SliderInk ink) const {
    switch (ink) {
    case SliderInk::TrackFill:
        return trackColor_;
    case SliderInk::ThumbFill:
        return thumbColor_;
    case SliderInk::ButtonFace:
        return palette().color(QPalette::Button);
    case SliderInk::ButtonHighlight:
        return palette().color(QPalette::Light);
    case SliderInk::ButtonShadow:
        return palette().color(QPalette::Dark);
    case SliderInk::White:
        return Qt::white;
    case SliderInk::Black:
        return Qt::black;
    }
    // This is reached only for a SliderInk value outside the listed cases.
    return Qt::black;
}

void Tslider2::paintFigure(QPainter& painter, const SliderFigure& figure) const {
    for (const SliderBox& box : figure.boxes) {
        const int w = box.rect.right - box.rect.left;
        const int h = box.rect.bottom - box.rect.top;
        // Empty or inverted boxes are skipped.
        if (w <= 0 || h <= 0) {
            continue;
        }
        // A 1-pixel outline of a QRect of size (w - 1, h - 1) covers exactly w x h pixels.
        painter.setPen(QPen(inkColor(box.outline), 0));
        painter.setBrush(inkColor(box.fill));
        painter.drawRect(QRect(box.rect.left, box.rect.top, w - 1, h - 1));
    }
    // Polylines are drawn with no brush, so they are never filled. A pen width of 0 gives a
    // one-pixel line.
    painter.setBrush(Qt::NoBrush);
    for (const SliderPolyline& line : figure.lines) {
        painter.setPen(QPen(inkColor(line.ink), 0));
        painter.drawPolyline(line.points.constData(), static_cast<int>(line.points.size()));
    }
}

void Tslider2::paintEvent(QPaintEvent* /*event*/) {
    // A full paint of whatever region is due; the painter clips to it, so a thumb move costs
    // only the rectangles DrawThumb asked for.
    painted_ = true;
    QPainter painter(this);
    painter.fillRect(rect(), Color());
    const Slider2Layout layout = Layout();
    paintFigure(painter, TrackFigure(layout, trackWidth_));
    // Recording the rectangles here keeps DrawThumb's old rectangles in step with what is actually
    // on screen.
    drawn1_ = ThumbRect(layout, value1_);
    drawn2_ = ThumbRect(layout, value2_);
    paintFigure(painter, ThumbFigure(layout, drawn1_));
    paintFigure(painter, ThumbFigure(layout, drawn2_));
}

void Tslider2::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Thumb 1 wins where the two overlap.
        Grip* grip = nullptr;
        int value = 0;
        if (Thumb1Rect().contains(at)) {
            grip = &grip1_;
            value = value1_;
        } else if (Thumb2Rect().contains(at)) {
            grip = &grip2_;
            value = value2_;
        }
        if (grip != nullptr) {
            grip->held = true;
            // The start point and start value are stored so each move measures from where the
            // thumb was taken, not from the last move.
            grip->point = at;
            grip->value = value;
            event->accept();
            return;
        }
    }
    // Other buttons, and presses off both thumbs, go to the base handler.
    QWidget::mousePressEvent(event);
}

void Tslider2::mouseMoveEvent(QMouseEvent* event) {
    if (!grip1_.held && !grip2_.held) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (grip1_.held) {
        // Every drag step goes through the setter, so the value is clamped and the thumb's signal
        // is raised.
        SetValue1(DragValue(Layout(), grip1_.value, grip1_.point, at));
    }
    if (grip2_.held) {
        SetValue2(DragValue(Layout(), grip2_.value, grip2_.point, at));
    }
    event->accept();
}

void Tslider2::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        // A left release ends any drag, wherever the mouse is.
        grip1_.held = false;
        grip2_.held = false;
    }
}

} // namespace kor57
