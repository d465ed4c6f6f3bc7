// PNG reading through the pack streams and PNG writing, with libpng.
#include "resources/ImageDecoders.h"
#include "resources/PakInterface.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

namespace Tovo {

namespace {

// Largest ancillary chunk buffered (the chunks read are a few bytes each).
constexpr png_alloc_size_t kMaxPngChunkBytes = 1 << 20;

void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<PakFile*>(png_get_io_ptr(png));
    if (PakReadFile(data, 1, length, file) != length)
        png_error(png, "Read Error");
}

struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImageLib::Image* image = nullptr;
    std::vector<png_bytep> rows;
};

// Everything that may jump back to DecodePng on a library error.
[[gnu::noinline]] bool ReadPngBody(PngReadState& st) {
    png_read_info(st.png, st.info);
    const png_uint_32 width = png_get_image_width(st.png, st.info);
    const png_uint_32 height = png_get_image_height(st.png, st.info);

    // Palettes, low bit depths and transparency chunks to 8-bit channels, an
    // opaque filler after the colour bytes, grey to RGB, and BGR order, so
    // that every row arrives as 0xAARRGGBB words.
    png_set_expand(st.png);
    png_set_strip_16(st.png);
    png_set_filler(st.png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(st.png);
    png_set_bgr(st.png);
    png_set_interlace_handling(st.png);
    png_read_update_info(st.png, st.info);
    if (png_get_rowbytes(st.png, st.info) != png_size_t(width) * 4)
        return false;

    ImagePtr image = AllocateImage(width, height);
    if (!image)
        return false;
    st.image = image.release();
    st.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        st.rows[y] = reinterpret_cast<png_bytep>(st.image->Bits() + size_t(y) * width);
    png_read_image(st.png, st.rows.data());
    return true;
}

struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    std::vector<png_bytep> rows;
};

[[gnu::noinline]] void WritePngBody(PngWriteState& st, const uint32_t* pixels, int width,
                                    int height, int pitch) {
    png_init_io(st.png, st.file);
    png_set_IHDR(st.png, st.info, png_uint_32(width), png_uint_32(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(st.png, st.info);
    png_set_bgr(st.png);
    st.rows.resize(size_t(height));
    for (int y = 0; y < height; ++y)
        st.rows[size_t(y)] =
            reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels + size_t(y) * size_t(pitch)));
    png_write_image(st.png, st.rows.data());
    png_write_end(st.png, st.info);
}

} // namespace

ImagePtr DecodePng(PakFile* file) {
    if (!file)
        return nullptr;
    PngReadState st;
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (!st.png)
        return nullptr;
    st.info = png_create_info_struct(st.png);
    if (!st.info) {
        png_destroy_read_struct(&st.png, nullptr, nullptr);
        return nullptr;
    }
    png_set_read_fn(st.png, file, &PngRead);
    // Text, colour-profile and suggested-palette chunks are never used: they are
    // skipped unread instead of being buffered and inflated, so a damaged one
    // cannot cost time or memory.
    static const png_byte kSkipped[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf";
    png_set_keep_unknown_chunks(st.png, PNG_HANDLE_CHUNK_NEVER, kSkipped, 6);
    png_set_chunk_malloc_max(st.png, kMaxPngChunkBytes);

    volatile bool ok = false;
    if (setjmp(png_jmpbuf(st.png)) == 0) {
        ok = ReadPngBody(st);
    }
    png_destroy_read_struct(&st.png, &st.info, nullptr);
    ImagePtr image(st.image);
    return ok ? std::move(image) : nullptr;
}

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int pitch) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width)
        return false;
    PngWriteState st;
    st.file = std::fopen(path.c_str(), "wb");
    if (!st.file)
        return false;
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    if (st.png)
        st.info = png_create_info_struct(st.png);
    volatile bool ok = false;
    if (st.png && st.info) {
        if (setjmp(png_jmpbuf(st.png)) == 0) {
            WritePngBody(st, pixels, width, height, pitch);
            ok = true;
        }
    }
    png_destroy_write_struct(st.png ? &st.png : nullptr, st.info ? &st.info : nullptr);
    if (std::fclose(st.file) != 0)
        ok = false;
    return ok;
}

bool WritePng(const std::string& path, const ImageLib::Image& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < size_t(image.width) * size_t(image.height))
        return false;
    return WritePng(path, image.Bits(), image.width, image.height, image.width);
}

} // namespace Tovo
