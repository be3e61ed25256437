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
    test::LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(GraphFileFilter(), "Graph file(*.ghf,only for KOR57) (*.GHF *.ghf);;"
                                 "TXT file(*.txt,data seperated by tab) (*.TXT *.txt)");
}

TEST(SaveGraphTest, ANameWithoutExtensionBecomesAGraphFile) {
    EXPECT_EQ(WithDefaultGraphExtension("/d/noise"), "/d/noise.GHF");
    EXPECT_EQ(WithDefaultGraphExtension("/d/noise.dat"), "/d/noise.dat");
    EXPECT_EQ(WithDefaultGraphExtension("/d/noise.txt"), "/d/noise.txt");
    EXPECT_EQ(UnknownGraphExtensionMessage("/d/noise.dat"),
              "The graph was not saved to \"/d/noise.dat\": the file name must end in .ghf "
              "(graph file), .txt (tab-separated text) or .csv (comma-separated text).");
}

} // namespace
} // namespace kor57
