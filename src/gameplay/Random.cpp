#include "gameplay/Random.h"

#include <cmath>
#include <limits>

namespace Tovo {

namespace {

uint32_t gRandomState = 0;

uint32_t NextState() {
    gRandomState = ((gRandomState * 123455u) >> 1) + 512344345u;
    return gRandomState;
}

} // namespace

void SeedRandom(uint32_t seed) {
    gRandomState = seed;
}

uint32_t RandomState() {
    return gRandomState;
}

int RandomInt(int n) {
    if (n <= 0) {
        return 0;
    }
    return int((NextState() % uint32_t(n)) & 0x7FFFFFFFu);
}

float RandomFloat(float a, float b) {
    const float range = (b - a) * 10000.0f;
    // A range that is not a number or beyond 32 bits is treated as empty.
    if (!(std::fabs(range) < 2147483648.0f)) {
        return a;
    }
    const int32_t e = int32_t(range);
    if (e == 0) {
        return a;
    }
    // A reversed range (b < a) gives values between b and a.
    const uint32_t span = e > 0 ? uint32_t(e) : uint32_t(-int64_t(e));
    const float offset = float((NextState() % span) & 0x7FFFFFFFu) / 10000.0f;
    return e > 0 ? a + offset : a - offset;
}

} // namespace Tovo
