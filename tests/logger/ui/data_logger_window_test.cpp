// The data logger window end to end on the simulated meter: Load Data, the list, a set in the
// chart, a new start for a set, the collection file saved and opened again, and the question
// about an unsaved download.
#include "app/ui/main_window.h"
#include "files/ui/open_save_dialog.h"
#include "logger/ui/data_logger_controller.h"
#include "logger/ui/date_time_dialog.h"
#include "platform/text_formats.h"
#include "simulator/simulated_meter.h"
#include "support/scripted_user_dialogs.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

class DataLoggerWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(paths().createFolders()); }

    ProgramPaths paths() const { return resolveProgramPaths(dir.filePath("data"), dir.path()); }

    TfrmMain& start(const QString& simulatorOptions = {}) {
        QString error;
        meter = createSimulatedMeter(simulatorOptions, clock, &error);
        EXPECT_TRUE(meter) << error.toStdString();
        window = std::make_unique<TfrmMain>(*meter, clock, dialogs, settings, paths());
        window->resize(1400, 900);
        window->show();
        connect();
        return *window;
    }
    void connect() {
        for (int i = 0; i < 3 && !window->state().connection.MeterConnected; ++i) {
            window->MainTimerTimer();
            clock.advanceMs(MainTimerIntervalMs);
        }
        ASSERT_TRUE(window->state().connection.MeterConnected);
    }
    DataLoggerController& logger() { return window->dataLoggerController(); }
    QString cell(int row, int column) {
        return logger().listModel().index(row, column).data().toString();
    }
    void tearDownWindows() {
        window->state().DataLoggerUnsaved = false;
        window.reset();
    }
    void TearDown() override {
        if (window) {
            tearDownWindows();
        }
    }

    ManualClock clock{toDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0), Qt::UTC))};
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    std::unique_ptr<MeterDevice> meter;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(DataLoggerWindow, LoadsShowsChangesSavesAndOpensAgain) {
    start();
    window->btnDataLogger->click();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('|').toStdString();
    TfrmGraph* w = logger().window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "DataLogger");
    EXPECT_TRUE(w->pnlDataSets->isVisible());
    // Polling came back after the download, and the download is unsaved.
    EXPECT_TRUE(window->MainTimer->isActive());
    EXPECT_TRUE(window->state().DataLoggerUnsaved);

    // The simulated meter's demo sets, set 1 in the chart.
    const int sets = logger().listModel().rowCount();
    ASSERT_GE(sets, 2);
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(logger().shownSet(), 0);
    EXPECT_EQ(w->txtDataNo->text(), cell(0, 4));

    // A click on set 2 shows it.
    w->Grid2->selectRow(1);
    w->Grid2Click();
    EXPECT_EQ(logger().shownSet(), 1);
    EXPECT_EQ(w->txtDataNo->text(), cell(1, 4));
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
    EXPECT_EQ(cell(0, 1) + " " + cell(0, 2), set1Start) << "other sets keep their start";
    const DataSetStore& store = window->state().dataLogger.DataSets;
    EXPECT_DOUBLE_EQ(store.times(1)[0], newStart);
    EXPECT_NEAR(store.times(1)[1], newStart + store.SetInterval[1] / SecondsPerDay, 1e-9);
    EXPECT_DOUBLE_EQ(w->chart().xDataII(0, 0), newStart);

    // File > Save on the window: all data sets into a collection file.
    const QString collection = dir.filePath("sets.REC");
    dialogs.execNext([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Save File");
        return TfrmOpenSave::CollectionFileResult;
    });
    dialogs.saveNext(collection);
    window->MDIClient->setActiveSubWindow(w->subWindow());
    window->Save1Click();
    ASSERT_TRUE(QFileInfo::exists(collection));

    // Closing the window asks about the download: No lets it go without saving again.
    dialogs.answerNext(DialogAnswer::No);
    ASSERT_TRUE(w->subWindow()->close());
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
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(DataLoggerWindow, LoadDataNeedsTheMeterAndAMeterThatIsNotRecording) {
    test::ScriptedUserDialogs& d = dialogs;
    start();
    window->state().panel.MeterRecording = true;
    window->LoadData1Click();
    EXPECT_EQ(d.texts(), QStringList{"The meter is recording data, please stop recording before "
                                     "loading data."});
    EXPECT_EQ(logger().window(), nullptr);

    d.clear();
    window->state().panel.MeterRecording = false;
    window->state().connection.MeterConnected = false;
    window->LoadData1Click();
    EXPECT_EQ(d.texts(), QStringList{"There is no connection with meter !"});
    EXPECT_EQ(logger().window(), nullptr);
}

struct FailureCase {
    const char* what;
    const char* options;
    QString message;
};

class DataLoggerLoadFailure : public DataLoggerWindow,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DataLoggerLoadFailure, SaysWhyResumesPollingAndKeepsWhatWasLoaded) {
    start(QString::fromLatin1(GetParam().options));
    window->LoadData1Click();
    EXPECT_EQ(dialogs.texts(), QStringList{GetParam().message});
    EXPECT_TRUE(window->MainTimer->isActive());
    EXPECT_FALSE(window->state().DataLoggerUnsaved);
    EXPECT_TRUE(window->state().dataLogger.DataSets.empty());
    EXPECT_EQ(logger().listModel().rowCount(), 0);
}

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
