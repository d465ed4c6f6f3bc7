/*
 * Checks that ImageFont applies a kerning pair between each glyph and the one that follows it. The
 * adjusted advance must appear in the blit x positions, in the glyph rectangles and total width
 * reported by RenderTextDetailed, and in TextWidth.
 */
#include "graphics/Graphics.h"
#include "graphics/fonts/ImageFont.h"

#include "FontTestSupport.h"

#include <gtest/gtest.h>

namespace Tovo {
namespace {

// Two glyphs with kerning pairs: B after A moves 3 pixels closer, A after B
// 2 pixels further.
const char kKernedDescriptor[] = R"(SetDefaultPointSize 12;
Define Chars ('A' 'B');
CreateLayer Face;
LayerSetImage Face 'glyphs.png';
LayerSetImageMap Face Chars ((0 0 10 10) (10 0 8 9));
LayerSetCharWidths Face Chars (11 9);
LayerSetAscent Face 8;
LayerSetKerningPairs Face ('AB' 'BA') (-3 2);
)";

class ImageFontKerningTest : public FontTest::FontFixture {};

TEST_F(ImageFontKerningTest, DrawingAppliesThePairOfEachGlyphAndTheNextOne) {
    AddImage("glyphs.png", 40, 10);
    ImageFont font(WriteFile("font.txt", kKernedDescriptor));
    ASSERT_TRUE(font.IsLoaded()) << font.LoadError();
    struct Case {
        const char* text;
        std::vector<int> xs;
        int width;
    };
    // For "ABA" starting at x 5: B sits at 5 + 11 - 3 = 13, and the second A at 13 + 9 + 2 = 24;
    // the width is 8 + 11 + 11 = 30. "BB" has no pair, so its glyphs sit at 5 and 14 and the width
    // is 18.
    const Case cases[] = {
        {"ABA", {5, 5 + 11 - 3, 5 + 11 - 3 + 9 + 2}, 11 - 3 + 9 + 2 + 11},
        {"AAB", {5, 16, 16 + 11 - 3}, 11 + 11 - 3 + 9},
        {"BB", {5, 14}, 18},
    };
    for (const Case& c : cases) {
        FontTest::RecordingImage target(200, 40);
        Graphics g(&target);
        std::vector<Rect> glyphs;
        int width = -1;
        // Asks for the per-glyph rectangles and the total advance along with the drawing.
        font.RenderTextDetailed(g, 5, 20, c.text, g.CurrentColor(), g.ClipRect(), &glyphs, &width);
        ASSERT_EQ(target.blits.size(), c.xs.size()) << c.text;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_EQ(target.blits[i].x, c.xs[i]) << c.text << " glyph " << i;
            EXPECT_EQ(glyphs[i].x, c.xs[i]) << c.text << " glyph " << i;
        }
        EXPECT_EQ(width, c.width) << c.text;
        // Measuring agrees with drawing.
        EXPECT_EQ(font.TextWidth(c.text), c.width) << c.text;
    }
}

} // namespace
} // namespace Tovo
