#pragma once

// Textured triangle filler shared by the software triangle blits and the
// screen's 3D path. Internal to the graphics library.

#include "graphics/Blend.h"
#include "graphics/Types.h"

#include <cstdint>
#include <vector>

namespace Tovo {

class MemoryImage;
class PaletteExpansions;

namespace Raster {

// Pixels of a texture, read-only.
struct Texture {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    // Limits of sampling in texels (clamp addressing); defaults to the whole
    // texture.
    int32_t minX = 0, minY = 0, maxX = -1, maxY = -1;
    // The image's alpha run table (same indexing as pixels), when known.
    const uint8_t* runs = nullptr;
};

// Makes `tex` view the pixels of `image`, a palette form through its
// expansion kept in `expansions` (valid until their next use). False when
// the image has no pixels.
bool BindTexture(MemoryImage* image, Texture& tex, PaletteExpansions& expansions);

// A vertex in target pixel space. Attributes that vary in perspective are
// given divided by w (u, v, su, sv) together with invW; z is interpolated
// linearly.
struct Vertex {
    float x = 0, y = 0, z = 0;
    float invW = 1;
    float u = 0, v = 0, su = 0, sv = 0; // texture coordinates 0..1, times invW
};

// Rows of axis-aligned quads by how FillStripQuad drew them (for tests).
struct QuadRows {
    int64_t oneSpan = 0;     // one span per row
    int64_t byTriangles = 0; // each triangle's own span
};

struct Params {
    uint32_t* target = nullptr;
    int32_t stride = 0;
    Rect clip; // already inside the target
    Texture tex;
    Texture tex2;        // second texture when pixels != null
    bool smooth = false; // bilinear filtering
    bool wrap = false;   // repeat texture coordinates
    bool perspective = false;
    float pixelCentre = 0.5f; // where pixel centres lie (0.5, or 0 for the 2D blits)
    Blend::PixelOp op;
    float* depth = nullptr; // depth buffer with the target's stride; null: no test
    Rect* depthDirty = nullptr;
    bool portable = false;        // scalar spans only (to compare against the vector spans)
    QuadRows* quadRows = nullptr; // when set, FillStripQuad counts its rows here
};

void FillTriangle(const Params& p, const Vertex& a, const Vertex& b, const Vertex& c);

// The two triangles (a, b, c) and (b, c, d) of a strip, with exactly the
// pixels of FillTriangle(p, a, b, c) followed by FillTriangle(p, b, c, d).
// A rectangle with sides along the axes under an affine mapping (no
// perspective, one texture, clamp addressing, no depth buffer) whose texture
// coordinates follow its sides is drawn as one span per row.
void FillStripQuad(const Params& p, const Vertex& a, const Vertex& b, const Vertex& c,
                   const Vertex& d);

} // namespace Raster
} // namespace Tovo
