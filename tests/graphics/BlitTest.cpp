/*
 * Exercises the software pixel routines of MemoryImage: image blits in normal and additive blend
 * modes with and without tint, rectangle fills and erases, plain and smooth lines, coverage spans,
 * nearest and resampled scaling, subpixel, matrix and rotated blits, and draws that must leave the
 * target untouched. Each test builds small images from literal 0xAARRGGBB pixels with the helpers
 * below, paints into a target and compares exact pixel words, so the expected values trace the
 * integer arithmetic of each path. Several tests read the word just past the last pixel and expect
 * MemoryImage::kGuardWord there, which shows that a clipped draw wrote nothing beyond the buffer.
 */
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Tovo {
namespace {

// Builds a w by h image with every pixel set to value. The count is formed in size_t so the
// product cannot overflow int. When every pixel carries alpha 0xFF the image comes out with
// HasAlpha and HasTrans clear, which the first test asserts before relying on the opaque-target
// path.
MemoryImage Filled(int w, int h, uint32_t value) {
    std::vector<uint32_t> px(size_t(w) * size_t(h), value);
    MemoryImage img;
    img.ReplacePixels(px.data(), w, h, true);
    return img;
}

// Like Filled, but takes the pixels row by row from px, which must hold at least w * h entries.
MemoryImage FromPixels(int w, int h, const std::vector<uint32_t>& px) {
    MemoryImage img;
    img.ReplacePixels(px.data(), w, h, true);
    return img;
}

// Returns the 8-bit channel at the given bit shift of a packed pixel: 24 is alpha, 16 red, 8
// green, 0 blue.
uint32_t Channel(uint32_t p, int shift) {
    return (p >> shift) & 0xFF;
}

TEST(SoftwareBlit, NormalBlendOntoAnOpaqueTarget) {
    // Source row: opaque, partial, transparent, partial.
    MemoryImage src = FromPixels(4, 1, {0xFF204060, 0x80FF0000, 0x00FFFFFF, 0x4000FF00});
    MemoryImage dst = Filled(4, 1, 0xFF808080);
    // The target is opaque, so this test covers the blend that keeps the target alpha at 0xFF and
    // only weights the colours.
    ASSERT_FALSE(dst.HasAlpha || dst.HasTrans);
    dst.PaintImage(&src, 0, 0, Rect(0, 0, 4, 1), Color::White, BlendNormal);
    // An opaque source pixel lands unchanged. The weighted form would give red (32 * 255) >> 8 =
    // 31, not 0x20.
    EXPECT_EQ(dst.pixels[0], 0xFF204060u);
    // ((128 (256 - 128)) >> 8) + ((255 128) >> 8) = 64 + 127
    EXPECT_EQ(dst.pixels[1], 0xFFBF4040u);
    // Source alpha 0 leaves the target pixel as it was.
    EXPECT_EQ(dst.pixels[2], 0xFF808080u);
    // 0x80 (192) >> 8 = 96; green 96 + (255 64 >> 8) = 96 + 63
    EXPECT_EQ(dst.pixels[3], 0xFF609F60u);
    // Painting marks the source image as drawn.
    EXPECT_TRUE(src.drawn);
}

TEST(SoftwareBlit, NormalBlendOntoATargetWithAlpha) {
    MemoryImage src = FromPixels(2, 1, {0x80FF0000, 0xFF00FF00});
    // Target alpha 0 sends both pixels through the path that computes a new alpha. There an opaque
    // source is weighted by w = 255 instead of being copied, which is why pixel 1 ends with green
    // 0xFE.
    MemoryImage dst = Filled(2, 1, 0x00000000);
    dst.PaintImage(&src, 0, 0, Rect(0, 0, 2, 1), Color::White, BlendNormal);
    // A = 0 + (255 128) / 255 = 128; w = 128 255 / 128 = 255
    EXPECT_EQ(dst.pixels[0] >> 24, 128u);
    // Red is 255 weighted by w = 255: 65025 >> 8 = 254.
    EXPECT_EQ(Channel(dst.pixels[0], 16), (255u * 255) >> 8);
    EXPECT_EQ(dst.pixels[1], 0xFF00FE00u) << "w = 255 gives (255 255) >> 8";
}

TEST(SoftwareBlit, TintedAndAdditiveBlends) {
    MemoryImage src = FromPixels(1, 1, {0xFFC8C8C8});
    MemoryImage dst = Filled(1, 1, 0xFF646464);
    dst.PaintImage(&src, 0, 0, Rect(0, 0, 1, 1), Color(255, 0, 128, 128), BlendNormal);
    // a' = 128; A = 255; w = 128; red s' = 200 255 >> 8 = 199
    EXPECT_EQ(Channel(dst.pixels[0], 16), ((100u * 128) >> 8) + ((199u * 128) >> 8));
    // The tint's green is 0, so the source adds nothing to green and the target's 100 is only
    // scaled: (100 * 128) >> 8 = 50.
    EXPECT_EQ(Channel(dst.pixels[0], 8), (100u * 128) >> 8);

    // The target is opaque grey 100 and the additive source is 200 at alpha 128.
    MemoryImage additive = Filled(1, 1, 0x80C8C8C8);
    dst = Filled(1, 1, 0xFF646464);
    dst.PaintImage(&additive, 0, 0, Rect(0, 0, 1, 1), Color::White, BlendAdditive);
    // Source has partial alpha: s' = (200 128) >> 8 = 100
    EXPECT_EQ(dst.pixels[0], 0xFFC8C8C8u);
    // A second pass adds another 100 to 200, and each channel clamps at 255 instead of wrapping.
    dst.PaintImage(&additive, 0, 0, Rect(0, 0, 1, 1), Color::White, BlendAdditive);
    EXPECT_EQ(dst.pixels[0], 0xFFFFFFFFu) << "saturates";

    MemoryImage opaque = Filled(1, 1, 0xFF101010);
    // Target alpha 0x40 with a black colour. Additive draws change only the colour channels.
    dst = Filled(1, 1, 0x40000000);
    dst.PaintImage(&opaque, 0, 0, Rect(0, 0, 1, 1), Color(255, 0, 0, 255), BlendAdditive);
    EXPECT_EQ(dst.pixels[0], 0x400F0000u) << "target alpha kept, (16 255) >> 8 added";

    // A tint scales the source before its alpha does: white at alpha 255 in
    // an image with partial alpha, tinted (2, 2, 2): (255 2) >> 8 = 1, then
    // (1 255) >> 8 = 0; alpha first would give 1.
    MemoryImage partial = FromPixels(2, 1, {0xFFFFFFFF, 0x80FFFFFF});
    // One half-transparent pixel marks the whole image as having alpha. The opaque pixel drawn
    // below therefore still goes through the alpha multiply.
    ASSERT_TRUE(partial.HasAlpha);
    dst = Filled(1, 1, 0xFF000000);
    // Only the first, opaque pixel is drawn.
    dst.PaintImage(&partial, 0, 0, Rect(0, 0, 1, 1), Color(2, 2, 2), BlendAdditive);
    EXPECT_EQ(dst.pixels[0], 0xFF000000u);
}

TEST(SoftwareBlit, BlitsAreClippedToBothImages) {
    // A blue 4 by 4 source goes into a 3 by 3 black target. The three draws test clipping at the
    // target's left edge, a source rectangle that runs past the source, and a position wholly
    // outside.
    MemoryImage src = Filled(4, 4, 0xFF0000FF);
    MemoryImage dst = Filled(3, 3, 0xFF000000);
    // Placed at x -2, y 1, only source columns 2 and 3 and rows 0 and 1 fall inside. They cover
    // target pixels 3, 4, 6 and 7.
    dst.PaintImage(&src, -2, 1, Rect(0, 0, 4, 4), Color::White, BlendNormal);
    // The source rectangle starting at (3, 3) is cut to the single source pixel there, which is
    // drawn at target (0, 0).
    dst.PaintImage(&src, 0, 0, Rect(3, 3, 10, 10), Color::White, BlendNormal);
    // This position lies entirely outside the target, so nothing is drawn.
    dst.PaintImage(&src, 100, -100, Rect(0, 0, 4, 4), Color::White, BlendNormal);
    std::vector<uint32_t> want = {0xFF0000FF, 0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF,
                                  0xFF000000, 0xFF0000FF, 0xFF0000FF, 0xFF000000};
    EXPECT_EQ(std::vector<uint32_t>(dst.pixels.get(), dst.pixels.get() + 9), want);
    // The word after the nine pixels is the guard. It shows that no clipped draw wrote past the
    // buffer.
    EXPECT_EQ(dst.pixels[9], MemoryImage::kGuardWord);
}

TEST(SoftwareBlit, PaletteSourceDrawsLikeItsPixels) {
    // These are the same four pixels as the first test, with opaque, partial and zero alpha.
    std::vector<uint32_t> px = {0xFF204060, 0x80FF0000, 0x00FFFFFF, 0x4000FF00};
    MemoryImage plain = FromPixels(2, 2, px), paletted = FromPixels(2, 2, px);
    // TryPalette must succeed for the comparison below to exercise the palette path.
    ASSERT_TRUE(paletted.TryPalette());
    for (int mode : {BlendNormal, BlendAdditive}) {
        MemoryImage a = Filled(2, 2, 0xFF808080), b = Filled(2, 2, 0xFF808080);
        // A tint with partial alpha exercises both the tint and the alpha multiplies, in both
        // source forms.
        a.PaintImage(&plain, 0, 0, Rect(0, 0, 2, 2), Color(200, 100, 50, 180), mode);
        b.PaintImage(&paletted, 0, 0, Rect(0, 0, 2, 2), Color(200, 100, 50, 180), mode);
        EXPECT_EQ(std::vector<uint32_t>(a.pixels.get(), a.pixels.get() + 4),
                  std::vector<uint32_t>(b.pixels.get(), b.pixels.get() + 4))
            << mode;
    }
    EXPECT_NE(paletted.palette, nullptr) << "drawing keeps the palette form";
}

TEST(SoftwareBlit, PaintRectBlendsTranslucentColours) {
    MemoryImage dst = Filled(2, 1, 0xFF000000);
    // Pixel 1 is made fully transparent, so one fill exercises both the opaque-target and the
    // transparent-target arithmetic.
    dst.pixels[1] = 0x00000000;
    dst.PaintRect(Rect(0, 0, 2, 1), Color(255, 255, 255, 128), BlendNormal);
    // Opaque pixel: A = 255, w = 128: (255 128 + 0) >> 8 = 127
    EXPECT_EQ(dst.pixels[0], 0xFF7F7F7Fu);
    // Transparent pixel: A = 128, w = 255
    EXPECT_EQ(dst.pixels[1], 0x80FEFEFEu);
    // A rectangle far larger than the image is clipped to it. An opaque colour replaces the pixels
    // exactly.
    dst.PaintRect(Rect(-5, -5, 100, 100), Color(1, 2, 3), BlendNormal);
    EXPECT_EQ(dst.pixels[1], 0xFF010203u);
    // The image holds two pixels, so index 2 is the guard word.
    EXPECT_EQ(dst.pixels[2], MemoryImage::kGuardWord);
    // EraseRect is clipped too. It sets covered pixels to 0, alpha included, and leaves pixel 0
    // alone.
    dst.EraseRect(Rect(1, 0, 5, 5));
    EXPECT_EQ(dst.pixels[1], 0u);
    EXPECT_EQ(dst.pixels[0], 0xFF010203u);
}

TEST(SoftwareBlit, LinesCoverBothEndPoints) {
    MemoryImage dst = Filled(5, 5, 0xFF000000);
    // A diagonal line from (4, 4) back to (0, 0) covers both end points. Opaque white arrives as
    // 0xFEFEFE because this path weights by 255 and shifts by 8.
    dst.PaintLine(4, 4, 0, 0, Color(255, 255, 255), BlendNormal);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dst.pixels[size_t(i) * 5 + size_t(i)], 0xFFFEFEFEu) << i;
    }
    // The horizontal line along the bottom row reaches exact 0xFF0000, unlike the diagonal.
    dst.PaintLine(0, 4, 4, 4, Color(255, 0, 0), BlendNormal);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dst.pixels[20 + size_t(i)], 0xFFFF0000u) << "straight lines are rects";
    }
    dst.PaintLine(-100, -50, 100, 60, Color(255, 0, 0), BlendAdditive); // clipped, no crash
    // Index 25 is the guard after the 25 pixels.
    EXPECT_EQ(dst.pixels[25], MemoryImage::kGuardWord);
}

// Draws a white line into a 20 x 20 image and the same line, moved by 310, into
// a 640 x 640 image around it: the small image must light exactly the pixels
// the large one lights in that square, and at least one.
template <typename PaintFn>
void ExpectSameLineInSmallAndLarge(PaintFn paint, double x1, double y1, double x2, double y2) {
    // The offset 310 sets the 20 by 20 window in the middle of the 640 by 640 image. For end
    // points within 310 of the window, the large image holds the whole line unclipped.
    MemoryImage small = Filled(20, 20, 0xFF000000);
    MemoryImage large = Filled(640, 640, 0xFF000000);
    (small.*paint)(x1, y1, x2, y2, Color(255, 255, 255), BlendNormal);
    (large.*paint)(x1 + 310, y1 + 310, x2 + 310, y2 + 310, Color(255, 255, 255), BlendNormal);
    int lit = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            uint32_t a = small.pixels[size_t(y) * 20 + size_t(x)];
            uint32_t b = large.pixels[size_t(y + 310) * 640 + size_t(x + 310)];
            // ASSERT leaves the helper at the first differing pixel. The message names the case by
            // its x1 and gives the pixel position.
            ASSERT_EQ(a, b) << x1 << " " << x << "," << y;
            // Any pixel that is no longer black counts as lit.
            lit += a != 0xFF000000u;
        }
    }
    EXPECT_GT(lit, 0) << x1;
}

TEST(SoftwareBlit, LinesStartingFarOutsideFollowTheSamePixels) {
    // A line drawn into a small image covers exactly the pixels that the same
    // line covers in a large image around it.
    struct Case {
        double x1, y1, x2, y2;
    };
    // Each case starts or ends about 300 pixels outside the small image and crosses it in a
    // different direction.
    const Case cases[] = {
        {-300, -140, 320, 170}, {25, -290, -3, 300}, {310, 15, -290, 2}, {7, 300, 9, -300}};
    for (const Case& c : cases) {
        ExpectSameLineInSmallAndLarge(&MemoryImage::PaintLine, c.x1, c.y1, c.x2, c.y2);
    }
}

TEST(SoftwareBlit, CoveredSpansAndSmoothLinesBlendByCoverage) {
    MemoryImage dst = Filled(4, 2, 0xFF000000);
    // Coverage for the one row of four pixels: none, minimal, about half and full.
    const uint8_t coverage[4] = {0, 1, 127, 255};
    Span span{0, 0, 4};
    dst.PaintSpansCovered(&span, 1, Color(255, 255, 255, 128), BlendNormal, coverage, 0, 0, 4, 1);
    // k = 128 (coverage + 1): below 256 for coverage 0 and 1 is left alone.
    EXPECT_EQ(dst.pixels[0], 0xFF000000u);
    EXPECT_EQ(dst.pixels[1], 0xFF000000u);
    // With colour alpha 128, coverage 127 gives an effective alpha of 64, and (255 * 64) >> 8 = 63
    // = 0x3F. Full coverage gives alpha 128 and 0x7F.
    EXPECT_EQ(dst.pixels[2], 0xFF3F3F3Fu) << "alpha 64";
    EXPECT_EQ(dst.pixels[3], 0xFF7F7F7Fu) << "alpha 128";
    EXPECT_EQ(dst.pixels[4], 0xFF000000u) << "rows outside the coverage stay";

    MemoryImage line = Filled(6, 3, 0xFF000000);
    // In additive mode PaintLineSmooth leaves all 18 pixels black.
    line.PaintLineSmooth(0, 1, 5, 1, Color(255, 255, 255), BlendAdditive);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(line.pixels[size_t(i)], 0xFF000000u) << "additive smooth lines draw nothing";
    }
    // A horizontal smooth line on a whole-number y lights only row 1, at full white, and leaves
    // row 2 alone.
    line.PaintLineSmooth(0, 1, 5, 1, Color(255, 255, 255), BlendNormal);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(line.pixels[size_t(6 + x)], 0xFFFFFFFFu) << x;
        EXPECT_EQ(line.pixels[size_t(12 + x)], 0xFF000000u) << x;
    }
}

TEST(SoftwareBlit, SmoothLinesAreClippedBeforeTheirPositionsAreConverted) {
    // Near the image: the clipped line lights exactly the pixels the whole
    // line lights in a large image around it.
    struct Near {
        double x1, y1, x2, y2;
    };
    // Fractional end points lie several hundred pixels outside, plus a horizontal line at y 9.5
    // that spans 1000 pixels.
    const Near nearCases[] = {{-300.25, -140.5, 320, 170.75},
                              {25.5, -290, -3.25, 300},
                              {310, 15.5, -290, 2.25},
                              {7.75, 300, 9.5, -300},
                              {-500, 9.5, 500, 9.5}};
    for (const Near& c : nearCases) {
        ExpectSameLineInSmallAndLarge(&MemoryImage::PaintLineSmooth, c.x1, c.y1, c.x2, c.y2);
    }

    // Far outside the range of int: the visible part is still drawn, and
    // lines that miss the image draw nothing.
    struct Far {
        const char* what;
        double x1, y1, x2, y2;
        std::vector<int> lit; // pixel indices of a 12 x 12 image
    };
    // The lit indices are row * 12 + column. They give row 5, columns 0 to 3; the diagonal (0, 0),
    // (1, 1), (2, 2); and column 4, rows 9 to 11. The last case lies far below the image and
    // lights nothing.
    const Far farCases[] = {
        {"from far left", -1.0e10, 5, 3, 5, {60, 61, 62, 63}},
        {"diagonal from far above", -1.0e10, -1.0e10, 2, 2, {0, 13, 26}},
        {"to far below", 4, 9, 4, 1.0e12, {112, 124, 136}},
        {"far off, beside the image", -3.37788e+22, 1.0e30, 5.0e22, 1.0e30, {}},
    };
    for (const Far& c : farCases) {
        MemoryImage dst = Filled(12, 12, 0xFF000000);
        dst.PaintLineSmooth(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255), BlendNormal);
        for (int i = 0; i < 144; ++i) {
            bool expected = std::find(c.lit.begin(), c.lit.end(), i) != c.lit.end();
            EXPECT_EQ(dst.pixels[size_t(i)], expected ? 0xFFFFFFFFu : 0xFF000000u)
                << c.what << " pixel " << i;
        }
        // Index 144 is the guard word after the 144 pixels.
        EXPECT_EQ(dst.pixels[144], MemoryImage::kGuardWord) << c.what;
    }
    // Positions so large that a double cannot place them within the image
    // draw wherever rounding puts them, but stay inside it (the sanitizer
    // builds check that nothing overflows on the way).
    MemoryImage dst = Filled(12, 12, 0xFF000000);
    // These end points lie near the limits of double, including values close to its largest finite
    // value. Only the guard word is checked.
    dst.PaintLineSmooth(-1.0e300, -1.0e300, 1.0e300, 1.0e300, Color::White, BlendNormal);
    dst.PaintLineSmooth(-1.7e308, 3, 1.7e308, 3, Color::White, BlendNormal);
    dst.PaintLineSmooth(3, -1.0e308, 2, 1.0e308, Color::White, BlendNormal);
    EXPECT_EQ(dst.pixels[144], MemoryImage::kGuardWord);
}

TEST(SoftwareBlit, NearestScalingSamplesInsideTheSourceRectangle) {
    // Column 3 is a trap: a sample one past the rectangle would show red.
    MemoryImage src = FromPixels(4, 1, {0xFF000001, 0xFF000002, 0xFF000003, 0xFFFF0000});
    MemoryImage dst = Filled(7, 1, 0xFF000000);
    // Three source columns are stretched over seven target pixels. Pixel i samples column i * 3 /
    // 7, which gives columns 0, 0, 0, 1, 1, 2, 2 and values 1, 1, 1, 2, 2, 3, 3.
    dst.PaintImageScaled(&src, Rect(0, 0, 7, 1), Rect(0, 0, 3, 1), Rect(0, 0, 7, 1), Color::White,
                         BlendNormal, true);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NE(dst.pixels[size_t(i)], 0xFFFF0000u) << i;
        EXPECT_EQ(dst.pixels[size_t(i)], 0xFF000000u + uint32_t(i * 3 / 7 + 1)) << i;
    }
    // Clipped on the left: samples shift with the cut.
    MemoryImage clipped = Filled(7, 1, 0xFF000000);
    // The destination starts at x -3 with width 6, so target pixel 0 is destination offset 3: 3 *
    // 3 / 6 = 1, giving value 2. Pixel 2 is offset 5, column 2, value 3. Pixel 3 lies past the
    // destination and stays black.
    clipped.PaintImageScaled(&src, Rect(-3, 0, 6, 1), Rect(0, 0, 3, 1), Rect(0, 0, 7, 1),
                             Color::White, BlendNormal, true);
    EXPECT_EQ(clipped.pixels[0], 0xFF000002u);
    EXPECT_EQ(clipped.pixels[2], 0xFF000003u);
    EXPECT_EQ(clipped.pixels[3], 0xFF000000u);
}

TEST(SoftwareBlit, TintedScalingDrawsNothingWhenQuickAndUntintedOtherwise) {
    MemoryImage src = Filled(2, 2, 0xFF808080);
    MemoryImage quick = Filled(4, 4, 0xFF000000), smooth = Filled(4, 4, 0xFF000000);
    Color tint(255, 0, 0, 255);
    // The last argument selects the quick path. With a tint, the quick path draws nothing, while
    // the other path draws the grey source as if the tint were white.
    quick.PaintImageScaled(&src, Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), tint,
                           BlendNormal, true);
    smooth.PaintImageScaled(&src, Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), tint,
                            BlendNormal, false);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(quick.pixels[size_t(i)], 0xFF000000u) << i;
        EXPECT_EQ(smooth.pixels[size_t(i)], 0xFF808080u) << i;
    }
}

TEST(SoftwareBlit, ResamplerKeepsFlatColoursAndAveragesWhenShrinking) {
    struct Case {
        const char* name;
        int srcW, dstW;
    };
    const Case cases[] = {{"grow", 3, 10}, {"shrink", 10, 3}, {"same", 5, 5}, {"to one", 7, 1}};
    for (const Case& c : cases) {
        // A single flat colour must come through unchanged whether the image grows, shrinks, keeps
        // its size or collapses to one pixel.
        MemoryImage src = Filled(c.srcW, c.srcW, 0xFFC86432);
        MemoryImage dst = Filled(c.dstW, c.dstW, 0xFF000000);
        dst.PaintImageScaled(&src, Rect(0, 0, c.dstW, c.dstW), Rect(0, 0, c.srcW, c.srcW),
                             Rect(0, 0, c.dstW, c.dstW), Color::White, BlendNormal, false);
        for (int i = 0; i < c.dstW * c.dstW; ++i) {
            ASSERT_EQ(dst.pixels[size_t(i)], 0xFFC86432u) << c.name << " " << i;
        }
    }
    // Two columns black and white shrink to one grey pixel.
    MemoryImage stripes = FromPixels(2, 1, {0xFF000000, 0xFFFFFFFF});
    MemoryImage one = Filled(1, 1, 0xFF000000);
    // One target pixel made from source pixels 0 and 255 should be their mean, within one step.
    one.PaintImageScaled(&stripes, Rect(0, 0, 1, 1), Rect(0, 0, 2, 1), Rect(0, 0, 1, 1),
                         Color::White, BlendNormal, false);
    EXPECT_NEAR(double(Channel(one.pixels[0], 8)), 128.0, 1.0);
}

TEST(SoftwareBlit, SubpixelAndMatrixBlitsCopyExactlyAtWholePositions) {
    std::vector<uint32_t> px;
    for (int i = 0; i < 16; ++i) {
        // Each opaque pixel gets distinct channel values from its index.
        px.push_back(0xFF000000u | uint32_t(i * 0x0F0B07));
    }
    // Pixel 5 (column 1, row 1) is half-transparent magenta, the one pixel that needs blending.
    px[5] = 0x80FF00FF;
    MemoryImage src = FromPixels(4, 4, px);
    MemoryImage viaPut = Filled(8, 8, 0xFF202020);
    // This is the reference: a plain integer blit with its top-left at (2, 3).
    viaPut.PaintImage(&src, 2, 3, Rect(0, 0, 4, 4), Color::White, BlendNormal);
    MemoryImage viaSubpixel = Filled(8, 8, 0xFF202020);
    viaSubpixel.PaintImageSubpixel(&src, 2.0f, 3.0f, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8),
                                   Color::White, BlendNormal);
    MemoryImage viaMatrix = Filled(8, 8, 0xFF202020);
    // Forces the target's alpha flags off before the matrix blit.
    viaMatrix.ForceAlphaFlags(false, false);
    // With an identity matrix the position is the image centre. (4, 5) is the top-left (2, 3) plus
    // half of 4 by 4.
    viaMatrix.PaintImageByMatrix(&src, 4.0f, 5.0f, Matrix3x3(), Rect(0, 0, 8, 8), Color::White,
                                 BlendNormal, Rect(0, 0, 4, 4), true);
    for (int i = 0; i < 64; ++i) {
        // Index 35 is target row 4, column 3, where source pixel 5 lands after the offset (2, 3).
        if (i == 3 * 8 + 2 + 8 + 1) {
            continue; // the partial pixel follows its own arithmetic in the rotated path
        }
        EXPECT_EQ(viaSubpixel.pixels[size_t(i)], viaPut.pixels[size_t(i)]) << i;
        EXPECT_EQ(viaMatrix.pixels[size_t(i)], viaPut.pixels[size_t(i)]) << i;
    }
    EXPECT_EQ(viaMatrix.pixels[size_t(3 * 8 + 2 + 8 + 1)], viaPut.pixels[size_t(3 * 8 + 11)]);
}

TEST(SoftwareBlit, RotatedBlitTurnsAboutTheCentre) {
    // A 3 x 1 bar turned by 90 degrees about its middle pixel stands upright.
    MemoryImage src = FromPixels(3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    MemoryImage dst = Filled(5, 5, 0xFF000000);
    // The bar's top-left goes to (1, 2), and it turns by pi / 2 about source point (1.5, 0.5).
    // That point is the centre of the middle pixel, which lands on target (2, 2).
    dst.PaintImageRotated(&src, 1.0f, 2.0f, Rect(0, 0, 3, 1), Rect(0, 0, 5, 5), Color::White,
                          BlendNormal, 3.14159265358979 / 2, 1.5f, 0.5f);
    EXPECT_EQ(dst.pixels[2 * 5 + 2], 0xFF00FF00u);
    // OR-ing the two pixels accepts either turning direction. The result is 0xFFFF00FF only if one
    // end is red and the other blue.
    EXPECT_EQ(dst.pixels[1 * 5 + 2] | dst.pixels[3 * 5 + 2], 0xFFFF00FFu)
        << "the two ends lie above and below the middle";
    EXPECT_EQ(dst.pixels[2 * 5 + 1], 0xFF000000u);
    EXPECT_EQ(dst.pixels[2 * 5 + 3], 0xFF000000u);
}

TEST(SoftwareBlit, TrianglesOutsideTheTargetAndHostileValuesDrawNothing) {
    MemoryImage src = Filled(2, 2, 0xFFFFFFFF);
    MemoryImage dst = Filled(4, 4, 0xFF000000);
    const float inf = std::numeric_limits<float>::infinity();
    // The first triangle lies wholly at negative coordinates. The second has an infinite x and a y
    // of 1e30.
    TriVertex tris[6] = {{-100, -100, 0, 0, 0}, {-50, -100, 1, 0, 0}, {-100, -50, 0, 1, 0},
                         {0, 0, 0, 0, 0},       {inf, 0, 1, 0, 0},    {0, 1e30f, 0, 1, 0}};
    dst.PaintImageTriangles(&src, tris, 2, Rect(0, 0, 4, 4), Color::White, BlendNormal, 0, 0,
                            false);
    // This rotated blit is placed at a NaN x.
    dst.PaintImageRotated(&src, std::nanf(""), 0, Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Color::White,
                          BlendNormal, 1.0, 0, 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(dst.pixels[size_t(i)], 0xFF000000u) << i;
    }
}

TEST(SoftwareBlit, MirroredAndThreeDimensionalDrawsIntoSoftwareImagesDrawNothing) {
    MemoryImage src = Filled(2, 2, 0xFFFFFFFF);
    MemoryImage dst = Filled(2, 2, 0xFF000000);
    // Neither the mirrored call nor the 3D strip call changes a pixel of a MemoryImage target.
    dst.PaintImageFlipped(&src, 0, 0, Rect(0, 0, 2, 2), Color::White, BlendNormal);
    Vertex3D v[3] = {};
    dst.PaintStrip3D(&src, v, 1, Rect(0, 0, 2, 2), Color::White, BlendNormal, 0, 0, false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dst.pixels[size_t(i)], 0xFF000000u);
    }
}

} // namespace
} // namespace Tovo
