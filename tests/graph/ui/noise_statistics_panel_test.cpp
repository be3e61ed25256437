/*
 * Tests the noise statistics panel inside a graph window. Each test builds a window in a shown MDI
 * area with temporary program folders, scripted dialogs and mark state, and finds the panel by its
 * object name. fill then gives the chart levels one second apart and checks the panel's text
 * fields, clipboard output and visibility. The panel computes its figures only once shown, so
 * tests click its toggle button before reading fields. SetUp must pass before fill can be used,
 * since fill drives the window created there.
 */
#include "graph/ui/noise_statistics_panel.h"

#include "graph/graph_marks.h"
#include "graph/ui/graph_window.h"
#include "graph/ui/slider2.h"
#include "platform/date_time.h"
#include "support/scripted_user_dialogs.h"
#include "support/window_part.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Lets gtest print QString values in failed expectations as quoted text instead of raw bytes.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kor57 {
namespace {

using Panel = NoiseStatisticsPanel;

// A fixed start keeps the time strings in the expectations stable. Point i of a filled graph lies
// i seconds after it.
DateTime startTime() {
    return toDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 40)));
}

class NoiseStatisticsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT in SetUp stops the test before it runs if the temporary folder or the program
        // folders cannot be made.
        ASSERT_TRUE(dir.isValid());
        paths = resolveProgramPaths(dir.filePath("data"), dir.path());
        ASSERT_TRUE(paths.createFolders());
        area.resize(1500, 900);
        // The area is shown so the panel's isVisible can turn true once its button is clicked.
        area.show();
        GraphContext context;
        context.dialogs = &dialogs;
        context.paths = paths;
        context.marks = &marks;
        // test::part then finds the panel among the window's children by its object name. The
        // tests assume it exists.
        window = TfrmGraph::CreateGraphWindow(area, context, GraphRole::Other, "Leq");
        panel = test::part<NoiseStatisticsPanel>(window, "pnlNoiseStatistic");
        ASSERT_NE(panel, nullptr);
    }

    // A graph of the levels one second apart, with its statistics and cursors set up as a
    // finished graph gets them (the cursors at a third and two thirds).
    void fill(const std::vector<float>& levels) {
        const int n = int(levels.size());
        ASSERT_TRUE(
            window->PrepareChart({1, 130, 30, startTime() + n / SecondsPerDay, startTime(), n}));
        for (int i = 0; i < n; ++i) {
            // X values are in days, so dividing by SecondsPerDay spaces the points one second
            // apart.
            window->chart().setXDataII(0, i, startTime() + i / SecondsPerDay);
            window->chart().setYData(0, i, levels[std::size_t(i)]);
        }
        // Statistics are refreshed before the redraw, as a finished graph gets them.
        window->RefreshGraphStatistics();
        window->RedrawChart();
    }

    QString text(Panel::Row row, Panel::Column column) const {
        return panel->field(row, column)->text();
    }

    QTemporaryDir dir;
    ProgramPaths paths;
    test::ScriptedUserDialogs dialogs;
    MarkToolState marks;
    QMdiArea area;
    TfrmGraph* window = nullptr;
    Panel* panel = nullptr;
};

// Nine levels: 60 dB for the first three seconds, 70 dB for the next three, 80 dB for the last
// three. The cursors stand on points 3 and 6.
const std::vector<float> kSteps = {60, 60, 60, 70, 70, 70, 80, 80, 80};

TEST_F(NoiseStatisticsWindow, ItsButtonFollowsThePanelTogglesAndShowsAndHidesThePanel) {
    // The toolbar frame's layout is taken as a horizontal one so the button's slot in it can be
    // compared.
    auto* bar = static_cast<QHBoxLayout*>(test::part<QFrame>(window, "ToolBar1")->layout());
    QToolButton* button = panel->toggleButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(bar->indexOf(button),
              bar->indexOf(test::part<QToolButton>(window, "ToolButton2")) + 1);
    EXPECT_EQ(button->toolTip(), "Toggle Noise Statistics");
    // Hidden until asked for: the window opens as it always did.
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(panel->isVisible());
    button->click();
    EXPECT_TRUE(panel->isVisible());
    button->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(NoiseStatisticsWindow, FiguresFollowTheCursorsAndTheThreshold) {
    fill(kSteps);
    // Computed when shown, not before.
    EXPECT_EQ(text(Panel::Leq, Panel::WholeGraph), "");
    panel->toggleButton()->click();
    EXPECT_EQ(text(Panel::Leq, Panel::WholeGraph), "75.7"); // 10 log10((1e6+1e7+1e8)/3)
    EXPECT_EQ(text(Panel::Duration, Panel::WholeGraph), "0:00:09.0");
    EXPECT_EQ(text(Panel::Lmax, Panel::WholeGraph), "80.0");
    // The first 80 dB point is point 6, six seconds after startTime.
    EXPECT_EQ(text(Panel::LmaxTime, Panel::WholeGraph), "3/5/2024 10:15:46 AM");
    EXPECT_EQ(text(Panel::L90, Panel::WholeGraph), "60.0");
    // Points 3 .. 6, each holding a second: 70, 70, 70, 80.
    EXPECT_EQ(text(Panel::Leq, Panel::BetweenAB), "75.1"); // 10 log10((3e7+1e8)/4)
    EXPECT_EQ(text(Panel::Lmin, Panel::BetweenAB), "70.0");
    // The lowest level in the stretch is first reached at point 3, three seconds after the start.
    EXPECT_EQ(text(Panel::LminTime, Panel::BetweenAB), "3/5/2024 10:15:43 AM");
    EXPECT_EQ(text(Panel::Duration, Panel::BetweenAB), "0:00:04.0");
    // Nothing between A and B is above the threshold the panel starts with.
    EXPECT_EQ(text(Panel::TimeAbove, Panel::BetweenAB), "0:00:00.0");

    // Cursor B moved before cursor A: the stretch 1 .. 3.
    test::part<Tslider2>(window, "Slider1")->SetValue2(1);
    // With A on 3 and B on 1, the stretch is points 1, 2 and 3 (60, 60 and 70), three seconds. Its
    // loudest level is 70 and its median is 60. The whole-graph column does not change.
    EXPECT_EQ(text(Panel::Duration, Panel::BetweenAB), "0:00:03.0");
    EXPECT_EQ(text(Panel::Lmax, Panel::BetweenAB), "70.0");
    EXPECT_EQ(text(Panel::L10, Panel::BetweenAB), "70.0");
    EXPECT_EQ(text(Panel::L50, Panel::BetweenAB), "60.0");
    EXPECT_EQ(text(Panel::Leq, Panel::WholeGraph), "75.7");

    panel->thresholdField()->setValue(65.0);
    // With a threshold of 65, only point 3 (70 dB) of the stretch lies above it. The whole graph
    // has six points at 70 or 80.
    EXPECT_EQ(text(Panel::TimeAbove, Panel::BetweenAB), "0:00:01.0");
    EXPECT_EQ(text(Panel::TimeAbove, Panel::WholeGraph), "0:00:06.0");
}

TEST_F(NoiseStatisticsWindow, CopyPutsTheLabelledLinesOnTheClipboard) {
    fill(kSteps);
    panel->toggleButton()->click();
    // A threshold of 75 leaves the three 80 dB points above it, three seconds on the whole graph.
    // Between A and B (points 3 to 6) only point 6 is above it.
    panel->thresholdField()->setValue(75.0);
    QApplication::clipboard()->clear();
    panel->copyButton()->click();
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines[0], "Leq:75.7dB");
    EXPECT_EQ(lines[8], "Time Above 75.0dB:0:00:03.0");
    EXPECT_EQ(lines[9], "Leq Between A and B:75.1dB");
    EXPECT_EQ(lines[17], "Time Above 75.0dB Between A and B:0:00:01.0");
    // The scripted dialogs record the message shown after copying.
    EXPECT_EQ(dialogs.texts(),
              QStringList{"The noise statistics have been copied to the clipboard."});

    // "Export Statistic" keeps its eleven lines.
    test::part<QPushButton>(window, "Button2")->click();
    EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 11);
}

TEST_F(NoiseStatisticsWindow, WithoutAGraphTheColumnsStayEmpty) {
    // No fill, so there is no graph. Duration is left out of the check.
    panel->toggleButton()->click();
    for (int row = 0; row < Panel::RowCount; ++row) {
        if (row != Panel::Duration) {
            EXPECT_EQ(text(Panel::Row(row), Panel::BetweenAB), "") << row;
            EXPECT_EQ(text(Panel::Row(row), Panel::WholeGraph), "") << row;
        }
    }
}

// A picture of the window with the panel shown, for a look by eye, when KOR57_SCREENSHOT_DIR
// names a folder.
TEST_F(NoiseStatisticsWindow, Picture) {
    const QByteArray out = qgetenv("KOR57_SCREENSHOT_DIR");
    if (out.isEmpty()) {
        GTEST_SKIP() << "set KOR57_SCREENSHOT_DIR to keep a picture";
    }
    std::vector<float> levels;
    for (int i = 0; i < 600; ++i) {
        // The term (i*37) mod 250 / 10 gives levels between 55 and 79.9. For example, i = 1 gives
        // 58.7. Points 301 to 359 are raised by 20 dB as a loud stretch.
        levels.push_back(55.0f + float((i * 37) % 250) / 10.0f + (i > 300 && i < 360 ? 20.0f : 0));
    }
    fill(levels);
    panel->toggleButton()->click();
    // Lets layout and painting settle so the grab shows the panel filled in.
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QDir(QString::fromLocal8Bit(out)).filePath("noise_panel.png")));
}

} // namespace
} // namespace kor57
