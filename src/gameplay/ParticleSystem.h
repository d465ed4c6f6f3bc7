#pragma once

#include "gameplay/CEmmiter.h"
#include "gameplay/Countdown.h"
#include "gameplay/EffectFile.h"
#include "graphics/Geometry.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Tovo {

class Graphics;
class Image;

// A particle of the pool. The fields of its definition that drawing and
// ticking need are copied in, so a particle never points into an effect or
// an emitter that may change while it lives.
struct Particle {
    uint32_t state = 0; // bit 0 in use, the rest the definition's flags
    Vec2 position;
    Vec2 velocity;
    Vec2 acceleration;
    float angle = 0.0f;
    std::array<float, 3> extra{};
    Countdown life;
    int32_t repeatsLeft = 0;
    float velocityFactor = 1.0f;
    float middlePosition = 0.0f;
    Keyframe keyframes[3];
    Image* texture = nullptr;
    Particle* previous = nullptr;
    Particle* next = nullptr;

    bool InUse() const { return (state & ParticleInUse) != 0; }
    // The keyframe at the particle's current moment of life.
    Keyframe CurrentKeyframe() const;
};

// The fixed pools of particles and emitters every effect draws from, and the
// list of live particles (newest first). Pools are allocated once by Init;
// spawning, emitting, ticking and drawing allocate nothing.
class ParticleSystem {
public:
    static constexpr int kGameParticles = 4000;
    static constexpr int kGameEmitters = 300;

    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Builds the pools. A second call with the same sizes keeps them (and
    // their contents); other sizes empty the system and rebuild them.
    void Init(int particles, int emitters);
    bool Initialised() const { return !particles.empty(); }

    // One game update: live particles first, then every active emitter in
    // pool order.
    void Tick();
    // Draws the live particles, newest first.
    void Draw(Graphics& graphics) const;
    // Frees every live particle and ends the life of every active emitter.
    void KillAll();
    // KillAll, and frees every emitter at once, delayed ones included.
    void Clear();

    // The first free emitter of the pool, or null.
    CEmmiter* FreeEmitter();
    // Starts a particle of `emitter` in the first free slot; false when the
    // pool is full.
    bool EmitParticle(const CEmmiter& emitter);

    int LiveParticleCount() const { return liveCount; }
    int ActiveEmitterCount() const;
    int ParticleCapacity() const { return int(particles.size()); }
    int EmitterCapacity() const { return int(emitters.size()); }
    const Particle* FirstLive() const { return head; }
    const std::vector<CEmmiter>& Emitters() const { return emitters; }

private:
    void Unlink(Particle& particle);

    std::vector<Particle> particles;
    // No slot below this index is free; keeps the search for the first free
    // slot from rescanning the busy front of the pool on every emission.
    size_t firstFreeParticle = 0;
    std::vector<CEmmiter> emitters;
    Particle* head = nullptr;
    int liveCount = 0;
};

// The process-wide particle system the screens tick and draw.
ParticleSystem& TheParticleSystem();

} // namespace Tovo
