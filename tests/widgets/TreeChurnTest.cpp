// A long seeded sequence of tree changes interleaved with input and updates:
// the manager must never keep a reference to a widget that left its tree.

#include "WidgetProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace Tovo::Testing {
namespace {

bool InTree(WidgetManager& m, Widget* w) {
    // Null counts as inside; any other widget must belong to this manager and be either attached
    // at top level or reported by LiesBelow.
    return w == nullptr || (w->manager == &m && (m.IsAttached(w) || m.LiesBelow(w, nullptr)));
}

// Twelve probes with random rectangles and no log, the even ones wanting focus; each step picks
// two widgets and one of 14 actions, then checks every widget reference the manager holds.
void Churn(unsigned seed) {
    SCOPED_TRACE(seed);
    WidgetManager manager(nullptr);
    manager.SetScreenRects(Rect(0, 0, 200, 200), Rect(0, 0, 200, 200));
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };

    std::vector<std::unique_ptr<Probe>> widgets;
    for (int i = 0; i < 12; ++i) {
        auto w = std::make_unique<Probe>("w" + std::to_string(i), nullptr,
                                         Rect(pick(150), pick(150), 20 + pick(60), 20 + pick(60)));
        w->wantsFocus = i % 2 == 0;
        widgets.push_back(std::move(w));
    }
    // Some widgets detach a sibling or themselves while being updated.
    for (int i = 0; i < 4; ++i) {
        Probe* self = widgets[size_t(i)].get();
        Probe* other = widgets[size_t(i + 4)].get();
        // Probes 0 to 3 detach probes 4 to 7 on every third tick; on every seventh the even ones
        // detach themselves, and on every fifth a top-level one moves to the front.
        self->onTick = [&manager, self, other, i] {
            if (self->tickCount % 3 == 0 && other->parent != nullptr) {
                other->parent->Detach(other);
            } else if (self->tickCount % 7 == 0 && self->parent != nullptr && i % 2 == 0) {
                self->parent->Detach(self);
            } else if (self->tickCount % 5 == 0 && self->parent == &manager) {
                manager.MoveToFront(self);
            }
        };
    }

    for (int step = 0; step < 5000; ++step) {
        Probe* w = widgets[size_t(pick(int(widgets.size())))].get();
        Probe* other = widgets[size_t(pick(int(widgets.size())))].get();
        switch (pick(14)) {
        case 0:
            if (w->parent == nullptr) {
                manager.Attach(w);
            }
            break;
        case 1:
            // Nest only under an attached widget that is not inside w.
            if (w != other && other->manager == &manager && !w->LiesBelow(other, nullptr) &&
                w->parent == nullptr) {
                other->Attach(w);
            }
            break;
        case 2:
            if (w->parent != nullptr) {
                w->parent->Detach(w);
            }
            break;
        case 3:
            if (w->manager == &manager) {
                manager.PushModal(w);
            }
            break;
        case 4:
            // Pops the top entry, or passes null when the stack is empty.
            manager.PopModal(manager.modalStack.empty() ? nullptr
                                                        : manager.modalStack.back().widget);
            break;
        case 5:
            w->SetDisabledState(!w->disabled);
            break;
        case 6:
            w->SetShown(!w->visible);
            break;
        case 7:
            manager.PointerMoved(pick(200), pick(200));
            break;
        case 8:
            manager.PointerPressed(pick(200), pick(200), pick(2) ? 1 : -1);
            break;
        case 9:
            manager.PointerReleased(pick(200), pick(200), pick(2) ? 1 : -1);
            break;
        case 10:
            // The widget may not be attached, which exercises focusing a widget outside the tree.
            manager.FocusWidget(w);
            manager.KeyPressed(pick(300));
            break;
        case 11:
            manager.TickFrame();
            break;
        case 12:
            if (w->parent != nullptr) {
                w->parent->MoveBehind(w, other);
            }
            break;
        case 13:
            w->SetBounds(pick(150), pick(150), 20 + pick(60), 20 + pick(60));
            break;
        }
        // After every step each reference, including those saved in modal entries, must be null or
        // inside the tree, and only the hovered widget may have isOver set.
        ASSERT_TRUE(InTree(manager, manager.hoverWidget)) << "step " << step;
        ASSERT_TRUE(InTree(manager, manager.pressedWidget)) << "step " << step;
        ASSERT_TRUE(InTree(manager, manager.focusWidget)) << "step " << step;
        ASSERT_TRUE(InTree(manager, manager.modalWidget)) << "step " << step;
        for (const WidgetManager::ModalEntry& e : manager.modalStack) {
            ASSERT_TRUE(InTree(manager, e.savedModal)) << "step " << step;
            ASSERT_TRUE(InTree(manager, e.savedFocus)) << "step " << step;
        }
        for (auto& p : widgets) {
            ASSERT_EQ(p->isOver, p.get() == manager.hoverWidget) << "step " << step;
        }
    }
    // The widgets vector, declared after the manager, is destroyed before it.
    manager.DetachAll(false, true);
}

TEST(TreeChurn, ManagerReferencesStayInsideTheTree) {
    // Seed 555 has a widget detach its own parent during the parent's update.
    for (unsigned seed : {1234u, 555u, 2024u}) {
        Churn(seed);
        // A failed ASSERT inside Churn returns only from Churn, so the loop checks for a fatal
        // failure and stops before the next seed.
        if (HasFatalFailure()) {
            return;
        }
    }
}

} // namespace
} // namespace Tovo::Testing
