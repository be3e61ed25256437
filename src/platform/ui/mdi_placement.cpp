#include "platform/ui/mdi_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

namespace kor57 {

void ShowCentredAtDesignSize(QMdiArea& area, QMdiSubWindow& sub, const QWidget& client,
                             QSize design) {
    sub.show();
    const QSize frame = sub.size() - client.size();
    sub.resize(design + frame.expandedTo(QSize(0, 0)));
    const QSize room = area.viewport()->size();
    sub.move(std::max(0, (room.width() - sub.width()) / 2),
             std::max(0, (room.height() - sub.height()) / 2));
}

void PlaceAsOpenedGraph(QMdiArea& area, QMdiSubWindow& sub) {
    const QSize room = area.viewport()->size();
    sub.setGeometry(0, 0, room.width(), std::max(room.height() - 40, 0));
}

void ShowInsideArea(QMdiArea& area, QMdiSubWindow& sub) {
    sub.show();
    const QSize room = area.viewport()->size();
    const QSize size = sub.size().boundedTo(room);
    const int x = std::clamp(sub.x(), 0, std::max(0, room.width() - size.width()));
    const int y = std::clamp(sub.y(), 0, std::max(0, room.height() - size.height()));
    const QRect inside(QPoint(x, y), size);
    if (sub.geometry() != inside) {
        sub.setGeometry(inside);
    }
}

} // namespace kor57
