#include "realtime/ui/real_time_controller.h"

#include "graph/graph_marks.h"
#include "platform/ui/mdi_placement.h"
#include "platform/user_dialogs.h"
#include "realtime/recording_recovery.h"
#include "realtime/ui/setup_real_time_dialog.h"
#include "session/meter_session.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace kor57 {

// The policy of a graph window rebuilt from a journal: the recording exists nowhere else until
// it is saved, so the window asks "Save Real-Time Graph ?" before it closes, as the real-time
// window does, and the journal stays on the disk until a save wrote the graph or the window
// closed with the recording given up.
class RecoveredRecording final : public GraphPolicy {
public:
    RecoveredRecording(LeftJournal journal, UserDialogs& dialogs)
        : journal_(std::move(journal)), dialogs_(dialogs) {}

    bool save(TfrmGraph& window) override {
        const bool written = GraphPolicy::save(window);
        if (written) {
            journal_.remove();
        }
        return written;
    }

    bool mayClose(TfrmGraph& window) override {
        GraphUnsavedFlags flags{false, unsaved_};
        const bool mayClose = GraphCloseQuery(GraphRole::RealTime, flags, dialogs_,
                                              [&window] { return window.Save(); });
        unsaved_ = flags.realTime;
        return mayClose;
    }

    void closed(TfrmGraph&) override { journal_.remove(); }

private:
    LeftJournal journal_;
    UserDialogs& dialogs_;
    bool unsaved_ = true;
};

RealTimeController::RealTimeController(MeterSession& session, QMdiArea& area, GraphContext context,
                                       QObject* parent)
    : QObject(parent), session_(session), recorder_(session.clock()), area_(area),
      context_(std::move(context)) {
    connect(&session_, &MeterSession::levelReading, this,
            &RealTimeController::AppendRealTimeSample);
    connect(&session_, &MeterSession::connectionChanged, this,
            &RealTimeController::connectionChanged);
    // Every second, also while no polls come; at shutdown there is no one left to tell about a
    // failure.
    connect(&session_, &MeterSession::flushDue, this, [this](bool lastTime) {
        const QString message = recorder_.FlushJournal();
        if (!lastTime) {
            showJournalMessage(message);
        }
    });
    session_.addCommandInputs([self = QPointer<RealTimeController>(this)](CommandInputs& in) {
        if (self) {
            in.realTimeRunning = self->recorder_.RealTimeRunning();
            in.realTimeWindowOpen = self->recorder_.hasWindow();
        }
    });
    connect(&session_, &MeterSession::commandStatesChanged, this,
            [this](const CommandStates& states) {
                if (TfrmGraph* graph = window()) {
                    graph->setClearEnabled(states.clear);
                }
            });
}

static_assert(RecordingJournal::FlushIntervalMs == FlushTimerIntervalMs,
              "the journal is flushed on the session's flush tick");

RealTimeController::~RealTimeController() = default;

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

// The recording goes on while the message is shown: a modal box would hold up the timer whose
// tick reported the failure, and with it the sampling, until someone clicked OK.
void RealTimeController::showJournalMessage(const QString& message) {
    if (!message.isEmpty()) {
        dialogsOf(context_).notify(message);
    }
}

void RealTimeController::selectRatePosition(TfrmGraph& window, int position) {
    window.selectSamplingRate(position);
}

TfrmGraph* RealTimeController::CreateRealTimeWindow() {
    RealTimeRecorder& recorder = recorder_;
    TfrmGraph* graph =
        TfrmGraph::CreateGraphWindow(area_, context_, GraphRole::RealTime, RealTimeGraphCaption);
    graph->setPolicy(this);
    window_ = graph;
    if (QMdiSubWindow* sub = graph->subWindow()) {
        sub->move(sub->x(), 0);
    }
    // Only the real-time window has Clear and lets the user choose its interval, from the
    // list alone.
    graph->setRealTimeTools(true);
    connect(graph, &TfrmGraph::clearRequested, this, &RealTimeController::tbntClrClick);
    connect(graph, &TfrmGraph::samplingRateChosen, this,
            &RealTimeController::txtSamplingRateChange);

    const ChartSetup setup = recorder.NewWindowChartSetup();
    QString error;
    if (!graph->PrepareChart(setup, &error)) {
        // A damaged chart template: the window stays as far as it was set up.
        dialogsOf(context_).message(error);
    }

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
    sub->setGeometry(QRect(room.topLeft(), KeepingContentWhole(*sub, room.size())));
    area_.setActiveSubWindow(sub);
    graph->setFocus();
}

bool RealTimeController::save(TfrmGraph& window) {
    const bool written = GraphPolicy::save(window);
    if (written && &window == window_) {
        recorder_.RecordingSaved();
    }
    return written;
}

bool RealTimeController::mayClose(TfrmGraph& window) {
    RealTimeRecorder& recorder = recorder_;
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
    recorder_.RealTimeWindowClosed();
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
    if (!session_.state().connection.MeterConnected) {
        return;
    }
    RealTimeRecorder& recorder = recorder_;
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
    dialog.prepare(graph->samplingRateText(), recorder.RealTimeRate());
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
    showStart(*graph, outcome.start);
}

void RealTimeController::showStart(TfrmGraph& graph, const RealTimeStartResult& start) {
    if (start.rateListPosition) {
        selectRatePosition(graph, *start.rateListPosition);
    }
    graph.showRecordingStarted(start.startTimeText);
    applyCommandStates();
    graph.RedrawChart();
    // The recording goes on without its journal; the user hears of it once.
    showJournalMessage(start.journalMessage);
}

bool RealTimeController::StartRecording(float rate, int samples) {
    if (!session_.state().connection.MeterConnected) {
        return false;
    }
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        graph = CreateRealTimeWindow();
    } else if (recorder_.hasRecording()) {
        return false;
    }
    const std::optional<RealTimeStartResult> start = recorder_.Start(rate, samples);
    if (!start) {
        return false;
    }
    showStart(*graph, *start);
    return true;
}

void RealTimeController::StartRecordingOnConnection(int samples, std::optional<double> rate) {
    startRequest_ = RecordingRequest{samples, rate};
}

void RealTimeController::connectionChanged(bool connected) {
    if (connected && startRequest_) {
        const RecordingRequest request = *startRequest_;
        startRequest_.reset();
        const float rate =
            request.rate ? static_cast<float>(*request.rate) : recorder_.RealTimeRate();
        (void)StartRecording(rate, request.samples);
    }
}

void RealTimeController::btnStopClick() {
    const RealTimeStopResult stopped = recorder_.Stop();
    applyCommandStates();
    showJournalMessage(stopped.journalMessage);
    TfrmGraph* graph = window();
    if (!stopped.windowPresent || graph == nullptr) {
        return;
    }
    if (QMdiSubWindow* sub = graph->subWindow()) {
        sub->showNormal();
    }
    graph->RedrawChart();
    graph->showAverage(stopped.averageText);
    graph->setCursorRange({stopped.sliderMinimum,
                           std::max(stopped.sliderMinimum, stopped.sliderMaximum),
                           stopped.firstThumb, stopped.secondThumb});
    graph->RedrawChart();
}

void RealTimeController::AppendRealTimeSample(int reading) {
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    const RealTimeSampleResult sample = recorder_.AppendRealTimeSample(reading);
    if (sample.maximumChanged) {
        graph->showMaximum(sample.maxText, sample.maxTimeText);
    }
    if (sample.minimumChanged) {
        graph->showMinimum(sample.minText, sample.minTimeText);
    }
    if (sample.slotWritten) {
        graph->showPointCount(sample.dataNoText);
    }
    if (sample.redraw) {
        graph->RedrawChart();
    }
    showJournalMessage(sample.journalMessage);
    if (sample.slotsFull) {
        btnStopClick();
    }
}

void RealTimeController::txtSamplingRateChange(int index) {
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    const RateChangeResult change = recorder_.SamplingRateChange(index);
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
    graph->setRealTimeTools(true);
    const bool cleared = recorder_.Clear(
        [](ChartModel& chart, const ChartSetup& setup) { ResetChart(chart, setup); });
    if (!cleared) {
        return;
    }
    ClearMarks(graph->chart(), *context_.marks);
    graph->RedrawChart();
}

// --- recordings interrupted by a crash or a power cut ---------------------------------------

QList<TfrmGraph*> RealTimeController::RecoverInterruptedRecordings(const QString& folder) {
    QList<TfrmGraph*> made;
    UserDialogs& dialogs = dialogsOf(context_);
    for (LeftJournal& journal : FindLeftJournals(folder)) {
        const RecordingJournalContents contents = ReadRecordingJournal(journal.path());
        if (contents.samples.empty()) {
            if (contents.readable && !contents.damaged()) {
                journal.remove(); // the recording had no slot on the disk yet: nothing to lose
                continue;
            }
            // Nothing can be rebuilt; the bytes are kept aside and not offered again.
            const QString reason =
                contents.readable ? QStringLiteral("none of its samples is whole") : contents.error;
            const QString keptAs = journal.setAside(QStringLiteral(".unreadable"));
            dialogs.message(UnreadableJournalMessage(journal.path(), reason, keptAs));
            continue;
        }
        switch (dialogs.ask(QString::fromUtf16(RecoverRecordingQuestion), DialogButtons::YesNo)) {
        case DialogAnswer::Yes:
            break;
        case DialogAnswer::No:
            journal.remove(); // the user gave the recording up
            continue;
        case DialogAnswer::Cancel:
        case DialogAnswer::Ok:
            continue; // not decided: asked again at the next start
        }

        // The same kind of window as a graph opened from a file.
        TfrmGraph* graph = TfrmGraph::CreateGraphWindow(area_, context_, GraphRole::Other,
                                                        RecoveredGraphCaption(contents));
        auto policy = std::make_unique<RecoveredRecording>(std::move(journal), dialogs);
        graph->setPolicy(policy.get());
        recovered_.push_back(std::move(policy));
        const ChartSetupArguments setup = RecoveredChartSetup(contents);
        QString error;
        if (!graph->PrepareChart(setup, &error)) {
            // A damaged chart template must not cost the recording: the default look serves.
            dialogs.message(error);
            ApplyDefaultChartAppearance(graph->chart());
            graph->ResetChart(setup);
        }
        FillRecoveredChart(contents, graph->chart());
        if (QMdiSubWindow* sub = graph->subWindow()) {
            PlaceAsOpenedGraph(area_, *sub);
            area_.setActiveSubWindow(sub);
        }
        graph->RefreshGraphStatistics();
        graph->RedrawChart();
        made << graph;
        if (const QString damage = DamagedJournalMessage(contents); !damage.isEmpty()) {
            dialogs.message(damage);
        }
    }
    return made;
}

} // namespace kor57
