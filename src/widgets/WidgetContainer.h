#pragma once

#include "graphics/Types.h"

#include <cstdint>
#include <list>
#include <vector>

namespace Tovo {

class Graphics;
class Widget;
class WidgetManager;

// Flag bits that decide what the update, draw and hit-test traversals do for
// a container.
enum WidgetFlag : uint32_t {
    FlagTick = 0x01,           // Tick runs in the update traversal
    FlagAutoInvalidate = 0x02, // marks itself dirty on every update
    FlagPaint = 0x04,          // own Paint runs in the draw traversal
    FlagClip = 0x08,           // drawing clipped to the rectangle (when `clips`)
    FlagMouse = 0x10,          // takes part in the hit test
    FlagFocus = 0x20,          // may keep the keyboard focus below a modal widget
};

// Passed down the traversals by reference. Containers before the modal widget
// in tree order use `belowModalFlags`, the rest `normalFlags`.
struct FlagContext {
    uint32_t normalFlags = 0;
    uint32_t belowModalFlags = 0;
    bool modalReached = true;

    uint32_t Current() const { return modalReached ? normalFlags : belowModalFlags; }
};

// Common base of the widget manager and of every widget: an ordered list of
// non-owned children (back to front), a rectangle relative to the parent,
// dirty state and flag adjustments, with attach/detach, z-order moves, dirty
// propagation and the recursive update and draw traversals.
class WidgetContainer {
public:
    using ChildList = std::list<Widget*>;

    WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual ~WidgetContainer();
    virtual Rect GetBounds();
    // The two rectangles intersect; touching edges do not count.
    virtual bool Overlaps(WidgetContainer* other);
    virtual void Attach(Widget* w);
    virtual void Detach(Widget* w);
    virtual bool IsAttached(Widget* w);
    virtual void ForgetWidget(Widget* w);
    virtual void DetachAll(bool destroy, bool recursive);
    virtual void FocusWidget(Widget* w);
    // Depth-first pre-order walk of this subtree: true when `a` is met before `b`.
    virtual bool LiesBelow(Widget* a, Widget* b);
    virtual void InvalidateAll();
    virtual void MoveToFront(Widget* w);
    virtual void MoveToBack(Widget* w);
    virtual void MoveBehind(Widget* w, Widget* reference);
    virtual void MoveInFront(Widget* w, Widget* reference);
    virtual Point ScreenPosition();
    virtual void ChildInvalidated(Widget* child);
    // Asks for a repaint of this container and of what lies on top of it.
    virtual void Invalidate();
    virtual void ChildInvalidatedFully(Widget* child);
    // Also repaints what shows through or lies under this container.
    virtual void InvalidateFully();
    virtual void OnAttached(WidgetManager* m);
    virtual void OnDetached(WidgetManager* m);
    virtual void Tick();
    virtual void TickTree(FlagContext& context);
    virtual void TickFraction(float fraction);
    virtual void TickFractionTree(FlagContext& context, float fraction);
    virtual void Paint(Graphics& g);
    virtual void PaintTree(FlagContext& context, Graphics& g);
    virtual void SystemColoursChanged();
    virtual void OnSystemColoursChanged();

    // Flags in effect for this container given the inherited ones.
    uint32_t AdjustFlags(uint32_t inherited) const { return (inherited | addFlags) & ~removeFlags; }

    ChildList children;
    WidgetManager* manager = nullptr;
    WidgetContainer* parent = nullptr;
    uint32_t lastTickFrame = 0;
    uint32_t tickCount = 0;
    bool dirty = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool translucent = false;
    bool clips = true;
    uint32_t addFlags = 0;
    uint32_t removeFlags = 0;
    int32_t overlayLayer = 0;
    int32_t zOrder = 0;

protected:
    // Releases w and its subtree from the manager (focus, hover, press,
    // modal references) before it leaves the tree.
    void ReleaseFromManager(Widget* w);

private:
    friend class WidgetManager;

    // Position of the update traversal in `children`. Traversals may nest
    // (a handler can run a nested loop step), so every active traversal
    // registers its own cursor and removals fix all of them.
    struct Cursor {
        ChildList::iterator position;
        bool moved = false;
    };
    std::vector<Cursor*> activeCursors_;

    // Unlinks w, moving any traversal cursor that points at it to the next
    // child. Returns false when w is not a child.
    bool Unlink(Widget* w);
    // Inserts w by z-order starting from `start`.
    void InsertByZOrder(Widget* w, ChildList::iterator start);
    ChildList::iterator Find(Widget* w);
    void InvalidateSiblingsAbove(Widget* child);
    // Shared body of the four move operations.
    void Reinsert(Widget* w, Widget* reference, int where);
};

} // namespace Tovo
