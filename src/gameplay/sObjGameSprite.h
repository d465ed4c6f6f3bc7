#pragma once

#include "scene/sObjSprite.h"

namespace Tovo {

struct Vec2;

// A findable object of a hidden-object level: a sprite with a display name,
// a group, and either a pixel or a corner-quad hit shape.
class sObjGameSprite : public sObjSprite {
public:
    ~sObjGameSprite() override = default;

    void Load() override;

    // Whether a screen point hits the object: inside the corner quad for a
    // vertex shape (hidden or not), else on a non-transparent pixel of the
    // image of a visible object.
    bool Hit(float x, float y) const;

    std::string displayName;
    int32_t group = 0;
    bool mirrored = false;
    bool vertexShape = false;
};

// True when `local` (click minus the object's top-left corner) lies on the
// image and the pixel there is not fully transparent.
bool PixelHit(Image* image, float localX, float localY);
// True when the point lies inside the convex quad given in the object's
// corner order; edges count as inside.
bool QuadContains(const ObjQuad& quad, float x, float y);

} // namespace Tovo
