/*
 * Tests exporting a graph window's chart as a picture. ExportGraphPicture takes a name from the
 * scripted save dialog and picks the format from the extension or the chosen filter. For PNG it
 * also asks for a pixel size, then writes the file. WriteChartPicture draws into a dot-named part
 * file beside the target and removes that picture's stale parts. It gives the result the mode the
 * umask grants new files. The fixture builds one graph window with five points in a temporary
 * directory; each test queues dialog answers before the call and then checks which messages were
 * shown.
 */
#include "graph/ui/export_picture_dialog.h"

#include "chart/ui/chart_picture.h"
#include "graph/graph_marks.h"
#include "graph/ui/graph_window.h"
#include "support/scripted_user_dialogs.h"

#include "chart/ui/chart_picture.h"
#include "chart/ui/custom_plot.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace kor57 {
namespace {

class ExportPicture : public ::testing::Test {
protected:
    // Each test gets a shown window area and a graph window made in it with the scripted dialogs
    // and marks state. The window holds five chart points one second (1 / 86400 of a day) apart,
    // and statistics are refreshed only after the data is in.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        area.resize(1400, 900);
        area.show();
        GraphContext context;
        context.dialogs = &dialogs;
        // Both program paths point inside the temporary directory, so the tests write nowhere
        // else.
        context.paths = resolveProgramPaths(dir.filePath("data"), dir.path());
        context.marks = &marks;
        window = TfrmGraph::CreateGraphWindow(area, context, GraphRole::Other, "Leq");
        ASSERT_TRUE(window->PrepareChart({1, 130, 30, 45000.5 + 5 / 86400.0, 45000.5, 5}));
        for (int i = 0; i < 5; ++i) {
            window->chart().setXDataII(0, i, 45000.5 + i / 86400.0);
            window->chart().setYData(0, i, 60.0f + float(i));
        }
        window->RefreshGraphStatistics();
    }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    test::ScriptedUserDialogs dialogs;
    MarkToolState marks;
    QMdiArea area;
    TfrmGraph* window = nullptr;
};

TEST_F(ExportPicture, PngAsksForItsSizeStartingFromTheChartOnScreen) {
    const QSize onScreen = window->chartView().plot()->size();
    dialogs.saveNext(file("chart.png"));
    QSize offered;
    // The size dialog opens with the chart's on-screen size; the handler records that before
    // changing it to 640 by 360.
    dialogs.execNext([&](QDialog& d) {
        auto& ask = static_cast<PictureSizeDialog&>(d);
        offered = ask.pictureSize();
        ask.edtWidth->setValue(640);
        ask.edtHeight->setValue(360);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(ExportGraphPicture(*window, dialogs, dir.path()));
    EXPECT_EQ(offered, onScreen);
    EXPECT_EQ(QImage(file("chart.png")).size(), QSize(640, 360));
    EXPECT_TRUE(dialogs.scriptUsedUp());
    EXPECT_EQ(dialogs.texts(), QStringList());
    // The chart on screen keeps its own size.
    EXPECT_EQ(window->chartView().plot()->size(), onScreen);
}

TEST_F(ExportPicture, TheFormatFollowsTheNameOrTheChosenFilter) {
    struct Case {
        const char* chosen;
        const char* filter;
        const char* written;
        const char* magic;
    };
    // A name that already has a known extension keeps it in any letter case, even with no filter;
    // a bare name gets the extension of the chosen filter. The first bytes show the format really
    // written.
    const Case cases[] = {
        {"drawing.SVG", "", "drawing.SVG", "<?xml"},
        {"report", "PDF document (*.pdf)", "report.pdf", "%PDF-"},
        {"sketch", "SVG drawing (*.svg)", "sketch.svg", "<?xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.saveNext(file(c.chosen), QLatin1String(c.filter));
        EXPECT_TRUE(ExportGraphPicture(*window, dialogs, dir.path()));
        QFile written(file(c.written));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().startsWith(c.magic));
    }
    EXPECT_EQ(dialogs.texts(), QStringList());
}

TEST_F(ExportPicture, CancelWritesNothingAndAnUnknownKindIsSaid) {
    // An empty name from the save dialog means cancel, and a rejected size dialog writes no PNG.
    // An unknown extension fails with the one message checked at the end.
    dialogs.saveNext(QString());
    EXPECT_FALSE(ExportGraphPicture(*window, dialogs, dir.path()));
    dialogs.saveNext(file("size.png"));
    dialogs.execNext([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(ExportGraphPicture(*window, dialogs, dir.path()));
    EXPECT_FALSE(QFile::exists(file("size.png")));
    dialogs.saveNext(file("chart.gif"));
    EXPECT_FALSE(ExportGraphPicture(*window, dialogs, dir.path()));
    EXPECT_EQ(dialogs.texts(), QStringList{"A picture is written as a .png, .svg or .pdf file."});
}

TEST_F(ExportPicture, PartsLeftByAKilledWriterAreRemovedWhenThatPictureIsWrittenAgain) {
    // ".NAME.XXXXXX.part" is where a picture is drawn before it replaces NAME.
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    // Makes a part file with the given name and modification time; the hour-old time is what marks
    // the stale ones.
    const auto part = [&](const char* name, const QDateTime& time) {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a picture");
        f.flush();
        EXPECT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    };
    part(".chart.a1B2c3.part", hourAgo);                         // stale: removed
    part(".chart.Zz9Yy8.part", QDateTime::currentDateTimeUtc()); // may be written right now
    part(".other.a1B2c3.part", hourAgo);                         // another picture's
    part(".chart.toolongname.part", hourAgo);                    // not the program's pattern
    QString error;
    ASSERT_TRUE(WriteChartPicture(window->chartView(), file("chart.svg"), QSize(320, 200), &error))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(file(".chart.a1B2c3.part")));
    EXPECT_TRUE(QFile::exists(file(".chart.Zz9Yy8.part")));
    EXPECT_TRUE(QFile::exists(file(".other.a1B2c3.part")));
    EXPECT_TRUE(QFile::exists(file(".chart.toolongname.part")));
    EXPECT_TRUE(QFile::exists(file("chart.svg")));
}

// The umask of the process for as long as it lives.
class UmaskScope {
public:
    // umask returns the previous mask, which the destructor puts back; copying is deleted so it is
    // restored exactly once.
    explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskScope() { ::umask(saved_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t saved_;
};

mode_t modeOf(const QString& path) {
    struct stat info {};
    // Only the permission bits are compared; a failed stat gives 0, which matches none of the
    // expected modes.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST_F(ExportPicture, PicturesGetTheModeTheUmaskGivesEveryNewFile) {
    const mode_t masks[] = {022, 002, 077};
    const char* names[] = {"chart.svg", "chart.pdf", "chart.png"};
    for (const mode_t mask : masks) {
        const UmaskScope umask(mask);
        for (const char* name : names) {
            SCOPED_TRACE(std::to_string(mask) + " " + name);
            QString error;
            // A new picture, and one replacing an earlier file.
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(
                    WriteChartPicture(window->chartView(), file(name), QSize(200, 100), &error))
                    << error.toStdString();
                // 0666 & ~mask gives 0644, 0664 and 0600 for the three masks. The second round
                // overwrites the first file and must still end with that mode.
                EXPECT_EQ(modeOf(file(name)), 0666 & ~mask);
            }
            QFile::remove(file(name));
        }
    }
    // No part file is left beside the pictures.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
} // namespace kor57
