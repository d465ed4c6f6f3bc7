// Kept expansions of palette images must never hand out stale pixels: after
// any change of an image's palette form the next expansion shows the new
// pixels, also when the new form sits at the addresses of the old one or
// a new image at the address of a freed one.

#include "graphics/PaletteExpansions.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace Tovo {
namespace {

constexpr int W = 7, H = 5;

// Few colours (the image takes a palette form), `shift` changes them all.
std::vector<uint32_t> FewColours(uint32_t shift, int w = W, int h = H) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px.push_back(0xFF000000u | ((uint32_t(x + y) % 5) * 0x102030u + shift * 0x010101u));
        }
    }
    return px;
}

void MakePaletteImage(MemoryImage& image, const std::vector<uint32_t>& px, int w = W, int h = H) {
    image.ReplacePixels(px.data(), w, h, true);
    ASSERT_TRUE(image.TryPalette());
    ASSERT_EQ(image.pixels, nullptr);
}

// The pixels the palette form stands for, read through the image.
std::vector<uint32_t> Expected(MemoryImage& image) {
    std::vector<uint32_t> px;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            px.push_back(image.PixelAt(x, y));
        }
    }
    return px;
}

std::vector<uint32_t> Got(PaletteExpansions& expansions, const MemoryImage& image) {
    const uint32_t* p = expansions.Expand(image);
    if (!p) {
        return {};
    }
    return std::vector<uint32_t>(p, p + size_t(image.width) * size_t(image.height));
}

TEST(PaletteExpansions, KeptBetweenCallsWhileTheImageIsUnchanged) {
    MemoryImage image;
    MakePaletteImage(image, FewColours(0));
    PaletteExpansions expansions;
    const uint32_t* first = expansions.Expand(image);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(expansions.Expand(image), first);
    EXPECT_EQ(Got(expansions, image), FewColours(0));
    EXPECT_EQ(expansions.HeldBytes(), size_t(W * H) * sizeof(uint32_t));
}

TEST(PaletteExpansions, NoPaletteFormGivesNothing) {
    MemoryImage plain;
    plain.ReplacePixels(FewColours(0).data(), W, H, true);
    MemoryImage empty;
    PaletteExpansions expansions;
    EXPECT_EQ(expansions.Expand(plain), nullptr);
    EXPECT_EQ(expansions.Expand(empty), nullptr);
}

// Each way of changing the palette form of an image that was expanded
// before: the next expansion must show the new pixels.
TEST(PaletteExpansions, ChangedPaletteFormIsExpandedAgain) {
    struct Case {
        const char* name;
        std::function<void(MemoryImage&)> change;
    };
    const Case cases[] = {
        {"palette entry written in place",
         [](MemoryImage& image) {
             image.palette[image.colorIndices[0]] ^= 0x00FFFFFFu;
             image.MarkPixelsChanged();
         }},
        {"indices written in place",
         [](MemoryImage& image) {
             image.colorIndices[3] = image.colorIndices[0] == 0 ? 1 : 0;
             image.MarkPixelsChanged();
         }},
        {"pixels changed and the palette form made again",
         [](MemoryImage& image) {
             uint32_t* p = image.Pixels();
             p[0] = 0xFF123456u;
             image.MarkPixelsChanged();
             ASSERT_TRUE(image.TryPalette());
         }},
        {"replaced by other pixels of the same size",
         [](MemoryImage& image) { MakePaletteImage(image, FewColours(9)); }},
        {"replaced by other pixels of another size",
         [](MemoryImage& image) { MakePaletteImage(image, FewColours(9, H, W), H, W); }},
        {"assigned from another image",
         [](MemoryImage& image) {
             MemoryImage other;
             MakePaletteImage(other, FewColours(40));
             image = other;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image;
        MakePaletteImage(image, FewColours(0));
        PaletteExpansions expansions;
        ASSERT_EQ(Got(expansions, image), Expected(image));
        const std::vector<uint32_t> before = Expected(image);
        c.change(image);
        ASSERT_NE(image.palette, nullptr);
        const std::vector<uint32_t> after = Expected(image);
        ASSERT_NE(after, before) << "the change changes nothing";
        EXPECT_EQ(Got(expansions, image), after);
    }
}

// A new image made where a freed one was (same object address, and the
// allocator may give its arrays the freed ones' addresses too).
TEST(PaletteExpansions, NewImageAtTheAddressOfAFreedOne) {
    std::optional<MemoryImage> slot;
    PaletteExpansions expansions;
    for (uint32_t shift = 0; shift < 4; ++shift) {
        slot.emplace();
        MakePaletteImage(*slot, FewColours(shift * 17));
        EXPECT_EQ(Got(expansions, *slot), FewColours(shift * 17)) << "image " << shift;
        slot.reset();
    }
}

// More images than are kept, drawn in turn, and an image larger than the
// whole budget: every expansion is right and the budget holds.
TEST(PaletteExpansions, EvictionKeepsEveryExpansionRight) {
    const size_t imageBytes = size_t(W * H) * sizeof(uint32_t);
    PaletteExpansions expansions(imageBytes * 3);
    std::vector<MemoryImage> images(PaletteExpansions::kMaxEntries + 3);
    for (size_t i = 0; i < images.size(); ++i) {
        MakePaletteImage(images[i], FewColours(uint32_t(i) * 11));
    }
    MemoryImage big;
    MakePaletteImage(big, FewColours(5, W * 2, H * 2), W * 2, H * 2);
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < images.size(); ++i) {
            EXPECT_EQ(Got(expansions, images[i]), FewColours(uint32_t(i) * 11)) << "image " << i;
            EXPECT_EQ(Got(expansions, images[0]), FewColours(0));
            EXPECT_LE(expansions.HeldBytes(), imageBytes * 3);
        }
        EXPECT_EQ(Got(expansions, big), FewColours(5, W * 2, H * 2));
        EXPECT_LE(expansions.HeldBytes(), imageBytes * 3);
    }
}

} // namespace
} // namespace Tovo
