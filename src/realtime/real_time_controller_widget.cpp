/*
 * Drives the real-time graph window for the main window. It creates the window and finds it again
 * through main_.windows().realTime, wires its Clear button and sampling-rate list, and turns the
 * Run, Stop, Clear and rate commands into calls on the RealTimeRecorder in the program state. Each
 * recorder call returns a result whose texts and flags this code copies into the window's fields
 * and slider and into the main window's Run and Stop controls. The handlers look the window up
 * again on every call and return when it is gone. AppendRealTimeSample feeds each reading in and
 * calls btnStopClick itself once the recorder's slots are full.
 */
#include "realtime/real_time_controller_widget.h"

#include "app/main_window.h"
#include "graph/graph_marks.h"
#include "graph/graph_window.h"
#include "realtime/setup_real_time_dialog.h"

#include <QMdiSubWindow>
#include <QStatusBar>

namespace kor57 {

// Parented to the main window, so it is deleted along with it.
RealTimeController::RealTimeController(TfrmMain& main) : QObject(&main), main_(main) {}

TfrmGraph* RealTimeController::window() const {
    // Null when the slot is empty or holds a window that is not a TfrmGraph.
    return qobject_cast<TfrmGraph*>(main_.windows().realTime.data());
}

void RealTimeController::redraw(TfrmGraph& window) {
    TfrmMain::RedrawChart(*window.PESGraph1);
}

void RealTimeController::selectRatePosition(TfrmGraph& window, int position) {
    // A position outside the list leaves the current choice as it is.
    if (position >= 0 && position < window.txtSamplingRate->count()) {
        window.txtSamplingRate->setCurrentIndex(position);
    }
}

TfrmGraph* RealTimeController::CreateRealTimeWindow() {
    RealTimeRecorder& recorder = main_.state().realTime;
    TfrmGraph* graph = TfrmGraph::CreateGraphWindow(main_, RealTimeGraphCaption);
    // Registered at once, so that window() returns this graph from here on.
    main_.windows().realTime = graph;
    main_.RealTimeGraph1->setChecked(true);
    if (QMdiSubWindow* sub = graph->subWindow()) {
        // Keeps the x the MDI area chose and moves the window up to the top edge.
        sub->move(sub->x(), 0);
    }
    graph->tbntSep3->setVisible(true);
    graph->tbntClr->setVisible(true);
    connect(graph->tbntClr, &QToolButton::clicked, this, &RealTimeController::tbntClrClick);

    const ChartSetup setup = recorder.NewWindowChartSetup();
    QString error;
    if (!main_.PrepareChart(*graph->PESGraph1, setup.subsets, setup.maxY, setup.minY, setup.maxX,
                            setup.minX, setup.points, &error)) {
        // A damaged chart template: the window stays as far as it was set up.
        main_.dialogs().message(error);
    }

    // Only the real-time window lets the user choose its interval, from the list alone.
    graph->txtSamplingRate->setEditable(false);
    graph->pnlSamplingRate->setEnabled(true);
    connect(graph->txtSamplingRate, &QComboBox::activated, this,
            &RealTimeController::txtSamplingRateChange);
    // The recorder may name a list position to show; none leaves the list as it is.
    if (const std::optional<int> position = recorder.RealTimeWindowCreated(graph->chart())) {
        selectRatePosition(*graph, *position);
    }
    // Clear is for a window without a running recording while the meter is there.
    graph->tbntClr->setEnabled(!recorder.RealTimeRunning());
    return graph;
}

void RealTimeController::PlaceBesideControlPanel(int panelWidth) {
    TfrmGraph* graph = window();
    QMdiSubWindow* sub = graph ? graph->subWindow() : nullptr;
    if (sub == nullptr) {
        return;
    }
    const int toolBarHeight = main_.Panel1->height();
    const int statusBarHeight = main_.StatusBar1->height();
    // Fills the main window to the right of the panel, each side at least 200; e.g. a main window
    // of 1024×768, a panel of 300, a tool bar of 40 and a status bar of 20 give 300,0 and 719×668.
    sub->setGeometry(panelWidth, 0, std::max(200, main_.width() - panelWidth - 5),
                     std::max(200, main_.height() - toolBarHeight - statusBarHeight - 40));
    main_.MDIClient->setActiveSubWindow(sub);
    graph->setFocus();
}

void RealTimeController::RealTimeGraph1Click() {
    if (TfrmGraph* graph = window()) {
        if (QMdiSubWindow* sub = graph->subWindow()) {
            // Restores a minimised or maximised window before making it active.
            sub->showNormal();
            main_.MDIClient->setActiveSubWindow(sub);
        }
        main_.RealTimeGraph1->setChecked(true);
        return;
    }
    // No window yet: creating one also checks the menu item.
    CreateRealTimeWindow();
}

void RealTimeController::btnRunClick() {
    ProgramState& state = main_.state();
    // Without a connected meter, Run does nothing.
    if (!state.connection.MeterConnected) {
        return;
    }
    RealTimeRecorder& recorder = state.realTime;
    // A QPointer, because the question and the set-up dialog run event loops in which the window
    // can be closed, and it then reads null.
    QPointer<TfrmGraph> graph = window();
    if (!graph) {
        graph = CreateRealTimeWindow();
    } else {
        if (QMdiSubWindow* sub = graph->subWindow()) {
            sub->showNormal();
        }
        if (recorder.hasRecording()) {
            const DialogAnswer answer = main_.dialogs().ask(
                QString::fromUtf16(RealTimeResetQuestion), DialogButtons::YesNoCancel);
            if (graph) {
                graph->setFocus();
            }
            // Cancel, or a window closed while asking, stops here; No goes on without saving.
            if (answer == DialogAnswer::Cancel || !graph) {
                return;
            }
            // A Yes whose save wrote no file keeps the recording: the user asked to keep it.
            if (answer == DialogAnswer::Yes && !main_.SaveWindow(graph)) {
                return;
            }
        }
    }

    TfrmSetupRealTime dialog(&main_.dialogs(), &main_);
    // The dialog starts from the rate the window shows and the recorder's current rate.
    dialog.prepare(graph->txtSamplingRate->currentText(), recorder.RealTimeRate());
    if (main_.dialogs().exec(dialog) != QDialog::Accepted) {
        return;
    }
    // The polls go on while the dialog is open; the window may have been closed meanwhile.
    if (!graph) {
        return;
    }
    const RealTimeDialogStart outcome =
        recorder.StartFromDialog(dialog.rateText(), dialog.sampleCountFieldText());
    // A start refused with an empty error stays silent.
    if (!outcome.started) {
        if (!outcome.error.isEmpty()) {
            main_.dialogs().message(outcome.error);
        }
        return;
    }
    if (outcome.start.rateListPosition) {
        selectRatePosition(*graph, *outcome.start.rateListPosition);
    }
    // Clears the statistics and cursor fields left from an earlier recording.
    for (QLineEdit* field :
         {graph->txtAvgAll, graph->txtMax, graph->txtMin, graph->txtMaxTime, graph->txtMinTime,
          graph->txtCursorA, graph->txtCursorATime, graph->txtCursorB, graph->txtCursorBTime,
          graph->txtMaxAB, graph->txtMaxABTime, graph->txtMinAB, graph->txtMinABTime,
          graph->txtAvgAB}) {
        field->clear();
    }
    graph->txtStartTime->setText(outcome.start.startTimeText);
    // While recording, Clear and Run are off and Stop is on; btnStopClick turns them back.
    graph->tbntClr->setEnabled(false);
    main_.btnRun->setEnabled(false);
    main_.Run1->setEnabled(false);
    main_.btnStop->setEnabled(true);
    main_.Stop1->setEnabled(true);
    redraw(*graph);
}

void RealTimeController::btnStopClick() {
    // The recorder stops and the buttons reset even when the window has gone.
    const RealTimeStopResult stopped = main_.state().realTime.Stop();
    main_.btnRun->setEnabled(true);
    main_.Run1->setEnabled(true);
    main_.btnStop->setEnabled(false);
    main_.Stop1->setEnabled(false);
    TfrmGraph* graph = window();
    if (!stopped.windowPresent || graph == nullptr) {
        return;
    }
    if (QMdiSubWindow* sub = graph->subWindow()) {
        sub->showNormal();
    }
    graph->tbntClr->setEnabled(true);
    redraw(*graph);
    graph->txtAvgAll->setText(stopped.averageText);
    // Each thumb that moves runs the cursor update.
    graph->Slider1->SetMin(stopped.sliderMinimum);
    // The maximum is raised to the minimum so the range never inverts; e.g. min 5 and max 3 give
    // 5..5.
    graph->Slider1->SetMax(std::max(stopped.sliderMinimum, stopped.sliderMaximum));
    graph->Slider1->SetValue1(stopped.firstThumb);
    graph->Slider1->SetValue2(stopped.secondThumb);
    // Drawn again after the thumbs have moved, so their cursor updates show.
    redraw(*graph);
}

void RealTimeController::AppendRealTimeSample(int reading) {
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    // Readings reach the recorder only while the window exists.
    const RealTimeSampleResult sample = main_.state().realTime.AppendRealTimeSample(reading);
    if (sample.maximumChanged) {
        graph->txtMax->setText(sample.maxText);
        graph->txtMaxTime->setText(sample.maxTimeText);
    }
    if (sample.minimumChanged) {
        graph->txtMin->setText(sample.minText);
        graph->txtMinTime->setText(sample.minTimeText);
    }
    if (sample.slotWritten) {
        graph->txtDataNo->setText(sample.dataNoText);
    }
    if (sample.redraw) {
        redraw(*graph);
    }
    // Stopping comes last, after this sample's fields and redraw.
    if (sample.slotsFull) {
        btnStopClick();
    }
}

void RealTimeController::txtSamplingRateChange(int index) {
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    const RateChangeResult change =
        main_.state().realTime.SamplingRateChange(index, graph->txtSamplingRate->itemText(index));
    if (change.reselectPosition) {
        selectRatePosition(*graph, *change.reselectPosition);
    }
    if (!change.message.isEmpty()) {
        main_.dialogs().message(change.message);
    }
}

void RealTimeController::tbntClrClick() {
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    // Caption, menu check and Clear button are reset as for a new window, whether or not the clear
    // succeeds.
    graph->setWindowTitle(RealTimeGraphCaption);
    main_.RealTimeGraph1->setChecked(true);
    graph->tbntSep3->setVisible(true);
    graph->tbntClr->setVisible(true);
    const bool cleared = main_.state().realTime.Clear(
        [](ChartModel& chart, const ChartSetup& setup) { ResetChart(chart, setup); });
    if (!cleared) {
        return;
    }
    ClearMarks(graph->chart(), main_.state().marks);
    redraw(*graph);
}

void RealTimeController::setClearEnabled(bool enabled) {
    if (TfrmGraph* graph = window()) {
        graph->tbntClr->setEnabled(enabled);
    }
}

} // namespace kor57
