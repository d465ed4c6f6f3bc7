/*
 * Folds each drawing call on a FingerprintImage into one 64-bit hash. Every override mixes an
 * operation code, then its arguments as raw bytes, then passes the call on to an optional target
 * image. A drawn image counts by its size, its serial number from the installed ImageSerialSource
 * and its pixel-change count; if it was made after the pass began, it counts by its pixels. Serial
 * lookups go through a small cache indexed by address, which the constructor clears whenever the
 * source reports images freed since the last use.
 */
#include "widgets/DrawingFingerprint.h"

#include "graphics/MemoryImage.h"

#include <atomic>
#include <cstring>

namespace Tovo {

namespace {

// Each FingerprintImage reads this once, when it is built, so installing another source affects
// only later passes.
std::atomic<ImageSerialSource*> gSerialSource{nullptr};

// Operation codes: the same arguments given to two different operations must
// not fold to the same value.
enum : uint64_t {
    // Starting at 1 keeps every code non-zero. A new code goes at the end, because inserting one
    // renumbers every code after it.
    kPolygon = 1,
    kRect,
    kRectOutline,
    kErase,
    kLine,
    kLineSmooth,
    kSpans,
    kSpansCovered,
    kImage,
    kImageSubpixel,
    kImageRotated,
    kImageScaled,
    kImageByMatrix,
    kImageTriangles,
    kImageFlipped,
    kImageScaledFlipped,
    kImageSecondTexture,
    kImageInRect,
    kStrip,
    kStripWrapped,
    kStripRaw,
    kBegin3D,
    kEnd3D,
    kRect3D,
    kStripTwo,
    kStripTwoRaw,
};

} // namespace

// Installing null makes later passes count images by address instead of by number.
void SetImageSerialSource(ImageSerialSource* source) {
    gSerialSource.store(source);
}

ImageSerialSource* GetImageSerialSource() {
    return gSerialSource.load();
}

FingerprintImage::FingerprintImage(int32_t w, int32_t h, bool screen3D,
                                   FingerprintSerialCache* cache)
    : screen3D_(screen3D), serials_(gSerialSource.load()) {
    width = w;
    height = h;
    // A cache supplied by the caller carries serials over from earlier passes; otherwise the image
    // starts with its own empty cache.
    if (cache != nullptr) {
        cache_ = cache;
    }
    if (serials_ != nullptr) {
        // Images numbered above this were made during the pass, and Source hashes their pixels.
        serialAtStart_ = serials_->LastSerial();
        // An image freed since the numbers were cached may have left its
        // address to another one.
        const uint64_t freed = serials_->FreedCount();
        // Example: ownCache_ starts with freedCount all ones, so a fresh cache is cleared on first
        // use unless the source reports that same count.
        if (cache_->freedCount != freed) {
            *cache_ = FingerprintSerialCache{};
            cache_->freedCount = freed;
        }
    }
}

FingerprintImage::FingerprintImage(Image* target, FingerprintSerialCache* cache)
    : FingerprintImage(target->width, target->height, target->IsScreen3D(), cache) {
    // Set after delegating, so the size comes from the target and every override also passes its
    // call to it.
    forward_ = target;
}

// XORs the value in, multiplies to spread it, then folds the high bits down. Order matters: the
// same values mixed in another order give a different hash.
void FingerprintImage::Mix(uint64_t v) {
    hash_ ^= v;
    hash_ *= 0x9E3779B97F4A7C15ull;
    hash_ ^= hash_ >> 29;
}

void FingerprintImage::Op(uint64_t code) {
    // Scaling the code spreads consecutive small codes far apart before they are mixed.
    Mix(code * 0xD6E8FEB86659FD93ull);
}

void FingerprintImage::Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    // The length goes in first, so inputs that pad to the same words still differ; e.g. 4 zero
    // bytes mix 4 then 0, while 8 zero bytes mix 8 then 0.
    Mix(size);
    while (size >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        Mix(word);
        p += 8;
        size -= 8;
    }
    // A tail of 1 to 7 bytes is copied into a zeroed word; e.g. 12 bytes mix one full word, then a
    // word holding the last 4 bytes.
    if (size > 0) {
        uint64_t word = 0;
        std::memcpy(&word, p, size);
        Mix(word);
    }
}

// An image counts by its number and its pixel version; one made during this
// pass (a temporary) by its pixels, since the next pass makes a new one.
// Without a serial source (tests that run no application) the address
// stands in for the number.
void FingerprintImage::Source(Image* source) {
    // Null mixes a single 0, so a call with no image still changes the hash.
    if (source == nullptr) {
        Mix(0);
        return;
    }
    // Width and height share one word with width in the high half; columns and rows are packed the
    // same way.
    Mix(uint64_t(uint32_t(source->width)) << 32 | uint32_t(source->height));
    Mix(uint64_t(uint32_t(source->columns)) << 32 | uint32_t(source->rows));
    auto* memory = dynamic_cast<MemoryImage*>(source);
    // An image that is not a MemoryImage counts only by its size and address, so a change to its
    // pixels does not change the value.
    if (memory == nullptr) {
        Mix(reinterpret_cast<uintptr_t>(source));
        return;
    }
    uint64_t serial = 0;
    if (serials_ != nullptr) {
        const auto address = reinterpret_cast<uintptr_t>(source);
        FingerprintSerialCache::Entry& entry =
            cache_->entries[(address >> 4 ^ address >> 12) % FingerprintSerialCache::kSize];
        if (entry.image != source) {
            entry.image = source;
            entry.serial = serials_->SerialOf(memory);
        }
        serial = entry.serial;
    }
    // Without a source both serial and serialAtStart_ are 0, so this branch is skipped.
    if (serial > serialAtStart_) {
        const uint32_t* pixels = memory->Pixels();
        if (pixels != nullptr) {
            // Four bytes per pixel over width × height. An image with no pixel buffer falls
            // through and counts by its number instead.
            Bytes(pixels, size_t(memory->width) * size_t(memory->height) * sizeof(uint32_t));
            return;
        }
    }
    // A known image counts by its serial and an unknown one (serial 0) by its address. The low 32
    // bits of its pixel-change count follow, so redrawn pixels change the value.
    Mix(serial != 0 ? serial : reinterpret_cast<uintptr_t>(source));
    Mix(uint32_t(memory->pixelsChangedCount));
}

bool FingerprintImage::PaintPolygon(const Point* vertices, int count, const Rect& clip,
                                    const Color& color, int mode, int tx, int ty, bool convex) {
    Op(kPolygon);
    if (vertices != nullptr && count > 0) {
        // The vertex bytes go in, not just the count, so moving a point changes the value.
        Bytes(vertices, size_t(count) * sizeof(Point));
    }
    Value(clip);
    Value(color);
    // Mode and flag share one word; e.g. mode 3 gives 7 with convex and 6 without.
    Mix(uint64_t(uint32_t(mode)) << 1 | (convex ? 1 : 0));
    // x fills the high half and y the low half; a negative value wraps, e.g. -1 becomes 0xFFFFFFFF
    // in its half.
    Mix(uint64_t(uint32_t(tx)) << 32 | uint32_t(ty));
    // Without a target nothing is drawn and the result is false.
    return forward_ != nullptr &&
           forward_->PaintPolygon(vertices, count, clip, color, mode, tx, ty, convex);
}

void FingerprintImage::PaintRect(const Rect& rect, const Color& color, int mode) {
    Op(kRect);
    Value(rect);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintRect(rect, color, mode);
    }
}

void FingerprintImage::PaintRectOutline(const Rect& rect, const Color& color, int mode) {
    Op(kRectOutline);
    Value(rect);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintRectOutline(rect, color, mode);
    }
}

void FingerprintImage::EraseRect(const Rect& rect) {
    Op(kErase);
    Value(rect);
    if (forward_ != nullptr) {
        forward_->EraseRect(rect);
    }
}

void FingerprintImage::PaintLine(double x1, double y1, double x2, double y2, const Color& color,
                                 int mode) {
    Op(kLine);
    // The ends are hashed as doubles, so a subpixel move changes the value.
    const double ends[4] = {x1, y1, x2, y2};
    Value(ends);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintLine(x1, y1, x2, y2, color, mode);
    }
}

void FingerprintImage::PaintLineSmooth(double x1, double y1, double x2, double y2,
                                       const Color& color, int mode) {
    Op(kLineSmooth);
    const double ends[4] = {x1, y1, x2, y2};
    Value(ends);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintLineSmooth(x1, y1, x2, y2, color, mode);
    }
}

void FingerprintImage::PaintSpans(const Span* spans, int count, const Color& color, int mode) {
    Op(kSpans);
    if (spans != nullptr && count > 0) {
        Bytes(spans, size_t(count) * sizeof(Span));
    }
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintSpans(spans, count, color, mode);
    }
}

void FingerprintImage::PaintSpansCovered(const Span* spans, int count, const Color& color, int mode,
                                         const uint8_t* coverage, int coverageX, int coverageY,
                                         int coverageWidth, int coverageHeight) {
    Op(kSpansCovered);
    if (spans != nullptr && count > 0) {
        Bytes(spans, size_t(count) * sizeof(Span));
    }
    Value(color);
    Mix(uint32_t(mode));
    // The coverage rectangle is always mixed. Its bytes are mixed only when the mask exists and
    // has area, one byte per pixel.
    const int32_t area[4] = {coverageX, coverageY, coverageWidth, coverageHeight};
    Value(area);
    if (coverage != nullptr && coverageWidth > 0 && coverageHeight > 0) {
        Bytes(coverage, size_t(coverageWidth) * size_t(coverageHeight));
    }
    if (forward_ != nullptr) {
        forward_->PaintSpansCovered(spans, count, color, mode, coverage, coverageX, coverageY,
                                    coverageWidth, coverageHeight);
    }
}

void FingerprintImage::PaintImage(Image* source, int x, int y, const Rect& sourceRect,
                                  const Color& color, int mode) {
    // Each image draw mixes its code, then the source, then position and the remaining arguments
    // in a fixed order.
    Op(kImage);
    Source(source);
    Mix(uint64_t(uint32_t(x)) << 32 | uint32_t(y));
    Value(sourceRect);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintImage(source, x, y, sourceRect, color, mode);
    }
}

void FingerprintImage::PaintImageSubpixel(Image* source, float fx, float fy, const Rect& sourceRect,
                                          const Rect& clip, const Color& color, int mode) {
    Op(kImageSubpixel);
    Source(source);
    const float at[2] = {fx, fy};
    Value(at);
    Value(sourceRect);
    Value(clip);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintImageSubpixel(source, fx, fy, sourceRect, clip, color, mode);
    }
}

void FingerprintImage::PaintImageRotated(Image* source, float fx, float fy, const Rect& sourceRect,
                                         const Rect& clip, const Color& color, int mode,
                                         double angle, float centreX, float centreY) {
    Op(kImageRotated);
    Source(source);
    const float at[4] = {fx, fy, centreX, centreY};
    Value(at);
    // The angle goes in as its full double.
    Value(angle);
    Value(sourceRect);
    Value(clip);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintImageRotated(source, fx, fy, sourceRect, clip, color, mode, angle, centreX,
                                    centreY);
    }
}

void FingerprintImage::PaintImageScaled(Image* source, const Rect& destRect, const Rect& sourceRect,
                                        const Rect& clip, const Color& color, int mode,
                                        bool quick) {
    Op(kImageScaled);
    Source(source);
    Value(destRect);
    Value(sourceRect);
    Value(clip);
    Value(color);
    // The quick flag shares the word with mode, as in PaintPolygon.
    Mix(uint64_t(uint32_t(mode)) << 1 | (quick ? 1 : 0));
    if (forward_ != nullptr) {
        forward_->PaintImageScaled(source, destRect, sourceRect, clip, color, mode, quick);
    }
}

void FingerprintImage::PaintImageByMatrix(Image* source, float fx, float fy,
                                          const Matrix3x3& matrix, const Rect& clip,
                                          const Color& color, int mode, const Rect& sourceRect,
                                          bool smooth) {
    Op(kImageByMatrix);
    Source(source);
    const float at[2] = {fx, fy};
    Value(at);
    Value(matrix.m);
    Value(clip);
    Value(color);
    Value(sourceRect);
    Mix(uint64_t(uint32_t(mode)) << 1 | (smooth ? 1 : 0));
    if (forward_ != nullptr) {
        forward_->PaintImageByMatrix(source, fx, fy, matrix, clip, color, mode, sourceRect, smooth);
    }
}

void FingerprintImage::PaintImageTriangles(Image* source, const TriVertex* triangles, int count,
                                           const Rect& clip, const Color& color, int mode, float tx,
                                           float ty, bool smooth) {
    Op(kImageTriangles);
    Source(source);
    if (triangles != nullptr && count > 0) {
        // Each triangle takes three TriVertex entries, so count 2 reads 6.
        Bytes(triangles, size_t(count) * 3 * sizeof(TriVertex));
    }
    Value(clip);
    Value(color);
    const float shift[2] = {tx, ty};
    Value(shift);
    Mix(uint64_t(uint32_t(mode)) << 1 | (smooth ? 1 : 0));
    if (forward_ != nullptr) {
        forward_->PaintImageTriangles(source, triangles, count, clip, color, mode, tx, ty, smooth);
    }
}

void FingerprintImage::PaintImageFlipped(Image* source, int x, int y, const Rect& sourceRect,
                                         const Color& color, int mode) {
    Op(kImageFlipped);
    Source(source);
    Mix(uint64_t(uint32_t(x)) << 32 | uint32_t(y));
    Value(sourceRect);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintImageFlipped(source, x, y, sourceRect, color, mode);
    }
}

void FingerprintImage::PaintImageScaledFlipped(Image* source, const Rect& destRect,
                                               const Rect& sourceRect, const Rect& clip,
                                               const Color& color, int mode, bool quick) {
    // The fields are those of PaintImageScaled but under its own code, so a flipped draw never
    // folds the same as an unflipped one.
    Op(kImageScaledFlipped);
    Source(source);
    Value(destRect);
    Value(sourceRect);
    Value(clip);
    Value(color);
    Mix(uint64_t(uint32_t(mode)) << 1 | (quick ? 1 : 0));
    if (forward_ != nullptr) {
        forward_->PaintImageScaledFlipped(source, destRect, sourceRect, clip, color, mode, quick);
    }
}

void FingerprintImage::PaintImageWithSecondTexture(Image* source, Image* second, float x, float y,
                                                   float w, float h, float u0, float v0, float u1,
                                                   float v1, const Color& color, int mode) {
    Op(kImageSecondTexture);
    Source(source);
    Source(second);
    // The source goes in first and the second image after it, so swapping the two changes the
    // value.
    const float place[8] = {x, y, w, h, u0, v0, u1, v1};
    Value(place);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintImageWithSecondTexture(source, second, x, y, w, h, u0, v0, u1, v1, color,
                                              mode);
    }
}

void FingerprintImage::PaintImageInRect(Image* source, float x, float y, float w, float h, float u0,
                                        float v0, float u1, float v1, const Rect& clip,
                                        const Color& color, int mode) {
    Op(kImageInRect);
    Source(source);
    const float place[8] = {x, y, w, h, u0, v0, u1, v1};
    Value(place);
    Value(clip);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintImageInRect(source, x, y, w, h, u0, v0, u1, v1, clip, color, mode);
    }
}

// Hashes a 3D strip call without passing it on; each caller passes the call to the target itself
// afterwards.
void FingerprintImage::Strip(uint64_t code, Image* source, const Vertex3D* vertices,
                             int triangleCount, const Rect& clip, const Color& color, int mode,
                             float tx, float ty, bool smooth, Image* second) {
    Op(code);
    Source(source);
    // The second texture is mixed only when present; the two-texture callers mix a 0 afterwards
    // when it is absent.
    if (second != nullptr) {
        Source(second);
    }
    if (vertices != nullptr && triangleCount > 0) {
        // A strip of n triangles has n + 2 vertices; e.g. 4 triangles read 6 Vertex3D entries.
        Bytes(vertices, size_t(triangleCount + 2) * sizeof(Vertex3D));
    }
    Value(clip);
    Value(color);
    const float shift[2] = {tx, ty};
    Value(shift);
    Mix(uint64_t(uint32_t(mode)) << 1 | (smooth ? 1 : 0));
}

void FingerprintImage::PaintStrip3D(Image* source, const Vertex3D* vertices, int triangleCount,
                                    const Rect& clip, const Color& color, int mode, float tx,
                                    float ty, bool smooth) {
    Strip(kStrip, source, vertices, triangleCount, clip, color, mode, tx, ty, smooth, nullptr);
    if (forward_ != nullptr) {
        forward_->PaintStrip3D(source, vertices, triangleCount, clip, color, mode, tx, ty, smooth);
    }
}

void FingerprintImage::PaintStrip3DWrapped(Image* source, const Vertex3D* vertices,
                                           int triangleCount, const Rect& clip, const Color& color,
                                           int mode, float tx, float ty, bool smooth) {
    Strip(kStripWrapped, source, vertices, triangleCount, clip, color, mode, tx, ty, smooth,
          nullptr);
    if (forward_ != nullptr) {
        forward_->PaintStrip3DWrapped(source, vertices, triangleCount, clip, color, mode, tx, ty,
                                      smooth);
    }
}

void FingerprintImage::PaintStrip3DRaw(Image* source, const Vertex3D* vertices, int triangleCount,
                                       const Rect& clip, const Color& color, int mode, float tx,
                                       float ty, bool smooth) {
    Strip(kStripRaw, source, vertices, triangleCount, clip, color, mode, tx, ty, smooth, nullptr);
    if (forward_ != nullptr) {
        forward_->PaintStrip3DRaw(source, vertices, triangleCount, clip, color, mode, tx, ty,
                                  smooth);
    }
}

void FingerprintImage::Begin3D(const Matrix4& world, const Matrix4& projection,
                               const Matrix4& view) {
    Op(kBegin3D);
    // All three matrices go in, so moving the camera changes the value even when the strips drawn
    // after it stay the same.
    Value(world.m);
    Value(projection.m);
    Value(view.m);
    if (forward_ != nullptr) {
        forward_->Begin3D(world, projection, view);
    }
}

void FingerprintImage::End3D() {
    // Only the code is mixed; where the call falls among the other calls is what tells passes
    // apart.
    Op(kEnd3D);
    if (forward_ != nullptr) {
        forward_->End3D();
    }
}

void FingerprintImage::PaintRect3D(const Rect& rect, const Color& color, int mode) {
    // This has its own code, so it never folds the same as a 2D PaintRect with equal arguments.
    Op(kRect3D);
    Value(rect);
    Value(color);
    Mix(uint32_t(mode));
    if (forward_ != nullptr) {
        forward_->PaintRect3D(rect, color, mode);
    }
}

void FingerprintImage::PaintStrip3DTwoTextures(Image* source, const Vertex3D* vertices,
                                               int triangleCount, const Rect& clip,
                                               const Color& color, int mode, Image* secondSource,
                                               float tx, float ty, bool smooth) {
    Strip(kStripTwo, source, vertices, triangleCount, clip, color, mode, tx, ty, smooth,
          secondSource);
    // Keeps the same number of mixes when the second texture is missing, though the 0 comes last
    // rather than where the texture would be.
    if (secondSource == nullptr) {
        Mix(0);
    }
    if (forward_ != nullptr) {
        forward_->PaintStrip3DTwoTextures(source, vertices, triangleCount, clip, color, mode,
                                          secondSource, tx, ty, smooth);
    }
}

void FingerprintImage::PaintStrip3DTwoTexturesRaw(Image* source, const Vertex3D* vertices,
                                                  int triangleCount, const Rect& clip,
                                                  const Color& color, int mode, Image* secondSource,
                                                  float tx, float ty, bool smooth) {
    Strip(kStripTwoRaw, source, vertices, triangleCount, clip, color, mode, tx, ty, smooth,
          secondSource);
    // The same marker for a missing second texture as in PaintStrip3DTwoTextures.
    if (secondSource == nullptr) {
        Mix(0);
    }
    if (forward_ != nullptr) {
        forward_->PaintStrip3DTwoTexturesRaw(source, vertices, triangleCount, clip, color, mode,
                                             secondSource, tx, ty, smooth);
    }
}

} // namespace Tovo
