#include "graphics/fonts/FontLoader.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/fonts/SysFont.h"

#include "FontTestSupport.h"

#include <gtest/gtest.h>

namespace Tovo {
namespace {

class FontLoaderTest : public FontTest::FontFixture {};

TEST_F(FontLoaderTest, SystemFonts) {
    FontRequest request;
    request.path = "!sys:Arial Unicode MS";
    auto missingSize = LoadFontResource(request, {});
    EXPECT_FALSE(missingSize.Ok());
    EXPECT_EQ(missingSize.error, "SysFont needs point size");

    request.pointSize = 12;
    request.shadow = true;
    request.bold = true;
    request.simulateBold = true;
    auto loaded = LoadFontResource(request, {});
    ASSERT_TRUE(loaded.Ok()) << loaded.error;
    auto* font = dynamic_cast<SysFont*>(loaded.font.get());
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsValid());
    EXPECT_TRUE(font->shadow);
    EXPECT_TRUE(font->simulatedBold);
    EXPECT_TRUE(IsSystemFontPath(request.path));
}

TEST_F(FontLoaderTest, ReferencesCopyAnotherFont) {
    FontRequest sys;
    sys.path = "!sys:Sans";
    sys.pointSize = 9;
    auto original = LoadFontResource(sys, {});
    ASSERT_TRUE(original.Ok());

    FontRequest ref;
    ref.path = "!ref:FONT_SMALL";
    std::string askedFor;
    auto finder = [&](const std::string& id) -> Font* {
        askedFor = id;
        return id == "FONT_SMALL" ? original.font.get() : nullptr;
    };
    auto copy = LoadFontResource(ref, finder);
    ASSERT_TRUE(copy.Ok());
    EXPECT_EQ(askedFor, "FONT_SMALL");
    EXPECT_NE(copy.font.get(), original.font.get());
    EXPECT_EQ(copy.font->TextWidth("Copy"), original.font->TextWidth("Copy"));

    ref.path = "!ref:FONT_NONE";
    auto missing = LoadFontResource(ref, finder);
    EXPECT_FALSE(missing.Ok());
    EXPECT_EQ(missing.error, "Ref font not found: FONT_NONE");
}

TEST_F(FontLoaderTest, DescriptorFontsWithTags) {
    AddImage("g.png", 20, 10);
    FontRequest request;
    request.path = WriteFile(
        "f.txt", "CreateLayer Face; LayerSetImage Face 'g.png'; LayerSetCharWidths Face ('A') (5);"
                 "CreateLayerFrom Wide Face; LayerRequireTags Wide ('WIDE' 'SHINY');"
                 "LayerSetCharWidths Wide ('A') (9);");
    request.tags = " wide,\tshiny\r\n";
    auto loaded = LoadFontResource(request, {});
    ASSERT_TRUE(loaded.Ok()) << loaded.error;
    auto* font = dynamic_cast<ImageFont*>(loaded.font.get());
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->TagEnabled("WIDE"));
    EXPECT_TRUE(font->TagEnabled("SHINY"));
    EXPECT_EQ(font->GlyphWidth('A'), 9);

    request.path = WriteFile("bad.txt", "CreateLayer Face; Nonsense;");
    auto failed = LoadFontResource(request, {});
    EXPECT_FALSE(failed.Ok());
    EXPECT_EQ(failed.error, "Failed to load font: " + request.path);
    EXPECT_EQ(failed.font, nullptr);

    request.path = (folder_ / "absent.txt").string();
    EXPECT_EQ(LoadFontResource(request, {}).error, "Failed to load font: " + request.path);
}

TEST_F(FontLoaderTest, ImageFontWithMissingImage) {
    FontRequest request;
    request.path = WriteFile("w.dat", "3 8 A 4");
    request.imagePath = (folder_ / "missing.png").string();
    auto result = LoadFontResource(request, {});
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.error, "Failed to load image: " + request.imagePath);
}

} // namespace
} // namespace Tovo
