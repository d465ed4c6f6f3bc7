/*
 * Provides helpers for scene objects: handing a parent's hot slot to a child, finding objects and
 * property values by name, and geometry on the eight-float corner quad. The searches are linear
 * and return the first match.
 */
#include "scene/sObj.h"

namespace Tovo {

bool sObj::TakeHot() {
    // A root object has no parent slot to set, so it reports false.
    if (parent == nullptr) {
        return false;
    }
    parent->hot = this;
    return true;
}

bool sObj::PassHotTo(sObj* other) {
    // Only a sibling under the same parent can receive the hot slot.
    if (other == nullptr || other->parent != parent) {
        return false;
    }
    return other->TakeHot();
}

void QuadCentre(const ObjQuad& q, float& cx, float& cy) {
    // Averages the midpoints of the top edge (corners 0 and 1) and the bottom edge (corners 3 and
    // 2). A square from 0 to 2 gives a centre of 1, 1.
    const float topX = q[0] + (q[2] - q[0]) * 0.5f;
    const float bottomX = q[6] + (q[4] - q[6]) * 0.5f;
    cx = topX + (bottomX - topX) * 0.5f;
    const float topY = q[1] + (q[3] - q[1]) * 0.5f;
    const float bottomY = q[7] + (q[5] - q[7]) * 0.5f;
    cy = topY + (bottomY - topY) * 0.5f;
}

void sObj::UpdateCentre() {
    QuadCentre(quad, cx, cy);
}

sObj* FindObject(const Scene& scene, std::string_view name) {
    for (const auto& object : scene) {
        if (object && object->name == name) {
            return object.get();
        }
    }
    return nullptr;
}

std::string GetProperty(const sObj& object, std::string_view key) {
    for (const Property& p : object.properties) {
        if (p.key == key) {
            return p.value;
        }
    }
    return {};
}

bool PointInQuad(const ObjQuad& q, float px, float py) {
    // The point must lie on the non-negative side of all four edges, with edges included. The
    // result therefore depends on the winding of the corners.
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        const float xi = q[size_t(i) * 2], yi = q[size_t(i) * 2 + 1];
        const float xj = q[size_t(j) * 2], yj = q[size_t(j) * 2 + 1];
        const float side = (xj - xi) * (py - yi) - (yj - yi) * (px - xi);
        if (side < 0.0f) {
            return false;
        }
    }
    return true;
}

} // namespace Tovo
