#pragma once

#include "graphics/MemoryImage.h"
#include "graphics/PaletteExpansions.h"

#include <memory>
#include <vector>

namespace Tovo {

class SoftwareDisplay;

// The display's back buffer: an opaque MemoryImage that also implements the
// 3D operations (textured triangles under world x view x projection, depth
// test between Begin3D and End3D, clamp or wrap addressing, bilinear
// filtering when smooth, normal and additive blending).
class ScreenImage : public MemoryImage {
public:
    ScreenImage(SoftwareDisplay* display, int32_t w, int32_t h);
    ~ScreenImage() override;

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
    bool IsScreen3D() const override;

    bool In3DScope() const { return depthTest; }

private:
    struct Draw3D;
    void DrawStrip(const Draw3D& d, const Vertex3D* vertices, int triangleCount);
    void DrawStripOf(Image* source, Image* secondSource, bool twoTextures, const Vertex3D* vertices,
                     int triangleCount, const Rect& clip, const Color& color, int mode, float tx,
                     float ty, bool smooth, bool wrap, bool raw);
    void FillScreenQuad(Image* source, Image* second, float x, float y, float w, float h, float u0,
                        float v0, float u1, float v1, const Rect& clip, const Color& color,
                        int mode);
    void ClearDepth();

    SoftwareDisplay* display;
    Matrix4 world;
    Matrix4 projection;
    Matrix4 view;
    Matrix4 combined; // world x view x projection
    bool depthTest = false;
    struct SavedTransforms {
        Matrix4 world, projection, view;
        bool depthTest;
    };
    std::vector<SavedTransforms> savedTransforms;
    std::vector<float> depth; // empty until the first depth write
    Rect depthDirty;
    bool depthUniform = true; // every depth value is the cleared 1.0
    // Palette textures expanded for drawing, kept between draws so that
    // drawing a quad neither allocates nor expands them again. One set per
    // texture of a draw: binding the second cannot drop the first.
    PaletteExpansions textureExpansions, textureExpansions2;
};

} // namespace Tovo
