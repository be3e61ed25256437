#include "live/ui/meter_face.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace kor57 {

namespace {

QFont faceFont(int pixelSize, bool bold = true) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    font.setPixelSize(pixelSize);
    return font;
}

// One rubber key: a rounded cap with a soft shadow and a light upper edge, legend lines
// centred on it.
void drawKey(QPainter& p, const QRect& place, const QStringList& legend, const QColor& cap,
             const QColor& ink) {
    const QRectF key = QRectF(place).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(key.translated(0, 2), 7, 7);

    QLinearGradient body(key.topLeft(), key.bottomLeft());
    body.setColorAt(0, cap.lighter(135));
    body.setColorAt(0.45, cap);
    body.setColorAt(1, cap.darker(135));
    p.setBrush(body);
    p.setPen(QPen(cap.darker(180), 1));
    p.drawRoundedRect(key, 7, 7);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(key.adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);

    p.setPen(ink);
    p.setFont(faceFont(legend.size() > 1 ? 9 : 11));
    p.drawText(key, Qt::AlignCenter, legend.join(QLatin1Char('\n')));
}

void drawPowerSymbol(QPainter& p, QPointF centre, qreal radius, const QColor& ink) {
    p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.drawArc(circle, 120 * 16, -240 * 16);
    p.drawLine(centre + QPointF(0, -radius - 1.5), centre + QPointF(0, -1));
}

} // namespace

QPixmap DrawMeterFace() {
    QPixmap face(MeterFaceSize);
    face.fill(QColor(38, 41, 46));
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Work in panel coordinates.
    p.translate(-MeterFaceLeft, 0);

    // Housing: a moulded body, slightly lighter in the middle, with a bevelled rim.
    const QRectF housing(0.5, 0.5, 183, 469);
    QLinearGradient shell(housing.topLeft(), housing.topRight());
    shell.setColorAt(0, QColor(30, 32, 36));
    shell.setColorAt(0.5, QColor(60, 64, 71));
    shell.setColorAt(1, QColor(30, 32, 36));
    p.setPen(QPen(QColor(15, 16, 18), 1));
    p.setBrush(shell);
    p.drawRoundedRect(housing, 14, 14);
    p.setPen(QPen(QColor(255, 255, 255, 35), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(housing.adjusted(2, 2, -2, -2), 12, 12);

    // Display window: a dark bezel around the reflective glass.
    const QRectF bezel(3, 3, 178, 248);
    p.setPen(QPen(QColor(8, 9, 10), 1));
    p.setBrush(QColor(18, 20, 22));
    p.drawRoundedRect(bezel, 10, 10);
    const QRectF glass(7, 8, 170, 239);
    QLinearGradient lcd(glass.topLeft(), glass.bottomRight());
    lcd.setColorAt(0, QColor(206, 214, 196));
    lcd.setColorAt(1, QColor(178, 189, 168));
    p.setPen(QPen(QColor(120, 128, 112), 1));
    p.setBrush(lcd);
    p.drawRoundedRect(glass, 5, 5);
    // A faint reflection across the upper glass.
    QLinearGradient shine(glass.topLeft(), QPointF(glass.left(), glass.top() + 60));
    shine.setColorAt(0, QColor(255, 255, 255, 55));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawRoundedRect(glass.adjusted(2, 2, -2, -180), 4, 4);
    // The bezel reaches into the glass's top right corner, under the minimize and close
    // buttons.
    p.setPen(QPen(QColor(8, 9, 10), 1));
    p.setBrush(QColor(18, 20, 22));
    p.drawRoundedRect(QRectF(141.5, 0.5, 41, 16), 4, 4);

    // Scale of the level bar: a baseline with ten divisions under the bar's segments.
    const QColor ink(28, 32, 30);
    p.setPen(QPen(ink, 1));
    p.drawLine(QPointF(12, 82.5), QPointF(166, 82.5));
    for (int i = 0; i <= 10; ++i) {
        const qreal x = 12.5 + i * 15.3;
        p.drawLine(QPointF(x, 82.5), QPointF(x, i % 5 == 0 ? 87 : 85));
    }
    // Frame around the clock.
    p.setPen(QPen(QColor(28, 32, 30, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(52.5, 86.5, 104, 27), 3, 3);

    // Brand plate between display and keys.
    p.setPen(QColor(225, 228, 232));
    p.setFont(faceFont(15));
    p.drawText(QRectF(0, 254, 184, 18), Qt::AlignCenter, QStringLiteral("KOR57"));
    p.setPen(QColor(160, 166, 174));
    p.setFont(faceFont(8, false));
    p.drawText(QRectF(0, 271, 184, 12), Qt::AlignCenter, QStringLiteral("SOUND LEVEL METER"));

    // Keys.
    const QColor grey(88, 93, 102);
    const QColor white(238, 240, 242);
    drawKey(p, PowerKeyRect, {}, QColor(176, 52, 44), white);
    drawPowerSymbol(p, QRectF(PowerKeyRect).center() + QPointF(0, 1), 6, white);
    drawKey(p, ACKeyRect, {QStringLiteral("A/C")}, grey, white);
    drawKey(p, MaxMinKeyRect, {QStringLiteral("MIN"), QStringLiteral("MAX")}, grey, white);
    drawKey(p, FastKeyRect, {QStringLiteral("FAST"), QStringLiteral("SLOW")}, grey, white);
    drawKey(p, RecKeyRect, {QStringLiteral("REC")}, grey, white);
    drawKey(p, LevelKeyRect, {QStringLiteral("LEVEL")}, grey, white);
    // A red dot on the REC key.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 48, 40));
    p.drawEllipse(QPointF(RecKeyRect.left() + 9, RecKeyRect.center().y() + 0.5), 2.5, 2.5);

    // Silk-screen captions under the keys.
    p.setPen(QColor(160, 166, 174));
    p.setFont(faceFont(8, false));
    const auto caption = [&](const QRect& key, const QString& text) {
        p.drawText(QRectF(key.left() - 10, key.bottom() + 3, key.width() + 20, 11), Qt::AlignCenter,
                   text);
    };
    caption(PowerKeyRect, QStringLiteral("POWER"));
    caption(ACKeyRect, QStringLiteral("WEIGHTING"));
    caption(MaxMinKeyRect, QStringLiteral("HOLD"));
    caption(FastKeyRect, QStringLiteral("RESPONSE"));
    caption(RecKeyRect, QStringLiteral("LOGGER"));
    caption(LevelKeyRect, QStringLiteral("RANGE"));

    // Foot of the housing: vent lines, the logger and USB port markings.
    p.setPen(QPen(QColor(22, 24, 27), 2));
    for (int i = 0; i < 5; ++i) {
        const qreal y = 452 + i * 3.2;
        p.drawLine(QPointF(62, y), QPointF(122, y));
    }
    p.setPen(QColor(140, 146, 154));
    p.setFont(faceFont(7, false));
    p.drawText(QRectF(128, 449, 46, 16), Qt::AlignCenter, QStringLiteral("USB"));
    p.drawText(QRectF(10, 449, 46, 16), Qt::AlignCenter, QStringLiteral("DATALOG"));
    return face;
}

} // namespace kor57
