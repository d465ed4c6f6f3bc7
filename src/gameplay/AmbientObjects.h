#pragma once

#include "gameplay/Countdown.h"
#include "scene/sObjSprite.h"

#include <array>

namespace Tovo {

// Animated scenery without game logic: water seen through a mask, clouds
// scrolling inside their quad, and leaves whose corners swing about a pivot.

// A texture scrolled through a mask image that spans the quad.
class sObjWater : public sObj {
public:
    ~sObjWater() override = default;

    void Load() override;
    void ReleaseImage() override;
    void Draw(Graphics& g) override;
    void Update(int updateCount) override;

    Image* mask = nullptr;
    Image* texture = nullptr;
    float spanX = 0.0f;
    float spanY = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// An image scrolled (and repeated) inside the object's quad.
class sObjCloud : public sObjSprite {
public:
    ~sObjCloud() override = default;

    void Load() override;
    void Draw(Graphics& g) override;
    void Update(int updateCount) override;

    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

// A sprite whose chosen corners swing about a pivot in bursts that die away.
class sObjLeaf : public sObjSprite {
public:
    ~sObjLeaf() override = default;

    void Load() override;
    void Update(int updateCount) override;

    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float altitudeMax = 0.0f;
    float velocityMax = 0.0f;
    float amplitude = 0.0f;
    float phase = 0.0f;
    float phaseStep = 0.0f;
    // One burst's length ("_fTimeOne" seconds).
    Countdown burst;
    // Corners at rest, relative to the pivot.
    ObjQuad rest{};
    // Which corners swing: top-left, top-right, bottom-right, bottom-left.
    std::array<bool, 4> moves{false, false, false, false};
};

} // namespace Tovo
