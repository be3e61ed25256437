/*
 * Runs the data logger window's commands on one shared State. A download (LoadData1Click) or a
 * collection file (OpenCollectionFile) fills state_.dataLogger; then list_ is reloaded,
 * listReloaded resets the shown set and selects row 0, and ShowDataSet(0) draws the first set. The
 * controller is the window's GraphPolicy, so the window calls save, mayClose and closed here.
 * closed drops window_ and shown_ but keeps the data sets, so a window opened again lists them.
 * DataLoggerUnsaved is raised after a download that FinishLoad accepts, and lowered by a save on
 * closing, a close, or an opened file.
 */
#include "logger/ui/data_logger_controller.h"

#include "files/ui/open_save_dialog.h"
#include "files/ui/scope_dialog.h"
#include "graph/graph_close.h"
#include "logger/image_files.h"
#include "logger/logger_setup.h"
#include "logger/memory_download.h"
#include "logger/ui/date_time_dialog.h"
#include "platform/clock.h"
#include "platform/user_dialogs.h"
#include "session/meter_session.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

namespace kor57 {

namespace {

const QString NoConnectionMessage = QStringLiteral("There is no connection with meter !");
const QString RecordingMessage =
    QStringLiteral("The meter is recording data, please stop recording before loading data.");
const QString DownloadProgressCaption = QStringLiteral("Data Retriving Progress");
const QString CorrectedStartsNotSavedMessage = QStringLiteral(
    "The collection file holds the data sets as the meter recorded them: the start times "
    "changed with \"Change Date & Time\" are not saved in it. To keep a changed start time, "
    "save that data set on its own as a graph or text file.");

// A new data logger window covers 500 seconds from now with 500 empty points.
constexpr int kInitialPoints = 500;

} // namespace

// The member initialisers run in declaration order: contextOf_ exists before dialogs_ is bound to
// the first context's dialogs, and state_ exists before list_ is built over its DataSets.
DataLoggerController::DataLoggerController(MeterSession& session, QMdiArea& area,
                                           std::function<GraphContext()> contextOf, QWidget* frame,
                                           QObject* parent)
    : QObject(parent), session_(session), area_(area), contextOf_(std::move(contextOf)),
      dialogs_(*contextOf_().dialogs), frame_(frame), list_(state_.dataLogger.DataSets) {}

TfrmGraph* DataLoggerController::OpenDataLoggerWindow(DateTime from, DateTime to, int points) {
    // An open window is only restored and activated: its chart is not prepared again, so from, to
    // and points are ignored.
    if (TfrmGraph* existing = window()) {
        if (QMdiSubWindow* sub = existing->subWindow()) {
            sub->showNormal();
            area_.setActiveSubWindow(sub);
        }
        return existing;
    }
    TfrmGraph* graph =
        TfrmGraph::CreateGraphWindow(area_, contextOf_(), GraphRole::DataLogger, DataLoggerCaption);
    // From here on the window's Save and close go through save, mayClose and closed below.
    graph->setPolicy(this);
    // window_ is a QPointer, so window() gives null once the window is deleted.
    window_ = graph;
    graph->setDataSetListVisible(true);
    graph->setDataSetModel(&list_);
    connect(graph, &TfrmGraph::ShowDataSetRequested, this, &DataLoggerController::ShowDataSet);
    connect(graph, &TfrmGraph::ChangeSetStartRequested, this,
            &DataLoggerController::ChangeSetStart);
    // As wide as the frame's working area, from its top left corner.
    if (QMdiSubWindow* sub = graph->subWindow()) {
        const QSize room = area_.viewport()->size();
        // The height is kept at 200 or more, even when the viewport is smaller.
        sub->setGeometry(0, 0, room.width(), std::max(200, room.height()));
    }
    QString error;
    if (!graph->PrepareChart({1, 130.0f, 30.0f, to, from, points}, &error)) {
        // A damaged chart template: the window stays as far as it was set up.
        dialogs().message(error);
    }
    // Data sets loaded earlier (and still held) are listed again.
    if (!state_.dataLogger.DataSets.empty()) {
        listReloaded();
    }
    return graph;
}

void DataLoggerController::listReloaded() {
    // shown_ is reset before the window check, so no stale set remains even when no window is
    // open.
    shown_ = DataSetDisplay{};
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    // The model is set again so that the window's list picks up the reloaded sets.
    graph->setDataSetModel(&list_);
    // The first set's row is selected.
    graph->selectDataSet(0);
}

void DataLoggerController::ShowDataSet(int k) {
    TfrmGraph* graph = window();
    if (graph == nullptr) {
        return;
    }
    const std::optional<DataSetDisplay> display =
        ShowDataSetInChart(state_.dataLogger.DataSets, k, graph->chart());
    // Without a display, shown_ and the window keep what they showed before.
    if (!display) {
        return;
    }
    shown_ = *display;
    if (display->sliderMaximum == 0) {
        // No samples, no cursors: nothing of the set shown before may stay on screen.
        graph->ClearCursorFigures();
    }
    graph->showGraphFigures({display->txtStartTime, display->txtSamplingRate, display->txtDataNo,
                             display->txtAvgAll, display->txtMax, display->txtMaxTime,
                             display->txtMin, display->txtMinTime});
    graph->setCursorRange({display->sliderMinimum, display->sliderMaximum, display->sliderValue1,
                           display->sliderValue2});
    graph->RedrawChart();
}

void DataLoggerController::ChangeSetStart(int k) {
    DataSetStore& store = state_.dataLogger.DataSets;
    // An unknown k is turned away before any dialog opens.
    if (!store.contains(k)) {
        return;
    }
    TfrmDateTime dialog(frame_);
    // The dialog starts at the clock's current date-time, not at the set's present start.
    dialog.setDateTime(fromDateTime(session_.clock().now()));
    if (dialogs().exec(dialog) != QDialog::Accepted) {
        return;
    }
    // When the store refuses the new start, neither the list nor the chart changes.
    if (!store.ChangeSetStart(k, toDateTime(dialog.chosenDateTime()))) {
        return;
    }
    // The list row is updated first, then the chart is redrawn with the new start time.
    list_.startChanged(k);
    ShowDataSet(k);
}

void DataLoggerController::LoadData1Click() {
    Clock& clock = session_.clock();
    const DateTime now = clock.now();
    // A missing connection is reported before a recording meter.
    if (!session_.state().connection.MeterConnected) {
        dialogs().message(NoConnectionMessage);
        return;
    }
    if (session_.state().panel.MeterRecording) {
        dialogs().message(RecordingMessage);
        return;
    }
    // Taken before OpenDataLoggerWindow, after which window() is never null.
    const bool isNew = window() == nullptr;
    TfrmGraph* graph =
        OpenDataLoggerWindow(now, now + kInitialPoints / SecondsPerDay, kInitialPoints);
    if (isNew) {
        // A new window is painted, and Delay gives a pause, before the download holds the meter.
        graph->repaint();
        Delay(clock, 300);
    }

    // The meter belongs to the download until the end of this command, whatever happens.
    MeterLease lease = session_.takeMeter();
    State& state = state_;
    // The progress window is made on the first progress call, with that call's total. It is closed
    // at progress.reset(), before any message of FinishLoad appears.
    std::unique_ptr<TfrmScope> progress;
    auto showProgress = [&](int received, int total) {
        if (!progress) {
            progress = std::make_unique<TfrmScope>(frame_);
            progress->setWindowTitle(DownloadProgressCaption);
            progress->showDownloadControls(total);
            progress->show();
        }
        progress->setBytesReceived(received);
        // The bar moves while nothing else can start: no user input is taken meanwhile.
        progress->repaint();
        // Events are processed so the bar repaints, but user input is held back while the meter is
        // in use.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const LoadOutcome outcome = LoadFromMeter(lease.device(), lease.link(), clock,
                                              contextOf_().paths, state.dataLogger, showProgress);
    progress.reset();
    // These counters feed CurrentEraseFacts in LoggerSetupController: how many sets the last
    // download held and that it is not yet saved.
    if (outcome.storeReplaced) {
        state.dataLogger.LastDownloadSets = state.dataLogger.DataSets.size();
        state.dataLogger.HoldsDownload = true;
        state.dataLogger.LastDownloadSaved = false;
        list_.reload();
        listReloaded();
        ShowDataSet(0);
        // A non-empty hint from the set starts and the current time goes to the status line.
        const QString clockHint = MeterClockHint(state.dataLogger.DataSets.SetStart, clock.now());
        if (!clockHint.isEmpty()) {
            dialogs().showStatus(clockHint);
        }
    }
    // FinishLoad runs whether or not the store was replaced; its true result marks the download
    // unsaved.
    if (FinishLoad(outcome, dialogs(), lease.device(), lease.link())) {
        state.DataLoggerUnsaved = true;
    }
}

bool DataLoggerController::OpenCollectionFile() {
    const DateTime now = session_.clock().now();
    TfrmGraph* graph =
        OpenDataLoggerWindow(now, now + kInitialPoints / SecondsPerDay, kInitialPoints);
    State& state = state_;
    // The data sets of the file replace the download: one that was never saved is offered for
    // saving first, as closing the window does. Cancel, or a save that wrote nothing, keeps it.
    if (state.DataLoggerUnsaved) {
        // Only the data logger flag is raised, because this question concerns the download alone.
        GraphUnsavedFlags flags{true, false};
        bool saved = false;
        // The lambda keeps save's result, so a Yes whose save wrote nothing leaves
        // DataLoggerUnsaved set. A false from GraphCloseQuery means Cancel, and the file is not
        // opened.
        if (!GraphCloseQuery(GraphRole::DataLogger, flags, dialogs(),
                             [&] { return saved = save(*graph); })) {
            return false;
        }
        if (saved) {
            state.DataLoggerUnsaved = false;
        }
    }
    const GraphContext context = contextOf_();
    // When the command fails or is cancelled, the held sets and flags stay as they were.
    if (!OpenCollectionFileCommand(*context.dialogs, context.paths, session_.clock(),
                                   state.dataLogger)) {
        return false;
    }
    // The download is gone; nothing is left unsaved.
    state.DataLoggerUnsaved = false;
    // The sets now come from a file, so a later collection save does not mark a download as saved.
    state.dataLogger.HoldsDownload = false;
    list_.reload();
    listReloaded();
    ShowDataSet(0);
    return true;
}

bool DataLoggerController::save(TfrmGraph& graph) {
    TfrmOpenSave choice(TfrmOpenSave::Purpose::Save, frame_);
    switch (dialogs().exec(choice)) {
    // Saves every held set as one collection file.
    case TfrmOpenSave::CollectionFileResult: {
        const GraphContext context = contextOf_();
        DataLoggerState& logger = state_.dataLogger;
        if (!SaveCollectionFileCommand(*context.dialogs, context.paths, logger)) {
            return false;
        }
        // LastDownloadSaved is set only while the sets are a download.
        if (logger.HoldsDownload) {
            logger.LastDownloadSaved = true;
        }
        // Starts changed by ChangeSetStart are not in the collection file, so the user is told
        // after it is written.
        if (logger.DataSets.StartsChanged) {
            dialogs().message(CorrectedStartsNotSavedMessage);
        }
        return true;
    }
    case TfrmOpenSave::SingleFileResult:
        // The base policy saves the shown set as a single file.
        return GraphPolicy::save(graph);
    // Any other dialog result is a cancel: nothing was written.
    default:
        return false;
    }
}

bool DataLoggerController::mayClose(TfrmGraph& graph) {
    State& state = state_;
    // GraphCloseQuery may lower flags.dataLogger (Yes with a file written, or No). The flag is
    // copied back whether or not the close goes ahead.
    GraphUnsavedFlags flags{state.DataLoggerUnsaved, false};
    const bool may = GraphCloseQuery(GraphRole::DataLogger, flags, dialogs(),
                                     [this, &graph] { return save(graph); });
    state.DataLoggerUnsaved = flags.dataLogger;
    return may;
}

void DataLoggerController::closed(TfrmGraph& graph) {
    // A closed call for any other window leaves the state alone.
    if (window_ != &graph) {
        return;
    }
    // The window takes its download with it; the data sets and the temporary image stay, so
    // the collection can still be saved from a window opened again.
    State& state = state_;
    GraphUnsavedFlags flags{state.DataLoggerUnsaved, false};
    GraphWindowClosed(GraphRole::DataLogger, flags);
    state.DataLoggerUnsaved = flags.dataLogger;
    // The model is detached before window_ is dropped, so the closing window no longer points at
    // list_.
    graph.setDataSetModel(nullptr);
    window_ = nullptr;
    shown_ = DataSetDisplay{};
}

} // namespace kor57
