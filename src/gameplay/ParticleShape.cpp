/*
 * Turns a stored shape's raw values into a ParticleShape and samples random points from it using
 * the shared random generator. FromData reads from data.values only the indices each kind uses.
 * Sample draws uniform values in 0..1 (three for a ring with two radii) and maps them into the
 * shape. Unknown kinds keep the defaults and sample the zero vector.
 */
#include "gameplay/ParticleShape.h"

#include "gameplay/Random.h"

#include <algorithm>

namespace Tovo {

ParticleShape ParticleShape::FromData(const ShapeData& data) {
    const auto& s = data.values;
    ParticleShape shape;
    shape.kind = data.kind;
    switch (data.kind) {
    case ShapePoint:
        shape.origin = Vec2(s[0], s[1]);
        break;
    case ShapeSegment:
        shape.origin = Vec2(s[0], s[1]);
        // Stores the delta so that sampling is origin + delta * r. Example: values 1,2,5,8 give
        // origin (1,2) and vectorA (4,6).
        shape.vectorA = Vec2(s[2] - s[0], s[3] - s[1]);
        break;
    case ShapeBox:
        // Corners are sorted so that origin is the low corner and vectorA the high corner, as a
        // position rather than a delta. Example: 5,1,2,4 give origin (2,1) and vectorA (5,4).
        shape.origin = Vec2(std::min(s[0], s[2]), std::min(s[1], s[3]));
        shape.vectorA = Vec2(std::max(s[0], s[2]), std::max(s[1], s[3]));
        break;
    case ShapeParallelogram:
        shape.origin = Vec2(s[0], s[1]);
        shape.vectorA = Vec2(s[4], s[5]);
        shape.vectorB = Vec2(s[6], s[7]);
        break;
    case ShapeRing:
        shape.origin = Vec2(s[0], s[1]);
        // Radii are taken in the stored order; Sample draws lengths between radiusB and radiusA.
        shape.radiusA = s[8];
        shape.radiusB = s[9];
        break;
    case ShapeLoaded:
        // Loaded with its radii and two values put in order and an angle
        // range of 0..6.28, but it samples no point.
        shape.radiusA = std::max(s[8], s[9]);
        shape.radiusB = std::min(s[8], s[9]);
        break;
    default:
        break;
    }
    return shape;
}

Vec2 ParticleShape::Sample() const {
    switch (kind) {
    case ShapePoint:
        return origin;
    case ShapeSegment:
        return origin + vectorA * RandomFloat(0.0f, 1.0f);
    case ShapeBox: {
        // The high corner stays where the file put it, also when the low
        // corner is moved to a spawn point.
        const float r1 = RandomFloat(0.0f, 1.0f);
        const float r2 = RandomFloat(0.0f, 1.0f);
        // Example: origin (2,1), vectorA (5,4), r1 0.5 and r2 0 give (3.5,1).
        return Vec2(origin.x + r1 * (vectorA.x - origin.x), origin.y + r2 * (vectorA.y - origin.y));
    }
    case ShapeParallelogram: {
        const float r1 = RandomFloat(0.0f, 1.0f);
        const float r2 = RandomFloat(0.0f, 1.0f);
        return origin + vectorA * r1 + vectorB * r2;
    }
    case ShapeRing: {
        const float r1 = RandomFloat(0.0f, 1.0f);
        const float r2 = RandomFloat(0.0f, 1.0f);
        Vec2 d(r1 - 0.5f, r2 - 0.5f);
        // Equal radii put every point on one circle. Otherwise the length is uniform between the
        // radii: radii 10 and 4 with r3 0.5 give length 4 + 6 × 0.5 = 7.
        if (radiusA == radiusB) {
            d.SetLength(radiusA);
        } else {
            d.SetLength(1.0f);
            const float r3 = RandomFloat(0.0f, 1.0f);
            d = d * (radiusB + (radiusA - radiusB) * r3);
        }
        // scale stretches the offset per axis before the centre is added; the default (1,1) leaves
        // it circular.
        return Vec2(d.x * scale.x, d.y * scale.y) + origin;
    }
    default:
        return Vec2();
    }
}

} // namespace Tovo
