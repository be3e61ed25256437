#pragma once

#include "app/ui/about_window.h"
#include "app/ui/help_window.h"
#include "app/ui/program_state.h"
#include "graph/graph_marks.h"
#include "graph/ui/graph_window.h"
#include "link/meter_device.h"
#include "live/ui/panel_window.h"
#include "platform/clock.h"
#include "platform/program_paths.h"
#include "platform/settings_store.h"
#include "platform/user_dialogs.h"
#include "session/meter_session.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <optional>

namespace kor57 {

class DataLoggerController;
class LoggerSetupController;
class PrintController;
class LeqController;
class FileCommands;
class PanelController;
class RealTimeController;
class TfrmGraph;

// The program's frame window: the MDI area with the child windows, the menus, the tool bar and
// the status bar. It is a shell: the meter session (core) owns the device and the polling, and
// each subsystem's controller owns its state (the recording, the data sets, the control
// panel's life cycle); the frame creates the windows, routes the commands to them and shows
// what the session reports. Each command is one action shared by its menu item
// and its tool button, enabled as the session's command states say.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The stored real-time interval is read here.
    TfrmMain(MeterDevice& device, Clock& clock, UserDialogs& dialogs, SettingsStore& settings,
             ProgramPaths paths, QWidget* parent = nullptr);
    ~TfrmMain() override;

    MeterSession& session() { return *session_; }
    // The program-wide state, as references to its owners' parts.
    ProgramState state();
    UserDialogs& dialogs() { return dialogs_; }
    const ProgramPaths& paths() const { return paths_; }

    // The single-instance child windows; each clears itself when its window is destroyed.
    // (The control panel is its controller's, the LEQ window is its controller's.)
    struct ChildWindows {
        QPointer<TfrmAbout> about;
        QPointer<HelpWindow> help;
    };
    ChildWindows& windows() { return windows_; }

    // What a graph window made here needs: the dialogs, the program folder, the shared mark
    // tool and the Save command for a graph.
    GraphContext graphContext();
    // A plain graph window (a graph from a table, a file or an LEQ run) with the caption.
    TfrmGraph* CreateGraphWindow(const QString& caption);

    // Puts a widget into the MDI area as a child window and shows it.
    QMdiSubWindow* addChildWindow(QWidget* widget);

    // The Save command for one window (the active one for File > Save). Returns true when a
    // file was written.
    bool SaveWindow(QWidget* window);

    // Status bar panels 0..2 (100, 150 and 50 pixels wide).
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);
    // The message beside the panels: a saved file, a hint. The dialogs' status messages come
    // here.
    void showStatusMessage(const QString& text);
    QString statusMessage() const;

    // The control panel, when it is open.
    TfrmPanel* controlPanel() const;

    // The control panel's life cycle.
    PanelController& panelController() { return *panels_; }
    // The real-time recording's binding to the windows (Run, Stop, the real-time window).
    RealTimeController& realTimeController() { return *realTime_; }
    // The data logger window and its commands.
    DataLoggerController& dataLoggerController() { return *dataLogger_; }

    // Data Logger > Setup and Erase Memory, and File > Print and Printer Setup.
    LoggerSetupController& loggerSetup() { return *loggerSetup_; }
    PrintController& printing() { return *print_; }
    // Whether Data Logger > Setup stays in the menu after the first show (--setup-menu).
    void setSetupMenuShown(bool shown) { setupMenuShown_ = shown; }
    // A real-time recording of `samples` slots every `rate` seconds (the stored interval when
    // not given) starts, without the set-up dialog, when the meter first answers
    // (--start-recording).
    void setStartRecording(int samples, std::optional<double> rate);
    // The LEQ command, the LEQ window and "CAL Leq" of every graph window.
    LeqController& leqController() { return *leq_; }
    // Opening single data files, the table export and graphing a table.
    FileCommands& fileCommands() { return *fileCommands_; }

    // The splash window to close on the first show.
    void setSplashWindow(QWidget* splash) { splash_ = splash; }
    bool firstShowDone() const { return firstShowDone_; }

    // Opens a web address from the help page with the desktop's browser. Tests replace it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    // --- components (member name = object name) -------------------------------------------
    QMdiArea* MDIClient;

    QToolBar* Panel1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* btnPrint;
    QToolButton* btnDataLogger;
    QToolButton* btnOutputToGraph;
    QToolButton* btnRun;
    QToolButton* btnStop;
    QToolButton* SpeedButton8;

    QStatusBar* StatusBar1;
    QLabel* StatusPanels[3];
    QLabel* StatusMessage;

    QTimer* MainTimer;   // the session's live poll
    QTimer* MaxMinTimer; // the session's MAX/MIN blink

    QMenu* File1;
    QAction* Open1;
    QAction* Save1;
    QAction* ExportPicture1; // a picture of the active graph window's chart
    QAction* Print1;
    QAction* PrinterSetup1;
    QAction* Exit1;
    QMenu* RealTime1;
    QAction* Run1;
    QAction* Stop1;
    QMenu* DataLogger1;
    QAction* LoadData1;
    QAction* EraseMemory1;
    QAction* Setup1;
    QMenu* View1;
    QAction* ControlPanel1;
    QAction* RealTimeGraph1;
    QMenu* Window1;
    QAction* Tile1;
    QAction* Cascade1;
    QMenu* Help1;
    QAction* Contents1;
    QAction* About1;
    QAction* LEQ1;
    QAction* OutputToGraph1; // the action of btnOutputToGraph

public Q_SLOTS:
    void Open1Click();
    void Save1Click();
    void ExportPicture1Click();
    void Print1Click();
    void PrinterSetup1Click();
    void Exit1Click();
    void Run1Click();
    void Stop1Click();
    void LoadData1Click();
    void EraseMemory1Click();
    void Setup1Click();
    void ControlPanel1Click();
    void RealTimeGraph1Click();
    void Tile1Click();
    void Cascade1Click();
    void Contents1Click();
    void About1Click();
    void LEQ1Click();
    void btnOutputToGraphClick();

    void MainTimerTimer();

    // After the first show: recordings that a crash or a power cut interrupted are offered back
    // from the journals they left in the temp folder.
    void RecoverInterruptedRecordings();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildTimers();
    void fillWindowMenu();
    void bindSession();
    void applyCommandStates(const CommandStates& states);
    void connectionChanged(bool connected);
    QToolButton* addToolButton(const char* name, int left, QAction* action);

    UserDialogs& dialogs_;
    SettingsStore& settings_;
    ProgramPaths paths_;
    MeterSession* session_ = nullptr;
    // The mark tool and mark numbering shared by every graph window.
    MarkToolState marks_;
    ChildWindows windows_;
    QPointer<QWidget> splash_;
    QWidget* toolButtonStrip_ = nullptr;
    QList<QAction*> windowListActions_;
    bool firstShowDone_ = false;
    UrlOpener openUrl_;
    PanelController* panels_ = nullptr;
    RealTimeController* realTime_ = nullptr;
    DataLoggerController* dataLogger_ = nullptr;
    LoggerSetupController* loggerSetup_ = nullptr;
    PrintController* print_ = nullptr;
    bool setupMenuShown_ = false;
    LeqController* leq_ = nullptr;
    FileCommands* fileCommands_ = nullptr;
};

} // namespace kor57
