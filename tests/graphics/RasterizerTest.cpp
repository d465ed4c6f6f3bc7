// The vector span code must give exactly the pixels of the portable scalar
// code: both paths draw the same quads and every pixel is compared.

#include "graphics/Rasterizer.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace Tovo {
namespace {

constexpr int TW = 80, TH = 60;

// Texture with clear, opaque and partly clear areas, a hard clear hole and
// bright colours so that additive drawing saturates.
std::vector<uint32_t> TexturePixels(int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            uint32_t a = edge >= 4 ? 255 : uint32_t(edge * 70);
            if (x > w / 3 && x < w / 2 && y > h / 3 && y < h / 2) {
                a = 0;
            } else if ((x / 3 + y / 5) % 7 == 0) {
                a = uint32_t(x * 7 + y * 3) & 0xFF;
            }
            uint32_t r = uint32_t(200 + x) & 0xFF, g = uint32_t(x * 9 + y * 5) & 0xFF;
            px.push_back((a << 24) | (r << 16) | (g << 8) | (uint32_t(y * 13 + 40) & 0xFF));
        }
    }
    return px;
}

struct QuadCase {
    const char* name;
    float cx, cy;       // centre on the target
    float halfW, halfH; // half size in pixels before turning
    float angle;        // radians
    int mode;           // BlendNormal or BlendAdditive
    Rect clip;          // drawing limits inside the target
    Rect texLimit;      // sampling limits inside the texture
    int texW, texH;
};

class RasterizerVectorTest : public ::testing::TestWithParam<QuadCase> {};

std::vector<uint32_t> Draw(const QuadCase& c, bool portable, MemoryImage& tex) {
    std::vector<uint32_t> target(size_t(TW) * TH);
    for (size_t i = 0; i < target.size(); ++i) {
        target[i] = 0xFF000000u | (uint32_t(i * 2654435761u) >> 8);
    }
    Raster::Params p;
    p.target = target.data();
    p.stride = TW;
    p.clip = c.clip;
    std::vector<uint32_t> scratch;
    EXPECT_TRUE(Raster::BindTexture(&tex, p.tex, scratch));
    EXPECT_NE(p.tex.runs, nullptr);
    p.tex.minX = c.texLimit.x;
    p.tex.minY = c.texLimit.y;
    p.tex.maxX = c.texLimit.Right() - 1;
    p.tex.maxY = c.texLimit.Bottom() - 1;
    p.smooth = true;
    p.pixelCentre = 0.5f;
    p.op = Blend::PixelOp(Color::White, c.mode, true, true);
    p.portable = portable;
    float co = std::cos(c.angle), si = std::sin(c.angle);
    auto corner = [&](float sx, float sy, float u, float v) {
        Raster::Vertex r;
        float dx = sx * c.halfW, dy = sy * c.halfH;
        r.x = c.cx + dx * co - dy * si;
        r.y = c.cy + dx * si + dy * co;
        r.z = 0.5f;
        r.u = u;
        r.v = v;
        return r;
    };
    Raster::Vertex q[4] = {corner(-1, -1, 0, 0), corner(1, -1, 1, 0), corner(1, 1, 1, 1),
                           corner(-1, 1, 0, 1)};
    Raster::FillTriangle(p, q[0], q[1], q[2]);
    Raster::FillTriangle(p, q[0], q[2], q[3]);
    return target;
}

TEST_P(RasterizerVectorTest, SamePixelsAsPortableSpans) {
    const QuadCase& c = GetParam();
    std::vector<uint32_t> px = TexturePixels(c.texW, c.texH);
    MemoryImage tex;
    tex.ReplacePixels(px.data(), c.texW, c.texH, true);
    std::vector<uint32_t> portable = Draw(c, true, tex);
    std::vector<uint32_t> vector = Draw(c, false, tex);
    QuadCase none = c;
    none.clip = Rect();
    std::vector<uint32_t> untouched = Draw(none, true, tex);
    EXPECT_NE(portable, untouched) << "the case draws nothing";
    for (int y = 0; y < TH; ++y) {
        for (int x = 0; x < TW; ++x) {
            size_t i = size_t(y) * TW + size_t(x);
            ASSERT_EQ(vector[i], portable[i]) << "pixel " << x << "," << y;
        }
    }
}

const Rect kAll(0, 0, TW, TH);

INSTANTIATE_TEST_SUITE_P(
    Quads, RasterizerVectorTest,
    ::testing::Values(
        QuadCase{"SubPixelUnscaled", 40.3f, 30.6f, 12, 9, 0, BlendNormal, kAll, Rect(0, 0, 24, 18),
                 24, 18},
        QuadCase{"SubPixelAdditive", 20.7f, 22.2f, 12, 9, 0, BlendAdditive, kAll,
                 Rect(0, 0, 24, 18), 24, 18},
        // Unit steps inside sampling limits short of the texture's edges:
        // clamped pairs at both ends, four-pixel groups in between.
        QuadCase{"SubPixelInsideLimits", 39.8f, 30.4f, 12, 9, 0, BlendNormal, kAll,
                 Rect(2, 1, 19, 15), 24, 18},
        QuadCase{"SubPixelAdditiveInsideLimits", 35.1f, 25.9f, 12, 9, 0, BlendAdditive, kAll,
                 Rect(5, 3, 13, 11), 24, 18},
        // Spans of one to three pixels.
        QuadCase{"SubPixelNarrowClip", 40.3f, 30.6f, 12, 9, 0, BlendAdditive, Rect(37, 20, 3, 20),
                 Rect(0, 0, 24, 18), 24, 18},
        QuadCase{"TurnedEnlarged", 40, 30, 30, 22, 0.7f, BlendNormal, kAll, Rect(0, 0, 24, 18), 24,
                 18},
        QuadCase{"TurnedAdditive", 38.5f, 28.25f, 28, 20, -2.1f, BlendAdditive, kAll,
                 Rect(0, 0, 24, 18), 24, 18},
        QuadCase{"Shrunk", 30.2f, 20.9f, 7, 5, 0.2f, BlendNormal, kAll, Rect(0, 0, 24, 18), 24, 18},
        QuadCase{"Magnified", 40, 30, 60, 45, 0.05f, BlendNormal, kAll, Rect(0, 0, 24, 18), 24, 18},
        QuadCase{"PastTargetEdges", 4.4f, 55.1f, 30, 20, 0.4f, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18},
        QuadCase{"ClipRect", 40, 30, 30, 25, 1.1f, BlendAdditive, Rect(13, 7, 41, 29),
                 Rect(0, 0, 24, 18), 24, 18},
        QuadCase{"TextureSubRect", 41.1f, 29.4f, 25, 18, 0.3f, BlendNormal, kAll, Rect(3, 2, 9, 7),
                 24, 18},
        // Scaled by a hair: whole texels per pixel without an exact 1:1 map.
        QuadCase{"NearlyUnscaledOver", 40, 30, 12.00002f, 9.00002f, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18},
        QuadCase{"NearlyUnscaledPastLimit", 40, 30, 12.00002f, 9.00002f, 0, BlendNormal, kAll,
                 Rect(2, 0, 19, 18), 24, 18},
        QuadCase{"NearlyUnscaledClipped", 40, 30, 12.00002f, 9.00002f, 0, BlendNormal,
                 Rect(31, 25, 5, 9), Rect(0, 0, 24, 18), 24, 18},
        QuadCase{"OneTexelWide", 40.5f, 30.5f, 10, 20, 0.9f, BlendNormal, kAll, Rect(0, 0, 1, 18),
                 1, 18},
        QuadCase{"OneTexelHigh", 40.5f, 30.5f, 20, 6, -0.6f, BlendAdditive, kAll, Rect(0, 0, 24, 1),
                 24, 1}),
    [](const ::testing::TestParamInfo<QuadCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Tovo
