/*
 * Tests the picture conversion of a graph file. The fixture builds a ten-point chart with a cursor
 * text and saves it as small.ghf in a temporary folder. runConvertPicture then writes PNG, SVG or
 * PDF according to the output's extension. Helpers check each format without comparing pixels:
 * sampled colours for PNG, an XML parse for SVG, a page-object count for PDF. Refused arguments
 * must leave an existing picture untouched and add no files.
 */
#include "cli/ui/convert_command.h"

#include "chart/chart_model.h"
#include "chart/graph_file.h"
#include "cli/cli_test_streams.h"
#include "graph/chart_setup.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <gtest/gtest.h>

namespace kor57::cli {
namespace {

using test::readAll;

QByteArray readFile(const QString& path) {
    QFile file(path);
    // An unreadable or missing file gives an empty array, which never equals real content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pages of a PDF: its page objects ("/Type /Page", not the "/Pages" tree).
int pdfPages(const QByteArray& pdf) {
    // The lookahead rejects "/Type /Pages" and any longer name, while "/Type/Page" and "/Type
    // /Page" both match.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    int pages = 0;
    // Latin-1 maps each byte to one character, so binary streams in the PDF cannot break the scan.
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next()) {
        ++pages;
    }
    return pages;
}

// Colours found on a grid of points over the picture: a drawn chart has several.
int coloursOn(const QImage& image) {
    QSet<QRgb> colours;
    // Only every third pixel in each direction is sampled. For 800x450 that is 267 by 150 points,
    // enough to tell a drawn chart from a blank one.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
        }
    }
    return int(colours.size());
}

// Root element and parse error of an SVG drawing; counts its path and text elements.
struct SvgParse {
    QString root;
    QString error;
    int texts = 0;
};

SvgParse parseSvg(const QByteArray& svg) {
    SvgParse parse;
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            // The first start element read is taken as the root; later ones only count toward
            // texts.
            if (parse.root.isEmpty()) {
                parse.root = reader.name().toString();
            }
            parse.texts += reader.name() == QLatin1String("text") ? 1 : 0;
        }
    }
    // error stays empty for a well-formed document, which the test compares with "".
    if (reader.hasError()) {
        parse.error = reader.errorString();
    }
    return parse;
}

class Convert : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A small graph: ten levels a second apart, titled, with a text mark and both cursors.
        ChartModel chart;
        ApplyDefaultChartAppearance(chart);
        ApplyChartSetup(chart, {1, 130, 30, 45000.5 + 10 / 86400.0, 45000.5, 10});
        for (int i = 0; i < 10; ++i) {
            chart.setXDataII(0, i, 45000.5 + i / 86400.0);
            // The levels cycle 60, 65, 70, 75 dB, so the line is not flat.
            chart.setYData(0, i, 60.0f + float(i % 4) * 5.0f);
        }
        // The cursor sits on the third point, and its text is what the SVG must carry as a text
        // element.
        chart.setVertLineAnnotation(0, 45000.5 + 2 / 86400.0);
        chart.setVertLineAnnotationText(0, QStringLiteral("|t12:00:02\n70.0dB"));
        // An ASSERT in SetUp ends the test before its body when the graph cannot be written.
        ASSERT_TRUE(WriteChartFile(graph(), chart));
    }
    QString graph() const { return dir.filePath("small.ghf"); }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    // Each test gets fresh streams, which TearDown closes.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    void TearDown() override {
        std::fclose(out);
        std::fclose(err);
    }
};

TEST_F(Convert, WritesEachFormat) {
    // The size is given as two arguments here and with '=' for the PDF, so both spellings are
    // covered.
    ASSERT_EQ(runConvertPicture({graph(), file("g.png"), "--size", "800x450"}, out, err), 0);
    const QImage png(file("g.png"));
    EXPECT_EQ(png.size(), QSize(800, 450));
    EXPECT_GT(coloursOn(png), 3); // drawn, not blank
    // When the environment variable names a folder, the PNG is also kept there; otherwise it is
    // skipped.
    if (const QByteArray shots = qgetenv("KOR57_SCREENSHOT_DIR"); !shots.isEmpty()) {
        png.save(QDir(QString::fromLocal8Bit(shots)).filePath("convert.png"));
    }

    ASSERT_EQ(runConvertPicture({graph(), file("g.svg")}, out, err), 0);
    const SvgParse svg = parseSvg(readFile(file("g.svg")));
    EXPECT_EQ(svg.error, "");
    EXPECT_EQ(svg.root, "svg");
    EXPECT_GT(svg.texts, 3); // titles, axis labels, the cursor's text

    ASSERT_EQ(runConvertPicture({graph(), file("g.pdf"), "--size=1024x600"}, out, err), 0);
    const QByteArray pdf = readFile(file("g.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_EQ(pdfPages(pdf), 1);
}

TEST_F(Convert, RefusesWhatItCannotDoAndKeepsTheOldPicture) {
    QFile damaged(file("damaged.ghf"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Fifteen bytes that are not a readable chart; converting them must exit 1.
    damaged.write("\x10\x00\x00\x00not a chart", 15);
    damaged.close();
    QFile old(file("old.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QFile levels(file("levels.csv"));
    ASSERT_TRUE(levels.open(QIODevice::WriteOnly));
    // A text file of levels, which must be refused with a hint to convert it to a graph file
    // first.
    levels.write("3/5/2024, 10:15:40, 65.3\r\n3/5/2024, 10:15:41, 66.0\r\n");
    levels.close();
    struct Case {
        QStringList arguments;
        int exit;
        // An empty default is contained in any text, so those cases check only the exit code.
        QString says = {}; // what standard error then holds
    };
    const Case cases[] = {
        {{file("damaged.ghf"), file("old.png")}, 1},
        {{file("missing.ghf"), file("old.png")}, 1},
        {{graph(), file("old.gif")}, 2, "or .png, .svg or .pdf"},
        // A picture is of a graph file's chart, not of a text file.
        {{file("levels.csv"), file("old.png")},
         2,
         "\"" + file("levels.csv") +
             "\": pictures are made from graph files (.ghf). Make one first with: kor57-cli "
             "convert " +
             file("levels.csv") + " " + file("levels.ghf")},
        {{graph()}, 2},
        {{graph(), file("old.png"), "--size", "10x10"}, 2},
        {{graph(), file("old.png"), "--size", "wide"}, 2},
        {{graph(), file("old.png"), "--colour"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // err is replaced before each case, so each contains-check sees only that case's messages.
        std::fclose(err);
        err = std::tmpfile();
        EXPECT_EQ(runConvertPicture(c.arguments, out, err), c.exit);
        EXPECT_TRUE(readAll(err).contains(c.says)) << readAll(err).toStdString();
        // old.png must still hold "old" after every refusal.
        EXPECT_EQ(readFile(file("old.png")), "old");
    }
    // Four files: small.ghf, damaged.ghf, old.png and levels.csv; any partial or temporary output
    // would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 4); // no leftovers
}

} // namespace
} // namespace kor57::cli
