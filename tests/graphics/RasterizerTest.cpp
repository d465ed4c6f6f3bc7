// The vector span code must give exactly the pixels of the portable scalar
// code, and the quad path (a rectangle along the axes drawn as one span per
// row) exactly the pixels of its two triangles: the paths draw the same quads
// and every pixel is compared.

#include "graphics/Rasterizer.h"
#include "graphics/MemoryImage.h"
#include "graphics/PaletteExpansions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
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
    // How the quad path must draw it (Any: not checked).
    enum Path { Any, OneSpan, Triangles } path = Any;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1; // texture coordinates of the corners
    bool nearest = false;                 // no bilinear filtering
    bool wrap = false;                    // repeat the texture
    Color tint = Color::White;
    float nudge = 0;          // moves the top-right corner right by this much
    bool turnTexture = false; // u runs down the quad and v across it
    // When right > left: the sides as they are, instead of centre and size.
    float left = 0, top = 0, right = 0, bottom = 0;
    // A second texture (always repeated) when tex2W > 0, and its coordinates
    // at the corners.
    int tex2W = 0, tex2H = 0;
    float su0 = 0, sv0 = 0, su1 = 1, sv1 = 1;
    bool drawsNothing = false; // e.g. an additive tint of alpha 0
};

MemoryImage CaseTexture(int w, int h) {
    std::vector<uint32_t> px = TexturePixels(w, h);
    MemoryImage tex;
    tex.ReplacePixels(px.data(), w, h, true);
    return tex;
}

void PrintTo(const QuadCase& c, std::ostream* os) {
    *os << c.name;
}

class RasterizerVectorTest : public ::testing::TestWithParam<QuadCase> {};

// How a case is drawn: as the two triangles of the quad through
// FillTriangle (the corners as a fan from the top-left, or in strip order),
// or through FillStripQuad.
enum class Via { Fan, StripTriangles, StripQuad };

std::vector<uint32_t> Draw(const QuadCase& c, bool portable, MemoryImage& tex, Via via = Via::Fan,
                           Raster::QuadRows* rows = nullptr) {
    std::vector<uint32_t> target(size_t(TW) * TH);
    for (size_t i = 0; i < target.size(); ++i) {
        target[i] = 0xFF000000u | (uint32_t(i * 2654435761u) >> 8);
    }
    Raster::Params p;
    p.target = target.data();
    p.stride = TW;
    p.clip = c.clip;
    PaletteExpansions expansions;
    EXPECT_TRUE(Raster::BindTexture(&tex, p.tex, expansions));
    EXPECT_NE(p.tex.runs, nullptr);
    p.tex.minX = c.texLimit.x;
    p.tex.minY = c.texLimit.y;
    p.tex.maxX = c.texLimit.Right() - 1;
    p.tex.maxY = c.texLimit.Bottom() - 1;
    p.smooth = !c.nearest;
    p.wrap = c.wrap;
    p.pixelCentre = 0.5f;
    p.op = Blend::PixelOp(c.tint, c.mode, true, true);
    p.portable = portable;
    p.quadRows = rows;
    MemoryImage tex2;
    PaletteExpansions expansions2;
    if (c.tex2W > 0) {
        // Colours unlike the first texture's, so that a swap would show.
        std::vector<uint32_t> px = TexturePixels(c.tex2W, c.tex2H);
        for (uint32_t& q : px) {
            q = (q & 0xFF000000u) | ((q * 2654435761u) & 0xFFFFFFu);
        }
        tex2.ReplacePixels(px.data(), c.tex2W, c.tex2H, true);
        EXPECT_TRUE(Raster::BindTexture(&tex2, p.tex2, expansions2));
    }
    float co = std::cos(c.angle), si = std::sin(c.angle);
    auto corner = [&](float sx, float sy, float u, float v, float su, float sv) {
        Raster::Vertex r;
        float dx = sx * c.halfW, dy = sy * c.halfH;
        r.x = c.cx + dx * co - dy * si;
        r.y = c.cy + dx * si + dy * co;
        if (c.right > c.left) {
            r.x = sx < 0 ? c.left : c.right;
            r.y = sy < 0 ? c.top : c.bottom;
        }
        r.z = 0.5f;
        r.u = c.turnTexture ? v : u;
        r.v = c.turnTexture ? u : v;
        r.su = su;
        r.sv = sv;
        return r;
    };
    Raster::Vertex q[4] = {
        corner(-1, -1, c.u0, c.v0, c.su0, c.sv0), corner(1, -1, c.u1, c.v0, c.su1, c.sv0),
        corner(1, 1, c.u1, c.v1, c.su1, c.sv1), corner(-1, 1, c.u0, c.v1, c.su0, c.sv1)};
    q[1].x += c.nudge;
    if (via == Via::Fan) {
        Raster::FillTriangle(p, q[0], q[1], q[2]);
        Raster::FillTriangle(p, q[0], q[2], q[3]);
        return target;
    }
    // Strip order: bottom-left, top-left, bottom-right, top-right.
    const Raster::Vertex& bl = q[3];
    const Raster::Vertex& tl = q[0];
    const Raster::Vertex& br = q[2];
    const Raster::Vertex& tr = q[1];
    if (via == Via::StripTriangles) {
        Raster::FillTriangle(p, bl, tl, br);
        Raster::FillTriangle(p, tl, br, tr);
    } else {
        Raster::FillStripQuad(p, bl, tl, br, tr);
    }
    return target;
}

MemoryImage CaseTexture(const QuadCase& c) {
    return CaseTexture(c.texW, c.texH);
}

void ExpectSamePixels(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    for (int y = 0; y < TH; ++y) {
        for (int x = 0; x < TW; ++x) {
            size_t i = size_t(y) * TW + size_t(x);
            ASSERT_EQ(got[i], want[i]) << "pixel " << x << "," << y;
        }
    }
}

TEST_P(RasterizerVectorTest, SamePixelsAsPortableSpans) {
    const QuadCase& c = GetParam();
    MemoryImage tex = CaseTexture(c);
    std::vector<uint32_t> portable = Draw(c, true, tex);
    std::vector<uint32_t> vector = Draw(c, false, tex);
    QuadCase none = c;
    none.clip = Rect();
    std::vector<uint32_t> untouched = Draw(none, true, tex);
    if (c.drawsNothing) {
        EXPECT_EQ(portable, untouched) << "the case draws";
    } else {
        EXPECT_NE(portable, untouched) << "the case draws nothing";
    }
    ExpectSamePixels(vector, portable);
}

// The quad path, with vector and with scalar spans, against the quad's two
// triangles drawn one after the other with scalar spans.
TEST_P(RasterizerVectorTest, QuadPathSamePixelsAsItsTriangles) {
    const QuadCase& c = GetParam();
    MemoryImage tex = CaseTexture(c);
    std::vector<uint32_t> exact = Draw(c, true, tex, Via::StripTriangles);
    QuadCase none = c;
    none.clip = Rect();
    if (!c.drawsNothing) {
        EXPECT_NE(exact, Draw(none, true, tex, Via::StripTriangles)) << "the case draws nothing";
    }
    for (bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "scalar spans" : "vector spans");
        Raster::QuadRows rows;
        std::vector<uint32_t> quad = Draw(c, portable, tex, Via::StripQuad, &rows);
        if (c.path == QuadCase::OneSpan) {
            EXPECT_GT(rows.oneSpan, 0) << "the quad path does not take the case";
            EXPECT_EQ(rows.byTriangles, 0) << "rows drawn triangle by triangle";
        } else if (c.path == QuadCase::Triangles) {
            EXPECT_EQ(rows.oneSpan, 0) << "the case must be drawn as its triangles";
        }
        ExpectSamePixels(quad, exact);
    }
}

const Rect kAll(0, 0, TW, TH);

// The pseudo-random sequence of a sweep: `count` cases from `seed`, or the
// "count seed" given in the environment variable, to run a longer or another
// sequence.
struct RandomSweep {
    RandomSweep(const char* variable, int defaultCount, uint32_t defaultSeed)
        : count(defaultCount), seed(defaultSeed) {
        if (const char* given = std::getenv(variable)) {
            unsigned long long c = 0, s = 0;
            if (std::sscanf(given, "%llu %llu", &c, &s) == 2) {
                count = int(c);
                seed = uint32_t(s);
            }
        }
    }
    int Pick(int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    }
    int count;
    uint32_t seed;
};

// Many quads along the axes, with positions, sizes, texture coordinates,
// sampling limits, clips and blends from a fixed pseudo-random sequence,
// through the quad path against their two triangles. A mismatch prints the
// case as a line for the table below. TOVO_QUAD_SWEEP="count seed" runs a
// longer or another sequence.
TEST(RasterizerQuadPath, RandomAxisQuadsSamePixelsAsTheirTriangles) {
    RandomSweep sweep("TOVO_QUAD_SWEEP", 4000, 20261214u);
    const int count = sweep.count;
    auto pick = [&](int n) { return sweep.Pick(n); };
    // Fractions as they come: none, halves, quarters, float noise, any.
    auto fraction = [&]() -> float {
        switch (pick(6)) {
        case 0:
            return 0.0f;
        case 1:
            return 0.5f;
        case 2:
            return 0.25f;
        case 3:
            return 1e-5f * float(pick(21) - 10);
        default:
            return float(pick(4096)) / 4096.0f;
        }
    };
    Raster::QuadRows total;
    int mismatches = 0;
    for (int n = 0; n < count && mismatches < 5; ++n) {
        QuadCase c{};
        c.name = "Random";
        c.texW = 1 + pick(30);
        c.texH = 1 + pick(24);
        c.cx = float(pick(84) - 2) + fraction();
        c.cy = float(pick(64) - 2) + fraction();
        c.halfW = std::max(0.25f, float(pick(40)) * 0.5f + fraction()) * (pick(4) == 0 ? -1 : 1);
        c.halfH = std::max(0.25f, float(pick(30)) * 0.5f + fraction()) * (pick(6) == 0 ? -1 : 1);
        c.mode = pick(2) ? BlendAdditive : BlendNormal;
        c.clip = kAll;
        if (pick(3) == 0) {
            int x = pick(TW), y = pick(TH);
            c.clip = Rect(x, y, 1 + pick(TW - x), 1 + pick(TH - y));
        }
        c.texLimit = Rect(0, 0, c.texW, c.texH);
        if (pick(3) == 0) {
            int x = pick(c.texW), y = pick(c.texH);
            c.texLimit = Rect(x, y, 1 + pick(c.texW - x), 1 + pick(c.texH - y));
        }
        switch (pick(5)) {
        case 0:
            break;
        case 1:
            std::swap(c.u0, c.u1);
            break;
        case 2:
            std::swap(c.v0, c.v1);
            break;
        case 3: {
            // A cel of a sheet of 2 to 5 columns and rows.
            int cols = 2 + pick(4), rws = 2 + pick(4), col = pick(cols), row = pick(rws);
            c.u0 = float(col) / float(cols);
            c.u1 = float(col + 1) / float(cols);
            c.v0 = float(row) / float(rws);
            c.v1 = float(row + 1) / float(rws);
            break;
        }
        default:
            c.u0 = float(pick(1000)) / 1000.0f - 0.2f;
            c.u1 = float(pick(1000)) / 1000.0f + 0.2f;
            c.v0 = float(pick(1000)) / 1000.0f - 0.2f;
            c.v1 = float(pick(1000)) / 1000.0f + 0.2f;
            break;
        }
        c.nearest = pick(4) == 0;
        if (pick(4) == 0) {
            c.tint = Color(pick(256), pick(256), pick(256), pick(256));
        }
        MemoryImage tex = CaseTexture(c);
        std::vector<uint32_t> exact = Draw(c, true, tex, Via::StripTriangles);
        std::vector<uint32_t> quad = Draw(c, false, tex, Via::StripQuad, &total);
        if (quad != exact) {
            ++mismatches;
            ADD_FAILURE() << "QuadCase{\"Random" << n << "\", " << std::hexfloat << c.cx << "f, "
                          << c.cy << "f, " << c.halfW << "f, " << c.halfH << "f, 0, "
                          << (c.mode == BlendAdditive ? "BlendAdditive" : "BlendNormal")
                          << std::defaultfloat << ", Rect(" << c.clip.x << ", " << c.clip.y << ", "
                          << c.clip.width << ", " << c.clip.height << "), Rect(" << c.texLimit.x
                          << ", " << c.texLimit.y << ", " << c.texLimit.width << ", "
                          << c.texLimit.height << "), " << c.texW << ", " << c.texH
                          << ", QuadCase::Any, " << std::hexfloat << c.u0 << "f, " << c.v0 << "f, "
                          << c.u1 << "f, " << c.v1 << "f, " << std::defaultfloat
                          << (c.nearest ? "true" : "false") << ", false, Color(" << c.tint.red
                          << ", " << c.tint.green << ", " << c.tint.blue << ", " << c.tint.alpha
                          << ")},";
        }
    }
    // The sequence reaches both ways of drawing a row.
    EXPECT_GT(total.oneSpan, 0);
    EXPECT_GT(total.byTriangles, 0);
    std::printf("random quads: %lld rows as one span, %lld by triangles\n",
                static_cast<long long>(total.oneSpan), static_cast<long long>(total.byTriangles));
}

// Turned and scaled quads with repeated textures, second textures, tints
// and both filters, from a fixed pseudo-random sequence, through the vector
// spans against the portable ones. TOVO_SPAN_SWEEP="count seed" runs a
// longer or another sequence.
TEST(RasterizerSpans, RandomQuadsSamePixelsAsPortableSpans) {
    RandomSweep sweep("TOVO_SPAN_SWEEP", 1500, 20261215u);
    const int count = sweep.count;
    auto pick = [&](int n) { return sweep.Pick(n); };
    // Texture coordinates near 0, far out either way, or anywhere between.
    auto coordinate = [&]() -> float {
        switch (pick(4)) {
        case 0:
            return float(pick(2000)) / 1000.0f - 0.5f;
        case 1:
            return float(pick(20000)) / 7.0f - 1500.0f;
        default:
            return float(pick(4096)) / 512.0f - 4.0f;
        }
    };
    int mismatches = 0;
    for (int n = 0; n < count && mismatches < 5; ++n) {
        QuadCase c{};
        c.name = "Random";
        c.texW = 1 + pick(30);
        c.texH = 1 + pick(24);
        c.cx = float(pick(84) - 2) + float(pick(256)) / 256.0f;
        c.cy = float(pick(64) - 2) + float(pick(256)) / 256.0f;
        c.halfW = 0.5f + float(pick(80)) * 0.5f;
        c.halfH = 0.5f + float(pick(60)) * 0.5f;
        c.angle = pick(3) == 0 ? 0.0f : float(pick(6283)) / 1000.0f;
        c.mode = pick(2) ? BlendAdditive : BlendNormal;
        c.clip = kAll;
        if (pick(3) == 0) {
            int x = pick(TW), y = pick(TH);
            c.clip = Rect(x, y, 1 + pick(TW - x), 1 + pick(TH - y));
        }
        c.texLimit = Rect(0, 0, c.texW, c.texH);
        if (pick(3) == 0) {
            int x = pick(c.texW), y = pick(c.texH);
            c.texLimit = Rect(x, y, 1 + pick(c.texW - x), 1 + pick(c.texH - y));
        }
        c.wrap = pick(2) == 0;
        if (c.wrap) {
            c.u0 = coordinate();
            c.v0 = coordinate();
            c.u1 = c.u0 + coordinate() * 0.5f;
            c.v1 = c.v0 + coordinate() * 0.5f;
        }
        if (pick(2) == 0) {
            c.tex2W = 1 + pick(40);
            c.tex2H = 1 + pick(40);
            c.su0 = coordinate();
            c.sv0 = coordinate();
            c.su1 = c.su0 + coordinate() * 0.5f;
            c.sv1 = c.sv0 + coordinate() * 0.5f;
        }
        c.nearest = pick(4) == 0;
        if (pick(2) == 0) {
            c.tint = Color(pick(256), pick(256), pick(256), pick(256));
        }
        MemoryImage tex = CaseTexture(c);
        if (Draw(c, false, tex) != Draw(c, true, tex)) {
            ++mismatches;
            ADD_FAILURE() << "case " << n << ": texture " << c.texW << "x" << c.texH << " limit "
                          << c.texLimit.x << "," << c.texLimit.y << " " << c.texLimit.width << "x"
                          << c.texLimit.height << ", centre " << c.cx << "," << c.cy << ", half "
                          << c.halfW << "x" << c.halfH << ", angle " << c.angle << ", mode "
                          << c.mode << ", clip " << c.clip.x << "," << c.clip.y << " "
                          << c.clip.width << "x" << c.clip.height << ", uv " << c.u0 << "," << c.v0
                          << " - " << c.u1 << "," << c.v1 << (c.wrap ? " wrapped" : "")
                          << ", second " << c.tex2W << "x" << c.tex2H << " " << c.su0 << ","
                          << c.sv0 << " - " << c.su1 << "," << c.sv1
                          << (c.nearest ? ", nearest" : "") << ", tint " << c.tint.red << ","
                          << c.tint.green << "," << c.tint.blue << "," << c.tint.alpha;
        }
    }
}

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
                 24, 1},
        // The quad path: rectangles along the axes, one span per row.
        // Edges and texel centres exactly on pixel centres (x.5): the fill
        // rule and the rounding of texel coordinates decide.
        QuadCase{"AxisHalfPixelEdges", 40.5f, 30.5f, 12, 9, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        QuadCase{"AxisHalfPixelEdgesNearest", 40.5f, 30.5f, 12, 9, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan, 0, 0, 1, 1, true},
        // Twice the size: texel coordinates fall on half texels.
        QuadCase{"AxisMagnifiedNearestHalfTexels", 40.5f, 30.5f, 24, 18, 0, BlendAdditive, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan, 0, 0, 1, 1, true},
        QuadCase{"AxisMagnifiedSmooth", 39.75f, 30.25f, 24, 18, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        // Whole pixels, whole texels: rows are copied; rows off the texel
        // grid or past the sampling limits are filtered instead.
        QuadCase{"AxisWholeColumnsSubPixelRows", 40, 30.3f, 12, 9, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        QuadCase{"AxisWholePixelsPastRowLimits", 40, 30, 12, 9, 0, BlendNormal, kAll,
                 Rect(0, 3, 24, 12), 24, 18, QuadCase::OneSpan},
        QuadCase{"AxisWholePixelsCopied", 40, 30, 12, 9, 0, BlendNormal, kAll, Rect(0, 0, 24, 18),
                 24, 18, QuadCase::OneSpan},
        QuadCase{"AxisWholePixelsTinted", 40, 30, 12, 9, 0, BlendNormal, kAll, Rect(0, 0, 24, 18),
                 24, 18, QuadCase::OneSpan, 0, 0, 1, 1, false, false, Color(200, 120, 60, 180)},
        QuadCase{"AxisWholePixelsAdditive", 40, 30, 12, 9, 0, BlendAdditive, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        QuadCase{"AxisWholePixelsPastLimits", 40, 30, 12, 9, 0, BlendNormal, kAll,
                 Rect(3, 2, 15, 12), 24, 18},
        QuadCase{"AxisWholePixelsPastRightLimit", 40, 30, 12, 9, 0, BlendNormal, kAll,
                 Rect(0, 0, 20, 18), 24, 18},
        // Straddling every side of a clip rectangle, and the target's edges.
        QuadCase{"AxisStraddlingClip", 36.3f, 29.7f, 12, 9, 0, BlendNormal, Rect(30, 25, 13, 8),
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        QuadCase{"AxisStraddlingClipAdditive", 36.3f, 29.7f, 12, 9, 0, BlendAdditive,
                 Rect(31, 22, 3, 5), Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        QuadCase{"AxisPastTopLeft", 3.2f, 2.7f, 12, 9, 0, BlendAdditive, kAll, Rect(0, 0, 24, 18),
                 24, 18, QuadCase::OneSpan},
        QuadCase{"AxisPastBottomRight", 75.6f, 56.4f, 12, 9, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        // One pixel: the whole texture shrunk into it, a texel on a pixel,
        // and a pixel-sized quad off the pixel grid.
        QuadCase{"OnePixelShrunk", 10.5f, 20.5f, 0.5f, 0.5f, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        QuadCase{"OnePixelOneTexel", 10.5f, 20.5f, 0.5f, 0.5f, 0, BlendAdditive, kAll,
                 Rect(2, 2, 1, 1), 5, 5, QuadCase::OneSpan, 0.4f, 0.4f, 0.6f, 0.6f},
        QuadCase{"OnePixelOffGrid", 10.3f, 20.8f, 0.5f, 0.5f, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        // Corners given mirrored: the strip's first triangle lies on the right.
        QuadCase{"AxisCornersMirrored", 40.3f, 30.6f, -12, 9, 0, BlendAdditive, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan},
        QuadCase{"AxisCornersMirroredWholePixels", 40, 30, -12, 9, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan, 1, 0, 0, 1},
        // Mirrored and flipped texture coordinates.
        QuadCase{"AxisMirrored", 40.3f, 30.6f, 12, 9, 0, BlendNormal, kAll, Rect(0, 0, 24, 18), 24,
                 18, QuadCase::OneSpan, 1, 0, 0, 1},
        QuadCase{"AxisFlippedAdditive", 40.3f, 30.6f, 12, 9, 0, BlendAdditive, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan, 0, 1, 1, 0},
        QuadCase{"AxisMirroredFlippedNearest", 40.5f, 30.5f, 12, 9, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan, 1, 1, 0, 0, true},
        QuadCase{"AxisMirroredWholePixels", 40, 30, 12, 9, 0, BlendNormal, kAll, Rect(0, 0, 24, 18),
                 24, 18, QuadCase::OneSpan, 1, 0, 0, 1},
        // A cel of a sheet: part of the texture, scaled.
        QuadCase{"AxisCel", 41.1f, 29.4f, 15, 11, 0, BlendNormal, kAll, Rect(6, 9, 6, 9), 24, 18,
                 QuadCase::Any, 0.25f, 0.5f, 0.5f, 1},
        // Tinted, normal and additive.
        QuadCase{"AxisTinted", 40.3f, 30.6f, 12, 9, 0, BlendNormal, kAll, Rect(0, 0, 24, 18), 24,
                 18, QuadCase::OneSpan, 0, 0, 1, 1, false, false, Color(200, 120, 60, 180)},
        QuadCase{"AxisTintedAdditive", 40.3f, 30.6f, 12, 9, 0, BlendAdditive, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::OneSpan, 0, 0, 1, 1, false, false,
                 Color(90, 255, 30, 200)},
        // Shrunk along one axis by a ratio that does not step by whole units.
        QuadCase{"AxisShrunkUneven", 40.3f, 30.6f, 7.7f, 9, 0, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18},
        // Found by the random quads: the two triangles' v planes differ by a
        // rounding and put a row on different texels, so that row must be
        // drawn by the triangles.
        QuadCase{"AxisTrianglesDisagreeOnRow", 0x1.3e44p+5f, 0x1.200014p+4f, 17.5f, 15, 0,
                 BlendNormal, kAll, Rect(0, 0, 2, 12), 2, 12, QuadCase::Any, 0, 0, 1, 1, true},
        // Not for the quad path: a shared edge whose differences are exact
        // but whose product is not (corners of very different sizes).
        QuadCase{"AxisInexactSharedEdge",
                 0,
                 0,
                 0,
                 0,
                 0,
                 BlendNormal,
                 kAll,
                 Rect(0, 0, 24, 18),
                 24,
                 18,
                 QuadCase::Triangles,
                 0,
                 0,
                 1,
                 1,
                 false,
                 false,
                 Color::White,
                 0,
                 false,
                 1.0000001e-7f,
                 3.0000001e-7f,
                 50.5f,
                 30.5f},
        // Not for the quad path: wrapped texture coordinates, texture turned
        // on the quad, and quads nearly but not exactly along the axes.
        QuadCase{"AxisWrapped", 40.3f, 30.6f, 12, 9, 0, BlendNormal, kAll, Rect(0, 0, 24, 18), 24,
                 18, QuadCase::Triangles, -0.5f, 0, 1.5f, 2, false, true},
        QuadCase{"AxisTextureTurned",
                 40.3f,
                 30.6f,
                 12,
                 9,
                 0,
                 BlendNormal,
                 kAll,
                 Rect(0, 0, 24, 18),
                 24,
                 18,
                 QuadCase::Triangles,
                 0,
                 0,
                 1,
                 1,
                 false,
                 false,
                 Color::White,
                 0,
                 true},
        QuadCase{"NearlyAxisTurned", 40.3f, 30.6f, 12, 9, 1e-5f, BlendNormal, kAll,
                 Rect(0, 0, 24, 18), 24, 18, QuadCase::Triangles},
        QuadCase{"NearlyAxisOneCorner",
                 40.5f,
                 30.5f,
                 12,
                 9,
                 0,
                 BlendAdditive,
                 kAll,
                 Rect(0, 0, 24, 18),
                 24,
                 18,
                 QuadCase::Triangles,
                 0,
                 0,
                 1,
                 1,
                 false,
                 false,
                 Color::White,
                 1.0f / 16},
        // Tinted additive quads turned and scaled (particles), with tints
        // holding 0 and 255 components, and at alpha 0, where they add
        // nothing.
        QuadCase{.name = "TurnedAdditiveTinted",
                 .cx = 38.5f,
                 .cy = 28.25f,
                 .halfW = 28,
                 .halfH = 20,
                 .angle = -2.1f,
                 .mode = BlendAdditive,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .tint = Color(90, 255, 30, 200)},
        QuadCase{.name = "ShrunkAdditiveTintZeroAndFull",
                 .cx = 30.2f,
                 .cy = 20.9f,
                 .halfW = 7,
                 .halfH = 5,
                 .angle = 0.2f,
                 .mode = BlendAdditive,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .tint = Color(0, 255, 0, 255)},
        QuadCase{.name = "SubPixelAdditiveTinted",
                 .cx = 20.7f,
                 .cy = 22.2f,
                 .halfW = 12,
                 .halfH = 9,
                 .angle = 0,
                 .mode = BlendAdditive,
                 .clip = kAll,
                 .texLimit = Rect(2, 1, 19, 15),
                 .texW = 24,
                 .texH = 18,
                 .tint = Color(255, 0, 255, 128)},
        QuadCase{.name = "AdditiveTintAlphaZero",
                 .cx = 38.5f,
                 .cy = 28.25f,
                 .halfW = 28,
                 .halfH = 20,
                 .angle = 0.6f,
                 .mode = BlendAdditive,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .tint = Color(255, 255, 255, 0),
                 .drawsNothing = true},
        // Repeated textures (scrolling strips): coordinates across the
        // texture's edge, negative and large, sizes that are and are not
        // powers of two, a texture one texel wide.
        QuadCase{.name = "WrappedScrolled",
                 .cx = 40.3f,
                 .cy = 30.6f,
                 .halfW = 30,
                 .halfH = 22,
                 .angle = 0,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .u0 = 0.37f,
                 .v0 = 0.8f,
                 .u1 = 1.37f,
                 .v1 = 1.8f,
                 .wrap = true},
        QuadCase{.name = "WrappedNegativeTurned",
                 .cx = 41.1f,
                 .cy = 29.4f,
                 .halfW = 30,
                 .halfH = 20,
                 .angle = 0.4f,
                 .mode = BlendAdditive,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .u0 = -3.7f,
                 .v0 = -1.45f,
                 .u1 = -1.2f,
                 .v1 = -0.3f,
                 .wrap = true},
        QuadCase{.name = "WrappedLarge",
                 .cx = 40,
                 .cy = 30,
                 .halfW = 33,
                 .halfH = 25,
                 .angle = -0.3f,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .u0 = 1000.25f,
                 .v0 = -517.75f,
                 .u1 = 1003.5f,
                 .v1 = -515.0f,
                 .wrap = true},
        QuadCase{.name = "WrappedPowerOfTwo",
                 .cx = 39.8f,
                 .cy = 30.4f,
                 .halfW = 35,
                 .halfH = 24,
                 .angle = 2.0f,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 16, 8),
                 .texW = 16,
                 .texH = 8,
                 .u0 = -0.6f,
                 .v0 = 0.3f,
                 .u1 = 2.1f,
                 .v1 = 2.9f,
                 .wrap = true},
        QuadCase{.name = "WrappedNearest",
                 .cx = 40.5f,
                 .cy = 30.5f,
                 .halfW = 30,
                 .halfH = 22,
                 .angle = 0.1f,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .u0 = -0.6f,
                 .v0 = -2.2f,
                 .u1 = 2.1f,
                 .v1 = 0.5f,
                 .nearest = true,
                 .wrap = true},
        QuadCase{.name = "WrappedTintedAdditiveClipped",
                 .cx = 40,
                 .cy = 30,
                 .halfW = 30,
                 .halfH = 25,
                 .angle = 1.1f,
                 .mode = BlendAdditive,
                 .clip = Rect(13, 7, 41, 29),
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .u0 = 0.9f,
                 .v0 = 0.1f,
                 .u1 = 1.9f,
                 .v1 = 1.6f,
                 .wrap = true,
                 .tint = Color(0, 255, 128, 255)},
        QuadCase{.name = "WrappedOneTexelWide",
                 .cx = 40.3f,
                 .cy = 30.6f,
                 .halfW = 12,
                 .halfH = 9,
                 .angle = 0.5f,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 1, 18),
                 .texW = 1,
                 .texH = 18,
                 .u0 = -2,
                 .v0 = 0.5f,
                 .u1 = 3,
                 .v1 = 1.5f,
                 .wrap = true},
        // Unscaled: whole texel steps at a fixed fraction, drawn four pixels
        // at a time up to the texture's edge and one by one across it.
        QuadCase{.name = "WrappedUnscaledScrolled",
                 .cx = 40.3f,
                 .cy = 30.6f,
                 .halfW = 12,
                 .halfH = 9,
                 .angle = 0,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .u0 = 0.37f,
                 .v0 = -0.61f,
                 .u1 = 1.37f,
                 .v1 = 0.39f,
                 .wrap = true},
        QuadCase{.name = "WrappedUnscaledAdditiveTinted",
                 .cx = 39.7f,
                 .cy = 29.2f,
                 .halfW = 16,
                 .halfH = 12,
                 .angle = 0,
                 .mode = BlendAdditive,
                 .clip = Rect(26, 20, 50, 30),
                 .texLimit = Rect(0, 0, 16, 8),
                 .texW = 16,
                 .texH = 8,
                 .u0 = -0.3f,
                 .v0 = 0.2f,
                 .u1 = 1.7f,
                 .v1 = 3.2f,
                 .wrap = true,
                 .tint = Color(255, 0, 90, 255)},
        // A mask times a repeated second texture (water): second textures
        // smaller, larger, of other proportions, scrolled far and negative.
        QuadCase{.name = "TwoTextures",
                 .cx = 40.3f,
                 .cy = 30.6f,
                 .halfW = 30,
                 .halfH = 22,
                 .angle = 0,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .tex2W = 16,
                 .tex2H = 8,
                 .su0 = 0.3f,
                 .sv0 = -0.2f,
                 .su1 = 1.8f,
                 .sv1 = 0.9f},
        QuadCase{.name = "TwoTexturesUnscaled",
                 .cx = 40.3f,
                 .cy = 30.6f,
                 .halfW = 12,
                 .halfH = 9,
                 .angle = 0,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .tex2W = 16,
                 .tex2H = 8,
                 .su0 = 0.3f,
                 .sv0 = -0.2f,
                 .su1 = 1.8f,
                 .sv1 = 2.05f},
        // Rows longer than a chunk of coordinates; a mask limited short of
        // its edges (clamped pairs at both ends).
        QuadCase{.name = "TwoTexturesUnscaledWide",
                 .cx = 39.6f,
                 .cy = 30.2f,
                 .halfW = 36,
                 .halfH = 9,
                 .angle = 0,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 72, 18),
                 .texW = 72,
                 .texH = 18,
                 .tex2W = 16,
                 .tex2H = 8,
                 .su0 = -1.1f,
                 .sv0 = 0.7f,
                 .su1 = 3.4f,
                 .sv1 = 2.95f},
        QuadCase{.name = "TwoTexturesUnscaledMaskLimited",
                 .cx = 40.8f,
                 .cy = 30.1f,
                 .halfW = 12,
                 .halfH = 9,
                 .angle = 0,
                 .mode = BlendAdditive,
                 .clip = kAll,
                 .texLimit = Rect(3, 2, 15, 12),
                 .texW = 24,
                 .texH = 18,
                 .tex2W = 16,
                 .tex2H = 8,
                 .su0 = 0.3f,
                 .sv0 = -0.2f,
                 .su1 = 1.8f,
                 .sv1 = 2.05f},
        QuadCase{.name = "TwoTexturesTurnedOtherSizes",
                 .cx = 39.8f,
                 .cy = 30.4f,
                 .halfW = 28,
                 .halfH = 20,
                 .angle = 0.7f,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(3, 2, 15, 12),
                 .texW = 24,
                 .texH = 18,
                 .tex2W = 7,
                 .tex2H = 5,
                 .su0 = -2.6f,
                 .sv0 = 3.3f,
                 .su1 = -0.1f,
                 .sv1 = 5.2f},
        QuadCase{.name = "TwoTexturesLargerSecond",
                 .cx = 40.3f,
                 .cy = 30.6f,
                 .halfW = 30,
                 .halfH = 22,
                 .angle = -0.2f,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 12, 9),
                 .texW = 12,
                 .texH = 9,
                 .tex2W = 64,
                 .tex2H = 48,
                 .su0 = 250.1f,
                 .sv0 = 99.9f,
                 .su1 = 250.6f,
                 .sv1 = 100.9f},
        QuadCase{.name = "TwoTexturesNearest",
                 .cx = 40.5f,
                 .cy = 30.5f,
                 .halfW = 30,
                 .halfH = 22,
                 .angle = 0,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .nearest = true,
                 .tex2W = 5,
                 .tex2H = 9,
                 .su0 = -1.3f,
                 .sv0 = 0.4f,
                 .su1 = 1.1f,
                 .sv1 = 2.45f},
        QuadCase{.name = "TwoTexturesAdditiveTinted",
                 .cx = 38.5f,
                 .cy = 28.25f,
                 .halfW = 28,
                 .halfH = 20,
                 .angle = -2.1f,
                 .mode = BlendAdditive,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .tint = Color(90, 255, 0, 200),
                 .tex2W = 16,
                 .tex2H = 16,
                 .su0 = 0.5f,
                 .sv0 = 0.5f,
                 .su1 = 3.5f,
                 .sv1 = 2.5f},
        QuadCase{.name = "TwoTexturesTintedNormal",
                 .cx = 40.3f,
                 .cy = 30.6f,
                 .halfW = 30,
                 .halfH = 22,
                 .angle = 0.3f,
                 .mode = BlendNormal,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .tint = Color(255, 0, 60, 255),
                 .tex2W = 10,
                 .tex2H = 4,
                 .su0 = 0.05f,
                 .sv0 = 0.95f,
                 .su1 = 1.05f,
                 .sv1 = 1.95f},
        QuadCase{.name = "TwoTexturesFirstWrapped",
                 .cx = 40.3f,
                 .cy = 30.6f,
                 .halfW = 30,
                 .halfH = 22,
                 .angle = 0,
                 .mode = BlendAdditive,
                 .clip = kAll,
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .u0 = -0.5f,
                 .v0 = 0.25f,
                 .u1 = 1.5f,
                 .v1 = 2.25f,
                 .wrap = true,
                 .tex2W = 16,
                 .tex2H = 8,
                 .su0 = 0.3f,
                 .sv0 = -0.2f,
                 .su1 = 1.8f,
                 .sv1 = 0.9f},
        QuadCase{.name = "TwoTexturesClipped",
                 .cx = 40.3f,
                 .cy = 30.6f,
                 .halfW = 30,
                 .halfH = 22,
                 .angle = 0.9f,
                 .mode = BlendNormal,
                 .clip = Rect(31, 22, 9, 5),
                 .texLimit = Rect(0, 0, 24, 18),
                 .texW = 24,
                 .texH = 18,
                 .tex2W = 16,
                 .tex2H = 8,
                 .su0 = 0.3f,
                 .sv0 = -0.2f,
                 .su1 = 1.8f,
                 .sv1 = 0.9f}),
    [](const ::testing::TestParamInfo<QuadCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace Tovo
