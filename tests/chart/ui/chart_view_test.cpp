/*
 * Widget tests for ChartView, the plot widget over a ChartModel, drawn through CustomPlot and
 * asking questions through UserDialogs. The fixture fills a 900x500 view with 3000 one-second
 * levels and calls reinitAndReset. Tests then change the model and call resetImage, and sometimes
 * invalidateImage, before reading plottingRect or the plot's data. They cover the mapping between
 * pixels and graph values, the room titles take, zoom with undo and scrolling, date-time tick
 * labels, and null slots drawn as gaps. They also cover the customize and print dialogs run
 * without a user, and a demonstration chart saved as pictures and a PDF.
 */
#include "chart/ui/chart_customize_dialog.h"
#include "chart/ui/chart_view.h"
#include "chart/ui/custom_plot.h"
#include "platform/user_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

constexpr double Start = 45658.5; // 2025-01-01 12:00:00

// A level graph of n one-second slots with the default look of a new graph window.
void fillLevels(ChartModel& m, int n) {
    m.setSubsets(1);
    m.setPoints(n);
    for (int i = 0; i < n; ++i) {
        // i / SecondsPerDay steps X by one second in day units.
        m.setXDataII(0, i, Start + i / SecondsPerDay);
        m.setYData(0, i, 60.0f + 15.0f * float(std::sin(i / 40.0)) + float(i % 7) * 0.5f);
    }
    // A fixed Y range of 30 to 130, which the coordinate, zoom and scroll tests rely on.
    m.manualScaleControlY = ScaleControl::ManualMinAndMax;
    m.manualMinY = 30;
    m.manualMaxY = 130;
    m.setSubsetLabel(0, QStringLiteral("dB"));
    m.xAxisLabel = QStringLiteral("Time");
    m.gridStyle = GridStyle::Dot;
    m.allowZooming = ZoomMode::HorzPlusVert;
    m.yAxisColor = PEargb(255, 255, 0, 0);
    m.showVertLineAnnotations = true;
    m.showGraphAnnotations = true;
    // A blank sub-title; the title test shows it takes no room.
    m.subTitle = QStringLiteral(" ");
}

// UserDialogs that never show anything: messages are dropped, every question gets No, file pickers
// return an empty name, and exec hands the dialog to onExec and returns result.
class ScriptedDialogs : public UserDialogs {
public:
    void message(const QString&) override {}
    DialogAnswer ask(const QString&, DialogButtons) override { return DialogAnswer::No; }
    QString saveFileName(const QString&, const QString&, const QString&, QString*) override {
        return {};
    }
    QString openFileName(const QString&, const QString&, const QString&, QString*) override {
        return {};
    }
    int exec(QDialog& dialog) override {
        if (onExec) {
            onExec(dialog);
        }
        return result;
    }
    std::function<void(QDialog&)> onExec;
    // Accepted by default; a test sets Rejected to cancel the next dialog.
    int result = QDialog::Accepted;
};

class ChartViewTest : public ::testing::Test {
protected:
    ChartViewTest() {
        view.resize(900, 500);
        fillLevels(view.model(), 3000);
        // Called after filling, so the plot is built from the 3000 slots.
        view.reinitAndReset();
    }
    ChartView view;
};

TEST_F(ChartViewTest, PixelAndGraphCoordinatesRoundTrip) {
    const QRect r = view.plottingRect();
    ASSERT_GT(r.width(), 100);
    // The bottom edge maps to the manual minimum 30 and the top to the maximum 130, within half a
    // unit since the rect's edges are whole pixels.
    EXPECT_NEAR(view.pixelToGraph(r.bottomLeft()).y(), 30.0, 0.5);
    EXPECT_NEAR(view.pixelToGraph(r.topLeft()).y(), 130.0, 0.5);
    const QPointF graph(Start + 1000 / SecondsPerDay, 72.5);
    const QPointF pixel = view.graphToPixel(graph);
    EXPECT_TRUE(r.contains(pixel.toPoint()));
    const QPointF back = view.pixelToGraph(pixel);
    // The X difference is turned into seconds and must be under a millisecond; Y must come back to
    // within 1e-9.
    EXPECT_NEAR((back.x() - graph.x()) * SecondsPerDay, 0.0, 1e-3);
    EXPECT_NEAR(back.y(), graph.y(), 1e-9);
}

TEST_F(ChartViewTest, BlankTitlesTakeNoRoomAndSetTitlesDo) {
    view.model().mainTitle.clear();
    view.model().subTitle = " ";
    // resetImage and invalidateImage recompute the layout before plottingRect is read; the same
    // pair follows each title change.
    view.resetImage();
    view.invalidateImage();
    const int blankTop = view.plottingRect().top();

    view.model().mainTitle = "Street, north side";
    view.model().subTitle = "5 March";
    view.resetImage();
    view.invalidateImage();
    const int titledTop = view.plottingRect().top();
    // Set titles push the plotting area down by more than 20 pixels.
    EXPECT_GT(titledTop, blankTop + 20);

    view.model().mainTitle.clear();
    view.model().subTitle.clear();
    view.resetImage();
    view.invalidateImage();
    // Empty titles take the same room as a blank sub-title: none.
    EXPECT_EQ(view.plottingRect().top(), blankTop);
}

TEST_F(ChartViewTest, ZoomThenUndoRestoresTheScales) {
    int zoomed = 0;
    // Counts zoomedIn signals, one per zoom that takes effect.
    QObject::connect(&view, &ChartView::zoomedIn, [&] { ++zoomed; });
    const double minX = view.visibleMinX(), maxX = view.visibleMaxX();
    const QRect r = view.plottingRect();
    // A frame over the middle half of the plotting area in each direction.
    const QRect frame(r.left() + r.width() / 4, r.top() + r.height() / 4, r.width() / 2,
                      r.height() / 2);
    ASSERT_TRUE(view.zoomToPixelRect(frame));
    EXPECT_EQ(zoomed, 1);
    EXPECT_GT(view.visibleMinX(), minX);
    EXPECT_LT(view.visibleMaxX(), maxX);
    // The unzoomed Y span is 100 (30 to 130); half the height gives about 50, under 60.
    EXPECT_LT(view.visibleMaxY() - view.visibleMinY(), 60.0);
    // A redraw after new data keeps the zoom; a tiny frame is no zoom.
    const double zoomedMin = view.visibleMinX();
    view.resetImage();
    EXPECT_EQ(view.visibleMinX(), zoomedMin);
    // A 2x2 pixel frame is refused and emits no zoomedIn.
    EXPECT_FALSE(view.zoomToPixelRect(QRect(r.center(), QSize(2, 2))));
    EXPECT_EQ(zoomed, 1);

    EXPECT_TRUE(view.undoZoom());
    EXPECT_DOUBLE_EQ(view.visibleMinX(), minX);
    EXPECT_DOUBLE_EQ(view.visibleMaxX(), maxX);
    EXPECT_DOUBLE_EQ(view.visibleMinY(), 30.0);
    // After the one zoom is undone, a second undo finds nothing and returns false.
    EXPECT_FALSE(view.undoZoom());
}

TEST_F(ChartViewTest, AZoomedChartScrollsWithinTheWholeGraph) {
    view.model().scrollingHorzZoom = true;
    view.model().scrollingVertZoom = true;
    const double minX = view.visibleMinX(), maxX = view.visibleMaxX();
    // Zoom to a frame one quarter wide and high, starting a quarter in.
    EXPECT_FALSE(view.scrollZoomed(1.0, 1.0)); // not zoomed: nothing to scroll

    const QRect r = view.plottingRect();
    ASSERT_TRUE(view.zoomToPixelRect(
        QRect(r.left() + r.width() / 4, r.top() + r.height() / 4, r.width() / 4, r.height() / 4)));
    const double x0 = view.visibleMinX(), width = view.visibleMaxX() - x0;
    const double y0 = view.visibleMinY(), height = view.visibleMaxY() - y0;

    // A step is a tenth of the visible span; the span stays.
    ASSERT_TRUE(view.scrollZoomed(1.0, 0.0));
    EXPECT_NEAR(view.visibleMinX(), x0 + width / 10, width * 1e-6);
    EXPECT_NEAR(view.visibleMaxX() - view.visibleMinX(), width, width * 1e-6);
    EXPECT_DOUBLE_EQ(view.visibleMinY(), y0);
    // Two steps back move down by a fifth of the visible height.
    ASSERT_TRUE(view.scrollZoomed(0.0, -2.0));
    EXPECT_NEAR(view.visibleMinY(), y0 - height / 5, height * 1e-6);

    // Never beyond the whole graph, either way.
    EXPECT_TRUE(view.scrollZoomed(1000.0, 1000.0));
    EXPECT_NEAR(view.visibleMaxX(), maxX, width * 1e-6);
    EXPECT_NEAR(view.visibleMaxY(), 130.0, 1e-6);
    EXPECT_FALSE(view.scrollZoomed(1.0, 1.0));
    EXPECT_TRUE(view.scrollZoomed(-1000.0, -1000.0));
    EXPECT_NEAR(view.visibleMinX(), minX, width * 1e-6);
    EXPECT_NEAR(view.visibleMinY(), 30.0, 1e-6);

    // Each direction only where the chart allows it.
    view.model().scrollingHorzZoom = false;
    EXPECT_FALSE(view.scrollZoomed(1.0, 0.0));
    view.model().scrollingVertZoom = false;
    EXPECT_FALSE(view.scrollZoomed(0.0, 1.0));

    // The wheel: down moves on in time, with Shift up raises the levels.
    view.model().scrollingHorzZoom = true;
    view.model().scrollingVertZoom = true;
    // Builds a wheel event at the plotting area's centre with vertical delta dy and sends it
    // straight to the plot widget.
    const auto wheel = [&](int dy, Qt::KeyboardModifiers modifiers) {
        const QPointF at = r.center();
        QWheelEvent event(at, view.plot()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.plot(), &event);
    };
    const double before = view.visibleMinX();
    // One notch down, -120, moves one step, a tenth of the visible span, later in time.
    wheel(-120, Qt::NoModifier);
    EXPECT_NEAR(view.visibleMinX(), before + width / 10, width * 1e-6);
    const double lowBefore = view.visibleMinY();
    // One notch up with Shift raises the Y range by a tenth of its height.
    wheel(120, Qt::ShiftModifier);
    EXPECT_NEAR(view.visibleMinY(), lowBefore + height / 10, height * 1e-6);

    // Undo brings back the unzoomed scales even after scrolling.
    EXPECT_TRUE(view.undoZoom());
    EXPECT_DOUBLE_EQ(view.visibleMinX(), minX);
    EXPECT_DOUBLE_EQ(view.visibleMaxX(), maxX);
}

TEST_F(ChartViewTest, DateTimeTickLabelsShowTheTimeTheyStandAt) {
    // Visible spans from under a second to an hour: every label's time of day is its tick's,
    // to the second, or to the millisecond where the steps are shorter than a second.
    const double start = view.plot()->xAxis->range().lower;
    for (const double span : {0.4, 1.3, 4.0, 9.0, 21.0, 47.0, 130.0, 900.0, 3600.0}) {
        SCOPED_TRACE(span);
        // The check below reads plot keys as seconds since the Unix epoch; each range starts a
        // quarter second past the axis start, off a whole second.
        view.plot()->xAxis->setRange(start + 0.25, start + 0.25 + span);
        view.plot()->replot();
        const QVector<double> ticks = view.plot()->xAxis->tickVector();
        const QVector<QString> labels = view.plot()->xAxis->tickVectorLabels();
        ASSERT_GE(ticks.size(), 2);
        ASSERT_EQ(ticks.size(), labels.size());
        for (int i = 0; i < ticks.size(); ++i) {
            // Each tick is rounded to milliseconds and formatted in UTC, to be compared with the
            // first line of its label.
            const qint64 ms = std::llround(ticks[i] * 1000.0);
            const QString timeOfDay = labels[i].section(u'\n', 0, 0);
            const bool withMs = timeOfDay.contains(u'.');
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
            EXPECT_EQ(timeOfDay, at.toString(withMs ? "hh:mm:ss.zzz" : "hh:mm:ss"));
            if (!withMs) {
                // A label without milliseconds must stand exactly on a whole second.
                EXPECT_EQ(ms % 1000, 0) << timeOfDay.toStdString();
            }
        }
    }
}

TEST_F(ChartViewTest, NullAndUnwrittenSlotsAreGaps) {
    ChartModel& m = view.model();
    // 9999 is the null level; slot 2999 gets X 0, the value of a slot never written.
    m.setYData(0, 100, 9999.0f);
    m.setXDataII(0, 2999, 0.0); // a slot never written
    view.resetImage();
    // Graph 0 holds the crosses; subset 0 is graph 1.
    const auto data = view.plot()->graph(1)->data();
    ASSERT_EQ(data->size(), 3000);
    EXPECT_TRUE(std::isnan(data->at(100)->value));
    EXPECT_FALSE(std::isnan(data->at(101)->value));
    EXPECT_TRUE(std::isnan(data->at(2999)->value));
    // The gap slot is not plotted at key 0 but at or after its neighbour, so keys stay in order.
    EXPECT_GE(data->at(2999)->key, data->at(2998)->key);
}

TEST_F(ChartViewTest, CustomizeShowsAllowedPagesAndAppliesOnlyWhenConfirmed) {
    ScriptedDialogs dialogs;
    view.setUserDialogs(&dialogs);
    int done = 0;
    QObject::connect(&view, &ChartView::customizeDone, [&] { ++done; });
    view.model().allowFontPage = false;
    view.model().allowSubsetsPage = false;
    QStringList tabs;
    // Records the object name of every tab, then edits the main title as a user would.
    dialogs.onExec = [&](QDialog& d) {
        auto* pages = d.findChild<QTabWidget*>(QStringLiteral("pages"));
        for (int i = 0; pages != nullptr && i < pages->count(); ++i) {
            tabs << pages->widget(i)->objectName();
        }
        d.findChild<QLineEdit*>(QStringLiteral("mainTitle"))->setText(QStringLiteral("Night"));
    };
    view.customize();
    // With font and subsets pages disallowed, only three of the five pages remain.
    EXPECT_EQ(tabs, (QStringList{"titlesPage", "plotPage", "printPage"}));
    // dialogResult is 1 after the dialog is accepted and 0 after it is rejected.
    EXPECT_EQ(view.dialogResult(), 1);
    EXPECT_EQ(view.model().mainTitle, QStringLiteral("Night"));

    dialogs.result = QDialog::Rejected;
    dialogs.onExec = [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("mainTitle"))->setText(QStringLiteral("Day"));
    };
    view.customize();
    EXPECT_EQ(view.dialogResult(), 0);
    // The rejected dialog's edit is not applied to the model.
    EXPECT_EQ(view.model().mainTitle, QStringLiteral("Night"));
    // customizeDone is emitted after both the accepted and the rejected dialog.
    EXPECT_EQ(done, 2);
}

TEST_F(ChartViewTest, CustomizeShowsEveryTabWithoutScrolling) {
    // Built directly and shown, so the tab bar gets real geometry; processEvents lets the layout
    // settle.
    ChartCustomizeDialog dialog(view.model());
    dialog.show();
    QCoreApplication::processEvents();
    auto* pages = dialog.findChild<QTabWidget*>(QStringLiteral("pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->count(), 5);
    const QTabBar* bar = pages->tabBar();
    // The last tab ends inside the bar: no tab is hidden behind scroll arrows.
    EXPECT_LE(bar->tabRect(pages->count() - 1).right(), bar->width())
        << bar->width() << " < " << bar->sizeHint().width();
    EXPECT_GE(bar->width(), bar->sizeHint().width());
}

TEST_F(ChartViewTest, PrintDialogOffersTheChartsLayoutAndPrintsWhereTheUserChose) {
    ScriptedDialogs dialogs;
    view.setUserDialogs(&dialogs);
    view.model().printMarginMm = 15;
    view.model().printInColor = false;
    view.model().printLandscape = true;
    QTemporaryDir dir;
    const QString pdf = dir.filePath("chosen.pdf");
    // Checks that the printer comes preset from the model (landscape, grayscale, 15 mm margins),
    // then points it at a PDF in colour as a user would.
    dialogs.onExec = [&](QDialog& d) {
        auto* dialog = qobject_cast<QPrintDialog*>(&d);
        ASSERT_NE(dialog, nullptr);
        QPrinter* printer = dialog->printer();
        EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(printer->colorMode(), QPrinter::GrayScale);
        const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Millimeter);
        EXPECT_NEAR(margins.left(), 15.0, 0.1);
        EXPECT_NEAR(margins.top(), 15.0, 0.1);
        // The user's choices.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setColorMode(QPrinter::Color);
    };
    // Accepted, printDialog prints to the file the user chose.
    EXPECT_TRUE(view.printDialog());
    EXPECT_GT(QFileInfo(pdf).size(), 1000);

    dialogs.result = QDialog::Rejected;
    QFile::remove(pdf);
    // Rejected, it returns false and writes no file.
    EXPECT_FALSE(view.printDialog());
    EXPECT_FALSE(QFile::exists(pdf));
}

// The demonstration chart: a few thousand levels with a gap, both cursor lines, a cross and a
// text mark; grabbed before, during and after a zoom, and printed to a PDF. Set
// KOR57_CHART_DEMO_DIR to keep the pictures.
TEST_F(ChartViewTest, DemoChartDrawsZoomsAndPrints) {
    QTemporaryDir temp;
    // Pictures go to the named folder if set, else to a temporary one removed after the test.
    const QString dir = qEnvironmentVariableIsSet("KOR57_CHART_DEMO_DIR")
                            ? qEnvironmentVariable("KOR57_CHART_DEMO_DIR")
                            : temp.path();
    ChartModel& m = view.model();
    // Slots 1200 to 1349 are set to the null level to draw a gap.
    for (int i = 1200; i < 1350; ++i) {
        m.setYData(0, i, 9999.0f);
    }
    m.setVertLineAnnotation(0, m.xDataII(0, 1000));
    // Cursor lines at slots 1000 and 2000, each labelled with a time line and the slot's level to
    // one decimal.
    m.setVertLineAnnotationText(
        0, QStringLiteral("|t12:16:40\n%1dB").arg(m.yData(0, 1000), 0, 'f', 1));
    m.setVertLineAnnotation(1, m.xDataII(0, 2000));
    m.setVertLineAnnotationText(
        1, QStringLiteral("|t12:33:20\n%1dB").arg(m.yData(0, 2000), 0, 'f', 1));
    m.setGraphAnnotation(5, {AnnotationCross, m.xDataII(0, 500), 100.0, {}});
    m.setGraphAnnotation(6, {AnnotationText, m.xDataII(0, 2500), 110.0, QStringLiteral("truck")});
    // Shown before grabbing, so the pictures hold the widget's real layout.
    view.show();
    view.reinitAndReset();
    EXPECT_TRUE(view.grab().save(dir + "/chart_demo.png"));
    const QRect r = view.plottingRect();
    ASSERT_TRUE(view.zoomToPixelRect(
        QRect(r.left() + r.width() / 3, r.top() + 20, r.width() / 3, r.height() / 2)));
    EXPECT_TRUE(view.grab().save(dir + "/chart_demo_zoomed.png"));
    m.scrollingHorzZoom = true;
    // Five steps to the right within the zoom.
    ASSERT_TRUE(view.scrollZoomed(5.0, 0.0));
    EXPECT_TRUE(view.grab().save(dir + "/chart_demo_scrolled.png"));
    ASSERT_TRUE(view.undoZoom());
    EXPECT_TRUE(view.grab().save(dir + "/chart_demo_undone.png"));

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setOutputFileName(dir + "/chart_demo.pdf");
    // Prints to a landscape PDF; the check that follows confirms the plot's width is back to the
    // view's.
    ASSERT_TRUE(view.printTo(printer));
    EXPECT_GT(QFileInfo(dir + "/chart_demo.pdf").size(), 1000);
    // Printing leaves the chart on screen as it was.
    EXPECT_EQ(view.plot()->width(), view.width());
}

} // namespace
} // namespace kor57
