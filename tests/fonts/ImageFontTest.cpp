/*
 * Tests ImageFont loaded from a text descriptor. Each test appends commands to a base descriptor
 * that defines one Face layer with A, B and space cut from a 40 x 10 image registered in SetUp.
 * The tests cover metrics, descriptor errors and how they are reported, layer choice by point size
 * and tags, scaling into a rebuilt glyph strip, the order and colours of layer drawing, limits on
 * glyph count and integer size, cloning, and the form made from an image plus a widths file.
 */
#include "graphics/fonts/ImageFont.h"
#include "graphics/Graphics.h"
#include "graphics/fonts/FontData.h"

#include "FontTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace Tovo {
namespace {

using FontTest::RecordingImage;

// A face layer with three glyphs cut from a 40 x 10 image.
const char kBaseDescriptor[] = R"(# test font
SetDefaultPointSize 12;
Define Chars ('A' 'B' ' ');
CreateLayer Face;
LayerSetImage Face 'glyphs.png';
LayerSetImageMap Face Chars ((0 0 10 10) (10 0 8 9) (18 0 0 0));
LayerSetCharWidths Face Chars (11 9 5);
LayerSetAscent Face 8;
)";

class ImageFontTest : public FontTest::FontFixture {
protected:
    // The image is registered before any Load so that LayerSetImage in the base descriptor can
    // resolve it.
    void SetUp() override {
        FontFixture::SetUp();
        AddImage("glyphs.png", 40, 10);
    }

    std::unique_ptr<ImageFont> Load(const std::string& extra) {
        // Each call rewrites font.txt with the base descriptor plus the extra commands.
        return std::make_unique<ImageFont>(WriteFile("font.txt", kBaseDescriptor + extra));
    }
};

TEST_F(ImageFontTest, LoadsLayersAndMeasures) {
    auto font = Load("");
    ASSERT_TRUE(font->IsLoaded()) << font->LoadError();
    EXPECT_EQ(font->CurrentPointSize(), 12);
    EXPECT_EQ(font->DescriptorPointSize(), 12);
    EXPECT_EQ(font->Ascent(), 8);
    // A's 10-pixel cell is taller than B's 9 and the empty space cell.
    EXPECT_EQ(font->Height(), 10) << "computed height: tallest glyph";
    // 11 + 9 + 5 + 11 = 36, with no spacing or kerning in the base descriptor.
    EXPECT_EQ(font->TextWidth("AB A"), 11 + 9 + 5 + 11);
    EXPECT_EQ(font->TextWidth(""), 0);
    ASSERT_FALSE(requestedImages.empty());
    // The image named in the descriptor is looked up beside the descriptor file.
    EXPECT_EQ(std::filesystem::path(requestedImages[0]).parent_path(), folder_)
        << "relative to the descriptor";
    EXPECT_TRUE(reportedErrors.empty());
}

struct DescriptorErrorCase {
    const char* name;
    const char* commands;
    const char* message;
};

class ImageFontErrorTest : public ImageFontTest,
                           public ::testing::WithParamInterface<DescriptorErrorCase> {};

TEST_P(ImageFontErrorTest, FailsWithMessage) {
    const auto& c = GetParam();
    auto font = Load(c.commands);
    EXPECT_FALSE(font->IsLoaded());
    // The stored error contains a CRLF, then the message, then " on Line ".
    EXPECT_NE(font->LoadError().find("\r\n" + std::string(c.message) + " on Line "),
              std::string::npos)
        << font->LoadError();
    // Each failed load reports exactly one error.
    ASSERT_EQ(reportedErrors.size(), 1u);
    EXPECT_EQ(font->TextWidth("AB"), 0) << "a font that failed to load measures nothing";
}

// Each case appends one command that stops loading; the name field becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Commands, ImageFontErrorTest,
    ::testing::Values(
        DescriptorErrorCase{"KerningPairOfThree", "LayerSetKerningPairs Face ('ABA') (1);",
                            "Invalid Paramater Type"},
        DescriptorErrorCase{"KerningListsDiffer", "LayerSetKerningPairs Face ('AB' 'BA') (1);",
                            "List Size Mismatch"},
        DescriptorErrorCase{"WidthsListsDiffer", "LayerSetCharWidths Face ('A' 'B') (1 2 3);",
                            "List Size Mismatch"},
        DescriptorErrorCase{"CharOfTwoLetters", "LayerSetCharWidths Face ('AB') (1);",
                            "Invalid Paramater Type"},
        DescriptorErrorCase{"ImageMapBeforeImage",
                            "CreateLayer Other; LayerSetImageMap Other ('A') ((0 0 1 1));",
                            "Layer image not set"},
        DescriptorErrorCase{"RectangleOutsideImage", "LayerSetImageMap Face ('A') ((35 0 6 10));",
                            "Image rectangle out of bounds"},
        DescriptorErrorCase{"NegativeRectangle", "LayerSetImageMap Face ('A') ((-1 0 6 10));",
                            "Image rectangle out of bounds"},
        DescriptorErrorCase{"UndefinedLayer", "LayerSetSpacing Shadow 1;", "Undefined Layer"},
        DescriptorErrorCase{"UnknownCommand", "LayerSetWobble Face 1;", "Unknown Command"},
        DescriptorErrorCase{"WrongCount", "LayerSetSpacing Face 1 2;",
                            "Invalid Number of Parameters"},
        DescriptorErrorCase{"DrawModeOutOfRange", "LayerSetDrawMode Face 2;",
                            "Invalid Paramater Type"},
        DescriptorErrorCase{"TextAsInteger", "LayerSetSpacing Face 'x';", "Invalid Paramater Type"},
        DescriptorErrorCase{"OffsetNotPair", "LayerSetOffset Face (1 2 3);",
                            "Invalid Paramater Type"},
        DescriptorErrorCase{"MissingImage", "LayerSetImage Face 'none.png';",
                            "Failed to Load Image"},
        DescriptorErrorCase{"Undereferenced", "LayerSetSpacing Face Wide;",
                            "Unable to Dereference \"Wide\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageFontTest, ErrorReportNamesFileLineAndCommand) {
    const std::string path =
        WriteFile("bad.txt", "CreateLayer Face;\n\n  LayerSetKerningPairs Face\n ('AB' 'BA') (1);");
    ImageFont font(path);
    ASSERT_EQ(reportedErrors.size(), 1u);
    EXPECT_EQ(
        reportedErrors[0],
        "Font Descriptor Error in " + path +
            "\r\nList Size Mismatch on Line 3:\r\n\r\nLayerSetKerningPairs Face\n ('AB' 'BA') (1)");
}

TEST_F(ImageFontTest, TakenLayerNameIsReportedButReadingContinues) {
    // "face" clashes with "Face" regardless of case and is reported, but loading goes on. Two
    // layers exist, yet FACE still finds the first one, which receives the spacing of 3.
    auto font = Load("CreateLayer face; LayerSetSpacing Face 3;");
    EXPECT_TRUE(font->IsLoaded());
    ASSERT_EQ(reportedErrors.size(), 1u);
    EXPECT_NE(reportedErrors[0].find("Layer Already Exists"), std::string::npos);
    EXPECT_EQ(font->Data()->layers.size(), 2u);
    EXPECT_EQ(font->Data()->FindLayer("FACE")->spacing, 3) << "the name keeps its first layer";
}

TEST_F(ImageFontTest, RectangleOutOfBoundsKeepsEarlierGlyphs) {
    // B's cell is set before A's cell fails at 39 + 2 > 40, so B keeps the new x of 20 and A keeps
    // its base cell at x 0.
    auto font = Load("LayerSetImageMap Face ('B' 'A') ((20 0 5 5) (39 0 2 2));");
    EXPECT_FALSE(font->IsLoaded());
    const GlyphLayer* face = font->Data()->FindLayer("Face");
    EXPECT_EQ(face->glyphs['B'].x, 20);
    EXPECT_EQ(face->glyphs['A'].x, 0);
}

TEST_F(ImageFontTest, DefinedNameAsSpacingAndKerning) {
    // Wide is defined as 12 and used as the spacing; kerning pairs accept either quote style.
    auto font = Load("Define Wide 12; LayerSetSpacing Face Wide; LayerSetKerningPairs Face ('AB' "
                     "\"BA\") (-3 2);");
    ASSERT_TRUE(font->IsLoaded()) << font->LoadError();
    EXPECT_EQ(font->GlyphWidth('B'), 9);
    // GlyphWidthAfter(c, prev) adds c's width, the spacing and the kerning of the pair
    // prev-then-c: 9 + 12 - 3 for B after A.
    EXPECT_EQ(font->GlyphWidthAfter('B', 'A'), 9 + 12 - 3);
    EXPECT_EQ(font->GlyphWidthAfter('A', 'B'), 11 + 12 + 2);
    EXPECT_EQ(font->GlyphWidthAfter('A', 'A'), 11 + 12);
    // Spacing goes only before the second glyph: 11 + (9 + 12 - 3) = 29.
    EXPECT_EQ(font->TextWidth("AB"), 11 + 9 + 12 - 3);
    // Defined names are found regardless of case, and the value comes back as text.
    EXPECT_EQ(font->DefinedValueText("wide"), "12");
}

TEST_F(ImageFontTest, CharMapAppliesBeforeLookup) {
    // a and b map to A and B before glyph lookup, so both strings measure the same.
    auto font = Load("SetCharMap ('a' 'b') ('A' 'B');");
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->TextWidth("ab"), font->TextWidth("AB"));
}

TEST_F(ImageFontTest, PointRangeChoosesLayers) {
    auto font =
        Load("CreateLayerFrom Small Face; LayerPointRange Small 10 14; LayerSetAscent Small 30;");
    ASSERT_TRUE(font->IsLoaded());
    struct {
        int pointSize;
        int ascent;
    } cases[] = {{12, 30}, {10, 30}, {14, 30}, {16, 8}, {9, 8}};
    for (const auto& c : cases) {
        font->ChangePointSize(c.pointSize);
        EXPECT_EQ(font->Ascent(), c.ascent) << "point size " << c.pointSize;
    }
}

TEST_F(ImageFontTest, TagsEnableAndDisableLayers) {
    // With the bold tag on, Bold applies and Face is excluded, so A's width switches between 11
    // and 20.
    auto font = Load("CreateLayerFrom Bold Face; LayerRequireTags Bold ('bold'); "
                     "LayerSetCharWidths Bold ('A') (20);"
                     "LayerExcludeTags Face ('Bold');");
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->GlyphWidth('A'), 11);
    // Tag names ignore case; EnableTag and DisableTag return true when the state changes and false
    // on a repeat.
    EXPECT_TRUE(font->EnableTag("bold"));
    EXPECT_TRUE(font->TagEnabled("BOLD"));
    EXPECT_FALSE(font->EnableTag("Bold")) << "already enabled";
    EXPECT_EQ(font->GlyphWidth('A'), 20);
    EXPECT_TRUE(font->DisableTag("bold"));
    EXPECT_FALSE(font->TagEnabled("BOLD"));
    EXPECT_EQ(font->GlyphWidth('A'), 11);
    EXPECT_FALSE(font->DisableTag("bold"));
}

TEST_F(ImageFontTest, ScaleTwoDoublesMetricsAndGlyphs) {
    // Adds an A offset of (3, -1), ascent padding 3, a line spacing offset of 1, and a narrower B
    // of 7.
    auto font = Load("LayerSetCharOffsets Face ('A') ((3 -1)); LayerSetAscentPadding Face 3;"
                     "LayerSetLineSpacingOffset Face 1; LayerSetCharWidths Face ('B') (7);");
    ASSERT_TRUE(font->IsLoaded());
    font->ChangeScale(2.0);
    // Widths double: 22 + 14.
    EXPECT_EQ(font->TextWidth("AB"), 2 * 11 + 2 * 7);
    EXPECT_EQ(font->Ascent(), 16);
    // Height is 2 * 10, padding is 2 * 3, and line spacing is 2 * (10 + 1).
    EXPECT_EQ(font->Height(), 20);
    EXPECT_EQ(font->AscentPadding(), 6);
    EXPECT_EQ(font->LineSpacing(), 22);

    RecordingImage target(200, 100);
    Graphics g(&target);
    std::vector<Rect> rects;
    int width = 0;
    font->RenderTextDetailed(g, 10, 50, "AB", Color::White, g.ClipRect(), &rects, &width);
    EXPECT_EQ(width, 36);
    ASSERT_EQ(rects.size(), 2u);
    // A: x = 10 + 2 * 3 and y = 50 - 16 + 2 * (-1), with its 10 x 10 cell doubled. B sits at 10 +
    // 22 with its 8 x 9 cell doubled.
    EXPECT_EQ(rects[0], Rect(10 + 6, 50 - (16 + 2), 20, 20)) << "offset doubled, glyph doubled";
    EXPECT_EQ(rects[1], Rect(10 + 22, 50 - 16, 16, 18));
    ASSERT_EQ(target.blits.size(), 2u);
    EXPECT_NE(target.blits[0].source, images[0].second.get()) << "drawn from a scaled strip";
    // The scaled strip is as wide as the two scaled cells together, 20 + 16; the space cell has no
    // width.
    EXPECT_EQ(target.blits[0].source->width, 20 + 16);
}

TEST_F(ImageFontTest, ScaledStripKeepsColourOrTurnsWhite) {
    // Fills the replacement image with a single translucent colour.
    AddImage("red.png", 40, 10, 0x80FF2000);
    auto font = Load("LayerSetImage Face 'red.png';");
    ASSERT_TRUE(font->IsLoaded());
    for (bool white : {false, true}) {
        font->SetWhiteGlyphs(white);
        font->ChangeScale(1.5);
        RecordingImage target(100, 100);
        Graphics g(&target);
        font->RenderText(g, 0, 20, "A", Color::White, g.ClipRect());
        ASSERT_EQ(target.blits.size(), 1u);
        auto* strip = dynamic_cast<MemoryImage*>(target.blits[0].source);
        ASSERT_NE(strip, nullptr);
        const Rect& r = target.blits[0].sourceRect;
        // A's 10 x 10 cell scaled by 1.5 gives a 15 x 15 cell at the strip's origin.
        EXPECT_EQ(r, Rect(0, 0, 15, 15));
        // The stretch blends onto the transparent strip with weight 255:
        // (255 * 255) >> 8 = 0xFE, (0x20 * 255) >> 8 = 0x1F.
        EXPECT_EQ(strip->PixelAt(r.x + 7, r.y + 7), white ? 0x80FFFFFFu : 0x80FE1F00u);
    }
}

TEST_F(ImageFontTest, ScaledGlyphsAreStretchedLikeAnyImage) {
    // A glyph with a pattern of colours and alphas, enlarged and reduced.
    MemoryImage* sheet = AddImage("pattern.png", 40, 10);
    uint32_t* px = sheet->Pixels();
    // Each pixel gets a different alpha and colour, so any mistake in the stretch shows up.
    for (int i = 0; i < 400; ++i)
        px[i] = uint32_t((i * 37) % 256) << 24 | uint32_t(i * 2654435761u) >> 8;
    sheet->MarkPixelsChanged();
    auto font = Load("LayerSetImage Face 'pattern.png';");
    ASSERT_TRUE(font->IsLoaded());
    for (double scale : {1.7, 0.6}) {
        font->ChangeScale(scale);
        RecordingImage target(100, 100);
        Graphics g(&target);
        font->RenderText(g, 0, 20, "A", Color::White, g.ClipRect());
        ASSERT_EQ(target.blits.size(), 1u);
        auto* strip = dynamic_cast<MemoryImage*>(target.blits[0].source);
        ASSERT_NE(strip, nullptr);
        const Rect r = target.blits[0].sourceRect;

        // The expected glyph is A's 10 x 10 cell stretched by Graphics onto a zeroed image the
        // size of the strip cell; the font's strip must match it pixel for pixel.
        MemoryImage expected(r.width, r.height);
        expected.ZeroPixels();
        Graphics stretch(&expected);
        stretch.PutImageStretched(sheet, Rect(0, 0, r.width, r.height), Rect(0, 0, 10, 10));
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                ASSERT_EQ(strip->PixelAt(r.x + x, r.y + y), expected.PixelAt(x, y))
                    << "scale " << scale << " at " << x << "," << y;
    }
}

TEST_F(ImageFontTest, LayerPointSizeScalesWithFontPointSize) {
    auto font = Load("LayerSetPointSize Face 12;");
    ASSERT_TRUE(font->IsLoaded());
    EXPECT_EQ(font->GlyphWidth('A'), 11);
    font->ChangePointSize(18);
    // The ascent scales the same way: 8 * 18 / 12 = 12.
    EXPECT_EQ(font->GlyphWidth('A'), 16) << "trunc(11 * 18 / 12)";
    EXPECT_EQ(font->Ascent(), 12);
}

TEST_F(ImageFontTest, ShadowLayerDrawnUnderWholeString) {
    // Shadow is a copy of Face drawn first (base order -1), moved by (2, 2) and with its colour
    // multiplied. Face adds to green and uses draw mode 1.
    auto font = Load(
        "CreateLayerFrom Shadow Face; LayerSetBaseOrder Shadow -1; LayerSetOffset Shadow (2 2);"
        "LayerSetColorMult Shadow (0 0 0 0.5); LayerSetColorAdd Face (0 0.125 0 0);"
        "LayerSetDrawMode Face 1;");
    ASSERT_TRUE(font->IsLoaded()) << font->LoadError();
    RecordingImage target(200, 100);
    Graphics g(&target);
    g.SetCurrentColor(Color(100, 200, 50, 255));
    g.SetBlendMode(BlendNormal);
    font->RenderText(g, 5, 20, "ABA", g.CurrentColor(), g.ClipRect());

    // Each layer draws the whole string before the next layer starts, so the three shadow blits
    // come first.
    ASSERT_EQ(target.blits.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        const auto& shadow = target.blits[i];
        // RGB multiplied by 0, and alpha 255 * 0.5 = 127.5, taken as 127.
        EXPECT_EQ(shadow.color, Color(0, 0, 0, 127)) << "shadow " << i;
        EXPECT_EQ(shadow.mode, BlendNormal);
        const auto& face = target.blits[3 + i];
        // Green becomes 200 + 0.125 * 255 = 231.875, taken as 231.
        EXPECT_EQ(face.color, Color(100, 231, 50, 255)) << "face " << i;
        EXPECT_EQ(face.mode, BlendAdditive);
        EXPECT_EQ(shadow.x, face.x + 2);
        EXPECT_EQ(shadow.y, face.y + 2);
    }
    EXPECT_EQ(target.blits[3].x, 5);
    // Face glyphs advance 5, 5 + 11 and 16 + 9.
    EXPECT_EQ(target.blits[4].x, 16);
    EXPECT_EQ(target.blits[5].x, 25);
    // A glyph's top is the baseline minus the ascent.
    EXPECT_EQ(target.blits[3].y, 20 - 8);
    EXPECT_EQ(g.BlendMode(), BlendNormal) << "draw mode restored";
    EXPECT_EQ(g.CurrentColor(), Color(100, 200, 50, 255)) << "colour restored";
    EXPECT_FALSE(g.TintImages()) << "tinting restored";
}

TEST_F(ImageFontTest, FullDrawPoolStopsDrawingAndAdvancing) {
    auto font = Load("");
    // The target is wide enough for all 5000 glyphs, so clipping is not what stops the drawing.
    RecordingImage target(5000 * 11, 100);
    Graphics g(&target);
    int width = 0;
    font->RenderTextDetailed(g, 0, 10, std::string(5000, 'A'), Color::White, g.ClipRect(), nullptr,
                             &width);
    // Drawing stops after 4096 glyphs, and the reported width counts only those.
    EXPECT_EQ(target.blits.size(), 4096u);
    EXPECT_EQ(width, 4096 * 11);
}

TEST_F(ImageFontTest, HugeValuesSaturateInsteadOfWrapping) {
    // A's width and the spacing are both set to the largest 32-bit int.
    auto font =
        Load("LayerSetCharWidths Face ('A') (2147483647); LayerSetSpacing Face 2147483647;");
    ASSERT_TRUE(font->IsLoaded());
    // The sums stop at INT32_MAX instead of wrapping to a negative value.
    EXPECT_EQ(font->GlyphWidthAfter('A', 'A'), INT32_MAX);
    EXPECT_EQ(font->TextWidth("AAA"), INT32_MAX);
    RecordingImage target(100, 100);
    Graphics g(&target);
    int width = 0;
    font->RenderTextDetailed(g, 5, 20, "AAB", Color::White, g.ClipRect(), nullptr, &width);
    // The pen starts at 5 and stops at INT32_MAX, so the advance is INT32_MAX - 5.
    EXPECT_EQ(width, INT32_MAX - 5);
    // The second glyph would start far past the 100-pixel target.
    EXPECT_EQ(target.blits.size(), 1u) << "only the first glyph lies inside the target";
}

TEST_F(ImageFontTest, CloneSharesDataButNotSettings) {
    auto font = Load("CreateLayerFrom Big Face; LayerRequireTags Big ('big'); LayerSetCharWidths "
                     "Big ('A') (30);");
    // The scale is set before cloning, and the copy's 22 = 2 * 11 shows that the scale is carried
    // over.
    font->ChangeScale(2.0);
    std::unique_ptr<Font> copy(font->Clone());
    auto* imageCopy = dynamic_cast<ImageFont*>(copy.get());
    ASSERT_NE(imageCopy, nullptr);
    // Both fonts point to the same descriptor data.
    EXPECT_EQ(imageCopy->Data(), font->Data());
    EXPECT_EQ(copy->GlyphWidth('A'), 22);
    imageCopy->EnableTag("big");
    // Enabling the tag on the copy gives 2 * 30 there, while the original keeps 22.
    EXPECT_EQ(copy->GlyphWidth('A'), 60);
    EXPECT_EQ(font->GlyphWidth('A'), 22);
    font.reset();
    EXPECT_EQ(copy->TextWidth("A"), 60) << "the copy keeps the shared data alive";
}

TEST_F(ImageFontTest, ImageAndWidthsFile) {
    MemoryImage* strip = AddImage("strip.png", 30, 12);
    // Widths file: space width 4, ascent 10, then A 7, b 8 and c 9, laid left to right in the
    // strip.
    const std::string widths = WriteFile("font.dat", "4 10\nA 7\nb 8 c 9\n");
    // The font owns its image; each font here gets its own copy of the strip.
    auto own = [&] { return std::make_unique<MemoryImage>(*strip); };
    auto image = own();
    const MemoryImage* fontImage = image.get();
    ImageFont font(std::move(image), widths);
    ASSERT_TRUE(font.IsLoaded());
    EXPECT_EQ(font.Ascent(), 10);
    // Height is the strip's 12 pixels.
    EXPECT_EQ(font.Height(), 12);
    EXPECT_EQ(font.TextWidth("A b"), 7 + 4 + 8);
    EXPECT_EQ(font.TextWidth("a"), 7) << "lower case falls back to the capital";
    EXPECT_EQ(font.TextWidth("BC"), 8 + 9) << "capitals fall back to lower case";

    RecordingImage target(100, 100);
    Graphics g(&target);
    font.RenderText(g, 0, 10, "bc", Color::White, g.ClipRect());
    ASSERT_EQ(target.blits.size(), 2u);
    // b starts after A's 7 pixels, and c at 7 + 8 = 15; each takes the full strip height.
    EXPECT_EQ(target.blits[0].sourceRect, Rect(7, 0, 8, 12));
    EXPECT_EQ(target.blits[1].sourceRect, Rect(15, 0, 9, 12));
    EXPECT_EQ(target.blits[0].source, fontImage);

    // Two glyphs of 20 need 40 pixels, more than the 30-pixel strip, so loading fails.
    ImageFont tooWide(own(), WriteFile("wide.dat", "4 10\nA 20\nB 20\n"));
    EXPECT_FALSE(tooWide.IsLoaded());
    ImageFont missing(own(), (folder_ / "absent.dat").string());
    EXPECT_FALSE(missing.IsLoaded());
}

} // namespace
} // namespace Tovo
