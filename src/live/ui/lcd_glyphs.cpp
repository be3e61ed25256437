/*
 * Draws LCD-style images with QPainter at run time, all in one dark segment colour on transparent
 * pixmaps. It covers seven-segment digits built from a bit table, a decimal point, a clock colon,
 * the UNDER and OVER marks, a battery, an auto-off sign and a segmented level bar. One drawing
 * routine serves both digit sizes, taking a box, a segment thickness and a slant. LcdDigitImages
 * draws each large and small digit once when it is made and then hands out references to them.
 * Digit indexes match the image indexes used by the decoder: 0-9, blank, minus, then E, H, L and
 * P.
 */
#include "live/ui/lcd_glyphs.h"

#include "live/live_decoder.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kor57 {

namespace {

// Dark segments of a reflective LCD.
const QColor SegmentColor(28, 32, 30);

// Segments a (top), b (upper right), c (lower right), d (bottom), e (lower left),
// f (upper left), g (middle) as bits 0..6.
enum Segment : unsigned { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };

// The table is indexed by image index. Small digits use only the first ten entries. For example, 4
// is B|C|F|G, which is 2 + 4 + 32 + 64 = 102.
constexpr std::array<unsigned, 16> DigitSegments{
    A | B | C | D | E | F,     // 0
    B | C,                     // 1
    A | B | D | E | G,         // 2
    A | B | C | D | G,         // 3
    B | C | F | G,             // 4
    A | C | D | F | G,         // 5
    A | C | D | E | F | G,     // 6
    A | B | C,                 // 7
    A | B | C | D | E | F | G, // 8
    A | B | C | D | F | G,     // 9
    0,                         // blank
    G,                         // minus
    A | D | E | F | G,         // E
    B | C | E | F | G,         // H
    D | E | F,                 // L
    A | B | E | F | G,         // P
};

QPixmap transparentPixmap(QSize size) {
    QPixmap pixmap(size);
    // A QPixmap made with a size has undefined contents, so it is cleared to transparent before
    // anything is drawn on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A horizontal segment between x0 and x1 centred on y, with pointed ends.
QPolygonF horizontalSegment(qreal x0, qreal x1, qreal y, qreal t) {
    const qreal h = t / 2;
    // The result is a hexagon t wide. Its points lie at x0 and x1 on the centre line, and its flat
    // edges run h above and below it, from x0 + h to x1 - h.
    return QPolygonF(
        {{x0, y}, {x0 + h, y - h}, {x1 - h, y - h}, {x1, y}, {x1 - h, y + h}, {x0 + h, y + h}});
}

// A vertical segment between y0 and y1 centred on x.
QPolygonF verticalSegment(qreal x, qreal y0, qreal y1, qreal t) {
    const qreal h = t / 2;
    return QPolygonF(
        {{x, y0}, {x + h, y0 + h}, {x + h, y1 - h}, {x, y1}, {x - h, y1 - h}, {x - h, y0 + h}});
}

// Draws the segments of one digit into the box (x0, y0)-(x1, y1), leaning to the right like
// the meter's display, with segment thickness t and a small gap between segments.
QPixmap drawDigit(QSize size, unsigned segments, qreal x0, qreal y0, qreal x1, qreal y1, qreal t,
                  qreal slant) {
    QPixmap pixmap = transparentPixmap(size);
    // The blank digit returns the cleared image without opening a painter.
    if (segments == 0) {
        return pixmap;
    }
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SegmentColor);
    const qreal midY = (y0 + y1) / 2;
    // Lean: shift each point by slant * (midY - y).
    p.setTransform(QTransform(1, 0, -slant, 1, slant * midY, 0));
    // Insetting by half the thickness keeps the segment edges inside the box. The gap shortens
    // each segment at both ends so that neighbours do not touch. For a large digit, t is 6.5, the
    // gap is 1.3 and left is 11.25.
    const qreal gap = t / 5;
    const qreal left = x0 + t / 2;
    const qreal right = x1 - t / 2;
    const qreal top = y0 + t / 2;
    const qreal bottom = y1 - t / 2;
    if (segments & A) {
        p.drawPolygon(horizontalSegment(left + gap, right - gap, top, t));
    }
    if (segments & B) {
        p.drawPolygon(verticalSegment(right, top + gap, midY - gap, t));
    }
    if (segments & C) {
        p.drawPolygon(verticalSegment(right, midY + gap, bottom - gap, t));
    }
    if (segments & D) {
        p.drawPolygon(horizontalSegment(left + gap, right - gap, bottom, t));
    }
    if (segments & E) {
        p.drawPolygon(verticalSegment(left, midY + gap, bottom - gap, t));
    }
    if (segments & F) {
        p.drawPolygon(verticalSegment(left, top + gap, midY - gap, t));
    }
    if (segments & G) {
        p.drawPolygon(horizontalSegment(left + gap, right - gap, midY, t));
    }
    return pixmap;
}

QFont markFont(int pixelSize) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

QPixmap DrawLargeLcdDigit(int index) {
    if (index < 0 || index >= LargeDigitImageCount) {
        return QPixmap();
    }
    // Large digits use the box 8..34 by 3..67 with a thickness of 6.5. An index outside 0..15 is
    // caught above and gives a null pixmap.
    return drawDigit(LargeDigitSize, DigitSegments[static_cast<std::size_t>(index)], 8, 3, 34, 67,
                     6.5, 0.09);
}

QPixmap DrawSmallLcdDigit(int index) {
    if (index < 0 || index >= SmallDigitImageCount) {
        return QPixmap();
    }
    // Small digits accept only 0..9, because the table's blank, minus and letter entries have no
    // small image.
    return drawDigit(SmallDigitSize, DigitSegments[static_cast<std::size_t>(index)], 2.5, 1.5, 11.5,
                     20.5, 2.2, 0.08);
}

QPixmap DrawLcdDecimalPoint() {
    QPixmap pixmap = transparentPixmap(QSize(8, 8));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SegmentColor);
    p.drawRect(QRectF(1, 1, 6, 6));
    return pixmap;
}

QPixmap DrawLcdClockColon() {
    QPixmap pixmap = transparentPixmap(QSize(4, 22));
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(SegmentColor);
    // The colon's two dots are drawn without antialiasing and sit at y 6 and y 14 of a
    // 22-pixel-high image.
    p.drawRect(QRectF(1, 6, 2.5, 2.5));
    p.drawRect(QRectF(0.5, 14, 2.5, 2.5));
    return pixmap;
}

namespace {

// A filled triangle pointing left or right, with a word beside it.
QPixmap drawRangeMark(const QString& word, bool pointsLeft) {
    QPixmap pixmap = transparentPixmap(QSize(34, 12));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SegmentColor);
    QPolygonF arrow =
        pointsLeft ? QPolygonF({{0, 6}, {5, 2}, {5, 10}}) : QPolygonF({{30, 6}, {25, 2}, {25, 10}});
    p.drawPolygon(arrow);
    p.setPen(SegmentColor);
    p.setFont(markFont(7));
    const QRectF text = pointsLeft ? QRectF(6, 0, 28, 12) : QRectF(0, 0, 28, 12);
    p.drawText(text, Qt::AlignCenter, word);
    return pixmap;
}

} // namespace

QPixmap DrawLcdUnderMark() {
    return drawRangeMark(QStringLiteral("UNDER"), true);
}

QPixmap DrawLcdOverMark() {
    return drawRangeMark(QStringLiteral("OVER"), false);
}

QPixmap DrawLcdBattery() {
    QPixmap pixmap = transparentPixmap(QSize(22, 11));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SegmentColor, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1.5, 17, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(SegmentColor);
    p.drawRect(QRectF(18.5, 3.5, 2.5, 4));
    // Three charge bars.
    for (int i = 0; i < 3; ++i) {
        // The three charge bars start at x 3, 8 and 13, each 3.5 wide, and sit inside the outline
        // that runs from x 1 to x 18.
        p.drawRect(QRectF(3 + i * 5, 3.5, 3.5, 4));
    }
    return pixmap;
}

QPixmap DrawLcdAutoOff() {
    QPixmap pixmap = transparentPixmap(QSize(22, 12));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SegmentColor, 1.2));
    p.drawEllipse(QRectF(1, 1, 10, 10));
    // The two hands start from the dial's centre at (6, 6).
    p.drawLine(QPointF(6, 3), QPointF(6, 6));
    p.drawLine(QPointF(6, 6), QPointF(8.5, 7.5));
    p.setFont(markFont(7));
    p.drawText(QRectF(12, 0, 10, 12), Qt::AlignCenter, QStringLiteral("A"));
    return pixmap;
}

QPixmap DrawLcdLevelBar() {
    QPixmap pixmap = transparentPixmap(QSize(ColorBarFullWidth, 25));
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(SegmentColor);
    // Segments of 3 pixels with 1 pixel between them, like a bar graph display.
    for (int x = 0; x + 3 <= ColorBarFullWidth; x += 4) {
        p.drawRect(QRect(x, 6, 3, 15));
    }
    return pixmap;
}

// All 16 large and 10 small images are drawn here, once. Because QPixmap needs a QGuiApplication,
// an instance can only be made after the application object exists.
LcdDigitImages::LcdDigitImages() {
    for (int i = 0; i < LargeDigitImageCount; ++i) {
        large_[static_cast<std::size_t>(i)] = DrawLargeLcdDigit(i);
    }
    for (int i = 0; i < SmallDigitImageCount; ++i) {
        small_[static_cast<std::size_t>(i)] = DrawSmallLcdDigit(i);
    }
}

const QPixmap& LcdDigitImages::large(int index) const {
    if (index < 0 || index >= static_cast<int>(large_.size())) {
        // An index outside the table, such as NoDigitImage (-1), gets none_. Panel digit indexes
        // can therefore be passed in unchecked.
        return none_;
    }
    return large_[static_cast<std::size_t>(index)];
}

const QPixmap& LcdDigitImages::small(int index) const {
    if (index < 0 || index >= static_cast<int>(small_.size())) {
        return none_;
    }
    return small_[static_cast<std::size_t>(index)];
}

} // namespace kor57
