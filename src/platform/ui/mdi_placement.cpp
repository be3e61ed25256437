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

} // namespace kor57
