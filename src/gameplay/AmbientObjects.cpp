/*
 * Scenery objects read their settings from the scene's key and value properties in Load and then
 * animate once per Update call. Water and clouds only shift a texture offset by a fixed velocity
 * each update and draw with it. Leaves keep their corners at rest relative to a pivot and, in
 * repeating bursts, rotate chosen corners about it by a decaying swing. Each Load must run before
 * Update, because it sets the rest shape and the burst's timing.
 */
#include "gameplay/AmbientObjects.h"

#include "gameplay/Random.h"
#include "graphics/Geometry.h"
#include "graphics/Graphics.h"
#include "scene/SceneArchive.h"
#include "scene/SceneDraw.h"

#include <cmath>

namespace Tovo {

// ---- water ----

void sObjWater::Load() {
    for (const Property& p : properties) {
        if (p.key == "_keyImgMask") {
            mask = GetImageByKey(p.value);
        } else if (p.key == "_keyImgTexture") {
            texture = GetImageByKey(p.value);
        } else if (p.key == "_fXScale") {
            spanX = ParseFloat(p.value);
        } else if (p.key == "_fYScale") {
            spanY = ParseFloat(p.value);
        } else if (p.key == "_fXVel") {
            velocityX = ParseFloat(p.value);
        } else if (p.key == "_fYVel") {
            velocityY = ParseFloat(p.value);
        } else {
            // Keys not handled here are passed on as colour or alpha settings, so the water takes
            // tint properties like other objects.
            ApplyColourKey(*this, p);
        }
    }
    // The centre is derived from the quad once the properties are read.
    UpdateCentre();
}

void sObjWater::ReleaseImage() {
    if (mask != nullptr) {
        // Each image is released under the key it was loaded with; nulling the pointer makes a
        // second call release nothing.
        ReleaseImageByKey(GetProperty(*this, "_keyImgMask"));
        mask = nullptr;
    }
    if (texture != nullptr) {
        ReleaseImageByKey(GetProperty(*this, "_keyImgTexture"));
        texture = nullptr;
    }
}

void sObjWater::Update(int) {
    // The update count is ignored: the offset moves by one velocity step per call, so the speed
    // depends on how often Update runs.
    offsetX += velocityX;
    offsetY += velocityY;
}

void sObjWater::Draw(Graphics& g) {
    if (mask == nullptr || texture == nullptr || !visible) {
        return;
    }
    g.SetCurrentColorARGB(ChannelByte(alpha), ChannelByte(colour.red), ChannelByte(colour.green),
                          ChannelByte(colour.blue));
    // The texture is sampled from the offset to the offset plus the span, so as the offset grows
    // the texture scrolls behind the fixed mask.
    g.PutTwoImagesOnQuad(mask, texture, ToQuad(quad), offsetX, offsetY, offsetX + spanX,
                         offsetY + spanY);
}

// ---- cloud ----

void sObjCloud::Load() {
    for (const Property& p : properties) {
        if (p.key == "_fXVel") {
            velocityX = ParseFloat(p.value);
        } else if (p.key == "_fYVel") {
            velocityY = ParseFloat(p.value);
        }
    }
    // The velocities are read first; the base sprite's Load then sets the image, colour and quad.
    sObjSprite::Load();
}

void sObjCloud::Update(int) {
    offsetX += velocityX;
    offsetY += velocityY;
}

void sObjCloud::Draw(Graphics& g) {
    if (image == nullptr || !visible) {
        return;
    }
    g.SetCurrentColorARGB(ChannelByte(alpha), ChannelByte(colour.red), ChannelByte(colour.green),
                          ChannelByte(colour.blue));
    if (additive) {
        g.SetBlendMode(BlendAdditive);
    }
    g.PutImageOnQuadScrolled(image, ToQuad(quad), offsetX, offsetY);
    // The blend mode is reset every time, so an additive cloud does not leave additive blending on
    // for what draws next.
    g.SetBlendMode(BlendNormal);
}

// ---- leaf ----

void sObjLeaf::Load() {
    for (const Property& p : properties) {
        if (p.key == "_fAltitudeMax") {
            altitudeMax = ParseFloat(p.value);
        } else if (p.key == "_fVelMax") {
            velocityMax = ParseFloat(p.value);
        } else if (p.key == "_fCenterX") {
            pivotX = ParseFloat(p.value);
        } else if (p.key == "_fCenterY") {
            pivotY = ParseFloat(p.value);
        } else if (p.key == "_fTimeOne") {
            burst.duration = ParseFloat(p.value);
        } else if (p.key == "_iLeft_up") {
            moves[0] = ParseInt(p.value) != 0;
        } else if (p.key == "_iRight_up") {
            moves[1] = ParseInt(p.value) != 0;
        } else if (p.key == "_iRight_down") {
            moves[2] = ParseInt(p.value) != 0;
        } else if (p.key == "_iLeft_down") {
            moves[3] = ParseInt(p.value) != 0;
        }
    }
    // The base Load must come first, because the rest shape below is taken from the quad it sets.
    sObjSprite::Load(); // image, draw mode, colour, alpha and the centre
    burst.step = 0.01f;
    for (size_t c = 0; c < 4; ++c) {
        rest[c * 2] = quad[c * 2] - pivotX;
        rest[c * 2 + 1] = quad[c * 2 + 1] - pivotY;
    }
}

void sObjLeaf::Update(int) {
    burst.Tick();
    if (!burst.Running()) {
        // A new burst starts with a random amplitude up to the largest one; the phase speed scales
        // with it, for example a largest amplitude of 0.2, a largest velocity of 0.1 and an
        // amplitude of 0.1 give a phase step of 0.05.
        amplitude = RandomFloat(0.0f, altitudeMax);
        phase = 0.0f;
        // A zero largest amplitude gives no swing rather than a division by 0.
        phaseStep = altitudeMax != 0.0f ? amplitude * velocityMax / altitudeMax : 0.0f;
        burst.remaining = burst.duration;
        burst.step = 0.01f;
        return;
    }
    // Every swing starts again from the rest shape, so rotation errors do not pile up from tick to
    // tick.
    quad = rest;
    // The swing shrinks in proportion to the burst's remaining share, so it dies away to nothing
    // as the burst ends.
    const float angle = std::sin(phase) * (burst.remaining / burst.duration) * amplitude;
    phase -= phaseStep;
    Transform2D rotation;
    rotation.Identity();
    rotation.SetRotation(angle);
    for (size_t c = 0; c < 4; ++c) {
        if (moves[c]) {
            // The rest corners are relative to the pivot, so this rotates about the pivot; corners
            // not marked in moves stay put.
            const Vec2 p = rotation.Apply(Vec2(quad[c * 2], quad[c * 2 + 1]));
            quad[c * 2] = p.x;
            quad[c * 2 + 1] = p.y;
        }
    }
    for (size_t c = 0; c < 4; ++c) {
        quad[c * 2] += pivotX;
        quad[c * 2 + 1] += pivotY;
    }
}

} // namespace Tovo
