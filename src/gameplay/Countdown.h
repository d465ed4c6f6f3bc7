#pragma once

#include <functional>

namespace Tovo {

// A timer counted down in fixed steps: at 100 updates per second and a step
// of 0.01, durations are seconds.
struct Countdown {
    float duration = 0.0f;
    float remaining = 0.0f;
    float step = 0.01f;

    Countdown() = default;
    Countdown(float d, float r, float s) : duration(d), remaining(r), step(s) {}

    // Subtracts one step, stopping at 0.
    void Tick() {
        remaining -= step;
        if (remaining < 0.0f) {
            remaining = 0.0f;
        }
    }
    bool Running() const { return remaining != 0.0f && duration != 0.0f; }
    void Restart() { remaining = duration; }
    // Sets a new duration and restarts.
    void Start(float d) {
        duration = d;
        remaining = d;
    }
    // Fraction of the duration left; 0 when the duration is 0.
    float Left() const { return duration != 0.0f ? remaining / duration : 0.0f; }
};

// A countdown that calls a bound operation once when it runs out.
struct CallbackCountdown : Countdown {
    std::function<void()> callback;

    void Tick() {
        if (!Running()) {
            return;
        }
        Countdown::Tick();
        if (remaining == 0.0f && callback) {
            callback();
        }
    }
};

} // namespace Tovo
