/*
 * Tests the font builder end to end. A system font file is rasterised with FontBuilder::Build,
 * written as a PNG plus a descriptor in a folder for each test, and then loaded back through
 * ImageFont. The tests compare metrics, advances, kerning, drawn pixels, wrapping, fallback faces
 * and input checks with what the builder recorded. The file compiles only when the builder is
 * available, and tests skip when their font files are not installed.
 */
#ifdef TOVO_HAVE_FONTBUILDER

#include "FontBuilder.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/fonts/FontLoader.h"
#include "graphics/fonts/ImageFont.h"
#include "resources/ImageLoader.h"

#include "FontTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace Tovo {
namespace {

// Every test builds from this face; SetUp skips the test when the file is absent.
const char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kFace))
            GTEST_SKIP() << "DejaVu Sans is not installed";
        // One folder per test: CTest runs the tests of this file in parallel.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps parallel tests apart. Removing the folder first clears files left by
        // an earlier failed run.
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  (std::string("tovo_fontbuilder_") + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Builds the font and writes it; returns the descriptor path.
    std::string BuildFont(const FontBuilder::Options& options, FontBuilder::BuiltFont& built) {
        // Build fills `built`, which the caller compares with the loaded font. The descriptor
        // refers to the image by the name "built.png", the name it was written under in the same
        // folder.
        std::string error;
        EXPECT_TRUE(FontBuilder::Build(options, built, error)) << error;
        const std::string png = (folder_ / "built.png").string();
        EXPECT_TRUE(FontBuilder::WritePng(png, built, error)) << error;
        const std::string descriptor = (folder_ / "built.txt").string();
        // Binary mode keeps the descriptor's line ends exactly as Descriptor produced them.
        std::ofstream(descriptor, std::ios::binary) << FontBuilder::Descriptor(built, "built.png");
        return descriptor;
    }

    std::filesystem::path folder_;
};

TEST_F(FontBuilderTest, BuiltFontLoadsAndMeasuresWhatWasRecorded) {
    FontBuilder::Options options;
    options.fontFile = kFace;
    options.pixelSize = 20;
    FontBuilder::LayerStyle shadow;
    std::string error;
    // A shadow spec with four fields. RejectsBadInput shows that two fields, non-numbers and a
    // fourth field of 2 are refused.
    ASSERT_TRUE(FontBuilder::ParseLayer("shadow:2,2,2,0.5", shadow, error));
    options.layers.push_back(shadow);
    FontBuilder::BuiltFont built;
    ImageFont font(BuildFont(options, built));
    ASSERT_TRUE(font.IsLoaded()) << font.LoadError();
    // Height must equal ascent plus descent, so the loader adds no padding of its own to these
    // figures.
    EXPECT_EQ(font.Ascent(), built.ascent);
    EXPECT_EQ(font.Height(), built.ascent + built.descent);
    EXPECT_EQ(font.DescriptorPointSize(), 20);

    int characters = 0;
    // Walks all 256 single-byte codes. Each code the builder marked present must measure exactly
    // its recorded advance.
    for (int c = 0; c < 256; ++c) {
        if (!built.present[c])
            continue;
        ++characters;
        EXPECT_EQ(font.GlyphWidth(char(c)), built.advance[c]) << "character " << c;
    }
    EXPECT_GT(characters, 180) << "Latin and Cyrillic of code page 1251";
    EXPECT_TRUE(built.present[0xC0] && built.present[0xFF] && built.present[0xA8]);

    ASSERT_FALSE(built.kerning.empty());
    // A two-character string must measure both advances plus the pair's kerning amount, which
    // shows that TextWidth applies kerning between neighbours. ASSERT stops at the first pair that
    // fails.
    for (const auto& [pair, amount] : built.kerning) {
        const std::string text{char(pair.first), char(pair.second)};
        ASSERT_EQ(font.TextWidth(text),
                  built.advance[pair.first] + built.advance[pair.second] + amount)
            << text;
    }
    // Quote and backslash characters, plain punctuation and a Cyrillic word all have to survive
    // the descriptor and measure wider than zero.
    for (const char* text : {"'\"\\", "Hello, World!", "\xCF\xF0\xE8\xE2\xE5\xF2"})
        EXPECT_GT(font.TextWidth(text), 0) << text;
}

TEST_F(FontBuilderTest, DrawsLatinAndCyrillicWords) {
    FontBuilder::Options options;
    options.fontFile = kFace;
    options.pixelSize = 28;
    FontBuilder::LayerStyle shadow, outline;
    std::string error;
    ASSERT_TRUE(FontBuilder::ParseLayer("shadow:3,3,3", shadow, error));
    ASSERT_TRUE(FontBuilder::ParseLayer("outline:1,102040", outline, error));
    options.layers = {shadow, outline};
    FontBuilder::BuiltFont built;
    ImageFont font(BuildFont(options, built));
    ASSERT_TRUE(font.IsLoaded()) << font.LoadError();

    // The background is written straight into the pixels and then marked changed before any
    // drawing. Its blue channel is exactly 0xC0, which the shadow check below relies on.
    MemoryImage target(320, 100);
    std::fill(target.Pixels(), target.Pixels() + 320 * 100, 0xFF5080C0u);
    target.MarkPixelsChanged();
    Graphics g(&target);
    g.SetCurrentColor(Color(255, 230, 120));
    std::vector<Rect> rects;
    int width = 0;
    // The width that RenderTextDetailed reports must agree with TextWidth for the same word.
    font.RenderTextDetailed(g, 10, 40, "Hello", g.CurrentColor(), g.ClipRect(), &rects, &width);
    EXPECT_EQ(width, font.TextWidth("Hello"));
    // "Привет" in code page 1251.
    const std::string cyrillic = "\xCF\xF0\xE8\xE2\xE5\xF2";
    font.RenderText(g, 10, 85, cyrillic, g.CurrentColor(), g.ClipRect());

    // Setting TOVO_FONT_PICTURE writes the rendered target to that path so it can be inspected.
    if (const char* out = std::getenv("TOVO_FONT_PICTURE"))
        WritePng(out, target.Pixels(), target.width, target.height, target.width);

    // Each glyph of a word leaves face-coloured ink inside its own cell.
    auto countFaceInk = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // The face colour, allowing for the blend's rounding.
                const uint32_t p = target.Pixels()[size_t(y) * 320 + x];
                // Reads red from bits 16–23, green from 8–15 and blue from 0–7. A pixel counts as
                // ink when each channel is within 3 of (255, 230, 120), and the bool adds 0 or 1.
                n += std::abs(int((p >> 16) & 0xFF) - 255) <= 3 &&
                     std::abs(int((p >> 8) & 0xFF) - 230) <= 3 &&
                     std::abs(int(p & 0xFF) - 120) <= 3;
            }
        return n;
    };
    // Steps the pen by kerning-aware advances, passing 0 as the previous character for the first
    // letter. Each letter's cell, from the ascent above baseline 85 down to the baseline, must
    // hold more than 5 ink pixels.
    int pen = 10;
    for (size_t i = 0; i < cyrillic.size(); ++i) {
        const int advance = font.GlyphWidthAfter(cyrillic[i], i ? cyrillic[i - 1] : 0);
        EXPECT_GT(countFaceInk(pen, 85 - font.Ascent(), pen + advance, 85), 5) << "letter " << i;
        pen += advance;
    }
    EXPECT_GT(countFaceInk(10, 40 - font.Ascent(), 10 + width, 40), 60);
    // The shadow darkens pixels below and right of the ink, never above it.
    int dark = 0;
    // Rows 40–49 lie below the baseline of "Hello", and the span reaches 4 pixels past its right
    // end. A blue value under the background's 0xC0 means something was drawn there.
    for (int y = 40; y < 50; ++y)
        for (int x = 10; x < 10 + width + 4; ++x)
            dark += ((target.Pixels()[size_t(y) * 320 + x] & 0xFF) < 0xC0);
    EXPECT_GT(dark, 10);
    int aboveText = 0;
    // Everything more than 3 rows above the top of the ascent must still be exactly the
    // background.
    for (int y = 0; y < 40 - font.Ascent() - 3; ++y)
        for (int x = 0; x < 320; ++x)
            aboveText += target.Pixels()[size_t(y) * 320 + x] != 0xFF5080C0u;
    EXPECT_EQ(aboveText, 0);
}

TEST_F(FontBuilderTest, WrappedTextBreaksAtSpacesThatFit) {
    FontBuilder::Options options;
    options.fontFile = kFace;
    options.pixelSize = 16;
    FontBuilder::BuiltFont built;
    ImageFont font(BuildFont(options, built));
    ASSERT_TRUE(font.IsLoaded());

    const std::string text = "one two three four";
    // One pixel more than "one two", so that pair fits on a line exactly and adding " three" does
    // not.
    const int width = font.TextWidth("one two") + 1;
    FontTest::RecordingImage target(200, 200);
    Graphics g(&target);
    g.SetCurrentFont(&font);
    const int lineSpacing = font.LineSpacing();
    const int h = g.PutTextWrapped(Rect(0, 0, width, 0), text);
    // "one two" fits; "three" does not fit beside it, and "three four" is
    // wider than the rectangle: three lines.
    ASSERT_GT(font.TextWidth("three four"), width);
    // Three lines give two line spacings plus a single line's height. A single line measures
    // ascent minus AscentPadding plus descent, as the next check confirms.
    EXPECT_EQ(h, 2 * lineSpacing + font.Ascent() - font.AscentPadding() + font.Descent());
    EXPECT_EQ(g.MeasureTextWrapped(width, text), h);
    EXPECT_EQ(g.MeasureTextWrapped(font.TextWidth(text), text),
              font.Ascent() - font.AscentPadding() + font.Descent());

    // Letters drawn per line (spaces draw nothing), and each line starts at
    // the left edge.
    std::map<int, int> lettersByLine, leftByLine;
    const int firstBaseline = font.Ascent() - font.AscentPadding();
    for (const auto& blit : target.blits) {
        // Adding the ascent to a blit's y and subtracting the first baseline gives roughly a
        // multiple of lineSpacing. Adding half a spacing before dividing rounds to the nearest
        // line: 0 for the first line, 1 for the second.
        const int line = (blit.y + font.Ascent() - firstBaseline + lineSpacing / 2) / lineSpacing;
        ++lettersByLine[line];
        // try_emplace keeps the x of the first blit on each line only.
        leftByLine.try_emplace(line, blit.x);
    }
    // "onetwo" gives 6 letters, "three" 5 and "four" 4.
    EXPECT_EQ(lettersByLine, (std::map<int, int>{{0, 6}, {1, 5}, {2, 4}}));
    for (const auto& [line, left] : leftByLine)
        EXPECT_LE(left, 2) << "line " << line;
}

TEST_F(FontBuilderTest, FallbackFaceFillsMissingCharactersAtTheCapitalHeight) {
    // EB Garamond Bold has no Cyrillic letters; DejaVu Sans gives them.
    const char garamond[] = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Bold.otf";
    if (!std::filesystem::exists(garamond))
        GTEST_SKIP() << "EB Garamond is not installed";
    FontBuilder::Options options;
    options.fontFile = garamond;
    options.pixelSize = 40;
    FontBuilder::BuiltFont alone;
    std::string error;
    ASSERT_TRUE(FontBuilder::Build(options, alone, error)) << error;
    // The check needs 0xCD to be missing from the main face, otherwise the fallback would never be
    // used.
    ASSERT_FALSE(alone.present[0xCD]) << "the test needs a main face without Cyrillic";

    // A fallback file that cannot be opened makes the whole build fail, with "fallback" in the
    // error.
    options.fallbackFiles = {(folder_ / "missing.ttf").string()};
    FontBuilder::BuiltFont built;
    EXPECT_FALSE(FontBuilder::Build(options, built, error));
    EXPECT_NE(error.find("fallback"), std::string::npos);

    options.fallbackFiles = {kFace};
    ImageFont font(BuildFont(options, built));
    ASSERT_TRUE(font.IsLoaded()) << font.LoadError();
    // With the fallback, every code from 0x20 up is present except the two excluded.
    for (int c = 0x20; c < 256; ++c) {
        if (c != 0x7F && c != 0x98) {
            EXPECT_TRUE(built.present[c]) << "character " << c;
        }
    }
    // Latin letters keep the main face; Cyrillic En stands as tall as Latin H.
    EXPECT_EQ(built.advance['H'], alone.advance['H']);
    // Uses the glyphs of the last layer. The fallback Cyrillic En must match the main face's H
    // within one pixel in both height and vertical offset.
    const auto& face = built.layers.back().glyphs;
    EXPECT_NEAR(face[0xCD].height, face['H'].height, 1);
    EXPECT_NEAR(face[0xCD].offsetY, face['H'].offsetY, 1);
    EXPECT_GT(font.GlyphWidth(char(0xCD)), 0);
}

TEST_F(FontBuilderTest, RejectsBadInput) {
    FontBuilder::Options options;
    options.fontFile = (folder_ / "missing.ttf").string();
    options.pixelSize = 20;
    FontBuilder::BuiltFont built;
    std::string error;
    // A missing font file fails with "cannot open font". A pixel size of 2 is also refused.
    EXPECT_FALSE(FontBuilder::Build(options, built, error));
    EXPECT_NE(error.find("cannot open font"), std::string::npos);
    options.fontFile = kFace;
    options.pixelSize = 2;
    EXPECT_FALSE(FontBuilder::Build(options, built, error));

    FontBuilder::LayerStyle layer;
    for (const char* bad : {"shadow:1,2", "shadow:a,b,c", "outline:0", "outline:2,GGHHII", "glow:3",
                            "shadow:1,1,1,2"})
        EXPECT_FALSE(FontBuilder::ParseLayer(bad, layer, error)) << bad;
    // The accepted outline spec shows the second field is read as six hex digits into rgb and the
    // third as opacity.
    EXPECT_TRUE(FontBuilder::ParseLayer("outline:2,FF8000,0.5", layer, error));
    EXPECT_EQ(layer.rgb, 0xFF8000u);
    EXPECT_DOUBLE_EQ(layer.opacity, 0.5);
}

} // namespace
} // namespace Tovo

#endif // TOVO_HAVE_FONTBUILDER
