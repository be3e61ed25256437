/*
 * The main MDI window. It builds the menus, a tool bar of fixed-place buttons with painted icons,
 * a three-panel status bar and three timers, and ties each of them to a handler. The shared state_
 * is passed to free functions that do the work. Each MainTimer tick polls the device, and the
 * event it returns switches the status texts, the panel's no-connection sign and the command
 * buttons. Live replies are decoded into the panel state; that state starts or stops MaxMinTimer
 * and feeds one sample to the real-time controller. The control panel is made on the first show,
 * not in the constructor. Closing asks every child window before any of them closes.
 */
#include "app/main_window.h"

#include "chart/chart_view.h"
#include "files/save_graph_dialog.h"
#include "graph/graph_window.h"
#include "link/command_exchange.h"
#include "platform/close_query.h"
#include "platform/drawn_icon_widget.h"
#include "realtime/real_time_controller_widget.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QUrl>

namespace kor57 {

namespace {

// Tool bar 36 high and buttons 31 square, so each button sits (36 - 31) / 2 = 2 pixels below the
// bar's top.
constexpr int kIconSize = 24;
constexpr int kToolBarHeight = 36;
constexpr int kButtonSize = 31;

// Tool button pictures, drawn once at 24 x 24. Qt greys them out for disabled buttons.
template <typename Draw> QIcon drawIcon(Draw draw) {
    return DrawnIcon(kIconSize, draw);
}

const QColor kOutline(50, 50, 50);

QIcon openIcon() {
    return drawIcon([](QPainter& p) {
        // The .5 coordinates centre the 1-pixel outlines on pixel rows and columns.
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(230, 180, 60));
        p.drawPolygon(QPolygonF(
            {{2.5, 5.5}, {9.5, 5.5}, {11.5, 7.5}, {19.5, 7.5}, {19.5, 19.5}, {2.5, 19.5}}));
        p.setBrush(QColor(250, 215, 100));
        p.drawPolygon(QPolygonF({{5.5, 10.5}, {22.5, 10.5}, {19.5, 19.5}, {2.5, 19.5}}));
    });
}

QIcon saveIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(60, 100, 190));
        p.drawPolygon(QPolygonF({{3.5, 3.5}, {18.5, 3.5}, {20.5, 5.5}, {20.5, 20.5}, {3.5, 20.5}}));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 3.5, 11, 7));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(7.5, 14.5, 9, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 100, 190));
        // An outlined blue bar drawn over the white label.
        p.drawRect(QRectF(13, 4.5, 3, 5));
    });
}

QIcon printIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 2.5, 11, 8));
        p.setBrush(QColor(150, 150, 155));
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 14.5, 11, 7));
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.drawLine(QPointF(8.5, 17.5), QPointF(15.5, 17.5));
        p.drawLine(QPointF(8.5, 19.5), QPointF(13.5, 19.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 200, 60));
        // A small green dot on the printer body, drawn without an outline.
        p.drawEllipse(QRectF(17.5, 11, 2.5, 2.5));
    });
}

QIcon dataLoggerIcon() {
    // The meter with an arrow: download its memory.
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(190, 190, 195));
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 19), 2, 2);
        p.setBrush(QColor(170, 220, 150));
        p.drawRect(QRectF(4.5, 4.5, 7, 5));
        p.setBrush(QColor(90, 90, 90));
        // Two rows of three small keys, 2.5 pixels apart, below the display.
        for (int i = 0; i < 3; ++i) {
            p.drawRect(QRectF(4.5 + i * 2.5, 12.5, 1.5, 1.5));
            p.drawRect(QRectF(4.5 + i * 2.5, 15.5, 1.5, 1.5));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 150, 40));
        // A downward arrow from y 6 to its point at y 20, beside the meter.
        p.drawPolygon(
            QPolygonF({{16, 6}, {20, 6}, {20, 13}, {23, 13}, {18, 20}, {13, 13}, {16, 13}}));
    });
}

QIcon outputToGraphIcon() {
    // A table turned into a curve.
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 12, 12));
        p.setPen(QPen(QColor(140, 140, 140), 1));
        // Two row lines and one column line split the small table into three rows and two columns.
        for (double y : {5.5, 9.5}) {
            p.drawLine(QPointF(1.5, y), QPointF(13.5, y));
        }
        p.drawLine(QPointF(6.5, 1.5), QPointF(6.5, 13.5));
        p.setPen(QPen(kOutline, 1));
        p.setBrush(Qt::white);
        // The curve's frame overlaps the table's lower right corner.
        p.drawRect(QRectF(8.5, 10.5, 14, 11));
        p.setPen(QPen(QColor(210, 30, 30), 1.5));
        p.drawPolyline(QPolygonF({{9.5, 19}, {12.5, 14}, {15.5, 17}, {18.5, 12.5}, {21.5, 15}}));
    });
}

QIcon runIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(20, 100, 20), 1));
        p.setBrush(QColor(40, 170, 50));
        p.drawPolygon(QPolygonF({{6.5, 3.5}, {20.5, 12}, {6.5, 20.5}}));
    });
}

QIcon stopIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(120, 20, 20), 1));
        p.setBrush(QColor(210, 40, 40));
        p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 1.5, 1.5);
    });
}

QIcon helpIcon() {
    return drawIcon([](QPainter& p) {
        p.setPen(QPen(QColor(20, 50, 140), 1));
        p.setBrush(QColor(50, 100, 210));
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        QFont font;
        font.setBold(true);
        font.setPixelSize(15);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(2.5, 2.5, 19, 19), Qt::AlignCenter, QStringLiteral("?"));
    });
}

// Object names let each action and menu be found by name with findChild.
QAction* addItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

QMenu* addMenu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    // The menu's entry in the bar is named apart from the menu, for example "File1Item" for
    // "File1".
    menu->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
    return menu;
}

} // namespace

// openUrl_ wraps QDesktopServices by default, and Contents1Click opens the help page only through
// it.
TfrmMain::TfrmMain(MeterDevice& device, Clock& clock, UserDialogs& dialogs, SettingsStore& settings,
                   ProgramPaths paths, QWidget* parent)
    : QMainWindow(parent), device_(device), clock_(clock), dialogs_(dialogs), settings_(settings),
      paths_(std::move(paths)), state_(clock),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("KOR57"));
    // realTime_ is made before the two callbacks, which call into it through this.
    realTime_ = new RealTimeController(*this);
    sampleSink_ = [this](int tenths) { realTime_->AppendRealTimeSample(tenths); };
    clearButtonSwitch_ = [this](bool enabled) { realTime_->setClearEnabled(enabled); };

    // The MDI client fills the frame edge to edge: no border, no scroll bars.
    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName(QStringLiteral("MDIClient"));
    MDIClient->setFrameShape(QFrame::NoFrame);
    MDIClient->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MDIClient->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(MDIClient);

    // FormCreate runs last, once every widget and timer exists.
    buildMenus();
    buildToolBar();
    buildStatusBar();
    buildTimers();
    FormCreate();
}

// The child widgets, timers and actions have this window as an ancestor, so Qt deletes them.
TfrmMain::~TfrmMain() = default;

void TfrmMain::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    File1 = addMenu(bar, "File1", QStringLiteral("&File"));
    Open1 = addItem(File1, "Open1", QStringLiteral("&Open"));
    Save1 = addItem(File1, "Save1", QStringLiteral("&Save"));
    Print1 = addItem(File1, "Print1", QStringLiteral("&Print"));
    PrinterSetup1 = addItem(File1, "PrinterSetup1", QStringLiteral("&Printer Setup"));
    File1->addSeparator();
    Exit1 = addItem(File1, "Exit1", QStringLiteral("E&xit"));

    RealTime1 = addMenu(bar, "RealTime1", QStringLiteral("Real Time"));
    Run1 = addItem(RealTime1, "Run1", QStringLiteral("Run"));
    Stop1 = addItem(RealTime1, "Stop1", QStringLiteral("Stop"));
    // Run and Stop stay off until applyCommandStates enables them on a connection.
    Run1->setEnabled(false);
    Stop1->setEnabled(false);

    DataLogger1 = addMenu(bar, "DataLogger1", QStringLiteral("&Data Logger"));
    LoadData1 = addItem(DataLogger1, "LoadData1", QStringLiteral("Load Data"));
    EraseMemory1 = addItem(DataLogger1, "EraseMemory1", QStringLiteral("Erase Memory"));
    Setup1 = addItem(DataLogger1, "Setup1", QStringLiteral("Setup"));

    View1 = addMenu(bar, "View1", QStringLiteral("&View"));
    ControlPanel1 = addItem(View1, "ControlPanel1", QStringLiteral("&Control Panel"));
    RealTimeGraph1 = addItem(View1, "RealTimeGraph1", QStringLiteral("Real Time &Graph"));
    // Both start checked; the control panel and the real-time graph are opened at the first show.
    for (QAction* a : {ControlPanel1, RealTimeGraph1}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    Window1 = addMenu(bar, "Window1", QStringLiteral("&Window"));
    Tile1 = addItem(Window1, "Tile1", QStringLiteral("&Tile"));
    Cascade1 = addItem(Window1, "Cascade1", QStringLiteral("&Cascade"));
    // The list of windows is rebuilt each time the Window menu is about to open.
    connect(Window1, &QMenu::aboutToShow, this, &TfrmMain::fillWindowMenu);

    Help1 = addMenu(bar, "Help1", QStringLiteral("&Help"));
    Contents1 = addItem(Help1, "Contents1", QStringLiteral("&Contents"));
    About1 = addItem(Help1, "About1", QStringLiteral("&About"));

    // LEQ is an action placed directly on the menu bar, with no menu of its own.
    LEQ1 = bar->addAction(QStringLiteral("LEQ"));
    LEQ1->setObjectName(QStringLiteral("LEQ1"));

    connect(Open1, &QAction::triggered, this, &TfrmMain::Open1Click);
    connect(Save1, &QAction::triggered, this, &TfrmMain::Save1Click);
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
}

QToolButton* TfrmMain::addToolButton(const char* name, int left, const QString& hint,
                                     const QIcon& icon, bool enabled) {
    // Buttons are placed by absolute geometry inside the strip, not by the tool bar's layout.
    auto* button = new QToolButton(toolButtonStrip_);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setGeometry(left, (kToolBarHeight - kButtonSize) / 2, kButtonSize, kButtonSize);
    button->setEnabled(enabled);
    return button;
}

void TfrmMain::buildToolBar() {
    Panel1 = new QToolBar(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setMovable(false);
    Panel1->setFloatable(false);
    Panel1->setFixedHeight(kToolBarHeight);
    Panel1->setContextMenuPolicy(Qt::PreventContextMenu);
    Panel1->layout()->setContentsMargins(0, 0, 0, 0);
    Panel1->layout()->setSpacing(0);
    addToolBar(Qt::TopToolBarArea, Panel1);

    // The buttons keep their places on the bar, as the user knows them.
    toolButtonStrip_ = new QWidget(Panel1);
    toolButtonStrip_->setObjectName(QStringLiteral("Panel1Buttons"));
    // 235 + 31 + 4 = 270 pixels wide: the last button starts at 235, and 4 pixels of margin follow
    // it.
    toolButtonStrip_->setFixedSize(235 + kButtonSize + 4, kToolBarHeight);
    Panel1->addWidget(toolButtonStrip_);

    SpeedButton1 = addToolButton("SpeedButton1", 4, QStringLiteral("Open File"), openIcon(), true);
    SpeedButton2 =
        addToolButton("SpeedButton2", 37, QStringLiteral("Save to file"), saveIcon(), true);
    btnPrint = addToolButton("btnPrint", 70, QStringLiteral("Print"), printIcon(), true);
    btnDataLogger =
        addToolButton("btnDataLogger", 102, QStringLiteral("Data Logger"), dataLoggerIcon(), true);
    // Graphing a table starts disabled; the control panel's activation also turns it off.
    btnOutputToGraph =
        addToolButton("btnOutputToGraph", 135, QStringLiteral("Output Tabular to graph"),
                      outputToGraphIcon(), false);
    // Run and Stop start disabled like their menu items, and applyCommandStates sets both
    // together.
    btnRun = addToolButton("btnRun", 169, QStringLiteral("Start Graphing Real Time Data"),
                           runIcon(), false);
    btnStop = addToolButton("btnStop", 202, QStringLiteral("Stop Graphing Real Time Data"),
                            stopIcon(), false);
    SpeedButton8 = addToolButton("SpeedButton8", 235, QStringLiteral("Help"), helpIcon(), true);

    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmMain::Open1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TfrmMain::Save1Click);
    connect(btnPrint, &QToolButton::clicked, this, &TfrmMain::Print1Click);
    connect(btnDataLogger, &QToolButton::clicked, this, &TfrmMain::LoadData1Click);
    connect(btnOutputToGraph, &QToolButton::clicked, this, &TfrmMain::btnOutputToGraphClick);
    connect(btnRun, &QToolButton::clicked, this, &TfrmMain::Run1Click);
    connect(btnStop, &QToolButton::clicked, this, &TfrmMain::Stop1Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TfrmMain::Contents1Click);
}

void TfrmMain::buildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    const int widths[3] = {100, 150, 50};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(StatusBar1);
        label->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        label->setFixedWidth(widths[i]);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        StatusBar1->addWidget(label);
        // StatusPanels holds exactly three labels. statusText and setStatusText guard the index
        // against that count.
        StatusPanels[i] = label;
    }
}

void TfrmMain::buildTimers() {
    auto makeTimer = [this](const char* name, int intervalMs) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(intervalMs);
        return timer;
    };
    // Polls the meter every 500 ms.
    MainTimer = makeTimer("MainTimer", 500);
    MainTimer->setTimerType(Qt::PreciseTimer); // the recording takes its slots from its ticks
    MaxMinTimer = makeTimer("MaxMinTimer", 500);
    // Ticks every 40 ms, for the LEQ reading.
    LEQTimer = makeTimer("LEQTimer", 40);
    connect(MainTimer, &QTimer::timeout, this, &TfrmMain::MainTimerTimer);
    connect(MaxMinTimer, &QTimer::timeout, this, &TfrmMain::MaxMinTimerTimer);
    connect(LEQTimer, &QTimer::timeout, this, &TfrmMain::LEQTimerTimer);
}

void TfrmMain::FormCreate() {
    // The settings hold the rate as a double and the state holds it as a float. closeEvent writes
    // it back.
    state_.realTime.setRealTimeRate(static_cast<float>(readRealTimeRate(settings_)));
}

QString TfrmMain::statusText(int panel) const {
    // An index outside 0..2 reads as empty text.
    return panel >= 0 && panel < 3 ? StatusPanels[panel]->text() : QString();
}

void TfrmMain::setStatusText(int panel, const QString& text) {
    if (panel >= 0 && panel < 3) {
        StatusPanels[panel]->setText(text);
    }
}

QMdiSubWindow* TfrmMain::addChildWindow(QWidget* widget) {
    QMdiSubWindow* sub = MDIClient->addSubWindow(widget);
    sub->show();
    return sub;
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // firstShowDone_ keeps FormShow to a single call. Spontaneous show events, such as one from
    // the window system restoring the window, never start it.
    if (!firstShowDone_ && !event->spontaneous()) {
        firstShowDone_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    createControlPanel();
    // Until the first tick reports a connection, the panel shows that there is none.
    controlPanel()->setNoConnectionVisible(!state_.connection.MeterConnected);
    setStatusText(0, QString());
    setStatusText(1, state_.connection.MeterConnected ? QStringLiteral("On Connection")
                                                      : QStringLiteral("Off Connection"));
    DataLogger1->menuAction()->setVisible(true);
    btnDataLogger->setVisible(true);
    // Gives the windows opened so far time to settle before the meter is probed.
    Delay(clock_, 500);
    // The first poll happens only after the delay, once the control panel exists.
    MainTimer->start();
    if (splash_) {
        // The splash stays up through the delay and closes only once polling has started.
        splash_->close();
    }
    // The real-time window is made after the control panel so that it can be placed beside it
    // using the panel's width.
    realTime_->CreateRealTimeWindow();
    if (TfrmPanel* panel = controlPanel()) {
        realTime_->PlaceBesideControlPanel(panel->frameWidget()->width());
    }
    // Hides Setup in the Data Logger menu at the first show.
    Setup1->setVisible(false);
    if (TfrmPanel* panel = controlPanel()) {
        // The first show always starts the panel from the start-up state, not from any earlier
        // state.
        state_.panel = StartUpPanelState();
        panel->applyState(state_.panel);
    }
}

TfrmPanel* TfrmMain::controlPanel() const {
    // windows_.panel is a guarded pointer that becomes null when the panel is destroyed. A null
    // pointer casts to null, so callers must check the result.
    return qobject_cast<TfrmPanel*>(windows_.panel.data());
}

void TfrmMain::createControlPanel() {
    // Each key on the panel is sent to the meter through the main command packet.
    auto* panel = new TfrmPanel(dialogs_, [this](char code) {
        return SendKey(device_, state_.link.MainCommandPacket, static_cast<quint8>(code));
    });
    // The panel asks for MaxMinBusy when it needs it, so it always sees the current value.
    panel->setMaxMinBusyCheck([this] { return state_.maxMin.MaxMinBusy; });
    // Closing the panel unchecks View > Control Panel. ControlPanel1Click then makes a new panel.
    connect(panel, &TfrmPanel::panelClosed, this, [this] { ControlPanel1->setChecked(false); });
    // The panel sits without a frame at the MDI area's top left corner.
    QMdiSubWindow* sub = MDIClient->addSubWindow(panel, Qt::FramelessWindowHint);
    // Graphing a table is offered only while a table window is active.
    connect(sub, &QMdiSubWindow::aboutToActivate, this,
            [this] { btnOutputToGraph->setEnabled(false); });
    sub->move(0, 0);
    sub->show();
    windows_.panel = panel;
    ControlPanel1->setChecked(true);
}

void TfrmMain::PausePolling() {
    // Any tick in progress is first allowed to finish, with events processed while waiting; only
    // then is the timer stopped. ResumePolling restarts it.
    WaitForTickToFinish(state_.connection, clock_, [] { QCoreApplication::processEvents(); });
    MainTimer->stop();
}

void TfrmMain::ResumePolling() {
    MainTimer->start();
}

void TfrmMain::applyCommandStates(const MeterCommandStates& states) {
    btnRun->setEnabled(states.runEnabled);
    Run1->setEnabled(states.runEnabled);
    btnStop->setEnabled(states.stopEnabled);
    Stop1->setEnabled(states.stopEnabled);
    btnDataLogger->setEnabled(states.dataLoggerEnabled);
    DataLogger1->menuAction()->setEnabled(states.dataLoggerEnabled);
    // clearEnabled is optional; when it is absent, the Clear button is left as it is.
    if (states.clearEnabled && clearButtonSwitch_) {
        clearButtonSwitch_(*states.clearEnabled);
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Every child window is asked before any of them closes: a graph with unsaved data asks
    // whether to save it, and a refusal keeps the program open with all its windows, the
    // control panel and a running recording included.
    const QList<QMdiSubWindow*> children = MDIClient->subWindowList();
    // The first pass only asks. One refusal ignores the close and leaves every window as it was.
    for (QMdiSubWindow* child : children) {
        if (auto* query = dynamic_cast<CloseQuery*>(child->widget());
            query != nullptr && !query->queryClose()) {
            event->ignore();
            return;
        }
    }
    for (QMdiSubWindow* child : children) {
        if (auto* query = dynamic_cast<CloseQuery*>(child->widget())) {
            // Each window that asked is told that closing was agreed just before its own close.
            query->closeAgreed();
        }
        // A child that still refuses here stops the close, and the windows already closed stay
        // closed.
        if (!child->close()) {
            event->ignore();
            return;
        }
    }
    // The rate is stored only when the close is accepted, after every child window has closed.
    writeRealTimeRate(settings_, static_cast<double>(state_.realTime.RealTimeRate()));
    MainTimer->stop();
    MaxMinTimer->stop();
    LEQTimer->stop();
    event->accept();
}

void TfrmMain::fillWindowMenu() {
    // The entries added the last time the menu opened are removed first; Tile and Cascade stay.
    for (QAction* action : windowListActions_) {
        Window1->removeAction(action);
        action->deleteLater();
    }
    windowListActions_.clear();
    const QList<QMdiSubWindow*> children = MDIClient->subWindowList();
    if (children.isEmpty()) {
        return;
    }
    // The separator is kept in the list too, so the next rebuild removes it.
    windowListActions_ << Window1->addSeparator();
    int number = 1;
    for (QMdiSubWindow* child : children) {
        QAction* action =
            Window1->addAction(QStringLiteral("&%1 %2").arg(number++).arg(child->windowTitle()));
        action->setCheckable(true);
        action->setChecked(child == MDIClient->activeSubWindow());
        // The guarded pointer makes the entry do nothing if its window closed after the menu was
        // built.
        connect(action, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(child)] {
            if (sub) {
                MDIClient->setActiveSubWindow(sub);
            }
        });
        windowListActions_ << action;
    }
}

// --- File ----------------------------------------------------------------------------------

void TfrmMain::Open1Click() {
    // Opening graph, data set and collection files belongs to the file handling.
}

void TfrmMain::Save1Click() {
    // Saving a table window belongs to the file handling.
    if (QMdiSubWindow* active = MDIClient->activeSubWindow()) {
        (void)SaveWindow(active->widget());
    }
}

bool TfrmMain::SaveWindow(QWidget* window) {
    // Only graph windows are saved here; any other window returns false.
    auto* graph = qobject_cast<TfrmGraph*>(window);
    if (graph == nullptr) {
        return false;
    }
    if (graph->role() == GraphRole::DataLogger) {
        // Data logger graphs save through the dataLoggerSave_ hook, and give false while no hook
        // is set.
        return dataLoggerSave_ ? dataLoggerSave_() : false;
    }
    return SaveGraph(graph->chart(), dialogs_, paths_.programFolder, this);
}

// --- chart set-up --------------------------------------------------------------------------

bool TfrmMain::PrepareChart(ChartView& chart, int subsets, float maxY, float minY, DateTime maxX,
                            DateTime minX, int points, QString* error) {
    // On failure the chart is not redrawn, and error carries the reason.
    if (!kor57::PrepareChart(chart.model(), {subsets, maxY, minY, maxX, minX, points},
                             ChartTemplateFile(paths_), error)) {
        return false;
    }
    RedrawChart(chart);
    return true;
}

void TfrmMain::ResetChart(ChartView& chart, int subsets, float maxY, float minY, DateTime maxX,
                          DateTime minX, int points) {
    kor57::ResetChart(chart.model(), {subsets, maxY, minY, maxX, minX, points});
    RedrawChart(chart);
}

void TfrmMain::RedrawChart(ChartView& chart) {
    // The cached image is dropped first and then marked for a repaint.
    chart.resetImage();
    chart.invalidateImage();
}

void TfrmMain::Print1Click() {
    // Printing the active window's table or graph belongs to the printing.
}

void TfrmMain::PrinterSetup1Click() {
    // The printer set-up belongs to the printing.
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
    // Downloading the meter's memory belongs to the data logger.
}

void TfrmMain::EraseMemory1Click() {
    // Erasing the meter's memory belongs to the data logger set-up.
}

void TfrmMain::Setup1Click() {
    // The data logger set-up window belongs to the data logger.
}

// --- View ----------------------------------------------------------------------------------

void TfrmMain::ControlPanel1Click() {
    // An open panel is only restored from minimized, never made twice.
    if (TfrmPanel* panel = controlPanel()) {
        // Open already: bring it back from minimized.
        if (QWidget* frame = panel->frameWidget()) {
            frame->showNormal();
        }
        ControlPanel1->setChecked(true);
        return;
    }
    createControlPanel();
    // A reopened panel starts from a state derived from the last panel state, unlike the first
    // show's start-up state.
    state_.panel = ReopenedPanelState(state_.panel);
    controlPanel()->applyState(state_.panel);
    // A panel opened while no meter is there says so at once, rather than waiting for a
    // connection to come and go again.
    controlPanel()->setNoConnectionVisible(!state_.connection.MeterConnected);
}

void TfrmMain::RealTimeGraph1Click() {
    realTime_->RealTimeGraph1Click();
}

// --- Window --------------------------------------------------------------------------------

void TfrmMain::Tile1Click() {
    MDIClient->tileSubWindows();
}

void TfrmMain::Cascade1Click() {
    MDIClient->cascadeSubWindows();
}

// --- Help ----------------------------------------------------------------------------------

void TfrmMain::Contents1Click() {
    // A help page that cannot be opened is not reported.
    (void)openUrl_(QUrl::fromLocalFile(paths_.helpFile()));
}

void TfrmMain::About1Click() {
    // The About window is made on demand. It is deleted after each run below, and the guarded
    // pointer then becomes null, so every click makes a new one.
    if (!windows_.about) {
        windows_.about = new TfrmAbout(this);
    }
    // The OK button is shown before each run as a dialog.
    windows_.about->OKButton->show();
    dialogs_.exec(*windows_.about);
    // The About window is freed once closed.
    delete windows_.about.data();
}

// --- LEQ and tables ------------------------------------------------------------------------

void TfrmMain::LEQ1Click() {
    // The LEQ measurement window belongs to the LEQ measurement.
}

void TfrmMain::btnOutputToGraphClick() {
    // Graphing the active table window belongs to the data set list.
}

// --- Timers --------------------------------------------------------------------------------

void TfrmMain::MainTimerTimer() {
    // Each tick returns one event. Nothing and ReplyIgnored change nothing on screen.
    switch (MainTimerTick(state_.connection, state_.link, device_)) {
    case TickEvent::Connected:
        setStatusText(0, QString());
        setStatusText(1, OnConnectionText);
        if (TfrmPanel* panel = controlPanel()) {
            panel->setNoConnectionVisible(false);
        }
        DataLogger1->menuAction()->setVisible(true);
        btnDataLogger->setVisible(true);
        // The buttons enabled on connect depend on whether a real-time recording is running.
        applyCommandStates(CommandStatesOnConnect(state_.realTime.RealTimeRunning()));
        break;
    case TickEvent::ReplyReady:
        showLiveReply();
        break;
    case TickEvent::Disconnected:
        applyCommandStates(CommandStatesOnDisconnect());
        setStatusText(0, QString());
        if (TfrmPanel* panel = controlPanel()) {
            panel->setNoConnectionVisible(true);
        }
        setStatusText(1, NoConnectionText);
        break;
    case TickEvent::Nothing:
    case TickEvent::ReplyIgnored:
        break;
    }
}

void TfrmMain::showLiveReply() {
    // The live reading is decoded only while the control panel is open.
    TfrmPanel* panel = controlPanel();
    if (!panel) {
        return;
    }
    // The reply buffer is read as a fixed 32-byte view.
    state_.panel = DecodeLiveReply(std::span<const quint8, 32>(state_.link.MainReplyBuffer.bytes),
                                   state_.panel);
    panel->applyState(state_.panel);
    switch (state_.panel.maxMinTimer) {
    case MaxMinTimerCommand::Start:
        // Started only when idle, because QTimer::start on an active timer restarts its interval.
        if (!MaxMinTimer->isActive()) {
            MaxMinTimer->start();
        }
        break;
    case MaxMinTimerCommand::Stop:
        MaxMinTimer->stop();
        break;
    case MaxMinTimerCommand::Leave:
        break;
    }
    if (sampleSink_) {
        // Every decoded reply feeds one level, in tenths, to the real-time controller.
        sampleSink_(state_.panel.levelTenths);
    }
}

void TfrmMain::MaxMinTimerTimer() {
    TfrmPanel* panel = controlPanel();
    // With the panel closed, the tick gets no panel state, and the callback does nothing.
    MaxMinTimerTick(state_.maxMin, panel ? &state_.panel : nullptr,
                    [panel](const PanelState& shown) {
                        if (panel) {
                            panel->applyState(shown);
                        }
                    });
}

void TfrmMain::LEQTimerTimer() {
    // Reading the live level for an LEQ run belongs to the LEQ measurement.
}

} // namespace kor57
