/*
 * Tests the graph window TfrmGraph in an MDI area of its own. The fixture opens a simulated meter,
 * a session, program folders in a temporary directory and a real-time controller. It builds a
 * GraphContext with scripted dialogs and the mark state that every window shares. graph() uses the
 * caption's role to choose between the controller's real-time window and a plain graph window, and
 * gives data logger windows a scripted close policy. The tests cover the controls' start states,
 * the data set list, statistics and cursors, the clipboard export, the slider and mouse read-out,
 * shared mark numbering, the questions asked on close, and a damaged template.
 */
#include "files/ui/save_graph_dialog.h"
#include "graph/graph_statistics.h"
#include "graph/ui/graph_window.h"
#include "platform/date_time.h"
#include "platform/settings_store.h"
#include "realtime/ui/real_time_controller.h"
#include "session/device_factory.h"
#include "session/meter_session.h"
#include "support/scripted_user_dialogs.h"
#include "support/test_environment.h"

#include "chart/ui/custom_plot.h"
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Lets gtest print QString values in failure messages as quoted text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kor57 {
namespace {

// 5 March 2024, 10:15:40.
DateTime startTime() {
    // A fixed start, so every expected time string in the tests is known in advance.
    return toDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 40)));
}

// A data set window's save and close policy as its owner gives it: a question while the
// download is unsaved, and a save that the test scripts.
class UnsavedDownloadPolicy : public GraphPolicy {
public:
    // Stands for the owner's record that a download is not yet saved. mayClose reads it and writes
    // it back.
    bool unsaved = false;
    std::function<bool()> saveCommand;
    bool closedOnce = false;

    // When no saveCommand is set, saving fails.
    bool save(TfrmGraph&) override { return saveCommand && saveCommand(); }
    // Only the data logger flag is passed; the real-time flag is false. The window counts as
    // closable only when GraphCloseQuery agrees, and whatever the query left in flags becomes the
    // new unsaved state.
    bool mayClose(TfrmGraph& window) override {
        GraphUnsavedFlags flags{unsaved, false};
        // The save callback captures the window, so a Yes answer runs this policy's save on that
        // same window.
        const bool may = GraphCloseQuery(GraphRole::DataLogger, flags, *window.context().dialogs,
                                         [&] { return save(window); });
        unsaved = flags.dataLogger;
        return may;
    }
    // Records that the owner was told of the close, which the close tests compare with whether the
    // window really closed.
    void closed(TfrmGraph&) override {
        unsaved = false;
        closedOnce = true;
    }
};

// Graph windows in an MDI area of their own, with the program's services and no main window.
class GraphWindow : public ::testing::Test {
protected:
    // The session wraps the device, and the folders must exist before any window reads its
    // template. The controller takes the area and the context, so it is built last.
    void SetUp() override {
        device = openMeterDevice(DeviceChoice::Simulated, "unplugged", clock, nullptr);
        ASSERT_TRUE(device);
        session = std::make_unique<MeterSession>(*device, clock);
        paths = resolveProgramPaths(dir.filePath("data"), dir.path());
        ASSERT_TRUE(paths.createFolders());
        area = std::make_unique<QMdiArea>();
        area->resize(1400, 900);
        realTime = std::make_unique<RealTimeController>(*session, *area, context());
    }

    // The area goes first, so the windows in it are destroyed while the controller and session
    // still exist.
    void TearDown() override {
        // Windows still open close without questions.
        logger.unsaved = false;
        realTime->recorder().setRealTimeUnsaved(false);
        area.reset();
        realTime.reset();
        session.reset();
    }

    // Every window gets the same dialogs, paths and mark state. Saving a graph writes its chart
    // through SaveGraph into the program folder.
    GraphContext context() {
        GraphContext c;
        c.dialogs = &dialogs;
        c.paths = paths;
        c.marks = &marks;
        c.saveGraph = [this](TfrmGraph& graph) {
            return SaveGraph(graph.chart(), dialogs, paths.programFolder, &graph);
        };
        return c;
    }

    // A real-time caption comes from the controller, which holds at most the window it made. Other
    // roles are made directly in the area.
    TfrmGraph* graph(const QString& caption = QStringLiteral("Leq")) {
        const GraphRole role = GraphRoleOf(caption);
        if (role == GraphRole::RealTime) {
            TfrmGraph* w = realTime->CreateRealTimeWindow();
            // The controller's window gets the caption the test asked for.
            w->setWindowTitle(caption);
            return w;
        }
        TfrmGraph* w = TfrmGraph::CreateGraphWindow(*area, context(), role, caption);
        if (role == GraphRole::DataLogger) {
            w->setPolicy(&logger);
        }
        return w;
    }

    // Only the x range and the point count change between tests; the other three values are fixed.
    ChartSetupArguments setup(DateTime maxX, DateTime minX, int points) {
        return {1, 130, 30, maxX, minX, points};
    }

    // A level graph of the levels, one second apart from startTime(), set up as a new graph.
    void fill(TfrmGraph* w, const std::vector<float>& levels, double secondsApart = 1.0) {
        const int n = int(levels.size());
        ASSERT_TRUE(
            w->PrepareChart(setup(startTime() + n * secondsApart / SecondsPerDay, startTime(), n)));
        for (int i = 0; i < n; ++i) {
            w->chart().setXDataII(0, i, startTime() + i * secondsApart / SecondsPerDay);
            w->chart().setYData(0, i, levels[size_t(i)]);
        }
        w->RedrawChart();
    }

    // Closes the window as the user does, through its MDI frame; true when it closed.
    static bool closeWindow(TfrmGraph* w) {
        // The QPointer turns null if the close deletes the sub-window, so it is not left dangling
        // after deletion.
        QPointer<QMdiSubWindow> sub = w->subWindow();
        const bool closed = sub->close();
        // Deferred deletes run now, so QPointers into the closed window are already cleared when
        // the test looks at them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }

    ManualClock clock;
    std::unique_ptr<MeterDevice> device;
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    std::unique_ptr<MeterSession> session;
    MarkToolState marks; // shared by every graph window
    ProgramPaths paths;
    std::unique_ptr<QMdiArea> area;
    std::unique_ptr<RealTimeController> realTime;
    UnsavedDownloadPolicy logger;
};

// EXPECT_NE records the failure but still returns null, so callers that go on to use the result
// ASSERT on it first.
template <typename T> T* child(QWidget* w, const char* name) {
    T* found = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Checks tooltips, checkability, start states, visibility and icons against one table.
// ToolButton4, the normal cursor, starts checked, and tbntClr starts hidden.
TEST_F(GraphWindow, ControlsHaveTheirNamesCaptionsAndStartStates) {
    TfrmGraph* w = graph();
    struct Tool {
        const char* name;
        const char* hint;
        bool checkable;
        bool checked;
        bool visible;
    };
    const Tool tools[] = {
        {"ToolButton1", "Toggle Graph Statistic", true, true, true},
        {"ToolButton2", "Toggle Line Cursor Statistic", true, true, true},
        {"ToolButton4", "Normal Cursor", true, true, true},
        {"ToolButton5", "Draw A Cross On Graph", true, false, true},
        {"ToolButton9", "Text", true, false, true},
        {"ToolButton13", "", false, false, true},
        {"tbntClr", "Clear", false, false, false},
    };
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.name);
        auto* b = child<QToolButton>(w, t.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), t.hint);
        EXPECT_EQ(b->isCheckable(), t.checkable);
        EXPECT_EQ(b->isChecked(), t.checked);
        EXPECT_EQ(b->isVisibleTo(w), t.visible);
        EXPECT_FALSE(b->icon().isNull());
    }
    EXPECT_FALSE(child<QFrame>(w, "tbntSep3")->isVisibleTo(w));

    struct Push {
        const char* name;
        const char* caption;
        const char* hint;
        bool enabled;
    };
    const Push pushes[] = {
        {"UndoZoom", "Undo Zoom", "Undo Zoom", false},
        {"Button1", "Graph Option", "Graph Customization", true},
        {"Button2", "Export Statistic", "", true},
        {"bunCalLEQ", "CAL Leq", "", true},
    };
    for (const Push& p : pushes) {
        SCOPED_TRACE(p.name);
        auto* b = child<QPushButton>(w, p.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), p.caption);
        EXPECT_EQ(b->toolTip(), p.hint);
        EXPECT_EQ(b->isEnabled(), p.enabled);
    }

    // The three tools exclude each other.
    child<QToolButton>(w, "ToolButton5")->click();
    EXPECT_TRUE(child<QToolButton>(w, "ToolButton5")->isChecked());
    EXPECT_FALSE(child<QToolButton>(w, "ToolButton4")->isChecked());
    child<QToolButton>(w, "ToolButton9")->click();
    EXPECT_FALSE(child<QToolButton>(w, "ToolButton5")->isChecked());

    // Statistics fields.
    for (const char* name :
         {"txtStartTime", "txtDataNo", "txtAvgAll", "txtMax", "txtMaxTime", "txtMin", "txtMinTime",
          "txtCursorA", "txtCursorATime", "txtCursorB", "txtCursorBTime", "txtMaxAB",
          "txtMaxABTime", "txtMinAB", "txtMinABTime", "txtAvgAB"}) {
        auto* field = child<QLineEdit>(w, name);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isReadOnly()) << name;
    }
    // Before any data the count reads "0" and the average shows a placeholder.
    EXPECT_EQ(child<QLineEdit>(w, "txtDataNo")->text(), "0");
    EXPECT_EQ(child<QLineEdit>(w, "txtAvgAll")->text(), "***.* dB ");
    EXPECT_EQ(child<QLineEdit>(w, "txtCursorA")->palette().color(QPalette::Text),
              QColor(0, 0, 255));
    EXPECT_EQ(child<QLineEdit>(w, "txtCursorB")->palette().color(QPalette::Text),
              QColor(255, 0, 0));
    auto* rate = child<QComboBox>(w, "txtSamplingRate");
    ASSERT_NE(rate, nullptr);
    EXPECT_TRUE(rate->isEditable());
    // The rate starts at 0.5, and the list has seven rates up to 30.0. The rate panel starts
    // disabled.
    EXPECT_EQ(rate->currentText(), "0.5");
    EXPECT_EQ(rate->count(), 7);
    EXPECT_EQ(rate->itemText(6), "30.0");
    EXPECT_FALSE(child<QWidget>(w, "pnlSamplingRate")->isEnabled());

    // Panels and chart.
    EXPECT_FALSE(child<QWidget>(w, "pnlDataSets")->isVisibleTo(w));
    EXPECT_EQ(child<QWidget>(w, "pnlGraphStatistic")->height(), 75);
    EXPECT_NE(child<ChartView>(w, "PESGraph1"), nullptr);
    EXPECT_EQ(child<QLabel>(w, "Panel12")->size(), QSize(167, 21));
    EXPECT_NE(child<QWidget>(w, "pnlStatistic"), nullptr);
    EXPECT_NE(child<QWidget>(w, "pnlSlider"), nullptr);

    // The slider as designed: yellow track, lime thumbs, 0..100 with the thumbs at the ends.
    auto* slider = child<Tslider2>(w, "Slider1");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->TrackColor(), QColor(255, 255, 0));
    EXPECT_EQ(slider->ThumbColor(), QColor(0, 255, 0));
    EXPECT_EQ(slider->TrackWidth(), 5);
    EXPECT_EQ(slider->ThumbHeight(), 10);
    EXPECT_EQ(slider->ThumbWidth(), 4);
    EXPECT_EQ(slider->height(), 23);
    EXPECT_EQ(slider->Minimum(), 0);
    EXPECT_EQ(slider->Maximum(), 100);
    EXPECT_EQ(slider->Value1(), 0);
    EXPECT_EQ(slider->Value2(), 100);
}

// A data logger window's set list has eight headed columns with set widths, and starts with a
// single row whose cells are empty.
TEST_F(GraphWindow, DataSetListStartsWithHeadingsAndOneEmptyRow) {
    TfrmGraph* w = graph(QStringLiteral("DataLogger"));
    auto* grid = child<QTableView>(w, "Grid2");
    ASSERT_NE(grid, nullptr);
    const char* headings[] = {"Set", "DATE", "TIME", "Rate", "Nums", "A/C", "Fa/Sl", "LEVEL"};
    const int widths[] = {25, 60, 60, 40, 40, 40, 40, 60};
    QAbstractItemModel* list = grid->model();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->columnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(list->headerData(c, Qt::Horizontal).toString(), headings[c]);
        EXPECT_EQ(grid->columnWidth(c), widths[c]);
        EXPECT_EQ(list->index(0, c).data().toString(), "");
    }
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(grid->viewport()->cursor().shape(), Qt::PointingHandCursor);
    auto* change = child<QAction>(w, "ChangeDateTime1");
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->text(), "Change Date & Time");

    // A click or the menu command on the empty row asks for nothing; on a listed set they
    // name it (0-based).
    QList<int> shown, changed;
    QObject::connect(w, &TfrmGraph::ShowDataSetRequested, [&](int k) { shown << k; });
    QObject::connect(w, &TfrmGraph::ChangeSetStartRequested, [&](int k) { changed << k; });
    // Row 0 is still empty, so neither signal fires.
    grid->selectRow(0);
    w->Grid2Click();
    w->ChangeDateTime1Click();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
    // Putting text into row 1 is enough for it to count as a listed set. Its index, 1, is what
    // both signals carry.
    QStandardItemModel sets(3, 8);
    sets.setItem(1, 1, new QStandardItem(QStringLiteral("3/5/2024")));
    w->setDataSetModel(&sets);
    grid->selectRow(1);
    w->Grid2Click();
    w->ChangeDateTime1Click();
    EXPECT_EQ(shown, QList<int>{1});
    EXPECT_EQ(changed, QList<int>{1});
}

// In a German locale the rates use a decimal comma. Opening a window puts a Cross tool back to
// Normal and the chart cursor back to the arrow.
TEST_F(GraphWindow, FirstShowPutsTheToolBackAndWritesTheRatesInTheUsersLocale) {
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    area->show();
    marks.toolMode = ToolMode::Cross;
    TfrmGraph* w = graph();
    EXPECT_EQ(marks.toolMode, ToolMode::Normal);
    EXPECT_EQ(w->chart().arrowCursor, CursorShape::Arrow);
    QStringList items;
    for (int i = 0; i < child<QComboBox>(w, "txtSamplingRate")->count(); ++i) {
        items << child<QComboBox>(w, "txtSamplingRate")->itemText(i);
    }
    EXPECT_EQ(items, QStringList({"0,5", "1,0", "2,0", "5,0", "10,0", "20,0", "30,0"}));
}

TEST_F(GraphWindow, TellsWhenItBecomesTheActiveWindow) {
    area->show();
    TfrmGraph* w = graph();
    int activations = 0;
    QObject::connect(w, &TfrmGraph::activated, [&] { ++activations; });
    // Clearing the active window first makes the next activation a real change, so exactly one
    // signal is expected.
    area->setActiveSubWindow(nullptr);
    area->setActiveSubWindow(w->subWindow());
    EXPECT_EQ(activations, 1);
}

// With 9 points the thumbs sit at 3 and 6; with 6 points, in the export test, they sit at 2 and 4.
// Ties for the maximum and minimum report the earliest time.
TEST_F(GraphWindow, StatisticsAndCursorsOfASmallGraph) {
    TfrmGraph* w = graph();
    // Equal maxima at 2 and 3, equal minima at 4 and 5: the first occurrence wins.
    fill(w, {60.0f, 65.3f, 70.1f, 70.1f, 55.2f, 55.2f, 62.0f, 58.4f, 61.1f});
    w->RefreshGraphStatistics();

    EXPECT_EQ(child<QLineEdit>(w, "txtStartTime")->text(), "3/5/2024 10:15:40 AM");
    EXPECT_EQ(child<QComboBox>(w, "txtSamplingRate")->currentText(),
              "1.0"); // 8 s over the 8 gaps of 9 points
    EXPECT_EQ(child<QLineEdit>(w, "txtDataNo")->text(), "9");
    EXPECT_EQ(child<QLineEdit>(w, "txtAvgAll")->text(), "61.9"); // 557.4 / 9 = 61.93
    EXPECT_EQ(child<QLineEdit>(w, "txtMax")->text(), "70.1");
    EXPECT_EQ(child<QLineEdit>(w, "txtMaxTime")->text(), "3/5/2024 10:15:42 AM");
    EXPECT_EQ(child<QLineEdit>(w, "txtMin")->text(), "55.2");
    EXPECT_EQ(child<QLineEdit>(w, "txtMinTime")->text(), "3/5/2024 10:15:44 AM");

    // The slider spans the points with the thumbs at a third and two thirds.
    EXPECT_EQ(child<Tslider2>(w, "Slider1")->Minimum(), 0);
    // The slider's range is the point indices 0 to 8.
    EXPECT_EQ(child<Tslider2>(w, "Slider1")->Maximum(), 8);
    EXPECT_EQ(w->CursorA, 3);
    EXPECT_EQ(w->CursorB, 6);
    EXPECT_EQ(child<QLineEdit>(w, "txtCursorA")->text(), "70.1");
    EXPECT_EQ(child<QLineEdit>(w, "txtCursorATime")->text(), "3/5/2024 10:15:43 AM");
    EXPECT_EQ(child<QLineEdit>(w, "txtCursorB")->text(), "62.0");
    EXPECT_EQ(child<QLineEdit>(w, "txtCursorBTime")->text(), "3/5/2024 10:15:46 AM");
    EXPECT_EQ(w->chart().vertLineAnnotation(0), w->chart().xDataII(0, 3));
    // The cursor line's label is "|t", then the time, a line break, and the level with "dB".
    EXPECT_EQ(w->chart().vertLineAnnotationText(0), "|t10:15:43 AM\n70.1dB");
    EXPECT_EQ(w->chart().vertLineAnnotation(1), w->chart().xDataII(0, 6));
    EXPECT_EQ(w->chart().vertLineAnnotationText(1), "|t10:15:46 AM\n62.0dB");
    // Between 3 and 6: 70.1 55.2 55.2 62.0.
    EXPECT_EQ(child<QLineEdit>(w, "txtMaxAB")->text(), "70.1");
    EXPECT_EQ(child<QLineEdit>(w, "txtMaxABTime")->text(), "3/5/2024 10:15:43 AM");
    EXPECT_EQ(child<QLineEdit>(w, "txtMinAB")->text(), "55.2");
    EXPECT_EQ(child<QLineEdit>(w, "txtMinABTime")->text(), "3/5/2024 10:15:44 AM");
    EXPECT_EQ(child<QLineEdit>(w, "txtAvgAB")->text(), "60.6"); // 242.5 / 4 = 60.625

    struct Move {
        const char* what;
        int value1, value2;
        const char* cursorA;
        const char* cursorB;
        const char* maxAB;
        const char* maxABTime;
        const char* minAB;
        const char* avgAB;
    };
    // With B left of A, the span is points 1 to 6, which add up to 377.9, and 377.9 / 6 = 62.98,
    // shown as "63.0". Its maximum 70.1 is first reached at point 2.
    const Move moves[] = {
        // Cursor B left of cursor A: the same points as with the cursors swapped.
        {"B left of A", 6, 1, "62.0", "65.3", "70.1", "3/5/2024 10:15:42 AM", "55.2", "63.0"},
        {"both on one point", 8, 8, "61.1", "61.1", "61.1", "3/5/2024 10:15:48 AM", "61.1", "61.1"},
        {"whole graph", 0, 8, "60.0", "61.1", "70.1", "3/5/2024 10:15:42 AM", "55.2", "61.9"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        child<Tslider2>(w, "Slider1")->SetValue1(m.value1);
        child<Tslider2>(w, "Slider1")->SetValue2(m.value2);
        EXPECT_EQ(w->CursorA, m.value1);
        EXPECT_EQ(w->CursorB, m.value2);
        EXPECT_EQ(child<QLineEdit>(w, "txtCursorA")->text(), m.cursorA);
        EXPECT_EQ(child<QLineEdit>(w, "txtCursorB")->text(), m.cursorB);
        EXPECT_EQ(child<QLineEdit>(w, "txtMaxAB")->text(), m.maxAB);
        EXPECT_EQ(child<QLineEdit>(w, "txtMaxABTime")->text(), m.maxABTime);
        EXPECT_EQ(child<QLineEdit>(w, "txtMinAB")->text(), m.minAB);
        EXPECT_EQ(child<QLineEdit>(w, "txtAvgAB")->text(), m.avgAB);
    }

    // Setting the values the slider already holds runs no cursor update.
    child<QLineEdit>(w, "txtCursorA")->setText(QStringLiteral("kept"));
    // The value 0 is already held from the "whole graph" move, so the slider sends no change and
    // the field keeps the text set by hand.
    child<Tslider2>(w, "Slider1")->SetValue1(0);
    EXPECT_EQ(child<QLineEdit>(w, "txtCursorA")->text(), "kept");
}

// Equal levels report the first point's time for both the maximum and the minimum.
TEST_F(GraphWindow, AllEqualLevelsAndASinglePoint) {
    TfrmGraph* w = graph();
    fill(w, {66.6f, 66.6f, 66.6f, 66.6f});
    w->RefreshGraphStatistics();
    EXPECT_EQ(child<QLineEdit>(w, "txtMax")->text(), "66.6");
    EXPECT_EQ(child<QLineEdit>(w, "txtMin")->text(), "66.6");
    EXPECT_EQ(child<QLineEdit>(w, "txtAvgAll")->text(), "66.6");
    EXPECT_EQ(child<QLineEdit>(w, "txtMaxTime")->text(), "3/5/2024 10:15:40 AM");
    EXPECT_EQ(child<QLineEdit>(w, "txtMinTime")->text(), "3/5/2024 10:15:40 AM");

    // One point: the slider's range is 0 .. 0 and the cursors stay idle.
    TfrmGraph* one = graph();
    fill(one, {71.0f});
    child<QLineEdit>(one, "txtCursorA")->setText(QStringLiteral("idle"));
    one->RefreshGraphStatistics();
    EXPECT_EQ(child<QLineEdit>(one, "txtDataNo")->text(), "1");
    EXPECT_EQ(child<Tslider2>(one, "Slider1")->Maximum(), 0);
    EXPECT_EQ(child<QLineEdit>(one, "txtCursorA")->text(), "idle");
    EXPECT_EQ(child<QLineEdit>(one, "txtMaxAB")->text(), "");
}

// The export always has eleven lines, one label each. Value and time pairs are joined with "@"
// even when both are empty.
TEST_F(GraphWindow, ExportPutsElevenLinesOnTheClipboardAndSaysSo) {
    TfrmGraph* w = graph();
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    // Nothing measured yet: the labels with nothing after them, still one line each.
    child<QLineEdit>(w, "txtDataNo")->clear();
    child<QLineEdit>(w, "txtAvgAll")->clear();
    child<QComboBox>(w, "txtSamplingRate")->setCurrentText(QString());
    child<QPushButton>(w, "Button2")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Start Time:\nSampling Rate:\nDataNo:\nAvg.:\nMaximum:@\nMinimum:@\nCursor A:@\n"
              "Cursor B:@\nMax.Between A and B:@\nMin.Between A and B:@\nAvg. Between A and B:\n");
    EXPECT_EQ(dialogs.texts(), QStringList{"The statistic has been copy to clipboard"});

    // The 6 points add up to 371.0, and 371.0 / 6 = 61.83, shown as "61.8". Between cursors 2 and
    // 4 the sum is 187.3, and 187.3 / 3 = 62.43, shown as "62.4".
    fill(w, {60.0f, 65.3f, 70.1f, 55.2f, 62.0f, 58.4f});
    w->RefreshGraphStatistics();
    dialogs.clear();
    child<QPushButton>(w, "Button2")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Start Time:3/5/2024 10:15:40 AM\n"
              "Sampling Rate:1.0\n" // 5 s over the 5 gaps between 6 points
              "DataNo:6\n"
              "Avg.:61.8\n"
              "Maximum:70.1@3/5/2024 10:15:42 AM\n"
              "Minimum:55.2@3/5/2024 10:15:43 AM\n"
              "Cursor A:70.1@3/5/2024 10:15:42 AM\n"
              "Cursor B:62.0@3/5/2024 10:15:44 AM\n"
              "Max.Between A and B:70.1@3/5/2024 10:15:42 AM\n"
              "Min.Between A and B:55.2@3/5/2024 10:15:43 AM\n"
              "Avg. Between A and B:62.4\n");
    EXPECT_EQ(dialogs.texts(), QStringList{"The statistic has been copy to clipboard"});
}

// The export says what the window shows, whoever filled its fields: the figures as they stand
// in the window, each step of an owner's work after the one before.
TEST_F(GraphWindow, ExportCopiesTheFiguresTheWindowShows) {
    // Builds the expected text from the fields exactly as they stand, so each step compares the
    // clipboard with what the window shows and not with figures computed again.
    const auto shown = [](TfrmGraph* w) {
        const auto text = [w](const char* name) { return child<QLineEdit>(w, name)->text(); };
        StatisticFields f;
        f.txtStartTime = text("txtStartTime");
        f.txtSamplingRate = child<QComboBox>(w, "txtSamplingRate")->currentText();
        f.txtDataNo = text("txtDataNo");
        f.txtAvgAll = text("txtAvgAll");
        f.txtMax = text("txtMax");
        f.txtMaxTime = text("txtMaxTime");
        f.txtMin = text("txtMin");
        f.txtMinTime = text("txtMinTime");
        f.txtCursorA = text("txtCursorA");
        f.txtCursorATime = text("txtCursorATime");
        f.txtCursorB = text("txtCursorB");
        f.txtCursorBTime = text("txtCursorBTime");
        f.txtMaxAB = text("txtMaxAB");
        f.txtMaxABTime = text("txtMaxABTime");
        f.txtMinAB = text("txtMinAB");
        f.txtMinABTime = text("txtMinABTime");
        f.txtAvgAB = text("txtAvgAB");
        return BuildStatisticExport(f);
    };
    // The steps run in order on one window, and each sets or changes the fields that its owner
    // would set at that point.
    struct Step {
        const char* what;
        std::function<void(TfrmGraph*)> act;
    };
    const Step steps[] = {
        {"statistics of a graph",
         [this](TfrmGraph* w) {
             fill(w, {60.0f, 65.3f, 70.1f, 55.2f, 62.0f, 58.4f, 61.1f});
             w->RefreshGraphStatistics();
         }},
        {"a cursor moved",
         [](TfrmGraph* w) {
             w->setCursorRange({0, 6, 1, 5});
         }},
        {"figures of a downloaded set",
         [](TfrmGraph* w) {
             w->showGraphFigures({"3/5/2024 8:00:00 AM", "2", "7", "60.2", "71.0",
                                  "3/5/2024 8:00:04 AM", "50.5", "3/5/2024 8:00:02 AM"});
         }},
        {"a set without samples", [](TfrmGraph* w) { w->ClearCursorFigures(); }},
        {"a recording started",
         [](TfrmGraph* w) { w->showRecordingStarted(QStringLiteral("3/5/2024 9:00:00 AM")); }},
        {"samples came in",
         [](TfrmGraph* w) {
             w->showMaximum(QStringLiteral("66.0"), QStringLiteral("3/5/2024 9:00:03 AM"));
             w->showMinimum(QStringLiteral("44.0"), QStringLiteral("3/5/2024 9:00:01 AM"));
             w->showPointCount(QStringLiteral("4"));
             w->showAverage(QStringLiteral("55.5"));
         }},
        {"an interval shown", [](TfrmGraph* w) { w->showSamplingRate(QStringLiteral("1")); }},
        {"the real-time tools", [](TfrmGraph* w) { w->setRealTimeTools(true); }},
        {"an interval selected", [](TfrmGraph* w) { w->selectSamplingRate(4); }},
        {"an interval the list lacks", [](TfrmGraph* w) { w->showSamplingRate("7.5"); }},
        {"an interval the user chose",
         [](TfrmGraph* w) {
             auto* rate = child<QComboBox>(w, "txtSamplingRate");
             rate->setCurrentIndex(2);
             // setCurrentIndex does not emit activated, so the signal is sent by hand to copy a
             // user's choice.
             Q_EMIT rate->activated(2);
         }},
    };
    TfrmGraph* w = graph();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(w);
        child<QPushButton>(w, "Button2")->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), shown(w));
    }
    // Index 2 of the rate list is "2.0", which replaces the "7.5" shown before.
    EXPECT_EQ(w->samplingRateText(), "2.0");
}

// Shows the area and fills a 600-point graph, then processes events so the layout and geometry are
// final before any pixel is measured.
class ShownGraphWindow : public GraphWindow {
protected:
    void SetUp() override {
        GraphWindow::SetUp();
        area->show();
        window = graph();
        fill(window, std::vector<float>(600, 65.0f));
        window->RefreshGraphStatistics();
        QCoreApplication::processEvents();
    }
    // Takes a pixel in chart-view coordinates and moves it into the plot's coordinates by taking
    // away the plot's position.
    void moveMouse(QPoint chartPixel) {
        QCustomPlot* plot = window->chartView().plot();
        const QPointF local = chartPixel - plot->pos();
        QMouseEvent move(QEvent::MouseMove, local, plot->mapToGlobal(local), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
    }
    TfrmGraph* window = nullptr;
};

// The slider starts at the plotting rectangle's left edge and is exactly as wide, and it keeps
// this after the window is resized.
TEST_F(ShownGraphWindow, SliderStandsUnderThePlottingRectangle) {
    const QRect plot = window->chartView().plottingRect();
    const QPoint sliderLeft = child<Tslider2>(window, "Slider1")->mapTo(window, QPoint(0, 0));
    EXPECT_EQ(sliderLeft.x(), window->chartView().mapTo(window, plot.topLeft()).x());
    EXPECT_EQ(child<Tslider2>(window, "Slider1")->width(), plot.width());

    // Resizing the window keeps it there.
    window->subWindow()->resize(900, 600);
    QCoreApplication::processEvents();
    const QRect smaller = window->chartView().plottingRect();
    EXPECT_EQ(child<Tslider2>(window, "Slider1")->width(), smaller.width());
    EXPECT_EQ(child<Tslider2>(window, "Slider1")->mapTo(window, QPoint(0, 0)).x(),
              window->chartView().mapTo(window, smaller.topLeft()).x());
}

// The read-out label is hidden until the first move inside. The three outside points lie just left
// of the rectangle, near the top of the view, and just right of it, and none of them changes the
// text.
TEST_F(ShownGraphWindow, ReadOutFollowsTheMouseInsideThePlottingRectangleOnly) {
    const QRect r = window->chartView().plottingRect();
    const QPoint inside = r.center();
    // Without a read-out the label stays hidden, leaving the chart's corner whole.
    EXPECT_FALSE(child<QLabel>(window, "Panel12")->isVisible());
    moveMouse(inside);
    EXPECT_TRUE(child<QLabel>(window, "Panel12")->isVisible());
    const QPointF g = window->chartView().pixelToGraph(inside);
    EXPECT_EQ(child<QLabel>(window, "Panel12")->text(), MouseReadoutText(g.x(), g.y()));
    EXPECT_TRUE(child<QLabel>(window, "Panel12")->text().contains("dB@"));
    const QString kept = child<QLabel>(window, "Panel12")->text();
    for (QPoint outside : {QPoint(r.left() - 3, r.center().y()), QPoint(r.center().x(), 2),
                           QPoint(r.right() + 2, r.center().y())}) {
        moveMouse(outside);
        EXPECT_EQ(child<QLabel>(window, "Panel12")->text(), kept);
    }
}

// The read-out label stays at the chart view's top-left corner whether the statistic panel is
// shown or hidden. The cursor statistic toggle also switches the cursor lines on the chart.
TEST_F(ShownGraphWindow, PanelTogglesHideThePanelsAndTheCursorLines) {
    EXPECT_EQ(child<QLabel>(window, "Panel12")->pos(), window->chartView().geometry().topLeft());
    child<QToolButton>(window, "ToolButton1")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(child<QWidget>(window, "pnlGraphStatistic")->isVisible());
    EXPECT_EQ(child<QLabel>(window, "Panel12")->pos(), window->chartView().geometry().topLeft());
    child<QToolButton>(window, "ToolButton1")->click();
    EXPECT_TRUE(child<QWidget>(window, "pnlGraphStatistic")->isVisible());

    ASSERT_TRUE(window->chart().showVertLineAnnotations);
    child<QToolButton>(window, "ToolButton2")->click();
    EXPECT_FALSE(child<QWidget>(window, "pnlStatistic")->isVisible());
    EXPECT_FALSE(window->chart().showVertLineAnnotations);
    child<QToolButton>(window, "ToolButton2")->click();
    EXPECT_TRUE(child<QWidget>(window, "pnlStatistic")->isVisible());
    EXPECT_TRUE(window->chart().showVertLineAnnotations);
}

TEST_F(ShownGraphWindow, MarksOfAllWindowsShareOneNumbering) {
    TfrmGraph* other = graph();
    fill(other, std::vector<float>(300, 58.0f));
    QCoreApplication::processEvents();
    // A press and release at the centre of the plotting rectangle. Cross marks go 15 pixels down
    // and right of the mouse, so the mark stays inside.
    auto click = [](TfrmGraph* w) {
        QCustomPlot* plot = w->chartView().plot();
        const QPointF at = w->chartView().plottingRect().center() - plot->pos();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, plot->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(plot, &event);
        }
    };
    // The cross chosen in one window is the tool of every window.
    child<QToolButton>(window, "ToolButton5")->click();
    // The tool is chosen in one window but stored in the shared state, so a click in the other
    // window also draws a cross.
    EXPECT_EQ(marks.toolMode, ToolMode::Cross);
    click(window);
    click(window);
    click(other);
    EXPECT_EQ(window->chart().graphAnnotationType(5), AnnotationCross);
    EXPECT_EQ(window->chart().graphAnnotationType(6), AnnotationCross);
    EXPECT_EQ(other->chart().graphAnnotationType(7), AnnotationCross);
    // The other chart's index 5 was never placed there, so its x stays 0.
    EXPECT_TRUE(other->chart().graphAnnotation(5).x == 0.0);
    // A new graph window puts the tool back to normal.
    graph();
    EXPECT_EQ(marks.toolMode, ToolMode::Normal);
}

// --- closing -----------------------------------------------------------------------------------

enum class SaveOutcome { None, Written, Cancelled, Failed };

// The answer is the reply to the first question. save says how the file dialog that follows ends.
// closes and unsavedAfter are the results expected.
struct CloseCase {
    const char* what;
    const char* caption;
    std::optional<DialogAnswer> answer; // nothing: no question expected
    SaveOutcome save;
    bool closes;
    // The unsaved flag of the window's role, read after the close attempt.
    bool unsavedAfter;
};

class GraphWindowClose : public GraphWindow, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(GraphWindowClose, AsksAboutUnsavedDataAndKeepsItUnlessSaved) {
    const CloseCase& c = GetParam();
    // The role is chosen by caption, which decides whether the flag lives in the logger policy or
    // in the recorder.
    const bool dataLogger = QString::fromLatin1(c.caption) == DataLoggerCaption;
    TfrmGraph* w = graph(QString::fromLatin1(c.caption));
    fill(w, {60.0f, 61.0f, 62.0f});
    QPointer<TfrmGraph> alive = w;
    if (dataLogger) {
        logger.unsaved = true;
        // The data logger's save asks for a file through the scripted dialog, and it succeeds only
        // when a path is given and the case expects a write.
        logger.saveCommand = [&] {
            const QString path = dialogs.saveFileName("Save", dir.path(), "*.REC");
            return !path.isEmpty() && c.save == SaveOutcome::Written;
        };
    } else {
        realTime->recorder().setRealTimeUnsaved(true);
    }
    if (c.answer) {
        dialogs.answerNext(*c.answer);
    }
    const QString target = dir.filePath("graph.ghf");
    switch (c.save) {
    case SaveOutcome::Written:
        dialogs.saveNext(target);
        break;
    case SaveOutcome::Cancelled:
        dialogs.saveNext(QString());
        break;
    case SaveOutcome::Failed:
        // A path inside folders that do not exist, so writing the graph fails.
        dialogs.saveNext(dir.filePath("missing/folder/graph.ghf"));
        break;
    case SaveOutcome::None:
        break;
    }

    // A close is refused when the user cancels, or when the save after Yes does not succeed.
    EXPECT_EQ(closeWindow(w), c.closes);
    EXPECT_EQ(!alive.isNull(), !c.closes);
    // Every scripted answer and file name must have been used, which proves that each expected
    // dialog appeared.
    EXPECT_TRUE(dialogs.scriptUsedUp());
    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown().front().text, dataLogger ? QStringLiteral("Save DataLogger Data ?")
                                                       : QStringLiteral("Save Real-Time Graph ?"));
    EXPECT_EQ(dialogs.shown().front().buttons, DialogButtons::YesNoCancel);
    const bool unsaved = dataLogger ? logger.unsaved : realTime->recorder().RealTimeUnsaved();
    EXPECT_EQ(unsaved, c.unsavedAfter);
    // For the real-time role a successful save writes the graph file through the context's
    // saveGraph.
    if (!dataLogger && c.save == SaveOutcome::Written) {
        EXPECT_TRUE(QFileInfo::exists(target));
    }
    // The owner hears of the close.
    if (dataLogger) {
        EXPECT_EQ(logger.closedOnce, c.closes);
    } else {
        // The controller forgets its window only when the close goes through.
        EXPECT_EQ(realTime->window() == nullptr, c.closes);
    }
}

// The test names come from each case's what field.
INSTANTIATE_TEST_SUITE_P(
    Questions, GraphWindowClose,
    ::testing::Values(CloseCase{"RealTimeCancel", "Real-Time Graph", DialogAnswer::Cancel,
                                SaveOutcome::None, false, true},
                      CloseCase{"RealTimeNo", "Real-Time Graph", DialogAnswer::No,
                                SaveOutcome::None, true, false},
                      CloseCase{"RealTimeYesSaved", "Real-Time Graph", DialogAnswer::Yes,
                                SaveOutcome::Written, true, false},
                      CloseCase{"RealTimeYesDialogCancelled", "Real-Time Graph", DialogAnswer::Yes,
                                SaveOutcome::Cancelled, false, true},
                      CloseCase{"RealTimeYesWriteFailed", "Real-Time Graph", DialogAnswer::Yes,
                                SaveOutcome::Failed, false, true},
                      CloseCase{"DataLoggerCancel", "DataLogger", DialogAnswer::Cancel,
                                SaveOutcome::None, false, true},
                      CloseCase{"DataLoggerNo", "DataLogger", DialogAnswer::No, SaveOutcome::None,
                                true, false},
                      CloseCase{"DataLoggerYesSaved", "DataLogger", DialogAnswer::Yes,
                                SaveOutcome::Written, true, false},
                      CloseCase{"DataLoggerYesDialogCancelled", "DataLogger", DialogAnswer::Yes,
                                SaveOutcome::Cancelled, false, true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.what; });

// With no unsaved flags, all four roles close without a question. A Leq window then closes without
// asking, even while both other roles have unsaved data.
TEST_F(GraphWindow, WindowsWithoutUnsavedDataCloseWithoutAQuestion) {
    for (const char* caption : {"Real-Time Graph", "DataLogger", "Leq", "C:/data/hall.txt"}) {
        SCOPED_TRACE(caption);
        EXPECT_TRUE(closeWindow(graph(QString::fromLatin1(caption))));
    }
    // Unsaved data of one role is not asked about by a window of another role.
    logger.unsaved = true;
    realTime->recorder().setRealTimeUnsaved(true);
    EXPECT_TRUE(closeWindow(graph(QStringLiteral("Leq"))));
    EXPECT_TRUE(dialogs.shown().empty());
}

// Closing windows of other roles leaves the download's flag set, so the data logger window still
// asks, and Cancel keeps it open and unsaved.
TEST_F(GraphWindow, ClosingAnotherGraphLeavesTheDownloadUnsaved) {
    TfrmGraph* loggerWindow = graph(DataLoggerCaption);
    logger.unsaved = true;

    for (const char* caption : {"Leq", "Real-Time Graph", "C:/data/hall.txt"}) {
        EXPECT_TRUE(closeWindow(graph(QString::fromLatin1(caption))));
        EXPECT_TRUE(logger.unsaved) << caption;
    }
    // So the data logger window still asks when it closes.
    dialogs.answerNext(DialogAnswer::Cancel);
    EXPECT_FALSE(closeWindow(loggerWindow));
    EXPECT_EQ(dialogs.texts(), QStringList{"Save DataLogger Data ?"});
    EXPECT_TRUE(logger.unsaved);
}

// Saving the real-time graph writes the file but leaves the recorder's unsaved flag set.
TEST_F(GraphWindow, SavingAGraphClearsNoUnsavedFlag) {
    TfrmGraph* w = graph(RealTimeGraphCaption);
    fill(w, {60.0f, 61.0f});
    realTime->recorder().setRealTimeUnsaved(true);
    dialogs.saveNext(dir.filePath("kept.ghf"));
    EXPECT_TRUE(w->Save());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("kept.ghf")));
    EXPECT_TRUE(realTime->recorder().RealTimeUnsaved());
}

// Runs once without a meter and once with one. The recording starts at 0.5 s, one sample arrives
// after 600 ms, and the unsaved flag is cleared so the close asks nothing. After the close the
// recording has stopped, its samples are gone, and the controller has no window. Run is enabled
// only when a meter is connected, and Stop is disabled.
TEST_F(GraphWindow, ClosingTheRealTimeWindowEndsTheRecording) {
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "meter connected" : "no meter");
        session->state().connection.MeterConnected = connected;
        CommandStates states;
        QObject::connect(session.get(), &MeterSession::commandStatesChanged,
                         [&](const CommandStates& s) { states = s; });
        bool windowOpen = true;
        QObject::connect(realTime.get(), &RealTimeController::windowOpenChanged,
                         [&](bool open) { windowOpen = open; });
        TfrmGraph* w = graph(RealTimeGraphCaption);
        RealTimeRecorder& recorder = realTime->recorder();
        ASSERT_TRUE(recorder.Start(0.5f, 100));
        clock.advanceMs(600);
        recorder.AppendRealTimeSample(650);
        ASSERT_EQ(recorder.RealTimeSampleCount(), 1);
        recorder.setRealTimeUnsaved(false);

        EXPECT_TRUE(closeWindow(w));
        EXPECT_FALSE(recorder.RealTimeRunning());
        EXPECT_EQ(recorder.RealTimeSampleCount(), 0);
        EXPECT_FALSE(recorder.hasWindow());
        EXPECT_FALSE(windowOpen);
        EXPECT_EQ(realTime->window(), nullptr);
        EXPECT_EQ(states.run, connected);
        EXPECT_FALSE(states.stop);
    }
}

// The template file is replaced by six bytes that cannot be read as a chart. PrepareChart then
// fails with a message, and the chart keeps no points.
TEST_F(GraphWindow, DamagedTemplateStopsTheSetUpWithItsError) {
    {
        QFile f(ChartTemplateFile(paths));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x05\x00\x00\x00xx", 6);
    }
    TfrmGraph* w = graph();
    QString error;
    EXPECT_FALSE(w->PrepareChart(setup(clock.now() + 0.01, clock.now(), 500), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(w->chart().points(), 0);
}

} // namespace
} // namespace kor57
