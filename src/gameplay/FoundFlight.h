#pragma once

#include "gameplay/Countdown.h"
#include "graphics/Geometry.h"
#include "scene/sObjSprite.h"

#include <array>

namespace Tovo {

// A copy of a found object that pulses twice where it was found, then spins
// towards a spot of the top panel leaving sparkles, bursts on arrival, fades
// and reports the arrival to the running level. The level owns a fixed set
// of them and reuses each one.
class FoundFlight : public sObjSprite {
public:
    enum State { Free = 0, Pulsing = 1, Flying = 2 };

    // The flight copies the source's object and sprite members; it holds no
    // image of its own, so it never releases one.
    void ReleaseImage() override {}

    // Starts from the source's place towards `target`.
    void Start(const sObjSprite& source, Vec2 target);
    // One game tick while the flight is in use.
    void Update(int updateCount) override;
    // The level moves the target while a list line slides.
    void SetTarget(Vec2 point) { target = point; }
    bool InUse() const { return state != Free; }

    ObjQuad startQuad{};
    ObjQuad grownQuad{};
    std::array<Vec2, 4> sparkles{};
    Vec2 target;
    int32_t state = Free;
    // Half-pulses done while pulsing; 1 once the arrival burst has started.
    int32_t counter = 0;
    Countdown pulse;
    bool shrinking = false;
    float arrived = 0.0f;
    // The object the flight was started from (never dereferenced).
    const sObj* source = nullptr;

private:
    void Pulse();
    void Fly();
};

} // namespace Tovo
