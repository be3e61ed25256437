/*
 * Sizes and places MDI sub-windows inside the area's viewport, never below a sub-window's minimum
 * size hint. Tiling and cascading treat a sub-window whose client has equal minimum and maximum
 * sizes as fixed, giving it exactly that size plus its frame, while the others share what is left.
 * Maximized windows are restored first; hidden or minimized ones stay untouched.
 */
#include "platform/ui/mdi_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kor57 {

QSize KeepingContentWhole(const QMdiSubWindow& sub, QSize size) {
    return size.expandedTo(sub.minimumSizeHint());
}

void ShowCentredAtDesignSize(QMdiArea& area, QMdiSubWindow& sub, const QWidget& client,
                             QSize design) {
    sub.show();
    // Measured after show(), the frame is the sub-window's size less its client's, never negative:
    // a 420x330 sub around a 400x300 client with a 640x480 design gives 660x510.
    const QSize frame = sub.size() - client.size();
    sub.resize(KeepingContentWhole(sub, design + frame.expandedTo(QSize(0, 0))));
    const QSize room = area.viewport()->size();
    // A window bigger than the viewport is pinned at the top-left instead of centred off-screen.
    sub.move(std::max(0, (room.width() - sub.width()) / 2),
             std::max(0, (room.height() - sub.height()) / 2));
}

void PlaceAsOpenedGraph(QMdiArea& area, QMdiSubWindow& sub) {
    const QSize room = area.viewport()->size();
    // Fills the viewport's width and its height less 40 pixels, not below zero, from the top-left.
    sub.setGeometry(
        QRect(QPoint(0, 0),
              KeepingContentWhole(sub, QSize(room.width(), std::max(room.height() - 40, 0)))));
}

namespace {

bool HasFixedSize(const QMdiSubWindow& sub) {
    const QWidget* client = sub.widget();
    return client != nullptr && client->minimumSize() == client->maximumSize();
}

// The sub-window's size that shows its fixed-size client whole.
QSize FixedFrameSize(const QMdiSubWindow& sub) {
    const QSize frame = (sub.size() - sub.widget()->size()).expandedTo(QSize(0, 0));
    return sub.widget()->minimumSize() + frame;
}

std::vector<QMdiSubWindow*> ArrangedWindows(QMdiArea& area) {
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isVisible() && !sub->isMinimized()) {
            if (sub->isMaximized()) {
                sub->showNormal();
            }
            windows.push_back(sub);
        }
    }
    return windows;
}

} // namespace

void TileKeepingFixedSizes(QMdiArea& area) {
    const QSize room = area.viewport()->size();
    std::vector<QMdiSubWindow*> flexible;
    int x = 0;
    int y = 0;
    int columnWidth = 0;
    for (QMdiSubWindow* sub : ArrangedWindows(area)) {
        if (!HasFixedSize(*sub)) {
            flexible.push_back(sub);
            continue;
        }
        const QSize size = FixedFrameSize(*sub);
        // A new column starts only when the column already holds a window, so one taller than the
        // area still goes at its top.
        if (y > 0 && y + size.height() > room.height()) {
            x += columnWidth; // the next column of fixed windows
            y = 0;
            columnWidth = 0;
        }
        sub->setGeometry(QRect(QPoint(x, y), size));
        y += size.height();
        columnWidth = std::max(columnWidth, size.width());
    }
    if (flexible.empty()) {
        return;
    }
    int left = x + columnWidth;
    if (room.width() - left < 200) {
        left = 0; // no room beside the fixed windows: the others share the whole area
    }
    const int count = int(flexible.size());
    // The flexible windows form a near-square grid in creation order: 5 windows give 3 columns and
    // 2 rows.
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = (count + columns - 1) / columns;
    // At least one pixel each, so a crowded area never yields a zero size.
    const int width = std::max(1, (room.width() - left) / columns);
    const int height = std::max(1, room.height() / rows);
    for (int i = 0; i < count; ++i) {
        flexible[size_t(i)]->setGeometry(left + (i % columns) * width, (i / columns) * height,
                                         width, height);
    }
}

void CascadeKeepingFixedSizes(QMdiArea& area) {
    const QSize room = area.viewport()->size();
    // Flexible windows get two thirds of the area, but at least 200x150.
    const QSize flexibleSize(std::max(200, room.width() * 2 / 3),
                             std::max(150, room.height() * 2 / 3));
    constexpr int kStep = 24;
    int k = 0;
    for (QMdiSubWindow* sub : ArrangedWindows(area)) {
        const QSize size = HasFixedSize(*sub) ? FixedFrameSize(*sub) : flexibleSize;
        // Each window steps 24 pixels further down and right, clamped so it stays inside while it
        // fits; a larger one stays at 0.
        const int x = std::clamp(k * kStep, 0, std::max(0, room.width() - size.width()));
        const int y = std::clamp(k * kStep, 0, std::max(0, room.height() - size.height()));
        sub->setGeometry(QRect(QPoint(x, y), size));
        ++k;
    }
}

void ShowInsideArea(QMdiArea& area, QMdiSubWindow& sub) {
    sub.show();
    const QSize room = area.viewport()->size();
    // Shrunk to the viewport but not below its minimum size hint, then moved back inside; the
    // geometry is set only when it differs.
    const QSize size = KeepingContentWhole(sub, sub.size().boundedTo(room));
    const int x = std::clamp(sub.x(), 0, std::max(0, room.width() - size.width()));
    const int y = std::clamp(sub.y(), 0, std::max(0, room.height() - size.height()));
    const QRect inside(QPoint(x, y), size);
    if (sub.geometry() != inside) {
        sub.setGeometry(inside);
    }
}

} // namespace kor57
