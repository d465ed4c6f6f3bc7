// Writers for small test images in formats the engine itself does not write.
#pragma once

#include <png.h>

#include <openjpeg.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace TovoTest {

// A 32-bit TGA with the given pixel depth and descriptor byte.
inline std::string MakeTga(int width, int height, const std::vector<uint32_t>& pixels,
                           uint8_t depth = 32, uint8_t descriptor = 0x28) {
    // An 18-byte header, zero except these bytes: image type 2 at byte 2, little-endian width and
    // height at 12 to 15, bits per pixel at 16 and the descriptor at 17.
    std::string out(18, '\0');
    out[2] = 2; // true colour
    out[12] = char(width & 0xFF);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xFF);
    out[15] = char(height >> 8);
    out[16] = char(depth);
    out[17] = char(descriptor);
    // Each pixel writes depth / 8 bytes, lowest first, so 0xAARRGGBB comes out as B, G, R, A, and
    // at depth 24 the alpha byte is dropped.
    for (uint32_t p : pixels)
        for (int i = 0; i < depth / 8; ++i)
            out += char(p >> (8 * i));
    return out;
}

// LZW-compresses indices the way GIF encoders do (table growing to 4096 codes,
// then a clear code).
inline std::vector<uint8_t> GifLzw(const std::vector<uint8_t>& indices, int minCodeSize) {
    std::vector<uint8_t> out;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    int codeSize = minCodeSize + 1;
    // Codes are packed least significant bit first at the current width, and whole bytes are
    // flushed at once; e.g. at width 3, codes 4 and 1 leave 0b001100 pending until eight bits
    // collect.
    auto emit = [&](int code) {
        bitBuffer |= uint32_t(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            out.push_back(uint8_t(bitBuffer));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    // With minCodeSize 2 the clear code is 4, the end code 5 and the first free code 6.
    const int clear = 1 << minCodeSize;
    // The table is indexed by [prefix code][next byte], and -1 means no entry; every reset
    // reallocates all 4096 x 256 slots.
    std::vector<std::vector<int>> table; // (prefix code, byte) -> code
    auto reset = [&]() {
        table.assign(4096, std::vector<int>(256, -1));
        codeSize = minCodeSize + 1;
    };
    reset();
    int next = clear + 2;
    emit(clear);
    // current is the code of the longest string matched so far, and stays -1 until the first index
    // arrives.
    int current = -1;
    for (uint8_t index : indices) {
        if (current < 0) {
            current = index;
            continue;
        }
        // If the extended string is already in the table the match grows and nothing is emitted
        // yet.
        int found = table[size_t(current)][index];
        if (found >= 0) {
            current = found;
            continue;
        }
        // The match ends here: its code is emitted, and the extended string becomes a new entry
        // while codes remain.
        emit(current);
        if (next < 4096) {
            table[size_t(current)][index] = next++;
            // The width grows once next passes 2^codeSize and is capped at 12 bits, e.g. from 3 to
            // 4 bits when next reaches 9 with minCodeSize 2.
            if (next > (1 << codeSize) && codeSize < 12)
                ++codeSize;
        } else {
            // With all 4096 codes used, the clear code is emitted at the old width before reset
            // returns the width to minCodeSize + 1.
            emit(clear);
            reset();
            next = clear + 2;
        }
        current = index;
    }
    // The pending match is flushed, then the end code clear + 1, then any partial byte padded with
    // zero bits.
    if (current >= 0)
        emit(current);
    emit(clear + 1);
    if (bitCount > 0)
        out.push_back(uint8_t(bitBuffer));
    return out;
}

struct GifOptions {
    // Default options: no transparency, not interlaced, a global colour table, and the comment and
    // application extensions written.
    int transparentIndex = -1;
    bool interlaced = false;
    bool localTable = false;
    bool withComment = true;
};

// A GIF89a with one image; palette holds 0xRRGGBB entries (a power of two, at least 2).
inline std::string MakeGif(int width, int height, const std::vector<uint32_t>& palette,
                           const std::vector<uint8_t>& indices, const GifOptions& options = {}) {
    // bits is the smallest width with 2^bits at least the palette size, and at least 1, e.g. 4
    // entries give 2 and 256 give 8.
    int bits = 1;
    while ((1 << bits) < int(palette.size()))
        ++bits;
    std::string out = "GIF89a";
    auto word = [&](int v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    auto table = [&]() {
        // The table always holds 2^bits entries, padded with black past the palette's end.
        for (int i = 0; i < (1 << bits); ++i) {
            uint32_t c = i < int(palette.size()) ? palette[size_t(i)] : 0;
            out += char(c >> 16);
            out += char(c >> 8);
            out += char(c);
        }
    };
    word(width);
    word(height);
    // The screen descriptor's packed byte: 0x80 marks a global table whose size code is bits - 1;
    // the two zero bytes after it are the background index and the aspect ratio.
    out += char(options.localTable ? 0 : 0x80 | (bits - 1));
    out += '\0';
    out += '\0';
    if (!options.localTable)
        table();
    auto bytes = [&](std::initializer_list<int> list) {
        for (int b : list)
            out += char(b);
    };
    if (options.withComment) {
        // A "hello" comment extension and a NETSCAPE2.0 application block sit before the image, so
        // a reader must skip extensions to reach it.
        bytes({0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 0});
        out += "\x21\xFF\x0BNETSCAPE2.0";
        bytes({3, 1, 0, 0, 0});
    }
    if (options.transparentIndex >= 0)
        bytes({0x21, 0xF9, 4, 1, 0, 0, options.transparentIndex, 0});
    out += ',';
    word(0);
    word(0);
    word(width);
    word(height);
    // 0x80 marks a local table of size code bits - 1, and 0x40 marks interlaced rows.
    out += char((options.localTable ? 0x80 | (bits - 1) : 0) | (options.interlaced ? 0x40 : 0));
    if (options.localTable)
        table();
    // The minimum code size is never below 2, so a two-colour palette still uses 2.
    int minCodeSize = bits < 2 ? 2 : bits;
    out += char(minCodeSize);
    // Interlaced files store the rows in pass order.
    std::vector<uint8_t> ordered;
    if (options.interlaced) {
        // The four passes take rows 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...; e.g. height 11
        // gives the order 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9.
        const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < height; y += steps[pass])
                ordered.insert(ordered.end(), indices.begin() + y * width,
                               indices.begin() + (y + 1) * width);
    } else {
        ordered = indices;
    }
    std::vector<uint8_t> data = GifLzw(ordered, minCodeSize);
    // The LZW data goes out in sub-blocks of at most 255 bytes, each preceded by its length; a
    // zero-length block and the ';' trailer follow.
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        out += char(n);
        out.append(reinterpret_cast<const char*>(data.data() + i), n);
    }
    out += '\0';
    out += ';';
    return out;
}

// A PNG written by libpng with any colour type, depth and interlace;
// `samples` holds the raw row bytes as libpng expects them.
inline bool WriteRawPng(const std::string& path, int width, int height, int colorType, int depth,
                        bool interlaced, const std::vector<uint8_t>& samples,
                        const std::vector<png_color>& palette = {},
                        const std::vector<uint8_t>& trns = {}) {
    // Returns false when the file cannot be opened or libpng signals an error; true only after the
    // whole image is written.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on error, and the handler frees both structs and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // The tRNS entries are passed as per-index alpha values, with no single transparent colour.
    if (!trns.empty())
        png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    png_write_info(png, info);
    // The row stride is derived from the sample count, so samples must hold exactly height rows of
    // equal length with no padding between them.
    const size_t rowBytes = samples.size() / size_t(height);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(samples.data() + size_t(y) * rowBytes);
    // png_write_image takes every row at once, so an interlaced file needs no pass ordering by the
    // caller.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

// A lossless JPEG 2000 file (code stream or JP2) of 0xRRGGBB pixels, in one
// tile or in square tiles of `tileSize` pixels.
inline bool WriteJ2k(const std::string& path, int width, int height,
                     const std::vector<uint32_t>& pixels, bool jp2, int tileSize = 0) {
    // Three unsigned 8-bit components at full resolution, with no subsampling.
    opj_image_cmptparm_t params[3] = {};
    for (auto& p : params) {
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(width);
        p.h = OPJ_UINT32(height);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(3, params, OPJ_CLRSPC_SRGB);
    if (!image)
        return false;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    // pixels must hold width * height entries; the alpha byte of each word is dropped.
    for (size_t i = 0; i < pixels.size(); ++i) {
        image->comps[0].data[i] = OPJ_INT32((pixels[i] >> 16) & 0xFF);
        image->comps[1].data[i] = OPJ_INT32((pixels[i] >> 8) & 0xFF);
        image->comps[2].data[i] = OPJ_INT32(pixels[i] & 0xFF);
    }
    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    // A single quality layer with rate 0 asks OpenJPEG for lossless coding.
    cp.tcp_numlayers = 1;
    cp.tcp_rates[0] = 0;
    cp.cp_disto_alloc = 1;
    // Untiled files get two resolution levels; tiled files use a single level.
    cp.numresolution = 2;
    if (tileSize > 0) {
        cp.tile_size_on = OPJ_TRUE;
        cp.cp_tdx = cp.cp_tdy = tileSize;
        cp.numresolution = 1;
    }
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    bool ok = opj_setup_encoder(codec, &cp, image);
    // The stream exists only if encoder setup worked, and the && chain stops at the first failing
    // compression step.
    opj_stream_t* stream =
        ok ? opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE) : nullptr;
    ok = stream && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
         opj_end_compress(codec, stream);
    // Stream, codec and image are released on every path, failed or not.
    if (stream)
        opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok;
}

} // namespace TovoTest
