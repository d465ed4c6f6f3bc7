// The widget tree: attaching and detaching, the removal-safe update
// traversal, z-order moves and dirty propagation.

#include "WidgetProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Tovo::Testing {
namespace {

class WidgetTree : public ::testing::Test {
protected:
    WidgetTree() : manager(nullptr) {
        manager.SetScreenRects(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    }

    // The fixture owns each probe while the manager only holds its address; a new probe goes to
    // the end of the children list, which is the front.
    Probe* Add(const std::string& name, Rect r = Rect(0, 0, 10, 10)) {
        probes.push_back(std::make_unique<Probe>(name, &log, r));
        manager.Attach(probes.back().get());
        return probes.back().get();
    }
    // The cast holds only because every child these tests attach is a Probe.
    std::vector<std::string> Order(WidgetContainer& c) {
        std::vector<std::string> names;
        for (Widget* w : c.children) {
            names.push_back(static_cast<Probe*>(w)->name);
        }
        return names;
    }
    // Keeps entries ending in ":tick" and strips that suffix, turning "A:tick" into "A"; the
    // length check requires at least one character of name.
    std::vector<std::string> Ticks() {
        std::vector<std::string> ticks;
        for (const std::string& e : log) {
            if (e.size() > 5 && e.compare(e.size() - 5, 5, ":tick") == 0) {
                ticks.push_back(e.substr(0, e.size() - 5));
            }
        }
        return ticks;
    }

    EventLog log;
    WidgetManager manager;
    std::vector<std::unique_ptr<Probe>> probes;
};

TEST_F(WidgetTree, DetachDuringUpdateContinuesWithTheRightSibling) {
    struct Case {
        const char* detached; // detached by B's Tick
        std::vector<std::string> ticks;
    };
    const Case cases[] = {
        {"B", {"A", "B", "C", "D"}}, // the widget being updated
        {"C", {"A", "B", "D"}},      // its next sibling
        {"A", {"A", "B", "C", "D"}}, // one already visited
    };
    // Children are cleared before probes, so the manager never holds addresses of destroyed
    // probes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detached);
        log.clear();
        manager.children.clear();
        probes.clear();
        Probe* a = Add("A");
        Probe* b = Add("B");
        Add("C");
        Add("D");
        Probe* victim = nullptr;
        for (auto& p : probes) {
            if (p->name == c.detached) {
                victim = p.get();
            }
        }
        // The detach happens while TickFrame is inside B's update: removing B itself or the
        // already-ticked A still leaves C and D to tick, while removing C makes the walk go from B
        // straight to D; the victim ends with no parent and no manager.
        b->onTick = [&] { manager.Detach(victim); };
        manager.TickFrame();
        EXPECT_EQ(Ticks(), c.ticks);
        EXPECT_EQ(victim->parent, nullptr);
        EXPECT_EQ(victim->manager, nullptr);
        (void)a;
    }
}

TEST_F(WidgetTree, WidgetMovedToFrontDuringUpdateTicksOnce) {
    Add("A");
    Probe* b = Add("B");
    Add("C");
    // B moves to the end of the list during its own update, yet the walk must not reach it a
    // second time; the next frame ticks in the new order A, C, B.
    b->onTick = [&] { manager.MoveToFront(b); };
    manager.TickFrame();
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"A", "C", "B"}));
    log.clear();
    b->onTick = nullptr;
    manager.TickFrame();
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"A", "C", "B"}));
}

// The walk is depth-first: A's child A1 ticks before A's next sibling B, and its lastTickFrame
// equals the manager's frame counter.
TEST_F(WidgetTree, NestedChildrenTickAfterTheirParent) {
    Probe* a = Add("A");
    Probe child("A1", &log);
    a->Attach(&child);
    Add("B");
    manager.TickFrame();
    EXPECT_EQ(Ticks(), (std::vector<std::string>{"A", "A1", "B"}));
    EXPECT_EQ(child.tickCount, 1u);
    EXPECT_EQ(child.lastTickFrame, manager.tickCount);
}

TEST_F(WidgetTree, MoveOperationsPlaceTheWidget) {
    struct Case {
        const char* what;
        std::function<void(WidgetManager&, Widget*, Widget*)> move;
        std::vector<std::string> order;
    };
    // Start: A B C D; moves D relative to B.
    const Case cases[] = {
        {"front",
         [](WidgetManager& m, Widget* w, Widget*) { m.MoveToFront(w); },
         {"A", "B", "C", "D"}},
        {"back",
         [](WidgetManager& m, Widget* w, Widget*) { m.MoveToBack(w); },
         {"D", "A", "B", "C"}},
        {"behind",
         [](WidgetManager& m, Widget* w, Widget* r) { m.MoveBehind(w, r); },
         {"A", "D", "B", "C"}},
        {"in front",
         [](WidgetManager& m, Widget* w, Widget* r) { m.MoveInFront(w, r); },
         {"A", "B", "D", "C"}},
        {"behind a stranger",
         [](WidgetManager& m, Widget* w, Widget*) {
             // This probe has no log and is destroyed when the lambda returns.
             Probe stranger("X", nullptr);
             m.MoveBehind(w, &stranger);
         },
         {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.children.clear();
        probes.clear();
        Add("A");
        Probe* b = Add("B");
        Add("C");
        Probe* d = Add("D");
        log.clear();
        // Each case moves D relative to B. "front" leaves the order unchanged because D is already
        // last, and moving behind a probe outside the tree changes nothing; in every case D is
        // told of an order change exactly once.
        c.move(manager, d, b);
        EXPECT_EQ(Order(manager), c.order);
        EXPECT_EQ(std::count(log.begin(), log.end(), "D:order"), 1);
    }
}

TEST_F(WidgetTree, ZOrderKeepsTheListSorted) {
    Probe* top = Add("top");
    top->zOrder = 5;
    // Attach places widgets by zOrder, so `top` is reattached after its zOrder is set to 5.
    manager.Detach(top);
    manager.Attach(top);
    Probe* low = Add("low");
    // Created with new so its zOrder can be set before its first Attach; `probes` takes ownership.
    Probe* mid = new Probe("mid", &log);
    probes.emplace_back(mid);
    mid->zOrder = 2;
    manager.Attach(mid);
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"low", "mid", "top"}));
    // Moves only reorder within a zOrder: top cannot go behind lower-zOrder widgets and low cannot
    // go in front of higher ones, so the order stays low, mid, top.
    manager.MoveToBack(top);
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"low", "mid", "top"}));
    manager.MoveToFront(low);
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"low", "mid", "top"}));
    (void)low;
}

TEST_F(WidgetTree, DetachReleasesTheWholeSubtreeFromTheManager) {
    Probe* screen = Add("screen", Rect(0, 0, 100, 100));
    Probe field("field", &log, Rect(10, 10, 20, 20));
    screen->Attach(&field);
    field.wantsFocus = true;
    // field sits at (10, 10) inside screen, so the press at (15, 15) hits it; wantsFocus lets the
    // press focus it, and PushModal saves that focus on the modal stack.
    manager.PointerMoved(15, 15);
    manager.PointerPressed(15, 15, 1);
    ASSERT_EQ(manager.pressedWidget, &field);
    ASSERT_EQ(manager.focusWidget, &field);
    Probe* dialog = Add("dialog", Rect(300, 300, 50, 50));
    manager.PushModal(dialog, 0, 0);
    ASSERT_EQ(manager.modalStack.back().savedFocus, &field);
    log.clear();

    // Detaching the ancestor clears every manager reference into its subtree: hover, press, focus,
    // held buttons and the modal entry's saved focus. field gets a release at its local (5, 5)
    // with button 1 and loses focus, but stays attached to screen.
    manager.Detach(screen);

    EXPECT_EQ(manager.hoverWidget, nullptr);
    EXPECT_EQ(manager.pressedWidget, nullptr);
    EXPECT_EQ(manager.focusWidget, nullptr);
    EXPECT_EQ(manager.downButtons, 0u);
    EXPECT_EQ(manager.modalStack.back().savedFocus, nullptr);
    EXPECT_EQ(field.manager, nullptr);
    EXPECT_EQ(field.parent, screen);
    EXPECT_FALSE(field.isOver);
    EXPECT_FALSE(field.isDown);
    EXPECT_NE(std::find(log.begin(), log.end(), "field:up:5:5:1"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "field:lostfocus"), log.end());
}

TEST_F(WidgetTree, AttachingToAnotherParentLeavesTheOldOne) {
    Probe* first = Add("first");
    Probe* second = Add("second");
    Probe child("child", &log);
    first->Attach(&child);
    // Attaching to `second` first takes the child out of `first`'s list.
    second->Attach(&child);
    EXPECT_TRUE(first->children.empty());
    EXPECT_EQ(child.parent, second);
    EXPECT_EQ(child.manager, &manager);
    first->Detach(&child); // not its child any more: nothing happens
    EXPECT_EQ(child.parent, second);
}

TEST_F(WidgetTree, LiesBelowFollowsTreeOrder) {
    Probe* a = Add("A");
    Probe a1("A1", &log);
    a->Attach(&a1);
    Probe* b = Add("B");
    Probe stranger("X", &log);
    // A1 is below B because its ancestor A is; a null reference counts as above everything, and a
    // widget outside the tree is below nothing.
    EXPECT_TRUE(manager.LiesBelow(&a1, b));
    EXPECT_FALSE(manager.LiesBelow(b, &a1));
    EXPECT_TRUE(manager.LiesBelow(a, nullptr));
    EXPECT_FALSE(manager.LiesBelow(&stranger, b));
}

class DirtyPropagation : public WidgetTree {
protected:
    // Every flag is cleared after attaching so each test sees only the marks its own call makes.
    // panel spans 100 to 300 on both axes, button 150 to 170 lies inside it, and far, at 600 to
    // 650 by 500 to 550, overlaps neither.
    void SetUp() override {
        back = Add("back", Rect(0, 0, 800, 600));       // opaque, covers everything
        panel = Add("panel", Rect(100, 100, 200, 200)); // opaque
        button = Add("button", Rect(150, 150, 20, 20)); // small, above the panel
        far = Add("far", Rect(600, 500, 50, 50));       // elsewhere
        for (auto& p : probes) {
            p->dirty = false;
        }
        manager.dirty = false;
    }
    std::vector<std::string> Dirty() {
        std::vector<std::string> names;
        for (Widget* w : manager.children) {
            if (w->dirty) {
                names.push_back(static_cast<Probe*>(w)->name);
            }
        }
        return names;
    }
    Probe* back = nullptr;
    Probe* panel = nullptr;
    Probe* button = nullptr;
    Probe* far = nullptr;
};

TEST_F(DirtyPropagation, InvalidateMarksOverlappingWidgetsAbove) {
    // panel marks itself and button, the overlapping widget above it; back lies below it and far
    // does not overlap.
    panel->Invalidate();
    EXPECT_EQ(Dirty(), (std::vector<std::string>{"panel", "button"}));
    EXPECT_TRUE(manager.dirty);
}

TEST_F(DirtyPropagation, InvalidateFullyStopsAtTheFirstOpaqueCover) {
    // The walk goes down from button to the first opaque widget covering it, panel, then marks
    // that cover and what overlaps it above; back is never reached.
    button->InvalidateFully();
    EXPECT_EQ(Dirty(), (std::vector<std::string>{"panel", "button"}));
}

TEST_F(DirtyPropagation, TranslucentOrPartlyTransparentCoversDoNotStopTheWalk) {
    // With panel partly transparent the walk goes on to back, which covers the whole screen, so
    // every widget above back is marked, far included.
    panel->partlyTransparent = true;
    button->InvalidateFully();
    // The cover found further down repaints everything above it that it overlaps.
    EXPECT_EQ(Dirty(), (std::vector<std::string>{"back", "panel", "button", "far"}));
}

TEST_F(DirtyPropagation, TranslucentWidgetRepaintsWhatShowsThrough) {
    // panel shows through the translucent button and is repainted; back stays clean because opaque
    // panel hides it.
    button->translucent = true;
    button->Invalidate();
    EXPECT_EQ(Dirty(), (std::vector<std::string>{"panel", "button"}));
}

TEST_F(DirtyPropagation, NestedInvalidateMarksTheTopLevelAncestor) {
    Probe inner("inner", &log, Rect(5, 5, 5, 5));
    panel->Attach(&inner);
    for (Widget* w : manager.children) {
        w->dirty = false;
    }
    inner.dirty = false;
    // inner's own flag is set, and among top-level widgets its ancestor panel and the button above
    // it are marked, as if panel itself were invalidated.
    inner.Invalidate();
    EXPECT_TRUE(inner.dirty);
    EXPECT_EQ(Dirty(), (std::vector<std::string>{"panel", "button"}));
}

TEST_F(DirtyPropagation, DetachRepaintsTheUncoveredArea) {
    // The area button leaves is repainted by panel, the opaque widget under it; back, under panel,
    // stays clean.
    manager.Detach(button);
    EXPECT_EQ(Dirty(), (std::vector<std::string>{"panel"}));
}

} // namespace
} // namespace Tovo::Testing
