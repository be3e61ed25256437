#include "graph/ui/cross_cursor.h"

#include <QImage>

namespace kor57 {

namespace {

// Half the length of each arm of the cross along a diagonal, in pixels.
constexpr int ArmReach = 8;

// A one-bit picture of the cross: its black core alone, or the core with its rim (the mask).
QBitmap drawBits(bool rim) {
    QImage image(CrossCursorSize, CrossCursorSize, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    const int cx = CrossCursorCentre.x();
    const int cy = CrossCursorCentre.y();
    // The black core: both diagonals through the centre, one pixel wide. The rim adds every
    // neighbour of the core so that the cross shows on dark and light charts alike. Both are
    // symmetric about the centre.
    for (int k = -ArmReach; k <= ArmReach; ++k) {
        for (const QPoint p : {QPoint(cx + k, cy + k), QPoint(cx + k, cy - k)}) {
            const int spread = rim ? 1 : 0;
            for (int dy = -spread; dy <= spread; ++dy) {
                for (int dx = -spread; dx <= spread; ++dx) {
                    const int x = p.x() + dx;
                    const int y = p.y() + dy;
                    if (x >= 0 && y >= 0 && x < CrossCursorSize && y < CrossCursorSize) {
                        image.setPixel(x, y, 1);
                    }
                }
            }
        }
    }
    return QBitmap::fromImage(image);
}

} // namespace

QBitmap CrossCursorBitmap() {
    return drawBits(false);
}

QBitmap CrossCursorMask() {
    return drawBits(true);
}

QCursor CrossCursor() {
    return QCursor(CrossCursorBitmap(), CrossCursorMask(), CrossCursorHotSpot.x(),
                   CrossCursorHotSpot.y());
}

} // namespace kor57
