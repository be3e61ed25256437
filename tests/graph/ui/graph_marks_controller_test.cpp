/*
 * Tests the graph marks controller and its pieces: the cross cursor bitmap, the annotation text
 * and erase dialogs, and a controller that binds a chart view and its tool buttons to a
 * MarkToolState shared by every window. The fixture makes two windows over one state and one
 * scripted dialog source. Tests check that the tool mode and mark numbering are shared, while each
 * chart keeps its own marks and buttons. Clicks reach the plot as real press and release mouse
 * events, and dialogs the controller opens are answered by handlers queued beforehand. Pictures
 * for inspection are saved only when an environment variable names a folder.
 */
#include "graph/ui/graph_marks_controller.h"

#include "chart/graph_file.h"
#include "chart/ui/chart_view.h"
#include "chart/ui/custom_plot.h"
#include "graph/ui/anno_edit_dialog.h"
#include "graph/ui/cross_cursor.h"
#include "graph/ui/del_anno_dialog.h"
#include "support/scripted_user_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace kor57 {
namespace {

using test::ScriptedUserDialogs;

constexpr double Start = 45658.5; // 2025-01-01 12:00:00

// Pictures for a look by eye go to the folder named by KOR57_SCREENSHOT_DIR, when it is set.
void savePicture(const QImage& picture, const char* name) {
    // An unset and an empty variable both skip the save, so ordinary runs write no files.
    if (const QByteArray dir = qgetenv("KOR57_SCREENSHOT_DIR"); !dir.isEmpty()) {
        picture.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
    }
}

void savePicture(QWidget& widget, const char* name) {
    savePicture(widget.grab().toImage(), name);
}

// --- the cross cursor -----------------------------------------------------------------------

TEST(CrossCursor, IsA32PixelDiagonalCrossCentred15PixelsFromItsTopLeftHotSpot) {
    // bitmap() holds the black pixels and mask() the shown ones; after conversion to RGB32, a grey
    // level under 128 counts as set. The hot spot is the top-left corner, 15 pixels from the drawn
    // centre, which is why clicks below aim 15 pixels up and left of the intended point.
    const QCursor cursor = CrossCursor();
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
    const QImage black = cursor.bitmap().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = cursor.mask().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(black.size(), QSize(32, 32));
    ASSERT_EQ(shown.size(), QSize(32, 32));
    const auto isBlack = [&](int x, int y) { return qGray(black.pixel(x, y)) < 128; };
    const auto isShown = [&](int x, int y) { return qGray(shown.pixel(x, y)) < 128; };

    // The black pixels form an X whose centre of mass is (15, 15).
    double sumX = 0;
    double sumY = 0;
    int count = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Every black pixel must be shown and lie on one of the two diagonals through (15,
            // 15), and their average must be exactly that point.
            if (isBlack(x, y)) {
                EXPECT_TRUE(isShown(x, y)) << x << "," << y;
                EXPECT_TRUE(std::abs(x - 15) == std::abs(y - 15)) << x << "," << y;
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    ASSERT_GT(count, 20);
    EXPECT_DOUBLE_EQ(sumX / count, 15.0);
    EXPECT_DOUBLE_EQ(sumY / count, 15.0);
    // Both arms reach at least 6 pixels out from the centre in each direction.
    for (int k = -6; k <= 6; ++k) {
        EXPECT_TRUE(isBlack(15 + k, 15 + k)) << k;
        EXPECT_TRUE(isBlack(15 + k, 15 - k)) << k;
    }
    // The hot spot corner and the far corner are transparent.
    EXPECT_FALSE(isShown(0, 0));
    EXPECT_FALSE(isShown(31, 31));

    // The cursor as it shows, eight times enlarged, on grey.
    QImage picture(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Transparent pixels become grey, black ones black, and shown pixels that are not
            // black white, which makes the outline round the cross visible.
            picture.setPixel(x, y,
                             !isShown(x, y)  ? qRgb(160, 160, 160)
                             : isBlack(x, y) ? qRgb(0, 0, 0)
                                             : qRgb(255, 255, 255));
        }
    }
    savePicture(picture.scaled(256, 256), "cross_cursor.png");
}

// --- the dialogs --------------------------------------------------------------------------

TEST(AnnoEditDialog, HasItsFieldAndButtonsAndGivesTheTypedText) {
    TfrmAnnoEdit dialog;
    EXPECT_EQ(dialog.windowTitle(), QString());
    EXPECT_EQ(dialog.size(), QSize(306, 69));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    // The children are found by object name; the controller tests later drive the same dialogs
    // through these names.
    QLineEdit* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->width(), 297);
    EXPECT_TRUE(edit->text().isEmpty());
    QPushButton* ok = dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    QPushButton* cancel = dialog.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));

    edit->setText(QStringLiteral("Pile driver"));
    savePicture(dialog, "anno_edit_dialog.png");
    // result() is set by the button click alone, without exec(), so OK and then Cancel can be
    // tried on one dialog.
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.text(), QStringLiteral("Pile driver"));
    cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

std::vector<AnnotationRow> someRows(int n) {
    std::vector<AnnotationRow> rows;
    for (int i = 1; i <= n; ++i) {
        // Row i (from 1) has number i and a time whose seconds are i in two digits. Its contents
        // are the cross sign X for odd i and Text i otherwise, so row index 1 reads 2 and Text 2.
        rows.push_back({QString::number(i),
                        QStringLiteral("1/1/25 12:00:%1 PM").arg(i, 2, 10, QLatin1Char('0')),
                        i % 2 == 1 ? QStringLiteral("X") : QStringLiteral("Text %1").arg(i)});
    }
    return rows;
}

TEST(DelAnnoDialog, ListsTheMarksAndDeleteFollowsTheChosenRows) {
    TfrmDelAnno dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Erase Annotation"));
    EXPECT_EQ(dialog.size(), QSize(375, 314));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    QTableWidget* grid = dialog.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    QPushButton* del = dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"));
    QPushButton* cancel = dialog.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(del, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(grid->geometry(), QRect(0, 0, 375, 241));
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("NO"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Time"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Contents"));
    EXPECT_EQ(grid->columnWidth(0), 50);
    EXPECT_EQ(grid->columnWidth(1), 120);
    EXPECT_EQ(grid->columnWidth(2), 200);
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    // Any mode except single selection, so several rows can be chosen at once.
    EXPECT_NE(grid->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(del->text(), QStringLiteral("Delete"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));

    // Nothing listed: one empty row, and only Cancel closes the dialog.
    dialog.setMarks({});
    EXPECT_EQ(grid->rowCount(), 1);
    grid->selectRow(0);
    EXPECT_FALSE(del->isEnabled());
    EXPECT_TRUE(dialog.selectedRows().empty());

    dialog.setMarks(someRows(12));
    EXPECT_EQ(grid->rowCount(), 12);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("Text 2"));
    EXPECT_TRUE(del->isEnabled());
    // selectedRows gives one-based numbers: the first row is 1 here, and rows at indices 2 to 4
    // give 3, 4 and 5 below.
    EXPECT_EQ(dialog.selectedRows(), std::vector<int>{1});

    grid->clearSelection();
    EXPECT_FALSE(del->isEnabled());
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(2, 0), grid->model()->index(4, 2)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(del->isEnabled());
    EXPECT_EQ(dialog.selectedRows(), (std::vector<int>{3, 4, 5}));
    savePicture(dialog, "del_anno_dialog.png");
    del->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// --- the controller on a chart --------------------------------------------------------------

// One graph window's chart and buttons, bound to the shared tool state.
struct Window {
    // Fills 600 points one second apart (day numbers, Start plus i / SecondsPerDay) with a sine
    // swinging 10 around 60. It fixes Y at 30..130 and allows zooming in both directions;
    // reinitAndReset comes after all model settings.
    Window(MarkToolState& state, UserDialogs& dialogs, const ProgramPaths& paths) {
        chart.resize(900, 500);
        ChartModel& m = chart.model();
        m.setSubsets(1);
        m.setPoints(600);
        for (int i = 0; i < 600; ++i) {
            m.setXDataII(0, i, Start + i / SecondsPerDay);
            m.setYData(0, i, 60.0f + 10.0f * float(std::sin(i / 30.0)));
        }
        m.manualScaleControlY = ScaleControl::ManualMinAndMax;
        m.manualMinY = 30;
        m.manualMaxY = 130;
        m.allowZooming = ZoomMode::HorzPlusVert;
        m.showGraphAnnotations = true;
        chart.reinitAndReset();
        for (QToolButton* b : {&normal, &cross, &text}) {
            // Checkable, auto-exclusive siblings act as a radio group: checking one unchecks the
            // others.
            b->setCheckable(true);
            b->setAutoExclusive(true);
        }
        normal.setChecked(true);
        // The controller is made last, from the finished chart, the shared state, dialogs and
        // paths, and the six buttons in the order its Buttons struct lists them.
        controller = std::make_unique<GraphMarksController>(
            chart, state, dialogs, paths,
            GraphMarksController::Buttons{&normal, &cross, &text, &erase, &undoZoom, &option});
    }

    // A click on the chart at the pixel, as the mouse makes it.
    void clickAt(QPoint pixel) {
        QCustomPlot* plot = chart.plot();
        // The pixel is given in chart coordinates; subtracting the plot's position gives plot
        // coordinates. sendEvent delivers press and release at once, so the controller has acted
        // when clickAt returns.
        const QPointF local = QPointF(pixel - plot->pos());
        const QPointF global = plot->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(plot, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(plot, &release);
    }

    ChartView chart;
    QWidget toolBar; // the grouped buttons exclude each other as children of one bar
    QToolButton normal{&toolBar}, cross{&toolBar}, text{&toolBar}, erase{&toolBar};
    QPushButton undoZoom{&toolBar}, option{&toolBar};
    std::unique_ptr<GraphMarksController> controller;
};

ProgramPaths pathsIn(const QTemporaryDir& dir) {
    ProgramPaths paths;
    paths.programFolder = dir.path();
    return paths;
}

class MarksController : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ProgramPaths paths = pathsIn(dir); // before the windows, which keep a copy
    MarkToolState state;
    ScriptedUserDialogs dialogs;
    // Members are built in declaration order, so the directory, paths, state and dialogs exist
    // before the two windows that take them.
    Window first{state, dialogs, paths};
    Window second{state, dialogs, paths};
};

TEST_F(MarksController, ToolButtonsSetTheSharedToolAndTheChartCursor) {
    // Undo zoom starts disabled, with nothing to undo.
    EXPECT_FALSE(first.undoZoom.isEnabled());

    first.cross.click();
    EXPECT_EQ(state.toolMode, ToolMode::Cross);
    EXPECT_EQ(first.chart.model().arrowCursor, CursorShape::Cross);
    // The chart shows the bitmap cross cursor, hot spot at its top-left corner.
    EXPECT_EQ(first.chart.plot()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(first.chart.plot()->cursor().hotSpot(), QPoint(0, 0));

    first.text.click();
    EXPECT_EQ(state.toolMode, ToolMode::Text);
    EXPECT_EQ(first.chart.model().arrowCursor, CursorShape::Text);
    // The text button unchecks the cross through auto-exclusion.
    EXPECT_FALSE(first.cross.isChecked());

    // A new window puts the tool back to normal for all windows.
    second.controller->ToolButton4Click();
    EXPECT_EQ(state.toolMode, ToolMode::Normal);
    EXPECT_EQ(second.chart.model().arrowCursor, CursorShape::Arrow);
    EXPECT_TRUE(second.normal.isChecked());
    EXPECT_TRUE(first.text.isChecked()); // the other window's buttons do not follow
}

TEST_F(MarksController, ACrossChosenInOneWindowIsPlacedInAnotherWindowsChartAtTheCursorCentre) {
    first.cross.click();
    int changes = 0;
    QObject::connect(second.controller.get(), &GraphMarksController::marksChanged,
                     [&changes] { ++changes; });

    const QRect r = second.chart.plottingRect();
    const QPoint target = r.center();
    // Clicking 15 pixels up and left of the target puts the cross centre on it, since the hot spot
    // is the cursor's top-left corner; the mark is stored at the target's graph coordinates.
    second.clickAt(target - QPoint(15, 15));
    EXPECT_EQ(changes, 1);
    // The shared counter holds the number of the last mark placed, 5 for the first one here, and
    // the mark goes into the clicked chart only.
    EXPECT_EQ(state.AnnotationCounter, 5);
    const GraphAnnotation mark = second.chart.model().graphAnnotation(5);
    const QPointF expected = second.chart.pixelToGraph(QPointF(target));
    EXPECT_EQ(mark.type, AnnotationCross);
    EXPECT_DOUBLE_EQ(mark.x, expected.x());
    EXPECT_DOUBLE_EQ(mark.y, expected.y());
    EXPECT_TRUE(first.chart.model().graphAnnotations().empty());

    // Outside the plotting rectangle nothing is placed.
    second.clickAt(r.bottomRight());
    EXPECT_EQ(state.AnnotationCounter, 5);

    // The next mark in the first window goes on with the shared numbering.
    first.clickAt(r.center());
    EXPECT_EQ(first.chart.model().graphAnnotationType(6), AnnotationCross);
    savePicture(second.chart, "chart_with_cross.png");
}

TEST_F(MarksController, TheTextToolAsksForTheTextAndCancelPlacesNothing) {
    first.text.click();
    const QPoint at = first.chart.plottingRect().center();

    // The handler types the text and presses OK, then returns the dialog's result as the exec
    // value.
    dialogs.execNext([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("Aircraft"));
        d.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        return d.result();
    });
    first.clickAt(at);
    EXPECT_EQ(state.AnnotationCounter, 5);
    const GraphAnnotation mark = first.chart.model().graphAnnotation(5);
    EXPECT_EQ(mark.type, AnnotationText);
    EXPECT_EQ(mark.text, QStringLiteral("Aircraft"));
    // A text mark is anchored 1 pixel right of and 7 pixels below the click.
    const QPointF expected = first.chart.pixelToGraph(QPointF(at + QPoint(1, 7)));
    EXPECT_DOUBLE_EQ(mark.x, expected.x());
    EXPECT_DOUBLE_EQ(mark.y, expected.y());

    dialogs.execNext([](QDialog& d) {
        // The field starts empty again, and Cancel leaves both the counter and the chart's single
        // mark as they were.
        EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("Edit1"))->text().isEmpty());
        d.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("never"));
        d.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        return d.result();
    });
    first.clickAt(at);
    EXPECT_EQ(state.AnnotationCounter, 5);
    EXPECT_EQ(first.chart.model().graphAnnotations().size(), 1u);

    // A click outside opens no dialog (an unscripted one would fail the test).
    first.clickAt(first.chart.plottingRect().topLeft() - QPoint(5, 20));
    EXPECT_TRUE(dialogs.scriptUsedUp());
    // shown() counts the two dialogs opened by the clicks inside the plot.
    EXPECT_EQ(dialogs.shown().size(), 2u);
}

TEST_F(MarksController, TheEraseDialogListsThisChartsMarksAndDeletesTheChosenRows) {
    ChartModel& m = first.chart.model();
    // Numbers come from the shared counter in the order of placing, so the first chart holds 5, 7
    // and 8 and the second chart holds 6.
    PlaceCrossMark(m, state, {Start + 10 / SecondsPerDay, 60});                        // 5
    PlaceCrossMark(second.chart.model(), state, {Start, 61});                          // 6
    PlaceTextMark(m, state, {Start + 20 / SecondsPerDay, 62}, QStringLiteral("bus"));  // 7
    PlaceTextMark(m, state, {Start + 30 / SecondsPerDay, 63}, QStringLiteral("horn")); // 8

    dialogs.execNext([](QDialog& d) {
        auto* grid = d.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Erase Annotation"));
        EXPECT_EQ(grid->rowCount(), 3);
        EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("X"));
        // The NO column counts rows, so mark 7 shows as 2.
        EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("2"));
        EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("bus"));
        EXPECT_EQ(grid->item(2, 2)->text(), QStringLiteral("horn"));
        // Selects rows 0 and 1, marks 5 and 7, replacing any earlier selection.
        grid->selectionModel()->select(
            QItemSelection(grid->model()->index(0, 0), grid->model()->index(1, 2)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        d.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        return d.result();
    });
    first.erase.click();

    // A deleted mark keeps its number and point but becomes a text mark with no text; mark 8 and
    // the other chart's mark 6 are untouched.
    EXPECT_EQ(m.graphAnnotation(5),
              (GraphAnnotation{AnnotationText, Start + 10 / SecondsPerDay, 60, {}}));
    EXPECT_EQ(m.graphAnnotation(7),
              (GraphAnnotation{AnnotationText, Start + 20 / SecondsPerDay, 62, {}}));
    EXPECT_EQ(m.graphAnnotationText(8), QStringLiteral("horn"));
    EXPECT_EQ(second.chart.model().graphAnnotationType(6), AnnotationCross);

    // Cancel erases nothing.
    dialogs.execNext([](QDialog& d) {
        auto* grid = d.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
        // Only mark 8 is listed now: the emptied marks are left out.
        EXPECT_EQ(grid->rowCount(), 1);
        grid->selectAll();
        d.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
        return d.result();
    });
    first.erase.click();
    EXPECT_EQ(m.graphAnnotationText(8), QStringLiteral("horn"));
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(MarksController, UndoZoomIsEnabledByAZoomAndReturnsToTheUnzoomedScales) {
    const double minX = first.chart.visibleMinX();
    const double maxY = first.chart.visibleMaxY();
    const QRect r = first.chart.plottingRect();
    // Two nested zooms; only the zoomed window's undo button becomes enabled.
    ASSERT_TRUE(first.chart.zoomToPixelRect(QRect(r.left() + 100, r.top() + 50, 300, 150)));
    EXPECT_TRUE(first.undoZoom.isEnabled());
    ASSERT_TRUE(first.chart.zoomToPixelRect(QRect(r.left() + 50, r.top() + 30, 200, 100)));
    EXPECT_FALSE(second.undoZoom.isEnabled());

    // One click undoes both levels, back to depth 0 and the original scales.
    first.undoZoom.click();
    EXPECT_FALSE(first.undoZoom.isEnabled());
    EXPECT_EQ(first.chart.zoomDepth(), 0);
    EXPECT_DOUBLE_EQ(first.chart.visibleMinX(), minX);
    EXPECT_DOUBLE_EQ(first.chart.visibleMaxY(), maxY);
}

TEST_F(MarksController, GraphOptionThenYesSavesTheCustomisedChartAsTheTemplate) {
    const QString templatePath = paths.templateFile(QStringLiteral("graph.ghf"));
    // The handler edits the options dialog's title field and accepts; the question that follows is
    // answered No first, then Yes.
    dialogs.execNext([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("mainTitle"))->setText(QStringLiteral("Site 4"));
        return int(QDialog::Accepted);
    });
    dialogs.answerNext(DialogAnswer::No);
    first.option.click();
    EXPECT_EQ(first.chart.model().mainTitle, QStringLiteral("Site 4"));
    EXPECT_EQ(first.controller->lastTemplateOutcome(), TemplateSaveOutcome::Declined);
    // Declining keeps the change on the chart but writes no template file.
    EXPECT_FALSE(QFile::exists(templatePath));

    dialogs.execNext([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("mainTitle"))->setText(QStringLiteral("Site 5"));
        return int(QDialog::Accepted);
    });
    dialogs.answerNext(DialogAnswer::Yes);
    first.option.click();
    EXPECT_EQ(first.controller->lastTemplateOutcome(), TemplateSaveOutcome::Saved)
        << dialogs.texts().join('|').toStdString();
    ChartModel stored;
    QString error;
    // Reading the template back shows the saved file holds the later title.
    ASSERT_TRUE(ReadChartFile(templatePath, stored, &error)) << error.toStdString();
    EXPECT_EQ(stored.mainTitle, QStringLiteral("Site 5"));

    // A dialog closed without OK asks nothing.
    dialogs.execNext([](QDialog&) { return int(QDialog::Rejected); });
    first.option.click();
    EXPECT_EQ(first.controller->lastTemplateOutcome(), TemplateSaveOutcome::NotConfirmed);
    // The question was asked only in the two accepted rounds.
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Do you want to save the changes ?"),
                                            QStringLiteral("Do you want to save the changes ?")}));
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

} // namespace
} // namespace kor57
