#pragma once

#include "gameplay/Countdown.h"
#include "gameplay/EffectFile.h"
#include "gameplay/ParticleShape.h"
#include "graphics/Geometry.h"

namespace Tovo {

class Image;
class ParticleSystem;

// An emitter of the particle system's pool: while active it waits for its
// start delay, then emits particles at a fixed rate until its life is over.
class CEmmiter {
public:
    // Takes the emitter into use for one definition spawned at `point`.
    void Start(const EmitterDefinition& definition, Image* texture, Vec2 point);
    // One update: delay, life and emission (into `system`'s particle pool).
    void Tick(ParticleSystem& system);
    // Ends the emitter's life; one still in its start delay finishes the
    // delay first and then stops without emitting.
    void Kill() { life.remaining = 0.0f; }
    // Frees the slot at once.
    void Release() { active = false; }

    bool active = false;
    Image* texture = nullptr;
    EmitterDefinition definition;
    Countdown life;
    Countdown delay;
    float ratePerTick = 0.0f;
    float accumulator = 0.0f;
    Vec2 spawnPoint;
    ParticleShape spawnShape;
    ParticleShape velocityShape;
};

} // namespace Tovo
