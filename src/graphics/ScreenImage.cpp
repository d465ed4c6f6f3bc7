/*
 * Draws onto a software screen surface that starts opaque black, keeps a stack of 3D transforms,
 * and owns a depth buffer that is allocated on first use. Strip drawing takes each triangle
 * through the combined matrix and clips it against the near, far and w > 0 planes. It then
 * projects the result to pixel space and hands it to Raster::FillTriangle, or to
 * Raster::FillStripQuad when two neighbouring affine triangles can be drawn as one quad. Begin3D
 * pushes the current transforms and clears depth, and End3D pops them, so calls are expected in
 * pairs. The remaining methods add an additive rectangle fill, flipped and scaled blits, and
 * textured screen quads built on the same rasterizer.
 */
#include "graphics/ScreenImage.h"

#include "graphics/Rasterizer.h"
#include "graphics/SoftwareDisplay.h"

#include <algorithm>
#include <cmath>

namespace Tovo {

// Settings for one strip draw, filled by DrawStripOf and read by DrawStrip; tx and ty offset the
// vertices unless raw is set.
struct ScreenImage::Draw3D {
    MemoryImage* source = nullptr;
    MemoryImage* second = nullptr;
    Rect clip;
    Color color;
    int mode = BlendNormal;
    float tx = 0, ty = 0;
    bool smooth = false;
    bool wrap = false;
    bool raw = false;
};

ScreenImage::ScreenImage(SoftwareDisplay* owner, int32_t w, int32_t h) : display(owner) {
    Allocate(w, h);
    uint32_t* p = Pixels();
    // Every pixel gets alpha 0xFF, so the screen starts fully opaque black.
    std::fill(p, p + size_t(width) * size_t(height), 0xFF000000u);
    ForceAlphaFlags(false, false);
    MarkPixelsChanged();
    Matrices3D m = Matrices3D::Screen(width, height);
    world = m.world;
    projection = m.projection;
    view = m.view;
    // combined must be rebuilt in this same world * view * projection order whenever any of the
    // three changes, because project in DrawStrip reads only combined.
    combined = world * view * projection;
}

ScreenImage::~ScreenImage() = default;

bool ScreenImage::IsScreen3D() const {
    return display && display->Is3D();
}

// Resets only the region recorded in depthDirty, not the whole buffer, then marks the buffer
// uniform so setDepth in DrawStrip can skip it for draws at depth 1.0.
void ScreenImage::ClearDepth() {
    // Before the first depth write there is no buffer: it is all 1.0.
    Rect r = depth.empty() ? Rect() : depthDirty.Intersection(Rect(0, 0, width, height));
    for (int32_t y = r.y; y < r.Bottom(); ++y) {
        float* row = depth.data() + size_t(y) * size_t(width);
        std::fill(row + r.x, row + r.Right(), 1.0f);
    }
    depthDirty = Rect();
    depthUniform = true;
}

void ScreenImage::Begin3D(const Matrix4& w, const Matrix4& p, const Matrix4& v) {
    // The saved depthTest flag lets End3D restore a 2D state and allows 3D sections to nest.
    savedTransforms.push_back({world, projection, view, depthTest});
    world = w;
    projection = p;
    view = v;
    combined = world * view * projection;
    depthTest = true;
    ClearDepth();
}

// An End3D without a matching Begin3D only turns the depth test off and leaves the transforms as
// they are.
void ScreenImage::End3D() {
    if (savedTransforms.empty()) {
        depthTest = false;
        return;
    }
    SavedTransforms s = savedTransforms.back();
    savedTransforms.pop_back();
    world = s.world;
    projection = s.projection;
    view = s.view;
    depthTest = s.depthTest;
    combined = world * view * projection;
}

namespace {

// A vertex in clip space, before the division by w, carrying both coordinate pairs so clipping can
// interpolate them.
struct ClipVertex {
    float x, y, z, w;
    float u, v, su, sv;
};

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
    auto l = [t](float p, float q) { return p + (q - p) * t; };
    return {l(a.x, b.x), l(a.y, b.y), l(a.z, b.z),   l(a.w, b.w),
            l(a.u, b.u), l(a.v, b.v), l(a.su, b.su), l(a.sv, b.sv)};
}

// Sutherland-Hodgman against one plane given by a signed distance.
template <typename Dist> int ClipPolygon(const ClipVertex* in, int n, ClipVertex* out, Dist dist) {
    // Keeps the vertices with distance >= 0 and adds one point on each edge that crosses the
    // plane, so a convex polygon gains at most one vertex per plane: 3, then at most 4, 5 and 6
    // after three planes, which fits the 8-entry arrays.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % n];
        float da = dist(a), db = dist(b);
        if (da >= 0) {
            out[m++] = a;
        }
        if ((da >= 0) != (db >= 0)) {
            // The edge crosses the plane where the distance is zero: with da = 2 and db = -6, t =
            // 2 / 8 = 0.25. The signs differ here, so da - db is never zero.
            out[m++] = Lerp(a, b, da / (da - db));
        }
    }
    return m;
}

// Limits sampling to the texels that the strip's texture coordinates cover,
// so that a cel of a sprite sheet drawn with smoothing never blends in the
// cel beside it. A whole-image strip keeps the whole texture.
void LimitToCoveredTexels(const Vertex3D* vertices, int count, Raster::Texture& tex) {
    // The strip has triangleCount + 2 vertices, and the bounds cover all of them.
    float u0 = vertices[0].u, u1 = u0, v0 = vertices[0].v, v1 = v0;
    for (int i = 1; i < count; ++i) {
        u0 = std::min(u0, vertices[i].u);
        u1 = std::max(u1, vertices[i].u);
        v0 = std::min(v0, vertices[i].v);
        v1 = std::max(v1, vertices[i].v);
    }
    // A NaN or infinite coordinate leaves the limits at their defaults, which is the whole
    // texture.
    if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) {
        return;
    }
    // Coordinates on a texel boundary, give or take float rounding, do not
    // reach into the texel beyond it.
    auto first = [](float t, int32_t size) {
        // Example: u0 = 0.25 on a 64-texel texture gives floor(16.001) = 16. The small bias stops
        // a value just under 16.0 from reaching texel 15.
        return int32_t(std::clamp(std::floor(double(t) * size + 1e-3), 0.0, double(size - 1)));
    };
    auto last = [](float t, int32_t size, int32_t low) {
        // Example: u1 = 0.5 on 64 texels gives ceil(31.999) - 1 = 31, so the range is texels
        // 16..31. The lower clamp keeps maxX >= minX, and u from 0 to 1 gives 0..width-1.
        return int32_t(
            std::clamp(std::ceil(double(t) * size - 1e-3) - 1.0, double(low), double(size - 1)));
    };
    tex.minX = first(u0, tex.width);
    tex.maxX = last(u1, tex.width, tex.minX);
    tex.minY = first(v0, tex.height);
    tex.maxY = last(v1, tex.height, tex.minY);
}

} // namespace

// Projects the strip triangle by triangle, reusing the look-ahead projection done for quad
// detection, and draws with the texture, blend and depth state set in p.
void ScreenImage::DrawStrip(const Draw3D& d, const Vertex3D* vertices, int triangleCount) {
    if (!d.source || !vertices || triangleCount <= 0 || width <= 0 || height <= 0) {
        return;
    }
    Raster::Params p;
    if (!Raster::BindTexture(d.source, p.tex, textureExpansions)) {
        return;
    }
    if (d.second && !Raster::BindTexture(d.second, p.tex2, textureExpansions2)) {
        return;
    }
    // With repeat addressing the whole texture can be sampled, so the limits stay at full size.
    if (!d.wrap) {
        LimitToCoveredTexels(vertices, triangleCount + 2, p.tex);
    }
    // Params requires a clip already inside the target.
    p.clip = d.clip.Intersection(Rect(0, 0, width, height));
    if (p.clip.IsEmpty()) {
        return;
    }
    p.target = Pixels();
    p.stride = width;
    p.smooth = d.smooth;
    p.wrap = d.wrap;
    p.pixelCentre = 0.5f;
    // halfW and halfH both recentre non-raw vertices and map normalised device coordinates to
    // pixels.
    const float halfW = width * 0.5f, halfH = height * 0.5f;
    // One triangle of the strip transformed, clipped and projected.
    struct Projected {
        // Clipping against three planes can leave up to six vertices.
        Raster::Vertex rv[8];
        int n = 0;
        bool perspective = false;
        bool unclipped = true; // inside every clip plane: rv holds the triangle as it is
        // True when every projected z is exactly 1.0, the value ClearDepth writes.
        bool atClearDepth = true;
    };
    auto project = [&](int t, Projected& out) {
        const Vertex3D* tri = vertices + t;
        ClipVertex poly[3];
        for (int k = 0; k < 3; ++k) {
            const Vertex3D& v = tri[k];
            float x = v.x, y = v.y;
            if (!d.raw) {
                // Non-raw vertices are moved by (tx, ty) and by half the screen size before the
                // transform. Raw vertices go to the transform unchanged.
                x = v.x + d.tx - halfW;
                y = v.y - d.ty + halfH;
            }
            float o[4];
            combined.Transform(x, y, v.z, o);
            poly[k] = {o[0], o[1], o[2], o[3], v.u, v.v, v.su, v.sv};
        }
        // Near plane (z >= 0), far plane (z <= w) and w > 0.
        auto nearDist = [](const ClipVertex& v) { return v.z; };
        auto farDist = [](const ClipVertex& v) { return v.w - v.z; };
        auto wDist = [](const ClipVertex& v) { return v.w - 1e-6f; };
        // A triangle inside all three planes skips clipping, and the quad path needs it in its
        // original vertex order.
        out.unclipped = true;
        for (const ClipVertex& v : poly) {
            out.unclipped = out.unclipped && nearDist(v) >= 0 && farDist(v) >= 0 && wDist(v) >= 0;
        }
        ClipVertex a[8], b[8];
        int n = 3;
        if (out.unclipped) {
            // Clipping would give the triangle back as it is.
            std::copy(poly, poly + 3, a);
        } else {
            // The planes are applied in turn, passing between a and b, so the final polygon ends
            // up in a, which the code below reads.
            n = ClipPolygon(poly, 3, a, nearDist);
            n = ClipPolygon(a, n, b, farDist);
            n = ClipPolygon(b, n, a, wDist);
        }
        out.n = n;
        // Fewer than three vertices means nothing is left to draw; the caller checks out.n.
        if (n < 3) {
            return;
        }
        bool sameW = true;
        for (int k = 0; k < n; ++k) {
            // Equal w values within a relative 1e-6 mean an affine mapping, so the attributes are
            // not divided and invW stays 1.
            sameW = sameW && std::fabs(a[k].w - a[0].w) <= 1e-6f * std::fabs(a[0].w);
        }
        out.perspective = !sameW;
        for (int k = 0; k < n; ++k) {
            const ClipVertex& v = a[k];
            float inv = 1.0f / v.w;
            Raster::Vertex& r = out.rv[k];
            // Maps x from -1..1 to 0..width and flips y so that +1 is row 0. Example: on a
            // 640-wide screen, x = 0 lands on pixel 320.
            r.x = (v.x * inv + 1.0f) * halfW;
            r.y = (1.0f - v.y * inv) * halfH;
            r.z = v.z * inv;
            // Under perspective the attributes are multiplied by 1/w as Raster::Vertex expects.
            float attr = out.perspective ? inv : 1.0f;
            r.invW = attr;
            r.u = v.u * attr;
            r.v = v.v * attr;
            r.su = v.su * attr;
            r.sv = v.sv * attr;
        }
        out.atClearDepth = true;
        for (int k = 0; k < n; ++k) {
            out.atClearDepth = out.atClearDepth && out.rv[k].z == 1.0f;
        }
    };
    auto setOp = [&](int t) {
        Color c = d.color;
        // A vertex colour of 0 means no tint. Otherwise each channel is multiplied and divided by
        // 255, so red 200 with a tint of 128 gives about 100. Only the triangle's first vertex
        // colour is used.
        if (vertices[t].color != 0) {
            Color vc(vertices[t].color);
            c = Color(c.red * vc.red / 255, c.green * vc.green / 255, c.blue * vc.blue / 255,
                      c.alpha * vc.alpha / 255);
        }
        p.op = Blend::PixelOp(c, d.mode, true, d.source->HasAlpha);
    };
    // While every depth drawn equals the cleared value the buffer stays
    // uniform, and drawing at that depth needs neither test nor write.
    auto setDepth = [&](bool atClearDepth) {
        // Drawing at the cleared depth into a uniform buffer leaves it unchanged, so the buffer is
        // neither read nor written.
        if (depthTest && !(depthUniform && atClearDepth)) {
            // Made on first use: screens without 3D never need the 4 bytes
            // a pixel.
            if (depth.empty())
                depth.assign(size_t(width) * size_t(height), 1.0f);
            // Once the buffer may be written it is no longer known to be uniform until the next
            // ClearDepth.
            depthUniform = false;
            p.depth = depth.data();
            p.depthDirty = &depthDirty;
        } else {
            p.depth = nullptr;
            p.depthDirty = nullptr;
        }
    };
    // next holds the projection of triangle t + 1 made while looking for a quad, so it can be
    // reused if no quad is formed.
    Projected cur, next;
    bool curReady = false;
    for (int t = 0; t < triangleCount; ++t) {
        if (!curReady) {
            project(t, cur);
        }
        curReady = false;
        if (cur.n < 3) {
            continue;
        }
        // Two whole affine triangles with the same blend and no depth work
        // make a quad: a rectangle along the axes is drawn row by row.
        if (t + 1 < triangleCount && cur.unclipped && !cur.perspective) {
            project(t + 1, next);
            const bool noDepth =
                !depthTest || (depthUniform && cur.atClearDepth && next.atClearDepth);
            if (next.n == 3 && next.unclipped && !next.perspective && noDepth &&
                vertices[t].color == vertices[t + 1].color) {
                setOp(t);
                p.perspective = false;
                p.depth = nullptr;
                p.depthDirty = nullptr;
                // The strip triangles are (t, t+1, t+2) and (t+1, t+2, t+3), so next.rv[2] is the
                // fourth vertex of the quad.
                Raster::FillStripQuad(p, cur.rv[0], cur.rv[1], cur.rv[2], next.rv[2]);
                // Triangle t + 1 has been drawn as part of the quad and is skipped.
                ++t;
                continue;
            }
        }
        setOp(t);
        p.perspective = cur.perspective;
        setDepth(cur.atClearDepth);
        // A clipped polygon of n vertices is drawn as a fan of n - 2 triangles from rv[0].
        for (int k = 1; k + 1 < cur.n; ++k) {
            Raster::FillTriangle(p, cur.rv[0], cur.rv[k], cur.rv[k + 1]);
        }
        // This is exactly the condition under which next was projected above, so the swap hands
        // over a ready projection instead of projecting t + 1 again.
        if (t + 1 < triangleCount && cur.unclipped && !cur.perspective) {
            std::swap(cur, next); // already projected
            curReady = true;
        }
    }
    MarkPixelsChanged();
}

// The strip entry points differ only in addressing (wrapped), the vertex form
// (raw) and the optional second texture.
void ScreenImage::DrawStripOf(Image* source, Image* secondSource, bool twoTextures,
                              const Vertex3D* vertices, int triangleCount, const Rect& clip,
                              const Color& color, int mode, float tx, float ty, bool smooth,
                              bool wrap, bool raw) {
    // Sources are marked drawn even when they are not memory images and nothing is painted.
    if (source) {
        source->drawn = true;
    }
    if (secondSource) {
        secondSource->drawn = true;
    }
    Draw3D d;
    // A source that is not a MemoryImage becomes null, and DrawStrip then returns without drawing.
    d.source = dynamic_cast<MemoryImage*>(source);
    // A requested second texture that is not a MemoryImage cancels the whole draw.
    if (twoTextures) {
        d.second = dynamic_cast<MemoryImage*>(secondSource);
        if (!d.second) {
            return;
        }
    }
    d.clip = clip;
    d.color = color;
    d.mode = mode;
    d.tx = tx;
    d.ty = ty;
    d.smooth = smooth;
    d.wrap = wrap;
    d.raw = raw;
    DrawStrip(d, vertices, triangleCount);
}

void ScreenImage::PaintStrip3D(Image* source, const Vertex3D* vertices, int triangleCount,
                               const Rect& clip, const Color& color, int mode, float tx, float ty,
                               bool smooth) {
    DrawStripOf(source, nullptr, false, vertices, triangleCount, clip, color, mode, tx, ty, smooth,
                false, false);
}

void ScreenImage::PaintStrip3DWrapped(Image* source, const Vertex3D* vertices, int triangleCount,
                                      const Rect& clip, const Color& color, int mode, float tx,
                                      float ty, bool smooth) {
    DrawStripOf(source, nullptr, false, vertices, triangleCount, clip, color, mode, tx, ty, smooth,
                true, false);
}

void ScreenImage::PaintStrip3DRaw(Image* source, const Vertex3D* vertices, int triangleCount,
                                  const Rect& clip, const Color& color, int mode, float tx,
                                  float ty, bool smooth) {
    DrawStripOf(source, nullptr, false, vertices, triangleCount, clip, color, mode, tx, ty, smooth,
                false, true);
}

void ScreenImage::PaintStrip3DTwoTextures(Image* source, const Vertex3D* vertices,
                                          int triangleCount, const Rect& clip, const Color& color,
                                          int mode, Image* secondSource, float tx, float ty,
                                          bool smooth) {
    DrawStripOf(source, secondSource, true, vertices, triangleCount, clip, color, mode, tx, ty,
                smooth, false, false);
}

void ScreenImage::PaintStrip3DTwoTexturesRaw(Image* source, const Vertex3D* vertices,
                                             int triangleCount, const Rect& clip,
                                             const Color& color, int mode, Image* secondSource,
                                             float tx, float ty, bool smooth) {
    DrawStripOf(source, secondSource, true, vertices, triangleCount, clip, color, mode, tx, ty,
                smooth, false, true);
}

// Modes other than additive use the ordinary rectangle fill.
void ScreenImage::PaintRect3D(const Rect& rect, const Color& color, int mode) {
    if (mode != BlendAdditive) {
        PaintRect(rect, color, mode);
        return;
    }
    Rect r = rect.Intersection(Rect(0, 0, width, height));
    if (r.IsEmpty()) {
        return;
    }
    // The colour is scaled by its alpha once, then added to every pixel with saturation. For
    // example, alpha 128 and red 200 add about 100 to red.
    uint32_t ma = uint32_t(color.alpha) & 0xFF;
    uint32_t kr = Blend::Div255(ma * (uint32_t(color.red) & 0xFF));
    uint32_t kg = Blend::Div255(ma * (uint32_t(color.green) & 0xFF));
    uint32_t kb = Blend::Div255(ma * (uint32_t(color.blue) & 0xFF));
    uint32_t* px = Pixels();
    for (int32_t y = r.y; y < r.Bottom(); ++y) {
        uint32_t* row = px + size_t(y) * size_t(width);
        for (int32_t x = r.x; x < r.Right(); ++x) {
            row[x] = Blend::AddSat(row[x], kr, kg, kb);
        }
    }
    MarkPixelsChanged();
}

void ScreenImage::PaintImageFlipped(Image* source, int x, int y, const Rect& sourceRect,
                                    const Color& color, int mode) {
    if (source) {
        source->drawn = true;
    }
    // Only memory images can be blitted; other sources are marked drawn but nothing is painted.
    if (MemoryImage* src = dynamic_cast<MemoryImage*>(source)) {
        BlitFlipped(src, x, y, sourceRect, color, mode);
    }
}

void ScreenImage::PaintImageScaledFlipped(Image* source, const Rect& destRect,
                                          const Rect& sourceRect, const Rect& clip,
                                          const Color& color, int, bool quick) {
    if (source) {
        source->drawn = true;
    }
    if (MemoryImage* src = dynamic_cast<MemoryImage*>(source)) {
        BlitScaled(src, destRect, sourceRect, clip, color, quick, true);
    }
}

void ScreenImage::FillScreenQuad(Image* source, Image* second, float x, float y, float w, float h,
                                 float u0, float v0, float u1, float v1, const Rect& clip,
                                 const Color& color, int mode) {
    if (source) {
        source->drawn = true;
    }
    // A missing second image is allowed, but a second image that is not a MemoryImage stops the
    // draw.
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    MemoryImage* src2 = second ? dynamic_cast<MemoryImage*>(second) : nullptr;
    if (!src || (second && !src2)) {
        return;
    }
    Raster::Params p;
    if (!Raster::BindTexture(src, p.tex, textureExpansions) ||
        (src2 && !Raster::BindTexture(src2, p.tex2, textureExpansions2))) {
        return;
    }
    p.clip = clip.Intersection(Rect(0, 0, width, height));
    p.target = Pixels();
    p.stride = width;
    p.smooth = true;
    p.op = Blend::PixelOp(color, mode, true, src->HasAlpha);
    Raster::Vertex q[4];
    // Corners go top-left, top-right, bottom-right, bottom-left, and the two triangles below share
    // the diagonal from q[0] to q[2].
    const float xs[4] = {x, x + w, x + w, x};
    const float ys[4] = {y, y, y + h, y + h};
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        q[i].x = xs[i];
        q[i].y = ys[i];
        q[i].u = us[i];
        q[i].v = vs[i];
        // su and sv give the position inside the quad from 0 to 1 whatever u0..v1 are. For
        // example, the top-right corner gets su = 1 and sv = 0.
        q[i].su = (i == 1 || i == 2) ? 1.0f : 0.0f;
        q[i].sv = (i >= 2) ? 1.0f : 0.0f;
    }
    Raster::FillTriangle(p, q[0], q[1], q[2]);
    Raster::FillTriangle(p, q[0], q[2], q[3]);
    MarkPixelsChanged();
}

void ScreenImage::PaintImageWithSecondTexture(Image* source, Image* second, float x, float y,
                                              float w, float h, float u0, float v0, float u1,
                                              float v1, const Color& color, int mode) {
    // FillScreenQuad marks only the first source, so the second is marked here.
    if (second) {
        second->drawn = true;
    }
    FillScreenQuad(source, second, x, y, w, h, u0, v0, u1, v1, Rect(0, 0, width, height), color,
                   mode);
}

// Single-texture form of FillScreenQuad with the caller's clip and smoothing always on.
void ScreenImage::PaintImageInRect(Image* source, float x, float y, float w, float h, float u0,
                                   float v0, float u1, float v1, const Rect& clip,
                                   const Color& color, int mode) {
    FillScreenQuad(source, nullptr, x, y, w, h, u0, v0, u1, v1, clip, color, mode);
}

} // namespace Tovo
