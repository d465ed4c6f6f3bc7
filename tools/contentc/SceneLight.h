#pragma once

#include "Importer.h"
#include "Raster.h"

namespace Tovo::Content {

// The one light of a scene, at a point of the scene (off the picture for
// daylight from a side): things are shaded from its side and cast their
// shadows away from it.
struct SceneLight {
    bool on = false;
    double x = 0, y = 0;

    // From a level's "light": [x, y]; off when the level has none. Throws
    // ContentError for a malformed entry.
    static SceneLight Of(const Json& level);
    // The unit direction the light travels at the scene point (x, y).
    void Direction(double x, double y, double& dx, double& dy) const;
};

// The picture shaded as the light at `light`, the picture's own centre
// standing at scene point (cx, cy): lighter on the side facing the light,
// darker on the far side. Transparent pixels stay transparent.
Raster Shaded(const Raster& picture, const SceneLight& light, double cx, double cy);

// The picture with the shadows it throws in the scene: a soft shadow cast
// away from the light (longer for taller things) and, for a thing that rests
// on something, a dark contact shadow under its foot. `left` and `top`
// receive where the picture's top-left corner lies in the result.
Raster WithSceneShadow(const Raster& picture, const SceneLight& light, double cx, double cy,
                       bool rests, int& left, int& top);

} // namespace Tovo::Content
