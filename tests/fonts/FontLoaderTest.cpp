/*
 * Tests LoadFontResource, which turns a FontRequest into a loaded font or an error string. A
 * "!sys:" path makes a SysFont and needs a point size. A "!ref:" path asks the finder callback for
 * an existing font by id and returns a separate copy of it. Other paths load a descriptor file
 * into an ImageFont with the request's tags turned on, or load a widths file together with an
 * image. The last test checks ownership: a copy of an image-and-widths font keeps the glyph image
 * alive after the original result is dropped.
 */
#include "graphics/fonts/FontLoader.h"
#include "graphics/Graphics.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/fonts/SysFont.h"
#include "resources/ImageLoader.h"

#include "FontTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Tovo {
namespace {

class FontLoaderTest : public FontTest::FontFixture {};

TEST_F(FontLoaderTest, SystemFonts) {
    FontRequest request;
    request.path = "!sys:Arial Unicode MS";
    // An empty finder is enough because a system path never looks up another font; without
    // pointSize the load fails before any font is made.
    auto missingSize = LoadFontResource(request, {});
    EXPECT_FALSE(missingSize.Ok());
    EXPECT_EQ(missingSize.error, "SysFont needs point size");

    request.pointSize = 12;
    request.shadow = true;
    request.bold = true;
    request.simulateBold = true;
    auto loaded = LoadFontResource(request, {});
    ASSERT_TRUE(loaded.Ok()) << loaded.error;
    // The dynamic_cast checks that the "!sys:" prefix chose the system-font kind.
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
    // The finder records the id it receives, which shows the "!ref:" prefix is removed before
    // lookup. Unknown ids return null, and the loader turns that into the error checked below.
    auto finder = [&](const std::string& id) -> Font* {
        askedFor = id;
        return id == "FONT_SMALL" ? original.font.get() : nullptr;
    };
    auto copy = LoadFontResource(ref, finder);
    ASSERT_TRUE(copy.Ok());
    EXPECT_EQ(askedFor, "FONT_SMALL");
    // The copy is a distinct object, yet it measures text the same as the original.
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
    // These tags mix case, spaces, a comma, a tab and a line end; the checks below expect WIDE and
    // SHINY both enabled.
    request.tags = " wide,\tshiny\r\n";
    auto loaded = LoadFontResource(request, {});
    ASSERT_TRUE(loaded.Ok()) << loaded.error;
    auto* font = dynamic_cast<ImageFont*>(loaded.font.get());
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->TagEnabled("WIDE"));
    EXPECT_TRUE(font->TagEnabled("SHINY"));
    // The width of 9 comes from the Wide layer, which applies only because both of its required
    // tags are on; Face alone gives 5.
    EXPECT_EQ(font->GlyphWidth('A'), 9);

    // An unknown command fails the whole load; the result carries no font and an error that names
    // the descriptor path.
    request.path = WriteFile("bad.txt", "CreateLayer Face; Nonsense;");
    auto failed = LoadFontResource(request, {});
    EXPECT_FALSE(failed.Ok());
    EXPECT_EQ(failed.error, "Failed to load font: " + request.path);
    EXPECT_EQ(failed.font, nullptr);

    // A descriptor file that does not exist gives the same message as a bad one.
    request.path = (folder_ / "absent.txt").string();
    EXPECT_EQ(LoadFontResource(request, {}).error, "Failed to load font: " + request.path);
}

// Records which images are destroyed.
struct DestroyedImages : ImageHost {
    // Replaces the global image host for its lifetime and restores the replaced one on
    // destruction. It is declared before the loads so that every image destroyed later in the test
    // is recorded.
    DestroyedImages() : previous(GetImageHost()) { SetImageHost(this); }
    ~DestroyedImages() override { SetImageHost(previous); }
    void ImageDestroyed(MemoryImage* image) override { destroyed.push_back(image); }
    bool Destroyed(const Image* image) const {
        return std::find(destroyed.begin(), destroyed.end(), image) != destroyed.end();
    }
    ImageHost* previous;
    std::vector<const Image*> destroyed;
};

TEST_F(FontLoaderTest, ACopyOfAnImageAndWidthsFontOutlivesTheOriginal) {
    std::vector<uint32_t> pixels(8 * 8, 0xFFFF0000);
    const std::string imagePath = (folder_ / "glyphs.png").string();
    ASSERT_TRUE(WritePng(imagePath, pixels.data(), 8, 8, 8));
    FontRequest request;
    // Widths file: space width 3, ascent 8, then A and B at 4 pixels each, laid left to right in
    // the image, so B's glyph starts at x 4.
    request.path = WriteFile("w.dat", "3 8 A 4 B 4");
    request.imagePath = imagePath;

    DestroyedImages host;
    auto original = LoadFontResource(request, {});
    ASSERT_TRUE(original.Ok()) << original.error;
    ASSERT_NE(original.image, nullptr);
    FontRequest ref;
    ref.path = "!ref:F";
    auto copy = LoadFontResource(ref, [&](const std::string&) { return original.font.get(); });
    ASSERT_TRUE(copy.Ok());

    const MemoryImage* glyphImage = original.image;
    // Resetting the result drops the original font; the glyph image must survive because the copy
    // still draws from it.
    original = FontLoadResult(); // the original's group is deleted
    EXPECT_FALSE(host.Destroyed(glyphImage));

    FontTest::RecordingImage target(40, 20);
    Graphics g(&target);
    copy.font->RenderText(g, 0, 10, "AB", Color::White, Rect(0, 0, 40, 20));
    ASSERT_EQ(target.blits.size(), 2u);
    EXPECT_EQ(target.blits[0].source, glyphImage);
    // A covers x 0 to 3, so B's source is Rect(4, 0, 4, 8), taking the image's full 8-pixel
    // height.
    EXPECT_EQ(target.blits[1].sourceRect, Rect(4, 0, 4, 8));

    // Dropping the copy, the last user of the image, destroys it.
    copy = FontLoadResult();
    EXPECT_TRUE(host.Destroyed(glyphImage));
}

TEST_F(FontLoaderTest, ImageFontWithMissingImage) {
    FontRequest request;
    request.path = WriteFile("w.dat", "3 8 A 4");
    request.imagePath = (folder_ / "missing.png").string();
    auto result = LoadFontResource(request, {});
    EXPECT_FALSE(result.Ok());
    // When the image fails to load, the error names the image path, not the widths-file path.
    EXPECT_EQ(result.error, "Failed to load image: " + request.imagePath);
}

} // namespace
} // namespace Tovo
