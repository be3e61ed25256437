#pragma once

#include <QPixmap>
#include <QSize>
#include <array>

namespace kor57 {

// Sizes of the meter display's digit images.
constexpr QSize LargeDigitSize{39, 70};
constexpr QSize SmallDigitSize{13, 22};

// Seven-segment digit images of the meter's display, drawn on transparent ground:
// large "LCD0".."LCD15" (0-9 digits, 10 blank, 11 minus, 12 E, 13 H, 14 L, 15 P) and
// small "LCDS0".."LCDS9" for the clock.
QPixmap DrawLargeLcdDigit(int index);
QPixmap DrawSmallLcdDigit(int index);

// The other small pieces of the display.
QPixmap DrawLcdDecimalPoint(); // 8 x 8
QPixmap DrawLcdClockColon();   // 4 x 22
QPixmap DrawLcdUnderMark();    // 34 x 12
QPixmap DrawLcdOverMark();     // 34 x 12
QPixmap DrawLcdBattery();      // 22 x 11
QPixmap DrawLcdAutoOff();      // 22 x 12
QPixmap DrawLcdLevelBar();     // 156 x 25, a row of bar segments

// The 16 large and 10 small digit images, drawn once when made (needs a QGuiApplication).
class LcdDigitImages {
public:
    LcdDigitImages();

    // The image for an index, or an empty pixmap for an index outside the table
    // (NoDigitImage included), so that a place can be cleared with the same call.
    const QPixmap& large(int index) const;
    const QPixmap& small(int index) const;

private:
    std::array<QPixmap, 16> large_;
    std::array<QPixmap, 10> small_;
    QPixmap none_;
};

} // namespace kor57
