// The particle system with its pool full: 4000 particles ticked and drawn.
#include "gameplay/ParticleEffect.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Tovo;

struct FullSystem {
    // The texture is 16 x 16 white at alpha 0x80.
    FullSystem(uint32_t flags) : texture(16, 16), canvas(800, 600) {
        std::fill(texture.Pixels(), texture.Pixels() + 256, 0x80FFFFFFu);
        texture.MarkPixelsChanged();
        // A fixed seed makes every run spawn the same particles.
        SeedRandom(1);
        // Sized with the game's own particle and emitter limits.
        system.Init(ParticleSystem::kGameParticles, ParticleSystem::kGameEmitters);
        EmitterDefinition d;
        d.flags = ParticleInUse | flags;
        d.particleLife = 1000.0f;
        d.emitterLife = 1000.0f;
        // A high emission rate and lives of 1000 let the loop below emit everything up front.
        d.emissionRate = 100000;
        d.middlePosition = 0.5f;
        d.spawnShape.kind = ShapeParallelogram;
        d.spawnShape.values = {0, 0, 0, 0, 780, 0, 0, 580};
        d.velocityShape.kind = ShapeRing;
        d.velocityShape.values[8] = 0.5f;
        d.velocityShape.values[9] = 0.1f;
        emitter.Start(d, &texture, Vec2(10, 10));
        // Emits until EmitParticle reports false, so the pool is as full as it gets before any
        // timing starts.
        while (system.EmitParticle(emitter)) {
        }
    }
    MemoryImage texture;
    MemoryImage canvas;
    ParticleSystem system;
    CEmmiter emitter;
};

void BM_ParticleTick(benchmark::State& state) {
    FullSystem full(0);
    for (auto _ : state) {
        full.system.Tick();
        benchmark::DoNotOptimize(full.system.FirstLive());
    }
    // Items are the live count at the end times the number of iterations.
    state.SetItemsProcessed(state.iterations() * full.system.LiveParticleCount());
}
BENCHMARK(BM_ParticleTick);

void BM_ParticleDraw(benchmark::State& state) {
    // Indexed by the benchmark argument 0 to 2, described below the function.
    const uint32_t flags[] = {0, ParticleAdditive | ParticleTint,
                              ParticleAdditive | ParticleTint | ParticleScale | ParticleRotate};
    FullSystem full(flags[state.range(0)]);
    Graphics g(&full.canvas);
    for (auto _ : state) {
        // The canvas is never cleared, so every iteration draws over the previous ones.
        full.system.Draw(g);
    }
    state.SetItemsProcessed(state.iterations() * full.system.LiveParticleCount());
}
// 0: plain, 1: additive and tinted, 2: additive, tinted, scaled and rotated.
BENCHMARK(BM_ParticleDraw)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
