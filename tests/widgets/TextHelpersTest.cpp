// The widget's text and number helpers.

#include "WidgetProbe.h"

#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <climits>

namespace Tovo::Testing {
namespace {

TEST(TextHelpers, CentredLines) {
    Widget w;
    w.width = 100;
    FixedFont font(12, 16, 2, 0, 6);
    // There is no target image; the positions are read from the list the font records.
    Graphics g(nullptr);
    g.SetCurrentFont(&font);
    // "abcd" is 24 wide: x = (100 - 24) / 2 = 38; the rectangle starts at the ascent.
    EXPECT_EQ(w.PutCentredLine(g, 30, "abcd"), Rect(38, 18, 24, 16));
    font.rendered.clear();
    EXPECT_EQ(
        w.PutCentredLineShadowed(g, 30, "abcd", Color(255, 255, 255), Color(0, 0, 0), Point(-2, 3)),
        Rect(36, 18, 26, 19));
    ASSERT_EQ(font.rendered.size(), 2u);
    EXPECT_EQ(font.rendered[0].x, 36); // shadow first
    EXPECT_EQ(font.rendered[0].y, 33);
    EXPECT_EQ(font.rendered[1].x, 38);
    EXPECT_EQ(font.rendered[1].y, 30);
    // The current colour is left at the text colour, not the shadow's.
    EXPECT_EQ(g.CurrentColor(), Color(255, 255, 255));
}

TEST(TextHelpers, DigitCount) {
    struct Case {
        int n, digits;
    };
    // A negative number counts the digits of its size without the sign, and INT_MAX has 10.
    const Case cases[] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {-5, 1}, {INT_MAX, 10}};
    Widget w;
    for (const Case& c : cases) {
        EXPECT_EQ(w.DigitCount(c.n), c.digits) << c.n;
    }
}

TEST(TextHelpers, NumberFromStripShowsOneDigitPerCell) {
    // Ten 3-pixel digit cells; digit d has red channel 20 * d + 10.
    MemoryImage strip(30, 4);
    for (int yy = 0; yy < 4; ++yy) {
        for (int xx = 0; xx < 30; ++xx) {
            strip.Pixels()[yy * 30 + xx] = 0xFF000000u | uint32_t(20 * (xx / 3) + 10) << 16;
        }
    }
    strip.MarkPixelsChanged();
    strip.AnalyseAlpha();
    MemoryImage target(20, 6);
    // The target starts opaque black, so any pixel the strip did not write reads red 0.
    for (int i = 0; i < 20 * 6; ++i) {
        target.Pixels()[i] = 0xFF000000u;
    }
    target.MarkPixelsChanged();
    target.AnalyseAlpha();
    Graphics g(&target);
    Widget w;
    // Digits 5, 0 and 7 are drawn from x = 1 in 3-pixel cells with one pixel between them: x 1 to
    // 3, 5 to 7 and 9 to 11, so red(5) = 20 * 0 + 10 and red(9) = 20 * 7 + 10.
    w.PutNumberFromStrip(g, 507, 1, 1, &strip, 1);
    auto red = [&](int px) { return int((target.PixelAt(px, 1) >> 16) & 0xFF); };
    EXPECT_EQ(red(1), 110); // 5
    EXPECT_EQ(red(3), 110);
    EXPECT_EQ(red(4), 0);   // spacing
    EXPECT_EQ(red(5), 10);  // 0
    EXPECT_EQ(red(9), 150); // 7
    EXPECT_EQ(red(12), 0);
    EXPECT_EQ(target.PixelAt(1, 5), 0xFF000000u); // below the strip's height
}

TEST(TextHelpers, ColoursGrowAndFallBack) {
    Widget w;
    // A missing index reads as opaque black, and ColourOr returns its fallback instead.
    EXPECT_EQ(w.ColourAt(3), Color(0, 0, 0, 255));
    EXPECT_EQ(w.ColourOr(3, Color(1, 2, 3)), Color(1, 2, 3));
    // Setting index 2 grows the list to three entries, filling the new ones with opaque black.
    w.SetColour(2, Color(9, 9, 9));
    ASSERT_EQ(w.colours.size(), 3u);
    EXPECT_EQ(w.colours[0], Color(0, 0, 0, 255));
    const int rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The RGBA and RGB setters replace the whole list, taking four or three ints per colour; RGB
    // gets alpha 255.
    w.SetColoursRgba(rgba, 2);
    EXPECT_EQ(w.colours.size(), 2u);
    EXPECT_EQ(w.colours[1], Color(5, 6, 7, 8));
    const int rgb[] = {10, 20, 30};
    w.SetColoursRgb(rgb, 1);
    EXPECT_EQ(w.colours.size(), 1u);
    EXPECT_EQ(w.colours[0], Color(10, 20, 30, 255));
}

} // namespace
} // namespace Tovo::Testing
