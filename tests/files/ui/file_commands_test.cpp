/*
 * Tests the file commands end to end on a bare MDI area. Files are written into a temporary
 * folder, opened through scripted file and range dialogs, shown as list or graph windows, graphed
 * and exported; the checks read what the scripted dialogs recorded (dialogs shown, messages,
 * status lines). SetUp puts the program paths under the temporary folder and builds FileCommands
 * with a callback to context(), so every window it makes shares the fixture's dialogs, paths and
 * mark state. TearDown requires the dialog script to be used up, so a scripted answer that nothing
 * asked for fails the test.
 */
#include "chart/graph_file.h"
#include "files/graph_text_writer.h"
#include "files/save_graph.h"
#include "files/ui/file_commands.h"
#include "files/ui/list_window.h"
#include "files/ui/save_graph_dialog.h"
#include "files/ui/scope_dialog.h"
#include "graph/graph_marks.h"
#include "platform/date_time.h"
#include "platform/ui/mdi_placement.h"
#include "support/scripted_user_dialogs.h"
#include "support/test_environment.h"
#include "support/window_part.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ScriptedUserDialogs;

// DateTime counts days, so this turns it into whole rounded milliseconds; times that went through
// text then compare exactly, and a point half a second after another differs by 500.
qint64 msOf(DateTime x) {
    return std::llround(x * 86'400'000.0);
}

// A file that cannot be opened gives an empty array, which never equals the non-empty contents the
// tests expect.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// On failure the ASSERT leaves only this helper; the calling test goes on with the file unwritten.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The range dialog answered with All, or with a typed range.
ScriptedUserDialogs::DialogScript rangeAnswer(const QString& from = {}, const QString& to = {}) {
    // The bounds are captured by value. Only a null from, the default, keeps the dialog's own
    // choice; an empty but non-null string would still switch to a typed range.
    return [from, to](QDialog& d) {
        if (!from.isNull()) {
            d.findChild<QRadioButton*>("radNo")->setChecked(true);
            d.findChild<QLineEdit*>("edtSelFrom")->setText(from);
            d.findChild<QLineEdit*>("edtSelTo")->setText(to);
        }
        // The click ends the dialog, and its result, read after the click, is what the script
        // hands back as the exec result.
        d.findChild<QPushButton*>("BitBtn1")->click();
        return d.result();
    };
}

// A graph of levels with milliseconds in its times, marks, titles and its own colours.
ChartModel sampleGraph(int subsets, int points) {
    ChartModel chart;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(PrepareChart(chart, {subsets, 120.0f, 20.0f, 0.0, 0.0, points}, QString()));
    const DateTime start = toDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 15, 40, 125)));
    for (int i = 0; i < points; ++i) {
        // Points are half a second apart: point 1 falls at 10:15:40.625 and point 2 at
        // 10:15:41.125, the two rows the export test expects.
        chart.setXDataII(-1, i, start + i * 0.5 / SecondsPerDay);
        // Levels in tenths: i = 1 gives 450 + 37 = 487, so 48.7; i = 2 gives 524, so 52.4. Every
        // level has one decimal, so it survives text unchanged.
        chart.setYData(0, i, float(std::round(450.0 + (i * 37) % 500) / 10.0));
        if (subsets == 2) {
            // The second level climbs from 50.0 to 53.9 in steps of 0.1 and starts again every 40
            // points.
            chart.setYData(1, i, float(std::round(500.0 + i % 40) / 10.0));
        }
    }
    chart.manualScaleControlX = ScaleControl::ManualMinAndMax;
    chart.manualMinX = start;
    // The manual X range ends half a second past the last point.
    chart.manualMaxX = start + points * 0.5 / SecondsPerDay;
    chart.mainTitle = "Street, north side";
    chart.setSubsetLabel(0, "Street");
    chart.setSubsetColor(0, PEargb(255, 0, 128, 0));
    // Two annotations, at 2 s and 4 s after the start: one carries text, the cross carries none.
    chart.setGraphAnnotation(5, {AnnotationText, start + 2.0 / SecondsPerDay, 70.0, "lorry"});
    chart.setGraphAnnotation(6, {AnnotationCross, start + 4.0 / SecondsPerDay, 60.0, ""});
    return chart;
}

// The file commands on an MDI area of their own, with scripted dialogs and no main window.
class FileCommandsTest : public ::testing::Test {
protected:
    // An ASSERT here ends the test before it runs. The area is shown at a fixed size, so viewport
    // and sub-window geometry have real values.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        paths = resolveProgramPaths(dir.filePath("data"), dir.path());
        ASSERT_TRUE(paths.createFolders());
        area.resize(1400, 900);
        area.show();
        // The context is passed as a callback, so each window FileCommands makes is given
        // context() as it is when the window is made.
        commands = std::make_unique<FileCommands>(
            area, [this] { return context(); }, dialogs, paths);
    }

    void TearDown() override {
        area.closeAllSubWindows();
        // Closed sub-windows are deleted later. Sending the posted DeferredDelete events destroys
        // them here, before the script check and while the dialogs and marks their contexts point
        // to still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialogs.scriptUsedUp());
    }

    // Holds pointers to fixture members, so it is valid only while the fixture lives.
    GraphContext context() {
        GraphContext c;
        c.dialogs = &dialogs;
        c.paths = paths;
        c.marks = &marks;
        // The real SaveGraph, run with the scripted dialogs and starting in the program folder.
        c.saveGraph = [this](TfrmGraph& graph) {
            return SaveGraph(graph.chart(), dialogs, paths.programFolder, &graph);
        };
        return c;
    }

    QString file(const QString& name) const { return dir.filePath(name); }

    // Writes a graph's points as a text file, as saving a graph does.
    QString savedAsText(const ChartModel& chart, const QString& name) {
        // Both levels take their times from subset 0; level1 stays empty for a one-level chart.
        GraphTextPoints points{chart.subsetX(0), chart.subsetY(0), {}};
        if (chart.subsets() == 2) {
            points.level1 = chart.subsetY(1);
        }
        const QString path = file(name);
        const GraphFileKind kind = GraphFileKindFor(path);
        // The range {1, points} writes every point. Only a path whose kind is CommaText gets
        // commas; every other kind gets tabs.
        EXPECT_EQ(WriteGraphText(path, points, {1, chart.points()},
                                 kind == GraphFileKind::CommaText ? GraphTextSeparator::Comma
                                                                  : GraphTextSeparator::Tab)
                      .outcome,
                  GraphTextOutcome::Complete);
        return path;
    }

    // Scripts the open dialog to return the path. The cast gives null when the window opened is a
    // graph, or when nothing opened.
    TfrmList* openList(const QString& path) {
        dialogs.openNext(path);
        return qobject_cast<TfrmList*>(commands->OpenSingleDataFile());
    }

    int windows() const { return int(area.subWindowList().size()); }

    QTemporaryDir dir;
    ProgramPaths paths;
    ScriptedUserDialogs dialogs;
    MarkToolState marks;
    QMdiArea area;
    std::unique_ptr<FileCommands> commands;
};

TEST_F(FileCommandsTest, OpensATextFileGraphsItAndExportsIt) {
    const ChartModel saved = sampleGraph(1, 30);
    const QString path = savedAsText(saved, "street.TXT");

    TfrmList* list = openList(path);
    ASSERT_NE(list, nullptr);
    // The open dialog starts in the program folder and offers the graph file filter.
    EXPECT_EQ(dialogs.shown().at(0).directory, paths.programFolder);
    EXPECT_EQ(dialogs.shown().at(0).filter, GraphFileFilter());
    // The title is the absolute path with native separators, though the open dialog returned the
    // path in Qt's form.
    EXPECT_EQ(list->windowTitle(), QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    EXPECT_TRUE(list->property("tableWindow").toBool());
    QAbstractItemModel* grid = list->findChild<QTableView*>("Grid1")->model();
    ASSERT_EQ(grid->columnCount(), 7);
    ASSERT_EQ(grid->rowCount(), 30);
    QStringList heading;
    for (int c = 0; c < 4; ++c) {
        heading << grid->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(heading, QStringList({"No", "Date", "Time", "Value"}));
    // Row index 1 is the second point: number 2, time .125 + .5 = .625, level 48.7.
    EXPECT_EQ(grid->data(grid->index(1, 0)).toString(), "2");
    EXPECT_EQ(grid->data(grid->index(1, 1)).toString(), "3/5/2024");
    EXPECT_EQ(grid->data(grid->index(1, 2)).toString(), "10:15:40.625");
    EXPECT_EQ(grid->data(grid->index(1, 3)).toString(), "48.7");

    // Passed the list's sub-window, not the list; a later test passes the list itself, so both
    // must be accepted.
    TfrmGraph* graph = commands->OutputToGraph(list->parentWidget());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->windowTitle(), list->windowTitle());
    ASSERT_EQ(graph->chart().points(), 30);
    for (int i = 0; i < 30; ++i) {
        // Times compared in milliseconds, since text keeps no finer part; levels compared exactly
        // because each has one decimal.
        ASSERT_EQ(msOf(graph->chart().xDataII(0, i)), msOf(saved.xDataII(0, i))) << i;
        ASSERT_EQ(graph->chart().yData(0, i), saved.yData(0, i)) << i;
    }
    EXPECT_EQ(test::part<QLineEdit>(graph, "txtDataNo")->text(), "30");
    EXPECT_EQ(test::part<QLineEdit>(graph, "txtStartTime")->text(), "3/5/2024 10:15:40 AM");

    const QString exported = file("export.csv");
    dialogs.saveNext(exported);
    // Rows 2 to 3, counted from 1, are points 1 and 2 of the sample, the two lines expected below.
    dialogs.execNext(rangeAnswer("2", "3"));
    EXPECT_TRUE(commands->SaveTable(*list));
    EXPECT_EQ(dialogs.shown().back().text, "Save File");
    // A .csv name gives comma-separated rows ending in CRLF.
    EXPECT_EQ(fileBytes(exported), "3/5/2024,10:15:40.625,48.7,,,,\r\n"
                                   "3/5/2024,10:15:41.125,52.4,,,,\r\n");
    // A successful export shows no message box.
    EXPECT_TRUE(dialogs.texts().isEmpty());
    // The status bar says where the file went.
    EXPECT_EQ(
        dialogs.statusMessages(),
        QStringList{"Saved " + QDir::toNativeSeparators(QFileInfo(exported).absoluteFilePath())});
}

TEST_F(FileCommandsTest, ListWindowsOpenInsideTheWorkspace) {
    // A graph already fills the area, as a real-time graph does, so the free room is small.
    TfrmGraph* graph = TfrmGraph::CreateGraphWindow(area, context(), GraphRole::Other, "g");
    PlaceAsOpenedGraph(area, *graph->subWindow());
    const QString path = savedAsText(sampleGraph(1, 30), "street.TXT");
    // Sub-window geometry is given in viewport coordinates, so the workspace starts at the origin.
    const QRect workspace(QPoint(0, 0), area.viewport()->size());
    // Four lists in a row: each new one, however it is offset from the last, must still lie wholly
    // inside the viewport.
    for (int i = 0; i < 4; ++i) {
        TfrmList* list = openList(path);
        ASSERT_NE(list, nullptr);
        QMdiSubWindow* sub = area.activeSubWindow();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->widget(), list);
        EXPECT_TRUE(workspace.contains(sub->geometry()))
            << i << ": " << sub->geometry().x() << "," << sub->geometry().y() << " "
            << sub->geometry().width() << "x" << sub->geometry().height();
    }
}

TEST_F(FileCommandsTest, ACsvFileWithTwoLevelsGraphsBothLevels) {
    const ChartModel saved = sampleGraph(2, 12);
    TfrmList* list = openList(savedAsText(saved, "leq.csv"));
    ASSERT_NE(list, nullptr);
    QAbstractItemModel* grid = list->Grid1->model();
    // With two levels the headings are SPL and Leq, where one level gave Value.
    EXPECT_EQ(grid->headerData(3, Qt::Horizontal).toString(), "SPL");
    EXPECT_EQ(grid->headerData(4, Qt::Horizontal).toString(), "Leq");
    // The blank after each comma stays in the cell.
    EXPECT_EQ(grid->data(grid->index(0, 2)).toString(), " 10:15:40.125");

    TfrmGraph* graph = commands->OutputToGraph(list);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->chart().subsets(), 2);
    for (int s = 0; s < 2; ++s) {
        for (int i = 0; i < 12; ++i) {
            // Level 1 must come back with the same times as level 0, since both were written from
            // one time column.
            ASSERT_EQ(msOf(graph->chart().xDataII(s, i)), msOf(saved.xDataII(s, i)));
            ASSERT_EQ(graph->chart().yData(s, i), saved.yData(s, i));
        }
    }
}

TEST_F(FileCommandsTest, AGraphFileOpensAsTheGraphItWasWithTheSameStatistics) {
    const ChartModel saved = sampleGraph(2, 40);
    // A window holding the same chart, with its statistics refreshed, gives the text fields to
    // compare against.
    TfrmGraph* original = TfrmGraph::CreateGraphWindow(area, context(), GraphRole::Other, "x");
    original->chart() = saved;
    original->RefreshGraphStatistics();
    const QString path = file("street.GHF");
    ASSERT_TRUE(WriteChartFile(path, saved));

    dialogs.openNext(path);
    auto* opened = qobject_cast<TfrmGraph*>(commands->OpenSingleDataFile());
    ASSERT_NE(opened, nullptr);
    // The same chart as the window it was saved from; both windows placed their cursor lines.
    EXPECT_TRUE(opened->chart() == original->chart());
    const ChartModel& chart = opened->chart();
    EXPECT_EQ(chart.subsets(), 2);
    for (int s = 0; s < 2; ++s) {
        EXPECT_TRUE(std::ranges::equal(chart.subsetX(s), saved.subsetX(s)));
        EXPECT_TRUE(std::ranges::equal(chart.subsetY(s), saved.subsetY(s)));
    }
    EXPECT_EQ(chart.subsetLabels(), saved.subsetLabels());
    EXPECT_EQ(chart.subsetColors(), saved.subsetColors());
    EXPECT_EQ(chart.graphAnnotations(), saved.graphAnnotations());
    EXPECT_EQ(chart.mainTitle, saved.mainTitle);
    EXPECT_EQ(chart.manualScaleControlX, saved.manualScaleControlX);
    EXPECT_EQ(chart.manualMinX, saved.manualMinX);
    EXPECT_EQ(chart.manualMaxY, saved.manualMaxY);
    // Here the title keeps the path as given, not made absolute.
    EXPECT_EQ(opened->windowTitle(), QDir::toNativeSeparators(path));
    // Each statistics field must be filled, and it must match the original window's field.
    for (const char* field : {"txtStartTime", "txtDataNo", "txtAvgAll", "txtMax", "txtMaxTime",
                              "txtMin", "txtMinTime"}) {
        SCOPED_TRACE(field);
        EXPECT_FALSE(opened->findChild<QLineEdit*>(field)->text().isEmpty());
        EXPECT_EQ(opened->findChild<QLineEdit*>(field)->text(),
                  original->findChild<QLineEdit*>(field)->text());
    }
    // At the top left, as wide as the MDI area and 40 pixels less high.
    const QRect placed = opened->subWindow()->geometry();
    EXPECT_EQ(placed.topLeft(), QPoint(0, 0));
    EXPECT_EQ(placed.width(), area.viewport()->width());
    EXPECT_EQ(placed.height(), area.viewport()->height() - 40);
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

// The good file is written first so the others can be cut or altered copies of it.
TEST_F(FileCommandsTest, FilesThatCannotBeOpenedAreReportedAndMakeNoWindow) {
    const QString good = file("good.ghf");
    ASSERT_TRUE(WriteChartFile(good, sampleGraph(1, 10)));
    const QByteArray whole = fileBytes(good);
    // The good file less its last seven bytes.
    writeFile(file("truncated.ghf"), whole.left(whole.size() - 7));
    // Plain text behind a .ghf name.
    writeFile(file("foreign.ghf"), "3/5/2024\t10:15:40.125\t45.0\r\n");
    QByteArray damaged = whole;
    damaged[4] = char(damaged[4] ^ 0x5A); // the chart state's tag
    writeFile(file("damaged.ghf"), damaged);
    // A readable text line behind an extension no kind accepts.
    writeFile(file("levels.dat"), "3/5/2024\t10:15:40.125\t45.0\r\n");

    struct Case {
        const char* name;
        const char* says;
    };
    // Each case must give exactly one message containing its phrase and leave no window. A missing
    // .ghf and a missing .txt are reported in different words.
    const Case cases[] = {
        {"truncated.ghf", "shorter than its length field"},
        {"foreign.ghf", "shorter than its length field"},
        {"damaged.ghf", "is damaged"},
        {"missing.ghf", "Cannot open file"},
        {"missing.txt", "could not be opened"},
        {"levels.dat", "must end in .ghf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case's messages are counted alone.
        dialogs.clear();
        dialogs.openNext(file(c.name));
        EXPECT_EQ(commands->OpenSingleDataFile(), nullptr);
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_TRUE(dialogs.texts().at(0).contains(c.says)) << dialogs.texts().at(0).toStdString();
        EXPECT_EQ(windows(), 0);
    }
}

TEST_F(FileCommandsTest, AReadingStoppedByALongLineSaysWhereAndKeepsTheRowsBefore) {
    const QString path = file("cut.txt");
    // The third line is 200 'x' characters; the fourth, valid row after it is never read.
    writeFile(path, "3/5/2024\t10:15:40.0\t45.0\r\n3/5/2024\t10:15:41.0\t46.0\r\n" +
                        QByteArray(200, 'x') + "\r\n3/5/2024\t10:15:43.0\t48.0\r\n");
    TfrmList* list = openList(path);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->table().rows(), 2);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().at(0).contains("stopped at line 3"));
}

// A file written under another locale: the form of its dates is said, or asked for when the
// first date reads day first and month first; the graph follows the answer.
TEST_F(FileCommandsTest, DatesOfAnotherLocaleAreReadAsTheFirstDateSaysOrAsTheUserAnswers) {
    const QByteArray rest = "\t10:15:40.0\t45.0\r\n";
    writeFile(file("uk.txt"), "13/12/2026" + rest + "14/12/2026" + rest);
    writeFile(file("either.txt"), "05.06.2026" + rest + "07.06.2026" + rest);
    struct Case {
        const char* name;
        std::optional<DialogAnswer> answer;
        QDate firstDay; // of the graph; invalid: no graph
        const char* shown;
    };
    const Case cases[] = {
        {"uk.txt", {}, {2026, 12, 13}, "Dates were read as day/month/year"},
        {"either.txt",
         DialogAnswer::Yes,
         {2026, 6, 5},
         "Dates were read as day/month/year, as asked."},
        {"either.txt",
         DialogAnswer::No,
         {2026, 5, 6},
         "Dates were read as month/day/year, as asked."},
        {"either.txt", DialogAnswer::Cancel, {}, "is not a valid date and time (row 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // The answer is scripted only where a question comes, since TearDown fails on an unused
        // answer.
        if (c.answer) {
            dialogs.answerNext(*c.answer);
        }
        TfrmList* list = openList(file(c.name));
        ASSERT_NE(list, nullptr);
        if (c.answer) {
            ASSERT_GE(dialogs.texts().size(), 1);
            EXPECT_TRUE(
                dialogs.texts().at(0).contains("Yes: day/month/year (Friday, June 5, 2026)."))
                << dialogs.texts().at(0).toStdString();
        }
        TfrmGraph* graph = commands->OutputToGraph(list->parentWidget());
        // A graph must come exactly when the case expects a first day.
        EXPECT_EQ(graph != nullptr, c.firstDay.isValid());
        if (graph != nullptr) {
            EXPECT_EQ(fromDateTime(graph->chart().xDataII(0, 0)).date(), c.firstDay);
        }
        EXPECT_TRUE(dialogs.texts().join('|').contains(c.shown))
            << dialogs.texts().join('|').toStdString();
    }
}

TEST_F(FileCommandsTest, GraphingAListSaysHowManyRowsCouldNotBeReadAndWhere) {
    const QString path = file("bad.txt");
    writeFile(path, "3/5/2024\t10:15:40.0\t45.0\r\n3/5/2024\t25:15:41.0\t46.0\r\n"
                    "3/5/2024\t10:15:42.0\tloud\r\n3/5/2024\t10:15:43.0\t48.0\r\n");
    TfrmList* list = openList(path);
    ASSERT_NE(list, nullptr);
    // Opening checks nothing in the rows; the count comes only when graphing.
    EXPECT_TRUE(dialogs.texts().isEmpty());
    TfrmGraph* graph = commands->OutputToGraph(list);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList{"2 of 4 rows could not be read (the first at line 2): "
                                           "their date, time or level is not valid. The graph "
                                           "leaves them out."});
    // The fourth row's level is still at index 3, so the bad rows do not shift the later points.
    EXPECT_EQ(graph->chart().yData(0, 3), 48.0f);
}

TEST_F(FileCommandsTest, GraphingAListWithoutDataSaysSoAndMakesNoWindow) {
    const QString path = file("empty.txt");
    // A heading line and no rows: the list opens, but there is nothing to graph.
    writeFile(path, "Date Time Level\r\n");
    TfrmList* list = openList(path);
    ASSERT_NE(list, nullptr);
    dialogs.clear();
    EXPECT_EQ(commands->OutputToGraph(list), nullptr);
    EXPECT_EQ(dialogs.texts(), QStringList({"No data to graph !"}));
    // Only the list's window remains.
    EXPECT_EQ(windows(), 1);

    // Other windows are not tables: nothing happens.
    dialogs.clear();
    TfrmGraph* graph = TfrmGraph::CreateGraphWindow(area, context(), GraphRole::Other, "g");
    EXPECT_EQ(commands->OutputToGraph(graph), nullptr);
    EXPECT_EQ(commands->OutputToGraph(nullptr), nullptr);
    // Neither a graph window nor null shows any dialog.
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(FileCommandsTest, ExportRefusesABadBoundAndReportsAFileThatCannotBeWritten) {
    TfrmList* list = openList(savedAsText(sampleGraph(1, 5), "five.txt"));
    ASSERT_NE(list, nullptr);

    dialogs.saveNext(file("bad.txt"));
    // "two" is not an integer: the export stops with one message and creates no file.
    dialogs.execNext(rangeAnswer("two", "3"));
    EXPECT_FALSE(commands->SaveTable(*list));
    EXPECT_EQ(dialogs.texts(), QStringList({"invalid integer"}));
    EXPECT_FALSE(QFile::exists(file("bad.txt")));

    dialogs.clear();
    // The folder does not exist, so the file cannot be created.
    dialogs.saveNext(file("no/such/folder/list.txt"));
    dialogs.execNext(rangeAnswer());
    EXPECT_FALSE(commands->SaveTable(*list));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().at(0).contains("could not be written"));

    // A name without extension is written as tab-separated text with .TXT added.
    dialogs.clear();
    dialogs.saveNext(file("plain"));
    dialogs.execNext(rangeAnswer());
    EXPECT_TRUE(commands->SaveTable(*list));
    // Five rows give five line ends, and 30 tabs give six per row, seven fields a row as in the
    // comma export.
    EXPECT_EQ(fileBytes(file("plain.TXT")).count('\n'), 5);
    EXPECT_EQ(fileBytes(file("plain.TXT")).count('\t'), 30);
}

TEST_F(FileCommandsTest, CommaLocaleOffersNoCommaSeparatedFiles) {
    // The German locale writes a comma as its decimal separator.
    const test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    // An empty name is a cancelled open dialog, which gives null.
    dialogs.openNext(QString());
    EXPECT_EQ(commands->OpenSingleDataFile(), nullptr);
    EXPECT_FALSE(dialogs.shown().at(0).filter.contains("CSV", Qt::CaseInsensitive));
}

// A kind of file added by a subsystem above: offered in the open dialog, recognised before the
// extension decides, and named when a file is of no known kind.
TEST_F(FileCommandsTest, AnAddedKindIsOfferedAndOpensWhatItRecognises) {
    QStringList opened;
    // The filter entry, the description for messages, the recogniser and the opener. This opener
    // only records the path and returns null.
    commands->addOpenableKind({"Level log (*.lvl)", "a level log (.lvl)",
                               [](const QString& path) { return path.endsWith(".lvl"); },
                               [&](const QString& path) -> QWidget* {
                                   opened << path;
                                   return nullptr;
                               }});
    dialogs.openNext(file("day.lvl"));
    EXPECT_EQ(commands->OpenSingleDataFile(), nullptr);
    // The added entry comes after the built-in filters.
    EXPECT_TRUE(dialogs.shown().at(0).filter.endsWith(";;Level log (*.lvl)"));
    EXPECT_EQ(opened, QStringList{file("day.lvl")});
    EXPECT_TRUE(dialogs.texts().isEmpty()); // the opener tells the user what it needs to

    // Opened by path, with no dialog. Nothing recognises a .dat file, so one message lists the
    // known kinds, ending with the added one.
    EXPECT_EQ(commands->OpenDataFile(file("levels.dat")), nullptr);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().at(0).endsWith("(comma-separated text), or be a level log (.lvl)."))
        << dialogs.texts().at(0).toStdString();
    // The opener was not called for the .dat file.
    EXPECT_EQ(opened.size(), 1);
}

// A look at the list window: with KOR57_FILES_DEMO_DIR set the test leaves a picture there.
TEST_F(FileCommandsTest, Demo) {
    const QString out = qEnvironmentVariable("KOR57_FILES_DEMO_DIR");
    if (out.isEmpty()) {
        GTEST_SKIP() << "set KOR57_FILES_DEMO_DIR to a folder for the pictures";
    }
    // 400 points on two levels, so the list fills its window and scrolls.
    TfrmList* list = openList(savedAsText(sampleGraph(2, 400), "street.txt"));
    ASSERT_NE(list, nullptr);
    // The list's sub-window is set to a fixed size before the area is grabbed.
    list->parentWidget()->resize(560, 480);
    EXPECT_TRUE(area.grab().save(out + "/list_window.png"));
    ASSERT_NE(commands->OutputToGraph(list), nullptr);
    EXPECT_TRUE(area.grab().save(out + "/list_graphed.png"));
}

} // namespace
} // namespace kor57
