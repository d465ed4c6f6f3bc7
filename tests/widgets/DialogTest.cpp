// Framework dialogs and the dialog registry: layout, preferred height,
// dragging limits, button results and modal registration through a real
// manager.

#include "WidgetProbe.h"

#include "widgets/Dialog.h"
#include "widgets/DialogButton.h"
#include "widgets/DialogListener.h"
#include "widgets/DialogRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace Tovo::Testing {
namespace {

// Builds real dialogs with fixed fonts and the test's listener, and counts modal opens and closes.
// Widgets the registry asks to delete are held in pending instead of being deleted, so tests can
// check what was queued; the destructor deletes whatever is still queued.
struct Host : DialogHost {
    ~Host() override { Flush(); }
    Dialog* MakeDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                       const std::string& footer, int buttonMode) override {
        auto* d = new Dialog(nullptr, nullptr, id, isModal, header, lines, footer, buttonMode);
        d->UseHeaderFont(&headerFont);
        d->UseBodyFont(&bodyFont);
        d->dialogListener = listener;
        return d;
    }
    void OnModalOpened() override { ++modalOpened; }
    void OnModalClosed() override { ++modalClosed; }
    void DeleteWidgetLater(Widget* w) override { pending.push_back(w); }
    void Flush() {
        for (Widget* w : pending) {
            delete w;
        }
        pending.clear();
    }

    FixedFont headerFont{20, 24, 3, 2, 8}; // line spacing 26
    FixedFont bodyFont{12, 16, 2, 0, 6};   // line spacing 16
    DialogListener* listener = nullptr;
    int modalOpened = 0;
    int modalClosed = 0;
    std::vector<Widget*> pending;
};

struct ChoiceLog : DialogListener {
    void OnDialogButtonPressed(int dialogId, int buttonId) override {
        events.push_back("pressed:" + std::to_string(dialogId) + ":" + std::to_string(buttonId));
    }
    void OnDialogButtonReleased(int dialogId, int buttonId) override {
        events.push_back("released:" + std::to_string(dialogId) + ":" + std::to_string(buttonId));
    }
    std::vector<std::string> events;
};

class Dialogs : public ::testing::Test {
protected:
    // Members initialise in declaration order, so manager and host exist before registry is built
    // from them, and registry is destroyed first. The listener is stored only as a pointer, so
    // choices may be declared after host.
    Dialogs() : manager(nullptr), registry(manager, host) {
        manager.SetScreenRects(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        host.listener = &choices;
    }
    void Click(Widget* w) {
        // The pointer moves to the widget's centre before pressing, so the widget sees the pointer
        // over it before the press and release.
        Point p = w->ScreenPosition();
        manager.PointerMoved(p.x + w->width / 2, p.y + w->height / 2);
        manager.PointerPressed(p.x + w->width / 2, p.y + w->height / 2, 1);
        manager.PointerReleased(p.x + w->width / 2, p.y + w->height / 2, 1);
    }

    WidgetManager manager;
    Host host;
    ChoiceLog choices;
    DialogRegistry registry;
};

TEST_F(Dialogs, PreferredHeight) {
    struct Case {
        const char* header;
        const char* lines;
        const char* footer;
        int mode;
        int height;
    };
    // Insets 4 x 24; header font height 24 less padding 3; one body line is
    // 16 - 2 high; footer adds the header line spacing 26; buttons 24 + 8.
    const Case cases[] = {
        {"Title", "", "", 1, 48 + 21 + 8 + 24 + 8},
        {"Title", "Hello", "", 0, 48 + 21 + 10 + 14},
        {"", "Hello", "Footer", 0, 48 + 14 + 8 + 26},
        {"", "", "Footer", 3, 48 + 24 + 8}, // the footer labels the button
        {"", "", "", 0, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.header << "|" << c.lines << "|" << c.footer);
        Dialog* d = host.MakeDialog(1, false, c.header, c.lines, c.footer, c.mode);
        // The width of 400 is also the width a dialog gets when registered without one. Each
        // dialog from MakeDialog is new and registered nowhere, so the test deletes it.
        EXPECT_EQ(d->PreferredHeight(400), c.height);
        delete d;
    }
}

TEST_F(Dialogs, ButtonsByMode) {
    struct Case {
        int mode;
        const char* yes;
        const char* no;
    };
    // Mode 1 gives YES and NO, mode 2 gives OK and CANCEL, mode 3 gives a single button labelled
    // with the footer text, and mode 0 gives no buttons.
    const Case cases[] = {
        {1, "YES", "NO"}, {2, "OK", "CANCEL"}, {3, "Footer", nullptr}, {0, nullptr, nullptr}};
    for (const Case& c : cases) {
        Dialog d(nullptr, nullptr, 1, false, "", "", "Footer", c.mode);
        EXPECT_EQ(d.yesButton != nullptr, c.yes != nullptr);
        EXPECT_EQ(d.noButton != nullptr, c.no != nullptr);
        if (c.yes != nullptr) {
            EXPECT_EQ(d.yesButton->label, c.yes);
            EXPECT_EQ(d.yesButton->id, Dialog::kYesId);
            EXPECT_EQ(d.yesButton->ColourAt(0), Color(0, 0, 0)); // no button frame: black labels
        }
        if (c.no != nullptr) {
            EXPECT_EQ(d.noButton->label, c.no);
            EXPECT_EQ(d.noButton->id, Dialog::kNoId);
        }
    }
}

TEST_F(Dialogs, RegisteredWithoutWidthIsCentredAndLaidOut) {
    Dialog* d = registry.ShowDialog(100, true, "Title", "", "", 1);
    ASSERT_NE(d, nullptr);
    int h = d->PreferredHeight(400);
    // Without a given width the dialog is 400 wide, centred on the 800-wide screen at x 200 and
    // placed at y 120, with its preferred height.
    EXPECT_EQ(d->GetBounds(), Rect(200, 120, 400, h));
    // Each of the two buttons gets half the width left after 24-pixel insets on both sides and an
    // 8-pixel gap: (400 - 48 - 8) / 2 = 172. The first sits at 200 + 24 = 224, the second at 224 +
    // 172 + 8 = 404, and both are 48 pixels above the bottom.
    int bw = (400 - 48 - 8) / 2;
    int by = 120 + h - 24 - 24;
    EXPECT_EQ(d->yesButton->GetBounds(), Rect(224, by, bw, 24));
    EXPECT_EQ(d->noButton->GetBounds(), Rect(224 + bw + 8, by, bw, 24));
    // The buttons sit directly above the dialog in the manager.
    auto it = std::find(manager.children.begin(), manager.children.end(), d);
    ASSERT_NE(it, manager.children.end());
    EXPECT_TRUE(manager.IsAttached(d->yesButton));
    EXPECT_TRUE(manager.LiesBelow(d, d->yesButton));
    EXPECT_EQ(manager.modalWidget, d);
    EXPECT_EQ(host.modalOpened, 1);
    EXPECT_EQ(registry.DialogCount(), 1);
    EXPECT_EQ(registry.FindDialog(100), d);

    // A move keeps the buttons in the same place relative to the dialog.
    d->MoveTo(100, 50);
    // 100 + 24: the inset of 24 is unchanged.
    EXPECT_EQ(d->yesButton->x, 124);
}

TEST_F(Dialogs, ClickingAButtonSetsTheResultAndClosingGivesTheFocusBack) {
    Probe field("field", nullptr, Rect(0, 0, 100, 100));
    field.wantsFocus = true;
    manager.Attach(&field);
    manager.FocusWidget(&field);

    Dialog* d = registry.ShowDialog(104, true, "Name?", "", "", 2);
    // Showing a modal dialog takes the focus away, and a click on a widget beneath it neither
    // reaches that widget nor gives it the focus back.
    EXPECT_EQ(manager.focusWidget, nullptr);
    Click(&field); // below the modal dialog: unreachable
    EXPECT_EQ(manager.focusWidget, nullptr);

    Click(d->noButton);
    EXPECT_EQ(d->result, Dialog::kNoId);
    // 1001 is the no button's id as the listener receives it; the one click produces both the
    // pressed and the released event.
    EXPECT_EQ(choices.events, (std::vector<std::string>{"pressed:104:1001", "released:104:1001"}));

    // Closing detaches the dialog and its buttons, clears the modal widget, restores the focus
    // saved when the dialog opened, and queues the dialog for deletion instead of deleting it. A
    // second close of the same id returns false.
    EXPECT_TRUE(registry.CloseDialog(104));
    EXPECT_EQ(d->manager, nullptr);
    EXPECT_FALSE(manager.IsAttached(d->noButton));
    EXPECT_EQ(manager.modalWidget, nullptr);
    EXPECT_EQ(manager.focusWidget, &field);
    EXPECT_EQ(host.modalClosed, 1);
    EXPECT_EQ(host.pending, (std::vector<Widget*>{d}));
    EXPECT_FALSE(registry.CloseDialog(104));
    EXPECT_EQ(registry.DialogCount(), 0);
    manager.Detach(&field);
}

TEST_F(Dialogs, FocusTakenMeanwhileIsKeptWhenTheModalCloses) {
    Probe field("field", nullptr, Rect(0, 0, 100, 100));
    Probe other("other", nullptr, Rect(0, 0, 10, 10));
    manager.Attach(&field);
    manager.FocusWidget(&field);
    registry.ShowDialog(7, true, "Title", "", "", 1);
    manager.Attach(&other);
    manager.FocusWidget(&other);
    registry.CloseDialog(7);
    // A focus set while the modal was open is not replaced by the one saved when the modal opened.
    EXPECT_EQ(manager.focusWidget, &other);
    manager.Detach(&other);
    manager.Detach(&field);
}

TEST_F(Dialogs, RegisteringUnderAnIdInUseReplacesTheOldDialog) {
    Dialog* first = registry.ShowDialog(5, false, "One", "", "", 0);
    Dialog* second = registry.ShowDialog(5, false, "Two", "", "", 0);
    // Showing under id 5 again detaches the first dialog and queues it for deletion; the Host
    // destructor frees it.
    EXPECT_EQ(registry.DialogCount(), 1);
    EXPECT_EQ(registry.FindDialog(5), second);
    EXPECT_EQ(host.pending, (std::vector<Widget*>{first}));
    EXPECT_EQ(first->manager, nullptr);
    registry.RegisterDialog(second); // already registered: unchanged
    EXPECT_EQ(registry.FindDialog(5), second);
    EXPECT_EQ(host.pending.size(), 1u);
}

TEST_F(Dialogs, RemoveWithoutDestroyHandsTheDialogBack) {
    Dialog* d = registry.ShowDialog(9, false, "Title", "", "", 0);
    d->result = -1;
    // This removal queues nothing, detaches the dialog and resets its result from -1 to 0, so the
    // test deletes the dialog itself.
    EXPECT_TRUE(registry.RemoveDialog(9, true, false));
    EXPECT_EQ(d->result, 0);
    EXPECT_TRUE(host.pending.empty());
    EXPECT_EQ(d->manager, nullptr);
    delete d;
}

TEST_F(Dialogs, DraggingStaysWithinTheScreenLimits) {
    Dialog* d = registry.ShowDialog(3, false, "Title", "", "", 0);
    d->SetBounds(100, 100, 200, 100);
    // A press at (150, 150) on a dialog at (100, 100) grabs it 50 pixels in on each axis.
    manager.PointerPressed(150, 150, 1); // grab at (50, 50)
    EXPECT_TRUE(d->dragging);
    manager.PointerMoved(-100, 150); // far past the left edge
    // The dialog may go 8 pixels past the left edge, and the grab offset is reset to 8.
    EXPECT_EQ(d->x, -8);
    EXPECT_EQ(d->grabX, 8);
    manager.PointerMoved(2000, 1000); // far past the bottom-right corner
    // At the bottom-right corner it may also pass the edges by 8: x = 800 - 200 + 8 = 608 and y =
    // 600 - 100 + 8 = 508. The grab offset becomes the width less 9 and the height less 9.
    EXPECT_EQ(d->x, 800 - 200 + 8);
    EXPECT_EQ(d->y, 600 - 100 + 8);
    EXPECT_EQ(d->grabX, 200 - 9);
    EXPECT_EQ(d->grabY, 100 - 9);
    manager.PointerReleased(2000, 1000, 1);
    EXPECT_FALSE(d->dragging);

    manager.PointerPressed(d->x + 20, d->y + 20, 2); // a double click does not drag
    EXPECT_FALSE(d->dragging);
    manager.PointerReleased(d->x + 20, d->y + 20, 1);
}

TEST_F(Dialogs, ButtonColoursFollowTheDialog) {
    Dialog* d = registry.ShowDialog(8, false, "Title", "", "", 1);
    // Colour slot 3 of the dialog shows up as slot 0 of the yes button, and slot 4 as slot 1 of
    // the no button.
    d->SetColour(3, Color(1, 2, 3));
    d->SetColour(4, Color(4, 5, 6));
    EXPECT_EQ(d->yesButton->ColourAt(0), Color(1, 2, 3));
    EXPECT_EQ(d->noButton->ColourAt(1), Color(4, 5, 6));
}

TEST_F(Dialogs, ShutdownDestroysEveryDialog) {
    registry.ShowDialog(1, true, "A", "", "", 1);
    registry.ShowDialog(2, true, "B", "", "", 1);
    // With two modal dialogs open, DestroyAll leaves no registered dialog, no child in the manager
    // and no modal widget.
    registry.DestroyAll();
    EXPECT_EQ(registry.DialogCount(), 0);
    EXPECT_TRUE(manager.children.empty());
    EXPECT_EQ(manager.modalWidget, nullptr);
}

} // namespace
} // namespace Tovo::Testing
