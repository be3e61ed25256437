#include "realtime/ui/real_time_controller.h"

#include "graph/graph_marks.h"
#include "platform/user_dialogs.h"
#include "realtime/ui/setup_real_time_dialog.h"
#include "session/meter_session.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kor57 {

RealTimeController::RealTimeController(MeterSession& session, QMdiArea& area, GraphContext context,
                                       QObject* parent)
    : QObject(parent), session_(session), area_(area), context_(std::move(context)) {
    connect(&session_, &MeterSession::levelReading, this,
            &RealTimeController::AppendRealTimeSample);
    connect(&session_, &MeterSession::commandStatesChanged, this,
            [this](const CommandStates& states) {
                if (TfrmGraph* graph = window()) {
                    graph->tbntClr->setEnabled(states.clear);
                }
            });
}

TfrmGraph* RealTimeController::window() const {
    return window_.data();
}

namespace {

UserDialogs& dialogsOf(const GraphContext& context) {
    return *context.dialogs;
}

} // namespace

void RealTimeController::applyCommandStates() {
    session_.updateCommandStates();
}

void RealTimeController::selectRatePosition(TfrmGraph& window, int position) {
    if (position >= 0 && position < window.txtSamplingRate->count()) {
        window.txtSamplingRate->setCurrentIndex(position);
    }
}

TfrmGraph* RealTimeController::CreateRealTimeWindow() {
    RealTimeRecorder& recorder = session_.state().realTime;
    TfrmGraph* graph =
        TfrmGraph::CreateGraphWindow(area_, context_, GraphRole::RealTime, RealTimeGraphCaption);
    graph->setPolicy(this);
    window_ = graph;
    if (QMdiSubWindow* sub = graph->subWindow()) {
        sub->move(sub->x(), 0);
    }
    graph->tbntSep3->setVisible(true);
    graph->tbntClr->setVisible(true);
    connect(graph->tbntClr, &QToolButton::clicked, this, &RealTimeController::tbntClrClick);

    const ChartSetup setup = recorder.NewWindowChartSetup();
    QString error;
    if (!graph->PrepareChart(setup, &error)) {
        // A damaged chart template: the window stays as far as it was set up.
        dialogsOf(context_).message(error);
    }

    // Only the real-time window lets the user choose its interval, from the list alone.
    graph->txtSamplingRate->setEditable(false);
    graph->pnlSamplingRate->setEnabled(true);
    connect(graph->txtSamplingRate, &QComboBox::activated, this,
            &RealTimeController::txtSamplingRateChange);
    if (const std::optional<int> position = recorder.RealTimeWindowCreated(graph->chart())) {
        selectRatePosition(*graph, *position);
    }
    Q_EMIT windowOpenChanged(true);
    applyCommandStates();
    return graph;
}

void RealTimeController::PlaceBesideControlPanel(const QRect& room) {
    TfrmGraph* graph = window();
    QMdiSubWindow* sub = graph ? graph->subWindow() : nullptr;
    if (sub == nullptr) {
        return;
    }
    sub->setGeometry(room);
    area_.setActiveSubWindow(sub);
    graph->setFocus();
}

bool RealTimeController::mayClose(TfrmGraph& window) {
    RealTimeRecorder& recorder = session_.state().realTime;
    GraphUnsavedFlags flags{false, recorder.RealTimeUnsaved()};
    const bool mayClose = GraphCloseQuery(GraphRole::RealTime, flags, dialogsOf(context_),
                                          [&window] { return window.Save(); });
    recorder.setRealTimeUnsaved(flags.realTime);
    return mayClose;
}

void RealTimeController::closed(TfrmGraph& window) {
    if (window_ != &window) {
        return;
    }
    // A running recording ends with its window.
    window_ = nullptr;
    session_.state().realTime.RealTimeWindowClosed();
    Q_EMIT windowOpenChanged(false);
    applyCommandStates();
}

void RealTimeController::RealTimeGraph1Click() {
    if (TfrmGraph* graph = window()) {
        if (QMdiSubWindow* sub = graph->subWindow()) {
            sub->showNormal();
            area_.setActiveSubWindow(sub);
        }
        Q_EMIT windowOpenChanged(true);
        return;
    }
    CreateRealTimeWindow();
}

void RealTimeController::btnRunClick() {
    ProgramState& state = session_.state();
    if (!state.connection.MeterConnected) {
        return;
    }
    RealTimeRecorder& recorder = state.realTime;
    QPointer<TfrmGraph> graph = window();
    if (!graph) {
        graph = CreateRealTimeWindow();
    } else {
        if (QMdiSubWindow* sub = graph->subWindow()) {
            sub->showNormal();
        }
        if (recorder.hasRecording()) {
            const DialogAnswer answer = dialogsOf(context_).ask(
                QString::fromUtf16(RealTimeResetQuestion), DialogButtons::YesNoCancel);
            if (graph) {
                graph->setFocus();
            }
            if (answer == DialogAnswer::Cancel || !graph) {
                return;
            }
            // A Yes whose save wrote no file keeps the recording: the user asked to keep it.
            if (answer == DialogAnswer::Yes && !graph->Save()) {
                return;
            }
        }
    }

    TfrmSetupRealTime dialog(context_.dialogs, graph->window());
    dialog.prepare(graph->txtSamplingRate->currentText(), recorder.RealTimeRate());
    if (dialogsOf(context_).exec(dialog) != QDialog::Accepted) {
        return;
    }
    // The polls go on while the dialog is open; the window may have been closed meanwhile.
    if (!graph) {
        return;
    }
    const RealTimeDialogStart outcome =
        recorder.StartFromDialog(dialog.rateText(), dialog.sampleCountFieldText());
    if (!outcome.started) {
        if (!outcome.error.isEmpty()) {
            dialogsOf(context_).message(outcome.error);
        }
        return;
    }
    if (outcome.start.rateListPosition) {
        selectRatePosition(*graph, *outcome.start.rateListPosition);
    }
    for (QLineEdit* field :
         {graph->txtAvgAll, graph->txtMax, graph->txtMin, graph->txtMaxTime, graph->txtMinTime,
          graph->txtCursorA, graph->txtCursorATime, graph->txtCursorB, graph->txtCursorBTime,
          graph->txtMaxAB, graph->txtMaxABTime, graph->txtMinAB, graph->txtMinABTime,
          graph->txtAvgAB}) {
        field->clear();
    }
    graph->txtStartTime->setText(outcome.start.startTimeText);
    applyCommandStates();
    graph->RedrawChart();
}

void RealTimeController::btnStopClick() {
    const RealTimeStopResult stopped = session_.state().realTime.Stop();
    applyCommandStates();
    TfrmGraph* graph = window();
    if (!stopped.windowPresent || graph == nullptr) {
        return;
    }
    if (QMdiSubWindow* sub = graph->subWindow()) {
        sub->showNormal();
    }
    graph->RedrawChart();
    graph->txtAvgAll->setText(stopped.averageText);
    // Each thumb that moves runs the cursor update.
    graph->Slider1->SetMin(stopped.sliderMinimum);
    graph->Slider1->SetMax(std::max(stopped.sliderMinimum, stopped.sliderMaximum));
    graph->Slider1->SetValue1(stopped.firstThumb);
    graph->Slider1->SetValue2(stopped.secondThumb);
    graph->RedrawChart();
}

void RealTimeController::AppendRealTimeSample(int reading) {
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    const RealTimeSampleResult sample = session_.state().realTime.AppendRealTimeSample(reading);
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
        graph->RedrawChart();
    }
    if (sample.slotsFull) {
        btnStopClick();
    }
}

void RealTimeController::txtSamplingRateChange(int index) {
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    const RateChangeResult change = session_.state().realTime.SamplingRateChange(index);
    if (change.reselectPosition) {
        selectRatePosition(*graph, *change.reselectPosition);
    }
    if (!change.message.isEmpty()) {
        dialogsOf(context_).message(change.message);
    }
}

void RealTimeController::tbntClrClick() {
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    graph->setWindowTitle(RealTimeGraphCaption);
    Q_EMIT windowOpenChanged(true);
    graph->tbntSep3->setVisible(true);
    graph->tbntClr->setVisible(true);
    const bool cleared = session_.state().realTime.Clear(
        [](ChartModel& chart, const ChartSetup& setup) { ResetChart(chart, setup); });
    if (!cleared) {
        return;
    }
    ClearMarks(graph->chart(), session_.state().marks);
    graph->RedrawChart();
}

} // namespace kor57
