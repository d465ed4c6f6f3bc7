/*
 * Lays out a row of owned items from left to right and shifts them so the chosen item sits at the
 * bar's centre. JumpTo moves them at once; SlideTo starts a slide that Update advances each frame,
 * first speeding up and then braking. Layout packs the items from x = 0, and EndRuleShift computes
 * the move to the centre with the end rule, so any caller that relays out must re-centre
 * afterwards. Pointer events reach only items that lie wholly inside the bar's quad. Callbacks
 * from items go to the bar's own listener, tagged with the hot item's index.
 */
#include "scene/sObjSlideBar.h"

#include "graphics/Graphics.h"
#include "scene/SceneDraw.h"
#include "scene/sObjButton.h"
#include "scene/sObjSprite.h"

#include <algorithm>
#include <cmath>

namespace Tovo {

namespace {

// The quad holds four x,y pairs at even and odd indices. Moving all four and then recomputing the
// centre keeps cx and cy current for EndRuleShift.
void MoveObject(sObj& o, float dx, float dy) {
    for (size_t c = 0; c < 4; ++c) {
        o.quad[c * 2] += dx;
        o.quad[c * 2 + 1] += dy;
    }
    o.UpdateCentre();
}

// Keeps each coordinate within ±10000 so that the int conversions in ItemBounds stay in range.
float Limit(float v) {
    // NaN is treated as 0 so that a broken item cannot poison the layout.
    if (!(v == v)) {
        return 0.0f;
    }
    return std::clamp(v, -10000.0f, 10000.0f);
}

} // namespace

sObjSlideBar::~sObjSlideBar() = default;

// Keys other than these three go to ApplyColourKey, which ignores any key it does not know.
void sObjSlideBar::Load() {
    for (const Property& p : properties) {
        if (p.key == "_iGap") {
            gap = ParseInt(p.value);
        } else if (p.key == "_fDamp") {
            damp = ParseFloat(p.value);
        } else if (p.key == "_fVelSlide") {
            slideSpeed = ParseFloat(p.value);
        } else {
            ApplyColourKey(*this, p);
        }
    }
    UpdateCentre();
}

// Returns the axis-aligned box of the four corners, truncated to ints. For example, corner x
// values from 10.7 to 50.2 give x = 10 and width int(39.5) = 39.
Rect sObjSlideBar::ItemBounds(const sObj& item) {
    float minX = Limit(item.quad[0]), maxX = minX;
    float minY = Limit(item.quad[1]), maxY = minY;
    for (size_t c = 1; c < 4; ++c) {
        const float x = Limit(item.quad[c * 2]);
        const float y = Limit(item.quad[c * 2 + 1]);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return Rect(int(minX), int(minY), int(maxX - minX), int(maxY - minY));
}

// Returns true only when all four corners lie inside the bar's quad, so a partly visible item gets
// no pointer events.
bool sObjSlideBar::ItemInside(const sObj& item) {
    for (size_t c = 0; c < 4; ++c) {
        if (!PointInQuad(quad, item.quad[c * 2], item.quad[c * 2 + 1])) {
            return false;
        }
    }
    return true;
}

// Puts each item's left edge at x and its top at 0, then advances x by the item's width plus gap.
// For example, widths 100 and 80 with gap 10 place the items at 0 and 110. The current index is
// ignored here.
void sObjSlideBar::Layout() {
    int x = 0;
    for (auto& item : items) {
        const Rect box = ItemBounds(*item);
        MoveObject(*item, float(x - box.x), float(0 - box.y));
        x += gap + box.width;
    }
}

// dx and dy first bring the item's centre onto the bar's centre. The first item is then held one
// slot (its width plus gap) left of that, and the last item one slot right. With a single item
// both adjustments cancel and the item is centred.
void sObjSlideBar::EndRuleShift(size_t i, float& dx, float& dy) {
    sObj& item = *items[i];
    dx = cx - item.cx;
    dy = cy - item.cy;
    const float slot = float(gap + ItemBounds(item).width);
    if (i == 0) {
        dx -= slot;
    }
    if (i + 1 == items.size()) {
        dx += slot;
    }
}

// Returns without moving anything when current is already out of range or when i equals current.
// Every item gets the same shift, so the spacing is kept.
void sObjSlideBar::JumpTo(int i) {
    if (current < 0 || current >= int(items.size()) || i == current || i < 0 ||
        i >= int(items.size())) {
        return;
    }
    current = i;
    float dx = 0.0f, dy = 0.0f;
    EndRuleShift(size_t(i), dx, dy);
    for (auto& item : items) {
        MoveObject(*item, dx, dy);
    }
}

// Only sets up the slide; Update does the moving. Between the first two items, or the last two,
// current changes but nothing moves: with equal widths, the end rule gives item 0 and item 1 the
// same shift. A velocity that points away from the new target is dropped so the slide starts from
// rest.
void sObjSlideBar::SlideTo(int i) {
    const int count = int(items.size());
    if (i < 0 || i >= count || i == current) {
        return;
    }
    const int old = current;
    current = i;
    const bool firstTwo = std::max(old, i) == 1 && std::min(old, i) == 0;
    const bool lastTwo = std::min(old, i) == count - 2 && std::max(old, i) == count - 1;
    if (firstTwo || lastTwo) {
        return;
    }
    float dx = 0.0f, dy = 0.0f;
    EndRuleShift(size_t(i), dx, dy);
    remaining = dx;
    travelled = 0.0f;
    if ((velocity > 0.0f && remaining < 0.0f) || (velocity < 0.0f && remaining > 0.0f)) {
        velocity = 0.0f;
    }
}

// Each call adds velocity to travelled and to every item's x. The 55% test works for either sign.
// For example, with remaining = -100, travelled stays above -55 at first, so velocity falls (the
// leftward speed grows); after that it brakes. Once |travelled| exceeds |remaining| the slide
// stops, and that last step moves nothing.
void sObjSlideBar::Update(int) {
    if (!visible || remaining == 0.0f) {
        return;
    }
    travelled += velocity;
    if (std::fabs(travelled) > std::fabs(remaining)) {
        remaining = 0.0f;
        velocity = 0.0f;
    } else if (travelled > 0.55f * remaining) {
        velocity -= slideSpeed;
    } else {
        velocity += slideSpeed;
    }
    for (auto& item : items) {
        MoveObject(*item, velocity, 0.0f);
    }
}

// For example, current 2 with 5 items gives 2 / 4 = 0.5.
float sObjSlideBar::GetPosition() {
    if (items.size() < 2) {
        return 0.0f;
    }
    return float(current) / float(items.size() - 1);
}

// raw is kept because the move empties item. After the layout the bar jumps to the new last item.
// SetIndex receives current, which is the new item's position when JumpTo accepted the move.
void sObjSlideBar::AddItem(std::unique_ptr<sObj> item) {
    if (!item) {
        return;
    }
    sObj* raw = item.get();
    items.push_back(std::move(item));
    Layout();
    JumpTo(int(items.size()) - 1);
    raw->parent = this;
    raw->SetIndex(current);
    raw->SetListener(this);
    raw->TakeHot();
}

// Only the first item with this name is removed. hot is cleared before erase destroys the object
// it points to. For example, removing the last of 3 items while it is current sets current to 1
// before re-centring.
void sObjSlideBar::RemoveItemByName(const std::string& itemName) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->name != itemName) {
            continue;
        }
        const bool wasCurrentAndLast = int(i) == current && i + 1 == items.size();
        if (hot == items[i].get()) {
            hot = nullptr;
        }
        items[i]->ReleaseImage();
        items.erase(items.begin() + std::ptrdiff_t(i));
        if (wasCurrentAndLast) {
            --current;
        }
        // Removing an item before the current one may leave the index past
        // the shorter row; it stays on the last item then.
        current = std::min(current, int(items.size()) - 1);
        Layout();
        // Layout moved the row to x = 0; bring the current item back to the
        // centre (JumpTo would ignore the index it already holds).
        if (current < 0) {
            current = 0;
        }
        // Skipped when no items remain; current was set to 0 just above.
        if (current < int(items.size())) {
            float dx = 0.0f, dy = 0.0f;
            EndRuleShift(size_t(current), dx, dy);
            for (auto& item : items) {
                MoveObject(*item, dx, dy);
            }
        }
        return;
    }
}

// Each item gives back its image before the vector destroys it, so the bar is empty afterwards.
void sObjSlideBar::ReleaseImage() {
    for (auto& item : items) {
        item->ReleaseImage();
    }
    items.clear();
    hot = nullptr;
}

void sObjSlideBar::Draw(Graphics& g) {
    if (!visible) {
        return;
    }
    g.SetCurrentColorARGB(ChannelByte(alpha), ChannelByte(colour.red), ChannelByte(colour.green),
                          ChannelByte(colour.blue));
    for (auto& item : items) {
        item->Draw(g);
    }
}

// Items see the move only when the pointer is over the bar and the bar became hot.
void sObjSlideBar::OnPointerMove(int x, int y) {
    if (!visible || !PointInQuad(quad, float(x), float(y))) {
        return;
    }
    if (!ClaimHot(*this)) {
        return;
    }
    for (auto& item : items) {
        if (ItemInside(*item)) {
            item->OnPointerMove(x, y);
        }
    }
}

// Acts only when OnPointerMove made this bar its parent's hot object. It then reports the press as
// handled whether or not an item lay under it.
bool sObjSlideBar::OnPointerDown(int x, int y, int clickCount) {
    if (parent == nullptr || parent->hot != this) {
        return false;
    }
    for (auto& item : items) {
        if (ItemInside(*item)) {
            item->OnPointerDown(x, y, clickCount);
        }
    }
    return true;
}

// Forwards the release the same way as a press but always returns false.
bool sObjSlideBar::OnPointerUp(int x, int y, int clickCount) {
    if (parent == nullptr || parent->hot != this) {
        return false;
    }
    for (auto& item : items) {
        if (ItemInside(*item)) {
            item->OnPointerUp(x, y, clickCount);
        }
    }
    return false;
}

// The index is the hot item's, or -1 when there is none. sObj::listener is the bar's own listener;
// the bar itself listens to its items.
void sObjSlideBar::ForwardItemEvent(const std::string& itemName) {
    if (sObj::listener != nullptr) {
        sObj::listener->OnItemEvent(itemName, hot != nullptr ? hot->GetIndex() : -1);
    }
}

// All four item callbacks drop their value and forward only the item's name.
void sObjSlideBar::OnClick(std::string itemName) {
    ForwardItemEvent(itemName);
}
void sObjSlideBar::OnCheck(std::string itemName, bool) {
    ForwardItemEvent(itemName);
}
void sObjSlideBar::OnValue(std::string itemName, float) {
    ForwardItemEvent(itemName);
}
void sObjSlideBar::OnSelect(std::string itemName, std::string) {
    ForwardItemEvent(itemName);
}

} // namespace Tovo
