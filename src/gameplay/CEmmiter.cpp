#include "gameplay/CEmmiter.h"

#include "gameplay/ParticleSystem.h"

#include <cmath>

namespace Tovo {

void CEmmiter::Start(const EmitterDefinition& from, Image* image, Vec2 point) {
    active = true;
    texture = image;
    definition = from;
    ratePerTick = float(from.emissionRate) / 100.0f;
    accumulator = 0.0f;
    life = Countdown(from.emitterLife, from.emitterLife, 0.01f);
    delay = Countdown(from.startDelay, from.startDelay, 0.01f);
    spawnPoint = point;
    spawnShape = ParticleShape::FromData(from.spawnShape);
    spawnShape.origin = point;
    velocityShape = ParticleShape::FromData(from.velocityShape);
}

void CEmmiter::Tick(ParticleSystem& system) {
    if (delay.Running()) {
        delay.Tick();
        return;
    }
    if (!life.Running()) {
        active = false;
        return;
    }
    life.Tick();
    // A tick emits about half of the whole units in the accumulator: the
    // bound is read again after every emission. When the pool is full the
    // loop stops and only the fraction is kept, so a backlog cannot grow.
    for (int i = 0; float(i) < std::trunc(accumulator); ++i) {
        if (!system.EmitParticle(*this)) {
            accumulator -= std::trunc(accumulator);
            break;
        }
        accumulator -= 1.0f;
    }
    accumulator += ratePerTick;
}

} // namespace Tovo
