/*
 * Tests SysFont, a text renderer backed by an installed system face. The tests cover its metrics,
 * falling back when the named face is missing, reading text as code page 1251, anti-aliased
 * drawing through a Graphics context or into a separate image, the shadow and simulated-bold
 * styles, and cloning. FindInk scans a MemoryImage for the bounding box of every pixel that
 * differs from a given background colour, and the drawing tests use it to find where ink landed.
 * CreatedImages installs itself as the global ImageHost for its lifetime, so a test can count the
 * images that rendering creates.
 */
#include "graphics/fonts/SysFont.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tovo {
namespace {

// The box starts inverted, with left and top huge and right and bottom at -1, so the first inked
// pixel sets all four edges; a right edge still at -1 means no pixel differed from the background.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int partial = 0; // pixels with coverage strictly between none and full
    int full = 0;
};

InkBox FindInk(MemoryImage& image, uint32_t background) {
    InkBox box;
    const uint32_t* pixels = image.Pixels();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Pixels are row-major with no row padding, so row y starts at y * width; the size_t
            // cast keeps the product out of int arithmetic.
            const uint32_t p = pixels[size_t(y) * image.width + x];
            if (p == background)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

TEST(SysFont, DefaultFaceResolvesToInstalledSansFace) {
    SysFont font(10, "Arial Unicode MS");
    ASSERT_TRUE(font.IsValid());
    EXPECT_FALSE(font.FaceFile().empty());
    // 10 points at 96 dpi is a 13-pixel em.
    EXPECT_GE(font.Ascent(), 10);
    EXPECT_LE(font.Ascent(), 16);
    EXPECT_GT(font.Height(), font.Ascent());
    // Height is exactly ascent plus descent, and line spacing adds no leading on top of it.
    EXPECT_EQ(font.Descent(), font.Height() - font.Ascent());
    EXPECT_EQ(font.LineSpacing(), font.Height());

    SysFont bigger(20, "Arial Unicode MS");
    // The integer threshold is one and a half times the smaller width; for example, a 10-point
    // width of 40 pixels requires the 20-point width to exceed 60.
    EXPECT_GT(bigger.TextWidth("Hello"), font.TextWidth("Hello") * 3 / 2);
    // Widths must add exactly across a split string, so measuring "He" and "llo" separately must
    // not gain or lose pixels at the join.
    EXPECT_EQ(font.TextWidth("He") + font.TextWidth("llo"), font.TextWidth("Hello"));
    EXPECT_EQ(font.TextWidth(""), 0);
}

TEST(SysFont, MissingFaceFallsBackAndBadSizeIsInvalid) {
    SysFont fallback(12, "No Such Face Anywhere");
    EXPECT_TRUE(fallback.IsValid());
    EXPECT_GT(fallback.TextWidth("x"), 0);

    // A size of 0 makes the font invalid, and an invalid font measures 0 and draws nothing.
    SysFont invalid(0, "Arial");
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.TextWidth("abc"), 0);
    MemoryImage target(20, 20);
    Graphics g(&target);
    invalid.RenderText(g, 0, 10, "abc", Color::White, g.ClipRect());
    // The right edge stays -1 only if every pixel still equals 0, so any ink drawn by the invalid
    // font would show up here.
    EXPECT_EQ(FindInk(target, 0).right, -1);
}

TEST(SysFont, TextIsCodePage1251) {
    SysFont font(18, "Arial Unicode MS");
    // 0xDB is the wide Cyrillic YERU and 0xDC the narrow soft sign; read as
    // Latin-1 both would be accented U of the same width.
    EXPECT_GT(font.TextWidth("\xDB"), font.TextWidth("\xDC") + 3);
    // The Cyrillic capital A has the Latin A's shape.
    EXPECT_EQ(font.TextWidth("\xC0"), font.TextWidth("A"));
}

TEST(SysFont, DrawsAntiAliasedTextOnTheBaseline) {
    SysFont font(16, "Arial Unicode MS");
    MemoryImage target(120, 40);
    const uint32_t background = 0xFF000000;
    // The destination is filled with opaque black and marked changed, so the blend works on known
    // pixels and every inked pixel carries only a red component.
    std::fill(target.Pixels(), target.Pixels() + 120 * 40, background);
    target.MarkPixelsChanged();
    Graphics g(&target);
    g.SetCurrentColor(Color(255, 0, 0));
    const int baseline = 30;
    font.RenderText(g, 5, baseline, "HIH", g.CurrentColor(), g.ClipRect());

    const InkBox box = FindInk(target, background);
    // The lowest inked row is the one just above the baseline row, because glyphs are drawn above
    // the y passed to RenderText.
    EXPECT_EQ(box.bottom, baseline - 1) << "capitals stand on the baseline";
    EXPECT_GE(box.top, baseline - font.Ascent());
    EXPECT_GE(box.left, 5);
    EXPECT_LE(box.right, 5 + font.TextWidth("HIH"));

    int partial = 0, full = 0;
    const uint32_t* pixels = target.Pixels();
    for (int i = 0; i < 120 * 40; ++i) {
        const uint32_t p = pixels[i];
        // Red is read from bits 16 to 23, so this mask covers the green and blue bytes, which must
        // stay zero everywhere.
        EXPECT_EQ(p & 0x0000FFFF, 0u) << "only red ink on black";
        const uint32_t red = (p >> 16) & 0xFF;
        // Opaque ink, allowing for the blend's rounding.
        if (red >= 250)
            ++full;
        else if (red > 0)
            ++partial;
    }
    EXPECT_GT(full, 20);
    EXPECT_GT(partial, 0) << "edges are anti-aliased";

    // Text through an "O" has many partly covered pixels.
    std::unique_ptr<MemoryImage> round(font.RenderToImage("O", Color::White));
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->width, font.TextWidth("O"));
    EXPECT_EQ(round->height, font.Height());
    int soft = 0;
    for (int i = 0; i < round->width * round->height; ++i) {
        const uint32_t a = round->Pixels()[i] >> 24;
        soft += a > 0 && a < 255;
    }
    EXPECT_GT(soft, 8);
}

// Counts the images made while it is installed.
struct CreatedImages : ImageHost {
    // The constructor saves the current host before installing itself, and the destructor puts
    // that host back, so each loop iteration below counts from zero and leaves the global host as
    // it found it.
    CreatedImages() : previous(GetImageHost()) { SetImageHost(this); }
    ~CreatedImages() override { SetImageHost(previous); }
    void ImageCreated(MemoryImage*) override { ++created; }
    ImageHost* previous;
    int created = 0;
};

TEST(SysFont, ContextsThatShowNothingDoNotRasterise) {
    SysFont font(16, "Arial Unicode MS");
    ASSERT_TRUE(font.IsValid());
    MemoryImage target(60, 30);
    // One context has no target at all, and the other's clip is narrowed to an area where none of
    // the 60 by 30 target remains visible.
    Graphics measuring(nullptr);
    Graphics clippedAway(&target);
    clippedAway.NarrowClip(100, 100, 10, 10);
    Graphics drawing(&target);
    const struct Case {
        const char* what;
        Graphics* graphics;
        int images;
    } cases[] = {
        {"measuring", &measuring, 0},
        {"clipped to nothing", &clippedAway, 0},
        {"drawing", &drawing, 1},
    };
    for (const Case& c : cases) {
        CreatedImages host;
        font.RenderText(*c.graphics, 2, 20, "Text", Color::White, c.graphics->ClipRect());
        // Only a context with a target and a visible clip rasterises, creating exactly one image
        // per RenderText call.
        EXPECT_EQ(host.created, c.images) << c.what;
    }
}

TEST(SysFont, ShadowBoldAndClone) {
    SysFont plain(16, "Arial Unicode MS");
    SysFont styled(16, "Arial Unicode MS");
    styled.shadow = true;
    styled.simulatedBold = true;
    std::unique_ptr<MemoryImage> a(plain.RenderToImage("l", Color::White));
    std::unique_ptr<MemoryImage> b(styled.RenderToImage("l", Color::White));
    ASSERT_TRUE(a && b);
    // The styled image is two pixels wider and one pixel taller than the plain one.
    EXPECT_EQ(b->width, a->width + 2);
    EXPECT_EQ(b->height, a->height + 1);
    int white = 0, black = 0, plainWhite = 0;
    for (int i = 0; i < b->width * b->height; ++i) {
        const uint32_t p = b->Pixels()[i];
        // Only exact opaque white and opaque black pixels are counted; the plain image's count of
        // white pixels is the baseline for the bold comparison.
        white += p == 0xFFFFFFFF;
        black += p == 0xFF000000;
    }
    for (int i = 0; i < a->width * a->height; ++i)
        plainWhite += a->Pixels()[i] == 0xFFFFFFFF;
    EXPECT_GT(black, 0) << "the shadow shows below and right of the strokes";
    EXPECT_GT(white, plainWhite) << "simulated bold widens the strokes";

    std::unique_ptr<Font> copy(styled.Clone());
    // Clone returns a Font pointer, and the copy must still be a SysFont carrying the style flags
    // and the same metrics.
    auto* sysCopy = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(sysCopy, nullptr);
    EXPECT_TRUE(sysCopy->shadow);
    EXPECT_EQ(copy->Ascent(), styled.Ascent());
    EXPECT_EQ(copy->TextWidth("Clone"), styled.TextWidth("Clone"));

    Graphics measuring(nullptr);
    // This call makes no assertions; it only requires that a styled font rendering into a context
    // with no target returns normally.
    styled.RenderText(measuring, 0, 10, "nothing to draw into", Color::White, measuring.ClipRect());
}

} // namespace
} // namespace Tovo
