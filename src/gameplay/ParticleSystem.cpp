/*
 * Runs the pooled particles. An emitter calls EmitParticle, which takes the lowest free slot of
 * the fixed particle array, copies in the emitter's definition, and pushes the slot at the head of
 * an intrusive doubly linked live list. Tick advances every live particle, restarting its life
 * while repeats remain and unlinking it when they run out, then ticks each active emitter. Draw
 * walks the same list and picks blend, tint and transform from each particle's state flags. A slot
 * is free exactly when its in-use bit is clear, and firstFreeParticle is a lower bound on the
 * first free slot, pulled back down by Unlink.
 */
#include "gameplay/ParticleSystem.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>

namespace Tovo {

namespace {

Keyframe Interpolate(const Keyframe& a, const Keyframe& b, float f) {
    // Linear blend of every channel: f 0 gives a, f 1 gives b.
    auto mix = [f](float x, float y) { return x + (y - x) * f; };
    return Keyframe{mix(a.scale, b.scale), mix(a.angle, b.angle), mix(a.red, b.red),
                    mix(a.green, b.green), mix(a.blue, b.blue),   mix(a.alpha, b.alpha)};
}

// A keyframe channel as a drawing colour channel.
int32_t ColorChannel(float value) {
    // Written as !(value > 0) so NaN maps to 0 as well as negatives. Other values are truncated,
    // e.g. 127.9 gives 127 and 300 gives 255.
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? 255 : int32_t(value);
}

} // namespace

Keyframe Particle::CurrentKeyframe() const {
    // A life of 0 counts as over (t = 1) instead of dividing by zero.
    const float t = 1.0f - life.Left();
    // The middle position is a fraction of the life; values outside 0..1
    // would extrapolate, so they are held at the ends.
    const float m = std::clamp(middlePosition, 0.0f, 1.0f);
    // Example: with middlePosition 0.25, t 0.1 blends start to middle at f 0.4, and t 0.625 blends
    // middle to end at (0.625 − 0.25) / 0.75 = 0.5.
    if (t < m) {
        return Interpolate(keyframes[0], keyframes[1], t / m);
    }
    // A middle keyframe at the very end leaves no time for the last segment:
    // the particle then shows its end keyframe.
    const float f = m < 1.0f ? std::min((t - m) / (1.0f - m), 1.0f) : 1.0f;
    return Interpolate(keyframes[1], keyframes[2], f);
}

void ParticleSystem::Init(int particleCount, int emitterCount) {
    // Negative sizes count as zero.
    particleCount = std::max(particleCount, 0);
    emitterCount = std::max(emitterCount, 0);
    // The same sizes return early, leaving live particles and emitters running.
    if (size_t(particleCount) == particles.size() && size_t(emitterCount) == emitters.size()) {
        return;
    }
    // The arrays are refilled with fresh particles and emitters, so the live list, its count and
    // the free-slot bound start over.
    head = nullptr;
    liveCount = 0;
    firstFreeParticle = 0;
    particles.assign(size_t(particleCount), Particle{});
    emitters.assign(size_t(emitterCount), CEmmiter{});
}

CEmmiter* ParticleSystem::FreeEmitter() {
    // Linear scan in pool order. The pointer goes into the emitters vector and stays valid until
    // Init rebuilds the pools.
    for (CEmmiter& emitter : emitters) {
        if (!emitter.active) {
            return &emitter;
        }
    }
    return nullptr;
}

bool ParticleSystem::EmitParticle(const CEmmiter& emitter) {
    // Scans only from the bound, which never passes a free slot, so the lowest free index is
    // always the one reused.
    while (firstFreeParticle < particles.size() && particles[firstFreeParticle].InUse()) {
        ++firstFreeParticle;
    }
    if (firstFreeParticle >= particles.size()) {
        return false;
    }
    // The post-increment keeps the index a lower bound, since this slot is busy from here on.
    Particle& p = particles[firstFreeParticle++];
    const EmitterDefinition& d = emitter.definition;
    // The in-use bit is set even when the definition lacks it: a particle in
    // the live list must never look free.
    p.state = d.flags | ParticleInUse;
    p.texture = emitter.texture;
    p.repeatsLeft = d.repeats;
    p.life = Countdown(d.particleLife, d.particleLife, 0.01f);
    p.acceleration = Vec2(d.accelerationX, d.accelerationY);
    p.angle = 0.0f;
    p.extra = d.particleExtra;
    p.velocityFactor = d.velocityFactor;
    p.middlePosition = d.middlePosition;
    p.keyframes[0] = d.start;
    p.keyframes[1] = d.middle;
    p.keyframes[2] = d.end;
    // Velocity is sampled before position, one shape each. With the inward or outward flag, only
    // the sampled velocity's length is kept.
    p.velocity = emitter.velocityShape.Sample();
    p.position = emitter.spawnShape.Sample();
    if (d.flags & (ParticleVelocityInward | ParticleVelocityOutward)) {
        const float speed = p.velocity.Length();
        // Inward points from the particle to the spawn point, outward the other way; inward wins
        // when both flags are set. Example: spawn (0,0), particle at (3,4), speed 2, outward gives
        // velocity (1.2,1.6).
        Vec2 direction = (d.flags & ParticleVelocityInward) ? emitter.spawnPoint - p.position
                                                            : p.position - emitter.spawnPoint;
        direction.SetLength(speed);
        p.velocity = direction;
    }
    p.previous = nullptr;
    // Pushed at the head, so the list runs newest first.
    p.next = head;
    if (head) {
        head->previous = &p;
    }
    head = &p;
    ++liveCount;
    return true;
}

void ParticleSystem::Unlink(Particle& p) {
    if (p.previous) {
        p.previous->next = p.next;
    } else {
        head = p.next;
    }
    if (p.next) {
        p.next->previous = p.previous;
    }
    p.previous = p.next = nullptr;
    // Clearing state drops the in-use bit, which is what makes the slot free again for
    // EmitParticle.
    p.state = 0;
    --liveCount;
    // The slot index comes from the particle's address in the array. Example: with the bound at
    // 10, freeing slot 3 moves the bound to 3.
    firstFreeParticle = std::min(firstFreeParticle, size_t(&p - particles.data()));
}

void ParticleSystem::Tick() {
    for (Particle* p = head; p;) {
        // next is read before Unlink clears p's links, so the walk survives p's removal.
        Particle* next = p->next;
        if (!p->life.Running()) {
            // A finished particle with repeats left restarts its life in place, keeping its
            // velocity, and does not move on that tick.
            if (p->repeatsLeft > 0) {
                --p->repeatsLeft;
                p->life.Restart();
            } else {
                Unlink(*p);
            }
        } else {
            // Position advances by the old velocity; then velocity is damped and accelerated.
            // Example: velocity (2,0), factor 0.5 and acceleration (0,1) move it 2 right and give
            // next velocity (1,1).
            p->life.Tick();
            p->position = p->position + p->velocity;
            p->velocity = p->velocity * p->velocityFactor + p->acceleration;
        }
        p = next;
    }
    // Emitters tick after the particles, so particles emitted now first move on the next Tick.
    for (CEmmiter& emitter : emitters) {
        if (emitter.active) {
            emitter.Tick(*this);
        }
    }
}

void ParticleSystem::Draw(Graphics& g) const {
    for (const Particle* p = head; p; p = p->next) {
        // A particle without a texture stays live and keeps ticking, but is not drawn.
        if (!p->texture) {
            continue;
        }
        const Keyframe k = p->CurrentKeyframe();
        g.SetBlendMode((p->state & ParticleAdditive) ? BlendAdditive : BlendNormal);
        if (p->state & ParticleTint) {
            g.SetTintImages(true);
            g.SetCurrentColor(Color(ColorChannel(k.red), ColorChannel(k.green),
                                    ColorChannel(k.blue), ColorChannel(k.alpha)));
        } else {
            g.SetTintImages(false);
        }
        if (!(p->state & (ParticleRotate | ParticleScale))) {
            // Plain particles are centred on their position using integer halves, e.g. width 15
            // gives an offset of 7.
            g.PutImageCellSubpixel(p->texture, p->position.x - float(p->texture->width / 2),
                                   p->position.y - float(p->texture->height / 2), 0, 0, false);
        } else {
            // The angle is the particle's own, set to 0 at emission, plus the keyframe's.
            ImageTransform transform;
            transform.Reset();
            if (p->state & ParticleScale) {
                transform.Scale(k.scale, k.scale);
            }
            if (p->state & ParticleRotate) {
                transform.Rotate(p->angle + k.angle);
            }
            g.PutImageCellTransformed(p->texture, p->position.x, p->position.y, 0, 0, transform);
        }
    }
    // Resets blend and tint so later drawing does not inherit the last particle's settings.
    g.SetBlendMode(BlendNormal);
    g.SetTintImages(false);
}

void ParticleSystem::KillAll() {
    // Unlink advances head on each pass, so this loop empties the list.
    while (head) {
        Unlink(*head);
    }
    for (CEmmiter& emitter : emitters) {
        if (emitter.active) {
            emitter.Kill();
        }
    }
}

void ParticleSystem::Clear() {
    // Release runs on every emitter, active or not, after KillAll.
    KillAll();
    for (CEmmiter& emitter : emitters) {
        emitter.Release();
    }
}

int ParticleSystem::ActiveEmitterCount() const {
    return int(std::count_if(emitters.begin(), emitters.end(),
                             [](const CEmmiter& e) { return e.active; }));
}

ParticleSystem& TheParticleSystem() {
    static ParticleSystem system;
    return system;
}

} // namespace Tovo
