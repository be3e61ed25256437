// A look at graph windows as the user sees them: run with KOR57_GRAPH_DEMO_DIR set to a folder
// and the test writes screenshots there. Without it the test is skipped.

#include "app/ui/main_window.h"
#include "chart/ui/custom_plot.h"
#include "graph/graph_marks.h"
#include "graph/ui/graph_window.h"
#include "platform/date_time.h"
#include "session/device_factory.h"
#include "support/scripted_user_dialogs.h"
#include "support/window_part.h"

#include <QCoreApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// A street-side measurement: traffic noise around 58 dB with passing vehicles, a lorry, a
// quiet spell, one second apart.
std::vector<float> streetLevels(int n) {
    // A fixed seed makes the levels, and so the screenshots, the same on every run.
    QRandomGenerator random(57);
    std::vector<float> levels;
    // One level per second for n seconds.
    levels.reserve(size_t(n));
    double vehicle = 0.0;
    for (int i = 0; i < n; ++i) {
        // Each second has a 4 in 100 chance of starting a vehicle. The new vehicle's extra level,
        // from 8 up to nearly 20 dB, replaces the old one.
        if (random.bounded(100) < 4) {
            vehicle = 8.0 + random.bounded(12.0);
        }
        // The vehicle's extra level fades to 86% each second, so a pass dies away over a few tens
        // of seconds.
        vehicle *= 0.86;
        // The base level is 56 dB, plus a slow swing of ±3 dB with a period of about 19 minutes,
        // plus up to 3 dB of noise.
        double level = 56.0 + 3.0 * std::sin(i / 180.0) + random.bounded(3.0) + vehicle;
        if (i > 1700 && i < 1760) {
            level += 18.0 * std::sin((i - 1700) * M_PI / 60.0); // a lorry idling by the kerb
        }
        if (i > 2300 && i < 2500) {
            level -= 9.0; // the lights turn red
        }
        // Rounded to one decimal, as a meter shows levels.
        levels.push_back(float(std::round(level * 10.0) / 10.0));
    }
    return levels;
}

TEST(GraphWindowDemo, Screenshots) {
    // The environment variable chooses the output folder. With no value, nothing is shown or
    // written.
    const QString out = qEnvironmentVariable("KOR57_GRAPH_DEMO_DIR");
    if (out.isEmpty()) {
        GTEST_SKIP() << "set KOR57_GRAPH_DEMO_DIR to write the screenshots";
    }
    QDir().mkpath(out);
    // A manual clock keeps the program's own time fixed, so the clock on screen does not change
    // from run to run.
    ManualClock clock(toDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 0, 0))));
    // The simulated device works without a meter attached.
    auto device = openMeterDevice(DeviceChoice::Simulated, "unplugged", clock, nullptr);
    ASSERT_TRUE(device);
    test::ScriptedUserDialogs dialogs;
    MemorySettingsStore settings;
    QTemporaryDir dir;
    TfrmMain main(*device, clock, dialogs, settings,
                  resolveProgramPaths(dir.filePath("data"), dir.path()));
    ASSERT_TRUE(main.paths().createFolders());
    main.resize(1440, 900);
    main.show();
    // Hiding the control panel's parent frees the MDI area for the graph window.
    if (QWidget* panel = main.controlPanel()) {
        panel->parentWidget()->hide();
    }

    const std::vector<float> levels = streetLevels(3600);
    const int n = int(levels.size());
    const DateTime start = toDateTime(QDateTime(QDate(2024, 3, 5), QTime(8, 30, 0)));
    // Fills a window with the hour of levels from the start time, one second apart, then redraws
    // it and refreshes its statistic fields.
    auto setUp = [&](TfrmGraph* w) {
        // The x range runs from start to start plus n seconds, so the last point lies one second
        // short of the right edge.
        ASSERT_TRUE(w->PrepareChart({1, 130, 30, start + n / SecondsPerDay, start, n}));
        for (int i = 0; i < n; ++i) {
            w->chart().setXDataII(0, i, start + i / SecondsPerDay);
            w->chart().setYData(0, i, levels[size_t(i)]);
        }
        w->RedrawChart();
        w->RefreshGraphStatistics();
    };

    TfrmGraph* w = main.CreateGraphWindow(QStringLiteral("C:/Measurements/street.txt"));
    w->subWindow()->move(0, 0);
    // The window fills the MDI viewport, so the screenshot shows it at full size.
    w->subWindow()->resize(main.MDIClient->viewport()->size());
    // Processing events lets the resize take effect before the chart is prepared.
    QCoreApplication::processEvents();
    setUp(w);
    // The cursors at 1560 and 2060 frame the lorry's rise, which runs from second 1700 to 1760.
    test::part<Tslider2>(w, "Slider1")->SetValue1(1560);
    test::part<Tslider2>(w, "Slider1")->SetValue2(2060);
    MarkToolState& marks = main.state().marks;
    // A cross on the lorry's loudest second, with a note beside it.
    int loudest = 1700;
    // The strict comparison keeps the earliest of equal peaks.
    for (int i = 1700; i < 1760; ++i) {
        if (levels[size_t(i)] > levels[size_t(loudest)]) {
            loudest = i;
        }
    }
    // Marks are placed through the main window's shared state, so they take the program's own
    // numbering.
    PlaceCrossMark(w->chart(), marks, {start + loudest / SecondsPerDay, levels[size_t(loudest)]});
    // The note stands 20 s after the peak at a fixed 84 dB, beside the cross rather than on top of
    // it.
    PlaceTextMark(w->chart(), marks, {start + (loudest + 20) / SecondsPerDay, 84.0},
                  QStringLiteral("lorry at the kerb"));
    PlaceTextMark(w->chart(), marks, {start + 2320 / SecondsPerDay, 42.0},
                  QStringLiteral("red light"));
    w->RedrawChart();
    // The mouse over the lorry.
    const QPoint over = w->chartView().graphToPixel({start + 1740 / SecondsPerDay, 80.0}).toPoint();
    // The event position is local to the plot widget, so the plot's offset in the chart view is
    // taken away first.
    QMouseEvent move(QEvent::MouseMove, over - w->chartView().plot()->pos(),
                     w->chartView().mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sending the move straight to the plot fills the mouse read-out without moving the real
    // cursor.
    QCoreApplication::sendEvent(w->chartView().plot(), &move);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.grab().save(out + "/graph_window.png"));

    // The data logger window: the same set with the list of downloaded sets.
    TfrmGraph* logger = main.CreateGraphWindow(DataLoggerCaption);
    test::part<QWidget>(logger, "pnlDataSets")->show();
    logger->subWindow()->move(0, 0);
    logger->subWindow()->resize(main.MDIClient->viewport()->size());
    // Three sets with eight columns each, one per grid heading.
    QStandardItemModel sets(3, 8);
    const QStringList rows[] = {
        {"1", "3/5/2024", "08:30:00", "00:01", "3600", "dBA", "FAST", "30-130"},
        {"2", "3/5/2024", "11:02:10", "00:02", "1200", "dBA", "SLOW", "50-110"},
        {"3", "3/6/2024", "07:45:00", "01:00", "480", "dBC", "FAST", "30-90"},
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 8; ++c) {
            sets.setItem(r, c, new QStandardItem(rows[r][c]));
        }
    }
    logger->setDataSetModel(&sets);
    // Selecting the first set shows the list with a row chosen.
    test::part<QTableView>(logger, "Grid2")->selectRow(0);
    QCoreApplication::processEvents();
    setUp(logger);
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.grab().save(out + "/data_logger_window.png"));
}

} // namespace
} // namespace kor57
