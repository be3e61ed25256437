#pragma once

#include <QColor>
#include <QPalette>

namespace kor57 {

// A coloured text (the blue of cursor A, the red of cursor B, a blue title) as it stays readable
// on the window's own background: unchanged on a light background, lightened on a dark one (a
// dark system palette), where pure blue or red would hardly stand out.
inline QColor ReadableOn(const QColor& wanted, const QColor& background) {
    constexpr int kDarkBelow = 128;
    return background.lightness() < kDarkBelow ? wanted.lighter(150) : wanted;
}

// Sets the text colour of a label-like widget, readable on its palette's window colour.
inline void SetReadableTextColour(QPalette& palette, const QColor& wanted) {
    palette.setColor(QPalette::WindowText, ReadableOn(wanted, palette.color(QPalette::Window)));
}

} // namespace kor57
