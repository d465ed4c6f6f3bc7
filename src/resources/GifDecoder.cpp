// GIF87a / GIF89a: the first image of the file, with its transparent index.
#include "resources/ImageDecoders.h"
#include "resources/PakInterface.h"

#include <array>
#include <cstring>
#include <vector>

namespace Tovo {

namespace {

// Reads little-endian values from a borrowed vector, which must outlive the cursor. Every read
// checks the bytes left and returns false instead of reading past the end.
class ByteCursor {
public:
    explicit ByteCursor(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}

    bool AtEnd() const { return mPos >= mBytes.size(); }
    bool Byte(uint8_t& v) {
        if (mPos >= mBytes.size())
            return false;
        v = mBytes[mPos++];
        return true;
    }
    bool Word(uint16_t& v) {
        uint8_t lo, hi;
        if (!Byte(lo) || !Byte(hi))
            return false;
        v = uint16_t(lo | hi << 8);
        return true;
    }
    bool Skip(size_t n) {
        // Comparing with the bytes remaining, not `mPos + n`, keeps a huge `n` from wrapping
        // around.
        if (n > mBytes.size() - mPos)
            return false;
        mPos += n;
        return true;
    }
    const uint8_t* Here() const { return mBytes.data() + mPos; }

    // Reads a chain of data sub-blocks; with `out` null the data are skipped.
    // False when the chain is cut off by the end of the file.
    bool SubBlocks(std::vector<uint8_t>* out) {
        for (;;) {
            uint8_t size;
            if (!Byte(size))
                return false;
            if (size == 0)
                return true;
            if (size > mBytes.size() - mPos)
                return false;
            if (out)
                out->insert(out->end(), Here(), Here() + size);
            mPos += size;
        }
    }

private:
    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

using Palette = std::array<uint32_t, 256>;

bool ReadColorTable(ByteCursor& in, uint8_t flags, Palette& palette) {
    // The low three flag bits give the table size; for example, 5 gives 1 << 6 = 64 entries. The
    // largest, 256, fits the palette, and every entry is made opaque.
    const int count = 1 << ((flags & 7) + 1);
    for (int i = 0; i < count; ++i) {
        uint8_t r, g, b;
        if (!in.Byte(r) || !in.Byte(g) || !in.Byte(b))
            return false;
        palette[size_t(i)] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    return true;
}

// Decodes LZW data into at most `count` indices; returns how many were produced.
size_t DecodeLzw(const std::vector<uint8_t>& data, int minCodeSize, uint8_t* out, size_t count) {
    constexpr int kMaxCodes = 4096;
    // With minCodeSize 8, the clear code is 256 and the end code 257. New strings start at 258 and
    // codes start at 9 bits.
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    std::vector<uint16_t> prefix(kMaxCodes);
    std::vector<uint8_t> suffix(kMaxCodes);
    // One slot larger than the table to hold the extra first character of the code-equals-nextCode
    // case.
    std::vector<uint8_t> stack(kMaxCodes + 1);
    for (int i = 0; i < clearCode; ++i)
        suffix[size_t(i)] = uint8_t(i);

    int codeSize = minCodeSize + 1;
    int nextCode = clearCode + 2;
    int oldCode = -1;
    uint8_t firstChar = 0;
    size_t produced = 0;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    size_t pos = 0;

    while (produced < count) {
        while (bitCount < codeSize) {
            if (pos >= data.size())
                return produced;
            // Bits are taken least significant first, with each new byte placed above those still
            // buffered.
            bitBuffer |= uint32_t(data[pos++]) << bitCount;
            bitCount += 8;
        }
        int code = int(bitBuffer & ((1u << codeSize) - 1));
        bitBuffer >>= codeSize;
        bitCount -= codeSize;

        if (code == clearCode) {
            codeSize = minCodeSize + 1;
            nextCode = clearCode + 2;
            oldCode = -1;
            continue;
        }
        if (code == endCode)
            break;
        // The first code after a clear (or at the start) must be a literal; it has no previous
        // string to extend.
        if (oldCode < 0) {
            if (code >= clearCode)
                break; // out of range right after a clear
            firstChar = uint8_t(code);
            out[produced++] = firstChar;
            oldCode = code;
            continue;
        }
        // A code equal to nextCode names the string being defined right now. It is decoded as the
        // previous string followed by that string's own first character.
        if (code > nextCode || (code == nextCode && nextCode >= kMaxCodes))
            break; // out of range

        size_t top = 0;
        int current = code;
        if (code == nextCode) {
            stack[top++] = firstChar;
            current = oldCode;
        }
        // Walks the prefix chain from the code down to its root literal, pushing suffixes. The
        // stack therefore holds the string reversed and is emptied from the top.
        while (current >= clearCode) {
            if (top >= stack.size())
                return produced;
            stack[top++] = suffix[size_t(current)];
            current = prefix[size_t(current)];
        }
        firstChar = uint8_t(current);
        stack[top++] = firstChar;
        // Output beyond `count` is dropped, so a stream longer than the frame cannot overrun
        // `out`.
        while (top > 0 && produced < count)
            out[produced++] = stack[--top];

        // A full table stops growing; decoding goes on with the codes it has.
        if (nextCode < kMaxCodes) {
            prefix[size_t(nextCode)] = uint16_t(oldCode);
            suffix[size_t(nextCode)] = firstChar;
            ++nextCode;
            // The code width grows once nextCode reaches 2^codeSize, for example from 9 to 10 bits
            // at 512, and stops at 12.
            if (nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        oldCode = code;
    }
    return produced;
}

} // namespace

ImagePtr DecodeGif(PakFile* file) {
    if (!file)
        return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    // The whole file is read into memory before parsing.
    for (size_t n; (n = PakReadFile(chunk, 1, sizeof(chunk), file)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + n);

    ByteCursor in(bytes);
    // Only the first five signature bytes are compared, which accepts both "87" and "89". The
    // version letter after them is skipped unchecked.
    if (bytes.size() < 6 ||
        (std::memcmp(bytes.data(), "GIF87", 5) != 0 && std::memcmp(bytes.data(), "GIF89", 5) != 0))
        return nullptr;
    in.Skip(6);

    uint16_t screenWidth, screenHeight;
    uint8_t screenFlags, background, aspect;
    if (!in.Word(screenWidth) || !in.Word(screenHeight) || !in.Byte(screenFlags) ||
        !in.Byte(background) || !in.Byte(aspect))
        return nullptr;
    Palette global;
    global.fill(0xFF000000u);
    // Without a global table, every index maps to opaque black.
    if ((screenFlags & 0x80) && !ReadColorTable(in, screenFlags, global))
        return nullptr;

    int transparent = -1;
    // 0x21 starts an extension, 0x2C the first image and 0x3B the trailer. Any other byte means
    // the file is not understood.
    for (;;) {
        uint8_t introducer;
        if (!in.Byte(introducer) || introducer == 0x3B)
            return nullptr; // no image
        if (introducer == 0x2C)
            break;
        if (introducer != 0x21)
            return nullptr;
        uint8_t label;
        if (!in.Byte(label))
            return nullptr;
        if (label == 0xF9) {
            std::vector<uint8_t> control;
            if (!in.SubBlocks(&control))
                return nullptr;
            // The control data hold a flags byte, a two-byte delay, then the transparent index.
            // Bit 0 of the flags says whether that index applies.
            if (control.size() >= 4 && (control[0] & 1))
                transparent = control[3];
        } else if (!in.SubBlocks(nullptr)) {
            return nullptr;
        }
    }

    uint16_t left, top, width, height;
    uint8_t flags;
    if (!in.Word(left) || !in.Word(top) || !in.Word(width) || !in.Word(height) || !in.Byte(flags))
        return nullptr;
    if (width == 0 || height == 0)
        return nullptr;
    // A local table replaces the global one entirely, with entries it does not define left black.
    Palette palette = global;
    if (flags & 0x80) {
        palette.fill(0xFF000000u);
        if (!ReadColorTable(in, flags, palette))
            return nullptr;
    }
    const bool interlaced = (flags & 0x40) != 0;

    uint8_t minCodeSize;
    if (!in.Byte(minCodeSize) || minCodeSize < 1 || minCodeSize > 8)
        return nullptr;
    std::vector<uint8_t> data;
    in.SubBlocks(&data); // a cut-off chain still decodes what it holds

    ImagePtr image = AllocateImage(width, height);
    if (!image)
        return nullptr;
    // The image takes the frame's size; the frame's left and top offsets are read but not used.
    const size_t count = size_t(width) * height;
    std::vector<uint8_t> indices(count, 0);
    const size_t produced = DecodeLzw(data, minCodeSize, indices.data(), count);

    // Row order of the four interlace passes.
    std::vector<int> rows;
    rows.reserve(height);
    if (interlaced) {
        // For height 10 the passes give rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        const int starts[4] = {0, 4, 2, 1};
        const int steps[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = starts[pass]; y < height; y += steps[pass])
                rows.push_back(y);
    } else {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
    }

    uint32_t* pixels = image->Bits();
    // Decoded index i lands in row rows[i / width], column i % width. Only the produced indices
    // are written, and a transparent index becomes 0, a pixel with every channel zero.
    for (size_t i = 0; i < produced; ++i) {
        const size_t row = size_t(rows[i / width]);
        const size_t x = i % width;
        const int index = indices[i];
        pixels[row * width + x] = index == transparent ? 0u : palette[size_t(index)];
    }
    return image;
}

} // namespace Tovo
