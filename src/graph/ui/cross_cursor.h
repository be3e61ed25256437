#pragma once

#include <QBitmap>
#include <QCursor>
#include <QPoint>

namespace kor57 {

// The cursor of the cross tool: a 32 x 32 two-colour picture of a diagonal cross (an X) drawn
// black with a white rim, whose centre lies 15 pixels right of and 15 pixels below the hot
// spot, which is the picture's top-left corner. A cross mark is placed at that centre.
constexpr int CrossCursorSize = 32;
constexpr QPoint CrossCursorHotSpot{0, 0};
constexpr QPoint CrossCursorCentre{15, 15};

// The picture: bit 1 of the bitmap is black, bit 0 white; the mask (1 = shown) leaves the
// rest of the square transparent.
QBitmap CrossCursorBitmap();
QBitmap CrossCursorMask();

// The cursor made from the picture and its mask, hot spot at the top-left corner.
QCursor CrossCursor();

} // namespace kor57
