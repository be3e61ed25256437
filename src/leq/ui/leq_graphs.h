#pragma once

#include "graph/ui/graph_window.h"
#include "leq/leq_table_model.h"

class QMdiArea;

namespace kor57 {

// The graph windows of the LEQ: the LEQ curve of any graph ("CAL Leq") and the graph of an LEQ
// measurement's table. Each new window belongs to the window it was made from: it closes when
// that window goes. Its own "CAL Leq" is disabled.

inline const QString NoLeqDataMessage = QStringLiteral("No data to calculate Leq !");
inline const QString NoGraphDataMessage = QStringLiteral("No data to graph !");
inline const QString LeqGraphCaption = QStringLiteral("Leq");

// "CAL Leq" on source: a new window with the source's caption, the source's levels and their
// running LEQ over every point. A graph without a level opens no window and says there is
// nothing to calculate. A chart template that cannot be read is reported and leaves the new
// window empty. Returns the new window, or null.
TfrmGraph* ShowLeqCurveWindow(TfrmGraph& source, QMdiArea& area);

// The graph of an LEQ table, in a window "Leq" that belongs to owner: "SPL" and "Leq" over the
// seconds of the table. An empty table opens no window and says "No data to graph !".
TfrmGraph* ShowLeqTableGraph(const LeqTableModel& table, QWidget& owner, QMdiArea& area,
                             const GraphContext& context);

// Makes window close once owner is gone.
void CloseWithOwner(QObject& owner, TfrmGraph& window);

} // namespace kor57
