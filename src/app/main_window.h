#pragma once

#include "app/about_window.h"
#include "app/program_state.h"
#include "graph/chart_setup.h"
#include "link/meter_device.h"
#include "live/panel_window.h"
#include "platform/clock.h"
#include "platform/program_paths.h"
#include "platform/settings_store.h"
#include "platform/user_dialogs.h"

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

namespace kor57 {

class RealTimeController;

// The program's frame window: the MDI area with the child windows, the menus, the tool bar,
// the status bar and the three timers. It owns the program-wide state and hands the device,
// the clock, the dialogs, the settings and the paths to the windows it opens.
class ChartView;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The stored real-time interval is read here.
    TfrmMain(MeterDevice& device, Clock& clock, UserDialogs& dialogs, SettingsStore& settings,
             ProgramPaths paths, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // --- what the other windows reach through the frame -----------------------------------
    ProgramState& state() { return state_; }
    MeterDevice& device() { return device_; }
    Clock& clock() { return clock_; }
    UserDialogs& dialogs() { return dialogs_; }
    SettingsStore& settings() { return settings_; }
    const ProgramPaths& paths() const { return paths_; }

    // The single-instance child windows; each clears itself when its window is destroyed.
    struct ChildWindows {
        QPointer<QWidget> panel;      // the control panel
        QPointer<QWidget> realTime;   // "Real-Time Graph"
        QPointer<QWidget> dataLogger; // "DataLogger"
        QPointer<QWidget> leq;        // the LEQ measurement
        QPointer<TfrmAbout> about;
    };
    ChildWindows& windows() { return windows_; }

    // --- chart set-up of graph windows ------------------------------------------------------
    // A new graph: the chart template's look when template/graph.ghf exists (the default look
    // otherwise), `subsets` series of `points` empty slots, the level scale minY .. maxY and,
    // unless minX is 0, the time scale minX .. maxX; then the chart is redrawn. A template
    // that cannot be read leaves the chart as it was and returns false with the text to show
    // in *error: the caller shows it and stops setting up the graph.
    bool PrepareChart(ChartView& chart, int subsets, float maxY, float minY, DateTime maxX,
                      DateTime minX, int points, QString* error = nullptr);
    // New slots and scales for a chart that keeps its look; then the chart is redrawn.
    void ResetChart(ChartView& chart, int subsets, float maxY, float minY, DateTime maxX,
                    DateTime minX, int points);
    // Rebuilds the chart's drawing from its model and repaints it.
    static void RedrawChart(ChartView& chart);

    // The Save command for one window (the active one for File > Save): a graph window's chart
    // goes to a graph or text file. Returns true when a file was written.
    bool SaveWindow(QWidget* window);
    // Saving the data logger window (the collection file or one data set) is plugged in here.
    using DataLoggerSave = std::function<bool()>;
    void setDataLoggerSave(DataLoggerSave save) { dataLoggerSave_ = std::move(save); }

    // Puts a widget into the MDI area as a child window and shows it.
    QMdiSubWindow* addChildWindow(QWidget* widget);

    // Status bar panels 0..2 (100, 150 and 50 pixels wide).
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

    // The control panel, when it is open.
    TfrmPanel* controlPanel() const;

    // Takes the meter from the live polling for an operation of its own: waits at most 2.5 s
    // for a running tick, then stops the main timer. ResumePolling gives the meter back.
    void PausePolling();
    void ResumePolling();

    // The real-time recording's binding to the windows (Run, Stop, the real-time window).
    RealTimeController& realTimeController() { return *realTime_; }

    // Each decoded live reading, in tenths of a dB, goes to the real-time recording (tests may
    // put another receiver in its place).
    using SampleSink = std::function<void(int tenths)>;
    void setSampleSink(SampleSink sink) { sampleSink_ = std::move(sink); }
    // Enables or disables the real-time window's Clear button when the connection changes.
    using ClearButtonSwitch = std::function<void(bool enabled)>;
    void setClearButtonSwitch(ClearButtonSwitch sw) { clearButtonSwitch_ = std::move(sw); }

    // The splash window to close on the first show.
    void setSplashWindow(QWidget* splash) { splash_ = splash; }
    bool firstShowDone() const { return firstShowDone_; }

    // Opens a document with the desktop's default program (the help page). Tests replace it.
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

    QTimer* MainTimer;
    QTimer* MaxMinTimer;
    QTimer* LEQTimer;

    QMenu* File1;
    QAction* Open1;
    QAction* Save1;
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

public Q_SLOTS:
    void Open1Click();
    void Save1Click();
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
    void MaxMinTimerTimer();
    void LEQTimerTimer();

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
    void createControlPanel();
    void applyCommandStates(const MeterCommandStates& states);
    void showLiveReply();
    QToolButton* addToolButton(const char* name, int left, const QString& hint, const QIcon& icon,
                               bool enabled);

    MeterDevice& device_;
    Clock& clock_;
    UserDialogs& dialogs_;
    SettingsStore& settings_;
    ProgramPaths paths_;
    ProgramState state_;
    ChildWindows windows_;
    QPointer<QWidget> splash_;
    QWidget* toolButtonStrip_ = nullptr;
    QList<QAction*> windowListActions_;
    bool firstShowDone_ = false;
    UrlOpener openUrl_;
    RealTimeController* realTime_ = nullptr;
    SampleSink sampleSink_;
    ClearButtonSwitch clearButtonSwitch_;
    DataLoggerSave dataLoggerSave_;
};

} // namespace kor57
