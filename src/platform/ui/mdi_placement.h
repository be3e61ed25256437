#pragma once

#include <QSize>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kor57 {

// The size asked for, grown where the sub-window's client needs more for its layout. A window
// placed on a small or highly scaled screen keeps its fields apart instead of drawing them over
// one another; what does not fit lies beyond the area's edge. (Tile and Cascade share the area as
// asked: there the user chose small windows.)
QSize KeepingContentWhole(const QMdiSubWindow& sub, QSize size);

// Shows the sub-window with its client area at the window's design size (the frame comes around
// it), centred in the MDI area so that the whole window is in view.
void ShowCentredAtDesignSize(QMdiArea& area, QMdiSubWindow& sub, const QWidget& client,
                             QSize design);

// A graph opened from a file (or recovered from a journal): at the top left of the MDI area, as
// wide as it and 40 pixels less high.
void PlaceAsOpenedGraph(QMdiArea& area, QMdiSubWindow& sub);

// Window > Tile: the windows of a fixed size (the control panel, the set-up window) keep their
// size in a column at the left; the others share the rest of the area in a grid.
void TileKeepingFixedSizes(QMdiArea& area);
// Window > Cascade: every window one step below and right of the one before; the windows of a
// fixed size keep it, the others take two thirds of the area.
void CascadeKeepingFixedSizes(QMdiArea& area);

// Shows a sub-window where the MDI area puts it, then moves it (and shrinks it if it must) so
// that the whole window is in view: no edge under the status bar or beyond the area.
void ShowInsideArea(QMdiArea& area, QMdiSubWindow& sub);

} // namespace kor57
