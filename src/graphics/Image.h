#pragma once

#include "graphics/Geometry.h"
#include "graphics/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tovo {

// Animation description of a sprite sheet.
struct ImageAnimation {
    enum Kind : int32_t { None = 0, Once = 1, PingPong = 2, Loop = 3 };

    int32_t kind = None;
    int32_t frameDelay = 1; // hundredths of a second per frame
    int32_t frameCount = 1;
    std::vector<int32_t> perFrameDelay;
    std::vector<int32_t> frameMap; // cell shown by each frame
    int32_t totalTime = 0;         // length of one cycle

    // Most frames one animation may have. Counts come from outside data (the
    // manifest's rows, cols and framemap); the manifest refuses larger ones and
    // Finish clamps to it, so a hostile count cannot allocate gigabytes.
    static constexpr int32_t kMaxFrameCount = 65536;

    // Completes the record once its fields are set (see the implementation).
    // The cycle length saturates at INT32_MAX instead of overflowing.
    void Finish(int32_t beginDelay, int32_t endDelay);
};

// Base of every picture: size, cell grid, animation, and the drawing
// operations a drawing context forwards to its target. The base operations
// draw nothing.
class Image {
public:
    Image() = default;
    Image(const Image& other);
    Image& operator=(const Image& other);
    virtual ~Image();

    // Not implemented by any image type; always false.
    virtual bool PaintPolygon(const Point* vertices, int count, const Rect& clip,
                              const Color& color, int mode, int tx, int ty, bool convex);
    virtual void PaintRect(const Rect& rect, const Color& color, int mode);
    // Outlines (x, y) .. (x + w, y + h) inclusive: w + 1 by h + 1 pixels.
    virtual void PaintRectOutline(const Rect& rect, const Color& color, int mode);
    virtual void EraseRect(const Rect& rect);
    virtual void PaintLine(double x1, double y1, double x2, double y2, const Color& color,
                           int mode);
    virtual void PaintLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                                 int mode);
    virtual void PaintSpans(const Span* spans, int count, const Color& color, int mode);
    virtual void PaintSpansCovered(const Span* spans, int count, const Color& color, int mode,
                                   const uint8_t* coverage, int coverageX, int coverageY,
                                   int coverageWidth, int coverageHeight);
    virtual void PaintImage(Image* source, int x, int y, const Rect& sourceRect, const Color& color,
                            int mode);
    virtual void PaintImageSubpixel(Image* source, float fx, float fy, const Rect& sourceRect,
                                    const Rect& clip, const Color& color, int mode);
    virtual void PaintImageRotated(Image* source, float fx, float fy, const Rect& sourceRect,
                                   const Rect& clip, const Color& color, int mode, double angle,
                                   float centreX, float centreY);
    virtual void PaintImageScaled(Image* source, const Rect& destRect, const Rect& sourceRect,
                                  const Rect& clip, const Color& color, int mode, bool quick);
    virtual void PaintImageByMatrix(Image* source, float fx, float fy, const Matrix3x3& matrix,
                                    const Rect& clip, const Color& color, int mode,
                                    const Rect& sourceRect, bool smooth);
    // `triangles` holds count triangles of three vertices each.
    virtual void PaintImageTriangles(Image* source, const TriVertex* triangles, int count,
                                     const Rect& clip, const Color& color, int mode, float tx,
                                     float ty, bool smooth);
    virtual void PaintImageFlipped(Image* source, int x, int y, const Rect& sourceRect,
                                   const Color& color, int mode);
    virtual void PaintImageScaledFlipped(Image* source, const Rect& destRect,
                                         const Rect& sourceRect, const Rect& clip,
                                         const Color& color, int mode, bool quick);
    // Display-only entry points: a rectangle drawn with a second texture
    // modulating the first, and a float rectangle showing a window of the
    // texture. The drawing context never calls them.
    virtual void PaintImageWithSecondTexture(Image* source, Image* second, float x, float y,
                                             float w, float h, float u0, float v0, float u1,
                                             float v1, const Color& color, int mode);
    virtual void PaintImageInRect(Image* source, float x, float y, float w, float h, float u0,
                                  float v0, float u1, float v1, const Rect& clip,
                                  const Color& color, int mode);
    // 3D operations. Vertices form a triangle strip (triangle k uses vertices
    // k, k + 1, k + 2), positions in screen pixels with y pointing up, moved
    // by (tx, ty).
    virtual void PaintStrip3D(Image* source, const Vertex3D* vertices, int triangleCount,
                              const Rect& clip, const Color& color, int mode, float tx, float ty,
                              bool smooth);
    // Texture coordinates outside 0..1 repeat.
    virtual void PaintStrip3DWrapped(Image* source, const Vertex3D* vertices, int triangleCount,
                                     const Rect& clip, const Color& color, int mode, float tx,
                                     float ty, bool smooth);
    // Like PaintStrip3D, but positions are taken as they are (no screen-centre
    // conversion).
    virtual void PaintStrip3DRaw(Image* source, const Vertex3D* vertices, int triangleCount,
                                 const Rect& clip, const Color& color, int mode, float tx, float ty,
                                 bool smooth);
    virtual void Begin3D(const Matrix4& world, const Matrix4& projection, const Matrix4& view);
    virtual void End3D();
    virtual void PaintRect3D(const Rect& rect, const Color& color, int mode);
    virtual void PaintStrip3DTwoTextures(Image* source, const Vertex3D* vertices, int triangleCount,
                                         const Rect& clip, const Color& color, int mode,
                                         Image* secondSource, float tx, float ty, bool smooth);
    virtual void PaintStrip3DTwoTexturesRaw(Image* source, const Vertex3D* vertices,
                                            int triangleCount, const Rect& clip, const Color& color,
                                            int mode, Image* secondSource, float tx, float ty,
                                            bool smooth);
    // True for the display's screen image while the display runs in 3D.
    virtual bool IsScreen3D() const { return false; }

    int32_t CellWidth() const { return columns > 0 ? width / columns : 0; }
    int32_t CellHeight() const { return rows > 0 ? height / rows : 0; }

    bool drawn = false;
    std::string filePath;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rows = 1;
    int32_t columns = 1;
    std::unique_ptr<ImageAnimation> animation;
};

} // namespace Tovo
