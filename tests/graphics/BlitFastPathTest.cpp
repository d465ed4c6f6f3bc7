// The software blit's fast paths (alpha runs: opaque runs copied, clear runs
// skipped; four pixels per step for partial and tinted pixels) must give
// exactly the pixels of the per-pixel rule, Blend::PixelOp::Apply, applied to
// every pixel of the clipped rectangle. Sources mix clear, opaque and partial
// runs of every length around the vector width and the run table's cap of
// 255, with colour bits in clear pixels; targets are drawn at offsets that
// clip on every side.

#include "graphics/Blend.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace Tovo {
namespace {

// Runs of clear, opaque and partial pixels, `width` x `height`.
std::vector<uint32_t> RunPixels(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    const int lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 31, 254, 255, 256, 300};
    std::vector<uint32_t> px;
    px.reserve(size_t(width) * size_t(height));
    while (px.size() < size_t(width) * size_t(height)) {
        const int kind = int(rng() % 3);
        const int length = lengths[rng() % std::size(lengths)];
        for (int k = 0; k < length; ++k) {
            uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + rng() % 254;
            // Partial runs touch the ends of their range.
            if (kind == 2 && k % 17 == 0) {
                alpha = (k / 17) % 2 ? 254 : 1;
            }
            px.push_back(alpha << 24 | (rng() & 0xFFFFFF));
        }
    }
    px.resize(size_t(width) * size_t(height));
    return px;
}

MemoryImage Image(int w, int h, const std::vector<uint32_t>& px) {
    MemoryImage img;
    img.ReplacePixels(px.data(), w, h, true);
    return img;
}

// The blit by the per-pixel rule: clipped like PaintImage, every pixel put
// with PixelOp::Apply, reading the target as it changes (a blit onto itself).
void ReferenceBlit(MemoryImage& target, MemoryImage& source, int x, int y, Rect sr,
                   const Color& color, int mode) {
    const Rect inside = sr.Intersection(Rect(0, 0, source.width, source.height));
    x += inside.x - sr.x;
    y += inside.y - sr.y;
    const Rect d = Rect(x, y, inside.width, inside.height)
                       .Intersection(Rect(0, 0, target.width, target.height));
    if (d.IsEmpty()) {
        return;
    }
    const int sx = inside.x + d.x - x, sy = inside.y + d.y - y;
    const Blend::PixelOp op(color, mode, !target.HasAlpha && !target.HasTrans, source.HasAlpha);
    for (int j = 0; j < d.height; ++j) {
        for (int i = 0; i < d.width; ++i) {
            const uint32_t s = source.PixelAt(sx + i, sy + j);
            uint32_t& t = target.Pixels()[size_t(d.y + j) * size_t(target.width) + size_t(d.x + i)];
            t = op.Apply(t, s);
        }
    }
}

std::vector<uint32_t> AllPixels(MemoryImage& img) {
    const uint32_t* p = img.Pixels();
    return std::vector<uint32_t>(p, p + size_t(img.width) * size_t(img.height) + 1);
}

struct Placement {
    int x, y;
    Rect source;
};

// Offsets inside, across every edge and far outside, and source rectangles
// that start inside runs or reach past the image.
std::vector<Placement> Placements(int sw, int sh, int tw, int th) {
    return {
        {3, 2, Rect(0, 0, sw, sh)},       {0, 0, Rect(5, 1, sw - 9, sh - 2)},
        {-7, -3, Rect(0, 0, sw, sh)},     {tw - sw / 2, th - sh / 2, Rect(0, 0, sw, sh)},
        {-sw + 5, 4, Rect(0, 0, sw, sh)}, {11, -2, Rect(-4, -4, sw + 10, sh + 10)},
        {1, 1, Rect(257, 0, 45, sh)},     {tw + 3, 0, Rect(0, 0, sw, sh)},
    };
}

// Draws `source` onto copies of `background` by PaintImage and by the rule
// and compares every pixel.
void ExpectSamePixels(const std::vector<uint32_t>& background, int tw, int th, bool forceOpaque,
                      MemoryImage& source, const Color& color, int mode, const std::string& what) {
    for (const Placement& at : Placements(source.width, source.height, tw, th)) {
        MemoryImage fast = Image(tw, th, background), rule = Image(tw, th, background);
        if (forceOpaque) {
            fast.ForceAlphaFlags(false, false);
            rule.ForceAlphaFlags(false, false);
        }
        fast.PaintImage(&source, at.x, at.y, at.source, color, mode);
        ReferenceBlit(rule, source, at.x, at.y, at.source, color, mode);
        const std::vector<uint32_t> a = AllPixels(fast), b = AllPixels(rule);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i], b[i]) << what << ": pixel " << i % size_t(tw) << "," << i / size_t(tw)
                                  << " drawn at " << at.x << "," << at.y << " from " << at.source.x
                                  << "," << at.source.y;
        }
    }
}

constexpr int SW = 301, SH = 9, TW = 320, TH = 24;

std::vector<uint32_t> OpaqueBackground() {
    std::vector<uint32_t> px = RunPixels(TW, TH, 99);
    for (uint32_t& p : px) {
        p |= 0xFF000000u;
    }
    return px;
}

const Color kTints[] = {
    Color(255, 220, 120),      // a text colour
    Color(10, 200, 255, 180),  // translucent
    Color(255, 255, 255, 254), // white but not opaque
    Color(0, 0, 0, 255),       // black shadow
    Color(255, 255, 255, 1),   // almost clear
    Color(255, 255, 255, 0),   // clear
    Color(300, -1, 128, 511),  // out of range: the low bytes count
};

TEST(BlitFastPath, WhiteOntoOpaqueTargetCopiesSkipsAndBlendsLikeTheRule) {
    MemoryImage source = Image(SW, SH, RunPixels(SW, SH, 1));
    ASSERT_TRUE(source.HasAlpha && source.HasTrans);
    ExpectSamePixels(OpaqueBackground(), TW, TH, false, source, Color::White, BlendNormal, "white");
}

TEST(BlitFastPath, TintedOntoOpaqueTargetIsTheRuleForEveryTint) {
    MemoryImage source = Image(SW, SH, RunPixels(SW, SH, 2));
    for (const Color& tint : kTints) {
        ExpectSamePixels(OpaqueBackground(), TW, TH, false, source, tint, BlendNormal,
                         "tint " + std::to_string(tint.ToPacked()));
    }
}

TEST(BlitFastPath, TargetFlaggedOpaqueKeepsItsPixelsWhereNothingIsDrawn) {
    // The screen's flags say opaque; a pixel that is not keeps its alpha where
    // the tinted weight rounds to 0, and gets 255 elsewhere, as by the rule.
    MemoryImage source = Image(SW, SH, RunPixels(SW, SH, 3));
    const std::vector<uint32_t> background = RunPixels(TW, TH, 4);
    for (const Color& tint : {Color(255, 220, 120), Color(255, 255, 255, 3), Color::White}) {
        ExpectSamePixels(background, TW, TH, true, source, tint, BlendNormal,
                         "forced opaque, tint " + std::to_string(tint.ToPacked()));
    }
}

TEST(BlitFastPath, TargetWithAlphaSkipsOnlyClearRuns) {
    MemoryImage source = Image(SW, SH, RunPixels(SW, SH, 5));
    const std::vector<uint32_t> background = RunPixels(TW, TH, 6);
    for (const Color& tint : {Color::White, Color(255, 220, 120), Color(40, 80, 120, 200)}) {
        ExpectSamePixels(background, TW, TH, false, source, tint, BlendNormal,
                         "target with alpha, tint " + std::to_string(tint.ToPacked()));
    }
}

TEST(BlitFastPath, AdditiveSkipsClearPixelsOnlyWhenAlphaScalesTheColour) {
    // With partial alpha the colour is scaled by alpha, so clear pixels add
    // nothing; without it (clear and opaque pixels only) the colour bits of
    // clear pixels are added too.
    MemoryImage partial = Image(SW, SH, RunPixels(SW, SH, 7));
    std::vector<uint32_t> binary = RunPixels(SW, SH, 8);
    for (uint32_t& p : binary) {
        p = (p >> 24) >= 128 ? p | 0xFF000000u : p & 0x00FFFFFFu;
    }
    MemoryImage hard = Image(SW, SH, binary);
    ASSERT_TRUE(partial.HasAlpha);
    ASSERT_FALSE(hard.HasAlpha);
    ASSERT_TRUE(hard.HasTrans);
    for (const Color& tint : {Color::White, Color(255, 220, 120), Color(2, 2, 2)}) {
        const std::string t = std::to_string(tint.ToPacked());
        ExpectSamePixels(OpaqueBackground(), TW, TH, false, partial, tint, BlendAdditive,
                         "additive partial, tint " + t);
        ExpectSamePixels(OpaqueBackground(), TW, TH, false, hard, tint, BlendAdditive,
                         "additive binary, tint " + t);
    }
    MemoryImage dark = Image(1, 1, {0xFF000000u});
    MemoryImage clear = Image(1, 1, {0x00405060u});
    ASSERT_FALSE(clear.HasAlpha);
    dark.PaintImage(&clear, 0, 0, Rect(0, 0, 1, 1), Color::White, BlendAdditive);
    EXPECT_EQ(dark.pixels[0], 0xFF405060u) << "a clear pixel's colour is added";
}

TEST(BlitFastPath, PaletteSourcesUseTheirRunsToo) {
    std::vector<uint32_t> px = RunPixels(SW, SH, 9);
    // At most 256 colours: the colour bits come from a small set.
    for (size_t i = 0; i < px.size(); ++i) {
        const uint32_t a = px[i] >> 24;
        px[i] = (a == 0     ? 0u
                 : a == 255 ? 255u
                            : 40u + (a % 3) * 90u)
                    << 24 |
                uint32_t(0x102030 * (i % 7));
    }
    MemoryImage source = Image(SW, SH, px);
    ASSERT_TRUE(source.TryPalette());
    ExpectSamePixels(OpaqueBackground(), TW, TH, false, source, Color::White, BlendNormal,
                     "palette white");
    ExpectSamePixels(OpaqueBackground(), TW, TH, false, source, Color(255, 220, 120), BlendNormal,
                     "palette tinted");
    EXPECT_NE(source.palette, nullptr);
}

TEST(BlitFastPath, ABlitOntoItselfReadsWhatItHasWritten) {
    const std::vector<uint32_t> px = RunPixels(TW, TH, 10);
    for (const Color& tint : {Color(255, 220, 120), Color(40, 80, 120, 200)}) {
        MemoryImage fast = Image(TW, TH, px), rule = Image(TW, TH, px);
        fast.PaintImage(&fast, 3, 1, Rect(0, 0, TW, TH), tint, BlendNormal);
        ReferenceBlit(rule, rule, 3, 1, Rect(0, 0, TW, TH), tint, BlendNormal);
        EXPECT_EQ(AllPixels(fast), AllPixels(rule)) << tint.ToPacked();
    }
}

} // namespace
} // namespace Tovo
