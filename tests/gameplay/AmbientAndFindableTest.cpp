/*
 * Covers the shared pseudo-random generator and several ambient scene objects. sObjLeaf swings
 * chosen corners of its quad about a pivot, and sObjCloud and sObjWater build up a scroll offset
 * from their velocities. PixelHit, QuadContains and sObjGameSprite decide whether and how a point
 * hits an object. Each object is configured through its string properties map, which it reads in
 * Load, and Load runs before any Update. Box builds quads as four x, y corner pairs from top-left
 * clockwise, so indexes 0 and 1 are the top-left corner.
 */
#include "gameplay/AmbientObjects.h"
#include "gameplay/Random.h"
#include "gameplay/sObjGameSprite.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tovo;

namespace {

ObjQuad Box(float x, float y, float w, float h) {
    return {x, y, x + w, y, x + w, y + h, x, y + h};
}

TEST(RandomTest, FollowsTheSharedGeneratorFormula) {
    SeedRandom(12345u * 1000u);
    uint32_t s = 12345u * 1000u;
    for (int i = 0; i < 5; ++i) {
        // This mirrors the generator's step with unsigned arithmetic, which wraps modulo 2^32:
        // multiply, shift right by one, add the offset, then take the result modulo n, masked to
        // stay non-negative.
        s = ((s * 123455u) >> 1) + 512344345u;
        EXPECT_EQ(RandomInt(7), int((s % 7u) & 0x7FFFFFFFu));
    }
    const uint32_t before = RandomState();
    // A bound of 0 returns 0 without drawing, and a range far narrower than one unit returns its
    // low end, also without advancing the state.
    EXPECT_EQ(RandomInt(0), 0);
    EXPECT_EQ(RandomState(), before); // n = 0 does not advance
    EXPECT_EQ(RandomFloat(2.0f, 2.00001f), 2.0f);
    EXPECT_EQ(RandomState(), before);

    for (int i = 0; i < 200; ++i) {
        const float f = RandomFloat(1.0f, 3.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LT(f, 3.0f);
        // With the bounds reversed the result lies in (1, 3], the mirror of the half-open [1, 3)
        // of the forward call.
        const float r = RandomFloat(3.0f, 1.0f); // reversed range stays inside it
        EXPECT_LE(r, 3.0f);
        EXPECT_GT(r, 1.0f);
        const int n = RandomInt(3);
        EXPECT_TRUE(n >= 0 && n < 3);
    }
    // A NaN bound yields the low bound, 0.
    EXPECT_EQ(RandomFloat(0.0f, std::nanf("")), 0.0f);
}

TEST(LeafTest, SwingsOnlyItsMovingCorners) {
    SeedRandom(99);
    sObjLeaf still;
    still.quad = Box(100, 100, 50, 80);
    // No _iLeft_up or _iRight_up property is set, so no corner moves, and the quad stays at rest
    // on every tick.
    still.properties = {{"_fAltitudeMax", "0.5"},
                        {"_fVelMax", "0.2"},
                        {"_fCenterX", "125"},
                        {"_fCenterY", "180"},
                        {"_fTimeOne", "1"}};
    still.Load();
    const ObjQuad rest = still.quad;
    for (int i = 0; i < 150; ++i) {
        still.Update(i);
        EXPECT_EQ(still.quad, rest) << i; // no moving corner
    }

    sObjLeaf noTime;
    noTime.quad = Box(100, 100, 50, 80);
    noTime.properties = {{"_fAltitudeMax", "0.5"},
                         {"_fVelMax", "0.2"},
                         {"_iLeft_up", "1"},
                         {"_iRight_up", "1"},
                         {"_fTimeOne", "0"}};
    noTime.Load();
    for (int i = 0; i < 50; ++i) {
        noTime.Update(i);
        EXPECT_EQ(noTime.quad, rest) << i; // a new burst every tick
    }

    sObjLeaf leaf;
    leaf.quad = Box(100, 100, 50, 80);
    // _iRight_up holds "x", which does not parse as an integer, so only the top-left corner,
    // indexes 0 and 1, may move.
    leaf.properties = {{"_fAltitudeMax", "0.5"}, {"_fVelMax", "0.2"}, {"_fCenterX", "125"},
                       {"_fCenterY", "180"},     {"_fTimeOne", "2"},  {"_iLeft_up", "1"},
                       {"_iRight_up", "x"}};
    leaf.Load();
    EXPECT_TRUE(leaf.moves[0]);
    EXPECT_FALSE(leaf.moves[1]); // not an integer
    bool moved = false;
    for (int i = 0; i < 100; ++i) {
        leaf.Update(i);
        moved = moved || leaf.quad[0] != rest[0] || leaf.quad[1] != rest[1];
        for (int c = 2; c < 8; ++c) {
            EXPECT_EQ(leaf.quad[size_t(c)], rest[size_t(c)]);
        }
        // The top-left corner keeps its distance from the pivot.
        const float d = std::hypot(leaf.quad[0] - 125.0f, leaf.quad[1] - 180.0f);
        // The rest corner (100, 100) sits at offset (-25, -80) from the pivot (125, 180), so a
        // pure rotation keeps it about 83.82 away.
        EXPECT_NEAR(d, std::hypot(25.0f, 80.0f), 1e-3f);
    }
    EXPECT_TRUE(moved);

    sObjLeaf flat; // a largest amplitude of 0 never divides by zero
    // Without _fAltitudeMax the largest amplitude is 0, so phaseStep must stay 0.
    flat.properties = {{"_fTimeOne", "1"}, {"_iLeft_up", "1"}};
    flat.Load();
    for (int i = 0; i < 10; ++i) {
        flat.Update(i);
    }
    EXPECT_EQ(flat.phaseStep, 0.0f);
}

TEST(ScrollTest, CloudAndWaterDriftByTheirVelocity) {
    sObjCloud cloud;
    cloud.properties = {{"_fXVel", "0.5"}, {"_fYVel", "0"}};
    cloud.Load();
    sObjWater water;
    water.properties = {{"_fXVel", "-0.25"}, {"_fYVel", "0.125"}};
    water.Load();
    for (int i = 0; i < 100; ++i) {
        cloud.Update(i);
        water.Update(i);
    }
    // After 100 ticks: 0.5 × 100 = 50, -0.25 × 100 = -25 and 0.125 × 100 = 12.5, all exactly
    // representable in binary floating point.
    EXPECT_FLOAT_EQ(cloud.offsetX, 50.0f);
    EXPECT_FLOAT_EQ(cloud.offsetY, 0.0f);
    EXPECT_FLOAT_EQ(water.offsetX, -25.0f);
    EXPECT_FLOAT_EQ(water.offsetY, 12.5f);
}

TEST(FindableTest, HitShapes) {
    MemoryImage image(4, 3);
    uint32_t* p = image.Pixels();
    for (int i = 0; i < 12; ++i) {
        p[i] = 0xFF336699u;
    }
    // The pixel at (x, y) is at index y * 4 + x; this one gets alpha 0.
    p[1 * 4 + 2] = 0x00FFFFFFu; // one transparent pixel at (2, 1)
    image.MarkPixelsChanged();
    // Coordinates are truncated to whole pixels, so (3.9, 2.9) falls in the last pixel, x = 4 or y
    // = 3 lie past the edge, negative x misses, and (2.5, 1.5) lands on the transparent pixel at
    // (2, 1).
    const std::tuple<float, float, bool> cases[] = {
        {0, 0, true},      {3.9f, 2.9f, true},  {4, 1, false},      {1, 3, false},
        {-0.5f, 1, false}, {2.5f, 1.5f, false}, {1.5f, 1.5f, true},
    };
    for (const auto& [x, y, hit] : cases) {
        EXPECT_EQ(PixelHit(&image, x, y), hit) << x << "," << y;
    }
    EXPECT_FALSE(PixelHit(nullptr, 0, 0));

    const ObjQuad q = Box(0, 0, 10, 10);
    // Points on the edges count as inside. The reversed quad lists the same corners
    // counter-clockwise and contains nothing, so QuadContains depends on the corner order.
    EXPECT_TRUE(QuadContains(q, 10, 10));
    EXPECT_TRUE(QuadContains(q, 5, 0));
    EXPECT_FALSE(QuadContains(q, 5, -0.1f));
    const ObjQuad reversed = {0, 0, 0, 10, 10, 10, 10, 0};
    EXPECT_FALSE(QuadContains(reversed, 5, 5));

    const std::pair<const char*, bool> vertex[] = {
        {"0", false}, {"1", true}, {"no", true}, {"", true}};
    for (const auto& [value, shape] : vertex) {
        sObjGameSprite s;
        s.properties = {{"_iGroup", "3"}, {"_iVertex", value}, {"_colObj", "16711680"}};
        s.Load();
        EXPECT_EQ(s.vertexShape, shape) << value;
        EXPECT_EQ(s.group, 3);
        EXPECT_EQ(s.colour, (RGB{0, 0, 255}));
    }
}

} // namespace
