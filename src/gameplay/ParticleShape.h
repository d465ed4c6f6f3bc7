#pragma once

#include "gameplay/EffectFile.h"
#include "graphics/Geometry.h"

namespace Tovo {

// A spawn or velocity shape rearranged for sampling: the stored values are
// turned into an origin and the vectors each kind needs.
struct ParticleShape {
    int32_t kind = ShapePoint;
    Vec2 origin;  // point, segment start, box low corner, ring centre
    Vec2 vectorA; // segment delta, box high corner, parallelogram axis a
    Vec2 vectorB; // parallelogram axis b
    float radiusA = 0.0f;
    float radiusB = 0.0f;
    Vec2 scale{1.0f, 1.0f};

    static ParticleShape FromData(const ShapeData& data);
    // A random point of the shape (shared random generator).
    Vec2 Sample() const;
};

} // namespace Tovo
