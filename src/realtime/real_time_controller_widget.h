#pragma once

#include <QObject>
#include <QPointer>

namespace kor57 {

class TfrmMain;
class TfrmGraph;

// Binds the real-time recording (RealTimeRecorder, held in the program state) to the windows:
// the real-time graph window, Run and Stop of the frame, the window's sampling-rate list and
// its Clear button, and the live readings. It decides nothing itself: the recorder computes,
// this class writes the results into the widgets.
class RealTimeController : public QObject {
    Q_OBJECT
public:
    explicit RealTimeController(TfrmMain& main);

    // The real-time graph window, when it is open.
    TfrmGraph* window() const;

    // Creates the "Real-Time Graph" window with its chart for 500 slots from now on.
    TfrmGraph* CreateRealTimeWindow();
    // At start-up: the real-time window beside the control panel, filling the rest of the frame.
    void PlaceBesideControlPanel(int panelWidth);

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
    // The Clear button follows the connection (enabled unless a recording runs).
    void setClearEnabled(bool enabled);

private:
    void redraw(TfrmGraph& window);
    void selectRatePosition(TfrmGraph& window, int position);

    TfrmMain& main_;
};

} // namespace kor57
