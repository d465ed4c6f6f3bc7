#pragma once

#include "graphics/Image.h"

#include <cstddef>
#include <cstdint>

namespace Tovo {

class MemoryImage;

// Numbers every image for the life of the process, never reusing a number:
// an image freed and another made at the same address are told apart. The
// application installs one (its image host).
class ImageSerialSource {
public:
    virtual ~ImageSerialSource() = default;
    // The image's number, 0 for an image the source does not know.
    virtual uint64_t SerialOf(const MemoryImage* image) = 0;
    // The number the last image made got.
    virtual uint64_t LastSerial() = 0;
    // How many images were freed so far: while it stays the same no address
    // can have been given to another image.
    virtual uint64_t FreedCount() = 0;
};

// Numbers of images looked up by earlier passes, kept while no image was
// freed (a pass then asks the source only for images it has not seen).
struct FingerprintSerialCache {
    struct Entry {
        const Image* image = nullptr;
        uint64_t serial = 0;
    };
    static constexpr size_t kSize = 256;
    uint64_t freedCount = ~uint64_t(0);
    Entry entries[kSize];
};

void SetImageSerialSource(ImageSerialSource* source);
ImageSerialSource* GetImageSerialSource();

// A target that draws nothing (or passes the drawing on, see the second
// constructor): it folds every drawing operation, with all its
// arguments and the identity and pixel version of each image drawn, into one
// 64-bit value. Two passes over the same drawing code give the same value
// exactly when they would put the same pixels on the screen (up to hash
// collisions), so a widget at rest can tell whether its drawing changed
// without drawing it. Images made during the pass (text a system font
// rasterises for this one call) count by their pixels.
class FingerprintImage : public Image {
public:
    // Stands in for a screen image of width × height whose IsScreen3D() is
    // `screen3D`, so that the drawing context takes the same paths.
    FingerprintImage(int32_t w, int32_t h, bool screen3D, FingerprintSerialCache* cache = nullptr);
    // The same, passing every operation on to `target` as well: drawing
    // through it both draws and takes the fingerprint of what was drawn.
    FingerprintImage(Image* target, FingerprintSerialCache* cache);

    uint64_t Value() const { return hash_; }

    bool PaintPolygon(const Point* vertices, int count, const Rect& clip, const Color& color,
                      int mode, int tx, int ty, bool convex) override;
    void PaintRect(const Rect& rect, const Color& color, int mode) override;
    void PaintRectOutline(const Rect& rect, const Color& color, int mode) override;
    void EraseRect(const Rect& rect) override;
    void PaintLine(double x1, double y1, double x2, double y2, const Color& color,
                   int mode) override;
    void PaintLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                         int mode) override;
    void PaintSpans(const Span* spans, int count, const Color& color, int mode) override;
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
    void PaintImageFlipped(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                           int mode) override;
    void PaintImageScaledFlipped(Image* source, const Rect& destRect, const Rect& sourceRect,
                                 const Rect& clip, const Color& color, int mode,
                                 bool quick) override;
    void PaintImageWithSecondTexture(Image* source, Image* second, float x, float y, float w,
                                     float h, float u0, float v0, float u1, float v1,
                                     const Color& color, int mode) override;
    void PaintImageInRect(Image* source, float x, float y, float w, float h, float u0, float v0,
                          float u1, float v1, const Rect& clip, const Color& color,
                          int mode) override;
    void PaintStrip3D(Image* source, const Vertex3D* vertices, int triangleCount, const Rect& clip,
                      const Color& color, int mode, float tx, float ty, bool smooth) override;
    void PaintStrip3DWrapped(Image* source, const Vertex3D* vertices, int triangleCount,
                             const Rect& clip, const Color& color, int mode, float tx, float ty,
                             bool smooth) override;
    void PaintStrip3DRaw(Image* source, const Vertex3D* vertices, int triangleCount,
                         const Rect& clip, const Color& color, int mode, float tx, float ty,
                         bool smooth) override;
    void Begin3D(const Matrix4& world, const Matrix4& projection, const Matrix4& view) override;
    void End3D() override;
    void PaintRect3D(const Rect& rect, const Color& color, int mode) override;
    void PaintStrip3DTwoTextures(Image* source, const Vertex3D* vertices, int triangleCount,
                                 const Rect& clip, const Color& color, int mode,
                                 Image* secondSource, float tx, float ty, bool smooth) override;
    void PaintStrip3DTwoTexturesRaw(Image* source, const Vertex3D* vertices, int triangleCount,
                                    const Rect& clip, const Color& color, int mode,
                                    Image* secondSource, float tx, float ty, bool smooth) override;
    bool IsScreen3D() const override {
        return forward_ != nullptr ? forward_->IsScreen3D() : screen3D_;
    }

private:
    void Op(uint64_t code);
    void Mix(uint64_t v);
    void Bytes(const void* data, size_t size);
    template <typename T> void Value(const T& v) { Bytes(&v, sizeof v); }
    void Source(Image* source);
    void Strip(uint64_t code, Image* source, const Vertex3D* vertices, int triangleCount,
               const Rect& clip, const Color& color, int mode, float tx, float ty, bool smooth,
               Image* second);

    uint64_t hash_ = 0x84222325CBF29CE4ull;
    bool screen3D_ = false;
    Image* forward_ = nullptr;
    ImageSerialSource* serials_ = nullptr;
    uint64_t serialAtStart_ = 0;
    // Numbers already looked up: a pass draws a few images many times over
    // (glyphs, sprites, particles), and the next pass mostly the same ones.
    FingerprintSerialCache ownCache_;
    FingerprintSerialCache* cache_ = &ownCache_;
};

} // namespace Tovo
