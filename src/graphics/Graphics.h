/*
 * Declares the drawing context that sits between callers and an Image target. Graphics keeps every
 * per-draw setting in one copyable GraphicsState, so saving and restoring settings is a copy into
 * or out of the savedStates vector. Positions pass through PosX and PosY, which add the offset and
 * truncate, before they reach the target's Paint operations. Text, cell and 3D quad helpers are
 * declared alongside; the protected helpers hold the shared position, colour and cell logic.
 */
#pragma once

#include "graphics/Geometry.h"
#include "graphics/Image.h"
#include "graphics/Types.h"

#include <string>
#include <vector>

namespace Tovo {

class Font;

// Plain value type holding the whole settings snapshot, so a save is a single struct copy.
struct GraphicsState {
    Image* target = nullptr;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float zoomX = 1.0f;
    float zoomY = 1.0f;
    float zoomOriginX = 0.0f;
    float zoomOriginY = 0.0f;
    // Drawing area; NarrowClip and ResetClip change it.
    Rect clip;
    Color color;
    Font* font = nullptr;
    // Blend mode number, starting at BlendNormal.
    int32_t blendMode = BlendNormal;
    // When false, images are drawn with white instead of the current colour (see ImageColor).
    bool tintImages = false;
    bool quickStretch = false;
    bool colorCodes = true;
    bool smoothTransforms = false;
    bool is3D = false;
};

// Drawing context: applies the offset, clips, picks the modulation colour and
// forwards to the target image's operations. Positions are truncated toward
// zero after the offset is added.
class Graphics {
public:
    // A null target draws nothing (clip 0, 0, 0, 0); used for measuring text.
    explicit Graphics(Image* target);
    // Copies the other's current state, not its saved states.
    Graphics(const Graphics& other);
    // Copy assignment; the copy constructor above copies the current state but not the saved
    // states.
    Graphics& operator=(const Graphics& other);
    virtual ~Graphics();

    Graphics* Spawn() const;
    // SaveState and RestoreState move GraphicsState snapshots to and from savedStates.
    void SaveState();
    void RestoreState();

    GraphicsState& State() { return state; }
    const GraphicsState& State() const { return state; }
    Image* Target() const { return state.target; }

    void SetCurrentFont(Font* font) { state.font = font; }
    Font* CurrentFont() const { return state.font; }
    void SetCurrentColor(const Color& color) { state.color = color; }
    // Arguments arrive alpha first but Color takes red, green, blue, alpha, so they are reordered
    // here.
    void SetCurrentColorARGB(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
        state.color = Color(red, green, blue, alpha);
    }
    const Color& CurrentColor() const { return state.color; }
    void SetBlendMode(int32_t mode) { state.blendMode = mode; }
    int32_t BlendMode() const { return state.blendMode; }
    void SetTintImages(bool on) { state.tintImages = on; }
    bool TintImages() const { return state.tintImages; }
    void SetQuickStretch(bool on) { state.quickStretch = on; }
    void SetSmoothTransforms(bool on) { state.smoothTransforms = on; }
    void SetColorCodes(bool on) { state.colorCodes = on; }
    bool Is3D() const { return state.is3D; }

    void Shift(int dx, int dy);
    void NarrowClip(int x, int y, int w, int h);
    void ResetClip();
    const Rect& ClipRect() const { return state.clip; }

    void FillArea(int x, int y, int w, int h);
    void FillArea(const Rect& r) { FillArea(r.x, r.y, r.width, r.height); }
    void FrameArea(int x, int y, int w, int h);
    void FrameArea(const Rect& r) { FrameArea(r.x, r.y, r.width, r.height); }
    void EraseArea(int x, int y, int w, int h);
    void FillArea3D(int x, int y, int w, int h);

    void PutImage(Image* image, int x, int y);
    void PutImageRegion(Image* image, int x, int y, const Rect& sourceRect);
    void PutImageSubpixel(Image* image, float fx, float fy);
    void PutImageRegionSubpixel(Image* image, float fx, float fy, const Rect& sourceRect);
    void PutImageFlipped(Image* image, int x, int y, const Rect& sourceRect);
    void PutImageStretched(Image* image, const Rect& destRect, const Rect& sourceRect);
    void PutImageStretchedFlipped(Image* image, const Rect& destRect, const Rect& sourceRect,
                                  bool flip);
    void PutImageRotated(Image* image, int x, int y, double angle, float centreX, float centreY,
                         const Rect* sourceRect = nullptr);
    void PutImageRotated(Image* image, float x, float y, double angle, float centreX, float centreY,
                         const Rect* sourceRect = nullptr);
    void PutImageByMatrix(Image* image, const Matrix3x3& matrix, const Rect& sourceRect, float x,
                          float y);
    void PutImageTransformed(Image* image, ImageTransform& transform, float x, float y);
    void PutImageCell(Image* image, int x, int y, int cell);
    void PutImageCellAt(Image* image, int x, int y, int row, int column);
    void PutImageCellTransformed(Image* image, float fx, float fy, int column, int row,
                                 ImageTransform& transform);
    void PutImageCellSubpixel(Image* image, float fx, float fy, int column, int row, bool flipped);
    void PutImageFramed(Image* image, const Rect& destRect);
    void PutImageFramed(Image* image, const Rect& destRect, const Rect& sourceRect);

    void PutText(const std::string& text, int x, int y);
    // Draws (or, with draw false, measures) text with colour codes "^RRGGBB^"
    // and "^oldclr^"; returns the width in pixels.
    int PutTextColored(const std::string& text, int x, int y, int width, int justification,
                       bool draw, int start = 0, int length = -1, int64_t previousColor = -1);
    // Word-wrapped text inside rect.width; returns the height of the block.
    int PutTextWrapped(const Rect& rect, const std::string& text, int lineSpacing = -1,
                       int justification = -1, int* widestOut = nullptr, int maxChars = -1,
                       int* lastWidthInOut = nullptr);
    int MeasureTextWrapped(int width, const std::string& text, int lineSpacing = -1);

    void Begin3D(const Matrix4& world, const Matrix4& projection, const Matrix4& view);
    void Begin3D(const Matrices3D& m) { Begin3D(m.world, m.projection, m.view); }
    void End3D();
    void PutStrip3D(Image* image, const Vertex3D* vertices, int triangleCount);
    // Column and row count from 1.
    void PutImageOnQuad(Image* image, const Quad& quad, int column = 1, int row = 1);
    void PutImagePartOnQuad(Image* image, const Quad& quad, float fraction);
    void PutImageOnQuadScrolled(Image* image, const Quad& quad, float u, float v);
    void PutTwoImagesOnQuad(Image* image, Image* secondImage, const Quad& quad, float left,
                            float top, float right, float bottom);

protected:
    void DrawTransformed(Image* image, const Rect& src, float x, float y, ImageTransform& t,
                         bool floatForm);
    bool CellRect(Image* image, int row, int column, Rect& out) const;
    // Writes four vertices for one quad and a texture window (u0, v0) to (u1, v1); as a strip,
    // four vertices make two triangles.
    static void QuadStrip(const Quad& q, float u0, float v0, float u1, float v1, Vertex3D out[4]);
    // Only the image calls use this colour; with tinting off, the current colour does not affect
    // images.
    Color ImageColor() const { return state.tintImages ? state.color : Color::White; }
    // Position plus offset, truncated toward zero.
    int PosX(float x) const { return TruncPos(double(x) + state.offsetX); }
    int PosY(float y) const { return TruncPos(double(y) + state.offsetY); }
    // NaN is the only value unequal to itself, so NaN becomes 0. Other values are clamped to plus
    // or minus 1e9 before the int conversion, because converting a double outside int range is
    // undefined. Truncation goes toward zero, so -3.9 becomes -3, not -4.
    static int TruncPos(double v) {
        return v != v ? 0 : int(v < -1.0e9 ? -1.0e9 : (v > 1.0e9 ? 1.0e9 : v));
    }

    GraphicsState state;
    // Stack of snapshots that is not copied with the context.
    std::vector<GraphicsState> savedStates;
};

} // namespace Tovo
