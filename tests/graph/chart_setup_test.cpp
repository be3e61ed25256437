/*
 * Checks how a chart model is prepared for a new graph. PrepareChart sets the caller's subset
 * count, point count and scales from a ChartSetupArguments value. It lays these over either the
 * default look or a template file in the program's template folder. ApplyChartSetup is the step
 * that lays those arguments onto a model that already exists, and ResetChart re-slots a chart
 * without reading the template. Each test gets a fresh temporary program folder, so there is no
 * template until a test writes one. A template that is damaged or is not a regular file must be
 * reported and must leave the model as it was.
 */
#include "chart/full_chart_model.h"
#include "chart/graph_file.h"
#include "graph/chart_setup.h"
#include "support/fifo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

constexpr DateTime kStart = 45356.4275; // 5 March 2024, 10:15:36
// kEnd lies 500 seconds after kStart; DateTime counts days, so seconds are divided by
// SecondsPerDay.
constexpr DateTime kEnd = kStart + 500.0 / SecondsPerDay;

// The brace list fills subsets, Y maximum, Y minimum, X maximum, X minimum and points, in that
// order: maxX comes before minX here, although the parameters take minX first. The tests confirm
// this: levelGraph(500) yields manualMinY 30, manualMaxY 130, manualMinX kStart and manualMaxX
// kEnd.
ChartSetupArguments levelGraph(int points, DateTime minX = kStart, DateTime maxX = kEnd) {
    return {1, 130.0f, 30.0f, maxX, minX, points};
}

class ChartSetup : public ::testing::Test {
protected:
    // The program and executable folders both point at the temporary directory, so the template
    // path resolves inside it (see the first test). An ASSERT failing here stops the test before
    // its body runs.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        paths_.programFolder = dir_.path();
        paths_.executableFolder = dir_.path();
        ASSERT_TRUE(paths_.createFolders());
    }
    QString templatePath() const { return ChartTemplateFile(paths_); }

    // A customised chart, as the user would keep it as the template: its look, and the levels
    // and marks of the graph it was customised on.
    static ChartModel customisedChart() {
        // Starting from fullChartModel(40) gives a model whose fields are filled in; the overrides
        // are the look the tests look for. The Y scale of 50..90 differs from the caller's
        // 30..130, so the tests can tell which one wins.
        ChartModel m = test::fullChartModel(40);
        m.mainTitle = QStringLiteral("Factory hall, north wall");
        m.gridStyle = GridStyle::Dash;
        m.setSubsetColor(0, PEargb(255, 0, 128, 0));
        m.graphBackColor = PEargb(255, 250, 250, 220);
        m.allowZooming = ZoomMode::Horizontal;
        m.manualScaleControlY = ScaleControl::ManualMinAndMax;
        m.manualMinY = 50;
        m.manualMaxY = 90;
        return m;
    }

    QTemporaryDir dir_;
    ProgramPaths paths_;
};

// An empty slot has X 0, Y 9999 and is not drawn. ASSERT returns from this helper at the first bad
// slot, and streaming "s,i" names that slot.
void expectEmptySlots(const ChartModel& m) {
    for (int s = 0; s < m.subsets(); ++s) {
        for (int i = 0; i < m.points(); ++i) {
            ASSERT_EQ(m.xDataII(s, i), 0.0) << s << "," << i;
            ASSERT_EQ(m.yData(s, i), 9999.0f) << s << "," << i;
            ASSERT_FALSE(m.isDrawn(s, i));
        }
    }
}

TEST_F(ChartSetup, TemplateLivesInTheProgramsTemplateFolder) {
    EXPECT_EQ(templatePath(), dir_.path() + "/template/graph.ghf");
}

// The model starts with 3 points and a level in slot 1; preparing must replace the slot count and
// clear that level. The fresh folder has no template, so the default look applies.
TEST_F(ChartSetup, WithoutTemplateANewGraphGetsTheDefaultLook) {
    ChartModel m;
    m.setSubsets(1);
    m.setPoints(3);
    m.setYData(0, 1, 70.0f);
    QString error;
    ASSERT_TRUE(PrepareChart(m, levelGraph(500), templatePath(), &error));
    EXPECT_TRUE(error.isEmpty());

    EXPECT_EQ(m.subsets(), 1);
    EXPECT_EQ(m.points(), 500);
    expectEmptySlots(m);
    EXPECT_EQ(m.nullDataValueY(), 9999.0);
    EXPECT_EQ(m.manualScaleControlY, ScaleControl::ManualMinAndMax);
    EXPECT_EQ(m.manualMinY, 30.0);
    EXPECT_EQ(m.manualMaxY, 130.0);
    EXPECT_EQ(m.manualScaleControlX, ScaleControl::ManualMinAndMax);
    EXPECT_EQ(m.manualMinX, kStart);
    EXPECT_EQ(m.manualMaxX, kEnd);
    EXPECT_TRUE(m.prepareImages);
    EXPECT_FALSE(m.subsetByPoint);
    EXPECT_FALSE(m.allowPopup);
    EXPECT_TRUE(m.noHelp);
    EXPECT_EQ(m.allowDataLabels, DataLabels::None);
    // The default look.
    EXPECT_TRUE(m.showVertLineAnnotations);
    EXPECT_TRUE(m.allowVertLineAnnotHotSpots);
    EXPECT_EQ(m.lineAnnotationTextSize, 100);
    EXPECT_TRUE(m.showGraphAnnotations);
    EXPECT_EQ(m.graphAnnotationTextSize, 100);
    EXPECT_EQ(m.gridStyle, GridStyle::Dot);
    EXPECT_EQ(m.mainTitle, "");
    EXPECT_EQ(m.subTitle, " ");
    EXPECT_EQ(m.subsetLabel(0), "dB");
    EXPECT_EQ(m.dateTimeMode, DateTimeMode::DateTime);
    EXPECT_TRUE(m.usingXDataII);
    EXPECT_EQ(m.xAxisLabel, "Time");
    EXPECT_EQ(m.allowZooming, ZoomMode::HorzPlusVert);
    EXPECT_TRUE(m.scrollingHorzZoom);
    EXPECT_TRUE(m.scrollingVertZoom);
    EXPECT_EQ(m.subsetColor(0), PEargb(255, 0, 0, 0));
    EXPECT_EQ(m.subsetLineType(0), LineType::ThinSolid);
    EXPECT_EQ(m.arrowCursor, CursorShape::Arrow);
    EXPECT_EQ(m.yAxisColor, PEargb(255, 255, 0, 0));
    EXPECT_EQ(m.workingAxis, 0);
    EXPECT_TRUE(m.allowGraphAnnotHotSpots);
}

// The cross cursor and the hidden cursor lines are saved into the template so the test can show
// they are not carried over.
TEST_F(ChartSetup, ATemplateGivesTheLookButTheCallersSlotsAndScales) {
    ChartModel customised = customisedChart();
    // Saved while the cross tool was chosen and the cursor panel hidden.
    customised.arrowCursor = CursorShape::Cross;
    customised.showVertLineAnnotations = false;
    ASSERT_TRUE(WriteChartFile(templatePath(), customised));

    // An LEQ graph: two subsets.
    ChartModel m;
    QString error;
    // Written as an inline brace list: two subsets, Y 30..130, X kStart..kEnd, 120 points.
    ASSERT_TRUE(PrepareChart(m, {2, 130.0f, 30.0f, kEnd, kStart, 120}, templatePath(), &error))
        << error.toStdString();

    // What the caller asked for.
    EXPECT_EQ(m.subsets(), 2);
    EXPECT_EQ(m.points(), 120);
    expectEmptySlots(m);
    EXPECT_EQ(m.manualMinY, 30.0);
    EXPECT_EQ(m.manualMaxY, 130.0);
    EXPECT_EQ(m.manualScaleControlX, ScaleControl::ManualMinAndMax);
    EXPECT_EQ(m.manualMinX, kStart);
    EXPECT_EQ(m.manualMaxX, kEnd);
    EXPECT_EQ(m.nullDataValueY(), 9999.0);
    EXPECT_EQ(m.workingAxis, 0);
    // The template's look, not the default one.
    EXPECT_EQ(m.mainTitle, customised.mainTitle);
    EXPECT_EQ(m.gridStyle, GridStyle::Dash);
    EXPECT_EQ(m.subsetColor(0), PEargb(255, 0, 128, 0));
    EXPECT_EQ(m.graphBackColor, customised.graphBackColor);
    EXPECT_EQ(m.allowZooming, ZoomMode::Horizontal);
    EXPECT_EQ(m.dateTimeMode, customised.dateTimeMode);
    EXPECT_EQ(m.subsetLabel(1), customised.subsetLabel(1));
    // The marks and cursor lines of the graph the template was saved from stay behind; the
    // lines keep their colours.
    EXPECT_TRUE(m.graphAnnotations().empty());
    // Each vertical line loses its position and text but keeps the template's colour.
    for (int i = 0; i < ChartModel::VertLineCount; ++i) {
        EXPECT_EQ(m.vertLineAnnotation(i), 0.0);
        EXPECT_EQ(m.vertLineAnnotationText(i), "");
        EXPECT_EQ(m.vertLineAnnotationColor(i), customised.vertLineAnnotationColor(i));
    }
    // The new window's own tools: the arrow, the cursor lines shown.
    EXPECT_EQ(m.arrowCursor, CursorShape::Arrow);
    EXPECT_TRUE(m.showVertLineAnnotations);
}

TEST_F(ChartSetup, CustomisedChartSavedAsTemplateComesBackOnTheNextGraph) {
    // A graph customised and kept as the template ...
    ChartModel first;
    // The first graph takes the default look, since no template exists yet. Its level in slot 0 is
    // saved into the template too.
    ASSERT_TRUE(PrepareChart(first, levelGraph(500), templatePath()));
    first.mainTitle = QStringLiteral("Night measurement");
    first.gridStyle = GridStyle::Solid;
    first.yAxisColor = PEargb(255, 0, 0, 200);
    first.setSubsetLineType(0, LineType::ThickSolid);
    first.setYData(0, 0, 55.5f);
    first.setXDataII(0, 0, kStart);
    ASSERT_TRUE(WriteChartFile(templatePath(), first));

    // ... is what the next new graph looks like, with its own slots and scales.
    ChartModel next;
    ASSERT_TRUE(PrepareChart(next, levelGraph(200, kStart + 1, kStart + 2), templatePath()));
    // The expected model is the saved chart with the same setup applied. Comparing whole models
    // checks that preparing from a template equals loading the template and then calling
    // ApplyChartSetup.
    ChartModel expected = first;
    ApplyChartSetup(expected, levelGraph(200, kStart + 1, kStart + 2));
    EXPECT_EQ(next, expected);
    EXPECT_EQ(next.mainTitle, "Night measurement");
    EXPECT_EQ(next.subsetLineType(0), LineType::ThickSolid);
    EXPECT_FALSE(next.isDrawn(0, 0));
}

TEST_F(ChartSetup, DamagedTemplateIsReportedAndLeavesTheChartAsItWas) {
    {
        QFile f(templatePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes 15 bytes that do not form a chart file. The explicit length keeps the embedded
        // zero bytes, which a plain C string would cut off.
        f.write(QByteArray("\x20\x00\x00\x00not a chart", 15));
    }
    ChartModel m;
    m.setSubsets(1);
    m.setPoints(4);
    m.setYData(0, 2, 66.0f);
    m.mainTitle = QStringLiteral("before");
    // A copy is kept so the whole model can be compared after the failed call, not just the fields
    // changed here.
    const ChartModel before = m;
    QString error;
    EXPECT_FALSE(PrepareChart(m, levelGraph(500), templatePath(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(m, before);
}

TEST_F(ChartSetup, ATemplateThatIsAFifoIsRefusedWithoutWaiting) {
    // A named pipe at the template path. Opening a FIFO for reading blocks until a writer opens
    // it, so the check on the file type has to come before any read, or this test would hang.
    const test::Fifo fifo(templatePath());
    ASSERT_TRUE(fifo.made());
    ChartModel m;
    QString error;
    EXPECT_FALSE(PrepareChart(m, levelGraph(500), templatePath(), &error));
    EXPECT_TRUE(error.contains("is not a regular file")) << error.toStdString();
    // On refusal the model stays default-constructed.
    EXPECT_EQ(m, ChartModel());
}

// A minX of 0 leaves the X-scale fields as they were, both with the default look and with a
// template, while the Y scale is still set (30).
TEST_F(ChartSetup, TimeScaleIsLeftAloneWhenMinXIsZero) {
    struct Case {
        const char* what;
        bool withTemplate;
    };
    for (const Case c : {Case{"default look", false}, Case{"template", true}}) {
        SCOPED_TRACE(c.what);
        // Removing the file first makes each case independent of the case before it.
        QFile::remove(templatePath());
        // The template carries the same X scale as the model, so the expected X fields are the
        // same in both cases.
        ChartModel templ = customisedChart();
        templ.manualScaleControlX = ScaleControl::ManualMin;
        templ.manualMinX = 45000.0;
        templ.manualMaxX = 45001.0;
        if (c.withTemplate) {
            ASSERT_TRUE(WriteChartFile(templatePath(), templ));
        }
        ChartModel m;
        m.manualScaleControlX = ScaleControl::ManualMin;
        m.manualMinX = 45000.0;
        m.manualMaxX = 45001.0;
        ASSERT_TRUE(PrepareChart(m, levelGraph(10, 0.0, kEnd), templatePath()));
        EXPECT_EQ(m.manualScaleControlX, ScaleControl::ManualMin);
        EXPECT_EQ(m.manualMinX, 45000.0);
        EXPECT_EQ(m.manualMaxX, 45001.0);
        EXPECT_EQ(m.manualMinY, 30.0);
    }
}

TEST_F(ChartSetup, ResetChartKeepsTheLookAndNeverReadsTheTemplate) {
    ChartModel m;
    ASSERT_TRUE(PrepareChart(m, levelGraph(500), templatePath()));
    m.mainTitle = QStringLiteral("Data set 3");
    m.setGraphAnnotation(5, {AnnotationCross, kStart, 70.0, {}});
    // Fills all 500 slots one second apart with 60 dB, so expectEmptySlots below shows that
    // ResetChart clears them.
    for (int i = 0; i < 500; ++i) {
        m.setXDataII(0, i, kStart + i / SecondsPerDay);
        m.setYData(0, i, 60.0f);
    }
    // A template written meanwhile must not change a chart that already has its look.
    ASSERT_TRUE(WriteChartFile(templatePath(), customisedChart()));

    // ResetChart changes only slots and scales: 200 points over half a day. The grid style stays
    // Dot from the default look rather than the template's Dash, and annotation 5 survives.
    ResetChart(m, levelGraph(200, kStart + 1, kStart + 1.5));
    EXPECT_EQ(m.points(), 200);
    expectEmptySlots(m);
    EXPECT_EQ(m.manualMinX, kStart + 1);
    EXPECT_EQ(m.manualMaxX, kStart + 1.5);
    EXPECT_EQ(m.mainTitle, "Data set 3");
    EXPECT_EQ(m.gridStyle, GridStyle::Dot);
    EXPECT_EQ(m.graphAnnotation(5).type, AnnotationCross);
}

} // namespace
} // namespace kor57
