/*
 * The program's frame window, a QMainWindow whose central MDI area holds every child window, with
 * menus, a tool bar and a status bar around it. The constructor creates the meter session first,
 * then the controllers that take it and the MDI area, then the menus, the tool bar (which reuses
 * the menu actions), the status bar and the signal bindings. Each command slot hands its work to
 * the controller that owns it, and the session's signals set the actions' enabled states and the
 * status text. The first real show starts polling and opens the real-time window. Closing asks
 * every child window before any of them closes.
 */
#include "app/ui/main_window.h"

#include "app/ui/program_icons.h"
#include "files/ui/export_grid.h"
#include "files/ui/file_commands.h"
#include "files/ui/list_window.h"
#include "files/ui/open_save_dialog.h"
#include "files/ui/save_graph_dialog.h"
#include "graph/ui/export_picture_dialog.h"
#include "leq/ui/leq_controller.h"
#include "leq/ui/leq_window.h"
#include "link/link_messages.h"
#include "live/ui/panel_controller.h"
#include "logger/ui/data_logger_controller.h"
#include "logger/ui/logger_setup_controller.h"
#include "platform/close_query.h"
#include "platform/ui/mdi_placement.h"
#include "print/ui/print_controller.h"
#include "realtime/ui/real_time_controller.h"
#include "station/station_readings.h"
#include "station/ui/station_graph.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

namespace kor57 {

namespace {

constexpr int kIconSize = 24;
// A 31-pixel button on a 36-pixel bar sits at y = (36 - 31) / 2 = 2, by integer division.
constexpr int kToolBarHeight = 36;
constexpr int kButtonSize = 31;

// A tool button picture: the desktop theme's icon where it has one, otherwise the program's own.
QIcon toolIcon(const char* themeName, const char* file) {
    return ProgramIcon(file, themeName);
}

QAction* addItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    // The object name is the member's name, so findChild can find the action under the name it has
    // in the header.
    action->setObjectName(QLatin1String(name));
    return action;
}

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    // The menu and its entry on the menu bar get distinct names: menu "File1" has the entry
    // "File1Item".
    menu->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
    return menu;
}

} // namespace

// The URL opener defaults to the desktop's handler; setUrlOpener can replace it later.
TfrmMain::TfrmMain(MeterDevice& device, Clock& clock, UserDialogs& dialogs, SettingsStore& settings,
                   ProgramPaths paths, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), settings_(settings), paths_(std::move(paths)),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("KOR57"));
    // Every window of the program, child windows and dialogs among them, shows its icon.
    QApplication::setWindowIcon(ProgramIcon("kor57.svg", "kor57"));
    // The session comes first because every controller below is built on *session_.
    session_ = new MeterSession(device, clock, this);
    session_->setObjectName(QStringLiteral("session"));

    // The MDI client fills the frame edge to edge: no border, no scroll bars.
    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setFrameShape(QFrame::NoFrame);
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As the central widget the MDI area becomes the frame's child; the destructor still deletes
    // it explicitly.
    setCentralWidget(MDIClient);

    panels_ = new PanelController(*session_, *MDIClient, dialogs_, this);
    // The real-time and LEQ controllers get one context built now. The data logger and file
    // commands get a function that builds a fresh one on each call. Both kinds point at the same
    // dialogs_ and marks_.
    realTime_ = new RealTimeController(*session_, *MDIClient, graphContext(), this);
    dataLogger_ = new DataLoggerController(
        *session_, *MDIClient, [this] { return graphContext(); }, this, this);
    // Needs dataLogger_ to exist already, because it shares the data logger object from that
    // controller's state.
    loggerSetup_ = new LoggerSetupController(*session_, dataLogger_->state().dataLogger, *MDIClient,
                                             dialogs_, this);
    print_ = new PrintController(dialogs_, this, this);
    leq_ = new LeqController(*session_, *MDIClient, graphContext(), this);
    fileCommands_ = new FileCommands(
        *MDIClient, [this] { return graphContext(); }, dialogs_, paths_, this, this);
    // A station database opens as a graph of its readings: by its name or by its content.
    fileCommands_->addOpenableKind(
        {StationDatabaseFilter(), QStringLiteral("a station database (.sqlite)"),
         [](const QString& path) { return station::LooksLikeStationDatabase(path); },
         [this](const QString& path) -> QWidget* {
             // Each opened station database becomes a graph window in the MDI area, made with a
             // fresh graph context.
             return OpenStationGraph(*MDIClient, graphContext(), dialogs_, path, this);
         }});

    // The tool bar must follow the menus because its buttons take the actions that buildMenus
    // creates. bindSession needs those actions and the status bar in place.
    buildMenus();
    buildToolBar();
    buildStatusBar();
    buildTimers();
    bindSession();
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // The windows go before the session whose state they show.
    session_->stopPolling();
    // Polling stops first so that no tick reaches a window while the windows are being destroyed.
    const QList<QMdiSubWindow*> children = MDIClient->subWindowList();
    for (QMdiSubWindow* child : children) {
        if (auto* graph = qobject_cast<TfrmGraph*>(child->widget())) {
            // Each graph window's policy is cleared before the windows go.
            graph->setPolicy(nullptr);
        }
    }
    // session_ is a QObject child of this frame and would be deleted only after this body returns.
    // Deleting the MDI area here destroys the child windows while the session still exists.
    delete MDIClient;
}

ProgramState TfrmMain::state() {
    SessionState& session = session_->state();
    DataLoggerController::State& logger = dataLogger_->state();
    // Built anew on each call from the parts' current owners: the session's state, the real-time
    // recorder, the shared marks and the data logger's state.
    return ProgramState{session.link,      session.connection,      session.panel,
                        session.maxMin,    realTime_->recorder(),   marks_,
                        logger.dataLogger, logger.DataLoggerUnsaved};
}

GraphContext TfrmMain::graphContext() {
    GraphContext context;
    context.dialogs = &dialogs_;
    context.paths = paths_;
    // Every context points at the one marks_, so every graph window shares the same mark tool and
    // numbering.
    context.marks = &marks_;
    context.saveGraph = [this](TfrmGraph& graph) {
        // Saving goes through SaveGraph with the graph's chart and the program folder, parented to
        // the frame.
        return SaveGraph(graph.chart(), dialogs_, paths_.programFolder, this);
    };
    return context;
}

TfrmGraph* TfrmMain::CreateGraphWindow(const QString& caption) {
    // The window's role is derived from its caption by GraphRoleOf.
    return TfrmGraph::CreateGraphWindow(*MDIClient, graphContext(), GraphRoleOf(caption), caption);
}

void TfrmMain::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    File1 = addMenu(bar, "File1", QStringLiteral("&File"));
    Open1 = addItem(File1, "Open1", QStringLiteral("&Open"));
    Save1 = addItem(File1, "Save1", QStringLiteral("&Save"));
    ExportPicture1 = addItem(File1, "ExportPicture1", QStringLiteral("Export P&icture"));
    Print1 = addItem(File1, "Print1", QStringLiteral("&Print"));
    PrinterSetup1 = addItem(File1, "PrinterSetup1", QStringLiteral("&Printer Setup"));
    File1->addSeparator();
    Exit1 = addItem(File1, "Exit1", QStringLiteral("E&xit"));

    RealTime1 = addMenu(bar, "RealTime1", QStringLiteral("Real Time"));
    Run1 = addItem(RealTime1, "Run1", QStringLiteral("Run"));
    Stop1 = addItem(RealTime1, "Stop1", QStringLiteral("Stop"));
    // Run and Stop start disabled; applyCommandStates enables them once the session reports its
    // command states.
    Run1->setEnabled(false);
    Stop1->setEnabled(false);

    DataLogger1 = addMenu(bar, "DataLogger1", QStringLiteral("&Data Logger"));
    LoadData1 = addItem(DataLogger1, "LoadData1", QStringLiteral("Load Data"));
    EraseMemory1 = addItem(DataLogger1, "EraseMemory1", QStringLiteral("Erase Memory"));
    Setup1 = addItem(DataLogger1, "Setup1", QStringLiteral("Setup"));

    View1 = addMenu(bar, "View1", QStringLiteral("&View"));
    ControlPanel1 = addItem(View1, "ControlPanel1", QStringLiteral("&Control Panel"));
    RealTimeGraph1 = addItem(View1, "RealTimeGraph1", QStringLiteral("Real Time &Graph"));
    // Both view items start checked. bindSession keeps them in step with whether the control panel
    // and the real-time window are open.
    for (QAction* a : {ControlPanel1, RealTimeGraph1}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    Window1 = addMenu(bar, "Window1", QStringLiteral("&Window"));
    Tile1 = addItem(Window1, "Tile1", QStringLiteral("&Tile"));
    Cascade1 = addItem(Window1, "Cascade1", QStringLiteral("&Cascade"));
    // The window list is rebuilt each time the menu opens, so it always matches the open child
    // windows.
    connect(Window1, &QMenu::aboutToShow, this, &TfrmMain::fillWindowMenu);

    Help1 = addMenu(bar, "Help1", QStringLiteral("&Help"));
    Contents1 = addItem(Help1, "Contents1", QStringLiteral("&Contents"));
    About1 = addItem(Help1, "About1", QStringLiteral("&About"));

    // LEQ is a bare action on the menu bar, with no menu beneath it.
    LEQ1 = bar->addAction(QStringLiteral("LEQ"));
    LEQ1->setObjectName(QStringLiteral("LEQ1"));

    // Graphing a table has a tool button only.
    OutputToGraph1 = new QAction(QStringLiteral("Output Tabular to graph"), this);
    OutputToGraph1->setObjectName(QStringLiteral("OutputToGraph1"));
    // Starts disabled; only the session's command states turn it on.
    OutputToGraph1->setEnabled(false);

    connect(Open1, &QAction::triggered, this, &TfrmMain::Open1Click);
    connect(Save1, &QAction::triggered, this, &TfrmMain::Save1Click);
    connect(ExportPicture1, &QAction::triggered, this, &TfrmMain::ExportPicture1Click);
    connect(Print1, &QAction::triggered, this, &TfrmMain::Print1Click);
    connect(PrinterSetup1, &QAction::triggered, this, &TfrmMain::PrinterSetup1Click);
    connect(Exit1, &QAction::triggered, this, &TfrmMain::Exit1Click);
    connect(Run1, &QAction::triggered, this, &TfrmMain::Run1Click);
    connect(Stop1, &QAction::triggered, this, &TfrmMain::Stop1Click);
    connect(LoadData1, &QAction::triggered, this, &TfrmMain::LoadData1Click);
    connect(EraseMemory1, &QAction::triggered, this, &TfrmMain::EraseMemory1Click);
    connect(Setup1, &QAction::triggered, this, &TfrmMain::Setup1Click);
    connect(ControlPanel1, &QAction::triggered, this, &TfrmMain::ControlPanel1Click);
    connect(RealTimeGraph1, &QAction::triggered, this, &TfrmMain::RealTimeGraph1Click);
    connect(Tile1, &QAction::triggered, this, &TfrmMain::Tile1Click);
    connect(Cascade1, &QAction::triggered, this, &TfrmMain::Cascade1Click);
    connect(Contents1, &QAction::triggered, this, &TfrmMain::Contents1Click);
    connect(About1, &QAction::triggered, this, &TfrmMain::About1Click);
    connect(LEQ1, &QAction::triggered, this, &TfrmMain::LEQ1Click);
    connect(OutputToGraph1, &QAction::triggered, this, &TfrmMain::btnOutputToGraphClick);
}

// The buttons sit at fixed places inside the strip, with no layout. Each is kButtonSize square,
// vertically centred on the bar.
QToolButton* TfrmMain::addToolButton(const char* name, int left, QAction* action) {
    auto* button = new QToolButton(toolButtonStrip_);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    // The button is the action's: it triggers it, follows its enabled state and shows its
    // picture and hint.
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(kIconSize, kIconSize));
    // For example, a left of 70 gives the rectangle (70, 2, 31, 31).
    button->setGeometry(left, (kToolBarHeight - kButtonSize) / 2, kButtonSize, kButtonSize);
    return button;
}

void TfrmMain::buildToolBar() {
    Panel1 = new QToolBar(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMovable(false);
    Panel1->setFloatable(false);
    Panel1->setFixedHeight(kToolBarHeight);
    Panel1->setContextMenuPolicy(Qt::PreventContextMenu);
    // Zero margins and spacing let the strip start at the bar's left edge, so the button positions
    // are absolute.
    Panel1->layout()->setContentsMargins(0, 0, 0, 0);
    Panel1->layout()->setSpacing(0);
    addToolBar(Qt::TopToolBarArea, Panel1);

    // The buttons keep their places on the bar, as the user knows them.
    toolButtonStrip_ = new QWidget(Panel1);
    toolButtonStrip_->setObjectName(QStringLiteral("Panel1Buttons"));
    // The strip is 235 + 31 + 4 = 270 pixels wide: the last button starts at 235, plus its width
    // and a 4-pixel margin.
    toolButtonStrip_->setFixedSize(235 + kButtonSize + 4, kToolBarHeight);
    Panel1->addWidget(toolButtonStrip_);

    // The button hints and pictures; the menu shows the captions without pictures.
    const struct {
        QAction* action;
        QString hint;
        QIcon icon;
    } looks[] = {
        {Open1, QStringLiteral("Open File"), toolIcon("document-open", "open.svg")},
        {Save1, QStringLiteral("Save to file"), toolIcon("document-save", "save.svg")},
        {Print1, QStringLiteral("Print"), toolIcon("document-print", "print.svg")},
        {LoadData1, QStringLiteral("Data Logger"),
         toolIcon("kor57-data-logger", "data-logger.svg")},
        {OutputToGraph1, QStringLiteral("Output Tabular to graph"),
         toolIcon("kor57-output-to-graph", "output-to-graph.svg")},
        {Run1, QStringLiteral("Start Graphing Real Time Data"),
         toolIcon("media-playback-start", "run.svg")},
        {Stop1, QStringLiteral("Stop Graphing Real Time Data"),
         toolIcon("media-playback-stop", "stop.svg")},
        {Contents1, QStringLiteral("Help"), toolIcon("help-contents", "help.svg")},
    };
    for (const auto& look : looks) {
        look.action->setToolTip(look.hint);
        look.action->setIcon(look.icon);
        // The pictures appear on the tool buttons only, never beside the menu captions.
        look.action->setIconVisibleInMenu(false);
    }

    // The left edges must stay inside the strip's fixed width set above.
    SpeedButton1 = addToolButton("SpeedButton1", 4, Open1);
    SpeedButton2 = addToolButton("SpeedButton2", 37, Save1);
    btnPrint = addToolButton("btnPrint", 70, Print1);
    btnDataLogger = addToolButton("btnDataLogger", 102, LoadData1);
    btnOutputToGraph = addToolButton("btnOutputToGraph", 135, OutputToGraph1);
    btnRun = addToolButton("btnRun", 169, Run1);
    btnStop = addToolButton("btnStop", 202, Stop1);
    SpeedButton8 = addToolButton("SpeedButton8", 235, Contents1);
}

void TfrmMain::buildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    // Three fixed panels; statusText and setStatusText index them 0 to 2.
    const int widths[3] = {100, 150, 50};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(StatusBar1);
        label->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        label->setFixedWidth(widths[i]);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(label);
        StatusPanels[i] = label;
    }
    // What the program has to say beyond the connection: where a file was saved, why no meter
    // answered. It stays until the next message replaces it.
    StatusMessage = new QLabel(StatusBar1);
    StatusMessage->setObjectName(QStringLiteral("StatusBar1Message"));
    // The text can be selected and copied, for example a saved file's path.
    StatusMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A stretch of 1 gives the message all the width the three fixed panels leave.
    StatusBar1->addWidget(StatusMessage, 1);
}

void TfrmMain::showStatusMessage(const QString& text) {
    StatusMessage->setText(text);
    StatusMessage->setToolTip(text);
}

QString TfrmMain::statusMessage() const {
    return StatusMessage->text();
}

void TfrmMain::buildTimers() {
    // The timers belong to the session; the frame keeps only pointers to them.
    MainTimer = session_->MainTimer;
    MaxMinTimer = session_->MaxMinTimer;
    // The LEQ timer belongs to the LEQ window's run.
}

void TfrmMain::bindSession() {
    connect(session_, &MeterSession::commandStatesChanged, this, &TfrmMain::applyCommandStates);
    connect(session_, &MeterSession::connectionChanged, this, &TfrmMain::connectionChanged);
    // Shown after the tick that found it, not inside it, so that the message box does not hold
    // the tick (and an operation waiting for it) while it is open.
    connect(
        session_, &MeterSession::meterProblem, this,
        [this](const QString& text) {
            dialogs_.message(QStringLiteral("KOR57 cannot open the meter on USB: %1").arg(text));
        },
        Qt::QueuedConnection);
    connect(session_, &MeterSession::noMeterAnswered, this,
            [this] { showStatusMessage(NoMeterHint()); });
    // The View items track the windows, so closing a window by its own close box unchecks its
    // item.
    connect(panels_, &PanelController::panelOpenChanged, ControlPanel1, &QAction::setChecked);
    connect(realTime_, &RealTimeController::windowOpenChanged, RealTimeGraph1,
            &QAction::setChecked);
    // Graphing a table is offered only while a table window is active; the control panel and
    // graph windows withdraw it.
    connect(MDIClient, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // When no sub-window is active the signal carries null, and the flag is then left as it
        // was.
        if (sub != nullptr) {
            // A widget without the "tableWindow" property yields an invalid QVariant, and toBool
            // gives false.
            session_->setTableWindowActive(sub->widget() != nullptr &&
                                           sub->widget()->property("tableWindow").toBool());
        }
    });
}

void TfrmMain::FormCreate() {
    RealTimeRecorder& recorder = realTime_->recorder();
    // The stored rate is a double and the recorder takes a float. closeEvent writes it back.
    recorder.setRealTimeRate(static_cast<float>(readRealTimeRate(settings_)));
    // Every recording keeps a journal in temp/, so that a crash does not take it.
    recorder.setJournalFolder(paths_.tempFolder());
}

void TfrmMain::setStartRecording(int samples, std::optional<double> rate) {
    realTime_->StartRecordingOnConnection(samples, rate);
}

void TfrmMain::RecoverInterruptedRecordings() {
    realTime_->RecoverInterruptedRecordings(paths_.tempFolder());
}

QString TfrmMain::statusText(int panel) const {
    // A panel outside 0 to 2 gives an empty string; for example, statusText(3) returns "".
    return panel >= 0 && panel < 3 ? StatusPanels[panel]->text() : QString();
}

void TfrmMain::setStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < 3) {
        // Out-of-range panels are ignored, with no error.
        StatusPanels[panel]->setText(text);
    }
}

QMdiSubWindow* TfrmMain::addChildWindow(QWidget* widget) {
    QMdiSubWindow* sub = MDIClient->addSubWindow(widget);
    // A sub-window added after the MDI area is visible stays hidden until it is shown.
    sub->show();
    return sub;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example a restore after minimising.
    // firstShowDone_ limits FormShow to the first show the program itself causes.
    if (!firstShowDone_ && !event->spontaneous()) {
        firstShowDone_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    const bool connected = session_->state().connection.MeterConnected;
    panels_->openAtStartUp();
    setStatusText(0, QString());
    // At start the disconnected text is OffConnectionText; connectionChanged uses NoConnectionText
    // instead.
    setStatusText(1, connected ? OnConnectionText : OffConnectionText);
    DataLogger1->menuAction()->setVisible(true);
    btnDataLogger->setVisible(true);
    // Gives the windows opened so far time to settle before the meter is probed.
    Delay(session_->clock(), 500);
    // Polling starts only after the control panel has opened and the delay has passed.
    session_->startPolling();
    if (splash_) {
        splash_->close();
    }
    realTime_->CreateRealTimeWindow();
    // The real-time window is placed only when a control panel exists.
    if (controlPanel() != nullptr) {
        const int panelWidth = panels_->frameWidth();
        // The real-time window fills the space right of the panel, at least 200 by 200. For
        // example, with a 1000-pixel frame and a 300-pixel panel the width is max(200, 1000 - 300
        // - 5) = 695. With a 700-pixel frame, a 36-pixel tool bar and a 20-pixel status bar the
        // height is 700 - 36 - 20 - 40 = 604.
        realTime_->PlaceBesideControlPanel(
            QRect(panelWidth, 0, std::max(200, width() - panelWidth - 5),
                  std::max(200, height() - Panel1->height() - StatusBar1->height() - 40)));
    }
    // Setup stays in the Data Logger menu only if setSetupMenuShown(true) was called before the
    // first show.
    Setup1->setVisible(setupMenuShown_);
    panels_->showStartUpState();
    // The question about interrupted recordings comes once the frame is on the screen.
    QTimer::singleShot(0, this, &TfrmMain::RecoverInterruptedRecordings);
}

TfrmPanel* TfrmMain::controlPanel() const {
    return panels_->panel();
}

void TfrmMain::applyCommandStates(const CommandStates& states) {
    // The tool buttons follow these actions through setDefaultAction, so one call sets both the
    // menu item and the button.
    Run1->setEnabled(states.run);
    Stop1->setEnabled(states.stop);
    LoadData1->setEnabled(states.dataLogger);
    // The whole Data Logger menu is disabled along with Load Data.
    DataLogger1->menuAction()->setEnabled(states.dataLogger);
    LEQ1->setEnabled(states.leq);
    OutputToGraph1->setEnabled(states.outputToGraph);
}

void TfrmMain::connectionChanged(bool connected) {
    setStatusText(0, QString());
    setStatusText(1, connected ? OnConnectionText : NoConnectionText);
    // A connection shows the data logger menu and button. Losing the connection does not hide them
    // here.
    if (connected) {
        DataLogger1->menuAction()->setVisible(true);
        btnDataLogger->setVisible(true);
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Every child window is asked before any of them closes: a graph with unsaved data asks
    // whether to save it, and a refusal keeps the program open with all its windows, the
    // control panel and a running recording included.
    const QList<QMdiSubWindow*> children = MDIClient->subWindowList();
    // The first pass only asks. A single refusal ignores the close before any window has closed.
    for (QMdiSubWindow* child : children) {
        if (auto* query = dynamic_cast<CloseQuery*>(child->widget());
            query != nullptr && !query->queryClose()) {
            event->ignore();
            return;
        }
    }
    for (QMdiSubWindow* child : children) {
        if (auto* query = dynamic_cast<CloseQuery*>(child->widget())) {
            // After agreeing, each window is told that its close is agreed, then closed. A window
            // can still refuse at close(); the frame then stays open, and the windows closed
            // before it stay closed.
            query->closeAgreed();
        }
        if (!child->close()) {
            event->ignore();
            return;
        }
    }
    // The real-time rate is stored, and polling stops, only once every child window has closed.
    writeRealTimeRate(settings_, static_cast<double>(realTime_->recorder().RealTimeRate()));
    session_->stopPolling();
    event->accept();
}

void TfrmMain::fillWindowMenu() {
    for (QAction* action : windowListActions_) {
        Window1->removeAction(action);
        // The old entries are removed from the menu and deleted through the event loop rather than
        // at once.
        action->deleteLater();
    }
    windowListActions_.clear();
    const QList<QMdiSubWindow*> children = MDIClient->subWindowList();
    if (children.isEmpty()) {
        return;
    }
    // A separator leads the list, and it is itself removed on the next rebuild.
    windowListActions_ << Window1->addSeparator();
    int number = 1;
    for (QMdiSubWindow* child : children) {
        QAction* action =
            Window1->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
        action->setCheckable(true);
        action->setChecked(child == MDIClient->activeSubWindow());
        // QPointer goes null if the window is destroyed while the menu entry still exists, and the
        // entry then does nothing.
        connect(action, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(child)] {
            if (!sub) {
                return;
            }
            // The control panel's window is restored through its controller instead of being
            // activated here.
            if (panels_->holds(sub)) {
                panels_->restore();
                return;
            }
            // A minimised window is shown at normal size before it is activated.
            if (sub->isMinimized()) {
                sub->showNormal();
            }
            MDIClient->setActiveSubWindow(sub);
        });
        windowListActions_ << action;
    }
}

// --- File ----------------------------------------------------------------------------------

void TfrmMain::Open1Click() {
    TfrmOpenSave choice(TfrmOpenSave::Purpose::Open, this);
    // Any other result, a cancelled dialog among them, opens nothing. The results of the open
    // calls are not used.
    switch (dialogs_.exec(choice)) {
    case TfrmOpenSave::CollectionFileResult:
        (void)dataLogger_->OpenCollectionFile();
        break;
    case TfrmOpenSave::SingleFileResult:
        (void)fileCommands_->OpenSingleDataFile();
        break;
    default:
        break;
    }
}

void TfrmMain::Save1Click() {
    QMdiSubWindow* active = MDIClient->activeSubWindow();
    if (active == nullptr) {
        return;
    }
    // The control panel has nothing to save.
    (void)SaveWindow(active->widget());
}

bool TfrmMain::SaveWindow(QWidget* window) {
    // A null window fails every cast and returns false. The checks run in order: table, LEQ table,
    // then graph.
    if (auto* list = qobject_cast<TfrmList*>(window)) {
        return fileCommands_->SaveTable(*list);
    }
    // The LEQ table exports as any table does.
    if (auto* leq = qobject_cast<TfrmLEQ*>(window)) {
        return ExportGrid(leq->table(), dialogs_, paths_.programFolder, this);
    }
    auto* graph = qobject_cast<TfrmGraph*>(window);
    // Any other window, the control panel among them, saves nothing and gives false.
    return graph != nullptr && graph->Save();
}

void TfrmMain::ExportPicture1Click() {
    // A picture of the active graph window's chart as it shows.
    QMdiSubWindow* active = MDIClient->activeSubWindow();
    // The command works only on a graph window; any other active window gets the message below.
    auto* graph = active != nullptr ? qobject_cast<TfrmGraph*>(active->widget()) : nullptr;
    if (graph == nullptr) {
        dialogs_.message(QStringLiteral("Export Picture works on a graph window: activate one."));
        return;
    }
    (void)ExportGraphPicture(*graph, dialogs_, paths_.programFolder);
}

void TfrmMain::Print1Click() {
    // Graph windows and table windows print; the control panel and other windows do not.
    QMdiSubWindow* active = MDIClient->activeSubWindow();
    // The print controller receives null when no window is active.
    print_->btnPrintClick(active != nullptr ? active->widget() : nullptr);
}

void TfrmMain::PrinterSetup1Click() {
    print_->PrinterSetup1Click();
}

void TfrmMain::Exit1Click() {
    // Leaves through the normal close, so that every window can keep unsaved data and the
    // real-time interval is stored.
    close();
}

// --- Real Time -----------------------------------------------------------------------------

void TfrmMain::Run1Click() {
    realTime_->btnRunClick();
}

void TfrmMain::Stop1Click() {
    realTime_->btnStopClick();
}

// --- Data Logger ---------------------------------------------------------------------------

void TfrmMain::LoadData1Click() {
    dataLogger_->LoadData1Click();
}

void TfrmMain::EraseMemory1Click() {
    loggerSetup_->EraseMemory1Click();
}

void TfrmMain::Setup1Click() {
    loggerSetup_->Setup1Click();
}

// --- View ----------------------------------------------------------------------------------

void TfrmMain::ControlPanel1Click() {
    panels_->ControlPanel1Click();
}

void TfrmMain::RealTimeGraph1Click() {
    realTime_->RealTimeGraph1Click();
}

// --- Window --------------------------------------------------------------------------------

void TfrmMain::Tile1Click() {
    TileKeepingFixedSizes(*MDIClient);
}

void TfrmMain::Cascade1Click() {
    CascadeKeepingFixedSizes(*MDIClient);
}

// --- Help ----------------------------------------------------------------------------------

void TfrmMain::Contents1Click() {
    // The program shows its help page itself, so that help needs no browser.
    if (!windows_.help) {
        // The opener is looked up on each link through this frame, so a setUrlOpener call made
        // after the help window exists still takes effect. The window is made once and kept
        // through the QPointer.
        windows_.help = new HelpWindow([this](const QUrl& url) { return openUrl_(url); }, this);
    }
    const QString page = paths_.helpFile();
    // On failure the path is shown with the platform's separators.
    if (!windows_.help->showPage(page)) {
        dialogs_.message(
            QStringLiteral("The help page %1 cannot be read.").arg(QDir::toNativeSeparators(page)));
    }
}

void TfrmMain::About1Click() {
    if (!windows_.about) {
        windows_.about = new TfrmAbout(this);
    }
    // The OK button is shown before each run of the dialog.
    windows_.about->OKButton->show();
    // Runs the About dialog through the dialogs service.
    dialogs_.exec(*windows_.about);
    // The About window is freed once closed.
    delete windows_.about.data();
}

// --- LEQ and tables ------------------------------------------------------------------------

void TfrmMain::LEQ1Click() {
    leq_->LEQ1Click();
}

void TfrmMain::btnOutputToGraphClick() {
    // With no active child window nothing happens. The active window's widget goes to the file
    // commands, and their result is not used.
    if (QMdiSubWindow* active = MDIClient->activeSubWindow()) {
        (void)fileCommands_->OutputToGraph(active->widget());
    }
}

// --- Timers --------------------------------------------------------------------------------

void TfrmMain::MainTimerTimer() {
    // The frame only forwards the tick to the session, which does the polling.
    session_->MainTimerTimer();
}

} // namespace kor57
