/*
 * Renders the demo scene through SceneRender::Session against a data folder built in a temporary
 * directory, then checks chosen pixels and the events that a move and two clicks produce. The
 * fixture compiles the JSON scene sources into the data.dtm and data.dtt pair, writes generated
 * PNGs whose colours the probes expect, builds a bitmap font from DejaVu Sans and writes a
 * one-font manifest, and the test then opens a session on that folder. A second test damages one
 * entry of a generated archive and expects Open to fail with a message naming the scene. Both
 * tests record the working directory before a session exists and restore it once they are done.
 */
#include "SceneRender.h"
#include "../SceneTestUtil.h"
#include "FontBuilder.h"
#include "SceneSources.h"

#include "resources/ImageLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

using namespace Tovo;

namespace {

// The fixture needs this font file; when it is absent, SetUp skips the test instead of failing it.
const char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Calls pixel once per coordinate to fill a row-major w by h buffer, then writes it as a PNG with
// a row stride of w pixels. A failed write fails the test, but ASSERT_TRUE only returns from this
// helper, so SetUp goes on.
void WriteImage(const std::filesystem::path& path, int w, int h,
                const std::function<uint32_t(int, int)>& pixel) {
    // The size_t casts keep the product from overflowing int.
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
        }
    }
    ASSERT_TRUE(WritePng(path.string(), pixels.data(), w, h, w)) << path;
}

// Builds the demo data folder: the archive compiled from the JSON sources in
// tests/scene/data/demo, its images, a font built from DejaVu Sans and a
// manifest that loads the font as FONT_GENERAL.
class SceneRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kFace)) {
            GTEST_SKIP() << "DejaVu Sans is not installed";
        }
        // TOVO_TEST_SOURCE_DIR, when set, overrides the compile-time TOVO_SOURCE_ROOT as the place
        // the demo sources are read from.
        const char* source = std::getenv("TOVO_TEST_SOURCE_DIR");
        if (source == nullptr) {
            source = TOVO_SOURCE_ROOT;
        }
        saved = std::filesystem::current_path();
        // With TOVO_KEEP_SCENE_RENDER set, the folder gets a fixed name and TearDown leaves it in
        // place for inspection. Otherwise a random suffix keeps concurrent runs apart.
        const char* keep = std::getenv("TOVO_KEEP_SCENE_RENDER");
        folder = std::filesystem::path(::testing::TempDir()) /
                 (keep != nullptr ? std::string("tovo_scene_render")
                                  : "tovo_scene_render_" + std::to_string(std::random_device{}()));
        // Clears whatever an earlier kept run left under the same name.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "data" / "img");
        std::filesystem::create_directories(folder / "data" / "fonts");

        const auto sources =
            SceneCompiler::ReadSources(std::filesystem::path(source) / "tests/scene/data/demo");
        const auto binary = SceneCompiler::Compile(sources);
        std::ofstream(folder / "data/data.dtm", std::ios::binary)
            .write(reinterpret_cast<const char*>(binary.archive.data()),
                   std::streamsize(binary.archive.size()));
        std::ofstream(folder / "data/data.dtt", std::ios::binary)
            .write(reinterpret_cast<const char*>(binary.texts.data()),
                   std::streamsize(binary.texts.size()));

        const auto img = folder / "data" / "img";
        // Four 32 by 32 quarters: the index gets 2 for the lower half and 1 for the right half.
        // For example, (40, 10) gives index 1, which is 0xFF00FF00.
        WriteImage(img / "board.png", 64, 64, [](int x, int y) {
            const uint32_t quarter[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
            return quarter[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)];
        });
        // Three cels, each 200 pixels wide, selected by x / 200 (x = 250 selects cel 1), each with
        // a 3-pixel white border. The probes expect cel 0 and its border.
        WriteImage(img / "button.png", 600, 60, [](int x, int y) {
            const uint32_t cel[3] = {0xFF806040u, 0xFFA08060u, 0xFF402010u};
            const bool border = y < 3 || y >= 57 || x % 200 < 3 || x % 200 >= 197;
            return border ? 0xFFFFFFFFu : cel[x / 200];
        });
        // Two cels, each 40 pixels wide, with 4-pixel white borders. The left interior is fully
        // transparent, which is why the probe expects black there; the right interior is green.
        WriteImage(img / "check.png", 80, 40, [](int x, int y) {
            const bool border = y < 4 || y >= 36 || x % 40 < 4 || x % 40 >= 36;
            if (border) {
                return 0xFFFFFFFFu;
            }
            return x >= 40 ? 0xFF00C000u : 0x00000000u;
        });
        WriteImage(img / "bar_back.png", 300, 30, [](int, int) { return 0xFF303030u; });
        WriteImage(img / "bar_fill.png", 300, 30, [](int, int) { return 0xFF20E020u; });
        // The ellipse is centred at (31.5, 7.5) with radii of 32 and 8, so it touches all four
        // edges of the 64 by 16 image. Pixels outside it have zero alpha.
        WriteImage(img / "water_mask.png", 64, 16, [](int x, int y) {
            // Opaque in an ellipse, transparent outside.
            const float dx = (float(x) - 31.5f) / 32.0f, dy = (float(y) - 7.5f) / 8.0f;
            return dx * dx + dy * dy <= 1.0f ? 0xFFFFFFFFu : 0x00FFFFFFu;
        });
        // Vertical stripes 8 pixels wide alternate between the two blues. Both pass the water test
        // below, with red at 0x10 or 0x40 and blue at 0xC0 or 0xE0.
        WriteImage(img / "water.png", 32, 32,
                   [](int x, int) { return (x / 8) % 2 == 0 ? 0xFF1040C0u : 0xFF40C0E0u; });

        FontBuilder::Options options;
        options.fontFile = kFace;
        options.pixelSize = 24;
        FontBuilder::BuiltFont font;
        std::string error;
        ASSERT_TRUE(FontBuilder::Build(options, font, error)) << error;
        ASSERT_TRUE(
            FontBuilder::WritePng((folder / "data/fonts/general.png").string(), font, error))
            << error;
        std::ofstream(folder / "data/fonts/general.txt", std::ios::binary)
            << FontBuilder::Descriptor(font, "general.png");
        // SetDefaults supplies the folder and the id prefix, so the Font entry GENERAL is
        // registered as FONT_GENERAL from data/fonts/general.txt.
        std::ofstream(folder / "data/data.xml", std::ios::binary)
            << "<ResourceManifest>\n<Resources id=\"Loading\">\n"
               "  <SetDefaults path=\"data/fonts/\" idprefix=\"FONT_\"/>\n"
               "  <Font id=\"GENERAL\" path=\"general.txt\"/>\n"
               "</Resources>\n</ResourceManifest>\n";
    }
    void TearDown() override {
        // saved is still empty when SetUp skipped before recording it.
        if (!saved.empty()) {
            std::filesystem::current_path(saved);
        }
        if (std::getenv("TOVO_KEEP_SCENE_RENDER") == nullptr) {
            std::filesystem::remove_all(folder);
        }
    }

    std::filesystem::path saved;
    std::filesystem::path folder;
};

// Compares only the three low bytes, channel by channel, and ignores alpha. For example,
// 0xFF7F6242 against 0x806040 differs by 1, 2 and 2, so it is near with the default tolerance of
// 8.
bool Near(uint32_t pixel, uint32_t rgb, int tolerance = 8) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((pixel >> shift) & 255), b = int((rgb >> shift) & 255);
        if (std::abs(a - b) > tolerance) {
            return false;
        }
    }
    return true;
}

TEST_F(SceneRenderTest, DemoSceneDrawsEveryObjectAndTheButtonClicks) {
    SceneRender::Session session;
    std::string error;
    ASSERT_TRUE(session.Open(folder, "mnDemo", error)) << error;
    // The streamed message is evaluated only when the expectation fails, so front() is read only
    // from a non-empty list.
    EXPECT_TRUE(session.Warnings().empty()) << session.Warnings().front();
    EXPECT_EQ(session.Width(), 800);
    session.Update(2);
    const std::string png = (folder / "demo.png").string();
    ASSERT_TRUE(session.SavePng(png, error)) << error;

    struct Probe {
        const char* what;
        int x, y;
        uint32_t rgb;
    };
    const Probe probes[] = {
        {"sprite, red quarter", 60, 60, 0xFF0000},
        {"sprite, yellow quarter", 180, 140, 0xFFFF00},
        {"button, normal cel", 310, 70, 0x806040},
        {"button, border", 301, 61, 0xFFFFFF},
        {"check box border", 62, 242, 0xFFFFFF},
        {"check box inside, unchecked", 80, 260, 0x000000},
        {"progress bar background at value 0", 580, 260, 0x303030},
        {"outside every object", 780, 20, 0x000000},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(Near(session.PixelAt(p.x, p.y), p.rgb))
            << p.what << ": " << std::hex << session.PixelAt(p.x, p.y);
    }
    // The caption and the yellow text are drawn; the water shows its texture
    // inside the mask only.
    int captionPixels = 0, textPixels = 0, waterPixels = 0;
    // Counts pixels over the button that differ from its cel colour by more than 40 in some
    // channel, so caption glyphs are counted and slight shading is not.
    for (int y = 60; y < 120; ++y) {
        for (int x = 320; x < 480; ++x) {
            captionPixels += !Near(session.PixelAt(x, y), 0x806040, 40);
        }
    }
    // A pixel counts as yellow text when red and green are above 128 and blue is below 64.
    for (int y = 330; y < 430; ++y) {
        for (int x = 60; x < 740; ++x) {
            const uint32_t p = session.PixelAt(x, y);
            textPixels += ((p >> 16) & 255) > 128 && ((p >> 8) & 255) > 128 && (p & 255) < 64;
        }
    }
    for (int x = 60; x < 740; ++x) {
        const uint32_t p = session.PixelAt(x, 510);
        waterPixels += (p & 255) > 150 && ((p >> 16) & 255) < 100;
    }
    EXPECT_GT(captionPixels, 100);
    EXPECT_GT(textPixels, 500);
    EXPECT_GT(waterPixels, 500);
    EXPECT_TRUE(Near(session.PixelAt(62, 462), 0x000000)) << "water corner outside the mask";

    // The button is hovered and updated before the click, and updated again before its event is
    // read. The check box event is expected immediately after the click, with no update in
    // between.
    session.Move(400, 90);
    session.Update(1);
    session.Click(400, 90);
    session.Update(1);
    ASSERT_FALSE(session.Events().empty());
    EXPECT_EQ(session.Events().back(), "OnClick btnPlay");
    session.Click(80, 260);
    EXPECT_EQ(session.Events().back(), "OnCheck chkSound 1");
}

TEST(SceneRenderFailureTest, AListedSceneThatCannotBeReadFailsWithTheReadersMessage) {
    // The entry claims 65535 properties and holds none.
    Tovo::Test::ArchiveBytes bytes =
        Tovo::Test::BuildArchive({Tovo::Test::Rec("mnBroken", 1)}, {}, {});
    // With both bytes set, the count reads 65535 whichever byte order the reader uses.
    bytes.archive[kArchiveHeaderSize + 60] = 0xFF;
    bytes.archive[kArchiveHeaderSize + 61] = 0xFF;
    const auto folder = std::filesystem::path(::testing::TempDir()) /
                        ("tovo_scene_render_broken_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "data");
    std::ofstream(folder / "data/data.dtm", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.archive.data()),
               std::streamsize(bytes.archive.size()));
    std::ofstream(folder / "data/data.dtt", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.texts.data()),
               std::streamsize(bytes.texts.size()));
    const auto saved = std::filesystem::current_path();
    {
        SceneRender::Session session;
        std::string error;
        EXPECT_FALSE(session.Open(folder, "mnBroken", error));
        EXPECT_NE(error.find("scene \"mnBroken\""), std::string::npos) << error;
    }
    std::filesystem::current_path(saved);
    std::filesystem::remove_all(folder);
}

} // namespace
