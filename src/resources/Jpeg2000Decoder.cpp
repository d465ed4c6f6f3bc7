// JPEG 2000 (raw code streams and JP2 files) through OpenJPEG, reading from
// the pack streams. Every pixel comes out opaque.
#include "resources/ImageDecoders.h"
#include "resources/PakInterface.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Tovo {

namespace {

// OpenJPEG treats (OPJ_SIZE_T)-1 as end of stream, so a zero-byte read is reported as that value
// rather than as 0.
OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T size, void* user) {
    size_t n = PakReadFile(buffer, 1, size, static_cast<PakFile*>(user));
    return n == 0 ? OPJ_SIZE_T(-1) : n;
}

// A pack seek clamps to the entry's size and still returns 0, so the distance actually moved is
// measured with tell before and after.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* user) {
    auto* file = static_cast<PakFile*>(user);
    long before = PakTellFile(file);
    PakSeekFile(file, long(count), 1);
    long after = PakTellFile(file);
    // A skip past the end reports failure so that the codec stops.
    if (after - before != count)
        return -1;
    return count;
}

// The seek is absolute. It succeeds only if the position really reached the offset, which cannot
// happen past the end of an in-memory entry because those seeks clamp.
OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* user) {
    auto* file = static_cast<PakFile*>(user);
    PakSeekFile(file, long(offset), 0);
    return PakTellFile(file) == offset ? OPJ_TRUE : OPJ_FALSE;
}

// Swallows OpenJPEG's info, warning and error messages.
void Quiet(const char*, void*) {}

// These deleters release each OpenJPEG object on every early return of DecodeJpeg2000.
struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// OpenJPEG sets up every tile and component while reading the main header,
// before the image size can be checked, so a few hostile bytes claiming a
// huge image in tiny tiles would cost gigabytes. The image and tile sizes of
// the SIZ marker are checked first: the image must fit kMaxImagePixels, and
// tiles times components stay below these bounds (an 8192 x 8192 RGBA image
// in 128 x 128 tiles fits).
constexpr uint64_t kMaxTiles = 4096;
// This is compared with the component count read from the SIZ marker, before OpenJPEG sees the
// header.
constexpr uint64_t kMaxComponents = 4;

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Moves `file` to the code stream of a JP2 file: the first top-level "jp2c" box.
bool SeekJp2CodeStream(PakFile* file, long length) {
    // Walks the top-level boxes from offset 0. Each header is a 32-bit big-endian size followed by
    // a 4-byte type. Size 1 means a 64-bit size follows, and size 0 means the box runs to the end
    // of the file. For example, a 12-byte box at 0 moves `at` to 12.
    long at = 0;
    while (at + 8 <= length) {
        uint8_t box[16];
        PakSeekFile(file, at, 0);
        if (PakReadFile(box, 1, 8, file) != 8)
            return false;
        uint64_t size = BigEndian32(box);
        long header = 8;
        if (size == 1) {
            if (PakReadFile(box + 8, 1, 8, file) != 8)
                return false;
            size = uint64_t(BigEndian32(box + 8)) << 32 | BigEndian32(box + 12);
            header = 16;
        } else if (size == 0) {
            size = uint64_t(length - at); // the last box runs to the end
        }
        // The type is checked before the size. So a jp2c box is accepted even if its size is 0 or
        // would run past the end.
        if (std::memcmp(box + 4, "jp2c", 4) == 0) {
            PakSeekFile(file, at + header, 0);
            return true;
        }
        // A size smaller than its own header would place the next box inside this one. A size
        // longer than the rest of the file cannot be walked.
        if (size < uint64_t(header) || size > uint64_t(length - at))
            return false;
        at += long(size);
    }
    return false;
}

// Reads the SIZ marker at the file's position (the start of a code stream)
// and tells whether the image and its tiles are within the bounds above.
bool CodeStreamSizeIsAcceptable(PakFile* file) {
    // The offsets follow the SIZ layout. Bytes 0-3 are the two markers, the sizes and origins are
    // 32-bit big-endian values starting at byte 8, and the component count is in bytes 40-41.
    uint8_t siz[42];
    if (PakReadFile(siz, 1, sizeof(siz), file) != sizeof(siz) || siz[0] != 0xFF || siz[1] != 0x4F ||
        siz[2] != 0xFF || siz[3] != 0x51)
        return false;
    const uint64_t xSize = BigEndian32(siz + 8), ySize = BigEndian32(siz + 12);
    const uint64_t xOrigin = BigEndian32(siz + 16), yOrigin = BigEndian32(siz + 20);
    const uint64_t xTile = BigEndian32(siz + 24), yTile = BigEndian32(siz + 28);
    const uint64_t xTileOrigin = BigEndian32(siz + 32), yTileOrigin = BigEndian32(siz + 36);
    const uint64_t components = uint64_t(siz[40]) << 8 | siz[41];
    // Rejects empty areas, zero tile sizes, and tile origins beyond the image origin. That last
    // rule keeps the tile-count subtractions below from going negative.
    if (xSize <= xOrigin || ySize <= yOrigin || xTile == 0 || yTile == 0 || xTileOrigin > xOrigin ||
        yTileOrigin > yOrigin || components == 0 || components > kMaxComponents)
        return false;
    const uint64_t width = xSize - xOrigin, height = ySize - yOrigin;
    // Width and height are each below 2^32, so their product fits in 64 bits.
    if (width > kMaxImagePixels || height > kMaxImagePixels || width * height > kMaxImagePixels)
        return false;
    // Ceiling division counts tiles from the tile grid origin. For example, xSize 1000, tile
    // origin 0 and tile width 128 give 8 columns.
    const uint64_t columns = (xSize - xTileOrigin + xTile - 1) / xTile;
    const uint64_t rows = (ySize - yTileOrigin + yTile - 1) / yTile;
    // For example, 8192 x 8192 in 128 x 128 tiles is 64 x 64 = 4096 tiles, exactly the limit.
    return columns <= kMaxTiles && rows <= kMaxTiles && columns * rows <= kMaxTiles;
}

// A component sample scaled to 8 bits.
inline uint8_t Sample(const opj_image_comp_t& c, size_t x, size_t y) {
    // Maps an image pixel onto the component's subsampled grid, treating dx or dy of 0 as 1. It
    // clamps to the component's last column or row, since w and h may fall short of width / dx.
    size_t cx = std::min<size_t>(x / std::max<OPJ_UINT32>(c.dx, 1), c.w ? c.w - 1 : 0);
    size_t cy = std::min<size_t>(y / std::max<OPJ_UINT32>(c.dy, 1), c.h ? c.h - 1 : 0);
    int64_t v = c.data[cy * c.w + cx];
    // Signed samples are shifted up by half their range. For example, 8-bit -128..127 becomes
    // 0..255.
    if (c.sgnd)
        v += int64_t(1) << (c.prec - 1);
    // Precision is normalised to 8 bits by shifting. A 12-bit 4095 becomes 255, and a 1-bit 1
    // becomes 128.
    if (c.prec > 8)
        v >>= (c.prec - 8);
    else if (c.prec < 8)
        v <<= (8 - c.prec);
    return uint8_t(std::clamp<int64_t>(v, 0, 255));
}

uint8_t Clamp255(double v) {
    // Adds 0.5 and truncates, so non-negative values round half up. Anything out of range is
    // clamped to 0..255.
    return uint8_t(std::clamp(int(v + 0.5), 0, 255));
}

} // namespace

ImagePtr DecodeJpeg2000(PakFile* file) {
    if (!file)
        return nullptr;
    // Reads up to 12 bytes to sniff the format, then rewinds. A full JP2 signature box selects the
    // JP2 reader. A bare SOC plus SIZ start selects the raw code stream reader.
    uint8_t magic[12] = {};
    const size_t got = PakReadFile(magic, 1, sizeof(magic), file);
    PakSeekFile(file, 0, 0);
    static const uint8_t kJp2Signature[12] = {0,   0,   0,    0x0C, 'j',  'P',
                                              ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t kCodestream[4] = {0xFF, 0x4F, 0xFF, 0x51};
    OPJ_CODEC_FORMAT format;
    if (got >= 12 && std::memcmp(magic, kJp2Signature, 12) == 0)
        format = OPJ_CODEC_JP2;
    else if (got >= 4 && std::memcmp(magic, kCodestream, 4) == 0)
        format = OPJ_CODEC_J2K;
    else
        return nullptr;

    // The length comes from seeking to the end. It bounds the box walk and is given to OpenJPEG as
    // the stream length.
    PakSeekFile(file, 0, 2);
    const long length = PakTellFile(file);
    PakSeekFile(file, 0, 0);
    if (length <= 0)
        return nullptr;
    if (format == OPJ_CODEC_JP2 && !SeekJp2CodeStream(file, length))
        return nullptr;
    // The size check reads the code stream found above, before any OpenJPEG allocation. The file
    // is then rewound, because OpenJPEG parses the whole file from byte 0 itself.
    if (!CodeStreamSizeIsAcceptable(file))
        return nullptr;
    PakSeekFile(file, 0, 0);

    // Uses a 65536-byte buffer for an input stream. The file stays with the caller, so no free
    // function is registered with the user data.
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(65536, OPJ_TRUE));
    if (!stream)
        return nullptr;
    opj_stream_set_user_data(stream.get(), file, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(length));
    opj_stream_set_read_function(stream.get(), &StreamRead);
    opj_stream_set_skip_function(stream.get(), &StreamSkip);
    opj_stream_set_seek_function(stream.get(), &StreamSeek);

    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(format));
    if (!codec)
        return nullptr;
    opj_set_info_handler(codec.get(), &Quiet, nullptr);
    opj_set_warning_handler(codec.get(), &Quiet, nullptr);
    opj_set_error_handler(codec.get(), &Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return nullptr;

    opj_image_t* rawImage = nullptr;
    // rawImage is not yet owned by the unique_ptr below, so it is destroyed here before the early
    // return.
    if (!opj_read_header(stream.get(), codec.get(), &rawImage)) {
        opj_image_destroy(rawImage);
        return nullptr;
    }
    std::unique_ptr<opj_image_t, ImageDeleter> decoded(rawImage);
    const uint64_t width = decoded->x1 > decoded->x0 ? decoded->x1 - decoded->x0 : 0;
    const uint64_t height = decoded->y1 > decoded->y0 ? decoded->y1 - decoded->y0 : 0;
    // The area is checked again from the parsed header, before opj_decode allocates the sample
    // buffers.
    if (width == 0 || height == 0 || width * height > kMaxImagePixels || decoded->numcomps == 0)
        return nullptr;
    if (!opj_decode(codec.get(), stream.get(), decoded.get()) ||
        !opj_end_decompress(codec.get(), stream.get()))
        return nullptr;

    const OPJ_UINT32 numComps = decoded->numcomps;
    for (OPJ_UINT32 i = 0; i < numComps; ++i) {
        const opj_image_comp_t& c = decoded->comps[i];
        // Every component needs data, a non-empty grid and a precision of 1 to 31, so that the
        // index and shifts in Sample stay defined.
        if (!c.data || c.w == 0 || c.h == 0 || c.prec == 0 || c.prec > 31)
            return nullptr;
    }
    ImagePtr image = AllocateImage(width, height);
    if (!image)
        return nullptr;
    // With one or two components, pixels are grey from component 0. With three or more, the first
    // three are used: as YCbCr when the colour space is sYCC, otherwise as RGB.
    const bool colour = numComps >= 3;
    const bool ycc = colour && decoded->color_space == OPJ_CLRSPC_SYCC;
    uint32_t* out = image->Bits();
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            uint32_t r, g, b;
            if (!colour) {
                r = g = b = Sample(decoded->comps[0], x, y);
            } else if (ycc) {
                const double Y = Sample(decoded->comps[0], x, y);
                const double cb = Sample(decoded->comps[1], x, y) - 128.0;
                const double cr = Sample(decoded->comps[2], x, y) - 128.0;
                // Full-range YCbCr to RGB, with chroma centred on 128 by the subtractions above.
                r = Clamp255(Y + 1.402 * cr);
                g = Clamp255(Y - 0.344136 * cb - 0.714136 * cr);
                b = Clamp255(Y + 1.772 * cb);
            } else {
                r = Sample(decoded->comps[0], x, y);
                g = Sample(decoded->comps[1], x, y);
                b = Sample(decoded->comps[2], x, y);
            }
            *out++ = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return image;
}

} // namespace Tovo
