/*
 * Keeps 32-bit expansions of palette images between calls. Expand reuses an entry only when its
 * serial, both array pointers and the size all match. Otherwise it evicts least recently used
 * entries until the count and byte budget allow a new one, then fills it. A call counter stamps
 * each entry's last use; an image larger than the whole budget is written into one shared buffer
 * instead.
 */
#include "graphics/PaletteExpansions.h"

#include "graphics/MemoryImage.h"

#include <algorithm>

namespace Tovo {

namespace {

// n is width times height, and every index byte is looked up in the palette, so the index array
// must hold n bytes.
void ExpandInto(const MemoryImage& image, size_t n, std::vector<uint32_t>& out) {
    out.resize(n);
    const uint32_t* palette = image.palette.get();
    const uint8_t* indices = image.colorIndices.get();
    for (size_t i = 0; i < n; ++i) {
        out[i] = palette[indices[i]];
    }
}

} // namespace

PaletteExpansions::PaletteExpansions(size_t budgetBytes) : budget(budgetBytes) {}

size_t PaletteExpansions::HeldBytes() const {
    size_t bytes = 0;
    for (const Entry& e : entries) {
        bytes += e.pixels.size() * sizeof(uint32_t);
    }
    return bytes;
}

const uint32_t* PaletteExpansions::Expand(const MemoryImage& image) {
    if (!image.palette || !image.colorIndices || image.width <= 0 || image.height <= 0) {
        return nullptr;
    }
    const size_t n = size_t(image.width) * size_t(image.height);
    // The counter rises on every call, hits included, so a larger lastUse means a more recent use.
    ++uses;
    // The serial alone names the form; the arrays and the size are compared
    // too so that arrays swapped in without renewing it are not mistaken
    // for the old ones.
    for (Entry& e : entries) {
        if (e.serial == image.paletteSerial && e.palette == image.palette.get() &&
            e.indices == image.colorIndices.get() && e.width == image.width &&
            e.height == image.height) {
            e.lastUse = uses;
            return e.pixels.data();
        }
    }
    const size_t bytes = n * sizeof(uint32_t);
    // An oversize image is not kept as an entry; its buffer is overwritten by the next oversize
    // call and is not counted by HeldBytes.
    if (bytes > budget) {
        ExpandInto(image, n, oversize);
        return oversize.data();
    }
    size_t held = HeldBytes();
    // held is reduced as entries go, so the sum is taken only once. For example, with a 4 MiB
    // budget holding 3 MiB, a 2 MiB image evicts the oldest entries until held is 2 MiB or less.
    while (!entries.empty() && (entries.size() >= kMaxEntries || held + bytes > budget)) {
        auto oldest =
            std::min_element(entries.begin(), entries.end(),
                             [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        held -= oldest->pixels.size() * sizeof(uint32_t);
        entries.erase(oldest);
    }
    Entry& e = entries.emplace_back();
    e.serial = image.paletteSerial;
    e.palette = image.palette.get();
    e.indices = image.colorIndices.get();
    e.width = image.width;
    e.height = image.height;
    // Stamped with the current count, the new entry is the last one eviction would pick.
    e.lastUse = uses;
    ExpandInto(image, n, e.pixels);
    return e.pixels.data();
}

} // namespace Tovo
