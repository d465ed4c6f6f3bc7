/*
 * Implements the tree shared by widgets and the manager. It keeps a child list sorted by zOrder,
 * and attach and detach propagate the manager pointer down the subtree and clear the manager's
 * references to it. Dirty marks travel up to the parent and, at the top level, out to overlapping
 * siblings. The recursive tick, fractional-tick and paint passes carry a FlagContext that each
 * container adjusts on entry and restores on exit. A child's callback can detach children
 * mid-walk, so each pass registers a cursor that Unlink advances past a removed element.
 */
#include "widgets/WidgetContainer.h"

#include "graphics/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Tovo {

namespace {

// Keeps a traversal cursor registered with its container for the duration of
// one traversal, so that removals during the traversal can fix it.
template <typename Cursor> class CursorGuard {
public:
    CursorGuard(std::vector<Cursor*>& registry, Cursor* cursor)
        : registry_(registry), cursor_(cursor) {
        registry_.push_back(cursor_);
    }
    ~CursorGuard() {
        // Searches from the back so the most recent registration is removed. next(it).base()
        // converts the reverse iterator to a forward one pointing at the same element.
        auto it = std::find(registry_.rbegin(), registry_.rend(), cursor_);
        if (it != registry_.rend()) {
            registry_.erase(std::next(it).base());
        }
    }
    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    std::vector<Cursor*>& registry_;
    Cursor* cursor_;
};

// Saves the two flag values of a context on entry to a container and restores
// them on leaving it; `modalReached` is deliberately not restored.
class ContextScope {
public:
    ContextScope(FlagContext& context, const WidgetContainer& container)
        : context_(context), normal_(context.normalFlags), below_(context.belowModalFlags) {
        context.normalFlags = container.AdjustFlags(context.normalFlags);
        context.belowModalFlags = container.AdjustFlags(context.belowModalFlags);
    }
    ~ContextScope() {
        context_.normalFlags = normal_;
        context_.belowModalFlags = below_;
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    FlagContext& context_;
    uint32_t normal_;
    uint32_t below_;
};

} // namespace

WidgetContainer::WidgetContainer() = default;

WidgetContainer::~WidgetContainer() = default;

Rect WidgetContainer::GetBounds() {
    return Rect(x, y, width, height);
}

bool WidgetContainer::Overlaps(WidgetContainer* other) {
    if (other == nullptr) {
        return false;
    }
    // Uses strict comparisons, so rectangles that only touch do not overlap. x 0 with width 10
    // against x 10 gives 10 < 10, which is false.
    return x < other->x + other->width && other->x < x + width && y < other->y + other->height &&
           other->y < y + height;
}

WidgetContainer::ChildList::iterator WidgetContainer::Find(Widget* w) {
    return std::find(children.begin(), children.end(), w);
}

// Keeps the list sorted by zOrder, while start decides where w goes among equal values. For
// zOrders [0,1,1,2] and w at 1: starting from end lands at index 3, after the equal ones; starting
// from begin lands at index 1, before them.
void WidgetContainer::InsertByZOrder(Widget* w, ChildList::iterator start) {
    auto it = start;
    while (it != children.end() && (*it)->zOrder < w->zOrder) {
        ++it;
    }
    if (it != children.end() && (it == children.begin() || (*std::prev(it))->zOrder <= w->zOrder)) {
        children.insert(it, w);
        return;
    }
    // Reached when the forward scan hit the end or passed a larger zOrder. It steps back past
    // larger values.
    while (it != children.begin() && (*std::prev(it))->zOrder > w->zOrder) {
        --it;
    }
    children.insert(it, w);
}

bool WidgetContainer::Unlink(Widget* w) {
    auto it = Find(w);
    if (it == children.end()) {
        return false;
    }
    // A pass whose cursor sits on the removed element is moved to the next one and flagged, so its
    // loop does not advance again and skip an element.
    for (Cursor* cursor : activeCursors_) {
        if (cursor->position == it) {
            ++cursor->position;
            cursor->moved = true;
        }
    }
    children.erase(it);
    return true;
}

void WidgetContainer::Attach(Widget* w) {
    // Null, self and already-attached widgets are ignored.
    if (w == nullptr || w == this || IsAttached(w)) {
        return;
    }
    // A widget lives in one list at a time: leaving it in its old parent's
    // list would leave a dangling entry there once it is detached from here.
    if (w->parent != nullptr) {
        w->parent->Detach(w);
    }
    // Inserting from end puts w in front of siblings with equal zOrder.
    InsertByZOrder(w, children.end());
    w->manager = manager;
    w->parent = this;
    if (manager != nullptr) {
        w->OnAttached(manager);
        // Only attached trees invalidate the area and recheck hover. The container marks itself
        // either way.
        w->InvalidateFully();
        manager->RecheckHover();
    }
    Invalidate();
}

void WidgetContainer::ReleaseFromManager(Widget* w) {
    WidgetManager* m = w->manager;
    if (m == nullptr) {
        return;
    }
    // Clear every reference the manager holds to the subtree, deepest first.
    struct Releaser {
        static void References(WidgetManager* m, Widget* w) {
            for (Widget* child : w->children) {
                References(m, child);
            }
            m->ForgetWidget(w);
            for (WidgetManager::ModalEntry& entry : m->modalStack) {
                // Saved modal and focus pointers to a released widget are set to null.
                if (entry.savedModal == w) {
                    entry.savedModal = nullptr;
                }
                if (entry.savedFocus == w) {
                    entry.savedFocus = nullptr;
                }
            }
        }
    };
    for (Widget* child : w->children) {
        Releaser::References(m, child);
    }
    Releaser::References(m, w);
    // Runs while parent is still set, so InvalidateFully reaches the old parent and marks the area
    // the subtree covered. The manager pointer is cleared last.
    w->OnDetached(m);
    w->ChildInvalidatedFully(w);
    w->manager = nullptr;
}

void WidgetContainer::Detach(Widget* w) {
    if (w == nullptr || !IsAttached(w)) {
        return;
    }
    // Releasing happens before parent is cleared, because the invalidation inside it goes through
    // the parent.
    if (w->manager != nullptr) {
        ReleaseFromManager(w);
    }
    w->parent = nullptr;
    Unlink(w);
}

bool WidgetContainer::IsAttached(Widget* w) {
    return w != nullptr && Find(w) != children.end();
}

void WidgetContainer::ForgetWidget(Widget* w) {
    (void)w;
}

void WidgetContainer::DetachAll(bool destroy, bool recursive) {
    // Always takes the front child, which Detach removes, so the loop ends. Without destroy,
    // detached children stay alive with no parent.
    while (!children.empty()) {
        Widget* child = children.front();
        if (recursive) {
            child->DetachAll(destroy, recursive);
        }
        Detach(child);
        if (destroy) {
            delete child;
        }
    }
}

void WidgetContainer::FocusWidget(Widget* w) {
    (void)w;
}

// Returns true only when a is met before b in pre-order. A widget inside an earlier sibling's
// subtree counts as below, and it also returns true when b is absent and a is present.
bool WidgetContainer::LiesBelow(Widget* a, Widget* b) {
    if (a == nullptr) {
        return false;
    }
    // Pre-order walk: 1 when a is met first, -1 when b is, 0 when neither.
    struct Walker {
        static int Walk(WidgetContainer* c, Widget* a, Widget* b) {
            for (Widget* child : c->children) {
                if (child == a) {
                    return 1;
                }
                if (child == b) {
                    return -1;
                }
                int found = Walk(child, a, b);
                if (found != 0) {
                    return found;
                }
            }
            return 0;
        }
    };
    return Walker::Walk(this, a, b) == 1;
}

// Each child is set dirty before recursing, so its own Invalidate returns early in
// ChildInvalidated and no sibling propagation happens.
void WidgetContainer::InvalidateAll() {
    Invalidate();
    for (Widget* child : children) {
        child->dirty = true;
        child->InvalidateAll();
    }
}

void WidgetContainer::Reinsert(Widget* w, Widget* reference, int where) {
    // Unlink also fixes active cursors. A widget that is not a child is left untouched.
    if (w == nullptr || !Unlink(w)) {
        return;
    }
    // start is only where the search begins, and zOrder still decides. A widget never moves past a
    // sibling of a different zOrder.
    ChildList::iterator start = children.end();
    switch (where) {
    case 0: // front
        break;
    case 1: // back
        start = children.begin();
        break;
    case 2: // behind reference
        // When reference is not a child, start becomes end, which acts like moving to the front.
        start = Find(reference);
        break;
    case 3: // in front of reference
        start = Find(reference);
        if (start != children.end()) {
            ++start;
        }
        break;
    }
    InsertByZOrder(w, start);
    // Notifies the widget but does not invalidate anything here.
    w->OnOrderChanged();
}

void WidgetContainer::MoveToFront(Widget* w) {
    Reinsert(w, nullptr, 0);
}

void WidgetContainer::MoveToBack(Widget* w) {
    Reinsert(w, nullptr, 1);
}

void WidgetContainer::MoveBehind(Widget* w, Widget* reference) {
    Reinsert(w, reference, 2);
}

void WidgetContainer::MoveInFront(Widget* w, Widget* reference) {
    Reinsert(w, reference, 3);
}

Point WidgetContainer::ScreenPosition() {
    // Sums x and y up the parent chain, including the root's own position.
    Point p(x, y);
    if (parent != nullptr) {
        Point pp = parent->ScreenPosition();
        p.x += pp.x;
        p.y += pp.y;
    }
    return p;
}

void WidgetContainer::ChildInvalidated(Widget* child) {
    // An already-dirty child stops here, so repeated marks do not propagate again.
    if (child == nullptr || child->dirty) {
        return;
    }
    Invalidate();
    child->dirty = true;
    // Sibling propagation happens only when this container has no parent and is the manager
    // itself. Nested containers only pass the mark upward.
    if (parent != nullptr || manager != this) {
        return;
    }
    // A translucent child needs what lies beneath it redrawn too.
    if (child->translucent) {
        ChildInvalidatedFully(child);
        return;
    }
    InvalidateSiblingsAbove(child);
}

// Marks the visible siblings drawn over `child` that overlap it.
void WidgetContainer::InvalidateSiblingsAbove(Widget* child) {
    auto it = Find(child);
    if (it == children.end()) {
        return;
    }
    // Siblings later in the list are painted later, so they lie on top of child.
    for (++it; it != children.end(); ++it) {
        Widget* sibling = *it;
        if (sibling->visible && sibling->Overlaps(child)) {
            ChildInvalidated(sibling);
        }
    }
}

void WidgetContainer::Invalidate() {
    // The root sets only its own flag. Any container with a parent is treated as a Widget.
    if (parent != nullptr) {
        parent->ChildInvalidated(static_cast<Widget*>(this));
    } else {
        dirty = true;
    }
}

void WidgetContainer::ChildInvalidatedFully(Widget* child) {
    if (child == nullptr) {
        return;
    }
    // Unlike ChildInvalidated, there is no dirty short-circuit here.
    InvalidateFully();
    child->dirty = true;
    if (parent != nullptr || manager != this) {
        return;
    }
    auto self = Find(child);
    if (self == children.end()) {
        return;
    }
    // Downwards: repaint what lies under the child, stopping at the first
    // opaque sibling that covers the child's on-screen area.
    Rect area = child->GetBounds().Intersection(Rect(0, 0, width, height));
    for (auto it = self; it != children.begin();) {
        --it;
        Widget* sibling = *it;
        if (!sibling->visible) {
            continue;
        }
        // Rectangles containing both corners cover the whole area. For area (10,10,20,20) the
        // corners are (10,10) and (29,29). Such an opaque sibling hides everything below it, so
        // the walk stops there.
        if (!sibling->partlyTransparent && !sibling->translucent &&
            sibling->ContainsPoint(area.x, area.y) &&
            sibling->ContainsPoint(area.x + area.width - 1, area.y + area.height - 1)) {
            sibling->Invalidate();
            break;
        }
        // Siblings that cover only part of the area, or are transparent, are marked, and the walk
        // continues downward.
        if (sibling->Overlaps(child)) {
            ChildInvalidated(sibling);
        }
    }
    // Upwards: what lies on top of it.
    InvalidateSiblingsAbove(child);
}

void WidgetContainer::InvalidateFully() {
    if (parent != nullptr) {
        parent->ChildInvalidatedFully(static_cast<Widget*>(this));
    } else {
        dirty = true;
    }
}

void WidgetContainer::OnAttached(WidgetManager* m) {
    // Pushes the manager down the subtree recursively before each child invalidates itself.
    for (Widget* child : children) {
        child->manager = m;
        child->OnAttached(m);
        child->Invalidate();
    }
}

void WidgetContainer::OnDetached(WidgetManager* m) {
    // Each descendant is forgotten by the manager and has its manager pointer cleared, deepest
    // first within each child.
    for (Widget* child : children) {
        if (m != nullptr) {
            m->ForgetWidget(child);
        }
        child->OnDetached(m);
        child->manager = nullptr;
    }
}

void WidgetContainer::Tick() {
    ++tickCount;
}

void WidgetContainer::TickTree(FlagContext& context) {
    ContextScope scope(context, *this);
    uint32_t flags = context.Current();
    // Auto-invalidation happens even when detached, before the manager check.
    if (flags & FlagAutoInvalidate) {
        Invalidate();
    }
    if (manager == nullptr) {
        return;
    }
    // Ticks at most once for each value of manager->tickCount.
    if ((flags & FlagTick) && lastTickFrame != manager->tickCount) {
        lastTickFrame = manager->tickCount;
        Tick();
    }
    if (manager == nullptr) { // Tick may have detached this container
        return;
    }
    // The registered cursor lets Unlink advance it when a child is removed during the walk.
    Cursor cursor{children.begin(), false};
    CursorGuard<Cursor> guard(activeCursors_, &cursor);
    // A child's update may detach this container: its subtree then stops.
    while (cursor.position != children.end() && manager != nullptr) {
        cursor.moved = false;
        Widget* child = *cursor.position;
        // The flag is set before the modal widget's own subtree runs.
        if (child == manager->modalWidget) {
            context.modalReached = true;
        }
        child->TickTree(context);
        // If Unlink already moved the cursor, it must not advance again.
        if (!cursor.moved) {
            ++cursor.position;
        }
    }
}

void WidgetContainer::TickFraction(float fraction) {
    (void)fraction;
}

// Mirrors TickTree but has no per-frame guard and passes fraction unchanged.
void WidgetContainer::TickFractionTree(FlagContext& context, float fraction) {
    ContextScope scope(context, *this);
    uint32_t flags = context.Current();
    if (flags & FlagAutoInvalidate) {
        Invalidate();
    }
    if (manager == nullptr) {
        return;
    }
    if (flags & FlagTick) {
        TickFraction(fraction);
    }
    if (manager == nullptr) {
        return;
    }
    Cursor cursor{children.begin(), false};
    CursorGuard<Cursor> guard(activeCursors_, &cursor);
    // A child's update may detach this container: its subtree then stops.
    while (cursor.position != children.end() && manager != nullptr) {
        cursor.moved = false;
        Widget* child = *cursor.position;
        if (child == manager->modalWidget) {
            context.modalReached = true;
        }
        child->TickFractionTree(context, fraction);
        if (!cursor.moved) {
            ++cursor.position;
        }
    }
}

void WidgetContainer::Paint(Graphics& g) {
    (void)g;
}

void WidgetContainer::PaintTree(FlagContext& context, Graphics& g) {
    // When a queued overlay has a priority below this container's overlayLayer, the manager paints
    // its queued overlays for that layer before this container draws.
    if (manager != nullptr && manager->lowestOverlayPriority < overlayLayer) {
        manager->PaintQueuedOverlays(overlayLayer);
    }
    ContextScope scope(context, *this);
    uint32_t flags = context.Current();
    // Clips to this container's own size in local coordinates, since g is already shifted to its
    // origin.
    if (clips && (flags & FlagClip)) {
        g.NarrowClip(0, 0, width, height);
    }
    if (children.empty()) {
        if (flags & FlagPaint) {
            Paint(g);
        }
        return;
    }
    if (flags & FlagPaint) {
        // Save and restore keep Paint's state changes from leaking into children.
        g.SaveState();
        Paint(g);
        g.RestoreState();
    }
    Widget* modal = manager != nullptr ? manager->modalWidget : nullptr;
    Cursor cursor{children.begin(), false};
    CursorGuard<Cursor> guard(activeCursors_, &cursor);
    while (cursor.position != children.end()) {
        cursor.moved = false;
        Widget* child = *cursor.position;
        if (child == modal) {
            context.modalReached = true;
        }
        if (child->visible) {
            // Each child gets its own copy shifted to its origin. Only painted children have dirty
            // cleared, so hidden ones keep their mark.
            Graphics childGraphics(g);
            childGraphics.Shift(child->x, child->y);
            child->PaintTree(context, childGraphics);
            child->dirty = false;
        }
        if (!cursor.moved) {
            ++cursor.position;
        }
    }
}

void WidgetContainer::SystemColoursChanged() {
    // The container's own hook runs before its children's, in pre-order.
    OnSystemColoursChanged();
    for (Widget* child : children) {
        child->SystemColoursChanged();
    }
}

void WidgetContainer::OnSystemColoursChanged() {}

} // namespace Tovo
