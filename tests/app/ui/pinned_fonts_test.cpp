// The tests draw text in the fonts the build pins, whatever fonts the machine has, so that
// text metrics, printouts and pictures are the same everywhere.

#include "print/ui/grid_printer.h"

#include <QFont>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

TEST(PinnedFonts, EveryGenericFamilyIsTheOneThePinnedSetGives) {
#ifdef KOR57_TEST_FONTCONFIG_FILE
    EXPECT_FALSE(qgetenv("FONTCONFIG_FILE").isEmpty());
    const std::pair<QFont::StyleHint, const char*> families[] = {
        {QFont::Monospace, "DejaVu Sans Mono"},
        {QFont::SansSerif, "DejaVu Sans"},
        {QFont::Serif, "DejaVu Serif"},
    };
    for (const auto& [hint, family] : families) {
        QFont font;
        font.setFamily(hint == QFont::Monospace ? "monospace"
                       : hint == QFont::Serif   ? "serif"
                                                : "sans-serif");
        font.setStyleHint(hint);
        EXPECT_EQ(QFontInfo(font).family().toStdString(), family);
    }
    // The default font of the windows and the table printout's font come from the set too.
    EXPECT_EQ(QFontInfo(QFont()).family().toStdString(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(GridPrintFont()).family().toStdString(), "DejaVu Sans Mono");
#else
    GTEST_SKIP() << "fonts are pinned on Linux only";
#endif
}

} // namespace
} // namespace kor57
