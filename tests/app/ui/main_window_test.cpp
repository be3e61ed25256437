/*
 * Checks the main window built over a simulated meter that is unplugged. It covers the menus, tool
 * buttons and timers at creation, what the first show does, and how closing and Exit ask every
 * child window and store the real-time rate. It also covers the help and about windows and how the
 * MDI area tiles, cascades and places child windows. The tests drive the window through its
 * actions, buttons and MDI area, then read back widget state, settings writes and the texts of
 * scripted dialogs. URLs the window would open are collected in openedUrls instead of going to a
 * browser.
 */
#include "app/ui/main_window.h"
#include "graph/ui/graph_window.h"
#include "kor57_version.h"
#include "platform/close_query.h"
#include "platform/ui/mdi_placement.h"
#include "session/device_factory.h"
#include "support/scripted_user_dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <functional>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// A child window that keeps the program open until it is allowed to close, as a graph window
// with an unsaved recording does when the user answers Cancel.
class RefusingChild : public QWidget {
public:
    bool allowClose = false;
    int asked = 0;

protected:
    // Counts each close request and refuses it until allowClose is set.
    void closeEvent(QCloseEvent* event) override {
        ++asked;
        if (allowClose) {
            event->accept();
        } else {
            event->ignore();
        }
    }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // With "unplugged" the device's open fails, so the window runs without a meter connection.
        device = openMeterDevice(DeviceChoice::Simulated, "unplugged", clock, nullptr);
        ASSERT_TRUE(device);
    }

    TfrmMain& create() {
        window = std::make_unique<TfrmMain>(*device, clock, dialogs, settings,
                                            resolveProgramPaths(dir.filePath("data"), dir.path()));
        // Links the window opens are kept for the test, and each one is reported as opened.
        window->setUrlOpener([this](const QUrl& url) {
            openedUrls << url;
            return true;
        });
        return *window;
    }

    // Looks an action up by object name and gives null when there is none, which the checks below
    // assert on.
    QAction* action(const char* name) const { return window->findChild<QAction*>(name); }

    ManualClock clock;
    std::unique_ptr<MeterDevice> device;
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    QList<QUrl> openedUrls;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(MainWindow, MenusHaveTheirCaptionsAndStartStates) {
    create();
    struct Item {
        const char* name;
        const char* caption;
        bool enabled;
        bool checked;
    };
    // Run and Stop start disabled with no meter, and the two View items start checked because the
    // first show opens their windows.
    const Item items[] = {
        {"File1Item", "&File", true, false},
        {"Open1", "&Open", true, false},
        {"Save1", "&Save", true, false},
        {"Print1", "&Print", true, false},
        {"PrinterSetup1", "&Printer Setup", true, false},
        {"Exit1", "E&xit", true, false},
        {"RealTime1Item", "Real Time", true, false},
        {"Run1", "Run", false, false},
        {"Stop1", "Stop", false, false},
        {"DataLogger1Item", "&Data Logger", true, false},
        {"LoadData1", "Load Data", true, false},
        {"EraseMemory1", "Erase Memory", true, false},
        {"Setup1", "Setup", true, false},
        {"View1Item", "&View", true, false},
        {"ControlPanel1", "&Control Panel", true, true},
        {"RealTimeGraph1", "Real Time &Graph", true, true},
        {"Window1Item", "&Window", true, false},
        {"Tile1", "&Tile", true, false},
        {"Cascade1", "&Cascade", true, false},
        {"Help1Item", "&Help", true, false},
        {"Contents1", "&Contents", true, false},
        {"About1", "&About", true, false},
        {"LEQ1", "LEQ", true, false},
    };
    for (const Item& item : items) {
        const QAction* a = action(item.name);
        ASSERT_NE(a, nullptr) << item.name;
        EXPECT_EQ(a->text().toStdString(), item.caption) << item.name;
        EXPECT_EQ(a->isEnabled(), item.enabled) << item.name;
        EXPECT_EQ(a->isChecked(), item.checked) << item.name;
        // Each item must also be visible, not merely present.
        EXPECT_TRUE(a->isVisible()) << item.name;
    }
    // The menu bar, in this order, ends with LEQ as an item of its own.
    QStringList bar;
    for (const QAction* a : window->menuBar()->actions()) {
        bar << a->text();
    }
    // Only top-level menus are listed; LEQ sits on the menu bar beside them.
    EXPECT_EQ(bar, (QStringList{"&File", "Real Time", "&Data Logger", "&View", "&Window", "&Help",
                                "LEQ"}));
    EXPECT_EQ(window->windowTitle(), "KOR57");
}

TEST_F(MainWindow, ToolButtonsHaveTheirHintsPlacesAndStartStates) {
    create();
    struct Button {
        const char* name;
        int left;
        const char* hint;
        bool enabled;
    };
    // left is the button's x position in the tool bar, in pixels. Graphing a table and the
    // real-time commands start disabled.
    const Button buttons[] = {
        {"SpeedButton1", 4, "Open File", true},
        {"SpeedButton2", 37, "Save to file", true},
        {"btnPrint", 70, "Print", true},
        {"btnDataLogger", 102, "Data Logger", true},
        {"btnOutputToGraph", 135, "Output Tabular to graph", false},
        {"btnRun", 169, "Start Graphing Real Time Data", false},
        {"btnStop", 202, "Stop Graphing Real Time Data", false},
        {"SpeedButton8", 235, "Help", true},
    };
    for (const Button& b : buttons) {
        const auto* button = window->findChild<QToolButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->toolTip().toStdString(), b.hint) << b.name;
        EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
        EXPECT_EQ(button->x(), b.left) << b.name;
        // Each button must have an icon.
        EXPECT_FALSE(button->icon().isNull()) << b.name;
    }
    EXPECT_EQ(window->Panel1->height(), 36);
}

TEST_F(MainWindow, TimersAreCreatedDisabledAndTheFirstShowStartsPolling) {
    create();
    struct Timer {
        const char* name;
        int interval;
    };
    // The LEQ timer is the LEQ window's (tests/leq/ui).
    for (const Timer& t : {Timer{"MainTimer", 500}, Timer{"MaxMinTimer", 500}}) {
        const auto* timer = window->findChild<QTimer*>(t.name);
        ASSERT_NE(timer, nullptr) << t.name;
        EXPECT_EQ(timer->interval(), t.interval) << t.name;
        EXPECT_FALSE(timer->isActive()) << t.name;
    }
    window->show();
    EXPECT_TRUE(window->MainTimer->isActive());
    EXPECT_FALSE(window->MaxMinTimer->isActive());
    // The first show waits half a second before the first probe.
    EXPECT_GT(clock.tickMs(), 500);
}

TEST_F(MainWindow, FirstShowSetsTheStatusAndTheDataLoggerMenu) {
    create();
    // The widths of the three status bar panels, left to right.
    const int widths[3] = {100, 150, 50};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(window->StatusPanels[i]->width(), widths[i]) << i;
    }
    // State left over before the show: the first show must clear status 0, show the data logger
    // menu and button again, and hide Setup.
    window->setStatusText(0, "left over");
    window->DataLogger1->menuAction()->setVisible(false);
    window->btnDataLogger->setVisible(false);
    EXPECT_TRUE(window->Setup1->isVisible());

    window->show();

    EXPECT_EQ(window->statusText(0), "");
    EXPECT_EQ(window->statusText(1), "Off Connection");
    EXPECT_EQ(window->statusText(2), "");
    EXPECT_TRUE(window->DataLogger1->menuAction()->isVisible());
    EXPECT_TRUE(window->btnDataLogger->isVisible());
    EXPECT_FALSE(window->Setup1->isVisible());
    EXPECT_TRUE(window->LoadData1->isVisible());
    EXPECT_TRUE(window->EraseMemory1->isVisible());

    // Only the first show does this.
    window->setStatusText(1, "No Connection");
    // A hide and a second show must not touch the status.
    window->hide();
    window->show();
    EXPECT_EQ(window->statusText(1), "No Connection");
}

TEST_F(MainWindow, FirstShowWhileConnectedSaysSo) {
    // The connection is marked before the show, so the first show reads it.
    create().state().connection.MeterConnected = true;
    window->show();
    EXPECT_EQ(window->statusText(1), "On Connection");
}

TEST_F(MainWindow, FirstShowClosesTheSplash) {
    create();
    auto* splash = new TfrmAbout;
    splash->ShowAsSplash();
    // As a splash the about window has no OK button.
    EXPECT_FALSE(splash->OKButton->isVisible());
    window->setSplashWindow(splash);
    window->show();
    EXPECT_FALSE(splash->isVisible());
    delete splash; // would be freed by the event loop
}

TEST_F(MainWindow, TheRealTimeIntervalIsReadAtCreation) {
    // The rate stored before creation is the one the recorder starts with.
    writeRealTimeRate(settings, 1.5);
    EXPECT_FLOAT_EQ(create().state().realTime.RealTimeRate(), 1.5f);
}

TEST_F(MainWindow, AnUnreadableIntervalGivesTheDefault) {
    // Raw bytes written straight into the store, not through writeRealTimeRate, cannot be read,
    // and the rate falls back to 0.2.
    settings.values.insert("RealTimeRate", QByteArray("\x00\x00\xc0\x3f", 4));
    EXPECT_FLOAT_EQ(create().state().realTime.RealTimeRate(), 0.2f);
}

TEST_F(MainWindow, ClosingStoresTheRealTimeInterval) {
    create().show();
    window->state().realTime.setRealTimeRate(5.0f);
    // Closing stores the rate set after creation and stops polling.
    EXPECT_TRUE(window->close());
    EXPECT_DOUBLE_EQ(readRealTimeRate(settings), 5.0);
    EXPECT_FALSE(window->MainTimer->isActive());
}

TEST_F(MainWindow, ExitClosesThroughTheNormalPathAndStoresTheInterval) {
    create().show();
    // A plain child has no question to ask, so Exit closes it and then the main window.
    auto* child = new QWidget;
    window->addChildWindow(child);
    window->state().realTime.setRealTimeRate(2.0f);
    window->Exit1->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_DOUBLE_EQ(readRealTimeRate(settings), 2.0);
}

TEST_F(MainWindow, AChildThatRefusesKeepsTheProgramOpen) {
    create().show();
    auto* child = new RefusingChild;
    window->addChildWindow(child);
    window->state().realTime.setRealTimeRate(2.0f);

    window->Exit1->trigger();
    // The refusing child was asked once. The program stays open with its sub-window and timer, and
    // no setting was written.
    EXPECT_EQ(child->asked, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->MDIClient->subWindowList().size(), 1);
    EXPECT_EQ(settings.writeCount, 0);
    EXPECT_TRUE(window->MainTimer->isActive());

    // Once the child allows it, the same Exit closes everything and stores the rate.
    child->allowClose = true;
    window->Exit1->trigger();
    EXPECT_EQ(child->asked, 2);
    EXPECT_FALSE(window->isVisible());
    EXPECT_DOUBLE_EQ(readRealTimeRate(settings), 2.0);
}

// A window with a question, as a graph with unsaved data is.
class AskingChild : public QWidget, public CloseQuery {
public:
    bool answerYes = false;
    int asked = 0;
    // Counts each question and answers with answerYes.
    bool queryClose() override {
        ++asked;
        return answerYes;
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // A window that already agreed closes without a second question; otherwise it asks.
        if (takeCloseAgreement() || queryClose()) {
            event->accept();
        } else {
            event->ignore();
        }
    }
};

TEST_F(MainWindow, EveryWindowIsAskedBeforeAnyClosesAndAgreedWindowsAreNotAskedAgain) {
    // The first show opens the control panel and the real-time graph; the asking window comes
    // after them.
    create().show();
    auto* graph = new AskingChild;
    window->addChildWindow(graph);
    const QList<QMdiSubWindow*> before = window->MDIClient->subWindowList();
    // The panel and the graph from the first show, plus the asking window.
    ASSERT_GE(before.size(), 3);

    window->Exit1->trigger();
    EXPECT_EQ(graph->asked, 1);
    EXPECT_TRUE(window->isVisible());
    // The refusal kept every window, those before it included.
    EXPECT_EQ(window->MDIClient->subWindowList(), before);

    graph->answerYes = true;
    window->Exit1->trigger();
    EXPECT_EQ(graph->asked, 2); // once for this Exit, not again when it closed
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, AFailedSettingWriteDoesNotKeepTheProgramOpen) {
    create().show();
    // Writes to the store fail from now on; close must still succeed after its one attempt to
    // write.
    settings.failWrites = true;
    EXPECT_TRUE(window->close());
    EXPECT_EQ(settings.writeCount, 1);
}

TEST_F(MainWindow, HelpShowsThePageBesideTheProgramInAWindowOfItsOwn) {
    create();
    // Without the page there is nothing to show, and the user is told.
    window->Contents1->trigger();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith("The help page "))
        << dialogs.texts()[0].toStdString();
    EXPECT_TRUE(dialogs.texts()[0].endsWith("KOR57Help.htm cannot be read."));

    // The page is copied into dir.path(), which was given as the program directory, so help now
    // finds it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KOR57_SOURCE_DIR) + "/resources/KOR57Help.htm",
                            dir.filePath("KOR57Help.htm")));
    window->SpeedButton8->click();
    HelpWindow* help = window->windows().help;
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->helpBrowser->source(), QUrl::fromLocalFile(dir.filePath("KOR57Help.htm")));
    EXPECT_TRUE(help->helpBrowser->toPlainText().contains("Setting the meter's clock"));
    // No new message: the page was found.
    EXPECT_EQ(dialogs.texts().size(), 1);

    // A link within the page stays in the window; a web address goes to the browser.
    Q_EMIT help->helpBrowser->anchorClicked(QUrl("#clock"));
    EXPECT_EQ(help->helpBrowser->source().fileName(), "KOR57Help.htm");
    EXPECT_TRUE(openedUrls.isEmpty());
    Q_EMIT help->helpBrowser->anchorClicked(QUrl("https://example.org/noise"));
    EXPECT_EQ(openedUrls, (QList<QUrl>{QUrl("https://example.org/noise")}));
    EXPECT_EQ(help->helpBrowser->source().fileName(), "KOR57Help.htm");
}

TEST_F(MainWindow, AboutShowsTheStampedVersionAndFreesItself) {
    create();
    bool checked = false;
    // The next exec runs this function on the dialog instead of showing it, and its return value
    // is what exec returns.
    dialogs.execNext([&](QDialog& dialog) {
        auto* about = qobject_cast<TfrmAbout*>(&dialog);
        EXPECT_NE(about, nullptr);
        if (about == nullptr) {
            return 0;
        }
        EXPECT_EQ(about->windowTitle(), "About Orvane For Sound Level Meter");
        EXPECT_EQ(about->size(), QSize(311, 95));
        EXPECT_TRUE(about->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(about->lblVersionCaption->text(), "Version:");
        EXPECT_EQ(about->lblVersion->text(), KOR57_VERSION_TEXT);
        EXPECT_FALSE(QString(KOR57_VERSION_TEXT).isEmpty());
        EXPECT_EQ(about->lblTitle->text(), "Sound Level Meter Software");
        const QFont font = about->lblTitle->font();
        EXPECT_EQ(font.family(), "Arial");
        EXPECT_TRUE(font.bold());
        EXPECT_TRUE(font.italic());
        EXPECT_EQ(about->lblTitle->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_FALSE(about->OKButton->isHidden());
        // OK closes the dialog with its result, which is handed back as exec's result.
        about->OKButton->click();
        checked = true;
        return about->result();
    });
    window->About1->trigger();
    EXPECT_TRUE(checked);
    // Every scripted exec was used.
    EXPECT_TRUE(dialogs.scriptUsedUp());
    // The window's pointer to the about dialog reads null once the dialog has freed itself.
    EXPECT_TRUE(window->windows().about.isNull());
}

TEST_F(MainWindow, WindowMenuTilesCascadesAndListsTheChildWindows) {
    // A known size before the show, so the tiled windows have room not to overlap.
    create().resize(800, 600);
    window->show();
    QWidget* a = new QWidget;
    a->setWindowTitle("Leq");
    QWidget* b = new QWidget;
    b->setWindowTitle("DataLogger");
    QMdiSubWindow* subA = window->addChildWindow(a);
    QMdiSubWindow* subB = window->addChildWindow(b);

    window->Tile1->trigger();
    EXPECT_FALSE(subA->geometry().intersects(subB->geometry()));

    window->Cascade1->trigger();
    EXPECT_TRUE(subA->geometry().intersects(subB->geometry()));
    EXPECT_NE(subA->pos(), subB->pos());

    // The window list is built when the menu is about to show.
    Q_EMIT window->Window1->aboutToShow();
    QStringList listed;
    for (const QAction* entry : window->Window1->actions()) {
        listed << entry->text();
    }
    // After the first two entries comes one with empty text, a separator, and then each child
    // numbered in the order it was added.
    EXPECT_EQ(listed.mid(2).join('|').toStdString(),
              "|&1 Control Panel|&2 Real-Time Graph|&3 Leq|&4 DataLogger");
}

TEST_F(MainWindow, TileAndCascadeKeepFixedSizeWindowsWhole) {
    create().resize(1000, 700);
    window->show();
    QWidget* a = new QWidget;
    a->setWindowTitle("Leq");
    QWidget* b = new QWidget;
    b->setWindowTitle("DataLogger");
    QMdiSubWindow* subA = window->addChildWindow(a);
    QMdiSubWindow* subB = window->addChildWindow(b);
    // A window of a fixed size, as the control panel and the set-up window are.
    QWidget* fixed = new QWidget;
    fixed->setWindowTitle("Fixed");
    fixed->setFixedSize(300, 420);
    window->addChildWindow(fixed);
    // The area child windows are laid out in is the MDI viewport.
    const QRect workspace(QPoint(0, 0), window->MDIClient->viewport()->size());
    // The frame is what a sub-window adds around its client, measured on an ordinary window.
    const QSize frame = subA->size() - a->size();
    // Every fixed-size window shows its whole client, and nothing lies over another.
    const auto checkArrangement = [&](const char* how, bool overlapsAllowed) {
        SCOPED_TRACE(how);
        QList<QMdiSubWindow*> shown;
        for (QMdiSubWindow* sub : window->MDIClient->subWindowList()) {
            if (sub->isVisible()) {
                shown << sub;
                EXPECT_TRUE(workspace.contains(sub->geometry()))
                    << sub->windowTitle().toStdString();
                // A fixed-size window is framed to its client: not cut off, no empty room.
                if (sub->widget()->minimumSize() == sub->widget()->maximumSize() &&
                    sub->windowFlags().testFlag(Qt::FramelessWindowHint) == false) {
                    EXPECT_EQ(sub->size(), sub->widget()->size() + frame)
                        << sub->windowTitle().toStdString();
                }
            }
        }
        // Overlaps are checked only when tiling, since cascading overlaps on purpose.
        for (int i = 0; i < shown.size() && !overlapsAllowed; ++i) {
            for (int j = i + 1; j < shown.size(); ++j) {
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->windowTitle().toStdString() << " / "
                    << shown[j]->windowTitle().toStdString();
            }
        }
    };

    window->Tile1->trigger();
    EXPECT_FALSE(subA->geometry().intersects(subB->geometry()));
    // Tiling must not resize the fixed window's client.
    EXPECT_EQ(fixed->size(), QSize(300, 420));
    checkArrangement("tiled", false);

    window->Cascade1->trigger();
    EXPECT_TRUE(subA->geometry().intersects(subB->geometry()));
    EXPECT_NE(subA->pos(), subB->pos());
    EXPECT_EQ(fixed->size(), QSize(300, 420));
    checkArrangement("cascaded", true);
}

// On a small or highly scaled screen the work area is narrower than a graph window's rows of
// fields: placing a window must not squeeze it below what its layout needs, which would draw its
// labels and fields over one another.
TEST_F(MainWindow, PlacedWindowsKeepTheRoomTheirFieldsNeed) {
    create().resize(500, 400);
    window->show();
    QWidget* wide = new QWidget;
    wide->setWindowTitle("Graph");
    auto* row = new QHBoxLayout(wide);
    for (int i = 0; i < 6; ++i) {
        auto* field = new QLineEdit(wide);
        field->setMinimumWidth(120);
        row->addWidget(field);
    }
    QMdiSubWindow* sub = window->addChildWindow(wide);
    // Six fields of at least 120 pixels each make the layout wider than the 500-pixel window's
    // area.
    const int needed = wide->minimumSizeHint().width();
    ASSERT_GT(needed, window->MDIClient->viewport()->width());
    const std::pair<const char*, std::function<void()>> placements[] = {
        {"opened graph", [&] { PlaceAsOpenedGraph(*window->MDIClient, *sub); }},
        {"inside the area", [&] { ShowInsideArea(*window->MDIClient, *sub); }},
        {"centred",
         [&] {
             ShowCentredAtDesignSize(*window->MDIClient, *sub, *wide, {300, 200});
         }},
        {"maximized", [&] { sub->showMaximized(); }},
    };
    for (const auto& [how, place] : placements) {
        // Before each placement the window is made normal and too small, so every placement has to
        // widen it.
        sub->showNormal();
        sub->resize(200, 150);
        place();
        QCoreApplication::processEvents();
        // After each placement the client keeps the width its layout needs, and the window's left
        // edge stays inside the area.
        EXPECT_GE(wide->width(), needed) << how;
        EXPECT_GE(sub->pos().x(), 0) << how;
    }
}

TEST_F(MainWindow, ControlPanelOpensAtTheTopLeftAndReopensFromTheViewMenu) {
    create().show();
    TfrmPanel* panel = window->controlPanel();
    ASSERT_TRUE(panel);
    // At the first show the panel sits at the top left, shows 1888 and says there is no
    // connection.
    EXPECT_EQ(panel->frameWidget()->pos(), QPoint(0, 0));
    EXPECT_EQ(panel->shownState().mainDigits, (std::array<int, 4>{1, 8, 8, 8}));
    EXPECT_TRUE(panel->lblNoConnection->isVisible());

    // The panel is moved before it is closed, so the reopen below shows it does not keep the last
    // position.
    panel->frameWidget()->move(200, 100);
    panel->frameWidget()->close();
    QCoreApplication::processEvents();
    // Closing the panel deletes it and unchecks its View item.
    EXPECT_FALSE(window->controlPanel());
    EXPECT_FALSE(window->ControlPanel1->isChecked());

    window->ControlPanel1->trigger();
    ASSERT_TRUE(window->controlPanel());
    EXPECT_EQ(window->controlPanel()->frameWidget()->pos(), QPoint(0, 0));
    EXPECT_TRUE(window->ControlPanel1->isChecked());
    // No meter is connected: the reopened panel says so.
    EXPECT_TRUE(window->controlPanel()->lblNoConnection->isVisible());
}

TEST_F(MainWindow, ActivatingTheControlPanelWithdrawsGraphingATable) {
    create().show();
    auto* panel = qobject_cast<QMdiSubWindow*>(window->controlPanel()->frameWidget());
    ASSERT_TRUE(panel);
    auto* table = new QWidget;
    // The property marks the widget as a table, which enables graphing it.
    table->setProperty("tableWindow", true); // as a table read from a text file
    auto* tableSub = window->addChildWindow(table);
    window->MDIClient->setActiveSubWindow(tableSub);
    // Graphing a table is open only while a table window is active: activating the panel or a
    // graph window closes it.
    EXPECT_TRUE(window->btnOutputToGraph->isEnabled());
    window->MDIClient->setActiveSubWindow(panel);
    EXPECT_FALSE(window->btnOutputToGraph->isEnabled());
    window->MDIClient->setActiveSubWindow(tableSub);
    ASSERT_TRUE(window->btnOutputToGraph->isEnabled());
    TfrmGraph* graph = window->CreateGraphWindow(QStringLiteral("Leq"));
    window->MDIClient->setActiveSubWindow(graph->subWindow());
    EXPECT_FALSE(window->btnOutputToGraph->isEnabled());
    // The menu item and the button are one command.
    EXPECT_EQ(window->btnOutputToGraph->defaultAction(), window->OutputToGraph1);
}

TEST_F(MainWindow, TheMdiAreaHasNoBorderAndNoScrollBars) {
    create();
    EXPECT_EQ(window->MDIClient->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(window->MDIClient->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(window->MDIClient->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

} // namespace
} // namespace kor57

namespace kor57 {
namespace {

TEST_F(MainWindow, ExportPictureActsOnTheActiveGraphWindow) {
    create().show();
    QAction* item = action("ExportPicture1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Export P&icture");
    const QList<QAction*> file = window->File1->actions();
    // Export Picture sits in the File menu right after Save.
    EXPECT_EQ(file.indexOf(item), file.indexOf(window->Save1) + 1);

    // The real-time graph, opened at the first show.
    QMdiSubWindow* graph = nullptr;
    QMdiSubWindow* panel = nullptr;
    for (QMdiSubWindow* sub : window->MDIClient->subWindowList()) {
        (qobject_cast<TfrmGraph*>(sub->widget()) ? graph : panel) = sub;
    }
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(panel, nullptr);
    window->MDIClient->setActiveSubWindow(graph);
    // Answers the next save dialog with this file, so the export writes an SVG there.
    dialogs.saveNext(dir.filePath("real-time.svg"));
    item->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath("real-time.svg")));

    window->MDIClient->setActiveSubWindow(panel);
    item->trigger();
    // With the panel active, no file dialog is shown; a message asks for a graph window instead.
    EXPECT_EQ(dialogs.texts(),
              QStringList{"Export Picture works on a graph window: activate one."});
}

} // namespace
} // namespace kor57
