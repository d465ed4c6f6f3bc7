/*
 * Checks the engine's image loading end to end: the fixtures write PNG, JPEG, TGA, GIF and JPEG
 * 2000 files, the per-format loaders and LoadImageFile read them back through the installed pak
 * interface, and the results are compared as 0xAARRGGBB words. ImageTest installs a fresh
 * PakInterface before each test and restores the previous one and the 0xFFFFFF alpha colour
 * afterwards, so no test leaks its settings into the next. Later tests cover the extension search
 * order, separate alpha images found by two name forms, an alpha image standing alone, and a pack
 * built from a folder serving the same pixels as the folder did.
 */
#include "resources/ImageLoader.h"
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

#include "PakTool.h"

#include "ImageFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tovo;
using TovoTest::TempFolder;

namespace {

// A test image whose every pixel differs: 0xAARRGGBB with a varying alpha.
std::vector<uint32_t> Pattern(int w, int h, bool opaque) {
    // E.g. x = 1, y = 2, not opaque gives alpha (37 + 22) & 0xFF = 0x3B and the pixel 0x3B102018.
    // Channels fit their bytes while x and y stay under 16 and x + y under 32; beyond that they OR
    // into the byte above.
    std::vector<uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t a = opaque ? 0xFF : uint32_t((x * 37 + y * 11) & 0xFF);
            p.push_back(a << 24 | uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 |
                        uint32_t((x + y) * 8));
        }
    return p;
}

// The parent folders are created first; an ASSERT failure inside this void helper ends only the
// helper, not the calling test.
void WritePngFile(const std::string& path, int w, int h, const std::vector<uint32_t>& pixels) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    ImageLib::Image image(w, h);
    image.pixels = pixels;
    ASSERT_TRUE(WritePng(path, image));
}

// A uniform grey image whose blue byte is `alpha`, to serve as an alpha image.
void WriteAlphaPng(const std::string& path, int w, int h, uint8_t alpha) {
    // alpha * 0x010101 repeats the byte in R, G and B, e.g. 0x11 gives 0xFF111111.
    WritePngFile(path, w, h, std::vector<uint32_t>(size_t(w * h), 0xFF000000u | alpha * 0x010101u));
}

class ImageTest : public ::testing::Test {
protected:
    // The fixture's own PakInterface is installed for the whole test, and the previous one is kept
    // so the destructor can put it back.
    ImageTest() { mPrevious = SetPakInterface(&pak); }
    ~ImageTest() override {
        SetPakInterface(mPrevious);
        SetImageAlphaColor(0xFFFFFF);
    }

    TempFolder folder;
    PakInterface pak;
    PakInterfaceBase* mPrevious = nullptr;
};

} // namespace

TEST_F(ImageTest, PngRoundTripKeepsEveryByte) {
    const auto pixels = Pattern(13, 7, false);
    WritePngFile("a.png", 13, 7, pixels);
    ImagePtr image = LoadPng("a.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 13);
    EXPECT_EQ(image->height, 7);
    EXPECT_EQ(image->pixels, pixels);
}

TEST_F(ImageTest, PngVariantsExpandToArgb) {
    struct Case {
        const char* what;
        int colorType, depth;
        bool interlaced;
        std::vector<uint8_t> samples; // two pixels wide, two rows
        std::vector<uint32_t> expected;
        std::vector<png_color> palette;
        std::vector<uint8_t> trns;
    } cases[] = {
        {"grey 8",
         PNG_COLOR_TYPE_GRAY,
         8,
         false,
         {0x00, 0x80, 0xFF, 0x10},
         {0xFF000000, 0xFF808080, 0xFFFFFFFF, 0xFF101010},
         {},
         {}},
        {"grey 1 bit",
         PNG_COLOR_TYPE_GRAY,
         1,
         false,
         {0x40, 0x80},
         {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000},
         {},
         {}},
        {"grey alpha",
         PNG_COLOR_TYPE_GRAY_ALPHA,
         8,
         false,
         {0x20, 0x40, 0x30, 0x50, 1, 2, 3, 4},
         {0x40202020, 0x50303030, 0x02010101, 0x04030303},
         {},
         {}},
        {"rgb",
         PNG_COLOR_TYPE_RGB,
         8,
         false,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C},
         {},
         {}},
        {"rgb 16 bit",
         PNG_COLOR_TYPE_RGB,
         16,
         false,
         {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0},
         {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C},
         {},
         {}},
        {"palette with transparency",
         PNG_COLOR_TYPE_PALETTE,
         8,
         false,
         {0, 1, 1, 0},
         {0x00102030, 0xFF405060, 0xFF405060, 0x00102030},
         {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}},
         {0x00}},
        {"interlaced rgba",
         PNG_COLOR_TYPE_RGB_ALPHA,
         8,
         true,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {0x04010203, 0x08050607, 0x0C090A0B, 0x100D0E0F},
         {},
         {}},
    };
    // Every case is a 2 x 2 file. Rows are byte-padded, so at 1 bit 0x40 reads as 0, 1: black then
    // white. 16-bit samples are big-endian, so {1, 0} is 0x0100 and the expected 0x01 shows only
    // the high byte is kept. With a single tRNS entry, index 0 is transparent and index 1 stays
    // opaque.
    for (const Case& c : cases) {
        ASSERT_TRUE(TovoTest::WriteRawPng("v.png", 2, 2, c.colorType, c.depth, c.interlaced,
                                          c.samples, c.palette, c.trns))
            << c.what;
        ImagePtr image = LoadPng("v.png");
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->pixels, c.expected) << c.what;
    }
}

TEST_F(ImageTest, JpegRoundTripIsCloseAndOpaque) {
    // A smooth gradient survives quality 80 within a few levels.
    std::vector<uint32_t> pixels;
    // The source alpha is 0x80 throughout, yet every decoded pixel must come back with alpha 0xFF.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            pixels.push_back(0x80000000u | uint32_t(x * 4) << 16 | uint32_t(y * 6) << 8 | 0x80);
    ImageLib::Image source(48, 32);
    source.pixels = pixels;
    ASSERT_TRUE(WriteJpeg("g.jpg", source));
    ImagePtr image = LoadJpeg("g.jpg");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 48);
    ASSERT_EQ(image->height, 32);
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t got = image->pixels[i];
        EXPECT_EQ(got >> 24, 0xFFu);
        // worst is the largest difference seen in any of the blue, green or red bytes.
        for (int shift : {0, 8, 16})
            worst = std::max(
                worst, std::abs(int((got >> shift) & 0xFF) - int((pixels[i] >> shift) & 0xFF)));
    }
    EXPECT_LE(worst, 8);

    // A file cut short still gives an image (the end is filled in); an empty one gives none.
    ImageLib::Image noisy(128, 128);
    noisy.pixels = Pattern(128, 128, true);
    ASSERT_TRUE(WriteJpeg("n.jpg", noisy));
    std::string bytes = TempFolder::Read("n.jpg");
    // Only the first three quarters of the bytes are kept.
    TempFolder::Write("cut.jpg", bytes.substr(0, bytes.size() * 3 / 4));
    EXPECT_TRUE(LoadJpeg("cut.jpg"));
    TempFolder::Write("empty.jpg", "");
    EXPECT_FALSE(LoadJpeg("empty.jpg"));
    TempFolder::Write("junk.jpg", "not a jpeg at all");
    EXPECT_FALSE(LoadJpeg("junk.jpg"));
}

TEST_F(ImageTest, TgaOnlyThirtyTwoBitTopLeft) {
    const auto pixels = Pattern(5, 3, false);
    TempFolder::Write("ok.tga", TovoTest::MakeTga(5, 3, pixels));
    ImagePtr image = LoadTga("ok.tga");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, pixels);

    // "Pixels cut short" keeps the header and 14 of the 15 pixels; "huge size" claims 65535 x
    // 65535 with no pixel data.
    struct Case {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"24-bit", TovoTest::MakeTga(5, 3, pixels, 24, 0x20)},
        {"bottom-left origin", TovoTest::MakeTga(5, 3, pixels, 32, 0x08)},
        {"pixels cut short", TovoTest::MakeTga(5, 3, pixels).substr(0, 18 + 4 * 14)},
        {"huge size, no data", TovoTest::MakeTga(65535, 65535, {})},
        {"header cut short", std::string(10, '\0')},
    };
    for (const Case& c : refused) {
        TempFolder::Write("bad.tga", c.bytes);
        EXPECT_FALSE(LoadTga("bad.tga")) << c.what;
    }
}

TEST_F(ImageTest, GifFirstImageWithTransparencyAndInterlace) {
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const int w = 7, h = 11;
    std::vector<uint8_t> indices;
    for (int i = 0; i < w * h; ++i)
        indices.push_back(uint8_t((i * 7 / 3 + i / w) % 4));
    auto expected = [&](int transparent) {
        std::vector<uint32_t> out;
        for (uint8_t i : indices)
            out.push_back(int(i) == transparent ? 0u : 0xFF000000u | palette[i]);
        return out;
    };
    struct Case {
        const char* what;
        TovoTest::GifOptions options;
    } cases[] = {
        {"plain", {}},
        {"transparent index 3", {3, false, false, true}},
        {"interlaced", {-1, true, false, true}},
        {"local colour table", {-1, false, true, false}},
    };
    for (const Case& c : cases) {
        TempFolder::Write("p.gif", TovoTest::MakeGif(w, h, palette, indices, c.options));
        ImagePtr image = LoadGif("p.gif");
        ASSERT_TRUE(image) << c.what;
        EXPECT_EQ(image->width, w);
        EXPECT_EQ(image->height, h);
        EXPECT_EQ(image->pixels, expected(c.options.transparentIndex)) << c.what;
    }

    // A large noisy image fills the 4096-entry table and goes on after the
    // encoder's clear codes.
    const int bw = 300, bh = 200;
    std::vector<uint32_t> bigPalette(256);
    for (int i = 0; i < 256; ++i)
        bigPalette[size_t(i)] = uint32_t(i) * 0x010203u & 0xFFFFFF;
    std::vector<uint8_t> noise;
    uint32_t state = 12345;
    for (int i = 0; i < bw * bh; ++i) {
        state = state * 1103515245u + 12345u;
        // Runs of 997 pixels alternate between three values and all 256, so the table fills both
        // slowly and quickly and the encoder emits clear codes mid-image.
        noise.push_back(uint8_t((state >> 16) % ((i / 997) % 2 ? 256 : 3)));
    }
    TempFolder::Write("big.gif", TovoTest::MakeGif(bw, bh, bigPalette, noise));
    ImagePtr big = LoadGif("big.gif");
    ASSERT_TRUE(big);
    size_t mismatches = 0;
    for (size_t i = 0; i < noise.size(); ++i)
        mismatches += big->pixels[i] != (0xFF000000u | bigPalette[noise[i]]);
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(ImageTest, GifWithoutImageOrWithBadHeaderGivesNothing) {
    const std::string good =
        TovoTest::MakeGif(2, 2, {0x000000, 0xFFFFFF}, {0, 1, 1, 0}, TovoTest::GifOptions{});
    // Offsets from the ',' separator: +5 is the image width, since the left and top words come
    // first, and +10 is the minimum code size after the packed byte.
    const size_t imageStart = good.find(',');
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"wrong signature", "GIF90a" + good.substr(6)},
        {"trailer before any image", good.substr(0, 13 + 6) + ";"},
        {"end of file before any image", good.substr(0, 13 + 6)},
        {"zero width",
         good.substr(0, imageStart + 5) + std::string(2, '\0') + good.substr(imageStart + 7)},
        {"code size too large",
         good.substr(0, imageStart + 10) + char(12) + good.substr(imageStart + 11)},
    };
    for (const Case& c : cases) {
        TempFolder::Write("bad.gif", c.bytes);
        EXPECT_FALSE(LoadGif("bad.gif")) << c.what;
    }
    // A file cut inside the pixel data still yields an image of the full size.
    TempFolder::Write("cut.gif", good.substr(0, good.size() - 3));
    ImagePtr cut = LoadGif("cut.gif");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->width, 2);
}

TEST_F(ImageTest, Jpeg2000CodeStreamAndJp2) {
    const auto pixels = Pattern(9, 6, true);
    for (bool jp2 : {false, true}) {
        const std::string name = jp2 ? "x.jp2" : "x.j2k";
        ASSERT_TRUE(TovoTest::WriteJ2k(name, 9, 6, pixels, jp2));
        ImagePtr image = LoadJpeg2000(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->pixels, pixels) << name;
        // "x" carries no extension and goes through the name search; "x.J2K" has an upper-case
        // extension and must still load.
        ImagePtr byName = LoadImageFile(jp2 ? "x" : "x.J2K", false);
        ASSERT_TRUE(byName) << name;
        EXPECT_EQ(byName->pixels, pixels) << name;
    }
    // The text starts with the SOC and SIZ marker bytes but holds nothing of a code stream after
    // them.
    TempFolder::Write("junk.j2k", "\xFF\x4F\xFF\x51 this is not a code stream");
    EXPECT_FALSE(LoadJpeg2000("junk.j2k"));
}

TEST_F(ImageTest, NameSearchFollowsTheFormatOrder) {
    // boat.tga is a 24-bit file (refused), so the search goes on.
    TempFolder::Write("pics/boat.tga", TovoTest::MakeTga(2, 2, Pattern(2, 2, true), 24, 0x20));
    WritePngFile("pics/boat.png", 2, 2, Pattern(2, 2, true));
    TempFolder::Write("pics/boat.gif",
                      TovoTest::MakeGif(3, 3, {0, 0xFFFFFF}, std::vector<uint8_t>(9, 1)));
    TempFolder::Write("pics/boat.bmp", "BM");

    struct Case {
        const char* name;
        int width; // 0: nothing loads
    } cases[] = {
        {"pics\\boat", 2},     // .tga refused, no .jpg, then .png
        {"pics\\boat.PNG", 2}, // only the PNG loader
        {"pics/boat.gif", 3},
        {"pics\\boat.bmp", 0},
        {"pics\\boat.jpg", 0},
        {"pics.dir\\boat", 0}, // a dot in a folder is not an extension
        {"", 0},
    };
    for (const Case& c : cases) {
        ImagePtr image = LoadImageFile(c.name, false);
        EXPECT_EQ(image ? image->width : 0, c.width) << c.name;
    }
}

TEST_F(ImageTest, AlphaImagesAreFoundByBothNameForms) {
    const auto colour = Pattern(4, 2, true);
    WritePngFile("pics/boat.png", 4, 2, colour);
    WritePngFile("pics/ship.png", 4, 2, colour);
    WritePngFile("pics/mismatch.png", 4, 2, Pattern(4, 2, false));
    WriteAlphaPng("pics/_boat.png", 4, 2, 0x11); // first form: "_" + name
    WriteAlphaPng("pics/shi_.png", 4, 2, 0x22);  // second form: last character -> "_"
    WriteAlphaPng("pics/_mismatch.png", 2, 2, 0x33);

    // 0x100 stands for no image, since it differs from every alpha byte.
    auto alphaOf = [](const ImagePtr& image) { return image ? image->pixels[0] >> 24 : 0x100; };
    EXPECT_EQ(alphaOf(LoadImageFile("pics\\boat", true)), 0x11u);
    EXPECT_EQ(alphaOf(LoadImageFile("pics\\boat.png", true)), 0x11u);
    EXPECT_EQ(alphaOf(LoadImageFile("pics\\ship", true)), 0x22u);
    // With an extension the second form changes the extension and finds nothing.
    EXPECT_EQ(alphaOf(LoadImageFile("pics\\ship.png", true)), 0xFFu);
    EXPECT_EQ(alphaOf(LoadImageFile("pics\\boat", false)), 0xFFu);

    // A size mismatch keeps the colour image's own alpha.
    ImagePtr mismatch = LoadImageFile("pics\\mismatch.png", true);
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->pixels, Pattern(4, 2, false));

    // The colour channels are kept when the alpha is replaced.
    ImagePtr boat = LoadImageFile("pics\\boat", true);
    ASSERT_TRUE(boat);
    for (size_t i = 0; i < colour.size(); ++i)
        EXPECT_EQ(boat->pixels[i], (colour[i] & 0xFFFFFF) | 0x11000000u);
}

TEST_F(ImageTest, AnAlphaImageAloneTakesTheAlphaColour) {
    WriteAlphaPng("_glow.png", 3, 1, 0x80);
    ImagePtr image = LoadImageFile("glow", true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, std::vector<uint32_t>(3, 0x80FFFFFFu));
    // The alpha colour set here lasts until the fixture's destructor resets it.
    SetImageAlphaColor(0x123456);
    image = LoadImageFile("glow.png", true);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, std::vector<uint32_t>(3, 0x80123456u));
    // Neither a colour image nor an alpha image exists under this name, so nothing loads.
    EXPECT_FALSE(LoadImageFile("nothing", true));
}

TEST_F(ImageTest, APackServesTheSameImagesAsTheFolder) {
    WritePngFile("img/one.png", 6, 4, Pattern(6, 4, false));
    ImageLib::Image jpeg(8, 8);
    jpeg.pixels = Pattern(8, 8, true);
    std::filesystem::create_directories("img");
    ASSERT_TRUE(WriteJpeg("img/two.jpg", jpeg));
    TempFolder::Write("img/three.gif",
                      TovoTest::MakeGif(2, 2, {0x102030, 0x405060}, {0, 1, 1, 0}, {1}));
    WriteAlphaPng("img/_one.png", 6, 4, 0x44);

    // The names mix backslashes, forward slashes and case; "IMG/Three.GIF" must still reach
    // img/three.gif.
    const char* names[] = {"img\\one", "img\\two", "IMG/Three.GIF"};
    std::vector<std::vector<uint32_t>> fromFolder;
    for (const char* name : names) {
        ImagePtr image = LoadImageFile(name, true);
        ASSERT_TRUE(image) << name;
        fromFolder.push_back(image->pixels);
    }

    // The pack tool packs the folder with its relative names ("img\\one.png").
    std::filesystem::create_directories("packed");
    std::filesystem::rename("img", "packed/img");
    std::string error;
    ASSERT_TRUE(PakTool::CreatePack("packed", "main.pak", error)) << error;
    // The folder copy is removed, so the loads that follow can only be served from the pack.
    std::filesystem::remove_all("packed");
    ASSERT_TRUE(pak.AddPack("main.pak"));
    for (size_t i = 0; i < std::size(names); ++i) {
        ImagePtr image = LoadImageFile(names[i], true);
        ASSERT_TRUE(image) << names[i];
        EXPECT_EQ(image->pixels, fromFolder[i]) << names[i];
    }
}
