#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Tovo {

class MemoryImage;

// The 32-bit pixels of palette images, expanded for sampling and kept
// between draws: an image drawn every frame is expanded once, and again only
// after its palette form is made anew or marked changed (MemoryImage's
// paletteSerial). Beyond a few images or a byte budget the least recently
// used expansions are dropped; an image larger than the whole budget is
// expanded on every call into one buffer that is not kept for reuse.
class PaletteExpansions {
public:
    static constexpr size_t kMaxEntries = 8;
    static constexpr size_t kDefaultBudgetBytes = size_t(4) << 20;

    explicit PaletteExpansions(size_t budgetBytes = kDefaultBudgetBytes);

    // The pixels of the image's palette form (width x height words, rows
    // one after the other), or null when it has none. Valid until the next
    // call.
    const uint32_t* Expand(const MemoryImage& image);
    // Bytes held by the kept expansions.
    size_t HeldBytes() const;

private:
    struct Entry {
        uint64_t serial = 0;
        const uint32_t* palette = nullptr;
        const uint8_t* indices = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        uint64_t lastUse = 0;
        std::vector<uint32_t> pixels;
    };

    size_t budget;
    uint64_t uses = 0;
    std::vector<Entry> entries;
    std::vector<uint32_t> oversize;
};

} // namespace Tovo
