// Image file loading: TGA, JPEG, PNG, GIF and JPEG 2000 into 32-bit 0xAARRGGBB
// pixels, read through the pack layer, with optional separate alpha images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tovo {

class PakFile;

namespace ImageLib {

// A decoded image: rows top to bottom without gaps, 0xAARRGGBB pixels.
class Image {
public:
    Image() = default;
    Image(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    virtual ~Image() = default;

    uint32_t* Bits() { return pixels.data(); }
    const uint32_t* Bits() const { return pixels.data(); }
    // Hands the pixel array over (e.g. to MemoryImage::ReplacePixels), leaving this empty.
    std::vector<uint32_t> TakePixels() { return std::move(pixels); }

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

} // namespace ImageLib

using ImagePtr = std::unique_ptr<ImageLib::Image>;

// Loads an image by name, with or without extension. Without one the formats
// are tried in the order .tga, .jpg, .png, .gif, .j2k, .jp2. With lookForAlpha a
// separate alpha image is looked for as "<folder>_<name>" and then as the name
// without its last character followed by "_"; its blue channel becomes the
// alpha of the colour image (ignored when the sizes differ). An alpha image
// found alone becomes the result, coloured with the current alpha colour.
ImagePtr LoadImageFile(const std::string& name, bool lookForAlpha);

// The 24-bit colour given to images made from an alpha image alone
// (0xFFFFFF by default). Process-wide.
void SetImageAlphaColor(uint32_t rgb);
uint32_t GetImageAlphaColor();

// Single-format loaders taking a full file name; null on any failure.
ImagePtr LoadTga(const std::string& path);
ImagePtr LoadJpeg(const std::string& path);
ImagePtr LoadPng(const std::string& path);
ImagePtr LoadGif(const std::string& path);
ImagePtr LoadJpeg2000(const std::string& path);

// The same decoders over an open stream (which stays open).
ImagePtr DecodeTga(PakFile* file);
ImagePtr DecodeJpeg(PakFile* file);
ImagePtr DecodePng(PakFile* file);
ImagePtr DecodeGif(PakFile* file);
ImagePtr DecodeJpeg2000(PakFile* file);

// Writers for diagnostics and tools; they write plain files, never packs.
// JPEG: RGB at quality 80, alpha dropped. PNG: 8-bit RGBA, not interlaced.
bool WriteJpeg(const std::string& path, const ImageLib::Image& image);
bool WritePng(const std::string& path, const ImageLib::Image& image);
// PNG from a raw pixel buffer; pitch is in pixels.
bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int pitch);

} // namespace Tovo
