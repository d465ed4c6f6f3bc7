// JPEG reading through the pack streams and JPEG writing, with libjpeg.
#include "resources/ImageDecoders.h"
#include "resources/PakInterface.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace Tovo {

namespace {

// base must stay the first member, because libjpeg hands back a jpeg_error_mgr pointer that
// JpegErrorExit casts to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Replaces libjpeg's default exit, so fatal errors jump back to the setjmp in DecodeJpeg or
// WriteJpeg.
void JpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped.
void JpegOutputMessage(j_common_ptr) {}

// Source manager pulling 4096-byte chunks through the pack streams.
struct PakSource {
    // First member for the same reason: the callbacks cast info->src back to PakSource.
    jpeg_source_mgr base;
    PakFile* file;
    JOCTET buffer[4096];
    // Set by InitSource and cleared after the first fill. It tells an empty file, which is fatal,
    // from a truncated one, which gets padded.
    bool startOfFile;
};

void InitSource(j_decompress_ptr info) {
    reinterpret_cast<PakSource*>(info->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* src = reinterpret_cast<PakSource*>(info->src);
    size_t n = PakReadFile(src->buffer, 1, sizeof(src->buffer), src->file);
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        // Out of data: warn and end the image.
        WARNMS(info, JWRN_JPEG_EOF);
        // The two bytes form an end-of-image marker. Every later call at end of data supplies them
        // again.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->base.next_input_byte = src->buffer;
    src->base.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    auto* src = reinterpret_cast<PakSource*>(info->src);
    if (count <= 0)
        return;
    // Refills until the skip lands inside the buffer. For example, skipping 5000 with 100 buffered
    // leaves 4900, a 4096-byte fill leaves 804, and the next fill is then advanced by 804.
    while (count > long(src->base.bytes_in_buffer)) {
        count -= long(src->base.bytes_in_buffer);
        FillInputBuffer(info);
    }
    src->base.next_input_byte += count;
    src->base.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

// The state lives on the heap and holds the output image, so everything DecodeJpeg needs after a
// longjmp is reachable through st rather than through locals.
struct JpegReadState {
    jpeg_decompress_struct info;
    ErrorManager err;
    PakSource source;
    ImageLib::Image* image = nullptr;
    std::vector<JSAMPLE> row;
};

// Runs out of line from the setjmp frame. On any libjpeg error it never returns, so nothing here
// may own memory that must be freed.
[[gnu::noinline]] bool ReadJpegBody(JpegReadState& st) {
    jpeg_read_header(&st.info, TRUE);
    // Refuse oversized images before the library allocates for them.
    if (uint64_t(st.info.image_width) * st.info.image_height > kMaxImagePixels)
        return false;
    if (st.info.num_components == 1)
        st.info.out_color_space = JCS_GRAYSCALE;
    else if (st.info.jpeg_color_space == JCS_YCbCr || st.info.jpeg_color_space == JCS_RGB)
        st.info.out_color_space = JCS_RGB;
    else
        return false; // CMYK and other layouts are not supported
    jpeg_start_decompress(&st.info);
    const int components = st.info.output_components;
    if (components != 1 && components != 3)
        return false;
    ImagePtr image = AllocateImage(st.info.output_width, st.info.output_height);
    if (!image)
        return false;
    // Ownership moves to st.image before any call that can longjmp, so DecodeJpeg frees the image
    // on every path.
    st.image = image.release();
    // One scanline buffer of output_components bytes per pixel.
    st.row.resize(size_t(st.info.output_width) * size_t(components));
    const size_t width = st.info.output_width;
    while (st.info.output_scanline < st.info.output_height) {
        const size_t y = st.info.output_scanline;
        JSAMPROW rows[1] = {st.row.data()};
        if (jpeg_read_scanlines(&st.info, rows, 1) != 1)
            return false;
        uint32_t* out = st.image->Bits() + y * width;
        const JSAMPLE* in = st.row.data();
        if (components == 1) {
            for (size_t x = 0; x < width; ++x)
                out[x] = 0xFF000000u | uint32_t(in[x]) * 0x010101u;
        } else {
            for (size_t x = 0; x < width; ++x, in += 3)
                out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        }
    }
    jpeg_finish_decompress(&st.info);
    return true;
}

struct JpegWriteState {
    jpeg_compress_struct info;
    ErrorManager err;
    std::FILE* file = nullptr;
    std::vector<JSAMPLE> row;
};

// Out of line from the setjmp in WriteJpeg. An error inside any libjpeg call here jumps back
// there.
[[gnu::noinline]] void WriteJpegBody(JpegWriteState& st, const ImageLib::Image& image) {
    jpeg_stdio_dest(&st.info, st.file);
    st.info.image_width = JDIMENSION(image.width);
    st.info.image_height = JDIMENSION(image.height);
    st.info.input_components = 3;
    st.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&st.info);
    jpeg_set_quality(&st.info, 80, TRUE);
    // TRUE writes a complete set of tables into the file.
    jpeg_start_compress(&st.info, TRUE);
    st.row.resize(size_t(image.width) * 3);
    while (st.info.next_scanline < st.info.image_height) {
        // Rows are read at next_scanline * width, which assumes rows without gaps as in Image.
        const uint32_t* in = image.Bits() + size_t(st.info.next_scanline) * size_t(image.width);
        for (int x = 0; x < image.width; ++x) {
            st.row[size_t(x) * 3 + 0] = JSAMPLE(in[x] >> 16);
            st.row[size_t(x) * 3 + 1] = JSAMPLE(in[x] >> 8);
            st.row[size_t(x) * 3 + 2] = JSAMPLE(in[x]);
        }
        JSAMPROW rows[1] = {st.row.data()};
        jpeg_write_scanlines(&st.info, rows, 1);
    }
    jpeg_finish_compress(&st.info);
}

} // namespace

ImagePtr DecodeJpeg(PakFile* file) {
    if (!file)
        return nullptr;
    auto st = std::make_unique<JpegReadState>();
    st->info.err = jpeg_std_error(&st->err.base);
    st->err.base.error_exit = &JpegErrorExit;
    st->err.base.output_message = &JpegOutputMessage;
    // These are volatile so their values can be relied on after longjmp returns to setjmp.
    volatile bool created = false;
    volatile bool ok = false;
    if (setjmp(st->err.jump) == 0) {
        jpeg_create_decompress(&st->info);
        created = true;
        st->source.base.init_source = &InitSource;
        st->source.base.fill_input_buffer = &FillInputBuffer;
        st->source.base.skip_input_data = &SkipInputData;
        st->source.base.resync_to_restart = &jpeg_resync_to_restart;
        st->source.base.term_source = &TermSource;
        st->source.base.bytes_in_buffer = 0;
        st->source.base.next_input_byte = nullptr;
        st->source.file = file;
        st->info.src = &st->source.base;
        ok = ReadJpegBody(*st);
    }
    // Destroys only if create ran. This covers both the normal path and an error jump.
    if (created)
        jpeg_destroy_decompress(&st->info);
    // Ownership is taken on both paths, so a partly decoded image is freed when ok is false.
    ImagePtr image(st->image);
    return ok ? std::move(image) : nullptr;
}

bool WriteJpeg(const std::string& path, const ImageLib::Image& image) {
    // Refuses empty images and pixel arrays shorter than width * height, since WriteJpegBody reads
    // that many pixels.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < size_t(image.width) * size_t(image.height))
        return false;
    auto st = std::make_unique<JpegWriteState>();
    st->file = std::fopen(path.c_str(), "wb");
    if (!st->file)
        return false;
    st->info.err = jpeg_std_error(&st->err.base);
    st->err.base.error_exit = &JpegErrorExit;
    st->err.base.output_message = &JpegOutputMessage;
    volatile bool created = false;
    volatile bool ok = false;
    if (setjmp(st->err.jump) == 0) {
        jpeg_create_compress(&st->info);
        created = true;
        WriteJpegBody(*st, image);
        ok = true;
    }
    if (created)
        jpeg_destroy_compress(&st->info);
    // The file is closed even after a libjpeg error. A failed close turns success into failure.
    if (std::fclose(st->file) != 0)
        ok = false;
    return ok;
}

} // namespace Tovo
