#pragma once

#include "graph/ui/graph_window.h"
#include "leq/ui/leq_window.h"

#include <QObject>
#include <QPointer>

class QMdiArea;

namespace kor57 {

class MeterSession;

inline const QString MeterRecordingMessage =
    QStringLiteral("The meter is recording data, please stop recording first .");

// The LEQ's part of the main window: the LEQ command with its one LEQ window, and "CAL Leq" on
// every graph window of the MDI area (it watches the area for graph windows as they appear).
class LeqController : public QObject {
    Q_OBJECT
public:
    LeqController(MeterSession& session, QMdiArea& area, GraphContext context,
                  QObject* parent = nullptr);

    // The LEQ window, while it is open.
    TfrmLEQ* window() const { return window_; }

    // The LEQ command: the recording meter's message, or the LEQ window restored or made.
    // Returns the LEQ window (null when none is open).
    TfrmLEQ* LEQ1Click();

    // File > Save on an LEQ window: writes its table. False for any other window, or when
    // nothing was written.
    bool SaveWindow(QWidget* window);

    // "CAL Leq" of a graph window: a new window with the LEQ curve of its graph.
    TfrmGraph* CalculateLeq(TfrmGraph& source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void bunCalLEQClick();

private:
    void watch(QWidget* subWindow);

    MeterSession& session_;
    QMdiArea& area_;
    QObject* viewport_ = nullptr;
    GraphContext context_;
    QPointer<TfrmLEQ> window_;
};

} // namespace kor57
