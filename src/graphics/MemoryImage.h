#pragma once

#include "graphics/Image.h"

#include <cstdint>
#include <memory>

namespace Tovo {

class MemoryImage;

// Pixel layout of a display. Our displays use 32-bit 0xAARRGGBB words; see
// NativeDisplay::Argb32().
struct NativeDisplay {
    int32_t backEndData = 0;
    int32_t redMask = 0;
    int32_t greenMask = 0;
    int32_t blueMask = 0;
    int32_t redBits = 0;
    int32_t greenBits = 0;
    int32_t blueBits = 0;
    int32_t redShift = 0;
    int32_t greenShift = 0;
    int32_t blueShift = 0;

    virtual ~NativeDisplay() = default;
    // Fills the masks, bit counts and shifts for 8-bit channels in
    // 0x00RRGGBB positions.
    void SetArgb32Layout();
};

// What images need of the application: the set of live images, the display
// (its pixel layout, whether it runs in 3D, its copies of images) and the
// clean-up request for shared images. The application installs one with
// SetImageHost; without one images work standalone.
class ImageHost {
public:
    virtual ~ImageHost() = default;
    virtual void ImageCreated(MemoryImage* image) { (void)image; }
    virtual void ImageDestroyed(MemoryImage* image) { (void)image; }
    // Display whose layout native tables are built for; null when none.
    virtual const NativeDisplay* HostDisplay() { return nullptr; }
    virtual bool DisplayIs3D() { return false; }
    // Asks the display to forget its copy of the image.
    virtual void ReleaseImageFromDisplay(MemoryImage* image) { (void)image; }
    // Reads the display's copy back into `out` (width x height words);
    // false when there is none or the read fails.
    virtual bool ReadBackFromDisplay(MemoryImage* image, uint32_t* out) {
        (void)image;
        (void)out;
        return false;
    }
    // A shared image's reference count fell to zero.
    virtual void RequestSharedImageCleanup() {}
};

void SetImageHost(ImageHost* host);
ImageHost* GetImageHost();

// Software image: owns 32-bit 0xAARRGGBB pixels (or a palette form, or only
// a display-side table), tracks transparency, keeps run tables for fast
// drawing and implements the drawing operations in software.
class MemoryImage : public Image {
public:
    static constexpr uint32_t kGuardWord = 0x5A7E6F21u;

    MemoryImage();
    MemoryImage(int32_t w, int32_t h); // Allocate(w, h)
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage& other);
    ~MemoryImage() override;

    void PaintRect(const Rect& rect, const Color& color, int mode) override;
    void EraseRect(const Rect& rect) override;
    void PaintLine(double x1, double y1, double x2, double y2, const Color& color,
                   int mode) override;
    void PaintLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                         int mode) override;
    void PaintSpansCovered(const Span* spans, int count, const Color& color, int mode,
                           const uint8_t* coverage, int coverageX, int coverageY, int coverageWidth,
                           int coverageHeight) override;
    void PaintImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                    int mode) override;
    void PaintImageSubpixel(Image* source, float fx, float fy, const Rect& sourceRect,
                            const Rect& clip, const Color& color, int mode) override;
    void PaintImageRotated(Image* source, float fx, float fy, const Rect& sourceRect,
                           const Rect& clip, const Color& color, int mode, double angle,
                           float centreX, float centreY) override;
    void PaintImageScaled(Image* source, const Rect& destRect, const Rect& sourceRect,
                          const Rect& clip, const Color& color, int mode, bool quick) override;
    void PaintImageByMatrix(Image* source, float fx, float fy, const Matrix3x3& matrix,
                            const Rect& clip, const Color& color, int mode, const Rect& sourceRect,
                            bool smooth) override;
    void PaintImageTriangles(Image* source, const TriVertex* triangles, int count, const Rect& clip,
                             const Color& color, int mode, float tx, float ty,
                             bool smooth) override;

    // The pixels premultiplied and converted to the display's layout (one
    // entry per palette entry for a palette image). Built on demand.
    uint32_t* NativePremultiplied(const NativeDisplay* display);
    // Per pixel: length of the rest of its run of equally classified pixels
    // (transparent / opaque / partial) within the row, capped at 255.
    uint8_t* AlphaRuns();
    // Like AlphaRuns, classifying native colour bits zero / non-zero.
    uint8_t* AdditiveRuns(const NativeDisplay* display);
    void DropPixels();
    void DropDerivedTables();
    void ReleaseFromDisplay();
    void DropDisplayData();
    void FinishLoad();
    void MarkPixelsChanged();
    void AnalyseAlpha();
    void DropNativeTables();
    void ZeroPixels();
    void ReplacePixels(const uint32_t* bits, int32_t w, int32_t h, bool analyse);
    void Allocate(int32_t w, int32_t h);
    // The 32-bit pixels (width x height words followed by the guard word),
    // created from the palette form, the native table or the display's copy
    // when needed. Writers call MarkPixelsChanged() afterwards.
    uint32_t* Pixels();
    void ForceAlphaFlags(bool hasTrans, bool hasAlpha);
    void SetVolatileFlag(bool value);
    bool TryPalette();

    // Whether the display back end holds a copy of this image.
    bool DisplayHoldsCopy() const {
        return displayMode ? displayData != nullptr : displayFlags != 0;
    }
    // The pixel at (x, y) read through whichever form holds it; 0 outside.
    uint32_t PixelAt(int32_t x, int32_t y);

    std::unique_ptr<uint32_t[]> pixels;
    int32_t pixelsChangedCount = 0;
    bool displayMode = true;
    uint32_t displayFlags = 0;
    void* displayData = nullptr;
    uint32_t textureHints = 0;
    std::unique_ptr<uint32_t[]> palette;
    std::unique_ptr<uint8_t[]> colorIndices;
    // Names the current palette form with a number no palette form of any
    // image has had before; renewed when the form is made and when the
    // pixels are marked changed. Kept expansions of the form key on it.
    uint64_t paletteSerial = 0;
    bool Forced = false;
    bool HasTrans = false;
    bool HasAlpha = false;
    bool Volatile = false;
    bool purgePixels = false;
    bool wantPalette = false;
    std::unique_ptr<uint32_t[]> nativeTable;
    std::unique_ptr<uint8_t[]> alphaRuns;
    std::unique_ptr<uint8_t[]> additiveRuns;
    bool pixelsChanged = false;
    ImageHost* app = nullptr;

protected:
    // Horizontally mirrored blit (the screen image uses it; a plain software
    // image draws nothing mirrored).
    void BlitFlipped(MemoryImage* src, int x, int y, const Rect& sourceRect, const Color& color,
                     int mode);
    // Scaled blit, optionally mirrored.
    void BlitScaled(MemoryImage* src, const Rect& destRect, const Rect& sourceRect,
                    const Rect& clip, const Color& color, bool quick, bool flip);
    // Textured triangles through the software triangle filler; `limit`
    // restricts sampling to a source rectangle.
    void FillTriangles(MemoryImage* src, const TriVertex* tris, int count, const Rect& clip,
                       const Color& color, int mode, float tx, float ty, bool smooth,
                       const Rect* limit);

private:
    void CopyFrom(const MemoryImage& other);
    // True when the pixel data can be reached (pixels or palette form).
    bool EnsureReadable();
};

} // namespace Tovo
