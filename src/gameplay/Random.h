#pragma once

#include <cstdint>

namespace Tovo {

// The game's shared random generator: one 32-bit state used by the scene
// objects and the gameplay. Seeded at start-up.
void SeedRandom(uint32_t seed);
uint32_t RandomState();

// Uniform-ish integer in 0..n-1 from the next state; n <= 0 gives 0 without
// advancing the state.
int RandomInt(int n);

// Value between a and b in steps of 1/10000 from the next state; a when the
// range is narrower than one step.
float RandomFloat(float a, float b);

} // namespace Tovo
