/*
 * Tests drive PrintController through ScriptedUserDialogs. Each test queues handlers for the
 * dialogs it expects (execNext) and answers for questions (answerNext), then calls one print entry
 * point. SetUp points the controller's printer at a PDF in a temporary folder, so a job's outcome
 * is checked by reading back the file and counting its page objects. The tests cover tables over
 * several pages, cancelling, windows with nothing to print, graph printing with its customisation
 * dialog, keeping a chart job's settings off later table jobs, and the page set-up acting on the
 * same printer.
 */
#include "print/ui/print_controller.h"

#include "chart/ui/chart_customize_dialog.h"
#include "chart/ui/chart_view.h"
#include "graph/ui/graph_window.h"
#include "print/table_print_source.h"
#include "print/ui/grid_printer.h"
#include "support/scripted_user_dialogs.h"

#include <QFile>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

using test::ScriptedUserDialogs;

// Shaped like the LEQ table, with only the No, SPL and Leq columns filled; r % 10 keeps the levels
// within 65.0–65.9 and 64.0–64.9.
std::unique_ptr<QStandardItemModel> numberedRows(int rows) {
    auto model = std::make_unique<QStandardItemModel>(rows, 5);
    model->setHorizontalHeaderLabels({"No", "Date", "TIME", "SPL", "Leq"});
    for (int r = 0; r < rows; ++r) {
        model->setItem(r, 0, new QStandardItem(QString::number(r + 1)));
        model->setItem(r, 3, new QStandardItem(QStringLiteral("65.%1").arg(r % 10)));
        model->setItem(r, 4, new QStandardItem(QStringLiteral("64.%1").arg(r % 10)));
    }
    return model;
}

// The pages of a PDF file: its page objects.
int pdfPages(const QString& path) {
    // Returns -1 when the file cannot be opened, which no expected count matches, so a job that
    // wrote no PDF fails rather than counting as zero pages.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray pdf = file.readAll();
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0;
         at = pdf.indexOf("/Type /Page", at + 1)) {
        // "/Type /Page" is 11 characters, so at + 11 is the character right after the match; an
        // "s" there marks the page-tree node "/Type /Pages", which is not a page.
        if (pdf.mid(at + 11, 1) != "s") {
            ++pages;
        }
    }
    return pages;
}

class PrintTest : public ::testing::Test {
protected:
    // With the output going to a PDF in the temporary folder, no job reaches a real printer and
    // each test can read back what was printed.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QPrinter& printer = controller.printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf());
    }
    QString pdf() const { return dir.filePath("out.pdf"); }
    // The page height is the paint rectangle's height in device pixels at the printer's
    // resolution, and the pitch is the grid line height for that printer.
    int linesPerPage() {
        QPrinter& printer = controller.printer();
        const int height = printer.pageLayout().paintRectPixels(printer.resolution()).height();
        return GridLinesPerPage(height, GridLineHeight(printer));
    }

    QTemporaryDir dir;
    ScriptedUserDialogs dialogs;
    // Members are built in declaration order, so the folder and the scripted dialogs exist before
    // the controller that is given the dialogs.
    PrintController controller{dialogs, nullptr};
};

TEST_F(PrintTest, FontAndLineHeight) {
    const QFont font = GridPrintFont();
    EXPECT_EQ(font.pointSize(), 10);
    QPrinter& printer = controller.printer();
    const QFontMetrics metrics(font, &printer);
    // Fixed pitch: the columns of the printout stay in line.
    EXPECT_EQ(metrics.horizontalAdvance("iiiiiiiiii"), metrics.horizontalAdvance("MMMMMMMMMM"));
    // The rows where the printout puts them, one line pitch apart: each row's text, from the
    // top of its ascent to the bottom of its descent, ends about 4 device units above the next
    // row's (Qt's measures of a line's height may round a unit apart), so rows never overlap.
    const int pitch = GridLineHeight(printer);
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    // On a page of this printer's height all three lines land on page 0, so each step between
    // neighbours can be checked against the pitch.
    const std::vector<PlacedGridLine> rows = LayOutGridLines({"Set", "1", "2"}, pitch, pageHeight);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].page, 0);
        EXPECT_EQ(rows[k].y - rows[k - 1].y, pitch);
        const int textBottom = rows[k - 1].y + metrics.ascent() + metrics.descent();
        EXPECT_GE(rows[k].y - textBottom, GridLineSpacing - 1);
        EXPECT_LE(rows[k].y - textBottom, GridLineSpacing + 1);
    }
}

TEST_F(PrintTest, TablePrintsToPdfOnAsManyPagesAsItsRowsNeed) {
    const int perPage = linesPerPage();
    ASSERT_GT(perPage, 10);
    // The heading and 2 full pages of rows and 3 more lines: 3 pages, none lost.
    const auto model = numberedRows(2 * perPage + 2);
    dialogs.execNext([](QDialog& dialog) {
        EXPECT_NE(qobject_cast<QPrintDialog*>(&dialog), nullptr);
        return int(QDialog::Accepted);
    });

    EXPECT_TRUE(controller.PrintTable(*model));

    EXPECT_EQ(pdfPages(pdf()), 3);
    QFile file(pdf());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

TEST_F(PrintTest, CancelledPrintDialogPrintsNothing) {
    const auto model = numberedRows(3);
    // Rejecting the print dialog makes PrintTable return false, and no PDF file is created.
    dialogs.execNext([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(controller.PrintTable(*model));
    EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(PrintTest, ControlPanelOrNoWindowPrintsNothing) {
    QWidget panel; // a window without a table or a chart
    // Neither call shows any dialog, so no script entry is queued for them.
    controller.btnPrintClick(&panel);
    controller.btnPrintClick(nullptr);
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_FALSE(QFile::exists(pdf()));
}

// A table window as the list and LEQ windows are: it names its table.
class TableWindow final : public QWidget, public TablePrintSource {
public:
    // The model is not owned by the window. In the test the model is declared before the window,
    // so it outlives it.
    explicit TableWindow(const QAbstractItemModel* model) : model_(model) {}
    const QAbstractItemModel* tableModel() const override { return model_; }

private:
    const QAbstractItemModel* model_;
};

TEST_F(PrintTest, TableWindowsPrintTheirTable) {
    const auto model = numberedRows(3);
    TableWindow named(model.get());
    QWidget plain; // a window that just shows one table
    auto* view = new QTableView(&plain);
    view->setModel(model.get());

    // The same three-row model prints once from a window that names its table and once from a
    // plain window holding a QTableView. The PDF is removed before each click, so the page count
    // belongs to that click.
    for (QWidget* window : {static_cast<QWidget*>(&named), &plain}) {
        QFile::remove(pdf());
        dialogs.execNext([](QDialog&) { return int(QDialog::Accepted); });
        controller.btnPrintClick(window);
        EXPECT_EQ(pdfPages(pdf()), 1);
    }
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(PrintTest, GraphWindowCustomisesWithoutTheFourPagesThenPrints) {
    ProgramPaths paths;
    paths.programFolder = dir.path();
    MarkToolState marks;
    GraphContext context;
    context.dialogs = &dialogs;
    context.paths = paths;
    context.marks = &marks;
    TfrmGraph graph(context, GraphRole::Other);
    graph.chart().allowPage2 = false; // what the chart allowed before stays

    QStringList pagesOffered;
    // Records the titles of the visible tabs, so the test can check which pages the customisation
    // dialog offered.
    dialogs.execNext([&pagesOffered](QDialog& dialog) {
        auto* customize = qobject_cast<ChartCustomizeDialog*>(&dialog);
        EXPECT_NE(customize, nullptr);
        if (customize != nullptr) {
            for (int i = 0; i < customize->pages()->count(); ++i) {
                if (customize->pages()->isTabVisible(i)) {
                    pagesOffered << customize->pages()->tabText(i);
                }
            }
        }
        return int(QDialog::Accepted);
    });
    // The graph window's own question after a customisation: keep the look as the template?
    // Whatever is kept there still allows every page it allowed.
    std::vector<bool> allowedWhenKept;
    // Captured when customizeDone fires, which is when the template question comes. Because graph
    // is the connection's context, the connection ends with the window.
    QObject::connect(&graph.chartView(), &ChartView::customizeDone, &graph, [&] {
        const ChartModel& m = graph.chart();
        allowedWhenKept = {m.allowFontPage, m.allowPage1, m.allowPage2, m.allowSubsetsPage};
    });
    // The No answers the keep-as-template question; the accepted print dialog after it lets the
    // chart print.
    dialogs.answerNext(DialogAnswer::No);
    dialogs.execNext([](QDialog& dialog) {
        EXPECT_NE(qobject_cast<QPrintDialog*>(&dialog), nullptr);
        return int(QDialog::Accepted);
    });

    controller.btnPrintClick(&graph);

    EXPECT_EQ(pagesOffered, QStringList{"Print Layout"});
    EXPECT_EQ(allowedWhenKept, (std::vector<bool>{true, true, false, true}));
    EXPECT_EQ(pdfPages(pdf()), 1);
    EXPECT_TRUE(graph.chart().allowFontPage);
    EXPECT_TRUE(graph.chart().allowPage1);
    EXPECT_FALSE(graph.chart().allowPage2);
    EXPECT_TRUE(graph.chart().allowSubsetsPage);
}

// What a table print job ran on, noted while its print dialog was up.
struct TableJob {
    QPageLayout layout;
    int resolution = 0;
    int lineHeight = 0;
    QPrinter::ColorMode colorMode = QPrinter::Color;
    int pages = 0;
};

TEST_F(PrintTest, ATablePrintedAfterAGraphPrintsAsOnAFreshPrinter) {
    const auto model = numberedRows(40);
    auto printTable = [&] {
        TableJob job;
        dialogs.execNext([&job](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            EXPECT_NE(print, nullptr);
            if (print != nullptr) {
                QPrinter& printer = *print->printer();
                job.layout = printer.pageLayout();
                job.resolution = printer.resolution();
                job.lineHeight = GridLineHeight(printer);
                job.colorMode = printer.colorMode();
            }
            return int(QDialog::Accepted);
        });
        QFile::remove(pdf());
        EXPECT_TRUE(controller.PrintTable(*model));
        job.pages = pdfPages(pdf());
        return job;
    };
    const TableJob before = printTable();
    ASSERT_EQ(before.layout.orientation(), QPageLayout::Portrait);
    ASSERT_EQ(before.pages, 1);

    // A graph printed in its own layout: landscape, wide margins, in grey.
    ProgramPaths paths;
    paths.programFolder = dir.path();
    MarkToolState marks;
    GraphContext context;
    context.dialogs = &dialogs;
    context.paths = paths;
    context.marks = &marks;
    TfrmGraph graph(context, GraphRole::Other);
    // The chart is set to landscape, a 30 mm margin and grey printing, so any of these left on the
    // shared printer would show in the table job after it.
    graph.chart().printLandscape = true;
    graph.chart().printMarginMm = 30;
    graph.chart().printInColor = false;
    // The customisation dialog is rejected and the print dialog accepted; PrintChart still prints
    // its one page.
    dialogs.execNext([](QDialog&) { return int(QDialog::Rejected); }); // customisation
    dialogs.execNext([](QDialog&) { return int(QDialog::Accepted); }); // print
    QFile::remove(pdf());
    ASSERT_TRUE(controller.PrintChart(graph.chartView()));
    ASSERT_EQ(pdfPages(pdf()), 1);

    const TableJob after = printTable();
    EXPECT_EQ(after.layout.orientation(), QPageLayout::Portrait);
    // isEquivalentTo compares page size, orientation and margins, so the chart's 30 mm margin must
    // be gone as well.
    EXPECT_TRUE(after.layout.isEquivalentTo(before.layout));
    EXPECT_EQ(after.resolution, before.resolution);
    EXPECT_EQ(after.lineHeight, before.lineHeight);
    EXPECT_EQ(after.colorMode, before.colorMode);
    EXPECT_EQ(after.pages, 1);
    EXPECT_TRUE(dialogs.scriptUsedUp());
}

TEST_F(PrintTest, PrinterSetupShowsThePageSetUpOfTheSamePrinter) {
    controller.printer().setOutputFormat(QPrinter::NativeFormat);
    dialogs.execNext([this](QDialog& dialog) {
        auto* setup = qobject_cast<QPageSetupDialog*>(&dialog);
        EXPECT_NE(setup, nullptr);
        if (setup != nullptr) {
            // The set-up dialog must act on the controller's own printer object, so the
            // orientation it sets carries over to later jobs.
            EXPECT_EQ(setup->printer(), &controller.printer());
            setup->printer()->setPageOrientation(QPageLayout::Landscape);
        }
        return int(QDialog::Accepted);
    });
    controller.PrinterSetup1Click();
    EXPECT_EQ(controller.printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(dialogs.scriptUsedUp());

    // Every later job prints on what the set-up chose.
    controller.printer().setOutputFormat(QPrinter::PdfFormat);
    controller.printer().setOutputFileName(pdf());
    const auto model = numberedRows(3);
    // Two jobs in a row both see landscape and the same output file, so printing a job does not
    // undo the set-up's choice.
    for (int job = 0; job < 2; ++job) {
        dialogs.execNext([this](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            EXPECT_NE(print, nullptr);
            if (print != nullptr) {
                EXPECT_EQ(print->printer()->pageLayout().orientation(), QPageLayout::Landscape);
                EXPECT_EQ(print->printer()->outputFileName(), pdf());
            }
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(controller.PrintTable(*model));
    }
}

} // namespace
} // namespace kor57
