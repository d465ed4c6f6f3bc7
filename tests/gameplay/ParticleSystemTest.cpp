// Particle pools, emission, particle lives, keyframes and drawing.
#include "gameplay/ParticleSystem.h"
#include "gameplay/ParticleEffect.h"
#include "gameplay/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace Tovo {
namespace {

// A definition that emits from a point with a fixed velocity.
EmitterDefinition PointEmitter(int rate, float emitterLife, float particleLife) {
    // Only the in-use flag is set; shapes and keyframes keep their defaults unless a test changes
    // them.
    EmitterDefinition d;
    d.flags = ParticleInUse;
    d.emissionRate = rate;
    d.emitterLife = emitterLife;
    d.particleLife = particleLife;
    d.SetTexturePath("data\\effect\\dot.png");
    return d;
}

// A solid white square texture.
std::unique_ptr<MemoryImage> Square(int size) {
    auto image = std::make_unique<MemoryImage>(size, size);
    uint32_t* p = image->Pixels();
    // Opaque white, so any tint or blend shows plainly on the canvas.
    std::fill(p, p + size * size, 0xFFFFFFFFu);
    image->MarkPixelsChanged();
    return image;
}

// Effects in these tests find every texture key in one square.
class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the shape samples and emission counts repeat from run to run.
        SeedRandom(12345);
        // The key "missing" yields null so a test can make one texture lookup fail; the lambda
        // captures this, so TearDown removes it.
        ParticleEffect::SetTextureSource({[this](std::string_view key) -> Image* {
                                              return key == "missing" ? nullptr : texture.get();
                                          },
                                          [](std::string_view) {}});
        system.Init(ParticleSystem::kGameParticles, ParticleSystem::kGameEmitters);
    }
    void TearDown() override {
        effect.Clear();
        ParticleEffect::SetTextureSource({});
    }

    // The net change over one tick; it equals the particles emitted only while none die in that
    // tick, which long lives here ensure.
    int EmittedOnTick() {
        const int before = system.LiveParticleCount();
        system.Tick();
        return system.LiveParticleCount() - before;
    }

    std::unique_ptr<MemoryImage> texture = Square(4);
    ParticleSystem system;
    ParticleEffect effect;
};

TEST_F(ParticleSystemTest, FractionalRateEmitsHalfTheWholeUnitsEachTick) {
    effect.SetDefinitions({PointEmitter(150, 10.0f, 10.0f)});
    effect.Spawn(Vec2(10, 10), system);
    std::vector<int> emitted;
    for (int i = 0; i < 9; ++i) {
        emitted.push_back(EmittedOnTick());
    }
    // The first tick emits nothing; from the fifth, counts alternate 2 and 1, an average of 1.5 a
    // tick with the fraction carried over.
    EXPECT_EQ(emitted, (std::vector<int>{0, 1, 1, 1, 2, 1, 2, 1, 2}));
}

TEST_F(ParticleSystemTest, EmitterWaitsForItsDelayAndStopsAfterItsLife) {
    EmitterDefinition d = PointEmitter(100, 0.05f, 10.0f);
    // The emitter waits 0.03 and then emits for 0.05.
    d.startDelay = 0.03f;
    effect.SetDefinitions({d});
    effect.Spawn(Vec2(0, 0), system);
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        total += EmittedOnTick();
    }
    EXPECT_EQ(total, 0) << "nothing during the delay";
    for (int i = 0; i < 20; ++i) {
        total += EmittedOnTick();
    }
    EXPECT_GT(total, 0);
    // At rate 100 over a life of 0.05 at most 100 × 0.05 = 5 particles can come out.
    EXPECT_LE(total, 5);
    // Once its life is over the emitter slot is released.
    EXPECT_EQ(system.ActiveEmitterCount(), 0);
}

TEST_F(ParticleSystemTest, RepeatsContinueTheSameCourse) {
    // Count the updates a particle lives and how far it moves, once with no
    // repeats and once with two.
    auto run = [this](int repeats, int& ticks, float& x) {
        // Rate 0 keeps the emitter itself silent; the one particle comes from EmitParticle alone.
        EmitterDefinition d = PointEmitter(0, 1.0f, 0.1f);
        d.repeats = repeats;
        d.velocityShape.kind = ShapePoint;
        d.velocityShape.values = {1.0f, 0.5f};
        CEmmiter emitter;
        emitter.Start(d, texture.get(), Vec2(0, 0));
        ASSERT_TRUE(system.EmitParticle(emitter));
        ticks = 0;
        while (system.LiveParticleCount() > 0 && ticks < 1000) {
            // Sampled before the tick that may end the particle, so the last value is its final
            // live position.
            x = system.FirstLive()->position.x;
            system.Tick();
            ++ticks;
        }
    };
    int once = 0, thrice = 0;
    float xOnce = 0, xThrice = 0;
    run(0, once, xOnce);
    run(2, thrice, xThrice);
    // With two repeats the particle lives three courses and keeps moving instead of restarting, so
    // both its ticks and its distance triple.
    EXPECT_EQ(thrice, 3 * once);
    EXPECT_FLOAT_EQ(xThrice, 3 * xOnce);
}

TEST_F(ParticleSystemTest, KeyframeAtEveryMomentOfLife) {
    // Start scale 1, middle 3, end 5: the scale tells which segment is used.
    struct Case {
        float middle;
        float life;
        float remaining;
        float scale;
    } cases[] = {
        {0.5f, 1.0f, 1.0f, 1.0f},                            // birth: start keyframe
        {0.5f, 1.0f, 0.75f, 2.0f},                           // halfway to the middle
        {0.5f, 1.0f, 0.25f, 4.0f},                           // halfway from middle to end
        {0.0f, 1.0f, 1.0f, 3.0f},                            // middle at 0: start never shown
        {0.0f, 1.0f, 0.5f, 4.0f},  {1.0f, 1.0f, 0.5f, 2.0f}, // middle at the end of life
        {1.0f, 1.0f, 0.0f, 5.0f},                            // ... reached without dividing by zero
        {0.5f, 0.0f, 0.0f, 5.0f},                            // a life of 0 is over
        {1.5f, 1.0f, 0.0f, 5.0f},  // middle beyond the life is held at its end
        {-1.0f, 1.0f, 1.0f, 3.0f}, // and before it at its start
    };
    for (const Case& c : cases) {
        // Elapsed fraction is (life − remaining) / life; for the second case 0.25 of the way to a
        // middle at 0.5 gives 1 + (3 − 1) × 0.5 = 2, and for the third 0.75 gives 3 + (5 − 3) ×
        // 0.5 = 4.
        Particle p;
        p.middlePosition = c.middle;
        p.life = Countdown(c.life, c.remaining, 0.01f);
        p.keyframes[0].scale = 1.0f;
        p.keyframes[1].scale = 3.0f;
        p.keyframes[2].scale = 5.0f;
        EXPECT_FLOAT_EQ(p.CurrentKeyframe().scale, c.scale)
            << "middle " << c.middle << " life " << c.life << " remaining " << c.remaining;
    }
}

TEST_F(ParticleSystemTest, FullPoolsStopSpawningAndEmitting) {
    // Ten particle slots and two emitter slots, while the effect has three definitions.
    system.Init(10, 2);
    EmitterDefinition d = PointEmitter(10000, 1.0f, 10.0f);
    effect.SetDefinitions({d, d, d});
    effect.Spawn(Vec2(0, 0), system);
    EXPECT_EQ(system.ActiveEmitterCount(), 2) << "no free emitter ends the spawn";
    for (int i = 0; i < 20; ++i) {
        system.Tick();
    }
    // A rate of 10000 fills all ten slots and can go no higher.
    EXPECT_EQ(system.LiveParticleCount(), 10);
    for (const CEmmiter& e : system.Emitters()) {
        // Only the unspent fraction plus this tick's rate may be waiting.
        EXPECT_LT(e.accumulator, e.ratePerTick + 1.0f);
    }
}

TEST_F(ParticleSystemTest, DefinitionWithoutInUseFlagKeepsParticlesApart) {
    EmitterDefinition d = PointEmitter(0, 1.0f, 1.0f);
    // With no flags at all, each emitted particle must still report InUse and be a separate entry
    // in the live list.
    d.flags = 0;
    d.velocityShape.kind = ShapePoint;
    CEmmiter emitter;
    emitter.Start(d, texture.get(), Vec2(0, 0));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(system.EmitParticle(emitter));
    }
    std::set<const Particle*> seen;
    // Walks the live list through next until it ends in null.
    for (const Particle* p = system.FirstLive(); p; p = p->next) {
        EXPECT_TRUE(p->InUse());
        seen.insert(p);
    }
    EXPECT_EQ(seen.size(), 5u);
    for (int i = 0; i < 200; ++i) {
        system.Tick();
    }
    EXPECT_EQ(system.LiveParticleCount(), 0);
    EXPECT_EQ(system.FirstLive(), nullptr);
}

TEST_F(ParticleSystemTest, KillAllFreesParticlesAndStopsDelayedEmitters) {
    EmitterDefinition now = PointEmitter(1000, 1.0f, 5.0f);
    // The delayed copy has not started when KillAll runs and must not start afterwards.
    EmitterDefinition later = now;
    later.startDelay = 0.05f;
    effect.SetDefinitions({now, later});
    effect.Spawn(Vec2(0, 0), system);
    for (int i = 0; i < 3; ++i) {
        system.Tick();
    }
    ASSERT_GT(system.LiveParticleCount(), 0);
    system.KillAll();
    EXPECT_EQ(system.LiveParticleCount(), 0);
    for (int i = 0; i < 20; ++i) {
        system.Tick();
    }
    EXPECT_EQ(system.LiveParticleCount(), 0) << "the delayed emitter must not start";
    EXPECT_EQ(system.ActiveEmitterCount(), 0);
    // Every slot is free again.
    for (int i = 0; i < ParticleSystem::kGameParticles; ++i) {
        CEmmiter e;
        e.Start(now, texture.get(), Vec2(0, 0));
        ASSERT_TRUE(system.EmitParticle(e)) << i;
    }
}

TEST_F(ParticleSystemTest, ShapesSampleInsideThemselves) {
    // Builds a shape from a raw kind and its ten stored values.
    auto shape = [](int32_t kind, std::array<float, 10> v) {
        ShapeData d;
        d.kind = kind;
        d.values = v;
        return ParticleShape::FromData(d);
    };
    for (int i = 0; i < 200; ++i) {
        // A segment from (10, 20) to (30, 20): y is fixed and x lies between the ends.
        const Vec2 seg = shape(ShapeSegment, {10, 20, 30, 20}).Sample();
        EXPECT_FLOAT_EQ(seg.y, 20.0f);
        EXPECT_TRUE(seg.x >= 10.0f && seg.x <= 30.0f) << seg.x;
        // Corners given as (30, 5) and (10, 1), larger first, still bound the samples.
        const Vec2 box = shape(ShapeBox, {30, 5, 10, 1}).Sample();
        EXPECT_TRUE(box.x >= 10.0f && box.x <= 30.0f && box.y >= 1.0f && box.y <= 5.0f);
        const Vec2 par = shape(ShapeParallelogram, {0, 0, 0, 0, 10, 0, 0, 4}).Sample();
        EXPECT_TRUE(par.x >= 0.0f && par.x <= 10.0f && par.y >= 0.0f && par.y <= 4.0f);
        // The fast inverse square root sets lengths to within about 1%.
        const Vec2 circle = shape(ShapeRing, {100, 100, 0, 0, 0, 0, 0, 0, 8, 8}).Sample();
        EXPECT_NEAR((circle - Vec2(100, 100)).Length(), 8.0f, 0.1f);
        // Radii 9 and 3 put samples between 3 and 9 from the origin, with 0.1 of slack for the
        // approximation.
        const float r = (shape(ShapeRing, {0, 0, 0, 0, 0, 0, 0, 0, 9, 3}).Sample()).Length();
        EXPECT_TRUE(r > 2.9f && r < 9.1f) << r;
        // ShapeLoaded and an unknown kind such as 17 both sample the zero vector.
        EXPECT_EQ(shape(ShapeLoaded, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).Sample(), Vec2());
        EXPECT_EQ(shape(17, {1, 2}).Sample(), Vec2());
    }
}

TEST_F(ParticleSystemTest, VelocityPointsAwayFromOrTowardTheSpawnPoint) {
    for (uint32_t flag : {uint32_t(ParticleVelocityOutward), uint32_t(ParticleVelocityInward),
                          uint32_t(ParticleVelocityOutward | ParticleVelocityInward)}) {
        EmitterDefinition d = PointEmitter(0, 1.0f, 1.0f);
        d.flags |= flag;
        d.spawnShape.kind = ShapeRing;
        // Spawning on a ring of radius 20 around (50, 50) keeps the offset from the spawn point
        // nonzero, so it has a direction.
        d.spawnShape.values[8] = d.spawnShape.values[9] = 20.0f;
        d.velocityShape.kind = ShapePoint;
        d.velocityShape.values = {3.0f, 4.0f};
        CEmmiter emitter;
        emitter.Start(d, texture.get(), Vec2(50, 50));
        ASSERT_TRUE(system.EmitParticle(emitter));
        const Particle& p = *system.FirstLive();
        const Vec2 out = p.position - Vec2(50, 50);
        // The dot product of offset and velocity is positive outward and negative inward.
        const float along = out.x * p.velocity.x + out.y * p.velocity.y;
        // The (3, 4) velocity keeps its length of 5; only its direction is changed.
        EXPECT_NEAR(p.velocity.Length(), 5.0f, 0.05f);
        // Inward wins when both bits are set.
        if (flag & ParticleVelocityInward) {
            EXPECT_LT(along, 0.0f);
        } else {
            EXPECT_GT(along, 0.0f);
        }
        // Empties the pool so FirstLive is the new particle on the next pass.
        system.KillAll();
    }
}

// The second lookup returns null, so the third definition is not started even though its texture
// exists.
TEST_F(ParticleSystemTest, MissingTextureStopsTheSpawnAtThatEmitter) {
    EmitterDefinition withTexture = PointEmitter(100, 1.0f, 1.0f);
    EmitterDefinition without = withTexture;
    without.SetTexturePath("missing.png");
    effect.SetDefinitions({withTexture, without, withTexture});
    effect.Spawn(Vec2(0, 0), system);
    EXPECT_EQ(system.ActiveEmitterCount(), 1);
}

// The brightest pixel's position in a row or column range, for locating drawn
// particles.
struct Lit {
    // Number of non-black pixels and their bounding box; with none lit, the min stays at 1 << 20
    // and the max at -1.
    int count = 0;
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
};

Lit LitPixels(MemoryImage& image) {
    Lit lit;
    const uint32_t* p = image.Pixels();
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The mask drops alpha, so only a coloured pixel counts as lit.
            if ((p[y * image.width + x] & 0xFFFFFF) != 0) {
                ++lit.count;
                lit.minX = std::min(lit.minX, x);
                lit.maxX = std::max(lit.maxX, x);
                lit.minY = std::min(lit.minY, y);
                lit.maxY = std::max(lit.maxY, y);
            }
        }
    }
    return lit;
}

std::unique_ptr<MemoryImage> BlackCanvas(int w, int h) {
    auto canvas = std::make_unique<MemoryImage>(w, h);
    uint32_t* p = canvas->Pixels();
    // Opaque black, so any drawn colour changes a pixel's RGB.
    std::fill(p, p + w * h, 0xFF000000u);
    canvas->MarkPixelsChanged();
    return canvas;
}

TEST_F(ParticleSystemTest, DrawnParticlesLieAlongTheirPath) {
    // One particle a tick from (20, 30) moving right by 2 pixels a tick: after
    // 20 ticks the particles cover x = 20..58 on row 30, 4 pixels high.
    EmitterDefinition d = PointEmitter(100, 0.2f, 10.0f);
    d.velocityShape.kind = ShapePoint;
    d.velocityShape.values = {2.0f, 0.0f};
    effect.SetDefinitions({d});
    effect.Spawn(Vec2(20, 30), system);
    // At rate 100 with an emitter life of 0.2 this yields about twenty particles two pixels apart.
    for (int i = 0; i < 21; ++i) {
        system.Tick();
    }
    auto canvas = BlackCanvas(100, 60);
    Graphics g(canvas.get());
    system.Draw(g);
    const Lit lit = LitPixels(*canvas);
    EXPECT_GE(lit.minX, 17);
    EXPECT_LE(lit.minX, 22);
    EXPECT_GE(lit.maxX, 55);
    EXPECT_LE(lit.maxX, 61);
    EXPECT_GE(lit.minY, 27);
    EXPECT_LE(lit.maxY, 32);
    // Drawing leaves the graphics state at normal blending with tinting off.
    EXPECT_EQ(g.BlendMode(), BlendNormal);
    EXPECT_FALSE(g.TintImages());
}

TEST_F(ParticleSystemTest, TintScaleAndAdditiveDrawing) {
    struct Case {
        uint32_t flags;
        float scale;
        uint32_t background;
        int minSize, maxSize; // side of the lit square
        uint32_t blue;        // of its centre, which is red (tint) on top
    } cases[] = {
        {ParticleTint, 1.0f, 0xFF000000u, 4, 4, 0},
        {ParticleTint | ParticleScale | ParticleRotate, 3.0f, 0xFF000000u, 11, 14, 0},
        {ParticleTint | ParticleAdditive | ParticleRotate, 1.0f, 0xFF0000FFu, 4, 6, 0xFF},
    };
    // Scale 3 on a 4-pixel texture gives about 12 pixels, rotation widening it; additive drawing
    // over blue adds red and keeps blue at 0xFF.
    for (const Case& c : cases) {
        EmitterDefinition d = PointEmitter(100, 0.02f, 10.0f);
        d.flags |= c.flags;
        // All three keyframes are the same, so the look does not change over the particle's life.
        for (Keyframe* k : {&d.start, &d.middle, &d.end}) {
            *k = Keyframe{c.scale, 0.0f, 255.0f, 0.0f, 0.0f, 255.0f};
        }
        effect.SetDefinitions({d});
        effect.Spawn(Vec2(20, 20), system);
        system.Tick();
        system.Tick();
        ASSERT_EQ(system.LiveParticleCount(), 1);
        auto canvas = BlackCanvas(40, 40);
        // Each case repaints the canvas with its own background before drawing.
        std::fill(canvas->Pixels(), canvas->Pixels() + 1600, c.background);
        canvas->MarkPixelsChanged();
        Graphics g(canvas.get());
        system.Draw(g);
        const uint32_t* p = canvas->Pixels();
        int side = 0;
        for (int x = 0; x < 40; ++x) {
            // Counts the pixels of row 20 that differ from the background: the side of the square
            // drawn through its centre.
            side += p[20 * 40 + x] != c.background ? 1 : 0;
        }
        EXPECT_GE(side, c.minSize) << std::hex << c.flags;
        EXPECT_LE(side, c.maxSize) << std::hex << c.flags;
        const uint32_t centre = p[20 * 40 + 20];
        EXPECT_GE((centre >> 16) & 0xFF, 0xF0u) << std::hex << c.flags;
        EXPECT_EQ((centre >> 8) & 0xFF, 0u) << std::hex << c.flags;
        EXPECT_EQ(centre & 0xFF, c.blue) << std::hex << c.flags;
        // Empties the system so the next case starts with no particles.
        system.Clear();
    }
}

} // namespace
} // namespace Tovo
