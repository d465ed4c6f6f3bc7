// Routing of pointer, wheel and key input through a real manager, hover and
// capture, focus, application focus and the modal stack.

#include "WidgetProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Tovo::Testing {
namespace {

// Each test gets a fresh manager whose logical and presentation rectangles are both 800 by 600, so
// pointer positions reach widgets unscaled unless a test changes the rectangles.
class InputRouting : public ::testing::Test {
protected:
    InputRouting() : manager(nullptr) {
        manager.SetScreenRects(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    }
    // Each probe is kept in a unique_ptr so its address stays fixed while the vector grows,
    // because the manager holds it by raw pointer; in these tests a probe added later lies above
    // an earlier one for hit testing.
    Probe* Add(const std::string& name, Rect r) {
        probes.push_back(std::make_unique<Probe>(name, &log, r));
        manager.Attach(probes.back().get());
        return probes.back().get();
    }
    // The events logged since the last call, without ticks and paints.
    std::vector<std::string> Take() {
        // Ticks and paints are dropped so the expected sequences depend only on input, yet the
        // whole log is cleared, so each call sees only what happened since the previous one.
        std::vector<std::string> out;
        for (const std::string& e : log) {
            if (e.find(":tick") == std::string::npos && e.find(":paint") == std::string::npos) {
                out.push_back(e);
            }
        }
        log.clear();
        return out;
    }
    using Events = std::vector<std::string>;

    EventLog log;
    WidgetManager manager;
    // Members are destroyed in reverse order, so the probes go before the manager and the log
    // outlives both.
    std::vector<std::unique_ptr<Probe>> probes;
};

TEST_F(InputRouting, PressDragOffAndBackThenReleaseOverAnother) {
    Probe* a = Add("A", Rect(10, 10, 50, 50));
    Add("B", Rect(100, 10, 50, 50));
    manager.PointerMoved(20, 20);
    // Event coordinates are local to the widget: the pointer at 20,20 over A at 10,10 arrives as
    // 10,10.
    EXPECT_EQ(Take(), (Events{"A:enter", "A:move:10:10"}));

    manager.PointerPressed(20, 20, 1);
    EXPECT_EQ(Take(), (Events{"A:down:10:10:1"}));
    EXPECT_TRUE(a->isDown);

    manager.PointerMoved(120, 20); // over B while A holds the mouse
    // While A holds the press it keeps receiving drags even outside itself (120 - 10 = 110), loses
    // hover, and B is not hovered.
    EXPECT_EQ(Take(), (Events{"A:drag:110:10", "A:leave"}));
    EXPECT_FALSE(a->isOver);
    EXPECT_EQ(manager.hoverWidget, nullptr);

    manager.PointerMoved(30, 30); // back over A
    EXPECT_EQ(Take(), (Events{"A:drag:20:20", "A:enter"}));
    EXPECT_TRUE(a->isOver);

    manager.PointerMoved(120, 20);
    Take();
    manager.PointerReleased(120, 20, 1);
    // The release goes to the pressed widget first; only then is hover worked out again, so B gets
    // enter and a move at 120 - 100 = 20.
    EXPECT_EQ(Take(), (Events{"A:up:110:10:1", "B:enter", "B:move:20:10"}));
    EXPECT_FALSE(a->isDown);
    EXPECT_EQ(manager.pressedWidget, nullptr);
}

// A press made while another button is down goes to the widget already pressed, not to the one
// under the pointer; with both buttons held downButtons reads 3.
TEST_F(InputRouting, SecondButtonJoinsTheFirstPress) {
    Probe* a = Add("A", Rect(10, 10, 50, 50));
    Add("B", Rect(100, 10, 50, 50));
    manager.PointerPressed(20, 20, 1);
    manager.PointerPressed(120, 20, -1); // right press elsewhere goes to A too
    Events events = Take();
    EXPECT_EQ(events.back(), "A:down:110:10:-1");
    EXPECT_EQ(manager.downButtons, 3u);

    // The pressed widget is kept until the last held button is released.
    manager.PointerReleased(120, 20, 1);
    EXPECT_EQ(manager.pressedWidget, a);
    manager.PointerReleased(120, 20, -1);
    EXPECT_EQ(manager.pressedWidget, nullptr);
    EXPECT_EQ(manager.downButtons, 0u);
    events = Take();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("A:up", 0) == 0; }),
              2);
}

// A disabled widget still takes its rectangle in hit testing and yields null rather than the
// widget below; only when it is also not mouse-visible does the point reach the widget beneath.
TEST_F(InputRouting, DisabledWidgetHidesTheWidgetBeneath) {
    Probe* below = Add("below", Rect(0, 0, 100, 100));
    Probe* cover = Add("cover", Rect(10, 10, 20, 20));
    cover->disabled = true;
    EXPECT_EQ(manager.WidgetAt(15, 15), nullptr);
    EXPECT_EQ(manager.WidgetAt(50, 50), below);
    cover->mouseVisible = false; // not hit-testable itself: the point falls through
    EXPECT_EQ(manager.WidgetAt(15, 15), below);
}

TEST_F(InputRouting, HitTestFindsNestedChildrenWithLocalCoordinates) {
    Probe* panel = Add("panel", Rect(100, 100, 200, 200));
    Probe child("child", &log, Rect(10, 20, 30, 30));
    panel->Attach(&child);
    panel->insets = Insets(5, 5, 5, 5);
    int lx = -1;
    int ly = -1;
    // The child's position counts from the panel's corner, not from inside its insets: 115 - 100 -
    // 10 = 5 and 125 - 100 - 20 = 5.
    EXPECT_EQ(manager.WidgetAt(115, 125, &lx, &ly), &child);
    EXPECT_EQ(lx, 5);
    EXPECT_EQ(ly, 5);
    // The inset band hits nothing at all, not even the panel itself.
    EXPECT_EQ(manager.WidgetAt(102, 102), nullptr); // inside the panel's insets
    EXPECT_EQ(manager.WidgetAt(200, 200), panel);
}

TEST_F(InputRouting, DisablingAPressedWidgetReleasesIt) {
    Probe* a = Add("A", Rect(10, 10, 50, 50));
    manager.PointerPressed(20, 20, 1);
    Take();
    a->SetDisabledState(true);
    // Disabling the pressed widget ends its hover, then sends the release, and clears both the
    // pressed widget and the held buttons.
    EXPECT_EQ(Take(), (Events{"A:leave", "A:up:10:10:1"}));
    EXPECT_EQ(manager.pressedWidget, nullptr);
    EXPECT_EQ(manager.downButtons, 0u);
}

TEST_F(InputRouting, KeysGoToTheFocusWidget) {
    Probe* field = Add("field", Rect(0, 0, 10, 10));
    manager.FocusWidget(field);
    EXPECT_TRUE(field->focused);
    manager.KeyPressed(65);
    manager.CharTyped('a');
    manager.KeyReleased(65);
    manager.WheelTurned(-2);
    manager.KeyPressed(300); // beyond the table: delivered, not recorded
    EXPECT_EQ(Take(), (Events{"field:gotfocus", "field:keydown:65", "field:char:97",
                              "field:keyup:65", "field:wheel:-2", "field:keydown:300"}));
    // The key-up of 65 cleared its down state.
    EXPECT_FALSE(manager.IsKeyDown(65));
}

TEST_F(InputRouting, ControlTabIsNotDeliveredAsCharacterOrKeyUp) {
    Probe* field = Add("field", Rect(0, 0, 10, 10));
    manager.FocusWidget(field);
    // Key 17 stays held for the next two calls; with it down, the tab character and the key-up of
    // 9 are both swallowed.
    manager.KeyPressed(17);
    Take();
    manager.CharTyped('\t');
    manager.KeyReleased(9);
    EXPECT_EQ(Take(), Events{});
    manager.KeyReleased(17);
    manager.CharTyped('\t');
    // Once 17 is released its key-up is delivered, and a tab typed afterwards arrives as character
    // 9.
    EXPECT_EQ(Take(), (Events{"field:keyup:17", "field:char:9"}));
}

TEST_F(InputRouting, TabAndShiftTabMoveTheFocus) {
    Probe* first = Add("first", Rect(0, 0, 10, 10));
    Probe* second = Add("second", Rect(20, 0, 10, 10));
    Probe* third = Add("third", Rect(40, 0, 10, 10));
    second->tabNext = third;
    second->tabPrevious = first;
    manager.FocusWidget(second);
    manager.KeyPressed(16);
    // With 16 held, tab follows tabPrevious; without it, tabNext.
    manager.KeyPressed(9);
    EXPECT_EQ(manager.focusWidget, first);
    manager.KeyReleased(16);
    // Focus is put back on second because first has no tab links of its own.
    manager.FocusWidget(second);
    manager.KeyPressed(9);
    EXPECT_EQ(manager.focusWidget, third);
}

TEST_F(InputRouting, LosingApplicationFocusReleasesHeldKeysFirst) {
    Probe* field = Add("field", Rect(0, 0, 10, 10));
    manager.FocusWidget(field);
    manager.KeyPressed(65);
    manager.KeyPressed(16);
    Take();
    manager.ApplicationLostFocus();
    // Held keys are released most recent first (16, then 65) before the focus widget hears it lost
    // focus, yet focusWidget is kept so regaining application focus gives it back.
    EXPECT_EQ(Take(), (Events{"field:keyup:16", "field:keyup:65", "field:lostfocus"}));
    EXPECT_FALSE(manager.IsKeyDown(65));
    EXPECT_EQ(manager.focusWidget, field);
    manager.ApplicationLostFocus(); // already lost: nothing
    EXPECT_EQ(Take(), Events{});
    manager.ApplicationGotFocus();
    EXPECT_EQ(Take(), (Events{"field:gotfocus"}));
}

TEST_F(InputRouting, FocusOfAWidgetOfAnotherManagerClearsTheFocus) {
    Probe* field = Add("field", Rect(0, 0, 10, 10));
    Probe stranger("stranger", &log);
    manager.FocusWidget(field);
    // The stranger is not attached to this manager, so focusing it clears the focus instead of
    // moving it.
    manager.FocusWidget(&stranger);
    EXPECT_EQ(manager.focusWidget, nullptr);
    EXPECT_FALSE(field->focused);
    EXPECT_FALSE(stranger.focused);
}

TEST_F(InputRouting, MapToLogical) {
    struct Case {
        Rect logical;
        Rect presentation;
        int inX, inY, outX, outY;
    };
    // Presentation positions are offset and scaled into logical ones: (1760 - 160) * 800 / 1600 =
    // 800 and 1200 * 600 / 1200 = 600; at 161,1 each axis gives 0.5, which truncates to 0; a
    // logical offset of 10,20 is added; a zero-size presentation leaves the point unchanged.
    const Case cases[] = {
        {{0, 0, 800, 600}, {0, 0, 800, 600}, 17, 33, 17, 33},
        {{0, 0, 800, 600}, {0, 0, 1600, 1200}, 1600, 0, 800, 0}, // right edge
        {{0, 0, 800, 600}, {160, 0, 1600, 1200}, 1760, 1200, 800, 600},
        {{0, 0, 800, 600}, {160, 0, 1600, 1200}, 161, 1, 0, 0}, // truncation
        {{10, 20, 800, 600}, {0, 0, 800, 600}, 0, 0, 10, 20},
        {{0, 0, 800, 600}, {0, 0, 0, 0}, 5, 7, 5, 7}, // not set up yet
    };
    for (const Case& c : cases) {
        manager.SetScreenRects(c.logical, c.presentation);
        int px = c.inX;
        int py = c.inY;
        manager.MapToLogical(px, py);
        EXPECT_EQ(px, c.outX);
        EXPECT_EQ(py, c.outY);
    }
    manager.SetScreenRects(Rect(10, 20, 800, 600), Rect(0, 0, 800, 600));
    // Width and height reach the far edge of the logical rectangle: 10 + 800 = 820 and 20 + 600 =
    // 640.
    EXPECT_EQ(manager.width, 820);
    EXPECT_EQ(manager.height, 640);
}

// The same fixture under its own name for the modal tests.
class ModalRouting : public InputRouting {};

TEST_F(ModalRouting, ModalTakesHoverAndFocusButWidgetsBelowKeepRunning) {
    Probe* screen = Add("screen", Rect(0, 0, 800, 600));
    screen->wantsFocus = true;
    manager.PointerMoved(50, 50);
    // The click gives focus to screen because it wants focus.
    manager.PointerPressed(50, 50, 1);
    manager.PointerReleased(50, 50, 1);
    ASSERT_EQ(manager.focusWidget, screen);
    ASSERT_EQ(manager.hoverWidget, screen);
    // The dialog is added only after the click, so the press and release never involved it.
    Probe* dialog = Add("dialog", Rect(300, 200, 200, 100));
    Take();

    manager.PushModal(dialog);
    // Pushing a modal ends hover and focus held by widgets outside it.
    EXPECT_EQ(Take(), (Events{"screen:leave", "screen:lostfocus"}));
    EXPECT_EQ(manager.hoverWidget, nullptr);
    EXPECT_EQ(manager.focusWidget, nullptr);

    manager.PointerMoved(60, 60);
    manager.PointerPressed(60, 60, 1);
    // Outside the modal, presses reach no widget and produce no events, while hit testing still
    // finds the dialog.
    EXPECT_EQ(manager.pressedWidget, nullptr);
    manager.PointerReleased(60, 60, 1);
    EXPECT_EQ(Take(), Events{});
    EXPECT_EQ(manager.WidgetAt(350, 250), dialog);

    manager.TickFrame();
    EXPECT_NE(std::find(log.begin(), log.end(), "screen:tick"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "dialog:tick"), log.end());

    manager.PopModal(dialog);
    EXPECT_EQ(manager.modalWidget, nullptr);
    // Popping gives focus back to the widget that had it before the push.
    EXPECT_EQ(manager.focusWidget, screen); // given back
    EXPECT_EQ(manager.WidgetAt(60, 60), screen);
}

TEST_F(ModalRouting, ModalTakesAPressBelowIt) {
    Probe* screen = Add("screen", Rect(0, 0, 800, 600));
    Probe* dialog = Add("dialog", Rect(300, 200, 200, 100));
    manager.PointerPressed(50, 50, 1);
    Take();
    manager.PushModal(dialog);
    // A press held outside the new modal is ended with a leave and a release at the pressed
    // widget.
    EXPECT_EQ(Take(), (Events{"screen:leave", "screen:up:50:50:1"}));
    EXPECT_EQ(manager.pressedWidget, nullptr);
    EXPECT_FALSE(screen->isDown);
}

TEST_F(ModalRouting, PoppingOverADetachedModalRestoresTheStateBeforeIt) {
    Add("screen", Rect(0, 0, 800, 600));
    Probe* a = Add("A", Rect(100, 100, 100, 100));
    Probe* b = Add("B", Rect(300, 100, 100, 100));
    manager.PushModal(a);
    manager.PushModal(b, FlagPaint, FlagMouse);
    // Detaching a, which lies below b on the stack, clears the modal saved in b's entry.
    manager.Detach(a);
    EXPECT_EQ(manager.modalStack.back().savedModal, nullptr);

    // After popping b the manager is as it was before both pushes: no modal, both flag sets zero
    // and an empty stack.
    manager.PopModal(b);
    EXPECT_EQ(manager.modalWidget, nullptr);
    EXPECT_EQ(manager.modalAddFlags, 0u);
    EXPECT_EQ(manager.modalRemoveFlags, 0u);
    EXPECT_TRUE(manager.modalStack.empty());
}

TEST_F(ModalRouting, PopOfAWidgetNotOnTopDoesNothing) {
    Probe* a = Add("A", Rect(100, 100, 100, 100));
    Probe* b = Add("B", Rect(300, 100, 100, 100));
    manager.PushModal(a);
    manager.PushModal(b);
    // Popping a widget that is not on top is ignored; entries come off only in reverse push order.
    manager.PopModal(a);
    EXPECT_EQ(manager.modalWidget, b);
    EXPECT_EQ(manager.modalStack.size(), 2u);
    manager.PopModal(b);
    EXPECT_EQ(manager.modalWidget, a);
    manager.PopModal(a);
    EXPECT_EQ(manager.modalWidget, nullptr);
}

} // namespace
} // namespace Tovo::Testing
