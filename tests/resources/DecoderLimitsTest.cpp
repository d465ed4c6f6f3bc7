// Inputs found by fuzzing that made the image decoders spend seconds and
// gigabytes on a few hundred bytes: they are refused or skipped early, while
// valid images of the same kind still decode.
#include "resources/ImageLoader.h"
#include "resources/PakInterface.h"

#include "ImageFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace Tovo;

namespace {

// The bytes are wrapped in an in-memory pak file that PakFilePtr owns for the length of the call,
// and the decoder sees only the raw PakFile pointer.
ImagePtr DecodeBytes(ImagePtr (*decode)(PakFile*), const std::vector<uint8_t>& bytes) {
    PakFilePtr file(PakOpenMemory(bytes.data(), bytes.size()));
    return decode(file.get());
}

// Reads the whole file as bytes through stream iterators; a file that cannot be opened gives an
// empty vector, because the stream yields no characters.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Red is 3x, green 3y and blue x + y, ORed into one word with alpha zero, e.g. (2, 1) gives
// 0x060303. For larger sizes a channel can exceed 255 and spill into the byte above; the writers
// take bytes from the same combined word, and ORing in 0xFF000000 hides anything in the top byte.
std::vector<uint32_t> Gradient(int w, int h) {
    std::vector<uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(uint32_t(x * 3) << 16 | uint32_t(y * 3) << 8 | uint32_t(x + y));
    return p;
}

// A 48 x 48 grey PNG whose "tEXt" chunk claims 218 MB; further chunks are cut.
const std::vector<uint8_t> kPngWithHugeTextChunk = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x30, 0x08, 0x04, 0x00, 0x00, 0x00, 0xfd, 0x0b, 0x31,
    0x0c, 0x00, 0x00, 0x00, 0x04, 0x67, 0x41, 0x43, 0x41, 0x00, 0x00, 0xb1, 0x8f, 0x89, 0x50, 0x4e,
    0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x74, 0x45, 0x58, 0x74, 0x44, 0x4e, 0xae, 0x44, 0xcc, 0xbf, 0x02,
    0x00, 0x00, 0x07, 0x69, 0x43, 0x43, 0x50, 0x07, 0xea, 0x0e, 0x01, 0x08, 0x50, 0x4e, 0x47, 0x0d,
    0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x48, 0x44, 0x52, 0x00, 0x00, 0x4b, 0x47, 0x44, 0x00, 0xff,
    0x87, 0x8f, 0xcc, 0xbf, 0x02, 0x00, 0x00, 0x07, 0x0b, 0xfc, 0x61, 0x05, 0x00, 0x00, 0x00, 0x02,
    0x62, 0x4b, 0x44, 0x00, 0x00, 0x00, 0x02, 0x00, 0x29, 0x00, 0x73, 0x69, 0x43, 0x43, 0x50, 0x07,
    0xea, 0x69, 0x69, 0x54, 0x58, 0x74, 0x43, 0x43, 0x50, 0x07, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a,
    0x41, 0x54, 0x58, 0x1a, 0x0e, 0x41, 0x54, 0x58, 0x1a};

TEST(PngLimits, TextChunksAreSkippedUnread) {
    EXPECT_EQ(DecodeBytes(&DecodePng, kPngWithHugeTextChunk), nullptr);

    // A valid PNG with plain, compressed and international text still decodes.
    TovoTest::TempFolder folder;
    const std::string path = (folder.Path() / "text.png").string();
    const std::vector<uint32_t> pixels = Gradient(5, 4);
    // png_init_io writes straight to a C FILE, so the file is opened here and must be closed on
    // both the error path and the normal path.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports write errors by longjmp back to this point; the handler frees both structs
    // and closes the file before FAIL(), which returns from the test.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        FAIL() << "libpng could not write the test image";
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, 5, 4, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    char key[] = "Comment", text[] = "made for the decoder test";
    // Zero-initialised so that the fields left unset, such as the text lengths, start at zero.
    png_text texts[3] = {};
    for (int i = 0; i < 3; ++i) {
        // Each entry gets one chunk kind: entry 0 a tEXt chunk, entry 1 zTXt, entry 2 iTXt.
        texts[i].compression = i == 0   ? PNG_TEXT_COMPRESSION_NONE
                               : i == 1 ? PNG_TEXT_COMPRESSION_zTXt
                                        : PNG_ITXT_COMPRESSION_NONE;
        texts[i].key = key;
        texts[i].text = text;
    }
    png_set_text(png, info, texts, 3);
    png_write_info(png, info);
    for (int y = 0; y < 4; ++y) {
        // Five packed RGB pixels of three bytes each make 15 bytes; each pixel's bytes are taken
        // from its word high to low, so 0x060303 becomes 06 03 03.
        png_byte row[15];
        for (int x = 0; x < 5; ++x) {
            const uint32_t p = pixels[size_t(y * 5 + x)];
            row[x * 3] = png_byte(p >> 16);
            row[x * 3 + 1] = png_byte(p >> 8);
            row[x * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);

    // The file has no alpha channel, so each decoded pixel is expected to be the gradient word
    // with an opaque 0xFF alpha ORed in.
    const ImagePtr image = DecodeBytes(&DecodePng, ReadBytes(path));
    ASSERT_NE(image, nullptr);
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(image->pixels[i], 0xFF000000u | pixels[i]) << "pixel " << i;
}

// A code stream's SOC and SIZ markers (one 8-bit component per `components`)
// followed by nothing: enough for the size check, never an image.
std::vector<uint8_t> CodeStreamHeader(uint32_t width, uint32_t height, uint32_t tile,
                                      uint16_t components) {
    std::vector<uint8_t> b = {0xFF, 0x4F, 0xFF, 0x51};
    auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    };
    auto u32 = [&](uint32_t v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    };
    // The segment length counts its own two bytes: 38 bytes of fixed fields plus three per
    // component, e.g. three components give 47.
    u16(38 + 3 * components);
    u16(0);
    // Eight 32-bit fields in order: image width and height, image offsets, tile width and height,
    // tile offsets.
    for (uint32_t v : {width, height, 0u, 0u, tile, tile, 0u, 0u})
        u32(v);
    u16(components);
    for (int i = 0; i < components; ++i) {
        // Per component: a precision byte of 7 (8-bit unsigned, stored as precision minus one),
        // then horizontal and vertical subsampling of 1.
        b.push_back(7);
        b.push_back(1);
        b.push_back(1);
    }
    return b;
}

TEST(Jpeg2000Limits, HeadersClaimingTooManyTilesOrPixelsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"64172 tiles of 48 x 48 (found by fuzzing)", CodeStreamHeader(48, 3080240, 48, 3)},
        {"more pixels than any image", CodeStreamHeader(65536, 65536, 65536, 1)},
        {"a tile count that overflows", CodeStreamHeader(0xFFFFFFFF, 0xFFFFFFFF, 1, 1)},
        {"sixteen components", CodeStreamHeader(8, 8, 8, 16)},
        {"tiles of no size", CodeStreamHeader(8, 8, 0, 3)},
    };
    // Each header alone must come back null; the first case's tile count is ceil(3080240 / 48) =
    // 64172 tiles, all in one column.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeBytes(&DecodeJpeg2000, c.bytes), nullptr) << c.what;
}

TEST(Jpeg2000Limits, TiledImagesDecodeUpToTheTileLimit) {
    TovoTest::TempFolder folder;
    struct Case {
        int size, tile;
        bool decodes;
    } cases[] = {
        {40, 8, true},   // 25 tiles
        {130, 65, true}, // 4 tiles
        {130, 2, false}, // 4225 tiles: more than the decoder sets up
    };
    for (bool jp2 : {false, true}) {
        for (const Case& c : cases) {
            // One path per format is rewritten for every case, so each decode reads only the file
            // just written.
            const std::string path = (folder.Path() / (jp2 ? "t.jp2" : "t.j2k")).string();
            const std::vector<uint32_t> pixels = Gradient(c.size, c.size);
            // A write failure stops this case as a fixture failure rather than counting as a
            // refused decode.
            ASSERT_TRUE(TovoTest::WriteJ2k(path, c.size, c.size, pixels, jp2, c.tile));
            const ImagePtr image = DecodeBytes(&DecodeJpeg2000, ReadBytes(path));
            SCOPED_TRACE(testing::Message() << c.size << " in tiles of " << c.tile
                                            << (jp2 ? " (JP2)" : " (code stream)"));
            // The refused case is 130 / 2 = 65 tiles per side, 65 * 65 = 4225 in all, and it must
            // yield no image at all.
            if (!c.decodes) {
                EXPECT_EQ(image, nullptr);
                continue;
            }
            ASSERT_NE(image, nullptr);
            // Two spot checks: the last pixel, and index size + 1, which in row-major order is x =
            // 1, y = 1, e.g. index 41 for size 40.
            EXPECT_EQ(image->pixels.back(), 0xFF000000u | pixels.back());
            EXPECT_EQ(image->pixels[size_t(c.size) + 1], 0xFF000000u | pixels[size_t(c.size) + 1]);
        }
    }
}

} // namespace
