/*
 * Tests how a graph's save file name is mapped to a format and completed. GraphFileKindFor picks
 * the format from the extension, ignoring case. GraphFileFilter builds the save-dialog filter
 * list, and its entry set depends on the current locale. WithDefaultGraphExtension and
 * WithDefaultGridExtension add the extension of the chosen filter entry, which FilterExtension
 * extracts, only when the typed name has none.
 */
#include "files/grid_export.h"
#include "files/save_graph.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

namespace kor57 {
namespace {

TEST(SaveGraphTest, TheExtensionDecidesTheFormatWhateverItsCase) {
    struct Case {
        const char* name;
        GraphFileKind kind;
    };
    // Only the last suffix counts, so "a.txt.bak" is Unknown even though it contains ".txt".
    const Case cases[] = {
        {"/d/a.ghf", GraphFileKind::GraphFile},   {"/d/a.GHF", GraphFileKind::GraphFile},
        {"/d/a.txt", GraphFileKind::TabText},     {"/d/a.Txt", GraphFileKind::TabText},
        {"/d/a.csv", GraphFileKind::CommaText},   {"/d/a.CSV", GraphFileKind::CommaText},
        {"/d/a.dat", GraphFileKind::Unknown},     {"/d/a", GraphFileKind::Unknown},
        {"/d/a.txt.bak", GraphFileKind::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GraphFileKindFor(c.name), c.kind) << c.name;
    }
}

TEST(SaveGraphTest, OffersCommaSeparatedTextOnlyUnderAPointSeparator) {
    EXPECT_EQ(GraphFileFilter(), "Graph file(*.ghf,only for KOR57) (*.GHF *.ghf);;"
                                 "TXT file(*.txt,data seperated by tab) (*.TXT *.txt);;"
                                 "EXCEL file format(*.CSV,seperated by comma) (*.CSV *.csv)");
    // Under a German locale, where numbers use a decimal comma, the comma-separated entry is
    // dropped from the filter list.
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GraphFileFilter(), "Graph file(*.ghf,only for KOR57) (*.GHF *.ghf);;"
                                 "TXT file(*.txt,data seperated by tab) (*.TXT *.txt)");
}

TEST(SaveGraphTest, ANameWithoutExtensionBecomesAGraphFile) {
    EXPECT_EQ(WithDefaultGraphExtension("/d/noise"), "/d/noise.GHF");
    // An unknown typed extension is kept rather than replaced; the caller reports it with the
    // message checked below.
    EXPECT_EQ(WithDefaultGraphExtension("/d/noise.dat"), "/d/noise.dat");
    EXPECT_EQ(WithDefaultGraphExtension("/d/noise.txt"), "/d/noise.txt");
    EXPECT_EQ(UnknownGraphExtensionMessage("/d/noise.dat"),
              "The graph was not saved to \"/d/noise.dat\": the file name must end in .ghf "
              "(graph file), .txt (tab-separated text) or .csv (comma-separated text).");
}

TEST(SaveGraphTest, ANameWithoutExtensionTakesTheExtensionOfTheChosenFilter) {
    const QStringList graphFilters = GraphFileFilter().split(";;");
    // The indices used below assume the order graph file, tab text, comma text; the assertion
    // stops out-of-range indexing if that count changes.
    ASSERT_EQ(graphFilters.size(), 3);
    struct Case {
        QString typed;
        QString filter;
        QString written;
    };
    // A trailing dot counts as a typed extension, and a dot in a directory name does not, so
    // "/d.x/set3" still gains ".CSV".
    const Case cases[] = {
        {"/d/set3", graphFilters[2], "/d/set3.CSV"},
        {"/d/set3", graphFilters[1], "/d/set3.TXT"},
        {"/d/set3", graphFilters[0], "/d/set3.GHF"},
        {"/d/set3", QString(), "/d/set3.GHF"}, // no filter reported: the default
        // A typed extension decides, whatever the filter.
        {"/d/set3.txt", graphFilters[2], "/d/set3.txt"},
        {"/d/set3.dat", graphFilters[2], "/d/set3.dat"},
        {"/d/set3.", graphFilters[2], "/d/set3."},
        {"/d.x/set3", graphFilters[2], "/d.x/set3.CSV"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithDefaultGraphExtension(c.typed, c.filter), c.written)
            << c.typed.toStdString() << " " << c.filter.toStdString();
    }

    const QStringList gridFilters = GridExportFilter().split(";;");
    // Grid export lists tab text first, and with no filter the default is ".TXT".
    ASSERT_EQ(gridFilters.size(), 2);
    EXPECT_EQ(WithDefaultGridExtension("/d/leq1", gridFilters[1]), "/d/leq1.CSV");
    EXPECT_EQ(WithDefaultGridExtension("/d/leq1", gridFilters[0]), "/d/leq1.TXT");
    EXPECT_EQ(WithDefaultGridExtension("/d/leq1"), "/d/leq1.TXT");
}

TEST(SaveGraphTest, TheExtensionOfAFilterEntryIsItsFirstPattern) {
    // The extension comes from the first pattern in the final bracketed list; wildcard-only
    // patterns give an empty extension.
    const std::pair<QString, QString> cases[] = {
        {"EXCEL file format(*.CSV,seperated by comma) (*.CSV *.csv)", "CSV"},
        {"Graph file(*.ghf,only for KOR57) (*.GHF *.ghf)", "GHF"},
        {"(*.txt)", "txt"},
        {"All files (*)", ""},
        {"All files (*.*)", ""},
        {"Odd (*.t?t)", ""},
        {"No brackets", ""},
        {"", ""},
    };
    for (const auto& [entry, extension] : cases) {
        EXPECT_EQ(FilterExtension(entry), extension) << entry.toStdString();
    }
}

} // namespace
} // namespace kor57
