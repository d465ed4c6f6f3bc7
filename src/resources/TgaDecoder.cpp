/*
 * Allocates images within pixel limits and decodes a single narrow TGA form into them.
 */
#include "resources/ImageDecoders.h"
#include "resources/PakInterface.h"

#include <new>

namespace Tovo {

ImagePtr AllocateImage(uint64_t width, uint64_t height) {
    // Both sides are at most 0x7FFFFFFF, so the 64-bit product cannot overflow before the
    // kMaxImagePixels check.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
        width * height > kMaxImagePixels)
        return nullptr;
    try {
        return std::make_unique<ImageLib::Image>(int(width), int(height));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// 32-bit true-colour TGA with 8 alpha bits and a top-left origin; the pixel
// data follow the 18-byte header directly.
ImagePtr DecodeTga(PakFile* file) {
    uint8_t header[18];
    if (!file || PakReadFile(header, 1, sizeof(header), file) != sizeof(header))
        return nullptr;
    // Header sizes are 16-bit little-endian, so each side is at most 65535.
    const uint32_t width = header[12] | uint32_t(header[13]) << 8;
    const uint32_t height = header[14] | uint32_t(header[15]) << 8;
    const uint8_t pixelDepth = header[16];
    const uint8_t descriptor = header[17];
    // Only depth 32 with descriptor 0x28 is accepted (8 alpha bits, top-left origin); anything
    // else returns null.
    if (pixelDepth != 32 || descriptor != 0x28)
        return nullptr;

    // Refuse a header promising more pixels than the file holds before allocating.
    const long start = PakTellFile(file);
    PakSeekFile(file, 0, 2);
    const long end = PakTellFile(file);
    PakSeekFile(file, start, 0);
    // For example, 640 by 480 needs 1,228,800 bytes after the header.
    const uint64_t needed = uint64_t(width) * height * 4;
    if (start < 0 || end < start || uint64_t(end - start) < needed)
        return nullptr;

    ImagePtr image = AllocateImage(width, height);
    if (!image)
        return nullptr;
    std::vector<uint8_t> row(size_t(width) * 4);
    uint32_t* out = image->Bits();
    for (uint32_t y = 0; y < height; ++y) {
        // A short read returns null, and the partly filled image is freed with it.
        if (PakReadFile(row.data(), 1, row.size(), file) != row.size())
            return nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            // Stored bytes B, G, R, A go low to high, giving 0xAARRGGBB.
            const uint8_t* p = &row[size_t(x) * 4];
            *out++ =
                uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
    }
    return image;
}

} // namespace Tovo
