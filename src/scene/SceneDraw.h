#pragma once

#include "graphics/Geometry.h"
#include "scene/sObj.h"

namespace Tovo {

// The drawing context's quad for an object's corners.
inline Quad ToQuad(const ObjQuad& q) {
    return Quad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
}

// Clamps a channel value to a byte for the drawing context.
inline uint8_t ChannelByte(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace Tovo
