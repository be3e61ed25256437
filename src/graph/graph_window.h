#pragma once

#include "chart/chart_view.h"
#include "graph/graph_close.h"
#include "graph/slider2_widget.h"
#include "platform/close_query.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

class QButtonGroup;
class QMdiSubWindow;

namespace kor57 {

class TfrmMain;
class GraphMarksController;

// The graph window: an MDI child of the main window showing one level-versus-time graph, with
// the whole-graph statistics above the chart, the two measuring cursors and their statistics
// below it, the tool bar for marks, zoom and customisation, and (in the data logger window
// only) the list of downloaded data sets on the left. The caption tells the window's role:
// "Real-Time Graph", "DataLogger" or any other.
//
// Member names are the components' names and their objectNames. The window computes nothing
// itself: the statistics come from graph/graph_statistics.h, the close questions from
// graph/graph_close.h, the chart set-up from the main window (graph/chart_setup.h).
class TfrmGraph : public QWidget, public CloseQuery {
    Q_OBJECT

public:
    // Client area of the window as designed.
    static constexpr int DesignWidth = 1152;
    static constexpr int DesignHeight = 699;

    // Builds the window (FormCreate runs here). The creator sets the caption, shows the data
    // set list when it wants it, and puts the window into the MDI area (CreateGraphWindow does
    // all of it).
    explicit TfrmGraph(TfrmMain& main, QWidget* parent = nullptr);
    ~TfrmGraph() override;

    // Creates a graph window owned by the main window with the caption, in the MDI area at its
    // design size, centred and shown at once. The window frees itself when closed.
    static TfrmGraph* CreateGraphWindow(TfrmMain& main, const QString& caption);

    GraphRole role() const { return GraphRoleOf(windowTitle()); }
    ChartModel& chart() { return PESGraph1->model(); }
    const ChartModel& chart() const { return PESGraph1->model(); }
    // The MDI frame around the window, when it has one.
    QMdiSubWindow* subWindow() const;

    // The measuring cursors: point indices into subset 0, taken from Slider1's thumbs.
    int CursorA = 0;
    int CursorB = 100;

    // --- components ------------------------------------------------------------------------
    QSplitter* Splitter1; // data set panel | the rest
    QWidget* pnlDataSets; // hidden except in the data logger window
    QLabel* lblDataSets;  // "Data Sets"
    QTableWidget* Grid2;  // the data set list; table row r is the list's data row r + 1
    QMenu* PopupMenu1;    // Grid2's context menu
    QAction* ChangeDateTime1;

    QWidget* pnlMain; // tool bar, statistics, chart and cursors
    QFrame* ToolBar1;
    QToolButton* ToolButton1;  // "Toggle Graph Statistic"
    QToolButton* ToolButton2;  // "Toggle Line Cursor Statistic"
    QFrame* ToolButton3;       // divider
    QToolButton* ToolButton4;  // "Normal Cursor"
    QToolButton* ToolButton5;  // "Draw A Cross On Graph"
    QToolButton* ToolButton9;  // "Text"
    QToolButton* ToolButton13; // erase marks
    QFrame* ToolButton10;      // divider
    QFrame* tbntSep3;          // divider before Clear, shown in the real-time window
    QToolButton* tbntClr;      // "Clear", shown in the real-time window
    QPushButton* UndoZoom;
    QPushButton* Button1;    // "Graph Option"
    QPushButton* Button2;    // "Export Statistic"
    QPushButton* bunCalLEQ;  // "CAL Leq"
    QButtonGroup* toolGroup; // ToolButton4, 5 and 9 exclude each other
    // Marks, zoom and customisation, bound to the buttons above and the chart.
    GraphMarksController* marks = nullptr;

    QFrame* pnlGraphStatistic;
    QLineEdit* txtStartTime;
    QWidget* pnlSamplingRate; // enabled only in the real-time window
    QComboBox* txtSamplingRate;
    QLineEdit* txtDataNo;
    QLineEdit* txtAvgAll;
    QLineEdit* txtMax;
    QLineEdit* txtMaxTime;
    QLineEdit* txtMin;
    QLineEdit* txtMinTime;

    QSplitter* Splitter2; // chart | cursor panel
    QWidget* pnlGraph;    // the chart's area
    ChartView* PESGraph1;
    QLabel* Panel12; // read-out over the chart's top-left corner

    QFrame* pnlStatistic;
    QWidget* pnlSlider;
    Tslider2* Slider1;
    QLineEdit* txtCursorA;
    QLineEdit* txtCursorATime;
    QLineEdit* txtCursorB;
    QLineEdit* txtCursorBTime;
    QLineEdit* txtMaxAB;
    QLineEdit* txtMaxABTime;
    QLineEdit* txtMinAB;
    QLineEdit* txtMinABTime;
    QLineEdit* txtAvgAB;

public Q_SLOTS:
    // Window events.
    void FormShow();
    void FormActivate();
    void FormResize();
    void pnlGraphResize();
    // The close question; true when the window may close.
    bool FormCloseQuery();
    bool queryClose() override { return FormCloseQuery(); }
    void FormClose();

    // The data set list: a click and its context menu command. Both act on the top row of the
    // selection and do nothing while that row is empty.
    void Grid2Click();
    void ChangeDateTime1Click();

    // Whole-graph statistics of the chart and the cursor slider set up over its points.
    void RefreshGraphStatistics();
    // The cursor update, run on every change of either thumb of Slider1.
    void Slider1ValueChange1();
    // Statistics between the cursors.
    void RefreshCursorStatistics();
    // The level and time under the mouse in Panel12.
    void PESGraph1MouseMove();
    // Panel toggles.
    void ToolButton1Click();
    void ToolButton2Click();
    // "Export Statistic": the statistics as text on the clipboard.
    void Button2Click();

    // Rebuilds and repaints the chart from its model.
    void RedrawChart();

Q_SIGNALS:
    // Data set k (0-based) of the list was clicked: it is to be shown in the chart.
    void ShowDataSetRequested(int k);
    // "Change Date & Time" for data set k.
    void ChangeSetStartRequested(int k);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildDataSetPanel();
    void buildToolBar();
    void buildGraphStatisticPanel();
    void buildChartArea();
    void buildCursorPanel();
    // The data set k a click in the list addresses, or -1 while its row is empty.
    int selectedDataSet() const;
    void bindMarks();

    TfrmMain& main_;
    bool shownOnce_ = false;
    bool activateBound_ = false;
};

} // namespace kor57
