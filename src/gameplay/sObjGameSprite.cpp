/*
 * Sets up a findable object from its key/value properties and answers whether a screen point hits
 * it. Load resets its own fields, then applies each recognised key, passing every other key to
 * ApplyColourKey. Hit chooses the corner-quad test or the pixel test by vertexShape.
 */
#include "gameplay/sObjGameSprite.h"

#include "graphics/MemoryImage.h"
#include "scene/SceneArchive.h"

namespace Tovo {

void sObjGameSprite::Load() {
    // Reset before the loop so a reload does not keep old values; no key here sets mirrored.
    group = 0;
    mirrored = false;
    vertexShape = false;
    for (const Property& p : properties) {
        if (p.key == "_keyImg") {
            image = GetImageByKey(p.value);
        } else if (p.key == "_sModeDraw") {
            // Any mode other than exactly "NORMAL" counts as additive.
            additive = p.value != "NORMAL";
        } else if (p.key == "_keyText") {
            displayName = GetText(p.value);
        } else if (p.key == "_iGroup") {
            group = ParseInt(p.value);
        } else if (p.key == "_iVertex") {
            // Any value but "0", such as "2", selects the quad shape.
            vertexShape = p.value != "0";
        } else {
            ApplyColourKey(*this, p);
        }
    }
    UpdateCentre();
}

bool sObjGameSprite::Hit(float x, float y) const {
    if (vertexShape) {
        return QuadContains(quad, x, y);
    }
    // Pixel coordinates are measured from the quad's first corner.
    return visible && PixelHit(image, x - quad[0], y - quad[1]);
}

bool PixelHit(Image* image, float localX, float localY) {
    if (image == nullptr) {
        return false;
    }
    // Written negated so NaN coordinates also miss.
    if (!(localX >= 0.0f && localY >= 0.0f && localX < float(image->width) &&
          localY < float(image->height))) {
        return false;
    }
    // Only a MemoryImage has readable pixels; other image kinds never hit.
    auto* memory = dynamic_cast<MemoryImage*>(image);
    if (memory == nullptr) {
        return false;
    }
    const uint32_t pixel = memory->PixelAt(int32_t(localX), int32_t(localY));
    return (pixel >> 24) != 0;
}

bool QuadContains(const ObjQuad& q, float px, float py) {
    for (size_t i = 0; i < 4; ++i) {
        const size_t j = (i + 1) & 3;
        const float xi = q[i * 2], yi = q[i * 2 + 1];
        const float xj = q[j * 2], yj = q[j * 2 + 1];
        // A negative cross product puts the point on the outer side of edge i to j; zero, on the
        // edge, counts as inside.
        if ((py - yi) * (xj - xi) - (yj - yi) * (px - xi) < 0.0f) {
            return false;
        }
    }
    return true;
}

} // namespace Tovo
