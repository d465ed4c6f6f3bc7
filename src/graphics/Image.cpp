/*
 * Gives the base Image its behaviour. ImageAnimation::Finish turns loosely set animation fields
 * into a consistent record. The copy operations duplicate the animation record, so copies never
 * share it. The base drawing operations draw nothing: each image-drawing one only marks its source
 * as drawn. PaintRectOutline and PaintSpans are built on PaintRect, so an image type that
 * overrides only PaintRect also gets outlines and spans.
 */
#include "graphics/Image.h"

#include <algorithm>
#include <limits>

namespace Tovo {

// Steps run in order: clamp the count and map, force a delay of at least 1, build the ping-pong
// map, take the frame count from the map, place the begin and end delays, fill the per-frame
// table, then sum the cycle.
void ImageAnimation::Finish(int32_t beginDelay, int32_t endDelay) {
    frameCount = std::clamp(frameCount, 1, kMaxFrameCount);
    if (frameMap.size() > size_t(kMaxFrameCount)) {
        frameMap.resize(size_t(kMaxFrameCount));
    }
    if (frameDelay < 1) {
        frameDelay = 1;
    }
    // Ping-pong plays forward, then back without repeating the end frames. For frameCount 4 the
    // map is 0,1,2,3,2,1, six frames; the second loop stops at 1 so frame 0 is not shown twice
    // when the cycle wraps.
    if (kind == PingPong && frameCount > 1) {
        frameMap.clear();
        for (int32_t i = 0; i < frameCount; ++i) {
            frameMap.push_back(i);
        }
        for (int32_t i = frameCount - 2; i >= 1; --i) {
            frameMap.push_back(i);
        }
    }
    // An explicit or generated map sets the real number of frames, replacing the clamped count.
    if (!frameMap.empty()) {
        frameCount = int32_t(frameMap.size());
    }
    // A begin delay creates a one-entry table if needed; the later resize pads it with zeros, and
    // those zeros then become frameDelay.
    if (beginDelay > 0) {
        if (perFrameDelay.empty()) {
            perFrameDelay.resize(1, 0);
        }
        perFrameDelay[0] = beginDelay;
    }
    if (endDelay > 0) {
        // The table is grown with zeros so the last frame has a slot.
        if (perFrameDelay.size() < size_t(frameCount)) {
            perFrameDelay.resize(size_t(frameCount), 0);
        }
        perFrameDelay[size_t(frameCount) - 1] = endDelay;
    }
    int64_t total = 0;
    // Zero or negative entries mean that frame uses frameDelay. For example frameDelay 5,
    // frameCount 3 and endDelay 20 give the table 0,0,20, then 5,5,20, and a total of 30.
    if (!perFrameDelay.empty()) {
        perFrameDelay.resize(size_t(frameCount), 0);
        for (int32_t& d : perFrameDelay) {
            if (d < 1) {
                d = frameDelay;
            }
            total += d;
        }
    } else {
        // Multiplied in 64 bits, so a large count times a large delay cannot wrap before the clamp
        // below.
        total = int64_t(frameCount) * frameDelay;
    }
    totalTime = int32_t(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
    if (!frameMap.empty()) {
        frameMap.resize(size_t(frameCount), 0);
    }
}

// The animation is cloned into a new record because unique_ptr ownership cannot be shared between
// two images.
Image::Image(const Image& other)
    : drawn(other.drawn), filePath(other.filePath), width(other.width), height(other.height),
      rows(other.rows), columns(other.columns),
      animation(other.animation ? std::make_unique<ImageAnimation>(*other.animation) : nullptr) {}

Image& Image::operator=(const Image& other) {
    if (this != &other) {
        drawn = other.drawn;
        filePath = other.filePath;
        width = other.width;
        height = other.height;
        rows = other.rows;
        columns = other.columns;
        // Assigning the new pointer frees this image's previous animation record; a source without
        // animation leaves this one without animation too.
        animation = other.animation ? std::make_unique<ImageAnimation>(*other.animation) : nullptr;
    }
    return *this;
}

Image::~Image() = default;

bool Image::PaintPolygon(const Point*, int, const Rect&, const Color&, int, int, int, bool) {
    return false;
}

void Image::PaintRect(const Rect&, const Color&, int) {}

// For r = (10, 20, 4, 3) the top is (10,20,5,1), the bottom is (10,23,5,1), and the sides are
// (10,21,1,2) and (14,21,1,2). Together they form a 5 by 4 outline with each corner painted once,
// which matters for blend modes where a second pass changes the result.
void Image::PaintRectOutline(const Rect& r, const Color& color, int mode) {
    PaintRect(Rect(r.x, r.y, r.width + 1, 1), color, mode);
    PaintRect(Rect(r.x, r.y + r.height, r.width + 1, 1), color, mode);
    PaintRect(Rect(r.x, r.y + 1, 1, r.height - 1), color, mode);
    PaintRect(Rect(r.x + r.width, r.y + 1, 1, r.height - 1), color, mode);
}

void Image::EraseRect(const Rect&) {}
void Image::PaintLine(double, double, double, double, const Color&, int) {}
void Image::PaintLineSmooth(double, double, double, double, const Color&, int) {}

// Each span becomes a rectangle one pixel high.
void Image::PaintSpans(const Span* spans, int count, const Color& color, int mode) {
    for (int i = 0; i < count; ++i) {
        PaintRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, mode);
    }
}

void Image::PaintSpansCovered(const Span*, int, const Color&, int, const uint8_t*, int, int, int,
                              int) {}

// A null source is ignored.
static void MarkDrawn(Image* source) {
    if (source) {
        source->drawn = true;
    }
}

// Base image operations record that the source was used and draw nothing.
void Image::PaintImage(Image* s, int, int, const Rect&, const Color&, int) {
    MarkDrawn(s);
}
void Image::PaintImageSubpixel(Image* s, float, float, const Rect&, const Rect&, const Color&,
                               int) {
    MarkDrawn(s);
}
void Image::PaintImageRotated(Image* s, float, float, const Rect&, const Rect&, const Color&, int,
                              double, float, float) {
    MarkDrawn(s);
}
void Image::PaintImageScaled(Image* s, const Rect&, const Rect&, const Rect&, const Color&, int,
                             bool) {
    MarkDrawn(s);
}
void Image::PaintImageByMatrix(Image* s, float, float, const Matrix3x3&, const Rect&, const Color&,
                               int, const Rect&, bool) {
    MarkDrawn(s);
}
void Image::PaintImageTriangles(Image* s, const TriVertex*, int, const Rect&, const Color&, int,
                                float, float, bool) {
    MarkDrawn(s);
}
void Image::PaintImageFlipped(Image* s, int, int, const Rect&, const Color&, int) {
    MarkDrawn(s);
}
void Image::PaintImageScaledFlipped(Image* s, const Rect&, const Rect&, const Rect&, const Color&,
                                    int, bool) {
    MarkDrawn(s);
}
void Image::PaintImageWithSecondTexture(Image* s, Image*, float, float, float, float, float, float,
                                        float, float, const Color&, int) {
    MarkDrawn(s);
}
void Image::PaintImageInRect(Image* s, float, float, float, float, float, float, float, float,
                             const Rect&, const Color&, int) {
    MarkDrawn(s);
}
void Image::PaintStrip3D(Image* s, const Vertex3D*, int, const Rect&, const Color&, int, float,
                         float, bool) {
    MarkDrawn(s);
}
void Image::PaintStrip3DWrapped(Image* s, const Vertex3D*, int, const Rect&, const Color&, int,
                                float, float, bool) {
    MarkDrawn(s);
}
void Image::PaintStrip3DRaw(Image* s, const Vertex3D*, int, const Rect&, const Color&, int, float,
                            float, bool) {
    MarkDrawn(s);
}
// 3D begin and end have no effect on the base image.
void Image::Begin3D(const Matrix4&, const Matrix4&, const Matrix4&) {}
void Image::End3D() {}
void Image::PaintRect3D(const Rect&, const Color&, int) {}
void Image::PaintStrip3DTwoTextures(Image* s, const Vertex3D*, int, const Rect&, const Color&, int,
                                    Image*, float, float, bool) {
    MarkDrawn(s);
}
void Image::PaintStrip3DTwoTexturesRaw(Image* s, const Vertex3D*, int, const Rect&, const Color&,
                                       int, Image*, float, float, bool) {
    MarkDrawn(s);
}

} // namespace Tovo
