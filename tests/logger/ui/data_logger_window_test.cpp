// The data logger window end to end on the simulated meter: Load Data, the list, a set in the
// chart, a new start for a set, the collection file saved and opened again, and the question
// about an unsaved download.
#include "app/ui/main_window.h"
#include "files/save_graph.h"
#include "files/ui/open_save_dialog.h"
#include "logger/image_files.h"
#include "logger/logger_images.h"
#include "logger/ui/data_logger_controller.h"
#include "logger/ui/date_time_dialog.h"
#include "platform/text_formats.h"
#include "simulator/simulated_meter.h"
#include "support/scripted_user_dialogs.h"
#include "support/window_part.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <functional>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Runs the main window against a simulated meter with a manual clock, scripted user dialogs,
// in-memory settings and a temporary folder, so each test starts with nothing on disk.
class DataLoggerWindow : public ::testing::Test {
protected:
    // The program's folders must exist before any window is made; a failure here stops the test.
    void SetUp() override { ASSERT_TRUE(paths().createFolders()); }

    // Data goes in the temporary folder's data subfolder, and the executable folder is the
    // temporary folder itself.
    ProgramPaths paths() const { return resolveProgramPaths(dir.filePath("data"), dir.path()); }

    // Creates the simulated meter with the given options, shows a sized main window over it and
    // polls until connected. Tests call it before touching the window.
    TfrmMain& start(const QString& simulatorOptions = {}) {
        QString error;
        meter = createSimulatedMeter(simulatorOptions, clock, &error);
        // EXPECT is used because gtest's ASSERT cannot be used in a function that returns a value;
        // the error text still shows when creation fails.
        EXPECT_TRUE(meter) << error.toStdString();
        window = std::make_unique<TfrmMain>(*meter, clock, dialogs, settings, paths());
        window->resize(1400, 900);
        window->show();
        connect();
        return *window;
    }
    void connect() {
        // Each tick of the main timer is followed by a clock step of one timer interval. After at
        // most three ticks, the meter must be connected.
        for (int i = 0; i < 3 && !window->state().connection.MeterConnected; ++i) {
            window->MainTimerTimer();
            clock.advanceMs(MainTimerIntervalMs);
        }
        ASSERT_TRUE(window->state().connection.MeterConnected);
    }
    DataLoggerController& logger() { return window->dataLoggerController(); }
    // The display text of one cell of the data set list.
    QString cell(int row, int column) {
        return logger().listModel().index(row, column).data().toString();
    }
    void tearDownWindows() {
        // Clears the unsaved flag before the window is destroyed, so teardown needs no scripted
        // answer to the save question a close would ask.
        window->state().DataLoggerUnsaved = false;
        window.reset();
    }
    void TearDown() override {
        if (window) {
            tearDownWindows();
        }
    }

    // A fixed UTC start, so every time the clock supplies is known.
    ManualClock clock{toDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0), Qt::UTC))};
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    std::unique_ptr<MeterDevice> meter;
    std::unique_ptr<TfrmMain> window;
};

// One path through the whole feature, where each step builds on the state the step before left.
TEST_F(DataLoggerWindow, LoadsShowsChangesSavesAndOpensAgain) {
    start();
    // The data logger button downloads the simulated memory and opens the window without any
    // message.
    window->btnDataLogger->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    TfrmGraph* w = logger().window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "DataLogger");
    EXPECT_TRUE(test::part<QWidget>(w, "pnlDataSets")->isVisible());
    // Polling came back after the download, and the download is unsaved.
    EXPECT_TRUE(window->MainTimer->isActive());
    EXPECT_TRUE(window->state().DataLoggerUnsaved);

    // The simulated meter's demo sets, set 1 in the chart.
    const int sets = logger().listModel().rowCount();
    ASSERT_GE(sets, 2);
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(logger().shownSet(), 0);
    // txtDataNo shows the shown set's sample count, which is column 4 of the list.
    EXPECT_EQ(test::part<QLineEdit>(w, "txtDataNo")->text(), cell(0, 4));

    // A click on set 2 shows it.
    test::part<QTableView>(w, "Grid2")->selectRow(1);
    w->Grid2Click();
    EXPECT_EQ(logger().shownSet(), 1);
    EXPECT_EQ(test::part<QLineEdit>(w, "txtDataNo")->text(), cell(1, 4));
    const int n = cell(1, 4).toInt();
    EXPECT_EQ(w->chart().points(), n);
    const QString set1Start = cell(0, 1) + " " + cell(0, 2);
    const QString set2Start = cell(1, 1) + " " + cell(1, 2);

    // Its start becomes 1 January 2008, 00:00:00.
    dialogs.execNext([](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmDateTime&>(d);
        EXPECT_EQ(dialog.windowTitle(), "Date Time");
        dialog.DatePicker->setDate(QDate(2008, 1, 1));
        dialog.TimePicker->setTime(QTime(0, 0, 0));
        return int(QDialog::Accepted);
    });
    w->ChangeDateTime1Click();
    const DateTime newStart = toDateTime(QDateTime(QDate(2008, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(cell(1, 1), shortDateText(newStart));
    EXPECT_EQ(cell(1, 2), "00:00:00");
    // Only set index 1 moved; set index 0 keeps its start.
    EXPECT_EQ(cell(0, 1) + " " + cell(0, 2), set1Start) << "other sets keep their start";
    const DataSetStore& store = window->state().dataLogger.DataSets;
    // Sample times follow the new start: the first equals it, and the second is one interval
    // later, with the interval in seconds turned into days.
    EXPECT_DOUBLE_EQ(store.times(1)[0], newStart);
    EXPECT_NEAR(store.times(1)[1], newStart + store.SetInterval[1] / SecondsPerDay, 1e-9);
    // The chart's first x value follows the new start too.
    EXPECT_DOUBLE_EQ(w->chart().xDataII(0, 0), newStart);

    // File > Save on the window: all data sets into a collection file.
    const QString collection = dir.filePath("sets.REC");
    // Save first asks for the kind of file, answered here with a collection, then for the path.
    dialogs.execNext([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Save File");
        return TfrmOpenSave::CollectionFileResult;
    });
    dialogs.saveNext(collection);
    // The data logger window must be the active subwindow for Save to act on it.
    window->MDIClient->setActiveSubWindow(w->subWindow());
    window->Save1Click();
    ASSERT_TRUE(QFileInfo::exists(collection));

    // Closing the window asks about the download: No lets it go without saving again.
    dialogs.answerNext(DialogAnswer::No);
    ASSERT_TRUE(w->subWindow()->close());
    // Delivers the deferred delete of the closed window, so the controller's window pointer is
    // checked after the window is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(logger().window(), nullptr);
    EXPECT_FALSE(window->state().DataLoggerUnsaved);
    EXPECT_TRUE(dialogs.texts().contains("Save DataLogger Data ?"));

    // File > Open: the collection file back into a new data logger window.
    dialogs.execNext([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Open File");
        return TfrmOpenSave::CollectionFileResult;
    });
    dialogs.openNext(collection);
    window->Open1Click();
    ASSERT_NE(logger().window(), nullptr);
    EXPECT_EQ(logger().listModel().rowCount(), sets);
    // The collection file holds the meter's memory as it was downloaded, so set 2 comes back
    // with the start its record carries.
    EXPECT_EQ(cell(1, 1) + " " + cell(1, 2), set2Start);
    EXPECT_EQ(logger().shownSet(), 0);
    // Every scripted answer was used, so no expected dialog was skipped.
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

// Load Data refuses while the meter is recording and while it is not connected, and opens no
// window either time.
TEST_F(DataLoggerWindow, LoadDataNeedsTheMeterAndAMeterThatIsNotRecording) {
    test::ScriptedUserDialogs& d = dialogs;
    start();
    window->state().panel.MeterRecording = true;
    window->LoadData1Click();
    EXPECT_EQ(d.texts(), QStringList{"The meter is recording data, please stop recording before "
                                     "loading data."});
    EXPECT_EQ(logger().window(), nullptr);

    // Clears the recorded texts, so the second check sees only the new message.
    d.clear();
    window->state().panel.MeterRecording = false;
    window->state().connection.MeterConnected = false;
    window->LoadData1Click();
    EXPECT_EQ(d.texts(), QStringList{"There is no connection with meter !"});
    EXPECT_EQ(logger().window(), nullptr);
}

// Data sets from a collection file built here: set 1 of three samples, set 2 without any,
// set 3 of two samples.
class DataLoggerSets : public DataLoggerWindow {
protected:
    // Writes the three-set collection once per test folder and reuses it on later calls.
    QString collection() {
        const QString path = dir.filePath("three.REC");
        if (!QFileInfo::exists(path)) {
            test::ImageBuilder b;
            b.add(test::record({650, 700, 600}))
                .add(test::record({}))
                .add(test::record({550, 560}).every(2));
            // An empty string means the file was written without error.
            EXPECT_EQ(WriteCollectionFile(path, b.build()), QString());
        }
        return path;
    }
    // File > Open of the collection file; `beforeOpen` answers what comes between the choice
    // of a collection and the file dialog.
    void openCollection(const std::function<void()>& beforeOpen = {}) {
        // The scripted answers follow the order in which Open asks: the file kind, anything in
        // between, then the path.
        dialogs.execNext([](QDialog&) { return TfrmOpenSave::CollectionFileResult; });
        if (beforeOpen) {
            beforeOpen();
        }
        dialogs.openNext(collection());
        window->Open1Click();
    }
    // The nine cursor and between-cursor figures in a fixed order, so they can all be compared at
    // once.
    QStringList cursorFigures(TfrmGraph& w) {
        QStringList figures;
        for (const char* name :
             {"txtCursorA", "txtCursorATime", "txtCursorB", "txtCursorBTime", "txtMaxAB",
              "txtMaxABTime", "txtMinAB", "txtMinABTime", "txtAvgAB"}) {
            figures << test::part<QLineEdit>(&w, name)->text();
        }
        return figures;
    }
};

TEST_F(DataLoggerSets, KeysAndTheRightButtonShowTheRowTheyHighlight) {
    start();
    openCollection();
    TfrmGraph* w = logger().window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(logger().shownSet(), 0);
    test::part<QTableView>(w, "Grid2")->setFocus();
    // Sends a key press straight to the list.
    auto press = [w](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(test::part<QTableView>(w, "Grid2"), &event);
    };
    press(Qt::Key_Down);
    EXPECT_EQ(test::part<QTableView>(w, "Grid2")->currentIndex().row(), 1);
    EXPECT_EQ(logger().shownSet(), 1);
    EXPECT_EQ(test::part<QLineEdit>(w, "txtDataNo")->text(), "0");
    // PageDown from row 1 lands on row 2, the last of the three rows, and shows its two samples.
    press(Qt::Key_PageDown);
    EXPECT_EQ(test::part<QTableView>(w, "Grid2")->currentIndex().row(), 2);
    EXPECT_EQ(logger().shownSet(), 2);
    EXPECT_EQ(test::part<QLineEdit>(w, "txtDataNo")->text(), "2");
    EXPECT_EQ(w->chart().points(), 2);

    // A right-click on set 1 (for its context menu) highlights it, and shows it.
    const QRect row0 =
        test::part<QTableView>(w, "Grid2")->visualRect(logger().listModel().index(0, 1));
    // A mouse press, rather than a click signal, at the centre of row 0's second column.
    QMouseEvent right(
        QEvent::MouseButtonPress, QPointF(row0.center()),
        test::part<QTableView>(w, "Grid2")->viewport()->mapToGlobal(QPointF(row0.center())),
        Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(test::part<QTableView>(w, "Grid2")->viewport(), &right);
    EXPECT_EQ(test::part<QTableView>(w, "Grid2")->currentIndex().row(), 0);
    EXPECT_EQ(logger().shownSet(), 0);
    EXPECT_EQ(test::part<QLineEdit>(w, "txtDataNo")->text(), "3");
    // Closes any popup the right button opened before the next key press.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }

    // "Save single selected data set" saves the highlighted set: set 3, as comma-separated
    // text named with the chosen filter's extension.
    press(Qt::Key_PageDown);
    // Back to set index 2 before saving.
    ASSERT_EQ(logger().shownSet(), 2);
    dialogs.execNext([](QDialog&) { return TfrmOpenSave::SingleFileResult; });
    // The chosen name has no extension. The third entry of the graph file filter decides it,
    // giving CSV and not GHF.
    dialogs.saveNext(dir.filePath("set3"), GraphFileFilter().split(";;").at(2));
    dialogs.execNext([](QDialog&) { return int(QDialog::Accepted); }); // the range: all
    window->MDIClient->setActiveSubWindow(w->subWindow());
    window->Save1Click();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("set3.GHF")));
    QFile saved(dir.filePath("set3.CSV"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    // Two lines, each ending in \r\n, split into three parts with the last one empty.
    ASSERT_EQ(lines.size(), 3); // two samples and nothing after the last line end
    // The first sample, 550, appears as 55.0 at the end of its line, before the carriage return.
    EXPECT_TRUE(lines[0].endsWith(", 55.0\r")) << lines[0].toStdString();
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

// Showing an empty set right after one with samples must blank every cursor figure and reset the
// vertical line to 0.
TEST_F(DataLoggerSets, ASetWithoutSamplesLeavesNoCursorFiguresOfTheSetBefore) {
    start();
    openCollection();
    TfrmGraph* w = logger().window();
    ASSERT_NE(w, nullptr);
    // Set index 0 is shown first, so the figures are filled before the switch.
    logger().ShowDataSet(0);
    ASSERT_FALSE(test::part<QLineEdit>(w, "txtCursorA")->text().isEmpty());
    ASSERT_FALSE(test::part<QLineEdit>(w, "txtAvgAB")->text().isEmpty());

    logger().ShowDataSet(1);
    EXPECT_EQ(test::part<QLineEdit>(w, "txtDataNo")->text(), "0");
    EXPECT_EQ(cursorFigures(*w), QStringList(9, QString()));
    EXPECT_EQ(w->chart().vertLineAnnotation(0), 0.0);
    // Export Statistic copies what is shown: no cursor figures.
    w->Button2Click();
    const QString exported = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(exported.endsWith("Cursor A:@\nCursor B:@\nMax.Between A and B:@\n"
                                  "Min.Between A and B:@\nAvg. Between A and B:\n"))
        << exported.toStdString();
}

// Open with an unsaved download asks Yes/No/Cancel first. Only Yes with a completed save, or No,
// lets the collection replace the download.
TEST_F(DataLoggerSets, OpeningACollectionAsksAboutAnUnsavedDownloadFirst) {
    start();
    window->btnDataLogger->click();
    ASSERT_TRUE(window->state().DataLoggerUnsaved);
    const int downloaded = logger().listModel().rowCount();
    // The download's set count must differ from the file's three, otherwise a replaced list could
    // not be told apart.
    ASSERT_NE(downloaded, 3);

    // Cancel: the download stays, unsaved, and no file dialog comes.
    dialogs.clear();
    dialogs.execNext([](QDialog&) { return TfrmOpenSave::CollectionFileResult; });
    dialogs.answerNext(DialogAnswer::Cancel);
    window->Open1Click();
    EXPECT_EQ(dialogs.texts(), QStringList{"Save DataLogger Data ?"});
    EXPECT_EQ(dialogs.shown().back().buttons, DialogButtons::YesNoCancel);
    EXPECT_EQ(logger().listModel().rowCount(), downloaded);
    EXPECT_TRUE(window->state().DataLoggerUnsaved);

    // Yes, then the save is stepped back from: still nothing replaced.
    dialogs.execNext([](QDialog&) { return TfrmOpenSave::CollectionFileResult; });
    dialogs.answerNext(DialogAnswer::Yes);
    // Yes leads to the save's own kind question; answering Cancel there keeps the download.
    dialogs.execNext([](QDialog&) { return TfrmOpenSave::CancelResult; });
    window->Open1Click();
    EXPECT_EQ(logger().listModel().rowCount(), downloaded);
    EXPECT_TRUE(window->state().DataLoggerUnsaved);

    // Yes and a collection file written: then the file opens.
    const QString kept = dir.filePath("kept.REC");
    // Yes, the collection kind and a path save the download before the file opens.
    openCollection([&] {
        dialogs.answerNext(DialogAnswer::Yes);
        dialogs.execNext([](QDialog&) { return TfrmOpenSave::CollectionFileResult; });
        dialogs.saveNext(kept);
    });
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_EQ(logger().listModel().rowCount(), 3);
    EXPECT_FALSE(window->state().DataLoggerUnsaved);
    EXPECT_TRUE(dialogs.scriptUsedUp());

    // Nothing unsaved: no question.
    dialogs.clear();
    // With nothing unsaved, Open goes straight to the file.
    openCollection();
    EXPECT_EQ(dialogs.texts(), QStringList());
}

// No opens the file without saving the download, and nothing is left unsaved, so a later close
// asks nothing.
TEST_F(DataLoggerSets, NoOpensTheCollectionAndLeavesNothingUnsaved) {
    start();
    window->btnDataLogger->click();
    openCollection([&] { dialogs.answerNext(DialogAnswer::No); });
    EXPECT_EQ(logger().listModel().rowCount(), 3);
    EXPECT_FALSE(window->state().DataLoggerUnsaved);
    // Closing now asks nothing.
    dialogs.clear();
    ASSERT_TRUE(logger().window()->subWindow()->close());
    EXPECT_EQ(dialogs.texts(), QStringList());
}

// A collection file keeps the meter's own start times. Saving after a start change warns about it;
// saving without a change does not.
TEST_F(DataLoggerSets, SavingACollectionWithAChangedStartSaysTheFileKeepsTheMetersTimes) {
    start();
    openCollection();
    TfrmGraph* w = logger().window();
    ASSERT_NE(w, nullptr);
    // Each save starts with a cleared dialog record, so the messages checked come from that save
    // alone.
    auto saveCollection = [&](const QString& name) {
        dialogs.clear();
        dialogs.execNext([](QDialog&) { return TfrmOpenSave::CollectionFileResult; });
        dialogs.saveNext(dir.filePath(name));
        window->MDIClient->setActiveSubWindow(w->subWindow());
        window->Save1Click();
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(name)));
    };
    saveCollection("unchanged.REC");
    EXPECT_EQ(dialogs.texts(), QStringList());

    // Only the date is set; the time picker keeps its value.
    dialogs.execNext([](QDialog& d) {
        auto& dialog = dynamic_cast<TfrmDateTime&>(d);
        dialog.DatePicker->setDate(QDate(2008, 1, 1));
        return int(QDialog::Accepted);
    });
    // Row 0 is selected, so the change applies to set index 0.
    test::part<QTableView>(w, "Grid2")->selectRow(0);
    w->ChangeDateTime1Click();
    saveCollection("changed.REC");
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().front().contains("not saved in it"))
        << dialogs.texts().front().toStdString();
    EXPECT_TRUE(dialogs.texts().front().contains("graph or text file"));
}

// The erase question's details give the number of sets and whether the download has been saved as
// a collection.
TEST_F(DataLoggerSets, TheEraseQuestionSaysWhetherTheDownloadWasSaved) {
    start();
    window->btnDataLogger->click();
    const int sets = logger().listModel().rowCount();
    // Answers No each time, so memory is never erased and the question can be asked again. It
    // returns the details text.
    auto eraseDetails = [&] {
        dialogs.clear();
        dialogs.answerNext(DialogAnswer::No);
        window->EraseMemory1Click();
        EXPECT_EQ(dialogs.texts(), QStringList{"Are you sure to erase memory ?"});
        EXPECT_EQ(dialogs.shown().back().defaultAnswer, DialogAnswer::No);
        return dialogs.shown().back().details;
    };
    EXPECT_EQ(eraseDetails(),
              QStringLiteral("The meter holds %1 data sets. They have been downloaded but not "
                             "saved.")
                  .arg(sets));

    dialogs.execNext([](QDialog&) { return TfrmOpenSave::CollectionFileResult; });
    dialogs.saveNext(dir.filePath("all.REC"));
    window->MDIClient->setActiveSubWindow(logger().window()->subWindow());
    window->Save1Click();
    EXPECT_EQ(eraseDetails(), QStringLiteral("The meter holds %1 data sets. They have been "
                                             "downloaded and saved as a collection file.")
                                  .arg(sets));
    // The save and the declined erases leave the downloaded sets in place.
    EXPECT_EQ(window->state().dataLogger.DataSets.size(), sets);
}

// One failed load: a name for the test, the simulator options that cause the failure and the only
// message it must show.
struct FailureCase {
    const char* what;
    const char* options;
    QString message;
};

class DataLoggerLoadFailure : public DataLoggerWindow,
                              public ::testing::WithParamInterface<FailureCase> {};

// Whatever the failure, polling resumes, nothing counts as unsaved, and the store and list stay
// empty.
TEST_P(DataLoggerLoadFailure, SaysWhyResumesPollingAndKeepsWhatWasLoaded) {
    start(QString::fromLatin1(GetParam().options));
    window->LoadData1Click();
    EXPECT_EQ(dialogs.texts(), QStringList{GetParam().message});
    EXPECT_TRUE(window->MainTimer->isActive());
    EXPECT_FALSE(window->state().DataLoggerUnsaved);
    EXPECT_TRUE(window->state().dataLogger.DataSets.empty());
    EXPECT_EQ(logger().listModel().rowCount(), 0);
}

// An empty memory, a read failure at block 3 and a damaged first block, each test named by its
// what field.
INSTANTIATE_TEST_SUITE_P(
    Results, DataLoggerLoadFailure,
    ::testing::Values(FailureCase{"EmptyMemory", "logger=empty",
                                  "There was not any data recorded in momery of meter !"},
                      FailureCase{"ReadFailsAtBlock3", "fail-at-block=3",
                                  "There was error,please try again!   error code=126"},
                      FailureCase{"WrongFirstBlock", "bad-first-block",
                                  "There was error,please try again!   error code=121"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.what; });

} // namespace
} // namespace kor57
