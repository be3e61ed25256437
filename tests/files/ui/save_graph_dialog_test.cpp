/*
 * Tests SaveGraph: how the typed name and the chosen filter pick the format, the range dialog it
 * runs for text output, the replace question for an added .GHF extension, and how each failure is
 * reported; it also tests TfrmScope's progress mode. A local UserDialogs stub returns scripted
 * names and answers, records every message and question, and hands each modal dialog to the
 * fixture's onExec hook. That hook checks the range dialog's initial state, then applies the range
 * and answer the test set in rangeFrom, rangeTo and rangeAnswer.
 */
#include "chart/graph_file.h"
#include "files/save_graph.h"
#include "files/ui/save_graph_dialog.h"
#include "files/ui/scope_dialog.h"
#include "platform/date_time.h"
#include "platform/user_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// Answers the save dialog with a scripted name and hands modal dialogs to the test.
class ScriptedDialogs : public UserDialogs {
public:
    // Beyond recording the text, it notes whether any visible TfrmScope stood among the top-level
    // windows at that moment.
    void message(const QString& text) override {
        messages << text;
        // Whether a progress window still stood over the message.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            progressShownWithMessage |= qobject_cast<TfrmScope*>(w) != nullptr && w->isVisible();
        }
    }
    // Returns the fixed answer, Cancel unless the test sets another.
    DialogAnswer ask(const QString& text, DialogButtons) override {
        questions << text;
        return answer;
    }
    // Records the directory and filter passed in. The chosen filter is reported only when the test
    // set one and the caller asked for it.
    QString saveFileName(const QString&, const QString& directory, const QString& filter,
                         QString* selectedFilter) override {
        lastDirectory = directory;
        lastFilter = filter;
        if (selectedFilter != nullptr && !chosenFilter.isEmpty()) {
            *selectedFilter = chosenFilter;
        }
        return saveName;
    }
    QString openFileName(const QString&, const QString&, const QString&, QString*) override {
        return {};
    }
    // Counts each run; with no hook the dialog counts as rejected.
    int exec(QDialog& dialog) override {
        ++execs;
        return onExec ? onExec(dialog) : QDialog::Rejected;
    }

    QString saveName;
    QString chosenFilter; // the filter entry the user picked; empty: none reported
    QString lastDirectory, lastFilter;
    QStringList messages, questions;
    DialogAnswer answer = DialogAnswer::Cancel;
    bool progressShownWithMessage = false;
    int execs = 0;
    std::function<int(QDialog&)> onExec;
};

class SaveGraphDialogTest : public ::testing::Test {
protected:
    SaveGraphDialogTest() {
        chart.setSubsets(2);
        chart.setPoints(5);
        const DateTime start = toDateTime(QDateTime(QDate(2009, 3, 15), QTime(9, 5, 7, 250)));
        for (int i = 0; i < 5; ++i) {
            // Points one second apart from 09:05:07.250; level 0 climbs by 1.0 from 65.3 and level
            // 1 stays at 64.9.
            chart.setXDataII(-1, i, start + i / SecondsPerDay);
            chart.setYData(0, i, 65.3f + static_cast<float>(i));
            chart.setYData(1, i, 64.9f);
        }
        // The range dialog: check what it shows, then choose as the test says.
        dialogs.onExec = [this](QDialog& dialog) {
            auto* scope = qobject_cast<TfrmScope*>(&dialog);
            EXPECT_NE(scope, nullptr);
            if (scope == nullptr) {
                return int(QDialog::Rejected);
            }
            EXPECT_EQ(scope->windowTitle(), "Save File");
            EXPECT_TRUE(scope->radAll->isChecked());
            EXPECT_EQ(scope->edtSelFrom->text(), "1");
            EXPECT_EQ(scope->edtSelTo->text(), "5");
            EXPECT_FALSE(scope->Progress1->isVisibleTo(scope));
            if (!rangeFrom.isEmpty()) {
                scope->radNo->setChecked(true);
                scope->edtSelFrom->setText(rangeFrom);
                scope->edtSelTo->setText(rangeTo);
            }
            return rangeAnswer;
        };
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QByteArray contents(const QString& name) const {
        QFile f(path(name));
        // The "<missing>" marker differs from anything SaveGraph writes, so an absent file fails
        // any content check.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    ChartModel chart;
    ScriptedDialogs dialogs;
    QString rangeFrom, rangeTo;
    int rangeAnswer = QDialog::Accepted;
};

TEST_F(SaveGraphDialogTest, WritesTheChosenRangeAsTabSeparatedText) {
    dialogs.saveName = path("noise.TXT");
    rangeFrom = "4";
    // The bounds 4 and -2 yield the three rows from the second point (66.3) to the fourth (68.3).
    rangeTo = "-2";
    EXPECT_TRUE(SaveGraph(chart, dialogs, dir.path()));
    EXPECT_EQ(dialogs.lastDirectory, dir.path());
    EXPECT_EQ(dialogs.lastFilter, GraphFileFilter());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Tab-separated, CRLF line ends, the second level as a fourth column.
    EXPECT_EQ(contents("noise.TXT"), QByteArray("3/15/2009\t09:05:08.250\t66.3\t64.9\r\n"
                                                "3/15/2009\t09:05:09.250\t67.3\t64.9\r\n"
                                                "3/15/2009\t09:05:10.250\t68.3\t64.9\r\n"));
}

TEST_F(SaveGraphDialogTest, WritesCommaSeparatedTextForACsvName) {
    dialogs.saveName = path("noise.csv");
    EXPECT_TRUE(SaveGraph(chart, dialogs, dir.path()));
    // A blank follows each comma between date, time and first level, but not the comma before the
    // second level; all five points are written.
    EXPECT_TRUE(contents("noise.csv").startsWith("3/15/2009, 09:05:07.250, 65.3,64.9\r\n"));
    EXPECT_EQ(contents("noise.csv").count("\r\n"), 5);
}

TEST_F(SaveGraphDialogTest, WritesAGraphFileThatReadsBackTheSameChart) {
    dialogs.saveName = path("noise"); // no extension: a graph file
    EXPECT_TRUE(SaveGraph(chart, dialogs, dir.path()));
    // A graph file holds the whole chart, so no range dialog is run.
    EXPECT_EQ(dialogs.execs, 0);
    ChartModel back;
    QString error;
    ASSERT_TRUE(ReadChartFile(path("noise.GHF"), back, &error)) << error.toStdString();
    EXPECT_EQ(back, chart);
}

TEST_F(SaveGraphDialogTest, ANameWithoutExtensionIsWrittenInTheFormatOfTheChosenFilter) {
    const QStringList filters = GraphFileFilter().split(";;");
    // The entries are, in order, graph file, tab text and comma text, as the cases below rely on.
    ASSERT_EQ(filters.size(), 3);
    struct Case {
        QString filter;
        QString typed;
        QString written;
        QByteArray start;
    };
    const Case cases[] = {
        {filters[2], "set3", "set3.CSV", "3/15/2009, 09:05:07.250, 65.3,64.9\r\n"},
        {filters[1], "set4", "set4.TXT", "3/15/2009\t09:05:07.250\t65.3\t64.9\r\n"},
        // A typed extension decides whatever the filter.
        {filters[2], "set5.txt", "set5.txt", "3/15/2009\t09:05:07.250\t65.3\t64.9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.chosenFilter = c.filter;
        dialogs.saveName = path(c.typed);
        EXPECT_TRUE(SaveGraph(chart, dialogs, dir.path()));
        EXPECT_TRUE(contents(c.written).startsWith(c.start)) << contents(c.written).toStdString();
        // Text output never leaves a .GHF file beside it.
        EXPECT_FALSE(QFile::exists(path(c.typed + ".GHF")));
    }
    dialogs.chosenFilter = filters[0];
    dialogs.saveName = path("set6");
    EXPECT_TRUE(SaveGraph(chart, dialogs, dir.path()));
    ChartModel back;
    EXPECT_TRUE(ReadChartFile(path("set6.GHF"), back));
    EXPECT_EQ(back, chart);
}

TEST_F(SaveGraphDialogTest, AGraphFileNamedByTheAddedExtensionIsReplacedOnlyWhenTheUserSaysYes) {
    {
        QFile earlier(path("noise.GHF"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier graph");
    }
    dialogs.saveName = path("noise");
    // No and Cancel both leave the earlier file as it was and return false.
    for (const DialogAnswer answer : {DialogAnswer::No, DialogAnswer::Cancel}) {
        dialogs.answer = answer;
        EXPECT_FALSE(SaveGraph(chart, dialogs, dir.path()));
        EXPECT_EQ(contents("noise.GHF"), QByteArray("earlier graph"));
    }
    // Each attempt asked once, with the same question about the added name.
    EXPECT_EQ(dialogs.questions, QStringList(2, ReplaceExistingFileQuestion(path("noise.GHF"))));

    dialogs.answer = DialogAnswer::Yes;
    EXPECT_TRUE(SaveGraph(chart, dialogs, dir.path()));
    ChartModel back;
    EXPECT_TRUE(ReadChartFile(path("noise.GHF"), back));
    EXPECT_EQ(back, chart);

    // A name typed whole was asked about by the file dialog itself.
    dialogs.questions.clear();
    dialogs.saveName = path("noise.GHF");
    EXPECT_TRUE(SaveGraph(chart, dialogs, dir.path()));
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(SaveGraphDialogTest, NothingIsWrittenWhenTheUserStepsBack) {
    dialogs.saveName.clear();
    // An empty name is a cancelled file dialog.
    EXPECT_FALSE(SaveGraph(chart, dialogs, dir.path()));
    dialogs.saveName = path("noise.txt");
    // A rejected range dialog writes nothing.
    rangeAnswer = QDialog::Rejected;
    EXPECT_FALSE(SaveGraph(chart, dialogs, dir.path()));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(contents("noise.txt"), QByteArray("<missing>"));
}

TEST_F(SaveGraphDialogTest, EveryUnsavedGraphIsReportedWithTheFileName) {
    struct Case {
        QString name;
        QString from, to;
        QString message;
    };
    // A bad bound, an unknown extension, and text or graph output into a missing folder; the last
    // two need only name the file.
    const Case cases[] = {
        {path("noise.txt"), "1", "x", "invalid integer"},
        {path("noise.dat"), "", "", UnknownGraphExtensionMessage(path("noise.dat"))},
        {path("missing/noise.txt"), "", "", ""},
        {path("missing/noise.ghf"), "", "", ""},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        dialogs.saveName = c.name;
        rangeFrom = c.from;
        rangeTo = c.to;
        EXPECT_FALSE(SaveGraph(chart, dialogs, dir.path())) << c.name.toStdString();
        ASSERT_EQ(dialogs.messages.size(), 1) << c.name.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(dialogs.messages[0], c.message);
        } else {
            EXPECT_TRUE(dialogs.messages[0].contains(c.name)) << dialogs.messages[0].toStdString();
        }
        // No failed save leaves a file behind.
        EXPECT_FALSE(QFile::exists(c.name)) << c.name.toStdString();
    }
    // The progress window is gone before a failure is reported, never standing over it.
    EXPECT_FALSE(dialogs.progressShownWithMessage);
}

TEST(ScopeDialogTest, TheProgressWindowStaysOpenWhenCancelled) {
    TfrmScope scope;
    // Progress mode hides the range group and BitBtn1 and shows the bar, with the maximum given.
    scope.showProgressControls(true, 10);
    EXPECT_FALSE(scope.GroupBox1->isVisibleTo(&scope));
    EXPECT_FALSE(scope.BitBtn1->isVisibleTo(&scope));
    EXPECT_TRUE(scope.Progress1->isVisibleTo(&scope));
    EXPECT_EQ(scope.SText1->text(), "saving.....");
    EXPECT_EQ(scope.Progress1->maximum(), 10);
    scope.show();
    // Cancelling sets the flag but leaves the window standing.
    scope.BitBtn2->click();
    EXPECT_TRUE(scope.cancelRequested());
    EXPECT_TRUE(scope.isVisible());

    // Back in range mode the flag is cleared and the label shows the line count, 0 until
    // setLineCount sets another.
    scope.showProgressControls(false);
    EXPECT_FALSE(scope.cancelRequested());
    EXPECT_FALSE(scope.Progress1->isVisibleTo(&scope));
    EXPECT_EQ(scope.SText1->text(), "0");
    scope.setLineCount(42);
    EXPECT_EQ(scope.SText1->text(), "42");
    EXPECT_TRUE(scope.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Pictures of both modes are saved only when KOR57_GRAB_DIR is set.
    if (qEnvironmentVariableIsSet("KOR57_GRAB_DIR")) {
        const QString grabs = qEnvironmentVariable("KOR57_GRAB_DIR");
        scope.showProgressControls(true, 10);
        scope.Progress1->setValue(4);
        scope.grab().save(grabs + "/scope_progress.png");
        TfrmScope range;
        range.showRangeControls(500);
        range.show();
        range.grab().save(grabs + "/scope_range.png");
    }
}

} // namespace
} // namespace kor57
