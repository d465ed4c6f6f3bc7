/*
 * Graphics is a drawing context: a state of target image, clip, offset, zoom, colour, blend mode,
 * font and flags, plus a stack of saved states. Each drawing call moves its coordinates into
 * target space, clips or passes the clip along, and hands the work to one of the target's Paint or
 * Erase methods. Copies share the target but start with an empty save stack, so a temporary copy
 * can narrow its own clip without touching the original. Wrapped text is split into lines by
 * PutTextWrapped, which draws each line through PutTextColored, the parser of the ^ colour codes.
 * The 3D calls turn quads into four-vertex strips for the target's strip painters.
 */
#include "graphics/Graphics.h"

#include "graphics/Font.h"

#include <algorithm>
#include <cmath>

namespace Tovo {

namespace {

// The target of contexts made without one: every operation draws nothing.
Image* EmptyImage() {
    static Image empty;
    return &empty;
}

// Truncation toward zero, kept within int range for hostile values.
int Trunc(double v) {
    // A NaN fails v == v, so it maps to 0 instead of reaching an undefined int conversion.
    if (!(v == v)) {
        return 0;
    }
    // The clamp keeps the conversion in int range; inside it, 3.7 gives 3 and -3.7 gives -3.
    return int(std::clamp(v, -1.0e9, 1.0e9));
}

// A source rectangle that sticks out of the image, even partly, is rejected here rather than
// clipped, so callers draw nothing for it.
bool SourceInside(const Image* image, const Rect& r) {
    return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 && r.Right() <= image->width &&
           r.Bottom() <= image->height;
}

} // namespace

// is3D is read once from the target here and later decides whether DrawTransformed sends
// float-form draws down the matrix path.
Graphics::Graphics(Image* target) {
    if (target) {
        state.target = target;
        state.clip = Rect(0, 0, target->width, target->height);
        state.is3D = target->IsScreen3D();
    } else {
        // A null target gets the shared empty image and a default clip, so calls on it do not need
        // null checks.
        state.target = EmptyImage();
        state.clip = Rect();
    }
}

// Only the current state is copied; the copy's save stack starts empty, so RestoreState on it does
// nothing until it saves.
Graphics::Graphics(const Graphics& other) : state(other.state) {}

Graphics& Graphics::operator=(const Graphics& other) {
    if (this != &other) {
        state = other.state;
        // The saved states belong to the old state's history, so assignment drops them.
        savedStates.clear();
    }
    return *this;
}

Graphics::~Graphics() = default;

// The copy is on the heap and the caller owns it.
Graphics* Graphics::Spawn() const {
    return new Graphics(*this);
}

void Graphics::SaveState() {
    savedStates.push_back(state);
}

// A restore without a matching save is ignored.
void Graphics::RestoreState() {
    if (!savedStates.empty()) {
        state = savedStates.back();
        savedStates.pop_back();
    }
}

// Offsets add up across calls and are kept as floats.
void Graphics::Shift(int dx, int dy) {
    state.offsetX += float(dx);
    state.offsetY += float(dy);
}

// The new rectangle is intersected with the current clip, so the clip can only shrink; only
// ResetClip widens it back to the whole target.
void Graphics::NarrowClip(int x, int y, int w, int h) {
    state.clip = state.clip.Intersection(Rect(PosX(float(x)), PosY(float(y)), w, h));
}

void Graphics::ResetClip() {
    state.clip = Rect(0, 0, state.target->width, state.target->height);
}

// A fully transparent colour paints nothing, so it returns before any clipping.
void Graphics::FillArea(int x, int y, int w, int h) {
    if (state.color.alpha == 0) {
        return;
    }
    Rect r = Rect(PosX(float(x)), PosY(float(y)), w, h).Intersection(state.clip);
    if (!r.IsEmpty()) {
        state.target->PaintRect(r, state.color, state.blendMode);
    }
}

void Graphics::FrameArea(int x, int y, int w, int h) {
    if (state.color.alpha == 0) {
        return;
    }
    // The frame covers columns x..x+w and rows y..y+h inclusive, hence the extra pixel in each
    // direction.
    Rect outline(PosX(float(x)), PosY(float(y)), w + 1, h + 1);
    // The single outline paint is used only when the whole frame is inside the clip; otherwise it
    // is drawn as four clipped strips.
    if (w >= 0 && h >= 0 && state.clip.Encloses(outline)) {
        state.target->PaintRectOutline(Rect(outline.x, outline.y, w, h), state.color,
                                       state.blendMode);
        return;
    }
    // Top and bottom rows span w + 1 pixels; the sides fill the h - 1 rows between them. For w =
    // 3, h = 2: four pixels at y and at y + 2, and one pixel at each side on y + 1.
    FillArea(x, y, w + 1, 1);
    FillArea(x, y + h, w + 1, 1);
    FillArea(x, y + 1, 1, h - 1);
    FillArea(x + w, y + 1, 1, h - 1);
}

// No alpha check: erasing does not depend on the drawing colour.
void Graphics::EraseArea(int x, int y, int w, int h) {
    Rect r = Rect(PosX(float(x)), PosY(float(y)), w, h).Intersection(state.clip);
    if (!r.IsEmpty()) {
        state.target->EraseRect(r);
    }
}

void Graphics::FillArea3D(int x, int y, int w, int h) {
    if (state.color.alpha == 0) {
        return;
    }
    Rect r = Rect(PosX(float(x)), PosY(float(y)), w, h).Intersection(state.clip);
    if (!r.IsEmpty()) {
        state.target->PaintRect3D(r, state.color, state.blendMode);
    }
}

// With a zoom other than 1 the region path does the scaling, so the whole image is sent there.
void Graphics::PutImage(Image* image, int x, int y) {
    if (!image) {
        return;
    }
    if (state.zoomX != 1.0f || state.zoomY != 1.0f) {
        PutImageRegion(image, x, y, Rect(0, 0, image->width, image->height));
        return;
    }
    int px = PosX(float(x)), py = PosY(float(y));
    Rect dest = Rect(px, py, image->width, image->height).Intersection(state.clip);
    if (dest.width < 1 || dest.height < 1) {
        return;
    }
    // The source starts as far into the image as clipping cut from the destination: px = -5 with
    // the clip at 0 gives dest.x = 0 and src.x = 5.
    Rect src(dest.x - px, dest.y - py, dest.width, dest.height);
    state.target->PaintImage(image, dest.x, dest.y, src, ImageColor(), state.blendMode);
}

void Graphics::PutImageRegion(Image* image, int x, int y, const Rect& sourceRect) {
    if (!image || !SourceInside(image, sourceRect)) {
        return;
    }
    // The offset is added here directly and the zoom is applied separately below, about the zoom
    // origin.
    int px = Trunc(double(x) + state.offsetX), py = Trunc(double(y) + state.offsetY);
    if (state.zoomX != 1.0f || state.zoomY != 1.0f) {
        // Position is scaled about the zoom origin and floored, and size is scaled and rounded up:
        // zoom 2, origin 0, px 3 and width 5 give x 6 and width 10. Clipping is left to the target
        // here.
        Rect dest(Trunc(std::floor((px - state.zoomOriginX) * state.zoomX) + state.zoomOriginX),
                  Trunc(std::floor((py - state.zoomOriginY) * state.zoomY) + state.zoomOriginY),
                  Trunc(std::ceil(state.zoomX * sourceRect.width)),
                  Trunc(std::ceil(state.zoomY * sourceRect.height)));
        state.target->PaintImageScaled(image, dest, sourceRect, state.clip, ImageColor(),
                                       state.blendMode, state.quickStretch);
        return;
    }
    Rect dest = Rect(px, py, sourceRect.width, sourceRect.height).Intersection(state.clip);
    if (dest.width <= 0 || dest.height <= 0) {
        return;
    }
    // As in PutImage, the source is shifted by what clipping removed from the left and top.
    Rect src(sourceRect.x + dest.x - px, sourceRect.y + dest.y - py, dest.width, dest.height);
    state.target->PaintImage(image, dest.x, dest.y, src, ImageColor(), state.blendMode);
}

void Graphics::PutImageSubpixel(Image* image, float fx, float fy) {
    if (image) {
        PutImageRegionSubpixel(image, fx, fy, Rect(0, 0, image->width, image->height));
    }
}

// The position stays fractional; only the offset is added, and the target does the clipping.
void Graphics::PutImageRegionSubpixel(Image* image, float fx, float fy, const Rect& sourceRect) {
    if (!image) {
        return;
    }
    state.target->PaintImageSubpixel(image, fx + state.offsetX, fy + state.offsetY, sourceRect,
                                     state.clip, ImageColor(), state.blendMode);
}

void Graphics::PutImageFlipped(Image* image, int x, int y, const Rect& sourceRect) {
    if (!image || !SourceInside(image, sourceRect)) {
        return;
    }
    int px = PosX(float(x)), py = PosY(float(y));
    Rect dest = Rect(px, py, sourceRect.width, sourceRect.height).Intersection(state.clip);
    // Mirrored, what clipping cuts from the destination's right edge comes off the source's left
    // edge. Source x 0, width 10, px 0 and clip right 6 give dest width 6 and src.x 4, so source
    // columns 9..4 fill dest columns 0..5.
    Rect src(sourceRect.x + sourceRect.width + px - dest.x - dest.width,
             sourceRect.y + (dest.y - py), dest.width, dest.height);
    if (src.IsEmpty()) {
        return;
    }
    state.target->PaintImageFlipped(image, dest.x, dest.y, src, ImageColor(), state.blendMode);
}

void Graphics::PutImageStretched(Image* image, const Rect& destRect, const Rect& sourceRect) {
    if (!image) {
        return;
    }
    // Only the position passes through PosX/PosY; the destination size is used as given, and the
    // clip goes to the target.
    Rect dest(PosX(float(destRect.x)), PosY(float(destRect.y)), destRect.width, destRect.height);
    state.target->PaintImageScaled(image, dest, sourceRect, state.clip, ImageColor(),
                                   state.blendMode, state.quickStretch);
}

void Graphics::PutImageStretchedFlipped(Image* image, const Rect& destRect, const Rect& sourceRect,
                                        bool flip) {
    // Without a flip this is the plain stretched draw.
    if (!flip) {
        PutImageStretched(image, destRect, sourceRect);
        return;
    }
    if (!image) {
        return;
    }
    Rect dest(PosX(float(destRect.x)), PosY(float(destRect.y)), destRect.width, destRect.height);
    state.target->PaintImageScaledFlipped(image, dest, sourceRect, state.clip, ImageColor(),
                                          state.blendMode, state.quickStretch);
}

void Graphics::PutImageRotated(Image* image, int x, int y, double angle, float centreX,
                               float centreY, const Rect* sourceRect) {
    PutImageRotated(image, float(x), float(y), angle, centreX, centreY, sourceRect);
}

void Graphics::PutImageRotated(Image* image, float x, float y, double angle, float centreX,
                               float centreY, const Rect* sourceRect) {
    if (!image) {
        return;
    }
    // A null source rectangle means the whole image; the angle and rotation centre go to the
    // target unchanged.
    Rect src = sourceRect ? *sourceRect : Rect(0, 0, image->width, image->height);
    state.target->PaintImageRotated(image, x + state.offsetX, y + state.offsetY, src, state.clip,
                                    ImageColor(), state.blendMode, angle, centreX, centreY);
}

// The matrix is used as given; the offset is added to the anchor point and smoothTransforms picks
// the filtering flag.
void Graphics::PutImageByMatrix(Image* image, const Matrix3x3& matrix, const Rect& sourceRect,
                                float x, float y) {
    if (!image) {
        return;
    }
    state.target->PaintImageByMatrix(image, x + state.offsetX, y + state.offsetY, matrix,
                                     state.clip, ImageColor(), state.blendMode, sourceRect,
                                     state.smoothTransforms);
}

// Picks the cheapest draw the transform allows, in this order: matrix, rotation, plain blit,
// horizontal mirror, stretch. floatForm keeps positions fractional where the chosen draw takes
// floats.
void Graphics::DrawTransformed(Image* image, const Rect& src, float x, float y, ImageTransform& t,
                               bool floatForm) {
    float hw = src.width * 0.5f, hh = src.height * 0.5f;
    // A general matrix always needs the matrix draw; float-form draws on a 3D target take it too.
    if (t.general || (floatForm && state.is3D)) {
        PutImageByMatrix(image, t.GetMatrix(), src, x, y);
        return;
    }
    if (t.hasRotation) {
        // The rotation centre is the image centre moved by moveBefore, measured from the image's
        // top-left.
        float cx = hw - t.moveBeforeX, cy = hh - t.moveBeforeY;
        // The top-left is placed so the rotation centre lands on (x + moveAfterX, y + moveAfterY);
        // the 0.5 makes the later Trunc round for non-negative values.
        float px = x + t.moveAfterX - cx + 0.5f, py = y + t.moveAfterY - cy + 0.5f;
        if (floatForm) {
            PutImageRotated(image, px, py, t.rotation, cx, cy, &src);
        } else {
            PutImageRotated(image, Trunc(px), Trunc(py), t.rotation, cx, cy, &src);
        }
        return;
    }
    // Unscaled, the image centre sits at x plus both moves; src 10x6 at (100, 50) with no moves
    // gives 95.5 and 47.5, truncated to 95 and 47.
    float px = x + t.moveBeforeX + t.moveAfterX - hw + 0.5f;
    float py = y + t.moveBeforeY + t.moveAfterY - hh + 0.5f;
    if (!t.hasScale) {
        if (floatForm) {
            PutImageRegionSubpixel(image, px, py, src);
        } else {
            PutImageRegion(image, Trunc(px), Trunc(py), src);
        }
        return;
    }
    // An exact horizontal mirror at unit scale needs no stretching, so it uses the flipped blit.
    if (t.scaleX == -1.0f && t.scaleY == 1.0f) {
        PutImageFlipped(image, Trunc(px), Trunc(py), src);
        return;
    }
    // The stretched area is centred on x + moveAfterX: width 10 with scaleX 2 gives sw 10, dest.x
    // = x - 10 and width 20; scaleX -2 gives x + 10 and -20, which the checks below turn into x -
    // 10 and 20.
    float sw = hw * t.scaleX, sh = hh * t.scaleY;
    Rect dest(Trunc(x + t.moveAfterX - sw), Trunc(y + t.moveAfterY - sh), Trunc(2.0f * sw),
              Trunc(2.0f * sh));
    // A mirrored scale gives a negative width: draw the same area mirrored.
    if (dest.width < 0) {
        dest.x += dest.width;
        dest.width = -dest.width;
    }
    if (dest.height < 0) {
        dest.y += dest.height;
        dest.height = -dest.height;
    }
    // Only a negative scaleX selects the mirrored stretch.
    PutImageStretchedFlipped(image, dest, src, t.scaleX < 0.0f);
}

void Graphics::PutImageTransformed(Image* image, ImageTransform& transform, float x, float y) {
    if (image) {
        DrawTransformed(image, Rect(0, 0, image->width, image->height), x, y, transform, false);
    }
}

// Rows and columns count from 0; on false, out is left unchanged.
bool Graphics::CellRect(Image* image, int row, int column, Rect& out) const {
    if (!image || row < 0 || column < 0 || row >= image->rows || column >= image->columns) {
        return false;
    }
    int cw = image->CellWidth(), ch = image->CellHeight();
    out = Rect(column * cw, row * ch, cw, ch);
    return true;
}

void Graphics::PutImageCell(Image* image, int x, int y, int cell) {
    if (!image || image->columns <= 0) {
        return;
    }
    // Cells are numbered row by row: with 4 columns, cell 9 is row 2, column 1. A negative cell
    // gives a negative row or column, which CellRect rejects.
    PutImageCellAt(image, x, y, cell / image->columns, cell % image->columns);
}

void Graphics::PutImageCellAt(Image* image, int x, int y, int row, int column) {
    Rect cell;
    if (CellRect(image, row, column, cell)) {
        PutImageRegion(image, x, y, cell);
    }
}

// Note the column-before-row argument order; the draw is in float form.
void Graphics::PutImageCellTransformed(Image* image, float fx, float fy, int column, int row,
                                       ImageTransform& transform) {
    Rect cell;
    if (CellRect(image, row, column, cell)) {
        DrawTransformed(image, cell, fx, fy, transform, true);
    }
}

// The flipped blit takes integers, so a flipped cell loses the fractional position.
void Graphics::PutImageCellSubpixel(Image* image, float fx, float fy, int column, int row,
                                    bool flipped) {
    Rect cell;
    if (!CellRect(image, row, column, cell)) {
        return;
    }
    if (flipped) {
        PutImageFlipped(image, Trunc(fx), Trunc(fy), cell);
    } else {
        PutImageRegionSubpixel(image, fx, fy, cell);
    }
}

void Graphics::PutImageFramed(Image* image, const Rect& destRect) {
    if (image) {
        PutImageFramed(image, destRect, Rect(0, 0, image->width, image->height));
    }
}

// Nine-slice draw: the source is cut into thirds, the four corners are drawn unscaled at the
// destination's corners, and edges and centre are repeated, not stretched, to fill the rest.
void Graphics::PutImageFramed(Image* image, const Rect& d, const Rect& s) {
    if (!image || s.width <= 0 || s.height <= 0) {
        return;
    }
    // The middle band takes the remainder of the division: width 10 gives corners of 3 and a
    // middle of 4.
    const int cw = s.width / 3, ch = s.height / 3;
    const int mw = s.width - 2 * cw, mh = s.height - 2 * ch;
    const int right = d.x + d.width - cw, bottom = d.y + d.height - ch;
    PutImageRegion(image, d.x, d.y, Rect(s.x, s.y, cw, ch));
    PutImageRegion(image, right, d.y, Rect(s.x + cw + mw, s.y, cw, ch));
    PutImageRegion(image, d.x, bottom, Rect(s.x, s.y + ch + mh, cw, ch));
    PutImageRegion(image, right, bottom, Rect(s.x + cw + mw, s.y + ch + mh, cw, ch));

    // Tiles from `start` in steps of `step`, `count` times, limited to those
    // that can reach the clip so that huge areas cannot stall drawing.
    auto tiles = [](int start, int step, int count, int clipLo, int clipHi, int offset, auto draw) {
        if (step <= 0 || count <= 0) {
            return;
        }
        // first is the earliest tile index that can reach the clip's low edge in target
        // coordinates; the extra -1 absorbs rounding of the division. 64-bit math keeps huge
        // positions from overflowing.
        int64_t first = std::max<int64_t>(0, (int64_t(clipLo) - offset - start) / step - 1);
        for (int64_t k = first; k < count; ++k) {
            int64_t pos = int64_t(start) + k * step;
            // Tiles are visited in increasing position, so the first one past the clip's high edge
            // ends the loop.
            if (pos + offset >= clipHi) {
                break;
            }
            draw(int(pos));
        }
    };
    // Number of tiles to cover a span, rounded up; 94 pixels of 4-pixel tiles give 24, with the
    // last one cut by the narrowed clip. Non-positive inputs give 0.
    auto ceilDiv = [](int a, int b) { return a <= 0 || b <= 0 ? 0 : (a + b - 1) / b; };
    // PosX(0)/PosY(0) give the shift from this context's coordinates to the target's, which tiles
    // needs to compare positions with the clip.
    const int ox = PosX(0.0f), oy = PosY(0.0f);
    {
        // Each band draws through its own copy whose clip is narrowed to that band, so a partial
        // last tile cannot spill into the corners and this context's clip is untouched.
        Graphics g(*this);
        g.NarrowClip(d.x + cw, d.y, d.width - 2 * cw, d.height);
        const Rect& c = g.state.clip;
        tiles(d.x + cw, mw, ceilDiv(d.width - 2 * cw, mw), c.x, c.Right(), ox, [&](int px) {
            g.PutImageRegion(image, px, d.y, Rect(s.x + cw, s.y, mw, ch));
            g.PutImageRegion(image, px, bottom, Rect(s.x + cw, s.y + ch + mh, mw, ch));
        });
    }
    {
        Graphics g(*this);
        g.NarrowClip(d.x, d.y + ch, d.width, d.height - 2 * ch);
        const Rect& c = g.state.clip;
        tiles(d.y + ch, mh, ceilDiv(d.height - 2 * ch, mh), c.y, c.Bottom(), oy, [&](int py) {
            g.PutImageRegion(image, d.x, py, Rect(s.x, s.y + ch, cw, mh));
            g.PutImageRegion(image, right, py, Rect(s.x + cw + mw, s.y + ch, cw, mh));
        });
    }
    {
        // The centre tiles rows and columns in two nested passes inside the inner area's clip.
        Graphics g(*this);
        g.NarrowClip(d.x + cw, d.y + ch, d.width - 2 * cw, d.height - 2 * ch);
        const Rect& c = g.state.clip;
        int rowsN = ceilDiv(d.height - 2 * ch, mh), colsN = ceilDiv(d.width - 2 * cw, mw);
        tiles(d.y + ch, mh, rowsN, c.y, c.Bottom(), oy, [&](int py) {
            tiles(d.x + cw, mw, colsN, c.x, c.Right(), ox, [&](int px) {
                g.PutImageRegion(image, px, py, Rect(s.x + cw, s.y + ch, mw, mh));
            });
        });
    }
}

// Without a font nothing is drawn; the font draws through this context with the current colour and
// clip.
void Graphics::PutText(const std::string& text, int x, int y) {
    if (state.font) {
        state.font->RenderText(*this, x, y, text, state.color, state.clip);
    }
}

namespace {

// Any character that is not a hexadecimal digit counts as 0.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;
}

} // namespace

// Draws or only measures text[start, start + length) and returns its width without colour codes. A
// code is '^' followed by six characters and one more, eight in all; "^^" is a literal caret.
int Graphics::PutTextColored(const std::string& text, int x, int y, int width, int justification,
                             bool draw, int start, int length, int64_t previousColor) {
    // -1 means the current colour; that value is what an "oldclr" code restores.
    uint32_t previous = previousColor == -1 ? state.color.ToPacked() : uint32_t(previousColor);
    // Justification 0 centres and 1 right-aligns within width, using a measuring pass first; any
    // other value draws from x.
    if (draw && (justification == 0 || justification == 1)) {
        int measured =
            PutTextColored(text, x, y, width, justification, false, start, length, previousColor);
        x += justification == 0 ? (width - measured) / 2 : width - measured;
    }
    const int size = int(text.size());
    start = std::clamp(start, 0, size);
    // A negative or too long length runs to the end of the text.
    int end = (length < 0 || length > size - start) ? size : start + length;
    auto widthOf = [this](const std::string& s) {
        return state.font && !s.empty() ? state.font->TextWidth(s) : 0;
    };
    std::string segment;
    int advance = 0;
    int i = start;
    while (i < end) {
        char c = text[size_t(i)];
        if (c != '^' || !state.colorCodes) {
            segment += c;
            ++i;
            continue;
        }
        if (i + 1 < end && text[size_t(i) + 1] == '^') {
            segment += '^';
            i += 2;
            continue;
        }
        // A code cut off by the end stops the text there, for drawing and width alike.
        if (end - i < 8) {
            break;
        }
        std::string code = text.substr(size_t(i) + 1, 6);
        uint32_t rgb;
        // "oldclr" restores the previous colour, any other code starting with 'o' gives black, and
        // the rest is read as six hex digits: "FF8000" gives red 255, green 128, blue 0.
        if (code == "oldclr") {
            rgb = previous & 0xFFFFFF;
        } else if (code[0] == 'o') {
            rgb = 0;
        } else {
            rgb = 0;
            for (char h : code) {
                rgb = (rgb << 4) | uint32_t(HexDigit(h));
            }
        }
        if (draw) {
            PutText(segment, x + advance, y);
            // The text so far is drawn in the old colour before the switch; alpha is kept, and the
            // new colour stays in the state after return.
            state.color = Color(int32_t((rgb >> 16) & 0xFF), int32_t((rgb >> 8) & 0xFF),
                                int32_t(rgb & 0xFF), state.color.alpha);
        }
        // Each segment is measured on its own, so widths add per segment between codes.
        advance += widthOf(segment);
        segment.clear();
        i += 8;
    }
    if (draw) {
        PutText(segment, x + advance, y);
    }
    return advance + widthOf(segment);
}

// Lays text out in rect.width, breaking at spaces or, when a word does not fit, inside it, and
// returns the height from rect.y to the last line's descent. lastWidthInOut carries a line on from
// an earlier call and returns the last line's width.
int Graphics::PutTextWrapped(const Rect& rect, const std::string& text, int lineSpacing,
                             int justification, int* widestOut, int maxChars, int* lastWidthInOut) {
    Font* font = state.font;
    if (!font) {
        return 0;
    }
    if (lineSpacing == -1) {
        lineSpacing = font->LineSpacing();
    }
    const int size = int(text.size());
    if (maxChars < 0) {
        maxChars = size;
    }
    // Colour codes change state.color and it carries from one line to the next; it is put back
    // when the whole text is done.
    const Color entryColor = state.color;
    const int64_t entryPacked = int64_t(entryColor.ToPacked());
    // Baselines are counted from rect.y plus the font ascent minus its padding.
    const int baseline0 = rect.y + font->Ascent() - font->AscentPadding();
    int baseline = baseline0;
    int lines = 0;
    int widest = 0;
    int lastWidth = 0;
    // A continued line starts that many pixels to the right.
    int startX = rect.x + (lastWidthInOut ? *lastWidthInOut : 0);
    bool stop = false;

    // Draws text[from, from + len) as one line; false ends the whole text.
    auto emitLine = [&](int from, int len, bool checkVisible) {
        ++lines;
        // A line starting at or past maxChars ends the whole text; it was already counted in
        // lines.
        if (from >= maxChars) {
            stop = true;
            return;
        }
        len = std::min(len, maxChars - from);
        int drawBaseline = PosY(float(baseline));
        // A line is drawn only if its baseline, in target coordinates, is between the clip top and
        // one line spacing below the clip bottom; invisible lines are still measured.
        bool visible = !checkVisible || (drawBaseline >= state.clip.y &&
                                         drawBaseline < state.clip.Bottom() + lineSpacing);
        int w = PutTextColored(text, startX, baseline, rect.width, justification, visible, from,
                               len, entryPacked);
        widest = std::max(widest, w);
        lastWidth = w;
    };
    auto nextLine = [&]() {
        baseline += lineSpacing;
        startX = rect.x;
    };

    int lineStart = 0;
    int breakPos = -1;
    int lineWidth = lastWidthInOut ? *lastWidthInOut : 0;
    char prev = 0;
    int i = 0;
    while (i < size && !stop) {
        char c = text[size_t(i)];
        int step = 1;
        if (c == '\n') {
            emitLine(lineStart, i - lineStart, true);
            nextLine();
            lineStart = i + 1;
            i = lineStart;
            breakPos = -1;
            lineWidth = 0;
            prev = 0;
            continue;
        }
        // Colour codes take no width: eight characters are skipped, and "^^" counts as one caret
        // but advances by two.
        if (state.colorCodes && c == '^') {
            if (i + 1 < size && text[size_t(i) + 1] == '^') {
                step = 2;
            } else {
                i += 8;
                continue;
            }
        }
        if (c == ' ') {
            breakPos = i;
        }
        // Widths are summed glyph by glyph, each given the previous character; prev is reset at
        // every line start.
        lineWidth += font->GlyphWidthAfter(c, prev);
        prev = c;
        if (lineWidth > rect.width) {
            int next;
            if (breakPos < 0) {
                // With no space to break at, the line ends before the current character, unless it
                // is the line's only one, so each line takes at least one character and the loop
                // always advances.
                int end = (i == lineStart) ? i + step : i;
                emitLine(lineStart, end - lineStart, false);
                next = end;
            } else {
                // The line ends at the last space and the spaces after it are skipped, so the next
                // line starts at a word.
                emitLine(lineStart, breakPos - lineStart, true);
                next = breakPos + 1;
                while (next < size && text[size_t(next)] == ' ') {
                    ++next;
                }
            }
            nextLine();
            lineStart = next;
            i = next;
            breakPos = -1;
            lineWidth = 0;
            prev = 0;
            continue;
        }
        i += step;
    }
    // The last line is drawn without a visibility test. A text ending in a newline counts one more
    // empty line of width 0, and an empty text still counts one line.
    if (!stop) {
        if (lineStart < size) {
            emitLine(lineStart, size - lineStart, false);
        } else if (size > 0 && text[size_t(size) - 1] == '\n') {
            lastWidth = 0;
            ++lines;
        } else if (lines == 0) {
            ++lines;
        }
    }
    state.color = entryColor;
    if (widestOut) {
        *widestOut = widest;
    }
    if (lastWidthInOut) {
        *lastWidthInOut = lastWidth;
    }
    // The height is the first baseline's distance, plus one spacing per further line, plus the
    // descent: ascent 10, spacing 12, three lines and descent 3 give 37.
    int afterLast = baseline0 - rect.y + lines * lineSpacing;
    return afterLast - lineSpacing + font->Descent();
}

// Runs the same layout on the empty target with this font, so the height matches PutTextWrapped
// for that width and nothing visible is drawn.
int Graphics::MeasureTextWrapped(int width, const std::string& text, int lineSpacing) {
    Graphics g(nullptr);
    g.state.font = state.font;
    return g.PutTextWrapped(Rect(0, 0, width, 0), text, lineSpacing, -1);
}

void Graphics::Begin3D(const Matrix4& world, const Matrix4& projection, const Matrix4& view) {
    state.target->Begin3D(world, projection, view);
}

void Graphics::End3D() {
    state.target->End3D();
}

// triangleCount counts triangles of a strip, so the array needs triangleCount + 2 vertices. The
// offset goes to the target separately rather than being added to the vertices.
void Graphics::PutStrip3D(Image* image, const Vertex3D* vertices, int triangleCount) {
    if (!image || !vertices || triangleCount <= 0) {
        return;
    }
    state.target->PaintStrip3D(image, vertices, triangleCount, state.clip, ImageColor(),
                               state.blendMode, state.offsetX, state.offsetY,
                               state.smoothTransforms);
}

// The u0/v0 coordinates belong to the left and top corners, u1/v1 to the right and bottom ones.
void Graphics::QuadStrip(const Quad& q, float u0, float v0, float u1, float v1, Vertex3D out[4]) {
    // Strip order: bottom-left, top-left, bottom-right, top-right; y up.
    const int corner[4] = {3, 0, 2, 1};
    const float us[4] = {u0, u0, u1, u1};
    const float vs[4] = {v1, v0, v1, v0};
    for (int i = 0; i < 4; ++i) {
        out[i] = Vertex3D();
        out[i].x = q.corners[corner[i]].x;
        // Quad corners are in screen coordinates with y down; negating y fits them to the 3D
        // set-up, whose y points up.
        out[i].y = -q.corners[corner[i]].y;
        out[i].z = 1.0f;
        out[i].u = us[i];
        out[i].v = vs[i];
    }
}

// Here column and row count from 1, unlike CellRect.
void Graphics::PutImageOnQuad(Image* image, const Quad& quad, int column, int row) {
    if (!image || image->columns <= 0 || image->rows <= 0 || column < 1 || row < 1 ||
        column > image->columns || row > image->rows) {
        return;
    }
    float cols = float(image->columns), rws = float(image->rows);
    Vertex3D v[4];
    // The cell's texture bounds as fractions: with 4 columns, column 2 covers u 0.25 to 0.5.
    QuadStrip(quad, (column - 1) / cols, (row - 1) / rws, column / cols, row / rws, v);
    PutStrip3D(image, v, 2);
}

void Graphics::PutImagePartOnQuad(Image* image, const Quad& quad, float fraction) {
    if (!image) {
        return;
    }
    Quad q = quad;
    const QuadCorner& tl = quad.corners[0];
    const QuadCorner& tr = quad.corners[1];
    const QuadCorner& br = quad.corners[2];
    const QuadCorner& bl = quad.corners[3];
    // The right corners are moved to fraction of the way along the top and bottom edges, and u is
    // cut to the same fraction, so the image's left part shows at its full scale; 0.5 shows the
    // left half on the left half of the quad.
    q.corners[1] = {tl.x + (tr.x - tl.x) * fraction, tl.y + (tr.y - tl.y) * fraction};
    q.corners[2] = {bl.x + (br.x - bl.x) * fraction, bl.y + (br.y - bl.y) * fraction};
    Vertex3D v[4];
    QuadStrip(q, 0.0f, 0.0f, fraction, 1.0f, v);
    PutStrip3D(image, v, 2);
}

void Graphics::PutImageOnQuadScrolled(Image* image, const Quad& quad, float u, float v) {
    if (!image) {
        return;
    }
    Vertex3D vs[4];
    // The texture span is one whole image starting at (u, v), painted with wrapping, so changing u
    // or v scrolls a repeating image across the quad.
    QuadStrip(quad, u, v, u + 1.0f, v + 1.0f, vs);
    state.target->PaintStrip3DWrapped(image, vs, 2, state.clip, ImageColor(), state.blendMode,
                                      state.offsetX, state.offsetY, state.smoothTransforms);
}

void Graphics::PutTwoImagesOnQuad(Image* image, Image* secondImage, const Quad& quad, float left,
                                  float top, float right, float bottom) {
    if (!image || !secondImage) {
        return;
    }
    Vertex3D v[4];
    QuadStrip(quad, 0.0f, 0.0f, 1.0f, 1.0f, v);
    // The second image's coordinates span [left, right] by [top, bottom], with bottom at the
    // bottom corners as in QuadStrip's order; the first image covers the full 0..1 range.
    const float su[4] = {left, left, right, right};
    const float sv[4] = {bottom, top, bottom, top};
    for (int i = 0; i < 4; ++i) {
        v[i].su = su[i];
        v[i].sv = sv[i];
    }
    state.target->PaintStrip3DTwoTextures(image, v, 2, state.clip, ImageColor(), state.blendMode,
                                          secondImage, state.offsetX, state.offsetY,
                                          state.smoothTransforms);
}

} // namespace Tovo
