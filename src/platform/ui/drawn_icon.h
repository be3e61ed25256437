#pragma once

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace kor57 {

// A tool button picture drawn by the program: `draw` paints on a transparent, antialiased square
// of `size` pixels. Qt greys the picture out for a disabled button.
template <typename Draw> QIcon DrawnIcon(int size, Draw draw) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

} // namespace kor57
