/*
 * Tests MemoryImage's pixel storage and the tables derived from it, then ImageAnimation::Finish
 * and SharedImageHandle's reference counting. Pixel arrays are made lazily by Pixels() and end
 * with one kGuardWord after the last pixel. A palette form, a native premultiplied table or a drop
 * of pixels can each rebuild the plain pixels. Alpha and additive runs are per-pixel bytes
 * counting to the end of a run. The handle tests install a CountingHost through SetImageHost,
 * which is global, so they reset it to nullptr at the end.
 */
#include "graphics/MemoryImage.h"
#include "graphics/SharedImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tovo {
namespace {

// The flags and run tables the tests check are read straight after this ReplacePixels call, so
// they reflect `px`.
MemoryImage MakeImage(int w, int h, const std::vector<uint32_t>& px) {
    MemoryImage img;
    img.ReplacePixels(px.data(), w, h, true);
    return img;
}

// Allocate sets the size only; both transparency flags stay true until the pixels are known.
// Pixels() then makes 3*2 zero words with the guard at index 6 and returns the same array on later
// calls.
TEST(MemoryImage, PixelsAreLazyAndEndWithTheGuardWord) {
    MemoryImage img;
    img.Allocate(3, 2);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_TRUE(img.HasTrans);
    EXPECT_TRUE(img.HasAlpha);
    uint32_t* p = img.Pixels();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p[i], 0u) << i;
    }
    EXPECT_EQ(p[6], MemoryImage::kGuardWord);
    EXPECT_EQ(img.Pixels(), p) << "a second call returns the same array";
}

// The same size reuses the array and bumps pixelsChangedCount. Passing the image's own array
// changes nothing. A new size of 1x3 moves the guard to index 3.
TEST(MemoryImage, ReplacePixelsKeepsTheArrayWhenTheSizeIsUnchanged) {
    std::vector<uint32_t> a = {1, 2, 3, 4}, b = {5, 6, 7, 8};
    MemoryImage img = MakeImage(2, 2, a);
    uint32_t* before = img.pixels.get();
    int changes = img.pixelsChangedCount;
    img.ReplacePixels(b.data(), 2, 2, false);
    EXPECT_EQ(img.pixels.get(), before);
    EXPECT_EQ(img.pixels[3], 8u);
    EXPECT_EQ(img.pixels[4], MemoryImage::kGuardWord);
    EXPECT_EQ(img.pixelsChangedCount, changes + 1);
    img.ReplacePixels(img.pixels.get(), 2, 2, false); // own array: nothing happens
    EXPECT_EQ(img.pixelsChangedCount, changes + 1);
    img.ReplacePixels(a.data(), 1, 3, false);
    EXPECT_EQ(img.width, 1);
    EXPECT_EQ(img.height, 3);
    EXPECT_EQ(img.pixels[3], MemoryImage::kGuardWord);
}

// Alpha 0 sets HasTrans and any alpha from 1 to 254 sets HasAlpha, independently, so 0x00 and 0x80
// together set both.
TEST(MemoryImage, AnalyseAlphaSetsTheTransparencyFlags) {
    struct Case {
        const char* name;
        std::vector<uint32_t> pixels;
        bool hasTrans, hasAlpha;
    };
    const Case cases[] = {
        {"all opaque", {0xFF000000, 0xFFFFFFFF, 0xFF123456, 0xFF000001}, false, false},
        {"one transparent", {0xFF000000, 0x00FFFFFF, 0xFF123456, 0xFF000001}, true, false},
        {"alpha 128", {0xFF000000, 0x80FFFFFF, 0xFF123456, 0xFF000001}, false, true},
        {"alpha 1 and 254", {0x01000000, 0xFEFFFFFF, 0xFF123456, 0xFF000001}, false, true},
        {"both", {0x00000000, 0x80FFFFFF, 0xFF123456, 0xFF000001}, true, true},
    };
    for (const Case& c : cases) {
        MemoryImage img = MakeImage(2, 2, c.pixels);
        EXPECT_EQ(img.HasTrans, c.hasTrans) << c.name;
        EXPECT_EQ(img.HasAlpha, c.hasAlpha) << c.name;
    }
}

// Once forced, the flags survive MarkPixelsChanged and AnalyseAlpha: a pixel of alpha 0x80 leaves
// HasAlpha false.
TEST(MemoryImage, ForcedFlagsAreNotRecomputed) {
    MemoryImage img = MakeImage(1, 1, {0x80FFFFFF});
    img.ForceAlphaFlags(false, false);
    img.MarkPixelsChanged();
    img.AnalyseAlpha();
    EXPECT_FALSE(img.HasAlpha);
    EXPECT_TRUE(img.Forced);
}

// The colour of pixel i comes from i % distinct, so 1 and 256 values fit a palette and 257 do not.
TEST(MemoryImage, TryPaletteAcceptsAtMost256Colours) {
    for (int distinct : {1, 256, 257}) {
        std::vector<uint32_t> px(300);
        for (size_t i = 0; i < px.size(); ++i) {
            px[i] = 0xFF000000u | uint32_t(i % size_t(distinct)) * 0x010203u;
        }
        MemoryImage img = MakeImage(30, 10, px);
        bool ok = img.TryPalette();
        EXPECT_EQ(ok, distinct <= 256) << distinct;
        EXPECT_EQ(img.wantPalette, ok) << distinct;
        if (ok) {
            // On success the plain pixels are dropped, and Pixels() rebuilds them from the palette
            // and then releases the palette.
            EXPECT_EQ(img.pixels, nullptr);
            ASSERT_NE(img.palette, nullptr);
            // The pixels come back unchanged from the palette form.
            uint32_t* back = img.Pixels();
            EXPECT_EQ(std::vector<uint32_t>(back, back + 300), px) << distinct;
            EXPECT_EQ(img.palette, nullptr);
        } else {
            ASSERT_NE(img.pixels, nullptr);
            EXPECT_EQ(img.palette, nullptr);
            EXPECT_EQ(std::vector<uint32_t>(img.pixels.get(), img.pixels.get() + 300), px);
        }
    }
}

// Runs group pixels by alpha class (0, partial, 255), not by exact value, and stop at the end of
// each row. In `mixed`, 0x80 and 0x40 share a run of 2, and in `column` each row is its own run.
TEST(MemoryImage, AlphaRunsCountToTheEndOfEachRun) {
    MemoryImage small = MakeImage(3, 1, {0x00000000, 0x00FFFFFF, 0xFF000000});
    const uint8_t* runs = small.AlphaRuns();
    EXPECT_EQ(std::vector<int>(runs, runs + 3), (std::vector<int>{2, 1, 1}));

    MemoryImage column = MakeImage(1, 3, {0x00000000, 0x00000000, 0x80000000});
    runs = column.AlphaRuns();
    EXPECT_EQ(std::vector<int>(runs, runs + 3), (std::vector<int>{1, 1, 1}));

    MemoryImage mixed = MakeImage(4, 2,
                                  {0xFF000000, 0x80000000, 0x40000000, 0x00000000, //
                                   0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
    runs = mixed.AlphaRuns();
    EXPECT_EQ(std::vector<int>(runs, runs + 8), (std::vector<int>{1, 2, 1, 1, 4, 3, 2, 1}));

    std::vector<uint32_t> row(300, 0xFF102030);
    MemoryImage wide = MakeImage(300, 1, row);
    runs = wide.AlphaRuns();
    // Each value is a byte and saturates: in a 300-pixel run, pixel i holds 300 - i, capped at
    // 255, so indices 0..45 read 255 and 46 reads 254.
    for (int i = 0; i < 46; ++i) {
        EXPECT_EQ(runs[i], 255) << i;
    }
    for (int i = 46; i < 300; ++i) {
        EXPECT_EQ(runs[i], 300 - i) << i;
    }
}

TEST(MemoryImage, PaletteImagesGiveTheSameRunsAndNativeTable) {
    std::vector<uint32_t> px = {0x00000000, 0x00000000, 0xFF102030, 0x80FF8000,
                                0x80FF8000, 0xFF102030, 0xFF102030, 0x00000000};
    MemoryImage plain = MakeImage(4, 2, px);
    MemoryImage paletted = MakeImage(4, 2, px);
    ASSERT_TRUE(paletted.TryPalette());
    EXPECT_EQ(std::vector<uint8_t>(plain.AlphaRuns(), plain.AlphaRuns() + 8),
              std::vector<uint8_t>(paletted.AlphaRuns(), paletted.AlphaRuns() + 8));
    NativeDisplay d;
    d.SetArgb32Layout();
    // For a palette image the native table is indexed by colorIndices, and it must match the plain
    // image's per-pixel native colours.
    const uint32_t* table = paletted.NativePremultiplied(&d);
    const uint32_t* native = plain.NativePremultiplied(&d);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table[paletted.colorIndices[size_t(i)]], native[i]) << i;
    }
    // 0x80FF8000 has alpha 128; each channel times 129, shifted right by 8, gives FF to 0x80, 0x80
    // to 0x40 and 0 to 0, so the result is 0x80804000.
    EXPECT_EQ(native[3], 0x80804000u) << "premultiplied by alpha + 1, alpha copied";
    const uint8_t* add = plain.AdditiveRuns(&d);
    // Additive runs split only zero from non-zero native colour. Row 0 is 0, 0, then two non-zero
    // pixels, giving 2,1,2,1. Row 1 is three non-zero pixels then 0, giving 3,2,1,1.
    EXPECT_EQ(std::vector<int>(add, add + 8), (std::vector<int>{2, 1, 2, 1, 3, 2, 1, 1}))
        << "zero and non-zero native colour";
}

// DropPixels frees the plain array but keeps a native table. Opaque and fully clear pixels survive
// the premultiplied round trip exactly, and the rebuilt array gets its guard again.
TEST(MemoryImage, DroppedPixelsComeBackFromTheNativeTable) {
    MemoryImage img = MakeImage(2, 1, {0xFF102030, 0x00000000});
    img.DropPixels();
    EXPECT_TRUE(img.purgePixels);
    EXPECT_EQ(img.pixels, nullptr);
    ASSERT_NE(img.nativeTable, nullptr);
    uint32_t* back = img.Pixels();
    EXPECT_EQ(back[0], 0xFF102030u);
    EXPECT_EQ(back[1], 0x00000000u);
    EXPECT_EQ(back[2], MemoryImage::kGuardWord);
}

// DropNativeTables clears only the display-dependent tables, while ZeroPixels also drops the alpha
// runs and marks the pixels changed. A null display is accepted here.
TEST(MemoryImage, ChangesDropTheDerivedTables) {
    MemoryImage img = MakeImage(2, 1, {0xFF102030, 0x00000000});
    img.AlphaRuns();
    img.NativePremultiplied(nullptr);
    img.AdditiveRuns(nullptr);
    img.DropNativeTables();
    EXPECT_NE(img.alphaRuns, nullptr) << "alpha runs stay";
    EXPECT_EQ(img.nativeTable, nullptr);
    EXPECT_EQ(img.additiveRuns, nullptr);
    img.ZeroPixels();
    EXPECT_EQ(img.alphaRuns, nullptr);
    EXPECT_EQ(img.pixels[0], 0u);
    EXPECT_TRUE(img.pixelsChanged);
}

// Writes to the original after the copy must not show in it: pixels, guard and animation are
// duplicated.
TEST(MemoryImage, CopiesAreDeep) {
    MemoryImage img = MakeImage(2, 1, {1, 2});
    img.rows = 1;
    img.columns = 2;
    img.animation = std::make_unique<ImageAnimation>();
    img.animation->frameCount = 2;
    MemoryImage copy(img);
    img.pixels[0] = 9;
    img.animation->frameCount = 5;
    EXPECT_EQ(copy.pixels[0], 1u);
    EXPECT_EQ(copy.pixels[2], MemoryImage::kGuardWord);
    ASSERT_NE(copy.animation, nullptr);
    EXPECT_EQ(copy.animation->frameCount, 2);
    EXPECT_EQ(copy.columns, 2);
}

TEST(ImageAnimation, FinishCompletesTheRecord) {
    struct Case {
        const char* name;
        ImageAnimation in;
        int beginDelay, endDelay;
        int frameCount, totalTime;
        std::vector<int32_t> frameMap, perFrame;
    };
    auto anim = [](int kind, int delay, int count, std::vector<int32_t> per,
                   std::vector<int32_t> map) {
        ImageAnimation a;
        a.kind = kind;
        a.frameDelay = delay;
        a.frameCount = count;
        a.perFrameDelay = std::move(per);
        a.frameMap = std::move(map);
        return a;
    };
    // Worked cases: a plain loop of 4 frames at 5 gives 20. Ping-pong of 4 maps 0..3..1 into 6
    // frames of 2, giving 12. A given frame map sets the count to its size. Begin and end delays
    // replace the first and last per-frame delay. Zero per-frame entries take frameDelay. Sums
    // past INT32_MAX saturate.
    const Case cases[] = {
        {"zero counts become 1", anim(3, 0, 0, {}, {}), 0, 0, 1, 1, {}, {}},
        {"plain loop", anim(3, 5, 4, {}, {}), 0, 0, 4, 20, {}, {}},
        {"ping-pong", anim(2, 2, 4, {}, {}), 0, 0, 6, 12, {0, 1, 2, 3, 2, 1}, {}},
        {"ping-pong of one frame", anim(2, 2, 1, {}, {}), 0, 0, 1, 2, {}, {}},
        {"frame map sets the count", anim(3, 3, 9, {}, {4, 4, 1}), 0, 0, 3, 9, {4, 4, 1}, {}},
        {"begin and end delays", anim(1, 2, 3, {}, {}), 7, 9, 3, 18, {}, {7, 2, 9}},
        {"per-frame delays fill gaps", anim(3, 4, 3, {0, 6}, {}), 0, 0, 3, 14, {}, {4, 6, 4}},
        {"long delays saturate the cycle",
         anim(3, 2000000000, 4, {}, {}),
         0,
         0,
         4,
         INT32_MAX,
         {},
         {}},
        {"long per-frame delays saturate the cycle",
         anim(1, 1, 2, {2000000000, 2000000000}, {}),
         0,
         0,
         2,
         INT32_MAX,
         {},
         {2000000000, 2000000000}},
    };
    for (const Case& c : cases) {
        ImageAnimation a = c.in;
        a.Finish(c.beginDelay, c.endDelay);
        EXPECT_EQ(a.frameCount, c.frameCount) << c.name;
        EXPECT_EQ(a.totalTime, c.totalTime) << c.name;
        EXPECT_EQ(a.frameMap, c.frameMap) << c.name;
        EXPECT_EQ(a.perFrameDelay, c.perFrame) << c.name;
    }

    // A hostile frame count is clamped before anything is sized by it.
    ImageAnimation huge = anim(2, 1, 2000000000, {}, {});
    // The count is clamped to kMaxFrameCount before the ping-pong doubling to 2*max-2, and the end
    // delay 3 lands in the last per-frame entry.
    huge.Finish(0, 3);
    EXPECT_EQ(huge.frameCount, 2 * ImageAnimation::kMaxFrameCount - 2);
    EXPECT_EQ(huge.perFrameDelay.size(), size_t(huge.frameCount));
    EXPECT_EQ(huge.perFrameDelay.back(), 3);
}

// Counts each host callback so the handle test can check when images are created and destroyed and
// when cleanup is requested.
struct CountingHost : ImageHost {
    int created = 0, destroyed = 0, cleanups = 0;
    void ImageCreated(MemoryImage*) override { ++created; }
    void ImageDestroyed(MemoryImage*) override { ++destroyed; }
    void RequestSharedImageCleanup() override { ++cleanups; }
};

// The record's image counts as created on construction. Copying a handle adds a reference, and
// Release empties that handle. Cleanup is requested once, when the count reaches 0, not at each
// release.
TEST(SharedImageHandle, CountsReferencesAndAsksForCleanUpAtZero) {
    CountingHost host;
    SetImageHost(&host);
    {
        SharedImageRecord record;
        record.image = std::make_unique<MemoryImage>(2, 2);
        EXPECT_EQ(host.created, 1);
        {
            SharedImageHandle a(&record);
            SharedImageHandle b = a;
            EXPECT_EQ(record.refCount.load(), 2);
            EXPECT_EQ(b.GetImage(), record.image.get());
            a.Release();
            EXPECT_EQ(a.GetImage(), nullptr);
            EXPECT_EQ(host.cleanups, 0);
        }
        EXPECT_EQ(record.refCount.load(), 0);
        EXPECT_EQ(host.cleanups, 1);

        auto* own = new MemoryImage(1, 1);
        // A handle built with an owned image does not share it: copies hold nothing, and only
        // Release on this handle deletes it.
        SharedImageHandle unshared(own, true);
        EXPECT_EQ(unshared.GetImage(), own);
        {
            // A copy never takes over the owned image: one delete only.
            SharedImageHandle copy(unshared);
            EXPECT_EQ(copy.GetImage(), nullptr);
        }
        EXPECT_EQ(host.destroyed, 0);
        unshared.Release(); // deletes the owned image
        EXPECT_EQ(host.destroyed, 1);
    }
    // The second destroy comes from the record's own image when the record leaves scope.
    EXPECT_EQ(host.destroyed, 2);
    SetImageHost(nullptr);
}

} // namespace
} // namespace Tovo
