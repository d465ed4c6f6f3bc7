/*
 * Tests how WindowProc turns window messages into records in inputQueue, and how
 * DispatchQueuedMessage then applies them to the widget manager and to the app's focus, capture,
 * silence, window mode and quit state. WindowTest starts the app and sets running before any
 * message is sent. Send passes one message to WindowProc for the main window, and DispatchAll
 * drains the queue. Queue checks read the message codes with QueuedMessages before dispatch;
 * behaviour checks dispatch first and then inspect a ProbeWidget. The last two tests use the plain
 * fixture to check forced full screen and window placement inside a work area.
 */
#include "AppFixture.h"
#include "platform/Shell.h"
#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Tovo {
namespace {

// Keeps only each record's message code, in queue order, so cases can compare what was queued
// without the parameters.
std::vector<uint32_t> QueuedMessages(const TovoAppBase& app) {
    std::vector<uint32_t> out;
    for (const InputRecord& r : app.inputQueue)
        out.push_back(r.message);
    return out;
}

class WindowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Each test starts from an app that has run StartUp and has running set.
        StartUp();
        app->running = true;
    }
    void Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        app->WindowProc(kMainWindow, message, wParam, lParam);
    }
    void DispatchAll() {
        // DispatchQueuedMessage returns false once nothing is left, so the loop also drains
        // records that dispatching adds.
        while (app->DispatchQueuedMessage()) {
        }
    }
};

TEST_F(WindowTest, QueueRules) {
    struct Case {
        const char* what;
        std::vector<uint32_t> sent;
        std::vector<uint32_t> queued;
    };
    // Consecutive timers merge into one record. After a close nothing more is queued, a second
    // close included. A display change after a colour change is dropped even with a key between
    // them. Middle double clicks, paint and cursor messages are not queued.
    const Case cases[] = {
        {"timers in a row give one record", {WM_TIMER, WM_TIMER, WM_TIMER}, {WM_TIMER}},
        {"timers apart are kept",
         {WM_TIMER, WM_KEYDOWN, WM_TIMER},
         {WM_TIMER, WM_KEYDOWN, WM_TIMER}},
        {"nothing after a close",
         {WM_MOUSEMOVE, WM_CLOSE, WM_LBUTTONDOWN, WM_KEYDOWN, WM_TIMER, WM_CLOSE},
         {WM_MOUSEMOVE, WM_CLOSE}},
        {"colour and display changes are not doubled",
         {WM_SYSCOLORCHANGE, WM_KEYDOWN, WM_DISPLAYCHANGE, WM_SYSCOLORCHANGE},
         {WM_SYSCOLORCHANGE, WM_KEYDOWN}},
        {"middle double clicks and unknown messages are not queued",
         {WM_MBUTTONDBLCLK, WM_PAINT, WM_SETCURSOR, WM_MBUTTONUP},
         {WM_MBUTTONUP}},
    };
    for (const Case& c : cases) {
        app->inputQueue.clear();
        // Key downs carry the code 65 so that they are real keys; every other message carries 0.
        for (uint32_t m : c.sent)
            Send(m, m == WM_KEYDOWN ? 65 : 0);
        EXPECT_EQ(QueuedMessages(*app), c.queued) << c.what;
    }
}

TEST_F(WindowTest, AltF4ClosesAndOtherAltKeysStayInTheGame) {
    // Alt+F4 queues the key itself and then a close record.
    Send(WM_SYSKEYDOWN, VK_F4);
    EXPECT_EQ(QueuedMessages(*app), (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_CLOSE}));
    app->inputQueue.clear();
    Send(WM_SYSKEYDOWN, 'X');
    EXPECT_EQ(QueuedMessages(*app), (std::vector<uint32_t>{WM_SYSKEYDOWN}));
    DispatchAll();
    // Any other Alt key dispatches without a quit being requested.
    EXPECT_FALSE(app->quitRequested);
}

TEST_F(WindowTest, NothingIsQueuedWhileASystemPopupIsShown) {
    // While popupShown is set, WindowProc drops keys and clicks without queuing them.
    app->popupShown = true;
    Send(WM_KEYDOWN, 65);
    Send(WM_LBUTTONDOWN);
    EXPECT_TRUE(app->inputQueue.empty());
}

TEST_F(WindowTest, CloseRecordRequestsTheQuit) {
    Send(WM_CLOSE);
    DispatchAll();
    EXPECT_TRUE(app->quitRequested);
}

TEST_F(WindowTest, WheelStepsAreWholeNotches) {
    ProbeWidget* w = AddProbe();
    app->widgetManager->FocusWidget(w);
    // Deltas are divided by 120 and cut toward zero: 120 gives 1, 60 and -60 give 0, and 240 gives
    // 2. MakeLParam puts the delta in the high word of wParam.
    for (int delta : {120, 60, -120, 240, -60})
        Send(WM_MOUSEWHEEL, static_cast<uintptr_t>(MakeLParam(0, delta)));
    DispatchAll();
    EXPECT_EQ(w->wheel, (std::vector<int>{1, 0, -1, 2, 0}));
}

TEST_F(WindowTest, KeysAndCodePageCharactersReachTheFocusWidget) {
    ProbeWidget* w = AddProbe();
    app->widgetManager->FocusWidget(w);
    Send(WM_KEYDOWN, VK_LEFT);
    // 0xC0 arrives in chars as the same single byte; it is not widened.
    Send(WM_CHAR, 0xC0); // А
    Send(WM_CHAR, 'z');
    Send(WM_KEYUP, VK_LEFT);
    DispatchAll();
    EXPECT_EQ(w->keys, (std::vector<int>{VK_LEFT}));
    EXPECT_EQ(w->chars, "\xC0z");
    // keys records only key downs, and the key up clears the manager's held state.
    EXPECT_FALSE(app->widgetManager->IsKeyDown(VK_LEFT));
}

TEST_F(WindowTest, CaptureIsKeptUntilTheLastButtonIsReleased) {
    AddProbe();
    Send(WM_LBUTTONDOWN, 0, MakeLParam(10, 10));
    Send(WM_RBUTTONDOWN, 0, MakeLParam(10, 10));
    // Releasing the left button while the right one is still held keeps the capture.
    Send(WM_LBUTTONUP, 0, MakeLParam(10, 10));
    DispatchAll();
    EXPECT_TRUE(app->mouseCaptured);
    Send(WM_RBUTTONUP, 0, MakeLParam(10, 10));
    DispatchAll();
    EXPECT_FALSE(app->mouseCaptured);
}

TEST_F(WindowTest, MinimisingSilencesAndLosesFocus) {
    ProbeWidget* w = AddProbe();
    Send(WM_LBUTTONDOWN, 0, MakeLParam(5, 5));
    DispatchAll();
    EXPECT_EQ(app->widgetManager->pressedWidget, w);

    // Minimising drops the pressed widget and releases capture, and it also silences the app and
    // takes its focus.
    Send(WM_SIZE, SIZE_MINIMIZED);
    DispatchAll();
    EXPECT_TRUE(app->isMinimised);
    EXPECT_FALSE(app->hasFocus);
    EXPECT_TRUE(app->IsSilenced());
    EXPECT_EQ(app->widgetManager->pressedWidget, nullptr);
    EXPECT_FALSE(app->mouseCaptured);

    Send(WM_SIZE, SIZE_RESTORED);
    DispatchAll();
    EXPECT_TRUE(app->hasFocus);
    EXPECT_FALSE(app->IsSilenced());

    // Deactivation and reactivation silence and unsilence the app in the same way; after both
    // round trips silenceCount is back to 0.
    Send(WM_ACTIVATEAPP, 0);
    DispatchAll();
    EXPECT_FALSE(app->hasFocus);
    EXPECT_TRUE(app->IsSilenced());
    Send(WM_ACTIVATEAPP, 1);
    DispatchAll();
    EXPECT_TRUE(app->hasFocus);
    EXPECT_EQ(app->silenceCount, 0);
}

TEST_F(WindowTest, AltEnterIsIgnoredOnceFullScreenWasForced) {
    // Either flag makes Alt+Enter do nothing at all: the mode stays and the
    // held Alt key is not forgotten.
    const std::pair<bool, bool> flags[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& [forced, retried] : flags) {
        app->forcedFullScreen = forced;
        app->colourDepthRetried = retried;
        app->wantWindowed = false;
        Send(WM_SYSKEYDOWN, VK_MENU);
        Send(WM_SYSKEYDOWN, VK_RETURN);
        DispatchAll();
        EXPECT_FALSE(app->wantWindowed) << forced << retried;
        EXPECT_TRUE(app->widgetManager->IsKeyDown(VK_MENU)) << forced << retried;
        // Releasing Alt clears the key state before the next pair of flags is tried.
        Send(WM_SYSKEYUP, VK_MENU);
        DispatchAll();
    }

    app->forcedFullScreen = false;
    app->colourDepthRetried = false;
    Send(WM_SYSKEYDOWN, VK_MENU);
    Send(WM_SYSKEYDOWN, VK_RETURN);
    DispatchAll();
    EXPECT_TRUE(app->wantWindowed);
    EXPECT_TRUE(app->isWindowed);
    // Once the mode really switches to windowed, Alt no longer counts as held.
    EXPECT_FALSE(app->widgetManager->IsKeyDown(VK_MENU));
}

TEST_F(WindowTest, TheSameLinkIsOpenedOnlyOnceWhilePending) {
    std::vector<std::string> opened;
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The second call with the same address returns true but does not call the opener again while
    // linkPending is set.
    EXPECT_TRUE(app->OpenLink("https://example.com", false));
    EXPECT_TRUE(app->OpenLink("https://example.com", false));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(app->linkPending);
    // Losing the activation while the link is pending completes it.
    app->quitAfterLink = true;
    // With quitAfterLink set, losing activation both completes the pending link and requests the
    // quit.
    Send(WM_ACTIVATEAPP, 0);
    DispatchAll();
    EXPECT_FALSE(app->linkPending);
    EXPECT_TRUE(app->quitRequested);
    // This link is refused: OpenLink returns false and no link becomes pending.
    EXPECT_FALSE(app->OpenLink("fscommand\\wgame.exe", false));
    EXPECT_FALSE(app->linkPending);
    // An empty function replaces this lambda, whose captured vector goes away when the test ends.
    SetUrlOpener({});
}

TEST_F(WindowTest, WindowCoordinatesMapOntoTheLetterboxedScreen) {
    // A window twice the logical width shows the screen with bars left and right.
    const int w = app->width;
    const int h = app->height;
    // The first rectangle is the logical screen and the second is the window area, shifted by w/2.
    // So window x = w/2 + 30 maps to screen x = 30, and y is unchanged.
    app->widgetManager->SetScreenRects(Rect{0, 0, w, h}, Rect{w / 2, 0, w, h});
    ProbeWidget* probe = AddProbe();
    (void)probe;
    Send(WM_MOUSEMOVE, 0, MakeLParam(w / 2 + 30, 40));
    DispatchAll();
    EXPECT_EQ(app->widgetManager->lastMouseX, 30);
    EXPECT_EQ(app->widgetManager->lastMouseY, 40);
}

} // namespace
} // namespace Tovo

namespace Tovo {
namespace {

TEST_F(AppTest, AScreenAsLargeAsTheDesktopForcesFullScreen) {
    app->width = 800;
    app->height = 600;
    // A desktop exactly the size of the screen makes StartUp set forcedFullScreen and clear
    // wantWindowed.
    app->simulatedDesktop = Rect{0, 0, 800, 600};
    StartUp();
    EXPECT_FALSE(app->wantWindowed);
    EXPECT_TRUE(app->forcedFullScreen);
    EXPECT_FALSE(app->isWindowed);
    app->running = true;
    app->WindowProc(kMainWindow, WM_SYSKEYDOWN, VK_MENU, 0);
    app->WindowProc(kMainWindow, WM_SYSKEYDOWN, VK_RETURN, 0);
    while (app->DispatchQueuedMessage()) {
    }
    EXPECT_FALSE(app->wantWindowed);
    EXPECT_FALSE(app->isWindowed);
    // Alt is still held because the Alt+Enter was ignored rather than handled.
    EXPECT_TRUE(app->widgetManager->IsKeyDown(VK_MENU)); // nothing happened
}

TEST_F(AppTest, WindowPositionStaysInsideTheWorkArea) {
    app->width = 640;
    app->height = 480;
    // The area starts at (100, 50) and is 1280 by 1000, as the expected positions below show.
    const Rect work{100, 50, 1280, 1000};
    struct Case {
        int px, py, x, y;
    };
    // Trace for -1: x = 100 + (1280 − 640) / 2 = 420, and y = 50 + int(0.382 × (1000 − 480)) = 50
    // + 198 = 248. Positions keep 4 pixels from each edge, so (0, 0) moves to (104, 54) and (1000,
    // 900) to (736, 566).
    const Case cases[] = {
        {-1, -1, 100 + 320, 50 + int(0.382 * 520)}, // no preference: centred, golden section
        {300, 200, 300, 200},                       // inside: kept
        {0, 0, 104, 54},                            // above and left: 4 pixels in
        {1000, 900, 100 + 1280 - 4 - 640, 50 + 1000 - 4 - 480}, // beyond: pulled back
        // Damaged settings: values at the integer limits do not wrap around.
        {INT32_MAX, INT32_MAX, 100 + 1280 - 4 - 640, 50 + 1000 - 4 - 480},
        {INT32_MIN, INT32_MIN, 104, 54},
    };
    for (const Case& c : cases) {
        app->preferredX = c.px;
        app->preferredY = c.py;
        const Point p = app->WindowPosition(work);
        EXPECT_EQ(p.x, c.x) << c.px;
        EXPECT_EQ(p.y, c.y) << c.py;
    }
}

} // namespace
} // namespace Tovo
