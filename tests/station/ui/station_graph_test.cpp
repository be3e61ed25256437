// A station database opened as a graph window: the range dialog and its default, the readings
// as points with an empty slot at a gap, the statistics and the noise statistics, and what is
// refused.
#include "station/ui/station_graph.h"

#include "graph/graph_marks.h"
#include "graph/ui/noise_statistics_panel.h"
#include "station/station_database.h"
#include "support/scripted_user_dialogs.h"
#include "support/window_part.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using station::StationDatabase;
using station::StationGap;
using station::StationReading;

constexpr double T0 = 1'700'000'000.0; // 2023-11-14 22:13:20 (the tests run in UTC)

// Answers the range dialog: the range it shows, or another one typed into it.
test::ScriptedUserDialogs::DialogScript rangeAnswer(std::optional<double> from = {},
                                                    std::optional<double> to = {}) {
    // Without bounds the dialog is accepted with the range it opened with. A given bound is set in
    // its edit to the whole second, and the result the dialog holds after OK is what the scripted
    // exec returns.
    return [from, to](QDialog& d) {
        if (from) {
            d.findChild<QDateTimeEdit*>("edtFrom")->setDateTime(
                QDateTime::fromSecsSinceEpoch(qint64(*from)));
        }
        if (to) {
            d.findChild<QDateTimeEdit*>("edtTo")->setDateTime(
                QDateTime::fromSecsSinceEpoch(qint64(*to)));
        }
        d.findChild<QPushButton*>("btnOK")->click();
        return d.result();
    };
}

class StationGraphTest : public ::testing::Test {
protected:
    // The context carries the scripted dialogs, the program paths under the temporary folder and
    // the mark state to OpenStationGraph.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        paths = resolveProgramPaths(dir.filePath("data"), dir.path());
        ASSERT_TRUE(paths.createFolders());
        area.resize(1500, 900);
        area.show();
        context.dialogs = &dialogs;
        context.paths = paths;
        context.marks = &marks;
        // Ten readings of 60 dB a second apart, the meter lost for 40 s, ten of 70 dB.
        path = dir.filePath("station.sqlite");
        ManualClock clock;
        auto database = StationDatabase::open(path, clock);
        ASSERT_TRUE(database);
        for (int i = 0; i < 10; ++i) {
            (*database)->reading(StationReading{T0 + i, 60.0, "A", "FAST", "30-80"});
        }
        (*database)->gap(StationGap{T0 + 9, T0 + 49, "meter lost"});
        for (int i = 0; i < 10; ++i) {
            (*database)->reading(StationReading{T0 + 49 + i, 70.0, "A", "FAST", "30-80"});
        }
        // One commit writes the 20 readings and the gap row before any test opens the file.
        ASSERT_TRUE((*database)->commit());
    }

    // Deferred deletions posted by closing the sub-windows are sent at once, so the windows go
    // within the test; every scripted answer must have been taken by then.
    void TearDown() override {
        area.closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialogs.scriptUsedUp());
    }

    TfrmGraph* open(const QString& file) { return OpenStationGraph(area, context, dialogs, file); }

    // A field that is not found reads as empty text, so the comparison fails instead of the test
    // crashing.
    QString field(TfrmGraph* window, const char* name) {
        auto* edit = test::part<QLineEdit>(window, name);
        return edit != nullptr ? edit->text() : QString();
    }

    QTemporaryDir dir;
    ProgramPaths paths;
    test::ScriptedUserDialogs dialogs;
    MarkToolState marks;
    GraphContext context;
    QMdiArea area;
    QString path;
};

TEST_F(StationGraphTest, ShowsTheReadingsWithAnEmptySlotAtTheGapAndTheirStatistics) {
    dialogs.execNext(rangeAnswer());
    TfrmGraph* window = open(path);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(window->windowTitle().startsWith(QDir::toNativeSeparators(path)));

    const ChartModel& chart = window->chart();
    // The 20 readings plus one empty slot after the last reading before the gap make 21 points,
    // with slot 10 not drawn.
    ASSERT_EQ(chart.points(), 21);
    for (int slot = 0; slot < 21; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(chart.isDrawn(0, slot), slot != 10);
    }
    EXPECT_EQ(chart.yData(0, 9), 60.0f);
    EXPECT_EQ(chart.yData(0, 11), 70.0f);
    // The empty slot one second after the last reading before the gap.
    EXPECT_NEAR((chart.xDataII(0, 10) - chart.xDataII(0, 9)) * SecondsPerDay, 1.0, 1e-3);

    // The tests run in UTC, so T0 shows as 10:13:20 PM. The point count includes the empty slot,
    // while the average of ten 60s and ten 70s is 65.0.
    EXPECT_EQ(field(window, "txtStartTime"), "11/14/2023 10:13:20 PM");
    EXPECT_EQ(field(window, "txtDataNo"), "21");
    EXPECT_EQ(field(window, "txtAvgAll"), "65.0");
    EXPECT_EQ(field(window, "txtMax"), "70.0");
    EXPECT_FALSE(field(window, "txtCursorA").isEmpty());

    // The gap is no measured time: 20 readings of a second each.
    auto* panel = test::part<NoiseStatisticsPanel>(window, "pnlNoiseStatistic");
    ASSERT_NE(panel, nullptr);
    panel->toggleButton()->click();
    using Panel = NoiseStatisticsPanel;
    // The gap adds no duration, and Leq averages energy, not decibels: 10·log10((10^6 + 10^7) / 2)
    // = 10·log10(5.5e6) ≈ 67.4.
    EXPECT_EQ(panel->field(Panel::Duration, Panel::WholeGraph)->text(), "0:00:20.0");
    EXPECT_EQ(panel->field(Panel::Leq, Panel::WholeGraph)->text(), "67.4");

    // The area is saved as a picture only when the variable names a folder; otherwise the test
    // writes nothing.
    const QString out = qEnvironmentVariable("KOR57_STATION_DEMO_DIR");
    if (!out.isEmpty()) {
        EXPECT_TRUE(area.grab().save(out + "/station_graph.png"));
    }
}

TEST(StationRangeDialogTest, StartsOnTheLastDayThatHoldsReadings) {
    const struct {
        double first;
        double last;
        double from;
        double to;
    } cases[] = {
        {T0, T0 + 100.5, T0, T0 + 100}, // less than a day: all of it
        {T0, T0 + 30 * 3600.25, T0 + 6 * 3600 + 7, T0 + 30 * 3600 + 7}, // the last 24 hours
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last - c.first);
        // The span is the first and last reading and their count. For 30 × 3600.25 s the last
        // reading is at T0 + 108007.5, so the end edit shows T0 + 108007, to the second, and the
        // start shows a day earlier, T0 + 21607. The shorter span is shown whole, with its end as
        // T0 + 100.
        StationRangeDialog dialog({c.first, c.last, 2});
        EXPECT_EQ(dialog.edtFrom->dateTime().toSecsSinceEpoch(), qint64(c.from));
        EXPECT_EQ(dialog.edtTo->dateTime().toSecsSinceEpoch(), qint64(c.to));
        EXPECT_EQ(dialog.rangeStart(), c.from);
        // The end takes in the last reading, within the second shown.
        EXPECT_GE(dialog.rangeEnd(), c.last);
        // rangeEnd lies within the second the end edit shows, so a last reading at a half second,
        // such as T0 + 100.5, stays inside the range.
        EXPECT_LT(dialog.rangeEnd(), c.to + 1.0);
    }
}

TEST_F(StationGraphTest, WhatHoldsNothingToGraphIsToldAndOpensNothing) {
    const QString text = dir.filePath("notes.sqlite");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("time,level\n1,2\n");
    }
    const QString empty = dir.filePath("empty.sqlite");
    {
        ManualClock clock;
        ASSERT_TRUE(StationDatabase::open(empty, clock));
    }
    // Cancelling the range dialog opens nothing and shows no message.
    const auto cancel = [](QDialog& d) {
        d.findChild<QPushButton*>("btnCancel")->click();
        return d.result();
    };
    const struct {
        const char* what;
        QString file;
        test::ScriptedUserDialogs::DialogScript answer; // null: no range is asked for
        const char* says;                               // null: no message
    } cases[] = {
        {"no database", text, nullptr, "is not a station database"},
        {"no readings", empty, nullptr, "holds no readings: there is nothing to graph"},
        {"cancelled", path, cancel, nullptr},
        {"inside the gap", path, rangeAnswer(T0 + 15, T0 + 40), "holds no readings from"},
        {"end before start", path, rangeAnswer(T0 + 40, T0 + 15), "its end lies before"},
    };
    // Only the cases that reach the range dialog script an answer; the text file and the empty
    // database are refused before any range is asked. The range T0 + 15 to T0 + 40 lies between
    // the readings at T0 + 9 and T0 + 49.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        if (c.answer) {
            dialogs.execNext(c.answer);
        }
        // Each refusal leaves no sub-window, and the message, when one is expected, is the only
        // text shown.
        EXPECT_EQ(open(c.file), nullptr);
        EXPECT_EQ(area.subWindowList().size(), 0);
        if (c.says != nullptr) {
            ASSERT_EQ(dialogs.texts().size(), 1);
            EXPECT_TRUE(dialogs.texts().at(0).contains(c.says))
                << dialogs.texts().at(0).toStdString();
        } else {
            EXPECT_TRUE(dialogs.texts().isEmpty());
        }
        EXPECT_TRUE(dialogs.scriptUsedUp());
    }
}

} // namespace
} // namespace kor57
