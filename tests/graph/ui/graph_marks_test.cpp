/*
 * Tests the graph mark tools and the chart template save. MarkPoint shifts the mouse pixel by a
 * per-tool offset and converts it only when the shifted pixel lies in the plotting rectangle.
 * PlaceCrossMark and PlaceTextMark take numbers from the counter in the one MarkToolState that
 * every chart shares, and ClearMarks lowers that counter. ListMarks builds the erase list of one
 * chart, and EraseMarks needs the rowMap of that list to turn chosen rows back into mark indices.
 * SaveTemplateAfterCustomize asks through scripted dialogs before it writes the template file.
 */
#include "graph/graph_marks.h"

#include "chart/graph_file.h"
#include "platform/text_formats.h"
#include "support/scripted_user_dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace kor57 {
namespace {

using test::ScriptedUserDialogs;

// Graph x values are day numbers, so the tests add seconds as fractions of SecondsPerDay.
constexpr double Start = 45658.5; // 2025-01-01 12:00:00

// --- placing ------------------------------------------------------------------------------

struct PlacingCase {
    // Used with SCOPED_TRACE so a failure names its case.
    const char* name;
    ToolMode mode;
    QPoint mouse;
    bool placed;
    // Left empty in cases where nothing is placed, since the test reads it only when placed is
    // true.
    QPoint moved; // the pixel converted when placed
};

// The plotting rectangle spans x 100..699 and y 50..349, edges included.
const QRect Plot(100, 50, 600, 300);

// The corner cases give the offsets: text shifts the mouse by (+1, +7), so (99, 43) lands on the
// corner (100, 50), and a cross shifts it by (+15, +15), so (85, 35) lands there. Each edge is
// tested at the last pixel that places and one pixel past it. The last two cross cases show that
// only the shifted pixel counts: (90, 40) moves to (105, 55), which is inside, and (690, 340)
// moves to (705, 355), which is outside.
const PlacingCase PlacingCases[] = {
    {"normal tool never places", ToolMode::Normal, {400, 200}, false, {}},
    {"text at the top-left corner", ToolMode::Text, {99, 43}, true, {100, 50}},
    {"text one pixel left of it", ToolMode::Text, {98, 43}, false, {}},
    {"text one pixel above it", ToolMode::Text, {99, 42}, false, {}},
    {"text at the bottom-right corner", ToolMode::Text, {698, 342}, true, {699, 349}},
    {"text one pixel right of it", ToolMode::Text, {699, 342}, false, {}},
    {"text one pixel below it", ToolMode::Text, {698, 343}, false, {}},
    {"text in the middle", ToolMode::Text, {400, 200}, true, {401, 207}},
    {"cross at the top-left corner", ToolMode::Cross, {85, 35}, true, {100, 50}},
    {"cross one pixel left of it", ToolMode::Cross, {84, 35}, false, {}},
    {"cross one pixel above it", ToolMode::Cross, {85, 34}, false, {}},
    {"cross at the bottom-right corner", ToolMode::Cross, {684, 334}, true, {699, 349}},
    {"cross one pixel right of it", ToolMode::Cross, {685, 334}, false, {}},
    {"cross one pixel below it", ToolMode::Cross, {684, 335}, false, {}},
    {"cross with the mouse outside but its centre inside",
     ToolMode::Cross,
     {90, 40},
     true,
     {105, 55}},
    {"cross with the mouse inside but its centre outside", ToolMode::Cross, {690, 340}, false, {}},
};

// Checks the offsets, the rectangle test and the conversion together, and also that the converter
// is called only for a placed mark.
TEST(MarkPlacing, OffsetsAndThePlottingRectangleDecideWhereAMarkGoes) {
    for (const PlacingCase& c : PlacingCases) {
        SCOPED_TRACE(c.name);
        // Counted through the lambda's capture, so a rejected click is seen to cost no conversion.
        int conversions = 0;
        // A converter that keeps the pixel recognisable in the graph point.
        const auto toGraph = [&conversions](QPointF p) {
            ++conversions;
            // Moving y away from 1000 keeps both pixel coordinates readable in the result, so
            // (100, 50) becomes (Start + 100, 950).
            return QPointF(Start + p.x(), 1000.0 - p.y());
        };
        // The mouse is given in widget pixels, and MarkPoint itself adds the tool offset before it
        // tests the rectangle.
        const std::optional<QPointF> point = MarkPoint(c.mode, c.mouse, Plot, toGraph);
        ASSERT_EQ(point.has_value(), c.placed);
        // The rectangle test agrees with placement for Text and Cross. For Normal the shifted
        // point (400, 200) is still inside, yet nothing is placed, so the tool mode alone stops
        // it.
        EXPECT_EQ(InsidePlottingRect(c.mouse + MarkPixelOffset(c.mode), Plot),
                  c.placed || c.mode == ToolMode::Normal);
        if (c.placed) {
            EXPECT_EQ(*point, QPointF(Start + c.moved.x(), 1000.0 - c.moved.y()));
        }
        // The rectangle test comes before the conversion, so a rejected click never reaches the
        // converter.
        EXPECT_EQ(conversions, c.placed ? 1 : 0);
    }
}

// --- numbering ----------------------------------------------------------------------------

// Two charts, as in two graph windows, with the one program-wide tool state.
class MarkNumbering : public ::testing::Test {
protected:
    // A single state serves both charts, as it does for every graph window of the program, so the
    // counter and the tool mode are shared.
    MarkToolState state;
    ChartModel first;
    ChartModel second;
};

// After placing, the counter holds the last number given out. Three marks spread over two charts
// take 5, 6 and 7, and the counter ends at 7.
TEST_F(MarkNumbering, MarksOfAllChartsShareOneNumberingStartingAtFive) {
    EXPECT_EQ(state.toolMode, ToolMode::Normal);
    EXPECT_EQ(PlaceCrossMark(first, state, {Start, 60.0}), 5);
    EXPECT_EQ(PlaceTextMark(first, state, {Start + 0.001, 70.0}, QStringLiteral("truck")), 6);
    EXPECT_EQ(PlaceCrossMark(second, state, {Start + 0.002, 80.0}), 7);
    // The second chart's mark takes 7, not 5, because the counter is shared and not kept per
    // chart.
    EXPECT_EQ(state.AnnotationCounter, 7);

    EXPECT_EQ(first.graphAnnotation(5), (GraphAnnotation{AnnotationCross, Start, 60.0, {}}));
    EXPECT_EQ(first.graphAnnotation(6),
              (GraphAnnotation{AnnotationText, Start + 0.001, 70.0, QStringLiteral("truck")}));
    EXPECT_EQ(second.graphAnnotation(7),
              (GraphAnnotation{AnnotationCross, Start + 0.002, 80.0, {}}));

    // Each chart lists its own marks only: indices used in the other chart hold nothing here.
    const AnnotationList inSecond = ListMarks(second);
    ASSERT_EQ(inSecond.rows.size(), 1u);
    // Indices 5 and 6 belong to the first chart and do not appear in the second chart's list.
    EXPECT_EQ(inSecond.rowMap.annotationAt(1), 7);
    const AnnotationList inFirst = ListMarks(first);
    ASSERT_EQ(inFirst.rows.size(), 2u);
    EXPECT_EQ(inFirst.rowMap.annotationAt(1), 5);
    EXPECT_EQ(inFirst.rowMap.annotationAt(2), 6);
}

// Clear lowers the counter to 3. It keeps marks 5 and 6 with their type and text but moves them to
// (0, 0), leaves mark 2 alone, and creates no entries at 3 or 4.
TEST_F(MarkNumbering, ClearParksTheMarksAndTheNextMarkGetsFourWhichIsNotListed) {
    // Set directly, without the counter, so the mark lies below the indices that Clear resets.
    first.setGraphAnnotation(2, {AnnotationCross, Start, 50.0, {}}); // below Clear's range
    PlaceCrossMark(first, state, {Start, 60.0});
    PlaceTextMark(first, state, {Start, 61.0}, QStringLiteral("door"));
    ClearMarks(first, state);
    // Lowered to 3, so the next mark gets 4.
    EXPECT_EQ(state.AnnotationCounter, 3);
    EXPECT_EQ(first.graphAnnotation(5), (GraphAnnotation{AnnotationCross, 0.0, 0.0, {}}));
    EXPECT_EQ(first.graphAnnotation(6),
              (GraphAnnotation{AnnotationText, 0.0, 0.0, QStringLiteral("door")}));
    EXPECT_EQ(first.graphAnnotation(2).x, Start);
    // Clear touches only the marks the chart holds.
    EXPECT_EQ(first.graphAnnotations().count(3), 0u);
    EXPECT_EQ(first.graphAnnotations().count(4), 0u);

    // Mark 4 is below the listed range. The parked 5 and 6 at x = 0 are not listed either, so the
    // list stays empty.
    EXPECT_EQ(PlaceCrossMark(first, state, {Start, 70.0}), 4);
    EXPECT_TRUE(ListMarks(first).rows.empty());
    // The parked mark 5 is taken by the next mark.
    EXPECT_EQ(PlaceCrossMark(first, state, {Start, 71.0}), 5);
    EXPECT_EQ(first.graphAnnotation(5).y, 71.0);
}

// Clearing one chart lowers the shared counter, but the other chart's list is still built from
// what that chart holds.
TEST_F(MarkNumbering, EachChartListsTheMarksItShowsWhateverAnotherChartCleared) {
    PlaceCrossMark(first, state, {Start, 60.0});  // 5
    PlaceCrossMark(first, state, {Start, 61.0});  // 6
    PlaceCrossMark(second, state, {Start, 62.0}); // 7
    ClearMarks(first, state);
    // Clear on the first chart moves the counter for every chart.
    EXPECT_EQ(state.AnnotationCounter, 3);
    // The second chart still shows its mark 7, above the lowered counter: it stays erasable.
    const AnnotationList inSecond = ListMarks(second);
    ASSERT_EQ(inSecond.rows.size(), 1u);
    EXPECT_EQ(inSecond.rowMap.annotationAt(1), 7);

    // New marks in the second chart take 4 and 5; the first chart's parked 5 and 6 are not
    // listed there as marks of 30 December 1899.
    EXPECT_EQ(PlaceCrossMark(second, state, {Start, 63.0}), 4);
    EXPECT_EQ(PlaceCrossMark(second, state, {Start, 64.0}), 5);
    EXPECT_TRUE(ListMarks(first).rows.empty());
    EXPECT_EQ(ListMarks(second).rows.size(), 2u); // 5 and 7; 4 is below the listed range
}

// Placing a mark skips any index whose mark is visible in its own chart. With 5 and 6 shown in the
// second chart and the counter lowered to 3, the next marks take 4 and then 7.
TEST_F(MarkNumbering, AfterClearAMarkNeverReplacesAVisibleMarkOfItsChart) {
    // Marks 5 and 6 in the second window; the real-time window (first) is cleared.
    PlaceCrossMark(second, state, {Start, 60.0});
    PlaceTextMark(second, state, {Start, 61.0}, QStringLiteral("siren"));
    ClearMarks(first, state);

    EXPECT_EQ(PlaceCrossMark(second, state, {Start, 62.0}), 4);
    EXPECT_EQ(PlaceCrossMark(second, state, {Start, 63.0}), 7);
    EXPECT_EQ(second.graphAnnotation(5).y, 60.0);
    EXPECT_EQ(second.graphAnnotation(6).text, QStringLiteral("siren"));
    // The first chart holds none of them, so its numbering goes on from the counter.
    EXPECT_EQ(PlaceCrossMark(first, state, {Start, 64.0}), 8);
}

// A text mark with no text still uses a number, so the cross after it gets 6, while only the cross
// shows in the list.
TEST_F(MarkNumbering, AnEmptyTextIsCountedButNotListed) {
    EXPECT_EQ(PlaceTextMark(first, state, {Start, 60.0}, QString()), 5);
    EXPECT_EQ(PlaceCrossMark(first, state, {Start, 61.0}), 6);
    const AnnotationList list = ListMarks(first);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rowMap.annotationAt(1), 6);
}

// When the counter is at ChartModel::MaxAnnotationIndex, placing returns -1, leaves the counter as
// it is and stores nothing.
TEST_F(MarkNumbering, AChartThatCanTakeNoMoreMarksPlacesNothing) {
    state.AnnotationCounter = ChartModel::MaxAnnotationIndex;
    EXPECT_EQ(PlaceCrossMark(first, state, {Start, 60.0}), -1);
    EXPECT_EQ(state.AnnotationCounter, ChartModel::MaxAnnotationIndex);
    EXPECT_TRUE(first.graphAnnotations().empty());
}

// --- the erase list and erasing -------------------------------------------------------------

TEST(MarkList, RowsShowNumberTimeAndContentsOfCrossesAndTexts) {
    MarkToolState state;
    ChartModel chart;
    // t1 is 10 s after Start. t2 is 3725 s after it, which is 1 h 2 min 5 s.
    const double t1 = Start + 10.0 / SecondsPerDay;
    const double t2 = Start + 3725.0 / SecondsPerDay;
    PlaceCrossMark(chart, state, {t1, 60.0});           // 5
    PlaceTextMark(chart, state, {t2, 70.0}, QString()); // 6, not listed
    PlaceTextMark(chart, state, {t2, 72.0}, QStringLiteral("Leq start"));
    // A mark above the counter (another chart's Clear lowered it) is shown, so it is listed.
    chart.setGraphAnnotation(9, {AnnotationCross, t1, 50.0, {}});

    const AnnotationList list = ListMarks(chart);
    // Three rows: mark 5 (the cross), mark 7 (the text "Leq start") and mark 9. The empty text 6
    // is skipped, and row numbers count listed rows only.
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0].no, QStringLiteral("1"));
    EXPECT_EQ(list.rows[0].time, QStringLiteral("1/1/2025 12:00:10 PM"));
    // A cross is shown as "X" in the contents column, and a text mark as its text.
    EXPECT_EQ(list.rows[0].contents, QStringLiteral("X"));
    EXPECT_EQ(list.rows[1].no, QStringLiteral("2"));
    EXPECT_EQ(list.rows[1].time, dateTimeText(t2));
    EXPECT_EQ(list.rows[1].contents, QStringLiteral("Leq start"));
    // rows() counts the mark rows, without the heading row.
    EXPECT_EQ(list.rowMap.rows(), 3);
    EXPECT_EQ(list.rowMap.annotationAt(0), std::nullopt); // the heading row
    EXPECT_EQ(list.rowMap.annotationAt(1), 5);
    EXPECT_EQ(list.rowMap.annotationAt(2), 7);
    EXPECT_EQ(list.rowMap.annotationAt(3), 9);
    // Row 4, one past the last mark row, names no mark.
    EXPECT_EQ(list.rowMap.annotationAt(4), std::nullopt);
}

// The four text marks take 5 to 8, one day apart. Erasing clears only the text and keeps the type,
// position and index. A mark with empty text is not listed, so the erased marks drop out of the
// list, and the marks left are numbered again from 1.
TEST(MarkList, EraseBlanksTheChosenMarksAndKeepsTheirPlaceAndIndex) {
    MarkToolState state;
    ChartModel chart;
    for (int i = 0; i < 4; ++i) {
        PlaceTextMark(chart, state, {Start + i, 60.0 + i}, QStringLiteral("m%1").arg(i));
    }
    const AnnotationList before = ListMarks(chart);
    // Rows 2 and 3, plus the heading row and a row past the end, which name no mark.
    const std::vector<int> rows{0, 2, 3, 99};
    EXPECT_EQ(EraseMarks(chart, before.rowMap, rows), 2);

    // After erasing, the mark compares equal to a text mark at the same place with empty text.
    EXPECT_EQ(chart.graphAnnotation(6), (GraphAnnotation{AnnotationText, Start + 1, 61.0, {}}));
    EXPECT_EQ(chart.graphAnnotation(7), (GraphAnnotation{AnnotationText, Start + 2, 62.0, {}}));
    EXPECT_EQ(chart.graphAnnotation(5).text, QStringLiteral("m0"));
    EXPECT_EQ(chart.graphAnnotation(8).text, QStringLiteral("m3"));
    const AnnotationList after = ListMarks(chart);
    ASSERT_EQ(after.rows.size(), 2u);
    // The rowMap of the new list shows that mark 8 now sits at row 2, where mark 6 stood before.
    EXPECT_EQ(after.rowMap.annotationAt(2), 8);
    EXPECT_EQ(after.rows[1].no, QStringLiteral("2"));
}

// Row r maps to mark r + 4 because numbering starts at 5. So row 256 is mark 260 and row 300 is
// mark 304, and nothing is capped at 255.
TEST(MarkList, MoreThan255MarksAndIndicesAreListedAndErasedWithoutLimit) {
    MarkToolState state;
    ChartModel chart;
    for (int i = 0; i < 300; ++i) {
        PlaceCrossMark(chart, state, {Start + i / SecondsPerDay, 60.0});
    }
    // 300 marks numbered 5 to 304 leave the counter at 304.
    ASSERT_EQ(state.AnnotationCounter, 304);
    const AnnotationList list = ListMarks(chart);
    ASSERT_EQ(list.rows.size(), 300u);
    EXPECT_EQ(list.rows[299].no, QStringLiteral("300"));
    EXPECT_EQ(list.rowMap.annotationAt(256), 260);
    EXPECT_EQ(list.rowMap.annotationAt(300), 304);

    const std::vector<int> rows{256, 300};
    EXPECT_EQ(EraseMarks(chart, list.rowMap, rows), 2);
    // An erased cross comes back as a text mark. With no text it is no longer listed, so 298 rows
    // remain.
    EXPECT_EQ(chart.graphAnnotationType(260), AnnotationText);
    EXPECT_EQ(chart.graphAnnotationType(304), AnnotationText);
    EXPECT_EQ(chart.graphAnnotationType(259), AnnotationCross);
    EXPECT_EQ(ListMarks(chart).rows.size(), 298u);
}

// --- the chart template -------------------------------------------------------------------

class TemplateSave : public ::testing::Test {
protected:
    // Gives the chart a title and one stored value, so the read-back comparison checks real
    // content. The template path comes from paths, which is rooted in the temporary folder.
    TemplateSave() {
        paths.programFolder = dir.path();
        chart.mainTitle = QStringLiteral("Night survey");
        chart.setSubsets(1);
        chart.setPoints(3);
        chart.setYData(0, 1, 55.5f);
    }
    // The template file name is resolved through ProgramPaths, so the tests follow wherever it
    // places the template folder.
    QString templatePath() const { return paths.templateFile(QStringLiteral("graph.ghf")); }

    QTemporaryDir dir;
    ProgramPaths paths;
    ChartModel chart;
    ScriptedUserDialogs dialogs;
};

// Yes creates the template folder, which does not exist yet, and writes the chart. Reading the
// file back gives a chart equal to the one saved.
TEST_F(TemplateSave, YesWritesTheChartAsTheTemplateCreatingTheFolder) {
    dialogs.answerNext(DialogAnswer::Yes);
    EXPECT_EQ(SaveTemplateAfterCustomize(1, chart, paths, dialogs), TemplateSaveOutcome::Saved);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, QStringLiteral("Do you want to save the changes ?"));
    EXPECT_EQ(dialogs.shown()[0].buttons, DialogButtons::YesNo);

    ChartModel loaded;
    // Reading the file back checks that the template was written in a form ReadChartFile accepts.
    ASSERT_TRUE(ReadChartFile(templatePath(), loaded));
    EXPECT_EQ(loaded, chart);
}

// A template already on disk stays unchanged after both calls, whether the user declines or there
// is no confirmation.
TEST_F(TemplateSave, NoOrAnUnconfirmedDialogLeaveTheTemplateAsItWas) {
    ASSERT_TRUE(QDir().mkpath(paths.templateFolder()));
    ChartModel earlier;
    earlier.mainTitle = QStringLiteral("Earlier look");
    ASSERT_TRUE(WriteChartFile(templatePath(), earlier));

    dialogs.answerNext(DialogAnswer::No);
    EXPECT_EQ(SaveTemplateAfterCustomize(1, chart, paths, dialogs), TemplateSaveOutcome::Declined);
    // A first argument of 0 returns NotConfirmed without asking. That is why only one question
    // appears in the dialogs' texts.
    EXPECT_EQ(SaveTemplateAfterCustomize(0, chart, paths, dialogs),
              TemplateSaveOutcome::NotConfirmed);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Do you want to save the changes ?")});

    ChartModel loaded;
    ASSERT_TRUE(ReadChartFile(templatePath(), loaded));
    EXPECT_EQ(loaded, earlier);
}

// A plain file stands at the template folder's path, so the folder cannot be created. The error
// names the folder with native separators and a trailing separator.
TEST_F(TemplateSave, AFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
    // A file where the folder should be.
    QFile blocker(paths.templateFolder());
    // Opening the file for writing creates it as an empty file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    dialogs.answerNext(DialogAnswer::Yes);
    // The question is still asked first; the failure comes after Yes.
    EXPECT_EQ(SaveTemplateAfterCustomize(1, chart, paths, dialogs), TemplateSaveOutcome::Failed);
    const QString folder = QDir::toNativeSeparators(dir.path() + QStringLiteral("/template/"));
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Do you want to save the changes ?"),
                                            "Cannot create " + folder + " directory."}));
    // Nothing is written after the folder error.
    EXPECT_FALSE(QFile::exists(templatePath()));
}

// A folder with the template file's name makes writing fail after the folder step has succeeded.
TEST_F(TemplateSave, AFileThatCannotBeWrittenIsReported) {
    // A folder where the template file should be.
    ASSERT_TRUE(QDir().mkpath(templatePath()));

    dialogs.answerNext(DialogAnswer::Yes);
    EXPECT_EQ(SaveTemplateAfterCustomize(1, chart, paths, dialogs), TemplateSaveOutcome::Failed);
    const QStringList texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 2);
    // Only the start and the file name of the message are checked, which leaves the rest of its
    // wording free.
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Cannot create file")))
        << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("graph.ghf"))) << texts[1].toStdString();
}

} // namespace
} // namespace kor57
