/*
 * Animates a copy of a found object in two phases driven by one countdown. Start copies the source
 * sprite, records its quad and a copy scaled by 1.5 about its centre, and enters Pulsing. Each
 * Update ticks the countdown and either blends the quad between the two shapes or, once Flying,
 * spins the quad and sparkle offsets while stepping towards the target. After the arrival burst
 * the same countdown drives the fade, and its end frees the flight and asks the current game to
 * remove the source entry.
 */
#include "gameplay/FoundFlight.h"

#include "gameplay/CGame.h"
#include "gameplay/LevelScreen.h"

namespace Tovo {

namespace {

constexpr float kPulseSeconds = 0.3f;
constexpr float kFadeSeconds = 0.5f;
constexpr float kGrowth = 1.5f;
constexpr float kSpin = 0.1f;
constexpr float kSpeed = 5.0f;
constexpr float kArrivalDistance = 3.0f;

} // namespace

void FoundFlight::Start(const sObjSprite& from, Vec2 to) {
    state = Pulsing;
    pulse = Countdown(kPulseSeconds, kPulseSeconds, 0.01f);
    counter = 0;
    shrinking = false;
    target = to;
    arrived = 0.0f;

    // Copies the source's object and sprite members into this flight, so it starts with the same
    // place and look; `source` keeps only the address, for the removal call.
    static_cast<sObjSprite&>(*this) = from;
    source = &from;

    startQuad = quad;
    Transform2D grow;
    grow.Identity();
    grow.SetScale(kGrowth, kGrowth);
    grow.SetTranslation(cx, cy);
    for (size_t i = 0; i < 4; ++i) {
        // Each corner is taken relative to the centre before scaling, then translated back, so the
        // shape grows about its own centre.
        const Vec2 p = grow.Apply(Vec2(quad[i * 2] - cx, quad[i * 2 + 1] - cy));
        grownQuad[i * 2] = p.x;
        grownQuad[i * 2 + 1] = p.y;
    }
    sparkles = {Vec2(-10, -10), Vec2(10, -10), Vec2(10, 10), Vec2(-10, 10)};
}

void FoundFlight::Update(int) {
    if (state == Free) {
        return;
    }
    pulse.Tick();
    if (state == Pulsing) {
        Pulse();
    } else {
        Fly();
    }
}

void FoundFlight::Pulse() {
    // t goes from 0 to 1 as the countdown runs down; while shrinking it is mirrored, so the quad
    // returns to startQuad.
    float t = 1.0f - pulse.remaining / pulse.duration;
    if (shrinking) {
        t = 1.0f - t;
    }
    for (size_t i = 0; i < quad.size(); ++i) {
        quad[i] = startQuad[i] + (grownQuad[i] - startQuad[i]) * t;
    }
    if (pulse.Running()) {
        return;
    }
    pulse.Restart();
    // With counter 0 grow, 1 shrink, 2 grow and 3 shrink, the fourth expiry ends two full pulses
    // and starts the flight.
    if (counter == 3) {
        state = Flying;
        arrived = 0.0f;
        counter = 0;
    } else {
        ++counter;
        shrinking = !shrinking;
    }
}

void FoundFlight::Fly() {
    Transform2D spin;
    spin.Identity();
    spin.SetRotation(kSpin);
    for (size_t i = 0; i < 4; ++i) {
        const Vec2 p = spin.Apply(Vec2(quad[i * 2] - cx, quad[i * 2 + 1] - cy));
        quad[i * 2] = p.x + cx;
        quad[i * 2 + 1] = p.y + cy;
    }
    spin.ApplyAll(sparkles.data(), int(sparkles.size()));

    Vec2 d(cx - target.x, cy - target.y);
    // The countdown restarted when flying began must expire first, so the flight moves for at
    // least 0.3 s before arrival counts.
    if (d.Length() <= kArrivalDistance && !pulse.Running()) {
        if (counter != 0) {
            arrived = 1.0f;
        } else {
            pulse = Countdown(kFadeSeconds, kFadeSeconds, 0.01f);
            LevelScreen::SpawnEffect("fw1", target.x, target.y);
            counter = 1;
        }
    } else if (counter == 0) {
        for (size_t i : {0u, 1u, 3u, 2u}) {
            LevelScreen::SpawnEffect("magicwand", cx + sparkles[i].x, cy + sparkles[i].y);
        }
    }

    d.SetLength(kSpeed);
    for (size_t i = 0; i < 4; ++i) {
        quad[i * 2] -= d.x;
        quad[i * 2 + 1] -= d.y;
    }
    UpdateCentre();
    if (counter != 0) {
        // Fades 255 to 0 over the 0.5 s countdown; with 0.25 s left alpha is 127.
        alpha = int32_t(255.0f * pulse.remaining / pulse.duration);
    }
    if (arrived >= 1.0f) {
        // The entry of the object that flew goes, not the first of its name:
        // two objects of a level may share one.
        const sObj* found = source;
        state = Free;
        source = nullptr;
        if (CurrentGame != nullptr) {
            CurrentGame->RemoveFoundObject(found);
        }
    }
}

} // namespace Tovo
