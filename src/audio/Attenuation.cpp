#include "audio/SoundManager.h"

#include <cmath>

namespace Tovo {

int LevelToAttenuation(double level) {
    const double x = 9.0 * level + 1.0;
    if (!(x > 0.0)) // also catches NaN
        return -10000;
    double a = std::trunc((std::log10(x) - 1.0) * 2333.0);
    if (a > 0.0)
        a = 0.0; // levels above 1 cannot amplify
    if (a < -2000.0)
        return -10000;
    return static_cast<int>(a);
}

} // namespace Tovo
