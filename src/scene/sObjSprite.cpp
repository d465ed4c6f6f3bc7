/*
 * Loads sprites and the main settings object from their key/value properties, and draws a sprite's
 * image on its quad. ApplyColourKey handles the colour and alpha keys that other objects' Load
 * methods share. A sprite takes its image in Load and gives it back in ReleaseImage, and
 * FitQuadToImage sizes its quad to one cel.
 */
#include "scene/sObjSprite.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "scene/SceneArchive.h"
#include "scene/SceneDraw.h"

namespace Tovo {

bool ApplyColourKey(sObj& object, const Property& p) {
    if (p.key == "_colObj") {
        object.colour = ParseColour(p.value);
        return true;
    }
    if (p.key == "_iAlph") {
        object.alpha = ParseInt(p.value);
        return true;
    }
    return false;
}

void sObjSprite::Load() {
    for (const Property& p : properties) {
        if (p.key == "_keyImg") {
            image = ReplaceHeldImage(imageKey, p.value);
        } else if (p.key == "_sModeDraw") {
            // Any mode other than exactly NORMAL counts as additive.
            additive = p.value != "NORMAL";
        } else {
            ApplyColourKey(*this, p);
        }
    }
    UpdateCentre();
}

// Keeps corner 0 fixed and sets the corners in the order top-left, top-right, bottom-right,
// bottom-left. For example, a 256x64 image with 4 columns and 1 row gives a 64x64 quad.
void sObjSprite::FitQuadToImage() {
    if (image == nullptr) {
        return;
    }
    int w = image->width;
    if (image->columns > 1) {
        w /= image->columns;
    }
    int h = image->height;
    if (image->rows > 1) {
        h /= image->rows;
    }
    quad[6] = quad[0];
    quad[3] = quad[1];
    quad[2] = quad[4] = quad[0] + float(w);
    quad[5] = quad[7] = quad[1] + float(h);
}

void sObjSprite::ReleaseImage() {
    if (!imageKey.empty()) {
        ReleaseHeldImage(imageKey);
    } else if (image != nullptr) {
        // A derived object that took its image under its own key property.
        ReleaseImageByKey(GetProperty(*this, "_keyImg"));
    }
    // Cleared on both paths, so Draw skips the sprite afterwards.
    image = nullptr;
}

void sObjSprite::Draw(Graphics& g) {
    if (image == nullptr || !visible) {
        return;
    }
    g.SetCurrentColorARGB(ChannelByte(alpha), ChannelByte(colour.red), ChannelByte(colour.green),
                          ChannelByte(colour.blue));
    if (additive) {
        g.SetBlendMode(BlendAdditive);
    }
    g.PutImageOnQuad(image, ToQuad(quad), 1, 1);
    // Reset after every draw so additive blending does not carry over to the next object drawn.
    g.SetBlendMode(BlendNormal);
}

// Keys not listed here are ignored; the resolution values go through ParseInt.
void sObjMain::Load() {
    for (const Property& p : properties) {
        if (p.key == "_sNameGame") {
            gameName = p.value;
        } else if (p.key == "_sCompany") {
            company = p.value;
        } else if (p.key == "_sVersion") {
            version = p.value;
        } else if (p.key == "_sPathData") {
            dataPath = p.value;
        } else if (p.key == "_iXRes") {
            xRes = ParseInt(p.value);
        } else if (p.key == "_iYRes") {
            yRes = ParseInt(p.value);
        }
    }
}

} // namespace Tovo
