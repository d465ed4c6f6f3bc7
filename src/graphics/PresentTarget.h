#pragma once

#include "graphics/Types.h"

#include <cstdint>

namespace Tovo {

// Where the display shows its finished frames (a window, or nothing in
// headless runs). Implemented by the platform layer.
class PresentTarget {
public:
    virtual ~PresentTarget() = default;
    // Shows the `dirty` part of a frame of 0xAARRGGBB pixels (alpha is to be
    // ignored). Returns false when the target lost its surfaces.
    virtual bool Present(const uint32_t* pixels, int width, int height, int pitchInPixels,
                         const Rect& dirty) = 0;
};

} // namespace Tovo
