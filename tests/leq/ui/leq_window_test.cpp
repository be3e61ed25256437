// The LEQ window on the simulated meter, from the LEQ command to "CAL Leq".
#include "app/ui/main_window.h"
#include "files/grid_export.h"
#include "files/save_graph.h"
#include "graph/ui/graph_window.h"
#include "leq/ui/leq_controller.h"
#include "leq/ui/leq_graphs.h"
#include "leq/ui/leq_window.h"
#include "platform/text_formats.h"
#include "realtime/ui/real_time_controller.h"
#include "simulator/simulated_meter.h"
#include "support/scripted_user_dialogs.h"
#include "support/window_part.h"

#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ScriptedUserDialogs;

class LeqWindowTest : public ::testing::Test {
protected:
    void create(SimulatorOptions options = {}) {
        meter = std::make_unique<SimulatedMeter>(clock, options);
        frame = std::make_unique<TfrmMain>(*meter, clock, dialogs, settings,
                                           resolveProgramPaths(dir.filePath("data"), dir.path()));
        frame->resize(1400, 900);
        frame->show();
        frame->MainTimerTimer(); // the probe
        clock.advanceMs(MainTimerIntervalMs);
    }

    TfrmLEQ* openLeq() {
        frame->LEQ1Click();
        return frame->leqController().window();
    }
    // Ticks of the LEQ timer, 40 ms apart, while the run goes on (at most `limit`).
    int runToEnd(TfrmLEQ& leq, int limit = 1000) {
        int ticks = 0;
        while (leq.runner().LEQTimer->isActive() && ticks < limit) {
            leq.runner().LEQTimerTimer();
            clock.advanceMs(LeqTimerIntervalMs);
            ++ticks;
        }
        return ticks;
    }
    QList<TfrmGraph*> graphsCaptioned(const QString& caption) const {
        QList<TfrmGraph*> found;
        for (QMdiSubWindow* sub : frame->MDIClient->subWindowList()) {
            auto* graph = qobject_cast<TfrmGraph*>(sub->widget());
            if (graph != nullptr && graph->windowTitle() == caption) {
                found << graph;
            }
        }
        return found;
    }
    // Lets closed windows go, and the windows that go with them.
    static void settle() {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    QString logPath() const { return frame->paths().tempFile("LEQ.txt"); }

    ManualClock clock{45000.5};
    std::unique_ptr<SimulatedMeter> meter;
    ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    std::unique_ptr<TfrmMain> frame;
};

TEST_F(LeqWindowTest, TheLeqCommandOpensOneWindowWithItsTableAndFields) {
    create();
    TfrmLEQ* leq = openLeq();
    ASSERT_NE(leq, nullptr);
    EXPECT_EQ(leq->windowTitle(), "LEQ");
    EXPECT_EQ(frame->leqController().window(), leq);
    EXPECT_EQ(leq->findChild<QTableView*>("LEQGrid"), leq->LEQGrid);
    QStringList headings;
    QList<int> widths;
    for (int c = 0; c < leq->LEQGrid->model()->columnCount(); ++c) {
        headings << leq->LEQGrid->model()->headerData(c, Qt::Horizontal).toString();
        widths << leq->LEQGrid->columnWidth(c);
    }
    EXPECT_EQ(headings, (QStringList{"No", "Date", "TIME", "SPL", "Leq"}));
    // Date and TIME start at their designed widths and grow to fit their texts.
    EXPECT_EQ(widths[0], 65);
    EXPECT_GE(widths[1], 75);
    EXPECT_GE(widths[2], 100);
    EXPECT_EQ(widths[3], 75);
    EXPECT_EQ(widths[4], 75);
    EXPECT_EQ(leq->cmbTimeSelect->count(), 10);
    EXPECT_EQ(leq->cmbTimeSelect->currentText(), "10 sec");
    EXPECT_EQ(leq->btnLEQ->text(), "Start");
    EXPECT_EQ(leq->Button1->text(), "Stop");
    EXPECT_EQ(leq->Button2->text(), "Save");
    EXPECT_EQ(leq->Button3->text(), "Graph");
    EXPECT_TRUE(leq->edtTimeLeft->isReadOnly());
    EXPECT_TRUE(leq->edtLEQValue->isVisibleTo(leq));
    EXPECT_FALSE(leq->edtLEQrate->isVisibleTo(leq));
    EXPECT_FALSE(leq->Label3->isVisibleTo(leq));
    EXPECT_EQ(leq->runner().LEQTimer->interval(), 40);

    // A second LEQ command brings the same window back, also from minimized.
    leq->subWindow()->showMinimized();
    EXPECT_EQ(openLeq(), leq);
    EXPECT_FALSE(leq->subWindow()->isMinimized());
    int leqWindows = 0;
    for (QMdiSubWindow* sub : frame->MDIClient->subWindowList()) {
        leqWindows += qobject_cast<TfrmLEQ*>(sub->widget()) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(leqWindows, 1);

    // Closed, the window goes; the next command makes a new one with "10 sec" again.
    leq->cmbTimeSelect->setCurrentIndex(4);
    leq->subWindow()->close();
    settle();
    EXPECT_FALSE(frame->leqController().window());
    TfrmLEQ* again = openLeq();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cmbTimeSelect->currentText(), "10 sec");
}

TEST_F(LeqWindowTest, ARecordingMeterIsNotMeasured) {
    create();
    frame->state().panel.MeterRecording = true;
    EXPECT_EQ(openLeq(), nullptr);
    EXPECT_EQ(dialogs.texts(),
              QStringList{"The meter is recording data, please stop recording first ."});
}

TEST_F(LeqWindowTest, StartRowsGraphAndCalLeq) {
    create();
    TfrmLEQ* leq = openLeq();
    ASSERT_NE(leq, nullptr);
    ASSERT_TRUE(frame->MainTimer->isActive());
    const PanelState panelBefore = frame->state().panel;
    // A large font, as on a screen with big text: the designed widths no longer hold a date.
    QFont large = leq->LEQGrid->font();
    large.setPointSize(16);
    leq->LEQGrid->setFont(large);

    leq->btnLEQ->click();
    EXPECT_TRUE(leq->runner().LEQTimer->isActive());
    EXPECT_TRUE(frame->session().meterLeased());
    EXPECT_FALSE(frame->MainTimer->isActive()); // the live polling stands still
    EXPECT_FALSE(frame->LEQ1->isEnabled());
    EXPECT_EQ(leq->edtTimeLeft->text(), "0:0:10");

    const int ticks = runToEnd(*leq);
    EXPECT_GT(ticks, 250); // ten seconds and the one the run began in, at 40 ms a tick
    EXPECT_LT(ticks, 300);
    // Nothing of the live monitoring moved while the run held the meter.
    EXPECT_EQ(frame->state().panel, panelBefore);
    const LeqTableModel& table = leq->table();
    ASSERT_EQ(table.rowCount(), 10);
    EXPECT_EQ(leq->LEQGrid->model()->rowCount(), 10);
    // The date and the time of day are never cut.
    for (const LeqColumn column : {LeqColumn::Date, LeqColumn::Time}) {
        const QString text = table.cellText(0, column);
        EXPECT_GT(leq->LEQGrid->columnWidth(int(column)),
                  leq->LEQGrid->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
    EXPECT_EQ(leq->edtTimeLeft->text(), "0:0:0");
    EXPECT_EQ(leq->edtLEQValue->text(), table.cellText(9, LeqColumn::Leq));
    EXPECT_TRUE(leq->edtLEQrate->text().endsWith("/sec"));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(table.cellText(r, LeqColumn::No), QString::number(r + 1));
        EXPECT_FALSE(table.cellText(r, LeqColumn::Spl).isEmpty()) << "row " << r;
    }
    // The run is over: the meter is back with the polling, the log is complete.
    EXPECT_FALSE(frame->session().meterLeased());
    EXPECT_TRUE(frame->MainTimer->isActive());
    EXPECT_TRUE(frame->LEQ1->isEnabled());
    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_GT(log.readAll().count("\r\n"), 200);

    // Graph: "SPL" and "Leq" over the ten seconds, in a window "Leq" without "CAL Leq".
    leq->Button3->click();
    const QList<TfrmGraph*> leqGraphs = graphsCaptioned("Leq");
    ASSERT_EQ(leqGraphs.size(), 1);
    TfrmGraph* graph = leqGraphs.first();
    EXPECT_EQ(graph->chart().subsets(), 2);
    EXPECT_EQ(graph->chart().points(), 10);
    EXPECT_EQ(graph->chart().subsetLabel(0), "SPL");
    EXPECT_EQ(graph->chart().subsetLabel(1), "Leq");
    EXPECT_EQ(graph->chart().subsetColor(0), PEargb(255, 0, 0, 0));
    EXPECT_EQ(graph->chart().subsetColor(1), PEargb(255, 255, 0, 0));
    EXPECT_EQ(graph->chart().xDataII(0, 3), table.rows()[3].time);
    EXPECT_EQ(levelText(graph->chart().yData(1, 9)), table.cellText(9, LeqColumn::Leq));
    EXPECT_FALSE(test::part<QPushButton>(graph, "bunCalLEQ")->isEnabled());
    EXPECT_EQ(test::part<QLineEdit>(graph, "txtDataNo")->text(), "10");
    EXPECT_EQ(test::part<QComboBox>(graph, "txtSamplingRate")->currentText(), "1");

    // "CAL Leq" on a graph of the seconds' levels: its running LEQ is the table's Leq column.
    TfrmGraph* levels = frame->CreateGraphWindow("Seconds");
    ChartSetupArguments setup;
    setup.points = 10;
    ASSERT_TRUE(levels->PrepareChart(setup));
    for (int i = 0; i < 10; ++i) {
        levels->chart().setXDataII(0, i, table.rows()[std::size_t(i)].time);
        levels->chart().setYData(0, i, *table.rows()[std::size_t(i)].spl);
    }
    levels->RefreshGraphStatistics();
    test::part<QPushButton>(levels, "bunCalLEQ")->click();
    test::part<QPushButton>(levels, "bunCalLEQ")->click(); // twice: two windows
    const QList<TfrmGraph*> curves = graphsCaptioned("Seconds");
    ASSERT_EQ(curves.size(), 3);
    TfrmGraph* curve = curves[1] == levels ? curves[2] : curves[1];
    EXPECT_NE(curve, levels);
    EXPECT_FALSE(test::part<QPushButton>(curve, "bunCalLEQ")->isEnabled());
    EXPECT_TRUE(test::part<QPushButton>(levels, "bunCalLEQ")->isEnabled());
    ASSERT_EQ(curve->chart().points(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(curve->chart().yData(0, i), *table.rows()[std::size_t(i)].spl);
        EXPECT_EQ(curve->chart().yData(1, i), *table.rows()[std::size_t(i)].leq) << "point " << i;
    }
    EXPECT_EQ(curve->role(), GraphRole::Other);

    // Closing a window closes the windows made from it.
    levels->subWindow()->close();
    settle();
    EXPECT_TRUE(graphsCaptioned("Seconds").isEmpty());
    leq->subWindow()->close();
    settle();
    EXPECT_TRUE(graphsCaptioned("Leq").isEmpty());
    EXPECT_FALSE(frame->leqController().window());
}

TEST_F(LeqWindowTest, CalLeqOnAGraphWithoutLevelsSaysSoAndOpensNothing) {
    create();
    TfrmGraph* realTime = frame->realTimeController().window();
    ASSERT_NE(realTime, nullptr);
    const int before = frame->MDIClient->subWindowList().size();
    test::part<QPushButton>(realTime, "bunCalLEQ")->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"No data to calculate Leq !"});
    EXPECT_EQ(frame->MDIClient->subWindowList().size(), before);
}

TEST_F(LeqWindowTest, GraphOfAnEmptyTableSaysSo) {
    create();
    TfrmLEQ* leq = openLeq();
    const int before = frame->MDIClient->subWindowList().size();
    leq->Button3->click();
    EXPECT_EQ(dialogs.texts(), QStringList{"No data to graph !"});
    EXPECT_EQ(frame->MDIClient->subWindowList().size(), before);
}

TEST_F(LeqWindowTest, WithoutAMeterTheRunFailsAndSaysSo) {
    create({.unplugged = true});
    TfrmLEQ* leq = openLeq();
    leq->btnLEQ->click();
    EXPECT_EQ(runToEnd(*leq), 51);
    EXPECT_EQ(dialogs.texts(), QStringList{"LEQ fail , try to start again !!"});
    EXPECT_FALSE(frame->session().meterLeased());
    EXPECT_TRUE(frame->MainTimer->isActive());
}

TEST_F(LeqWindowTest, StopAndClosingTheWindowEndTheRun) {
    create();
    TfrmLEQ* leq = openLeq();
    leq->cmbTimeSelect->setCurrentIndex(9); // "Manual"
    leq->btnLEQ->click();
    EXPECT_EQ(leq->edtTimeLeft->text(), "24:0:0");
    for (int i = 0; i < 100; ++i) {
        leq->runner().LEQTimerTimer();
        clock.advanceMs(LeqTimerIntervalMs);
    }
    const int rows = leq->table().rowCount();
    EXPECT_GE(rows, 3);
    leq->Button1->click();
    EXPECT_FALSE(leq->runner().LEQTimer->isActive());
    EXPECT_FALSE(frame->session().meterLeased());
    EXPECT_EQ(leq->table().rowCount(), rows); // the rows stay until the next Start

    leq->btnLEQ->click();
    EXPECT_EQ(leq->table().rowCount(), 0);
    EXPECT_TRUE(frame->session().meterLeased());
    leq->subWindow()->close();
    settle();
    EXPECT_FALSE(frame->session().meterLeased());
    EXPECT_TRUE(frame->MainTimer->isActive());
}

TEST_F(LeqWindowTest, SaveWritesTheWholeTableWithTabs) {
    create();
    TfrmLEQ* leq = openLeq();
    leq->btnLEQ->click();
    runToEnd(*leq);
    ASSERT_EQ(leq->table().rowCount(), 10);

    // The Save button, to a .csv name: tabs all the same.
    const QString csv = dir.filePath("leq.csv");
    dialogs.saveNext(csv);
    leq->Button2->click();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 11); // ten lines and nothing after the last line end
    EXPECT_EQ(lines[0], LeqExportLine(leq->table(), 0).toUtf8() + "\r");
    EXPECT_EQ(lines[0].count('\t'), 4);
    EXPECT_EQ(dialogs.shown().front().directory, frame->paths().programFolder);

    // File > Save on the active LEQ window exports the table as any table: the range dialog
    // (all rows), then every cell after the row number followed by its separator.
    frame->MDIClient->setActiveSubWindow(leq->subWindow());
    dialogs.saveNext(dir.filePath("fromMenu.txt"));
    dialogs.execNext([](QDialog&) { return int(QDialog::Accepted); });
    frame->Save1Click();
    QFile exported(dir.filePath("fromMenu.txt"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = exported.readAll().split('\n');
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows[0].count('\t'), 4);
    EXPECT_TRUE(rows[0].endsWith("\t\r"));

    // A file that cannot be written is reported.
    dialogs.clear();
    dialogs.saveNext(dir.filePath("missing/folder/leq.txt"));
    leq->Button2->click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().first().startsWith("Cannot write "));
}

TEST_F(LeqWindowTest, ANameWithoutExtensionReplacesAFileOnlyWhenTheUserSaysSo) {
    create();
    TfrmLEQ* leq = openLeq();
    leq->btnLEQ->click();
    runToEnd(*leq);
    ASSERT_EQ(leq->table().rowCount(), 10);
    const QString earlier = dir.filePath("leq1.txt");
    auto writeEarlier = [&] {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("earlier\r\n");
    };
    auto earlierContent = [&] {
        QFile file(earlier);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    writeEarlier();

    // The Save button, "leq1" typed: the file named with the added extension exists.
    for (const DialogAnswer answer : {DialogAnswer::No, DialogAnswer::Yes}) {
        dialogs.clear();
        dialogs.saveNext(dir.filePath("leq1"));
        dialogs.answerNext(answer);
        EXPECT_EQ(leq->SaveTable(), answer == DialogAnswer::Yes);
        EXPECT_EQ(dialogs.texts(), QStringList{ReplaceExistingFileQuestion(earlier)});
        EXPECT_EQ(dialogs.shown().back().buttons, DialogButtons::YesNo);
        if (answer == DialogAnswer::No) {
            EXPECT_EQ(earlierContent(), "earlier\r\n");
        } else {
            EXPECT_EQ(earlierContent().count('\n'), 10);
        }
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("leq1")));
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(LeqWindowTest, FileSaveWritesTheFormatOfTheChosenFilterForANameWithoutExtension) {
    create();
    TfrmLEQ* leq = openLeq();
    leq->btnLEQ->click();
    runToEnd(*leq);
    frame->MDIClient->setActiveSubWindow(leq->subWindow());
    dialogs.saveNext(dir.filePath("leq1"), GridExportFilter().split(";;").at(1));
    dialogs.execNext([](QDialog&) { return int(QDialog::Accepted); });
    frame->Save1Click();
    EXPECT_FALSE(QFile::exists(dir.filePath("leq1.TXT")));
    QFile exported(dir.filePath("leq1.CSV"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = exported.readAll().split('\n');
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows[0].count(','), 4);
    EXPECT_EQ(rows[0].count('\t'), 0);
}

} // namespace
} // namespace kor57
