/*
 * Implements a bar whose fill and marker show a value from 0 to 1, and a word-wrapped text block.
 * The bar keeps two values. The first is target, set by SetValue or by a drag. The second is
 * shown, which drawing uses and which each Update moves towards target by at most speed. The axis
 * from the midpoint of the left edge to the midpoint of the right edge serves two purposes: it
 * places the marker, and it turns a pointer position into a value.
 */
#include "scene/sObjProgress.h"

#include "app/ResourceIds.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "scene/SceneArchive.h"
#include "scene/SceneDraw.h"
#include "scene/sObjButton.h"

#include <algorithm>

namespace Tovo {

// ---- progress bar ----

sObjProgress::sObjProgress() : marker(std::make_unique<sObjSprite>()) {}

sObjProgress::~sObjProgress() = default;

void sObjProgress::Load() {
    for (const Property& p : properties) {
        if (p.key == "_keyImg") {
            fillImage = ReplaceHeldImage(fillKey, p.value);
        } else if (p.key == "_keyImgBack") {
            backImage = ReplaceHeldImage(backKey, p.value);
        } else if (p.key == "_keyImgCenter") {
            marker->image = ReplaceHeldImage(marker->imageKey, p.value);
            marker->colour = RGB{};
            marker->alpha = 255;
        } else if (p.key == "_fSpeed") {
            speed = ParseFloat(p.value);
        } else {
            ApplyColourKey(*this, p);
        }
    }
    // Computes the axis ends as UpdateCentre does, but without updating cx and cy.
    leftMidX = quad[0] + (quad[6] - quad[0]) * 0.5f;
    leftMidY = quad[1] + (quad[7] - quad[1]) * 0.5f;
    rightMidX = quad[2] + (quad[4] - quad[2]) * 0.5f;
    rightMidY = quad[3] + (quad[5] - quad[3]) * 0.5f;
}

void sObjProgress::UpdateCentre() {
    sObj::UpdateCentre();
    leftMidX = quad[0] + (quad[6] - quad[0]) * 0.5f;
    leftMidY = quad[1] + (quad[7] - quad[1]) * 0.5f;
    rightMidX = quad[2] + (quad[4] - quad[2]) * 0.5f;
    rightMidY = quad[3] + (quad[5] - quad[3]) * 0.5f;
}

void sObjProgress::ReleaseImage() {
    ReleaseHeldImage(fillKey);
    fillImage = nullptr;
    ReleaseHeldImage(backKey);
    backImage = nullptr;
    marker->ReleaseImage();
}

void sObjProgress::SetValue(float v) {
    // NaN counts as empty.
    target = v >= 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
}

void sObjProgress::Update(int) {
    // One read: the loading thread may move the target meanwhile.
    const float goal = target;
    // Steps by at most speed and lands exactly on the goal; for example, shown 0.2, goal 0.5 and
    // speed 0.1 give 0.3. With speed 0, shown never moves, so only ShowTarget or a drag changes
    // it.
    if (goal > shown + speed) {
        shown += speed;
    } else if (goal > shown) {
        shown = goal;
    }
    if (goal < shown - speed) {
        shown -= speed;
    } else if (goal < shown) {
        shown = goal;
    }
}

void sObjProgress::SetFromPoint(int x, int y) {
    const float vx = rightMidX - leftMidX;
    const float vy = rightMidY - leftMidY;
    const float px = float(x) - leftMidX;
    const float py = float(y) - leftMidY;
    const float length2 = vx * vx + vy * vy;
    // Projects the pointer onto the axis. For example, left mid (100, 50), right mid (300, 50) and
    // x 150 give 50 * 200 / 40000 = 0.25. A zero-length axis gives 0.
    float t = length2 > 0.0f ? (px * vx + py * vy) / length2 : 0.0f;
    t = t >= 1.0f ? 1.0f : (t > 0.0f ? t : 0.0f);
    // Sets both values, so the bar follows the pointer without easing.
    target = shown = t;
    if (listener != nullptr) {
        listener->OnValue(name, t);
    }
}

bool sObjProgress::Grabbed(int x, int y) const {
    if (PointInQuad(quad, float(x), float(y))) {
        return true;
    }
    // The marker quad is the one last placed by Draw.
    return marker->image != nullptr && PointInQuad(marker->quad, float(x), float(y));
}

void sObjProgress::OnPointerMove(int x, int y) {
    if (!draggable) {
        return;
    }
    if (visible && Grabbed(x, y)) {
        ClaimHot(*this);
    }
    // A drag keeps setting the value even after the pointer has left the bar.
    if (dragging) {
        SetFromPoint(x, y);
    }
}

bool sObjProgress::OnPointerDown(int x, int y, int) {
    if (!draggable || !Grabbed(x, y)) {
        return false;
    }
    dragging = true;
    SetFromPoint(x, y);
    return true;
}

bool sObjProgress::OnPointerUp(int, int, int) {
    if (!dragging) {
        return false;
    }
    dragging = false;
    return true;
}

bool sObjProgress::PassHotTo(sObj* other) {
    // Keeps the hot role for the whole drag.
    if (dragging) {
        return false;
    }
    return sObj::PassHotTo(other);
}

void sObjProgress::Draw(Graphics& g) {
    if (!visible) {
        return;
    }
    g.SetCurrentColorARGB(ChannelByte(alpha), ChannelByte(colour.red), ChannelByte(colour.green),
                          ChannelByte(colour.blue));
    if (backImage != nullptr) {
        g.PutImageOnQuad(backImage, ToQuad(quad), 1, 1);
    }
    if (fillImage != nullptr) {
        g.PutImagePartOnQuad(fillImage, ToQuad(quad), shown);
    }
    if (marker->image != nullptr) {
        const float mx = leftMidX + (rightMidX - leftMidX) * shown;
        const float my = leftMidY + (rightMidY - leftMidY) * shown;
        // Centres the marker on the axis point for shown, then FitQuadToImage reshapes the quad to
        // the image. The marker takes the bar's colour and alpha.
        marker->quad[0] = mx - float(marker->image->width >> 1);
        marker->quad[1] = my - float(marker->image->height >> 1);
        marker->FitQuadToImage();
        marker->colour = colour;
        marker->alpha = alpha;
        marker->Draw(g);
    }
}

// ---- text ----

void sObjText::Load() {
    for (const Property& p : properties) {
        if (p.key == "_keyText") {
            text = GetText(p.value);
        } else if (p.key == "_sFont") {
            fontName = p.value;
        } else if (p.key == "_iAlign") {
            align = ParseInt(p.value);
        } else if (p.key == "_iLineSpacing") {
            lineSpacing = ParseInt(p.value);
        } else {
            ApplyColourKey(*this, p);
        }
    }
    font = FontByIdName(fontName);
}

void sObjText::Draw(Graphics& g) {
    if (!visible || text.empty() || font == nullptr) {
        return;
    }
    g.SetCurrentFont(font);
    g.SetCurrentColorARGB(ChannelByte(alpha), ChannelByte(colour.red), ChannelByte(colour.green),
                          ChannelByte(colour.blue));
    // Uses only the top-left corner, the top edge's width and the left edge's height, as an
    // axis-aligned box.
    const Rect rect{int(quad[0]), int(quad[1]), int(quad[2] - quad[0]), int(quad[7] - quad[1])};
    g.PutTextWrapped(rect, text, lineSpacing, align);
}

} // namespace Tovo
