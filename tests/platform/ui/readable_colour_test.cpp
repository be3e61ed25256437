#include "platform/ui/readable_colour.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace kor57 {
namespace {

// The coloured labels of the graph window (cursor A blue, cursor B red) and the About title
// must stand out from the window's background under a light and a dark system palette.
TEST(ReadableColour, StandsOutFromLightAndDarkBackgrounds) {
    const struct {
        QColor wanted;
        QColor background;
        bool kept;
    } cases[] = {
        {QColor(0, 0, 255), QColor(240, 240, 240), true}, // light palette: as designed
        {QColor(255, 0, 0), QColor(255, 255, 255), true},
        {QColor(0, 0, 255), QColor(53, 53, 53), false}, // dark palette: lightened
        {QColor(255, 0, 0), QColor(30, 30, 30), false},
        {QColor(0, 0, 128), QColor(0, 0, 0), false},
    };
    for (const auto& c : cases) {
        const QColor shown = ReadableOn(c.wanted, c.background);
        SCOPED_TRACE(c.wanted.name().toStdString() + " on " + c.background.name().toStdString());
        EXPECT_EQ(shown == c.wanted, c.kept);
        EXPECT_GE(std::abs(shown.lightness() - c.background.lightness()), 60);
        // Still the same hue: blue stays blue, red stays red.
        EXPECT_EQ(shown.hue(), c.wanted.hue());
    }
}

} // namespace
} // namespace kor57
