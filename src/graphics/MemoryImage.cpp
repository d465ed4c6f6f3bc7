/*
 * Holds a picture in memory in one of several forms and converts between them on demand. The forms
 * are a 32-bit ARGB array with one guard word after the last pixel, a 256-entry palette with one
 * byte index per pixel, and a premultiplied table in the display's channel layout. Pixels()
 * rebuilds the ARGB array from whichever form exists. TryPalette and DropPixels shrink storage,
 * and the native and run tables are caches cleared by MarkPixelsChanged. Any write to the pixels
 * must be followed by MarkPixelsChanged. Each image captures the process-wide ImageHost when it is
 * built; the host is told of creation and destruction and supplies the display layout and
 * read-back.
 */
#include "graphics/MemoryImage.h"

#include "graphics/Blend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace Tovo {

namespace {

// Images read this only in their constructors, so setting a new host does not affect images that
// already exist.
std::atomic<ImageHost*> gImageHost{nullptr};
std::atomic<uint64_t> gPaletteSerials{0};

// Returns 1 for the first call, so a serial from here is never 0. Relaxed ordering is enough
// because only uniqueness is needed.
uint64_t NextPaletteSerial() {
    return gPaletteSerials.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Plain ARGB layout used when no host display is available; the static is built once, on first
// use.
const NativeDisplay& DefaultDisplay() {
    static const NativeDisplay display = [] {
        NativeDisplay d;
        d.SetArgb32Layout();
        return d;
    }();
    return display;
}

// 0 for fully transparent, 1 for opaque, 2 for partly transparent.
inline int PixelClass(uint32_t p) {
    uint32_t a = p >> 24;
    return a == 0 ? 0 : (a == 255 ? 1 : 2);
}

// Fills one row of a run table from per-pixel classes.
template <typename ClassOf> void BuildRunRow(uint8_t* out, int32_t w, ClassOf classOf) {
    int last = -1;
    int run = 0;
    for (int32_t x = w - 1; x >= 0; --x) {
        int c = classOf(x);
        // Capped so the count fits in a byte; a longer run restarts from 255 leftward.
        run = (c == last) ? std::min(run + 1, 255) : 1;
        last = c;
        out[x] = uint8_t(run);
    }
}

} // namespace

void SetImageHost(ImageHost* host) {
    gImageHost.store(host);
}
ImageHost* GetImageHost() {
    return gImageHost.load();
}

void NativeDisplay::SetArgb32Layout() {
    redMask = 0xFF0000;
    greenMask = 0x00FF00;
    blueMask = 0x0000FF;
    redBits = greenBits = blueBits = 8;
    redShift = 16;
    greenShift = 8;
    blueShift = 0;
}

MemoryImage::MemoryImage() : app(GetImageHost()) {
    if (app) {
        app->ImageCreated(this);
    }
}

// Allocate only sets the size here; the pixel array is created later, by Pixels().
MemoryImage::MemoryImage(int32_t w, int32_t h) : MemoryImage() {
    Allocate(w, h);
}

// The base copy has already set width and height, which CopyFrom needs for its sizes. The host is
// the current one, not the source's.
MemoryImage::MemoryImage(const MemoryImage& other) : Image(other), app(GetImageHost()) {
    CopyFrom(other);
    if (app) {
        app->ImageCreated(this);
    }
}

// Keeps this image's own host registration; only the picture data is replaced.
MemoryImage& MemoryImage::operator=(const MemoryImage& other) {
    if (this != &other) {
        Image::operator=(other);
        CopyFrom(other);
    }
    return *this;
}

MemoryImage::~MemoryImage() {
    if (app) {
        app->ImageDestroyed(this);
    }
}

void MemoryImage::CopyFrom(const MemoryImage& other) {
    // Uses this image's dimensions, which the Image copy has already set to the source's.
    size_t n = size_t(std::max(0, width)) * size_t(std::max(0, height));
    pixels.reset();
    palette.reset();
    colorIndices.reset();
    nativeTable.reset();
    alphaRuns.reset();
    additiveRuns.reset();
    if (other.pixels) {
        // Left uninitialised because memcpy fills every pixel; the extra slot takes the guard
        // word.
        pixels = std::make_unique_for_overwrite<uint32_t[]>(n + 1);
        std::memcpy(pixels.get(), other.pixels.get(), n * sizeof(uint32_t));
        pixels[n] = kGuardWord;
    }
    if (other.palette && other.colorIndices) {
        palette = std::make_unique<uint32_t[]>(256);
        std::memcpy(palette.get(), other.palette.get(), 256 * sizeof(uint32_t));
        colorIndices = std::make_unique<uint8_t[]>(n);
        std::memcpy(colorIndices.get(), other.colorIndices.get(), n);
        // The copied palette gets its own serial, distinct from the source's.
        paletteSerial = NextPaletteSerial();
    }
    // Pixels() on the source rebuilds its ARGB array from the native table, which changes the
    // source; that is why const is cast away.
    if (!pixels && !palette && other.nativeTable) {
        // Only a display-side table exists: bring the pixels back from it.
        MemoryImage& src = const_cast<MemoryImage&>(other);
        uint32_t* p = src.Pixels();
        pixels = std::make_unique<uint32_t[]>(n + 1);
        std::memcpy(pixels.get(), p, n * sizeof(uint32_t));
        pixels[n] = kGuardWord;
    }
    // The copy starts with no display-side data; only the content flags carry over.
    pixelsChangedCount = 0;
    displayMode = true;
    displayFlags = 0;
    displayData = nullptr;
    textureHints = other.textureHints;
    Forced = other.Forced;
    HasTrans = other.HasTrans;
    HasAlpha = other.HasAlpha;
    Volatile = other.Volatile;
    purgePixels = other.purgePixels;
    wantPalette = other.wantPalette;
    pixelsChanged = other.pixelsChanged;
}

// Builds the ARGB array lazily from the palette, then from the native table, then from a display
// read-back; failing all of these, it is zeroed. Once built, the array is returned as is on later
// calls.
uint32_t* MemoryImage::Pixels() {
    if (pixels) {
        return pixels.get();
    }
    size_t n = size_t(std::max(0, width)) * size_t(std::max(0, height));
    pixels = std::make_unique<uint32_t[]>(n + 1);
    pixels[n] = kGuardWord;
    uint32_t* p = pixels.get();
    if (palette && colorIndices) {
        for (size_t i = 0; i < n; ++i) {
            p[i] = palette[colorIndices[i]];
        }
        // After expansion the array is the only form, so writes through the returned pointer
        // cannot disagree with a stale palette.
        colorIndices.reset();
        palette.reset();
        nativeTable.reset();
    } else if (nativeTable) {
        const NativeDisplay* d = app ? app->HostDisplay() : nullptr;
        if (!d) {
            d = &DefaultDisplay();
        }
        // Undoes premultiplication: the channel is divided by alpha + 1 with a factor of 256, then
        // scaled down to 8 bits. With the default layout, red 200 at alpha 255 comes back as 200.
        auto channel = [](uint32_t v, uint32_t alpha, int32_t mask, int32_t shift, int32_t bits) {
            uint64_t c = uint64_t(v & uint32_t(mask)) * 256 / (alpha + 1);
            c &= uint64_t(uint32_t(mask));
            return uint32_t(((c * 256) >> (shift + bits)) & 0xFF);
        };
        for (size_t i = 0; i < n; ++i) {
            uint32_t v = nativeTable[i];
            uint32_t a = v >> 24;
            p[i] = Blend::Pack(a, channel(v, a, d->redMask, d->redShift, d->redBits),
                               channel(v, a, d->greenMask, d->greenShift, d->greenBits),
                               channel(v, a, d->blueMask, d->blueShift, d->blueBits));
        }
    } else {
        // Read-back is tried only while the display holds a copy; otherwise the picture starts
        // fully transparent black.
        bool read = DisplayHoldsCopy() && app && app->ReadBackFromDisplay(this, p);
        if (!read) {
            std::memset(p, 0, n * sizeof(uint32_t));
        }
    }
    return p;
}

// False for zero-sized images. Otherwise it makes sure the ARGB form or the palette form exists.
bool MemoryImage::EnsureReadable() {
    if (width <= 0 || height <= 0) {
        return false;
    }
    if (!pixels && !(palette && colorIndices)) {
        Pixels();
    }
    return true;
}

// Coordinates outside the image return 0. The value is read from whichever primary form exists.
uint32_t MemoryImage::PixelAt(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height || !EnsureReadable()) {
        return 0;
    }
    size_t i = size_t(y) * size_t(width) + size_t(x);
    return pixels ? pixels[i] : palette[colorIndices[i]];
}

// Skipped when nothing has changed since the last scan, or when ForceAlphaFlags has fixed the
// flags. HasTrans means some alpha is 0; HasAlpha means some alpha is strictly between 0 and 255.
// With no data at all, the image counts as transparent.
void MemoryImage::AnalyseAlpha() {
    if (!pixelsChanged || Forced) {
        return;
    }
    HasAlpha = false;
    auto scan = [this](const uint32_t* p, size_t n) {
        HasTrans = false;
        for (size_t i = 0; i < n; ++i) {
            uint32_t a = p[i] >> 24;
            if (a == 0) {
                HasTrans = true;
            } else if (a != 255) {
                HasAlpha = true;
            }
        }
    };
    if (pixels) {
        scan(pixels.get(), size_t(std::max(0, width)) * size_t(std::max(0, height)));
    } else if (palette) {
        scan(palette.get(), 256);
    } else {
        HasTrans = true;
    }
    pixelsChanged = false;
}

// Succeeds only with at most 256 distinct ARGB values. Indices follow first appearance: pixels
// A,B,A,C give palette A,B,C and indices 0,1,0,2. The sorted side vector gives a binary-search
// lookup per pixel. On a 257th value, the partial tables are thrown away and the pixels stay as
// they were.
bool MemoryImage::TryPalette() {
    AnalyseAlpha();
    if (palette) {
        return true;
    }
    if (!EnsureReadable()) {
        wantPalette = false;
        return false;
    }
    size_t n = size_t(width) * size_t(height);
    auto pal = std::make_unique<uint32_t[]>(256);
    auto idx = std::make_unique<uint8_t[]>(n);
    std::vector<std::pair<uint32_t, uint8_t>> sorted; // value -> index, kept sorted
    sorted.reserve(256);
    int count = 0;
    const uint32_t* p = pixels.get();
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = p[i];
        auto it = std::lower_bound(sorted.begin(), sorted.end(), v,
                                   [](const auto& e, uint32_t key) { return e.first < key; });
        if (it != sorted.end() && it->first == v) {
            idx[i] = it->second;
            continue;
        }
        if (count == 256) {
            wantPalette = false;
            return false;
        }
        pal[count] = v;
        sorted.insert(it, {v, uint8_t(count)});
        idx[i] = uint8_t(count);
        ++count;
    }
    palette = std::move(pal);
    colorIndices = std::move(idx);
    paletteSerial = NextPaletteSerial();
    // The ARGB array and old native table are dropped; Pixels() can rebuild the array from the
    // palette.
    pixels.reset();
    nativeTable.reset();
    wantPalette = true;
    return true;
}

// Each channel is scaled by (alpha + 1) / 256, cut to the display's bit depth and moved to its
// shift, with alpha kept in the top byte. For red 200 at alpha 127: 200 * 128 >> 8 = 100. Palette
// images convert only their 256 entries, so the table is indexed by colour index. The result is
// cached until a change or a drop.
uint32_t* MemoryImage::NativePremultiplied(const NativeDisplay* display) {
    if (nativeTable) {
        return nativeTable.get();
    }
    if (!display) {
        display = &DefaultDisplay();
    }
    const NativeDisplay& d = *display;
    auto convert = [&d](uint32_t p) {
        uint32_t a = p >> 24, k = a + 1;
        auto ch = [k](uint32_t c, int32_t bits, int32_t shift, int32_t mask) {
            uint32_t v = ((c * k) >> 8) >> (8 - std::clamp(bits, 0, 8));
            return (v << shift) & uint32_t(mask);
        };
        return (a << 24) | ch(Blend::R(p), d.redBits, d.redShift, d.redMask) |
               ch(Blend::G(p), d.greenBits, d.greenShift, d.greenMask) |
               ch(Blend::B(p), d.blueBits, d.blueShift, d.blueMask);
    };
    if (palette && colorIndices) {
        nativeTable = std::make_unique<uint32_t[]>(256);
        for (int i = 0; i < 256; ++i) {
            nativeTable[i] = convert(palette[i]);
        }
        return nativeTable.get();
    }
    if (!EnsureReadable()) {
        return nullptr;
    }
    size_t n = size_t(width) * size_t(height);
    nativeTable = std::make_unique<uint32_t[]>(n);
    for (size_t i = 0; i < n; ++i) {
        nativeTable[i] = convert(pixels[i]);
    }
    return nativeTable.get();
}

// Each row is built separately, so no run crosses the end of a row. Palette images are classified
// through their palette without being expanded.
uint8_t* MemoryImage::AlphaRuns() {
    if (alphaRuns) {
        return alphaRuns.get();
    }
    if (!EnsureReadable()) {
        return nullptr;
    }
    size_t n = size_t(width) * size_t(height);
    alphaRuns = std::make_unique<uint8_t[]>(n);
    for (int32_t y = 0; y < height; ++y) {
        size_t row = size_t(y) * size_t(width);
        uint8_t* out = alphaRuns.get() + row;
        if (pixels) {
            const uint32_t* p = pixels.get() + row;
            BuildRunRow(out, width, [p](int32_t x) { return PixelClass(p[x]); });
        } else {
            const uint8_t* ix = colorIndices.get() + row;
            const uint32_t* pal = palette.get();
            BuildRunRow(out, width, [ix, pal](int32_t x) { return PixelClass(pal[ix[x]]); });
        }
    }
    return alphaRuns.get();
}

// The class here is whether the premultiplied colour is non-zero, so the runs follow the same
// display layout as NativePremultiplied.
uint8_t* MemoryImage::AdditiveRuns(const NativeDisplay* display) {
    if (additiveRuns) {
        return additiveRuns.get();
    }
    const uint32_t* native = NativePremultiplied(display);
    if (!native) {
        return nullptr;
    }
    size_t n = size_t(width) * size_t(height);
    bool paletted = palette && colorIndices && !pixels;
    additiveRuns = std::make_unique<uint8_t[]>(n);
    for (int32_t y = 0; y < height; ++y) {
        size_t row = size_t(y) * size_t(width);
        const uint8_t* ix = paletted ? colorIndices.get() + row : nullptr;
        // A paletted table has 256 entries indexed by colour, so it is not offset by row.
        const uint32_t* nat = native + (paletted ? 0 : row);
        BuildRunRow(additiveRuns.get() + row, width, [ix, nat](int32_t x) {
            uint32_t v = ix ? nat[ix[x]] : nat[x];
            return (v & 0xFFFFFF) ? 1 : 0;
        });
    }
    return additiveRuns.get();
}

// Records the wish to purge even when nothing is freed now. In 2D, the native table is built first
// so the image still has a drawable form before the pixels go. In 3D, pixels are dropped only if
// the display holds a copy. Palette and indices survive unless the display holds a copy.
void MemoryImage::DropPixels() {
    purgePixels = true;
    bool is3D = app && app->DisplayIs3D();
    if (is3D) {
        if (!DisplayHoldsCopy()) {
            return;
        }
    } else {
        if (!pixels && !colorIndices) {
            return;
        }
        NativePremultiplied(app ? app->HostDisplay() : nullptr);
    }
    pixels.reset();
    if (DisplayHoldsCopy()) {
        colorIndices.reset();
        palette.reset();
    }
}

// A primary form is restored first, because Pixels() may need the native table that is about to be
// dropped.
void MemoryImage::DropDerivedTables() {
    if (!pixels && !colorIndices) {
        Pixels();
    }
    nativeTable.reset();
    alphaRuns.reset();
    additiveRuns.reset();
}

void MemoryImage::ReleaseFromDisplay() {
    if (app) {
        app->ReleaseImageFromDisplay(this);
    }
}

// Tables are cleared before the display copy is released, so a read-back can still happen during
// that step.
void MemoryImage::DropDisplayData() {
    DropDerivedTables();
    ReleaseFromDisplay();
}

// The palette conversion runs before the purge so that DropPixels sees the compact form.
void MemoryImage::FinishLoad() {
    if (wantPalette) {
        TryPalette();
    }
    if (purgePixels) {
        DropPixels();
    }
}

// Invalidates everything derived from the pixels: a new palette serial, a fresh alpha scan, and
// all cached tables.
void MemoryImage::MarkPixelsChanged() {
    ++pixelsChangedCount;
    if (palette) {
        paletteSerial = NextPaletteSerial();
    }
    pixelsChanged = true;
    nativeTable.reset();
    alphaRuns.reset();
    additiveRuns.reset();
}

// Same as DropDerivedTables but keeps the alpha runs, which do not depend on the display layout.
void MemoryImage::DropNativeTables() {
    if (!pixels && !colorIndices) {
        Pixels();
    }
    nativeTable.reset();
    additiveRuns.reset();
}

// Four bytes per ARGB pixel. Pixels() may first expand a palette or read back from the display
// before it is overwritten.
void MemoryImage::ZeroPixels() {
    uint32_t* p = Pixels();
    std::memset(p, 0, size_t(std::max(0, width)) * size_t(std::max(0, height)) * 4);
    MarkPixelsChanged();
}

// Copying an image's own array onto itself is a no-op. Negative sizes become 0. The array is
// reallocated only when the size changes or no array exists. Null bits give a transparent picture.
// AnalyseAlpha still does nothing if the flags were forced.
void MemoryImage::ReplacePixels(const uint32_t* bits, int32_t w, int32_t h, bool analyse) {
    if (bits && pixels && bits == pixels.get()) {
        return;
    }
    w = std::max(0, w);
    h = std::max(0, h);
    palette.reset();
    colorIndices.reset();
    size_t n = size_t(w) * size_t(h);
    if (!pixels || w != width || h != height) {
        // Filled just below: not zeroed first (pictures are megabytes).
        pixels = std::make_unique_for_overwrite<uint32_t[]>(n + 1);
    }
    width = w;
    height = h;
    if (bits) {
        std::memcpy(pixels.get(), bits, n * sizeof(uint32_t));
    } else {
        std::memset(pixels.get(), 0, n * sizeof(uint32_t));
    }
    pixels[n] = kGuardWord;
    MarkPixelsChanged();
    if (analyse) {
        AnalyseAlpha();
    }
}

// Sets the size without allocating. Both alpha flags are set to true until a scan says otherwise,
// and the first Pixels() call creates the array.
void MemoryImage::Allocate(int32_t w, int32_t h) {
    pixels.reset();
    palette.reset();
    colorIndices.reset();
    HasTrans = true;
    HasAlpha = true;
    width = std::max(0, w);
    height = std::max(0, h);
    MarkPixelsChanged();
}

// Fixes the flags so later AnalyseAlpha calls leave them alone.
void MemoryImage::ForceAlphaFlags(bool hasTrans, bool hasAlpha) {
    Forced = true;
    HasTrans = hasTrans;
    HasAlpha = hasAlpha;
}

void MemoryImage::SetVolatileFlag(bool value) {
    Volatile = value;
}

} // namespace Tovo
