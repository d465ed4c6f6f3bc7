/*
 * Drives font loading end to end through ResourceManager using real files. SetUp writes two PNGs,
 * a layered descriptor, a widths file, a descriptor whose image is absent, and an XML manifest
 * with three groups. Each test parses the manifest, loads one group, and fetches fonts by ids that
 * gain the FONT_ prefix from the SetDefaults element. The "Loading" group holds every font form,
 * while "Broken" and "Dangling" each hold one font that fails, so their error text can be checked.
 */
#include "graphics/Graphics.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/fonts/SysFont.h"
#include "resources/ImageLoader.h"
#include "resources/manager/ResourceManager.h"

#include "FontTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace Tovo {
namespace {

// Every kind of font resource, loaded from a manifest with real files.
class FontManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a folder named after it, so tests do not share files; removing it first
        // clears leftovers from an earlier run.
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  (std::string("tovo_font_manifest_") +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // One 40 x 10 buffer filled with a single value serves both PNGs; the last WritePng
        // argument is the row length in pixels.
        std::vector<uint32_t> pixels(40 * 10, 0xFFFFFFFFu);
        ASSERT_TRUE(WritePng((folder_ / "glyphs.png").string(), pixels.data(), 40, 10, 40));
        ASSERT_TRUE(WritePng((folder_ / "strip.png").string(), pixels.data(), 40, 10, 40));
        // Face maps A to a 10 x 10 cell at x 0 and B to an 8 x 9 cell at x 10. Bold starts as a
        // copy of Face, needs the BOLD tag, and widens only A, to 14.
        Write("font.txt",
              "CreateLayer Face; LayerSetImage Face 'glyphs.png';"
              "LayerSetImageMap Face ('A' 'B') ((0 0 10 10) (10 0 8 9)); LayerSetAscent Face 8;"
              "LayerSetCharWidths Face ('A' 'B') (11 9);"
              "CreateLayerFrom Bold Face; LayerRequireTags Bold ('BOLD');"
              "LayerSetCharWidths Bold ('A') (14);");
        // Widths file: space width 4, ascent 9, A 10 and B 12.
        Write("widths.dat", "4 9\nA 10\nB 12\n");
        Write("bad.txt", "CreateLayer Face; LayerSetImage Face 'absent.png';");
        // SetDefaults sets the folder as the base for relative paths and adds the FONT_ prefix, so
        // GENERAL is registered as FONT_GENERAL. That is why COPY refers to FONT_GENERAL, and why
        // tags="bold" turns on the Bold layer.
        Write("data.xml",
              "<ResourceManifest>\n"
              "<Resources id=\"Loading\">\n"
              "  <SetDefaults path=\"" +
                  folder_.string() +
                  "\" idprefix=\"FONT_\"/>\n"
                  "  <Font id=\"GENERAL\" path=\"font.txt\" tags=\"bold\"/>\n"
                  "  <Font id=\"STRIP\" path=\"widths.dat\" image=\"strip.png\"/>\n"
                  "  <Font id=\"SYS\" path=\"!sys:Arial Unicode MS\" size=\"12\" shadow=\"1\"/>\n"
                  "  <Font id=\"COPY\" path=\"!ref:FONT_GENERAL\"/>\n"
                  "</Resources>\n"
                  "<Resources id=\"Broken\">\n"
                  "  <Font id=\"BAD\" path=\"bad.txt\"/>\n"
                  "</Resources>\n"
                  "<Resources id=\"Dangling\">\n"
                  "  <Font id=\"LOST\" path=\"!ref:FONT_NOWHERE\"/>\n"
                  "</Resources>\n"
                  "</ResourceManifest>\n");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    std::filesystem::path folder_;
};

TEST_F(FontManifestTest, LoadsEveryFontForm) {
    ResourceManager manager(nullptr);
    ASSERT_TRUE(manager.ParseManifest((folder_ / "data.xml").string())) << manager.ErrorText();
    ASSERT_TRUE(manager.LoadGroup("Loading")) << manager.ErrorText();

    auto* general = dynamic_cast<ImageFont*>(manager.GetFontOrThrow("FONT_GENERAL"));
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->TagEnabled("BOLD"));
    // A measures 14 from the Bold layer that the manifest's tag enabled; B keeps Face's 9 because
    // Bold overrides only A.
    EXPECT_EQ(general->TextWidth("AB"), 14 + 9);
    // Both layers draw, from the one image file they name.
    FontTest::RecordingImage target(50, 20);
    Graphics g(&target);
    general->RenderText(g, 0, 10, "A", Color::White, g.ClipRect());
    // One character gives two blits, one for each active layer, and both come from the same loaded
    // image.
    ASSERT_EQ(target.blits.size(), 2u);
    EXPECT_NE(target.blits[0].source, nullptr);
    EXPECT_EQ(target.blits[0].source, target.blits[1].source);

    auto* strip = dynamic_cast<ImageFont*>(manager.GetFontOrThrow("FONT_STRIP"));
    ASSERT_NE(strip, nullptr);
    // 10 for A, 4 for the space and 12 for B; the ascent of 9 is the second number in the widths
    // file.
    EXPECT_EQ(strip->TextWidth("A B"), 10 + 4 + 12);
    EXPECT_EQ(strip->Ascent(), 9);

    auto* sys = dynamic_cast<SysFont*>(manager.GetFontOrThrow("FONT_SYS"));
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(sys->IsValid());
    EXPECT_TRUE(sys->shadow);

    Font* copy = manager.GetFontOrThrow("FONT_COPY");
    ASSERT_NE(copy, nullptr);
    // The "!ref:" font is a separate object that measures the same as the one it names.
    EXPECT_NE(copy, general);
    EXPECT_EQ(copy->TextWidth("AB"), general->TextWidth("AB"));
}

TEST_F(FontManifestTest, FailuresNameTheFont) {
    ResourceManager manager(nullptr);
    ASSERT_TRUE(manager.ParseManifest((folder_ / "data.xml").string()));
    // The group fails, its error names the descriptor rather than the absent image it mentions,
    // and the font is not registered.
    EXPECT_FALSE(manager.LoadGroup("Broken"));
    EXPECT_EQ(manager.ErrorText(), "Failed to load font: " + (folder_ / "bad.txt").string());
    EXPECT_EQ(manager.FindFont("FONT_BAD"), nullptr);

    ResourceManager other(nullptr);
    ASSERT_TRUE(other.ParseManifest((folder_ / "data.xml").string()));
    EXPECT_FALSE(other.LoadGroup("Dangling"));
    // No group defines FONT_NOWHERE, so the reference lookup finds nothing and the group fails
    // with this message.
    EXPECT_EQ(other.ErrorText(), "Ref font not found: FONT_NOWHERE");
}

} // namespace
} // namespace Tovo
