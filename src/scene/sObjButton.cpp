/*
 * Decides which child of a parent holds the hot role, and builds the push button and check box on
 * top of that. A pointer move claims the hot role and sets the hover look. A press and a release
 * then drive a small state machine that ends in a listener call. Load takes the image, caption,
 * font and colour from the properties. SetListener must come after Load, since it picks the
 * per-state cels from the loaded image's column count; with no image yet it leaves the defaults.
 */
#include "scene/sObjButton.h"

#include "app/ResourceIds.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "scene/SceneArchive.h"
#include "scene/SceneDraw.h"
#include "scene/sObjSprite.h"

namespace Tovo {

// A root has no parent to hold the role. When a sibling already holds it, that sibling decides
// through PassHotTo, which the edit box and progress bar override to refuse while busy.
bool ClaimHot(sObj& self) {
    if (self.parent == nullptr) {
        return false;
    }
    if (self.parent->hot != nullptr) {
        return self.parent->hot->PassHotTo(&self);
    }
    return self.TakeHot();
}

bool AskHot(sObj& self) {
    if (self.parent == nullptr || self.parent->hot == nullptr) {
        return false;
    }
    return self.parent->hot->PassHotTo(&self);
}

namespace {

void SetObjectColour(Graphics& g, const sObj& o) {
    g.SetCurrentColorARGB(ChannelByte(o.alpha), ChannelByte(o.colour.red),
                          ChannelByte(o.colour.green), ChannelByte(o.colour.blue));
}

} // namespace

// ---- button ----

void sObjButton::Load() {
    for (const Property& p : properties) {
        if (p.key == "_keyImg") {
            image = ReplaceHeldImage(imageKey, p.value);
        } else if (p.key == "_keyText") {
            caption = GetText(p.value);
        } else if (p.key == "_sFont") {
            fontName = p.value;
        } else if (p.key == "_iDeltaX") {
            captionDx = ParseInt(p.value);
        } else if (p.key == "_iDeltaY") {
            captionDy = ParseInt(p.value);
        } else {
            ApplyColourKey(*this, p);
        }
    }
    font = FontByIdName(fontName);
    UpdateCentre();
}

void sObjButton::ReleaseImage() {
    ReleaseHeldImage(imageKey);
    image = nullptr;
}

void sObjButton::SetListener(sListener* l) {
    sObj::SetListener(l);
    if (image == nullptr) {
        return;
    }
    // Maps each state to an image column. For example, three columns give {1, 1, 2, 3}: Disabled
    // and Normal share column 1, Hover uses 2 and Pressed uses 3. Any other count, one included,
    // draws column 1 in every state.
    switch (image->columns) {
    case 2:
        cels = {1, 1, 2, 2};
        break;
    case 3:
        cels = {1, 1, 2, 3};
        break;
    case 4:
        cels = {1, 2, 3, 4};
        break;
    default:
        cels = {1, 1, 1, 1};
        break;
    }
}

void sObjButton::Click() {
    if (listener != nullptr) {
        listener->OnClick(name);
    }
}

void sObjButton::OnPointerMove(int x, int y) {
    if (!visible || state == Disabled) {
        return;
    }
    // Hover needs the hot role, so only one sibling shows it, and a Pressed button stays Pressed
    // while the pointer is over it. Leaving the quad drops any state but Disabled to Normal,
    // Pressed included, so a later release outside gives no click.
    if (PointInQuad(quad, float(x), float(y))) {
        if (ClaimHot(*this) && state != Pressed) {
            state = Hover;
        }
    } else {
        state = Normal;
    }
}

void sObjButton::OnPointerLeaveCheck(int x, int y) {
    if (!visible || state == Disabled || parent == nullptr) {
        return;
    }
    // Only the hot button gives up the role, clearing its parent's hot link so that another
    // sibling can claim it at once.
    if (parent->hot == this && !PointInQuad(quad, float(x), float(y))) {
        parent->hot = nullptr;
        state = Normal;
    }
}

bool sObjButton::OnPointerDown(int, int, int clickCount) {
    // Only a hovered button starts a press, and a negative click count is ignored; returning true
    // marks the press as handled.
    if (state == Hover && clickCount >= 0) {
        state = Pressed;
        return true;
    }
    return false;
}

bool sObjButton::OnPointerUp(int, int, int) {
    if (state == Pressed) {
        state = Hover;
        Click();
        return true;
    }
    return false;
}

void sObjButton::Draw(Graphics& g) {
    if (!visible) {
        return;
    }
    DrawImage(g);
    DrawCaption(g);
}

void sObjButton::DrawImage(Graphics& g) {
    // States outside 0 to 3 draw no image.
    const int32_t cel = (state >= 0 && state < 4) ? cels[size_t(state)] : 0;
    if (visible && image != nullptr && cel != 0) {
        SetObjectColour(g, *this);
        g.PutImageOnQuad(image, ToQuad(quad), cel, 1);
    }
}

void sObjButton::DrawCaption(Graphics& g) {
    if (visible && !caption.empty() && font != nullptr) {
        SetObjectColour(g, *this);
        const int ascent = font->Ascent();
        // Centres the caption on (cx, cy). For example, ascent 12 gives (12 - 2 - 1) >> 1 = 4
        // pixels below the centre. While pressed, the text moves one pixel right and one pixel
        // down.
        const float x = cx - float(font->TextWidth(caption) >> 1);
        const float y = cy + float((ascent - ascent / 6 - 1) >> 1);
        const int shift = state == Pressed ? 1 : 0;
        g.SetCurrentFont(font);
        g.PutText(caption, int(x) + captionDx + shift, int(y) + captionDy + shift);
    }
}

// ---- check box ----

void sObjCheck::Load() {
    for (const Property& p : properties) {
        if (p.key == "_keyImg") {
            image = ReplaceHeldImage(imageKey, p.value);
        } else {
            ApplyColourKey(*this, p);
        }
    }
    UpdateCentre();
}

void sObjCheck::ReleaseImage() {
    ReleaseHeldImage(imageKey);
    image = nullptr;
}

void sObjCheck::SetListener(sListener* l) {
    sObj::SetListener(l);
    if (image == nullptr) {
        return;
    }
    // Two columns give {1, 1, 2}: Disabled and Unchecked draw column 1, and Checked draws column
    // 2.
    switch (image->columns) {
    case 2:
        cels = {1, 1, 2};
        break;
    case 3:
        cels = {1, 2, 3};
        break;
    default:
        cels = {1, 1, 1};
        break;
    }
}

void sObjCheck::Notify() {
    if (listener != nullptr) {
        listener->OnCheck(name, state != Unchecked);
    }
}

void sObjCheck::OnPointerMove(int x, int y) {
    if (!visible || state == Disabled) {
        return;
    }
    if (PointInQuad(quad, float(x), float(y))) {
        if (ClaimHot(*this)) {
            hover = true;
        }
    } else {
        hover = false;
    }
}

bool sObjCheck::OnPointerDown(int, int, int clickCount) {
    if (!hover || clickCount < 0) {
        return false;
    }
    // Toggles on the press, and the matching release is left unhandled; from Disabled the toggle
    // gives Checked.
    state = state == Unchecked ? Checked : Unchecked;
    Notify();
    return true;
}

bool sObjCheck::OnPointerUp(int, int, int) {
    return false;
}

void sObjCheck::Draw(Graphics& g) {
    if (!visible) {
        return;
    }
    // The highlight is a rectangle grown by highlightMargin on every side, built from the top-left
    // corner, the top edge's width and the left edge's height. It is filled before the image, so
    // the image sits on top of it.
    if (highlighted) {
        const int m = highlightMargin;
        g.SetCurrentColor(highlightColour);
        g.FillArea(int(quad[0]) - m, int(quad[1] + 0.5f) - m, int(quad[2] - quad[0]) + 2 * m,
                   int(quad[7] - quad[1]) + 2 * m);
    }
    SetObjectColour(g, *this);
    const int32_t cel = (state >= 0 && state < 3) ? cels[size_t(state)] : 0;
    if (image != nullptr && cel != 0) {
        g.PutImageOnQuad(image, ToQuad(quad), cel, 1);
    }
}

} // namespace Tovo
