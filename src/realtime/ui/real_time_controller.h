#pragma once

#include "graph/ui/graph_window.h"
#include "realtime/real_time_recorder.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QMdiArea;

namespace kor57 {

class MeterSession;
class RecoveredRecording;

// Owns the real-time recording (its RealTimeRecorder) and binds it to the windows: the
// real-time graph window, its sampling-rate list and Clear button. It subscribes to the
// session's live readings, its connection changes and its journal flushes, and tells the
// session whether a recording runs. It decides nothing itself: the recorder computes, this
// class hands the results to the window. It is the real-time window's save and close policy. At
// start-up it offers back the recordings that a crash or a power cut interrupted, from the
// journals they left.
class RealTimeController : public QObject, public GraphPolicy {
    Q_OBJECT
public:
    // Windows are made in area with context; the live readings come from session.
    RealTimeController(MeterSession& session, QMdiArea& area, GraphContext context,
                       QObject* parent = nullptr);
    ~RealTimeController() override;

    // The real-time graph window, when it is open.
    TfrmGraph* window() const;
    // The recording itself.
    RealTimeRecorder& recorder() { return recorder_; }
    const RealTimeRecorder& recorder() const { return recorder_; }

    // Creates the "Real-Time Graph" window with its chart for 500 slots from now on.
    TfrmGraph* CreateRealTimeWindow();
    // At start-up: the real-time window beside the control panel, filling the given room.
    void PlaceBesideControlPanel(const QRect& room);

    // GraphPolicy: the unsaved-recording question, and the end of a recording with its window;
    // a save of the stopped recording lets its journal go.
    bool save(TfrmGraph& window) override;
    bool mayClose(TfrmGraph& window) override;
    void closed(TfrmGraph& window) override;

    // Starts a recording of `samples` slots every `rate` seconds without the set-up dialog (the
    // command line's --start-recording), in the real-time window, made when it is missing.
    // False, with nothing started, when no meter is connected or the window holds a recording.
    bool StartRecording(float rate, int samples);
    // The same, once, when the meter next answers (the stored interval when rate is not given).
    void StartRecordingOnConnection(int samples, std::optional<double> rate);

    // At start-up: each journal in folder that a recording left behind when the program did
    // not end normally asks "Recover the interrupted recording?". Yes rebuilds the recording in
    // a graph window of its own (captioned as recovered), which keeps the journal until the
    // graph is saved or given up when it closes; No gives the recording up and removes its
    // journal; closing the question keeps the journal for the next start. A damaged journal
    // recovers every whole sample and says how many. Returns the windows made.
    QList<TfrmGraph*> RecoverInterruptedRecordings(const QString& folder);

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
    // The window's fields for a recording that started.
    void showStart(TfrmGraph& window, const RealTimeStartResult& start);
    void showJournalMessage(const QString& message);
    void connectionChanged(bool connected);

    MeterSession& session_;
    RealTimeRecorder recorder_;
    QMdiArea& area_;
    GraphContext context_;
    QPointer<TfrmGraph> window_;
    // The policies of the recovered graph windows, each holding its journal.
    std::vector<std::unique_ptr<RecoveredRecording>> recovered_;
    struct RecordingRequest {
        int samples = 0;
        std::optional<double> rate;
    };
    std::optional<RecordingRequest> startRequest_;
};

} // namespace kor57
