// The draw pass: only dirty top-level subtrees are drawn, clipped to their
// rectangles, and queued overlays are drawn in priority order around
// widgets with an overlay layer.

#include "WidgetProbe.h"

#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Tovo::Testing {
namespace {

// One opaque colour value used both to fill and to compare pixels.
constexpr uint32_t kRed = 0xFFFF0000u;

class PaintPass : public ::testing::Test {
protected:
    // The screen image matches the 100 by 80 logical size and is where the pass draws.
    PaintPass() : manager(nullptr), screen(100, 80) {
        manager.SetScreenRects(Rect(0, 0, 100, 80), Rect(0, 0, 100, 80));
        manager.screenImage = &screen;
    }
    Probe* Add(const std::string& name, Rect r) {
        probes.push_back(std::make_unique<Probe>(name, &log, r));
        manager.Attach(probes.back().get());
        return probes.back().get();
    }
    // Keeps only paint and overlay entries, then clears the whole log.
    std::vector<std::string> Drawn() {
        std::vector<std::string> out;
        for (const std::string& e : log) {
            if (e.find(":paint") != std::string::npos || e.find(":overlay") != std::string::npos) {
                out.push_back(e);
            }
        }
        log.clear();
        return out;
    }
    using Events = std::vector<std::string>;

    EventLog log;
    WidgetManager manager;
    MemoryImage screen;
    std::vector<std::unique_ptr<Probe>> probes;
};

TEST_F(PaintPass, DrawsOnlyDirtyTopLevelWidgets) {
    Probe* a = Add("A", Rect(0, 0, 20, 20));
    Probe* b = Add("B", Rect(50, 0, 20, 20));
    Probe child("A1", &log, Rect(2, 2, 5, 5));
    a->Attach(&child);
    // The first pass draws every new widget, each parent before its children; PaintDirty returns
    // true when something was drawn and false when nothing was dirty.
    EXPECT_TRUE(manager.PaintDirty());
    EXPECT_EQ(Drawn(), (Events{"A:paint", "A1:paint", "B:paint"}));
    EXPECT_FALSE(a->dirty);
    EXPECT_FALSE(child.dirty);

    EXPECT_FALSE(manager.PaintDirty());
    EXPECT_EQ(Drawn(), Events{});

    b->Invalidate();
    EXPECT_TRUE(manager.PaintDirty());
    EXPECT_EQ(Drawn(), (Events{"B:paint"}));

    child.Invalidate(); // a child is drawn whenever its parent is
    b->SetShown(false);
    // The child's invalidation redraws the whole subtree of A, starting at A, while hidden B draws
    // nothing.
    manager.PaintDirty();
    EXPECT_EQ(Drawn(), (Events{"A:paint", "A1:paint"}));
}

TEST_F(PaintPass, DrawingIsClippedToTheWidgetAndPlacedAtItsPosition) {
    Probe* a = Add("A", Rect(10, 10, 20, 20));
    Probe child("A1", &log, Rect(15, 15, 10, 10)); // reaches past A's right edge
    a->Attach(&child);
    child.onPaint = [](Graphics& g) {
        g.SetCurrentColor(Color(kRed));
        g.FillArea(-50, -50, 200, 200);
    };
    manager.PaintDirty();
    // The child at 15,15 inside A lands at 25,25; A ends at 30, so the fill stops at 29 on both
    // axes although the child reaches to 35.
    EXPECT_EQ(screen.PixelAt(25, 25), kRed);
    EXPECT_EQ(screen.PixelAt(29, 29), kRed);
    EXPECT_NE(screen.PixelAt(30, 29), kRed);
    // The oversized fill is also clipped to the child's own rectangle, not only to A's.
    EXPECT_NE(screen.PixelAt(24, 24), kRed);
    EXPECT_NE(screen.PixelAt(29, 30), kRed);
}

TEST_F(PaintPass, OverlaysAreDrawnInPriorityOrderAroundOverlayLayers) {
    Probe* low = Add("low", Rect(0, 0, 50, 50));
    Probe* dialog = Add("dialog", Rect(10, 10, 30, 30));
    dialog->overlayLayer = 1;
    Probe* top = Add("top", Rect(60, 0, 10, 10));
    low->onPaint = [&](Graphics&) {
        low->RequestOverlay(5);
        low->RequestOverlay(0);
    };
    top->onPaint = [&](Graphics&) { top->RequestOverlay(0); };
    low->onOverlay = [](Graphics& g) {
        g.SetCurrentColor(Color(kRed));
        g.FillArea(0, 0, 1, 1);
    };
    manager.PaintDirty();
    // Low's priority 0 lies below the dialog's overlay layer 1, so it is drawn before the dialog;
    // top's 0 and low's 5 wait until every widget is drawn and then follow in priority order.
    EXPECT_EQ(Drawn(), (Events{"low:paint", "low:overlay:0", "dialog:paint", "top:paint",
                               "top:overlay:0", "low:overlay:5"}));
    EXPECT_TRUE(manager.overlayQueue.empty());
    // The pass empties the queue and resets the lowest priority.
    EXPECT_EQ(manager.lowestOverlayPriority, WidgetManager::kNoOverlay);
    EXPECT_EQ(screen.PixelAt(0, 0), kRed); // overlays draw at the widget's position
}

TEST_F(PaintPass, WidgetsBelowAModalDialogStillDraw) {
    Add("screen", Rect(0, 0, 100, 80));
    Probe* dialog = Add("dialog", Rect(10, 10, 30, 30));
    manager.PushModal(dialog);
    manager.PaintDirty();
    // A modal does not stop the widgets below it from drawing.
    EXPECT_EQ(Drawn(), (Events{"screen:paint", "dialog:paint"}));
}

TEST_F(PaintPass, FlagsSwitchTraversalsOff) {
    Probe* a = Add("A", Rect(0, 0, 20, 20));
    Probe child("A1", &log, Rect(2, 2, 5, 5));
    a->Attach(&child);
    a->removeFlags = FlagPaint | FlagTick; // the children inherit the change
    child.addFlags = FlagTick;
    manager.PaintDirty();
    manager.TickFrame();
    // The full log is compared: removing paint and tick on A removes them for its whole subtree,
    // but the child adds tick back for itself, so only its tick appears.
    EXPECT_EQ(log, (Events{"A1:tick"}));
    log.clear();
    a->removeFlags = 0;
    a->addFlags = FlagAutoInvalidate;
    manager.TickFrame();
    // With auto-invalidate added, a tick alone marks A dirty.
    EXPECT_TRUE(a->dirty);
}

} // namespace
} // namespace Tovo::Testing
