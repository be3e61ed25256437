#pragma once

#include "chart/ui/chart_view.h"
#include "graph/chart_setup.h"
#include "graph/graph_close.h"
#include "graph/graph_marks.h"
#include "graph/graph_statistics.h"
#include "graph/ui/slider2.h"
#include "platform/close_query.h"
#include "platform/program_paths.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QWidget>

class QButtonGroup;
class QMdiArea;
class QMdiSubWindow;

namespace kor57 {

class GraphMarksController;
class NoiseStatisticsPanel;
class TfrmGraph;
class UserDialogs;

// What every graph window needs from the program: the dialogs, the program folder (the chart
// template and where file dialogs start), the mark tool that all graph windows share, and the
// program's Save command for a graph (a graph or text file).
struct GraphContext {
    UserDialogs* dialogs = nullptr;
    ProgramPaths paths;
    MarkToolState* marks = nullptr;
    std::function<bool(TfrmGraph&)> saveGraph;
};

// The owner of a graph window decides what saving and closing it mean: the real-time graph and
// the data logger window hold data that exists nowhere else and ask before they close; a graph
// made from a table, a file or an LEQ run just closes. The window calls its policy; the policy
// outlives the window or is cleared from it.
class GraphPolicy {
public:
    virtual ~GraphPolicy() = default;
    // File > Save on this window; true when a file was written.
    virtual bool save(TfrmGraph& window);
    // The question before closing; true when the window may close.
    virtual bool mayClose(TfrmGraph& window);
    // The window is closing for good.
    virtual void closed(TfrmGraph& window);
};

// The whole-graph figures of the statistics panel, as texts.
struct GraphFigures {
    QString startTime;
    QString samplingRate; // seconds between two points
    QString dataNo;       // number of points
    QString average;
    QString maximum;
    QString maximumTime;
    QString minimum;
    QString minimumTime;
};

// The cursor slider's range (point indices) and its two thumbs, the measuring cursors A and B.
struct CursorRange {
    int minimum = 0;
    int maximum = 0;
    int cursorA = 0;
    int cursorB = 0;
};

// The graph window: an MDI child of the main window showing one level-versus-time graph, with
// the whole-graph statistics above the chart, the two measuring cursors and their statistics
// below it, the tool bar for marks, zoom and customisation, and (in the data logger window
// only) the list of downloaded data sets on the left. Its role (real-time graph, data logger,
// any other graph) is fixed when it is made; its owner's policy says what saving and closing
// it mean.
//
// The owners tell the window what to show through its methods and hear of its commands through
// its signals; the components are its own. It keeps the figures it shows, and "Export Statistic"
// copies those. Member names are the components' names and their objectNames. The window
// computes nothing itself: the statistics come from graph/graph_statistics.h, the chart set-up from
// graph/chart_setup.h.
class TfrmGraph : public QWidget, public CloseQuery {
    Q_OBJECT

public:
    // Client area of the window as designed.
    static constexpr int DesignWidth = 1152;
    static constexpr int DesignHeight = 699;

    // Builds the window (FormCreate runs here). The creator sets the caption, shows the data
    // set list when it wants it, and puts the window into the MDI area (CreateGraphWindow does
    // all of it).
    TfrmGraph(GraphContext context, GraphRole role, QWidget* parent = nullptr);
    ~TfrmGraph() override;

    // Creates a graph window with the caption in the MDI area, at its design size, centred and
    // shown at once. The window frees itself when closed.
    static TfrmGraph* CreateGraphWindow(QMdiArea& area, GraphContext context, GraphRole role,
                                        const QString& caption);

    GraphRole role() const { return role_; }
    const GraphContext& context() const { return context_; }
    // The owner's save and close policy; null gives the plain one (no question on closing,
    // Save writes a graph or text file).
    void setPolicy(GraphPolicy* policy) { policy_ = policy; }
    GraphPolicy& policy();
    // File > Save on this window, as its policy has it; true when a file was written.
    bool Save() { return policy().save(*this); }

    // A new graph: the chart template's look when template/graph.ghf exists (the default look
    // otherwise), the slots and scales of setup; then the chart is redrawn. A template that
    // cannot be read leaves the chart as it was and returns false with the text to show.
    bool PrepareChart(const ChartSetupArguments& setup, QString* error = nullptr);
    // New slots and scales for a chart that keeps its look; then the chart is redrawn.
    void ResetChart(const ChartSetupArguments& setup);
    ChartModel& chart() { return PESGraph1->model(); }
    const ChartModel& chart() const { return PESGraph1->model(); }
    // The MDI frame around the window, when it has one.
    QMdiSubWindow* subWindow() const;

    // The data set list's table (the data logger's list model). Until one is given the list
    // shows its headings and one empty row. The window does not own the model.
    void setDataSetModel(QAbstractItemModel* model);

    // The measuring cursors: point indices into subset 0, taken from Slider1's thumbs.
    int CursorA = 0;
    int CursorB = 100;

    // --- what the window's owner shows in it -----------------------------------------------
    // The whole-graph statistics of a graph and the cursor slider set up over its points.
    void showStatistics(const GraphStatistics& stats);
    // The whole-graph figures as their owner worked them out (a downloaded data set).
    void showGraphFigures(const GraphFigures& figures);
    // The cursor slider's range and thumbs; every thumb that moves runs the cursor update.
    void setCursorRange(const CursorRange& range);
    // Single figures of a graph that grows sample by sample (the real-time recording).
    void showMaximum(const QString& level, const QString& time);
    void showMinimum(const QString& level, const QString& time);
    void showPointCount(const QString& count);
    void showAverage(const QString& average);
    // The interval between two points, in seconds, as the list shows it.
    void showSamplingRate(const QString& interval);
    // A recording started at startTime: the figures of the one before are emptied.
    void showRecordingStarted(const QString& startTime);

    // The real-time window's tools: the Clear button and an interval list the user chooses
    // from (and cannot type into).
    void setRealTimeTools(bool shown);
    void setClearEnabled(bool enabled);
    // Shows the interval at position of the list; other positions change nothing.
    void selectSamplingRate(int position);
    // The interval the list shows.
    QString samplingRateText() const;
    // "CAL Leq" is offered (not for a graph that is an LEQ curve already).
    void setCalLeqEnabled(bool enabled);

    // The data set list on the left (the data logger window only).
    void setDataSetListVisible(bool visible);
    // Highlights row of the list and makes it current, which shows its set.
    void selectDataSet(int row);

    // The chart as drawn, for printing and picture export.
    ChartView& chartView() { return *PESGraph1; }
    // Rebuilds and repaints the chart from its model, forgetting every zoom.
    void RedrawChartUnzoomed();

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
    // The list's current row changed, by mouse, keyboard or program: the chart follows it, so
    // that the highlighted set is always the one shown (and saved). Rows without a set do
    // nothing.
    void Grid2CurrentRowChanged(int row);

    // Whole-graph statistics of the chart and the cursor slider set up over its points.
    void RefreshGraphStatistics();
    // The cursor update, run on every change of either thumb of Slider1.
    void Slider1ValueChange1();
    // Statistics between the cursors.
    void RefreshCursorStatistics();
    // Empties the cursor fields, the statistics between the cursors and the cursor lines: for
    // a graph without points, where no cursor stands on anything.
    void ClearCursorFigures();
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
    // The window became the active one.
    void activated();
    // Data set k (0-based) of the list was clicked: it is to be shown in the chart.
    void ShowDataSetRequested(int k);
    // "Change Date & Time" for data set k.
    void ChangeSetStartRequested(int k);
    // "CAL Leq" was pressed: the LEQ curve of this graph is to be shown in a new window.
    void calLeqRequested();
    // "Clear" was pressed (real-time window).
    void clearRequested();
    // The user chose the interval at index of the list (real-time window).
    void samplingRateChosen(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // --- components ------------------------------------------------------------------------
    QSplitter* Splitter1; // data set panel | the rest
    QWidget* pnlDataSets; // hidden except in the data logger window
    QLabel* lblDataSets;  // "Data Sets"
    QTableView* Grid2;    // the data set list: row k is data set k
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

    // The noise statistics panel beside the chart, with its own tool button after ToolButton2.
    NoiseStatisticsPanel* pnlNoiseStatistic = nullptr;

    void FormCreate();
    void buildDataSetPanel();
    void buildToolBar();
    void layOutToolBar();
    void buildGraphStatisticPanel();
    void buildChartArea();
    void buildCursorPanel();
    void buildNoiseStatisticPanel();
    // The data set k a click in the list addresses, or -1 while its row is empty.
    int selectedDataSet() const;
    void bindMarks();
    // Shows text in field and keeps it as the figure member of the export.
    void showFigure(QLineEdit* field, QString StatisticFields::*member, const QString& text);
    // Empties the fields of the figures between (and on) the cursors.
    void clearCursorFields();

    GraphContext context_;
    GraphRole role_;
    // The figures the window shows, as "Export Statistic" copies them.
    StatisticFields shown_;
    GraphPolicy* policy_ = nullptr;
    QAbstractItemModel* emptyDataSetList_ = nullptr;
    QMetaObject::Connection currentRowConnection_; // Grid2's current row to the chart
    // The row the list last asked to show: a click on the row the press just made current
    // shows it once, not twice.
    int rowShownByList_ = -1;
    QMetaObject::Connection modelResetConnection_; // a new list shows its rows afresh
    bool shownOnce_ = false;
    bool activateBound_ = false;
};

} // namespace kor57
