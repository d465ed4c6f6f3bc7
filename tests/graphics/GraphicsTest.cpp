/*
 * Tests Graphics, the drawing context that turns fills, frames, image, cell, transformed and quad
 * draws and coloured or wrapped text into calls on a target Image and a Font. Most tests give it a
 * RecordingImage, which logs each call's kind, rectangle, source, colour, mode and vertices, so
 * they check which primitive the context picks and the clipped, offset geometry it passes. A few
 * tests draw into a MemoryImage to check real pixels. TestFont gives each glyph a fixed width and
 * logs each run of text with its position and colour, which turns widths, justification offsets
 * and wrap points into simple sums. The file also covers ImageTransform, saving and restoring
 * state, and a Graphics with no target.
 */
#include "graphics/Graphics.h"
#include "graphics/Font.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Tovo {
namespace {

// Records what the drawing context asks of its target.
class RecordingImage : public Image {
public:
    // One logged call. op names the method, rect is where the draw landed and source is the source
    // rectangle. Only strip calls fill vertices.
    struct Call {
        std::string op;
        Rect rect;
        Rect source;
        Color color;
        int mode = 0;
        std::vector<Vertex3D> vertices;
    };
    // Only the size is set; the recorder holds no pixels.
    RecordingImage(int w, int h) {
        width = w;
        height = h;
    }
    void PaintRect(const Rect& r, const Color& c, int mode) override {
        calls.push_back({"rect", r, {}, c, mode, {}});
    }
    void PaintRectOutline(const Rect& r, const Color& c, int mode) override {
        calls.push_back({"outline", r, {}, c, mode, {}});
    }
    void PaintImage(Image*, int x, int y, const Rect& src, const Color& c, int mode) override {
        // Plain and flipped draws log their destination as the position plus the source size.
        calls.push_back({"image", Rect(x, y, src.width, src.height), src, c, mode, {}});
    }
    void PaintImageScaled(Image*, const Rect& d, const Rect& src, const Rect&, const Color& c,
                          int mode, bool) override {
        calls.push_back({"scaled", d, src, c, mode, {}});
    }
    void PaintImageFlipped(Image*, int x, int y, const Rect& src, const Color& c,
                           int mode) override {
        calls.push_back({"flipped", Rect(x, y, src.width, src.height), src, c, mode, {}});
    }
    void PaintStrip3D(Image*, const Vertex3D* v, int n, const Rect& clip, const Color& c, int mode,
                      float, float, bool) override {
        // A strip of n triangles has n + 2 vertices, so all of them are copied. A quad arrives as
        // n = 2 with four vertices.
        calls.push_back({"strip", clip, {}, c, mode, std::vector<Vertex3D>(v, v + n + 2)});
    }
    std::vector<Call> calls;
};

// Every character is 10 pixels wide, "^" 4; draws are recorded.
class TestFont : public Font {
public:
    // Ascent 8, padding 1, height 12 and spacing offset 2. The wrapped-height test treats these as
    // a line spacing of 14.
    TestFont() {
        ascent = 8;
        ascentPadding = 1;
        height = 12;
        lineSpacingOffset = 2;
    }
    // Sums the fixed glyph widths, so "ab" is 20 and "ab^c" is 34.
    int TextWidth(const std::string& text) override {
        int w = 0;
        for (char c : text) {
            w += GlyphWidth(c);
        }
        return w;
    }
    int GlyphWidth(char k) override { return k == '^' ? 4 : 10; }
    void RenderText(Graphics&, int x, int y, const std::string& text, const Color& color,
                    const Rect&) override {
        // Empty runs are not recorded, so draws lists only visible text.
        if (!text.empty()) {
            draws.push_back({x, y, text, color});
        }
    }
    Font* Clone() override { return new TestFont(*this); }
    struct Draw {
        int x, y;
        std::string text;
        Color color;
    };
    std::vector<Draw> draws;
};

TEST(Graphics, FillsWithAlphaZeroNeverReachTheTarget) {
    RecordingImage target(50, 50);
    Graphics g(&target);
    g.SetCurrentColor(Color(255, 0, 0, 0));
    g.FillArea(0, 0, 10, 10);
    g.FrameArea(0, 0, 10, 10);
    g.FillArea3D(0, 0, 10, 10);
    EXPECT_TRUE(target.calls.empty());
    // Alpha 1 is enough to reach the target: the fill yields exactly one call.
    g.SetCurrentColor(Color(255, 0, 0, 1));
    g.FillArea(0, 0, 10, 10);
    EXPECT_EQ(target.calls.size(), 1u);
}

TEST(Graphics, FrameAreaOutlinesWPlusOneByHPlusOne) {
    MemoryImage img(12, 12);
    img.ZeroPixels();
    Graphics g(&img);
    g.SetCurrentColor(Color(255, 255, 255));
    // FrameArea covers w + 1 by h + 1 pixels, 0 to 9 on each side. That gives 4 * 10 - 4 = 36 edge
    // pixels.
    g.FrameArea(0, 0, 9, 9);
    int count = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            bool on = img.pixels[size_t(y) * 12 + size_t(x)] != 0;
            bool edge = x <= 9 && y <= 9 && (x == 0 || y == 0 || x == 9 || y == 9);
            EXPECT_EQ(on, edge) << x << "," << y;
            count += on;
        }
    }
    EXPECT_EQ(count, 36);

    // Partly outside the clip: drawn as four clipped fills instead.
    RecordingImage target(20, 20);
    Graphics r(&target);
    // The clip keeps columns 0 to 4 of the 20-wide target, so the frame's right edge at x 9 is
    // dropped.
    r.NarrowClip(0, 0, 5, 20);
    r.FrameArea(0, 0, 9, 9);
    ASSERT_EQ(target.calls.size(), 3u) << "the right side lies outside the clip";
    // The top edge comes first, cut to the clip's width of 5.
    EXPECT_EQ(target.calls[0].rect, Rect(0, 0, 5, 1));
}

TEST(Graphics, PositionsTruncateTowardZeroAfterTheOffset) {
    struct Case {
        float offset;
        int want;
    };
    // Shift adds integers; fractional offsets arrive through the state.
    const Case cases[] = {{2.7f, 2}, {-2.7f, -2}, {0.5f, 0}, {-0.5f, 0}};
    for (const Case& c : cases) {
        RecordingImage target(50, 50);
        Graphics g(&target);
        g.ResetClip();
        // A clip reaching into negative coordinates lets negative positions reach the target
        // unclipped.
        g.State().clip = Rect(-10, -10, 100, 100);
        g.State().offsetX = c.offset;
        g.State().offsetY = c.offset;
        g.FillArea(0, 0, 3, 3);
        ASSERT_EQ(target.calls.size(), 1u);
        EXPECT_EQ(target.calls[0].rect.x, c.want) << c.offset;
        EXPECT_EQ(target.calls[0].rect.y, c.want) << c.offset;
    }
}

TEST(Graphics, ImagesAreClippedAndModulatedOnlyWhenTinting) {
    RecordingImage target(100, 100);
    MemoryImage image(20, 10);
    Graphics g(&target);
    g.Shift(5, 5);
    g.NarrowClip(0, 0, 10, 100); // clip (5, 5, 10, 100)
    g.SetCurrentColor(Color(10, 20, 30, 40));
    // At x -3 the 20-wide image spans target x 2 to 21. Clipping to x 5 to 14 keeps 10 columns,
    // starting at source x 3.
    g.PutImage(&image, -3, 0);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].rect, Rect(5, 5, 10, 10));
    EXPECT_EQ(target.calls[0].source, Rect(3, 0, 10, 10));
    // Without tinting the colour passed is white, so the current colour does not modulate images.
    EXPECT_EQ(target.calls[0].color, Color::White);
    g.SetTintImages(true);
    // The source region x 15 to 19 lies inside the image.
    g.PutImageRegion(&image, 0, 0, Rect(15, 0, 5, 5));
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[1].color, Color(10, 20, 30, 40));
    // This call is dropped rather than trimmed.
    g.PutImageRegion(&image, 0, 0, Rect(16, 0, 5, 5)); // reaches past the image
    g.PutImage(&image, 50, 0);                         // fully clipped
    EXPECT_EQ(target.calls.size(), 2u);
}

TEST(Graphics, CellsOutsideTheGridDrawNothing) {
    RecordingImage target(100, 100);
    MemoryImage sheet(40, 20);
    // The sheet holds 4 columns by 2 rows of 10 by 10 cells, numbered 0 to 7.
    sheet.columns = 4;
    sheet.rows = 2;
    Graphics g(&target);
    ImageTransform t;
    // Each call below names a cell outside the grid: a row or column index out of range, a
    // negative index, or cell 8, past the last.
    g.PutImageCellAt(&sheet, 0, 0, 2, 0);
    g.PutImageCellAt(&sheet, 0, 0, 0, 4);
    g.PutImageCellAt(&sheet, 0, 0, -1, 0);
    g.PutImageCell(&sheet, 0, 0, 8);
    g.PutImageCell(&sheet, 0, 0, -1);
    g.PutImageCellSubpixel(&sheet, 0, 0, 4, 0, false);
    g.PutImageCellTransformed(&sheet, 0, 0, 0, 2, t);
    EXPECT_TRUE(target.calls.empty());
    // Cell 6 is column 2, row 1, so its source is (20, 10).
    g.PutImageCell(&sheet, 1, 2, 6);
    ASSERT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(target.calls[0].source, Rect(20, 10, 10, 10));
}

TEST(Graphics, TransformedDrawsPickTheSimplestOperation) {
    RecordingImage target(200, 200);
    MemoryImage image(20, 10);
    Graphics g(&target);
    ImageTransform plain;
    // An identity transform gives a plain blit centred on (50, 50), so the 20 by 10 image goes to
    // (40, 45).
    g.PutImageTransformed(&image, plain, 50, 50);
    ImageTransform mirrored;
    mirrored.Scale(-1, 1);
    // A horizontal mirror alone becomes a flipped blit.
    g.PutImageTransformed(&image, mirrored, 50, 50);
    ImageTransform doubled;
    doubled.Scale(2, 2);
    g.PutImageTransformed(&image, doubled, 50, 50);
    ASSERT_EQ(target.calls.size(), 3u);
    EXPECT_EQ(target.calls[0].op, "image");
    EXPECT_EQ(target.calls[0].rect, Rect(40, 45, 20, 10)) << "centred, rounded";
    EXPECT_EQ(target.calls[1].op, "flipped");
    EXPECT_EQ(target.calls[2].op, "scaled");
    // Doubling gives a 40 by 20 scaled draw, also centred on (50, 50).
    EXPECT_EQ(target.calls[2].rect, Rect(30, 40, 40, 20));
}

TEST(Graphics, ImageTransformBecomesGeneralWhenFieldsCannotDescribeIt) {
    ImageTransform t;
    // A rotation alone still fits the transform's own fields.
    t.Rotate(0.5f);
    EXPECT_FALSE(t.general);
    EXPECT_TRUE(t.hasRotation);
    t.Scale(2, 2); // scale after rotation: general
    EXPECT_TRUE(t.general);
    float x, y;
    // The matrix maps (1, 0) to twice the rotated unit vector, with y coming out as -2 sin 0.5.
    t.GetMatrix().Apply(1, 0, x, y);
    EXPECT_NEAR(x, 2 * std::cos(0.5f), 1e-5);
    EXPECT_NEAR(y, -2 * std::sin(0.5f), 1e-5);

    ImageTransform s;
    // The two mirrors cancel in the matrix, which leaves (3, 4) unchanged, yet the transform is
    // flagged general.
    s.Scale(-1, 1);
    s.Scale(-1, 1); // sx * scaleX = -1 is not the case: sx < 0 makes it general
    EXPECT_TRUE(s.general);
    s.GetMatrix().Apply(3, 4, x, y);
    EXPECT_FLOAT_EQ(x, 3);
    EXPECT_FLOAT_EQ(y, 4);
}

TEST(Graphics, QuadsCarryTheCellsTextureRange) {
    RecordingImage target(100, 100);
    MemoryImage sheet(40, 20);
    // Four columns make each cell a quarter of the texture width.
    sheet.columns = 4;
    Graphics g(&target);
    // Cell 1 gives u from 0 to 0.25. Cell 5 draws nothing, so only one call is logged.
    g.PutImageOnQuad(&sheet, Quad::FromRect(10, 20, 30, 40), 1, 1);
    g.PutImageOnQuad(&sheet, Quad::FromRect(10, 20, 30, 40), 5, 1);
    ASSERT_EQ(target.calls.size(), 1u);
    const auto& v = target.calls[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    // Strip order bottom-left, top-left, bottom-right, top-right; y negated.
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[0].y, -60);
    EXPECT_FLOAT_EQ(v[1].y, -20);
    EXPECT_FLOAT_EQ(v[3].x, 40);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[3].u, 0.25f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(v[1].v, 0.0f);
    EXPECT_FLOAT_EQ(v[2].z, 1.0f);

    // Drawing a quarter of the part shrinks the 100-wide quad to 25 and its texture range to u
    // 0.25.
    g.PutImagePartOnQuad(&sheet, Quad::FromRect(0, 0, 100, 10), 0.25f);
    const auto& p = target.calls[1].vertices;
    EXPECT_FLOAT_EQ(p[3].x, 25.0f);
    EXPECT_FLOAT_EQ(p[3].u, 0.25f);
}

TEST(Graphics, SavedStatesBalance) {
    RecordingImage target(10, 10);
    Graphics g(&target);
    // The first RestoreState undoes everything changed after SaveState; the second finds nothing
    // saved.
    g.SaveState();
    g.Shift(3, 3);
    g.SetCurrentColor(Color(1, 2, 3));
    g.NarrowClip(0, 0, 2, 2);
    g.RestoreState();
    g.RestoreState(); // nothing saved: no change
    EXPECT_EQ(g.ClipRect(), Rect(0, 0, 10, 10));
    EXPECT_EQ(g.CurrentColor(), Color::Black);
    EXPECT_EQ(g.State().offsetX, 0.0f);
    // Without a target the clip is empty, and draws do nothing, even with a null image.
    Graphics empty(nullptr);
    EXPECT_EQ(empty.ClipRect(), Rect());
    empty.FillArea(0, 0, 5, 5);
    empty.PutImage(nullptr, 0, 0);
}

TEST(Graphics, FramedImagesTileEdgesAndCentre) {
    // 3 x 3 source: corners 1, edges 2, centre 3 (blue channel).
    std::vector<uint32_t> px = {1, 2, 1, 2, 3, 2, 1, 2, 1};
    for (auto& p : px) {
        p |= 0xFF000000;
    }
    MemoryImage src;
    src.ReplacePixels(px.data(), 3, 3, true);
    std::vector<uint32_t> black(30, 0xFF000000);
    MemoryImage dst;
    dst.ReplacePixels(black.data(), 6, 5, true); // opaque target: pixels are copied
    Graphics g(&dst);
    // Corners are drawn once, edges repeat along each side, and the centre is tiled to fill the 4
    // by 3 interior.
    g.PutImageFramed(&src, Rect(0, 0, 6, 5));
    const char* want[] = {"122221", "233332", "233332", "233332", "122221"};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(int(dst.pixels[size_t(y) * 6 + size_t(x)] & 0xFF), want[y][x] - '0')
                << x << "," << y;
        }
    }
    // An enormous frame outside the clip finishes at once.
    g.PutImageFramed(&src, Rect(-2000000000, 0, 2100000000, 2000000000));
}

TEST(GraphicsText, ColourCodesSwitchColourAndOldclrRestoresIt) {
    RecordingImage target(200, 50);
    TestFont font;
    Graphics g(&target);
    g.SetCurrentFont(&font);
    g.SetCurrentColor(Color(1, 2, 3, 200));
    // Codes take no width. "a" is 10 wide, "red" is 30 starting at 10, and "b" is 10 starting at
    // 40, for a total of 50. The red code keeps the current alpha 200, and oldclr brings back the
    // colour from before it.
    int w = g.PutTextColored("a^FF0000^red^oldclr^b", 0, 10, 0, -1, true);
    ASSERT_EQ(font.draws.size(), 3u);
    EXPECT_EQ(font.draws[0].text, "a");
    EXPECT_EQ(font.draws[1].text, "red");
    EXPECT_EQ(font.draws[1].x, 10);
    EXPECT_EQ(font.draws[1].color, Color(255, 0, 0, 200));
    EXPECT_EQ(font.draws[2].text, "b");
    EXPECT_EQ(font.draws[2].x, 40);
    EXPECT_EQ(font.draws[2].color, Color(1, 2, 3, 200));
    EXPECT_EQ(w, 50);

    font.draws.clear();
    // With codes off, the caret sequence is drawn as ordinary text.
    g.SetColorCodes(false);
    g.PutTextColored("a^FF0000^b", 0, 10, 0, -1, true);
    ASSERT_EQ(font.draws.size(), 1u);
    EXPECT_EQ(font.draws[0].text, "a^FF0000^b");
}

TEST(GraphicsText, CodesThatAreCutShortOrOddStopOrGiveBlack) {
    struct Case {
        const char* text;
        std::vector<std::string> drawn;
        int width;
    };
    // The cases: a code cut short by the end of the text stops the text; "^^" draws one caret, 4
    // wide; a code with non-hex digits reads them as 0; an unknown word gives black.
    const Case cases[] = {
        {"abc^12", {"abc"}, 30},
        {"ab^^c", {"ab^c"}, 34},
        {"^zz1234^x", {"x"}, 10},
        {"^other!^x", {"x"}, 10},
    };
    for (const Case& c : cases) {
        RecordingImage target(200, 50);
        TestFont font;
        Graphics g(&target);
        g.SetCurrentFont(&font);
        g.SetCurrentColor(Color(9, 9, 9));
        int w = g.PutTextColored(c.text, 0, 0, 0, -1, true);
        EXPECT_EQ(w, c.width) << c.text;
        std::vector<std::string> drawn;
        for (auto& d : font.draws) {
            drawn.push_back(d.text);
        }
        EXPECT_EQ(drawn, c.drawn) << c.text;
        if (std::string(c.text).find("zz1234") != std::string::npos) {
            EXPECT_EQ(font.draws.back().color, Color(0, 0x12, 0x34, 255)) << "non-hex digits are 0";
        }
        if (std::string(c.text).find("other") != std::string::npos) {
            EXPECT_EQ(font.draws.back().color, Color(0, 0, 0, 255));
        }
    }
}

TEST(GraphicsText, JustificationUsesTheMeasuredWidth) {
    RecordingImage target(200, 50);
    TestFont font;
    Graphics g(&target);
    g.SetCurrentFont(&font);
    // "ab" is 20 wide in a width of 100. Justification 0 centres it at 40, and 1 right-aligns it
    // at 80.
    g.PutTextColored("ab", 0, 0, 100, 0, true);
    g.PutTextColored("ab", 0, 0, 100, 1, true);
    ASSERT_EQ(font.draws.size(), 2u);
    EXPECT_EQ(font.draws[0].x, 40);
    EXPECT_EQ(font.draws[1].x, 80);
}

TEST(GraphicsText, WrappingBreaksAtSpacesAndInsideLongWords) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    // "aa bb" is exactly 50 wide. A word wider than the box is split every 3 glyphs of 10. A box
    // narrower than one glyph still gets one glyph per line. The zero-width code does not join
    // "red" to the line with "x".
    const Case cases[] = {
        {"aa bb cc", 50, {"aa bb", "cc"}},
        {"aa   bb", 30, {"aa ", "bb"}}, // ends at the last space that fits
        {"abcdefgh", 30, {"abc", "def", "gh"}},
        {"abc", 5, {"a", "b", "c"}},
        {"a\nb", 100, {"a", "b"}},
        {"x ^FF0000^red", 40, {"x", "red"}},
    };
    for (const Case& c : cases) {
        MemoryImage img(200, 200);
        TestFont font;
        Graphics g(&img);
        g.SetCurrentFont(&font);
        g.PutTextWrapped(Rect(0, 0, c.width, 100), c.text);
        std::vector<std::string> lines;
        // Draws at the same y form one line, and a new y starts the next.
        int lastY = -1000;
        for (auto& d : font.draws) {
            if (d.y != lastY) {
                lines.push_back("");
                lastY = d.y;
            }
            lines.back() += d.text;
        }
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(GraphicsText, WrappedHeightCountsLinesAndRestoresTheColour) {
    MemoryImage img(200, 200);
    TestFont font; // ascent 8, padding 1, height 12, spacing 14
    Graphics g(&img);
    g.SetCurrentFont(&font);
    g.SetCurrentColor(Color(5, 6, 7));
    // One line gives 11, and each further line adds the spacing of 14.
    EXPECT_EQ(g.PutTextWrapped(Rect(0, 0, 100, 100), "one ^FF0000^red"), 7 + 4);
    EXPECT_EQ(g.CurrentColor(), Color(5, 6, 7));
    // At width 30, "aa bb cc" wraps to three lines: 2 * 14 + 11.
    EXPECT_EQ(g.MeasureTextWrapped(30, "aa bb cc"), 2 * 14 + 7 + 4);
    EXPECT_EQ(g.MeasureTextWrapped(100, "aa\n"), 14 + 7 + 4) << "a final newline adds a line";
    int widest = 0;
    // The lines are "aaaa" (40) and "bb" (20), so widest reports 40.
    g.PutTextWrapped(Rect(0, 0, 50, 100), "aaaa bb", -1, -1, &widest);
    EXPECT_EQ(widest, 40);
    font.draws.clear();
    // The last argument limits how many characters are drawn.
    g.PutTextWrapped(Rect(0, 0, 100, 100), "abcdef", -1, -1, nullptr, 3);
    ASSERT_EQ(font.draws.size(), 1u);
    EXPECT_EQ(font.draws[0].text, "abc") << "typing-out limit";
}

} // namespace
} // namespace Tovo
