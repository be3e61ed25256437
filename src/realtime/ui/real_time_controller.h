#pragma once

#include "graph/ui/graph_window.h"

#include <QObject>
#include <QPointer>

class QMdiArea;

namespace kor57 {

class MeterSession;

// Binds the real-time recording (the session's RealTimeRecorder) to the windows: the
// real-time graph window, its sampling-rate list and Clear button, and the live readings.
// It decides nothing itself: the recorder computes, this class writes the results into the
// widgets. It is the real-time window's save and close policy.
class RealTimeController : public QObject, public GraphPolicy {
    Q_OBJECT
public:
    // Windows are made in area with context; the live readings come from session.
    RealTimeController(MeterSession& session, QMdiArea& area, GraphContext context,
                       QObject* parent = nullptr);

    // The real-time graph window, when it is open.
    TfrmGraph* window() const;

    // Creates the "Real-Time Graph" window with its chart for 500 slots from now on.
    TfrmGraph* CreateRealTimeWindow();
    // At start-up: the real-time window beside the control panel, filling the given room.
    void PlaceBesideControlPanel(const QRect& room);

    // GraphPolicy: the unsaved-recording question, and the end of a recording with its window.
    bool mayClose(TfrmGraph& window) override;
    void closed(TfrmGraph& window) override;

public Q_SLOTS:
    // View -> Real Time Graph: restore the window, or create it anew.
    void RealTimeGraph1Click();
    // Run: the unsaved-data question, the "Real-Time Setup" dialog, the start.
    void btnRunClick();
    // Stop, also when the slots are full.
    void btnStopClick();
    // Each decoded live reading, in tenths of a dB.
    void AppendRealTimeSample(int reading);
    // The user chose an item of the real-time window's sampling-rate list.
    void txtSamplingRateChange(int index);
    // Clear: 200 empty slots from now, marks moved away.
    void tbntClrClick();

Q_SIGNALS:
    // The real-time window was opened (true) or closed (false).
    void windowOpenChanged(bool open);

private:
    void selectRatePosition(TfrmGraph& window, int position);
    void applyCommandStates();

    MeterSession& session_;
    QMdiArea& area_;
    GraphContext context_;
    QPointer<TfrmGraph> window_;
};

} // namespace kor57
