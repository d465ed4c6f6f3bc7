// The widget demo run headless in simulated time: scripted clicks go through
// the application's input queue to the framework dialog and its buttons.

#include "WidgetDemo.h"

#include "graphics/MemoryImage.h"
#include "graphics/SoftwareDisplay.h"
#include "platform/Clock.h"
#include "platform/WindowMessages.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Dialog.h"
#include "widgets/DialogButton.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace Tovo {
namespace {

class WidgetDemoRun : public ::testing::Test {
protected:
    // Builds a fresh application per test against a private home directory and the fixture's
    // virtual clock; the tests expect the demo's dialog to be open and modal once these five
    // start-up updates have run.
    void SetUp() override {
        // One home per test: CTest runs these tests in parallel processes.
        home = std::filesystem::path(::testing::TempDir()) /
               (std::string("widgetdemo-home-") +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home);
        // Points the XDG config and data directories into the per-test home; the final 1
        // overwrites any value inherited from the environment.
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("TOVO_HEADLESS", "1", 1);
        // Installed before the application is constructed, so everything it creates sees simulated
        // time.
        SetClock(&clock);
        app = std::make_unique<WidgetDemoApp>();
        app->StartUp();
        Run(5);
    }
    void TearDown() override {
        // Run() would flush the deferred deletions when its loop ends.
        app->FlushDeferredDeletes();
        // The application is destroyed before the clock is uninstalled; `clock` is declared before
        // `app`, so it also outlives `app` when the fixture itself is destroyed.
        app.reset();
        SetClock(nullptr);
    }
    // Each step is one application update; input posted through WindowProc only takes effect once
    // updates run.
    void Run(int updates) {
        for (int i = 0; i < updates; ++i) {
            app->AdvanceOneUpdate();
        }
    }
    // Aims at the widget's centre in screen coordinates, e.g. a widget at (300, 200) sized 80x24
    // gets (340, 212). The move comes first so the pointer is over the widget before the press,
    // and three updates let the queued click be delivered.
    void Click(Widget* w) {
        Point p = w->ScreenPosition();
        intptr_t at = MakeLParam(p.x + w->width / 2, p.y + w->height / 2);
        app->WindowProc(kMainWindow, WM_MOUSEMOVE, 0, at);
        app->WindowProc(kMainWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
        app->WindowProc(kMainWindow, WM_LBUTTONUP, 0, at);
        Run(3);
    }
    // Reads the software display's screen image directly, not the PNG written to disk.
    uint32_t ScreenPixel(int px, int py) { return app->display->GetScreenImage()->PixelAt(px, py); }

    std::filesystem::path home;
    VirtualClock clock;
    std::unique_ptr<WidgetDemoApp> app;
};

TEST_F(WidgetDemoRun, ClicksThroughTheDialog) {
    Dialog* dialog = app->FindDialog(WidgetDemoApp::kDialogId);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetBounds().x, 200);
    EXPECT_EQ(dialog->GetBounds().y, 120);
    EXPECT_EQ(app->widgetManager->modalWidget, dialog);

    // The picture: the dialog's body fill over the backdrop, its outline,
    // and the bevelled buttons.
    std::string shot = (home / "widgetdemo.png").string();
    std::string error;
    ASSERT_TRUE(app->display->SaveScreenshotPng(shot, &error)) << error;
    std::printf("screenshot: %s\n", shot.c_str());
    // Only the low 24 bits of each pixel are compared, so the top byte does not matter; the probes
    // sit 20,20 and 12,40 pixels from the dialog's corner at (200, 120), and 5,5 inside the yes
    // button.
    EXPECT_EQ(ScreenPixel(200 + 20, 120 + 20) & 0xFFFFFFu, 0x505050u);
    EXPECT_EQ(ScreenPixel(200 + 12, 120 + 40) & 0xFFFFFFu, 0xFFFFFFu);
    Point yes = dialog->yesButton->ScreenPosition();
    EXPECT_EQ(ScreenPixel(yes.x + 5, yes.y + 5) & 0xFFFFFFu, 0xD4D4D4u);

    // The backdrop's button lies below the modal dialog: no click.
    Click(app->askAgain);
    EXPECT_TRUE(app->clicks.empty());

    Click(dialog->yesButton);
    // The yes button's click is logged as the dialog's id plus 2000 (the no button's as plus 3000,
    // below); closing the dialog also clears the modal widget.
    EXPECT_EQ(app->clicks, (std::vector<int>{WidgetDemoApp::kDialogId + 2000}));
    EXPECT_EQ(app->FindDialog(WidgetDemoApp::kDialogId), nullptr);
    EXPECT_EQ(app->DialogCount(), 0);
    EXPECT_EQ(app->widgetManager->modalWidget, nullptr);
    EXPECT_EQ(app->backdrop->status, "You chose YES.");

    // With no dialog open the backdrop button is reachable again; its click logs kAskAgainId and
    // reopens the dialog under the same id.
    Click(app->askAgain);
    dialog = app->FindDialog(WidgetDemoApp::kDialogId);
    ASSERT_NE(dialog, nullptr);
    Click(dialog->noButton);
    EXPECT_EQ(app->clicks,
              (std::vector<int>{WidgetDemoApp::kDialogId + 2000, WidgetDemoApp::kAskAgainId,
                                WidgetDemoApp::kDialogId + 3000}));
    EXPECT_EQ(app->backdrop->status, "You chose NO.");
}

TEST_F(WidgetDemoRun, DialogCanBeDraggedByItsFrame) {
    Dialog* dialog = app->FindDialog(WidgetDemoApp::kDialogId);
    ASSERT_NE(dialog, nullptr);
    // The press at (210, 130) lands 10,10 inside the dialog's frame; dragging to (110, 150) is a
    // move of (-100, +20), which takes the dialog from (200, 120) to (100, 140), and a frame drag
    // records no click.
    app->WindowProc(kMainWindow, WM_MOUSEMOVE, 0, MakeLParam(210, 130));
    app->WindowProc(kMainWindow, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(210, 130));
    app->WindowProc(kMainWindow, WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(110, 150));
    app->WindowProc(kMainWindow, WM_LBUTTONUP, 0, MakeLParam(110, 150));
    Run(3);
    EXPECT_EQ(dialog->x, 100);
    EXPECT_EQ(dialog->y, 140);
    EXPECT_EQ(dialog->yesButton->x, 124); // the buttons travel with it
    EXPECT_TRUE(app->clicks.empty());
}

TEST_F(WidgetDemoRun, AwaitChoiceRunsTheLoopUntilAButtonIsClicked) {
    // The dialog with id 200 opens above the demo's dialog and becomes the modal widget.
    Dialog* question = app->ShowDialog(200, true, "Continue?", "", "", 2);
    Run(2);
    Widget* ok = question->yesButton;
    Point p = ok->ScreenPosition();
    intptr_t at = MakeLParam(p.x + ok->width / 2, p.y + ok->height / 2);
    // The click is only posted here; no Run follows, so it is AwaitChoice's own update loop that
    // delivers it and ends the wait.
    app->WindowProc(kMainWindow, WM_MOUSEMOVE, 0, at);
    app->WindowProc(kMainWindow, WM_LBUTTONDOWN, MK_LBUTTON, at);
    app->WindowProc(kMainWindow, WM_LBUTTONUP, 0, at);

    EXPECT_EQ(question->AwaitChoice(true), Dialog::kYesId);
    EXPECT_EQ(app->FindDialog(200), nullptr);
    EXPECT_EQ(app->clicks, (std::vector<int>{200 + 2000}));
    // The dialog below becomes the modal widget again.
    EXPECT_EQ(app->widgetManager->modalWidget, app->FindDialog(WidgetDemoApp::kDialogId));
}

// Closes the demo's dialog from its own update a few frames after attaching.
class DialogCloser : public Widget {
public:
    // The base Tick runs first so tickCount includes this update; the dialog is therefore closed
    // during the closer's third update, while AwaitChoice's loop is running.
    void Tick() override {
        Widget::Tick();
        if (tickCount == 3) {
            gAppBase->CloseDialog(WidgetDemoApp::kDialogId);
        }
    }
};

TEST_F(WidgetDemoRun, AwaitChoiceSurvivesTheDialogBeingDeletedByANestedStep) {
    Dialog* dialog = app->FindDialog(WidgetDemoApp::kDialogId);
    ASSERT_NE(dialog, nullptr);
    // The closer ticks inside AwaitChoice's loop and deletes the very dialog AwaitChoice was
    // called on, which must then return kNoResult.
    DialogCloser closer;
    app->widgetManager->Attach(&closer);
    EXPECT_EQ(dialog->AwaitChoice(true), Dialog::kNoResult);
    EXPECT_EQ(app->FindDialog(WidgetDemoApp::kDialogId), nullptr);
    // Detached before `closer` leaves scope, since the manager holds its address.
    app->widgetManager->Detach(&closer);
}

} // namespace
} // namespace Tovo
