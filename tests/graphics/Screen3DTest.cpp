/*
 * Tests the software 3D path of Graphics against 2D image drawing and against hand-worked
 * projections, then checks how SoftwareDisplay presents frames and saves PNGs. Each fixture test
 * starts a 64x48 SoftwareDisplay with no present target and draws through a Graphics bound to its
 * screen image. 3D drawing sits between Begin3D, given a Matrices3D set-up, and End3D. Many tests
 * fill the screen with a fixed opaque pattern, draw one way and take a snapshot, then refill, draw
 * another way and compare pixel for pixel, so blending over a varied background is covered. Strip
 * vertices are given with y negated from screen rows, as the helpers do.
 */
#include "graphics/Graphics.h"
#include "graphics/SoftwareDisplay.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace Tovo {
namespace {

// Every helper walks W * H pixels of the screen, so they all assume a screen of exactly this size.
constexpr int W = 64, H = 48;

// The pixels are packed ARGB, row by row, so px must hold w * h entries.
MemoryImage FromPixels(int w, int h, const std::vector<uint32_t>& px) {
    MemoryImage img;
    img.ReplacePixels(px.data(), w, h, true);
    return img;
}

// A sprite with an opaque middle, soft edges and transparent corners.
MemoryImage SoftSprite(int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // edge is the distance to the nearest border, and alpha runs 0, 80, 160 for edges 0 to
            // 2. For example, pixel (1, 5) of a 16x12 sprite has edge 1, so it gets alpha 80, red
            // 16 and green 100, giving 0x50106440.
            int edge = std::min({x, y, w - 1 - x, h - 1 - y});
            uint32_t a = edge >= 3 ? 255 : uint32_t(edge * 80);
            px.push_back((a << 24) | uint32_t((x * 16) << 16) | uint32_t((y * 20) << 8) | 0x40);
        }
    }
    return FromPixels(w, h, px);
}

// The product wraps modulo 2^32 and the shift keeps its upper 24 bits as RGB under a forced 0xFF
// alpha, so neighbouring pixels differ and blending mistakes show.
void FillPattern(ScreenImage* s) {
    uint32_t* p = s->Pixels();
    for (int i = 0; i < W * H; ++i) {
        p[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
    }
    s->MarkPixelsChanged();
}

// This copies the pixels, so later drawing does not change the values to compare against.
std::vector<uint32_t> Snapshot(ScreenImage* s) {
    const uint32_t* p = s->Pixels();
    return std::vector<uint32_t>(p, p + W * H);
}

// A strip of one quad with given corner depths (z) at screen corners.
void DrawDepthQuad(Graphics& g, MemoryImage* img, float x, float y, float w, float h, float zTop,
                   float zBottom) {
    // The corners go bottom-left, top-left, bottom-right, top-right, forming a two-triangle strip.
    // Top corners get zTop and v 0, bottom corners zBottom and v 1, and u runs 0 to 1 from left to
    // right, so the whole image maps onto the rectangle.
    Vertex3D v[4];
    const float xs[4] = {x, x, x + w, x + w};
    const float ys[4] = {y + h, y, y + h, y};
    const float zs[4] = {zBottom, zTop, zBottom, zTop};
    const float us[4] = {0, 0, 1, 1};
    const float vs[4] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = -ys[i];
        v[i].z = zs[i];
        v[i].u = us[i];
        v[i].v = vs[i];
    }
    g.PutStrip3D(img, v, 2);
}

class Screen3D : public ::testing::Test {
protected:
    // A null present target gives a display that only draws into its screen image.
    void SetUp() override { ASSERT_EQ(display.Init(W, H, true, nullptr), RESULT_OK); }
    ScreenImage* Screen() { return display.GetScreenImage(); }
    SoftwareDisplay display;
};

// The 3D pass maps the sprite onto a rectangle of its own size under the screen set-up and must
// match PutImage in every pixel. The second copy overhangs the right and top edges (56 + 16 > 64,
// and -4 < 0), so clipping has to agree as well.
TEST_F(Screen3D, OneToOneQuadsMatchPutImagePixelForPixel) {
    MemoryImage sprite = SoftSprite(16, 12);
    struct Case {
        const char* name;
        Color color;
        bool tint;
        int mode;
        bool smooth;
    };
    const Case cases[] = {
        {"normal", Color::White, false, BlendNormal, false},
        {"normal smooth", Color::White, false, BlendNormal, true},
        {"tinted smooth", Color(200, 100, 50, 180), true, BlendNormal, true},
        {"additive smooth", Color::White, false, BlendAdditive, true},
    };
    // Both passes of each case start from the same pattern.
    for (const Case& c : cases) {
        FillPattern(Screen());
        {
            // Each Graphics lives in its own block, so the 2D and 3D passes use separate objects
            // and the first is gone before the snapshot.
            Graphics g(Screen());
            g.SetCurrentColor(c.color);
            g.SetTintImages(c.tint);
            g.SetBlendMode(c.mode);
            g.PutImage(&sprite, 10, 7);
            g.PutImage(&sprite, 56, -4); // clipped by the screen edge
        }
        std::vector<uint32_t> want = Snapshot(Screen());
        FillPattern(Screen());
        {
            Graphics g(Screen());
            EXPECT_TRUE(g.Is3D());
            g.SetCurrentColor(c.color);
            g.SetTintImages(c.tint);
            g.SetBlendMode(c.mode);
            // Smoothing is set only on the 3D pass: a one-to-one mapping must give PutImage's
            // pixels with or without it.
            g.SetSmoothTransforms(c.smooth);
            g.Begin3D(Matrices3D::Screen(W, H));
            g.PutImageOnQuad(&sprite, Quad::FromRect(10, 7, 16, 12));
            g.PutImageOnQuad(&sprite, Quad::FromRect(56, -4, 16, 12));
            g.End3D();
        }
        std::vector<uint32_t> got = Snapshot(Screen());
        int diffs = 0;
        for (int i = 0; i < W * H; ++i) {
            diffs += got[size_t(i)] != want[size_t(i)];
        }
        EXPECT_EQ(diffs, 0) << c.name;
    }
}

// At depth 0 the perspective camera and the screen set-up must produce identical frames. At depth
// 1 the full-screen quad covers x 16..47 and y 12..35, so the probes at (16, 12) and (47, 35) are
// white and (16, 11) and (48, 24) are not.
TEST_F(Screen3D, PerspectiveCameraAgreesWithTheScreenSetUpAtDepthZero) {
    MemoryImage sprite = SoftSprite(20, 10);
    // Each call starts from a fresh pattern and a new Graphics and returns the frame it drew.
    auto draw = [&](const Matrices3D& m, float z) {
        FillPattern(Screen());
        Graphics g(Screen());
        g.Begin3D(m);
        DrawDepthQuad(g, &sprite, 12, 9, 20, 10, z, z);
        g.End3D();
        return Snapshot(Screen());
    };
    EXPECT_EQ(draw(Matrices3D::PerspectiveCamera(W, H), 0.0f),
              draw(Matrices3D::Screen(W, H), 0.0f));

    // At depth 1 the perspective camera shows the full screen at half size,
    // centred.
    MemoryImage white = FromPixels(1, 1, {0xFFFFFFFF});
    FillPattern(Screen());
    Graphics g(Screen());
    g.Begin3D(Matrices3D::PerspectiveCamera(W, H));
    DrawDepthQuad(g, &white, 0, 0, W, H, 1.0f, 1.0f);
    g.End3D();
    const uint32_t* p = Screen()->Pixels();
    EXPECT_EQ(p[(H / 4) * W + W / 4], 0xFFFFFFFFu);
    EXPECT_EQ(p[(3 * H / 4 - 1) * W + 3 * W / 4 - 1], 0xFFFFFFFFu);
    EXPECT_NE(p[(H / 4 - 1) * W + W / 4], 0xFFFFFFFFu);
    EXPECT_NE(p[(H / 2) * W + 3 * W / 4], 0xFFFFFFFFu);
}

// An affine mapping would put the red-green border halfway between screen x 0 and the far edge at
// about 42.7, near 21, which would make row[30] green. Perspective-correct mapping moves the
// border to 32.
TEST_F(Screen3D, TiltedQuadsArePerspectiveCorrect) {
    // Left half red, right half green; the quad's right edge is farther away.
    MemoryImage tex = FromPixels(2, 1, {0xFFFF0000, 0xFF00FF00});
    // Undrawn pixels stay 0, so an alpha of 0 marks places the quad did not reach.
    Screen()->ZeroPixels();
    Graphics g(Screen());
    g.Begin3D(Matrices3D::PerspectiveCamera(W, H));
    Vertex3D v[4];
    // Screen-space x of -W/2 .. +W/2 becomes world x after the centre shift.
    const float xs[4] = {0, 0, W, W};
    const float ys[4] = {H, 0, H, 0};
    const float zs[4] = {0, 0, 2, 2};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xs[i];
        v[i].y = -ys[i];
        v[i].z = zs[i];
        v[i].u = i < 2 ? 0.0f : 1.0f;
        v[i].v = (i % 2) ? 0.0f : 1.0f;
    }
    g.PutStrip3D(&tex, v, 2);
    g.End3D();
    // World x runs -32 .. 32; screen x = 32 + x / (z + 1). The far edge sits
    // at 32 + 32 / 3 and the texture's middle (x 0, z 1) at 32.
    const uint32_t* row = Screen()->Pixels() + (H / 2) * W;
    EXPECT_EQ(row[0], 0xFFFF0000u);
    EXPECT_EQ(row[30], 0xFFFF0000u);
    EXPECT_EQ(row[33], 0xFF00FF00u);
    EXPECT_EQ(row[41], 0xFF00FF00u);
    EXPECT_EQ(row[44] >> 24, 0u) << "beyond the far edge nothing is drawn";
    // The far edge is shorter: at x 41 the quad spans H / 3 rows.
    const uint32_t* px = Screen()->Pixels();
    // At x 41 the depth is close to 2, so the half-height is about 24 / 3, roughly 8 rows. Row H/2
    // - 9 therefore lies outside the quad and row H/2 - 7 inside it.
    EXPECT_EQ(px[(H / 2 - 9) * W + 41] >> 24, 0u);
    EXPECT_EQ(px[(H / 2 - 7) * W + 41], 0xFF00FF00u);
}

// Each texel covers two pixels of the 4-pixel quad. Offset 0.5 moves the texture by half its
// width, so green comes first. Offsets -3 and 7 are whole repeats and leave it unshifted.
TEST_F(Screen3D, ScrolledQuadsWrapTheTexture) {
    MemoryImage tex = FromPixels(2, 1, {0xFFFF0000, 0xFF00FF00});
    Screen()->ZeroPixels();
    Graphics g(Screen());
    g.Begin3D(Matrices3D::Screen(W, H));
    g.PutImageOnQuadScrolled(&tex, Quad::FromRect(0, 0, 4, 1), 0.5f, 0.0f);
    g.PutImageOnQuadScrolled(&tex, Quad::FromRect(0, 1, 4, 1), -3.0f, 7.0f);
    g.End3D();
    const uint32_t* p = Screen()->Pixels();
    EXPECT_EQ(std::vector<uint32_t>(p, p + 4),
              (std::vector<uint32_t>{0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000}));
    EXPECT_EQ(std::vector<uint32_t>(p + W, p + W + 4),
              (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00}));
}

// The sheet splits into 2x2 cels, addressed from 1 as the cases show. With smoothing on, scaled
// drawing must not sample the neighbouring cel or the blue below.
TEST_F(Screen3D, SmoothCelsNeverBlendInTheirNeighbours) {
    // Two cels side by side: red, then green; a third row of blue below
    // (rows = 2) tests the vertical edge.
    MemoryImage sheet =
        FromPixels(4, 4,
                   {0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000,
                    0xFF00FF00, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF,
                    0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF});
    sheet.columns = 2;
    sheet.rows = 2;
    const struct Case {
        const char* what;
        int column, row;
        uint32_t colour;
    } cases[] = {{"left cel", 1, 1, 0xFFFF0000}, {"right cel", 2, 1, 0xFF00FF00}};
    for (const Case& c : cases) {
        for (float size : {20.0f, 37.0f}) {
            Screen()->ZeroPixels();
            Graphics g(Screen());
            g.SetSmoothTransforms(true);
            g.Begin3D(Matrices3D::Screen(W, H));
            // Both sizes fit on the screen: 3 + 37 = 40 < 64 and 2 + 37 = 39 < 48.
            g.PutImageOnQuad(&sheet, Quad::FromRect(3, 2, size, size), c.column, c.row);
            g.End3D();
            const uint32_t* p = Screen()->Pixels();
            int drawn = 0;
            for (int i = 0; i < W * H; ++i) {
                if (p[i] != 0) {
                    ++drawn;
                    // ASSERT stops at the first stray colour instead of reporting every pixel.
                    ASSERT_EQ(p[i], c.colour)
                        << c.what << " at " << size << ", pixel " << i % W << "," << i / W;
                }
            }
            // Losing about one row and one column at the edges is allowed. For size 20 that means
            // more than 359 of 400 pixels.
            EXPECT_GT(drawn, int(size * size) - 2 * int(size) - 1) << c.what;
        }
    }
}

// Additive drawing of 0x80 over 0x40 gives 0xC0, and a second pass gives 0x140, which saturates to
// 0xFF. Modulating white by grey gives 255 * 128 / 255 = 0x80. The checks read pixels before
// End3D, so each quad must be on the screen when its call returns.
TEST_F(Screen3D, AdditiveQuadsSaturateAndTwoTexturesModulate) {
    MemoryImage grey = FromPixels(1, 1, {0xFF808080});
    uint32_t* p = Screen()->Pixels();
    std::fill(p, p + W * H, 0xFF404040u);
    Graphics g(Screen());
    g.SetBlendMode(BlendAdditive);
    g.Begin3D(Matrices3D::Screen(W, H));
    g.PutImageOnQuad(&grey, Quad::FromRect(0, 0, 2, 2));
    EXPECT_EQ(p[0], 0xFFC0C0C0u);
    g.PutImageOnQuad(&grey, Quad::FromRect(0, 0, 2, 2));
    EXPECT_EQ(p[0], 0xFFFFFFFFu);
    g.SetBlendMode(BlendNormal);
    MemoryImage white = FromPixels(1, 1, {0xFFFFFFFF});
    g.PutTwoImagesOnQuad(&white, &grey, Quad::FromRect(4, 0, 2, 2), 0, 0, 1, 1);
    EXPECT_EQ(p[4], 0xFF808080u);
    g.End3D();
}

// Water scrolls its texture through the mask by ever-growing offsets: the
// second texture repeats, so offset 3 shows what offset 0 shows.
TEST_F(Screen3D, SecondTextureRepeatsForScrolledOffsets) {
    MemoryImage mask = FromPixels(1, 1, {0xFFFFFFFF});
    MemoryImage stripes = FromPixels(4, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00});
    const uint32_t* p = Screen()->Pixels();
    std::vector<uint32_t> rows[2];
    // Coordinates 0..1 show each of the four stripes once across the 4-pixel quad. The range 3..4
    // is three whole repeats further on and must give the same row.
    const float offsets[2] = {0.0f, 3.0f};
    for (int i = 0; i < 2; ++i) {
        Screen()->ZeroPixels();
        Graphics g(Screen());
        g.Begin3D(Matrices3D::Screen(W, H));
        g.PutTwoImagesOnQuad(&mask, &stripes, Quad::FromRect(0, 0, 4, 1), offsets[i], 0,
                             offsets[i] + 1, 1);
        g.End3D();
        rows[i].assign(p, p + 4);
    }
    EXPECT_EQ(rows[0], (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00}));
    EXPECT_EQ(rows[1], rows[0]);
}

// A farther quad loses to a nearer one, and an equal depth passes and overwrites.
TEST_F(Screen3D, DepthTestKeepsNearerPixelsButEqualDepthsCover) {
    MemoryImage red = FromPixels(1, 1, {0xFFFF0000});
    MemoryImage green = FromPixels(1, 1, {0xFF00FF00});
    MemoryImage blue = FromPixels(1, 1, {0xFF0000FF});
    Screen()->ZeroPixels();
    const uint32_t* p = Screen()->Pixels();
    Graphics g(Screen());
    g.Begin3D(Matrices3D::PerspectiveCamera(W, H));
    // At depth 0 the perspective camera draws this rectangle where the screen set-up would, so it
    // covers the centre pixel.
    DrawDepthQuad(g, &red, 16, 12, 32, 24, 0.0f, 0.0f);
    DrawDepthQuad(g, &green, 0, 0, W, H, 0.5f, 0.5f); // farther: hidden behind red
    EXPECT_EQ(p[(H / 2) * W + W / 2], 0xFFFF0000u);
    DrawDepthQuad(g, &blue, 16, 12, 32, 24, 0.0f, 0.0f); // same depth: covers
    EXPECT_EQ(p[(H / 2) * W + W / 2], 0xFF0000FFu);
    g.End3D();
    g.Begin3D(Matrices3D::PerspectiveCamera(W, H)); // a new scope starts with clear depth
    DrawDepthQuad(g, &green, 0, 0, W, H, 0.5f, 0.5f);
    EXPECT_EQ(p[(H / 2) * W + W / 2], 0xFF00FF00u);
    g.End3D();

    // Screen set-up: quads at the far depth first, then a nearer one, then
    // the far depth again, which only shows where nothing nearer was drawn.
    g.Begin3D(Matrices3D::Screen(W, H));
    // In the screen set-up, green at the same depth covers red. Blue at 0.5 then keeps (0, 0). The
    // last red, back at depth 1, wins only where green is, so (8, 8) turns red while (20, 20),
    // outside that red square, stays green.
    DrawDepthQuad(g, &red, 0, 0, W, H, 1.0f, 1.0f);
    DrawDepthQuad(g, &green, 0, 0, W, H, 1.0f, 1.0f);
    DrawDepthQuad(g, &blue, 0, 0, 8, 8, 0.5f, 0.5f);
    DrawDepthQuad(g, &red, 0, 0, 16, 16, 1.0f, 1.0f);
    g.End3D();
    EXPECT_EQ(p[0], 0xFF0000FFu);
    EXPECT_EQ(p[8 * W + 8], 0xFFFF0000u);
    EXPECT_EQ(p[20 * W + 20], 0xFF00FF00u);
}

// The test needs exactly the clip's pixels white and every other pixel still 0, so no later draw
// may leak outside the clip.
TEST_F(Screen3D, QuadsStayInsideTheClipAndSurviveTheEyePlane) {
    MemoryImage white = FromPixels(1, 1, {0xFFFFFFFF});
    Screen()->ZeroPixels();
    Graphics g(Screen());
    g.Shift(5, 5);
    g.NarrowClip(0, 0, 10, 10); // clip (5, 5, 10, 10)
    g.Begin3D(Matrices3D::Screen(W, H));
    // The huge quad fills the clip entirely, so later draws can only change pixels by escaping it.
    g.PutImageOnQuad(&white, Quad::FromRect(-100, -100, 1000, 1000));
    g.End3D();
    g.Begin3D(Matrices3D::PerspectiveCamera(W, H));
    // By the projection traced in the tilted test, z + 1 reaches zero between the top depth -5 and
    // the bottom depth 3.
    DrawDepthQuad(g, &white, 0, 0, W, H, -5.0f, 3.0f); // crosses the eye plane
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite x makes the projected coordinates non-finite, and the quad must still not draw
    // outside the clip.
    DrawDepthQuad(g, &white, inf, 0, W, H, 0.0f, 0.0f);
    g.End3D();
    const uint32_t* p = Screen()->Pixels();
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            ASSERT_EQ(p[y * W + x] == 0xFFFFFFFFu, inside) << x << "," << y;
        }
    }
}

// Strips whose triangle pairs are drawn as quads (a rectangle along the axes
// as one span per row) give the pixels of their triangles drawn one strip of
// one triangle at a time, which never pairs them.
TEST_F(Screen3D, StripQuadsGiveThePixelsOfTheirTrianglesOneByOne) {
    // Cases cover sub-pixel and whole-pixel positions, scaling, clipping, tinting, mismatched
    // vertex colours, depth testing, perspective, two quads and an odd strip length. A single call
    // that may take the quad shortcut must equal drawing each triangle separately.
    MemoryImage sprite = SoftSprite(16, 12);
    MemoryImage white = FromPixels(1, 1, {0xFFFFFFFF});
    struct Case {
        const char* name;
        float x, y, w, h; // screen rectangle of the first quad
        float z;          // depth of every corner
        int mode;
        bool smooth;
        bool mirrored;                     // texture coordinates run right to left
        bool perspective;                  // under the perspective camera
        int triangles;                     // strip length: 2 (one quad) to 4 (two quads)
        bool occluded = false;             // a nearer quad drawn first hides part of it
        uint32_t colour0 = 0, colour1 = 0; // vertex colours of the first two vertices
    };
    const Case cases[] = {
        {"SubPixel", 10.3f, 7.6f, 16, 12, 1, BlendNormal, true, false, false, 2},
        {"SubPixelAdditive", 10.3f, 7.6f, 16, 12, 1, BlendAdditive, true, false, false, 2},
        {"WholePixels", 10, 7, 16, 12, 1, BlendNormal, true, false, false, 2},
        {"ScaledNearest", 3.5f, 2.5f, 40, 30, 1, BlendNormal, false, true, false, 2},
        {"PastTheEdges", -6.2f, 40.1f, 30, 20, 1, BlendAdditive, true, false, false, 2},
        {"Tinted", 10.3f, 7.6f, 16, 12, 1, BlendNormal, true, false, false, 2, false, 0x80FF8040,
         0x80FF8040},
        // Differently coloured triangles: not one quad.
        {"TwoColours", 10.3f, 7.6f, 16, 12, 1, BlendNormal, true, false, false, 2, false,
         0xFFFF0000, 0xFF00FF00},
        // Nearer than the cleared depth: the depth buffer is needed.
        {"DepthTested", 10.3f, 7.6f, 16, 12, 0.5f, BlendNormal, true, false, false, 2, true},
        {"Perspective", 10.3f, 7.6f, 16, 12, 0.5f, BlendNormal, true, false, true, 2},
        {"TwoQuads", 10.3f, 7.6f, 16, 12, 1, BlendAdditive, true, false, false, 4},
        {"OddStrip", 10.3f, 7.6f, 16, 12, 1, BlendNormal, true, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Vertices of the strip: bottom-left, top-left, bottom-right,
        // top-right, then the next quad to the right.
        Vertex3D v[6];
        for (int i = 0; i < 6; ++i) {
            // Vertex i sits in column i / 2 and is a top corner when i is odd, so vertices 4 and 5
            // begin a second quad to the right.
            const int column = i / 2;
            const bool top = i % 2 == 1;
            v[i].x = c.x + c.w * float(column);
            v[i].y = -(top ? c.y : c.y + c.h);
            v[i].z = c.z;
            // u alternates with the column, so the second quad runs the texture back from 1 to 0.
            const float u = float(column % 2);
            v[i].u = c.mirrored ? 1 - u : u;
            v[i].v = top ? 0 : 1;
        }
        v[0].color = c.colour0;
        v[1].color = c.colour1;
        auto draw = [&](bool oneByOne) {
            FillPattern(Screen());
            Graphics g(Screen());
            g.SetSmoothTransforms(c.smooth);
            g.SetBlendMode(c.mode);
            g.Begin3D(c.perspective ? Matrices3D::PerspectiveCamera(W, H)
                                    : Matrices3D::Screen(W, H));
            // The occluder is an 8x6 white rectangle inset 4 and 3 pixels from the quad's corner,
            // at depth 0.25. That is nearer than the case's 0.5, so it hides part of the quad.
            if (c.occluded) {
                // One triangle at a time, so that it is drawn the same way
                // in both.
                Vertex3D o[4];
                for (int i = 0; i < 4; ++i) {
                    o[i] = v[i];
                    o[i].x = c.x + 4 + (i / 2) * 8.0f;
                    o[i].y = -(c.y + 3 + (i % 2 == 1 ? 0.0f : 6.0f));
                    o[i].z = 0.25f;
                    o[i].color = 0;
                }
                g.PutStrip3D(&white, o, 1);
                g.PutStrip3D(&white, o + 1, 1);
            }
            if (oneByOne) {
                for (int t = 0; t < c.triangles; ++t) {
                    // A one-triangle strip starting at v + t uses vertices t to t + 2, which is
                    // the t-th triangle of the full strip.
                    g.PutStrip3D(&sprite, v + t, 1);
                }
            } else {
                g.PutStrip3D(&sprite, v, c.triangles);
            }
            g.End3D();
            return Snapshot(Screen());
        };
        std::vector<uint32_t> exact = draw(true);
        std::vector<uint32_t> quads = draw(false);
        FillPattern(Screen());
        // Comparing against the bare pattern keeps a case that draws nothing from passing without
        // testing anything.
        EXPECT_NE(exact, Snapshot(Screen())) << "the case draws nothing";
        for (int i = 0; i < W * H; ++i) {
            ASSERT_EQ(quads[size_t(i)], exact[size_t(i)]) << "pixel " << i % W << "," << i / W;
        }
    }
}

// The target records the last frame (pitch * height pixels) and every dirty rectangle it is given.
// ok sets what Present returns, so a lost surface can be simulated.
class RecordingTarget : public PresentTarget {
public:
    bool Present(const uint32_t* pixels, int width, int height, int pitch,
                 const Rect& dirty) override {
        frame.assign(pixels, pixels + size_t(pitch) * size_t(height));
        EXPECT_EQ(width, W);
        areas.push_back(dirty);
        return ok;
    }
    std::vector<uint32_t> frame;
    std::vector<Rect> areas;
    bool ok = true;
};

TEST(SoftwareDisplay, PresentsFramesWithTheCursorOnTop) {
    RecordingTarget target;
    SoftwareDisplay display;
    ASSERT_EQ(display.Init(W, H, true, &target), RESULT_OK);
    // A zero width is refused with RESULT_SURFACE_FAIL.
    EXPECT_EQ(display.Init(0, H, true, &target), RESULT_SURFACE_FAIL);
    MemoryImage cursor = FromPixels(2, 2, {0xFFFF0000, 0xFFFF0000, 0x00000000, 0xFFFF0000});
    EXPECT_TRUE(display.SetCursorImage(&cursor, 1, 1));
    // Setting the same cursor image again returns false, unlike the first call.
    EXPECT_FALSE(display.SetCursorImage(&cursor, 1, 1));
    // With hotspot (1, 1) the 2x2 cursor covers (9, 9) to (10, 10). Its transparent lower-left
    // pixel at (9, 10) shows the black screen underneath.
    display.SetCursorPosition(Point(10, 10));
    ASSERT_TRUE(display.Present());
    EXPECT_EQ(target.areas.back(), Rect(0, 0, W, H));
    EXPECT_EQ(target.frame[9 * W + 9], 0xFFFF0000u);
    EXPECT_EQ(target.frame[10 * W + 9], 0xFF000000u) << "transparent cursor pixel";
    EXPECT_EQ(display.GetScreenImage()->Pixels()[9 * W + 9], 0xFF000000u)
        << "the cursor never enters the screen image";

    ASSERT_TRUE(display.DrawCursorAt(Point(30, 20)));
    // The old area (9, 9)-(10, 10) and the new one (29, 19)-(30, 20) join into x 9..30 and y
    // 9..20, which gives Rect(9, 9, 22, 12).
    EXPECT_EQ(target.areas.back(), Rect(9, 9, 22, 12)) << "old and new cursor areas";
    EXPECT_EQ(target.frame[9 * W + 9], 0xFF000000u);
    EXPECT_EQ(target.frame[19 * W + 29], 0xFFFF0000u);
    EXPECT_EQ(display.LastCursorPosition(), Point(30, 20));

    target.ok = false;
    EXPECT_FALSE(display.Present()) << "lost surfaces are reported";
}

TEST(SoftwareDisplay, SavesTheScreenAsPng) {
    SoftwareDisplay display;
    ASSERT_EQ(display.Init(W, H, true, nullptr), RESULT_OK);
    Graphics g(display.GetScreenImage());
    g.SetCurrentColor(Color(10, 200, 30));
    g.FillArea(3, 4, 5, 6);
    // The random seed in the name keeps concurrent runs from sharing a file.
    auto path =
        std::filesystem::temp_directory_path() /
        ("tovo_shot_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png");
    std::string error;
    ASSERT_TRUE(display.SaveScreenshotPng(path.string(), &error)) << error;
    png_image img;
    // libpng's simplified API needs the struct zeroed and its version set before reading.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, path.string().c_str()));
    EXPECT_EQ(int(img.width), W);
    EXPECT_EQ(int(img.height), H);
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    // A row stride of 0 asks for tightly packed RGB rows without alpha, matching the buffer size.
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
    // Pixel (4, 5) lies inside the 5x6 area filled from (3, 4).
    size_t at = (size_t(5) * W + 4) * 3;
    EXPECT_EQ(rgb[at], 10);
    EXPECT_EQ(rgb[at + 1], 200);
    EXPECT_EQ(rgb[at + 2], 30);
    EXPECT_EQ(rgb[0], 0);
    std::filesystem::remove(path);
    EXPECT_FALSE(display.SaveScreenshotPng("/nonexistent-dir/x.png", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace Tovo
