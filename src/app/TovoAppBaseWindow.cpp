// The window side of the application base: main window and display modes,
// the window procedure with its deferred input queue, dispatch of queued
// records to the widget manager, focus, cursors, links and the single
// instance.
#include "app/TovoAppBase.h"

#include "app/WindowPresentTarget.h"
#include "audio/SoundManager.h"
#include "graphics/MemoryImage.h"
#include "graphics/SoftwareDisplay.h"
#include "platform/Clock.h"
#include "platform/PlatformWindow.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"
#include "platform/Timings.h"
#include "platform/VirtualKeys.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Tovo {

namespace {

// Decides which messages go through the deferred input queue instead of being answered at once;
// WindowProc passes any message for which this returns false straight to DefaultWindowProc.
bool IsQueuedMessage(uint32_t m) {
    switch (m) {
    case WM_ACTIVATEAPP:
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
        return true;
    default:
        // Mouse messages up to the middle button's release; middle double
        // clicks are not queued.
        return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP;
    }
}

// With Ctrl and Alt held, this key toggles the developer keys in DispatchQueuedMessage instead of
// reaching the widget manager.
constexpr int kDebugChordKey = 'D';

} // namespace

// ---- Main window and display ----------------------------------------------------------

bool TovoAppBase::DesktopArea(Rect* area) const {
    // A non-empty simulated desktop overrides the real one and is used even when headless.
    if (!simulatedDesktop.IsEmpty()) {
        *area = simulatedDesktop;
        return true;
    }
    // Headless runs have no desktop to ask; false makes callers fall back: WindowFitsDesktop
    // treats the window as fitting, and CreateMainWindow keeps its default position.
    if (headless)
        return false;
    int x, y, w, h;
    if (!PlatformWindow::DesktopWorkArea(&x, &y, &w, &h))
        return false;
    *area = Rect{x, y, w, h};
    return true;
}

// Both sides must be strictly smaller than the work area, so a 1024-wide window on a 1024-wide
// work area does not fit; with no known desktop the window counts as fitting.
bool TovoAppBase::WindowFitsDesktop() const {
    Rect area;
    if (!DesktopArea(&area))
        return true;
    return width < area.width && height < area.height;
}

Point TovoAppBase::WindowPosition(const Rect& work) const {
    // A preferredX of -1 means no stored position; only preferredX is tested, and preferredY is
    // then ignored.
    if (preferredX == -1) {
        // Centred across; down, 0.382 of the free height lies above the window. Example: work area
        // 0,0,1920x1080 with an 800x600 window gives x = 560, y = int(0.382 * 480) = 183.
        return Point{work.x + (work.width - width) / 2,
                     work.y + static_cast<int>(0.382 * (work.height - height))};
    }
    // In 64 bits: a stored position near the integer limits (a damaged
    // settings file) must not wrap around and put the window off screen.
    const auto keepInside = [](int64_t pos, int64_t size, int64_t start, int64_t length) {
        // Keeps a 4-pixel margin from the start edge, then pulls the window back if it reaches
        // within 4 pixels of the far edge. Example: start 0, length 1920, size 800, pos 1500: 2300
        // >= 1916, so pos becomes 1116. The far-edge rule runs last, so a window larger than the
        // area starts before the area's start.
        pos = std::max(pos, start + 4);
        if (pos + size >= start + length - 4)
            pos = start + length - 4 - size;
        return static_cast<int>(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX));
    };
    return Point{keepInside(preferredX, width, work.x, work.width),
                 keepInside(preferredY, height, work.y, work.height)};
}

// Creates or reconfigures the platform window, then rebuilds the display. Failures are retried
// through ChangeDisplayMode or SetAccelerated, or they end the process. The widget manager holds
// no screen image while this runs, and it gets one back only on success.
void TovoAppBase::CreateMainWindow() {
    if (widgetManager)
        widgetManager->screenImage = nullptr;
    // A full-screen desktop mode overrides a windowed request.
    const bool windowed = wantWindowed && !desktopModeFullScreen;
    // A demo plays back in a window, while the game sees the mode it recorded.
    const bool showWindowed = windowed || demoPlayback;

    // Headless runs skip the window entirely, and presentTarget is passed to display->Init as it
    // stands.
    if (!headless) {
        // This default position is used in full screen or when no desktop area is known.
        int wx = 64;
        int wy = 64;
        Rect work;
        if (showWindowed && DesktopArea(&work)) {
            const Point p = WindowPosition(work);
            wx = p.x;
            wy = p.y;
        }
        std::string error;
        // The window and its present target are made once; later calls only switch the existing
        // window's mode and position.
        if (!mainWindow) {
            PlatformWindow::Options options;
            options.title = windowTitle;
            options.width = width;
            options.height = height;
            options.fullScreen = !showWindowed;
            options.x = wx;
            options.y = wy;
            options.resizable = true;
            mainWindow = PlatformWindow::Create(options, &error);
            if (!mainWindow) {
                ShowFatalError(
                    LookUpString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                    DisplayResultName(RESULT_DD_CREATE_FAIL) + " " + error);
                ExitNow(1);
            }
            presentTarget =
                std::make_unique<WindowPresentTarget>(mainWindow.get(), primaryThreadId);
        } else {
            mainWindow->SetMode(!showWindowed, width, height, wx, wy);
        }
    }
    isWindowed = windowed;

    // The display object and the stored Is3D setting are handled only on the first call. If the
    // setting exists, it ends automatic acceleration and decides accelerated; a stored true also
    // marks acceleration as chosen.
    if (!display) {
        display = new SoftwareDisplay();
        bool is3D = false;
        if (RegistryReadBool("Is3D", &is3D)) {
            if (autoAcceleration) {
                autoAcceleration = false;
                accelerationChosen = true;
            }
            if (is3D)
                accelerationChosen = true;
            accelerated = is3D;
        }
    }

    const int r = InitDisplay();
    // A colour depth the windowed display cannot use forces full screen through ChangeDisplayMode,
    // which calls back into this method. If full screen has already failed once
    // (colourDepthRetried), the user is told to change the depth and the process exits, so the two
    // modes never keep handing off to each other.
    if (r == RESULT_INVALID_COLORDEPTH && isWindowed) {
        if (colourDepthRetried) {
            ShowFatalError(LookUpString("PLEASE_SET_COLOR_DEPTH",
                                        "Please set your desktop color depth to 16 bit."));
            ExitNow(1);
        }
        forcedFullScreen = true;
        ChangeDisplayMode(false);
        return;
    }
    // A failed full-screen init retries windowed and sets colourDepthRetried. Once the retry
    // returns, control goes on to the success steps below.
    if (!isWindowed && (r == RESULT_EXCLUSIVE_FAIL || r == RESULT_DISPCHANGE_FAIL)) {
        colourDepthRetried = true;
        ChangeDisplayMode(true);
    } else if (r == RESULT_3D_FAIL) {
        SetAccelerated(false, true);
        return;
    } else if (r != RESULT_OK) {
        // Any other failure is retried once without acceleration; if acceleration is already off,
        // it is fatal.
        if (accelerated) {
            SetAccelerated(false, true);
            return;
        }
        ShowFatalError(LookUpString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                       DisplayResultName(r) + " " + "the screen image could not be made");
        ExitNow(1);
    }

    // Success.
    const bool wasActive = isActive;
    // Before the main loop is running, the app counts as active even without input focus; with no
    // window it is always active.
    isActive = mainWindow ? mainWindow->HasInputFocus() || !running : true;
    // A window that is no longer minimised while the flag still says so is caught here, so sound
    // and focus resume.
    if (mainWindow && isMinimised && !mainWindow->IsMinimised()) {
        isMinimised = false;
        if (silenceWhenInactive)
            Unsilence(true);
        UpdateFocusState();
    }
    if (isActive != wasActive)
        UpdateFocusState();
    // The surfaces are restored before the widget manager gets the new screen image; InvalidateAll
    // then forces a full redraw.
    RestoreImageSurfaces();
    widgetManager->screenImage = display->GetScreenImage();
    widgetManager->InvalidateAll();
}

// Shared by CreateMainWindow, SetAccelerated and RecoverLostDisplay. Surfaces are always released
// here, but callers restore them only on RESULT_OK.
int TovoAppBase::InitDisplay() {
    BeforeDisplayInit();
    ReleaseImageSurfaces();
    const int r = display->Init(width, height, isWindowed, presentTarget.get());
    // The interval is in whole milliseconds, and a rate of 0 or less counts as 1 Hz. Example: 60
    // Hz gives 1000 / 60 = 16; 0 Hz gives 1000.
    if (mainWindow)
        display->SetRefreshIntervalMs(1000 / std::max(mainWindow->RefreshRateHz(), 1));
    // BeforeDisplayInit always runs, but AfterDisplayInit and the presentation rect update happen
    // only on success.
    if (r == RESULT_OK) {
        UpdatePresentationRect();
        AfterDisplayInit();
    }
    return r;
}

// Without a window, the picture fills 0,0,width,height. The widget manager receives both the
// logical rect and the presentation rect, and CheckMousePresence tests the pointer against the
// stored presentX/presentY/presentW/presentH.
void TovoAppBase::UpdatePresentationRect() {
    int px = 0, py = 0, pw = width, ph = height;
    if (mainWindow)
        mainWindow->PresentationRect(width, height, &px, &py, &pw, &ph);
    presentX = px;
    presentY = py;
    presentW = pw;
    presentH = ph;
    widgetManager->SetScreenRects(Rect{0, 0, width, height}, Rect{px, py, pw, ph});
}

// accelerationWanted always records the request, even when nothing changes. With reinitialise
// false, only the flags are set; ChangeDisplayMode uses this before CreateMainWindow rebuilds the
// display.
void TovoAppBase::SetAccelerated(bool on, bool reinitialise) {
    accelerationWanted = on;
    if (accelerated == on)
        return;
    accelerated = on;
    accelerationChanged = true;
    if (!reinitialise)
        return;
    const int r = InitDisplay();
    if (r != RESULT_OK) {
        // A failed accelerated init falls back by calling itself with on false, which proceeds
        // because accelerated is now true. A failed unaccelerated init is fatal, so this recursion
        // goes at most one level deep.
        if (on) {
            ShowFatalError("aResult != DisplayDriver::RESULT_OK");
            SetAccelerated(false, reinitialise);
        } else {
            ShowFatalError(
                LookUpString("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                DisplayResultName(r) + " the screen image could not be made");
            ExitNow(1);
        }
        return;
    }
    RestoreImageSurfaces();
    widgetManager->screenImage = display->GetScreenImage();
    widgetManager->InvalidateAll();
}

// Forced full screen overrides any windowed request. If the mode already matches and force is
// false, only acceleration changes, with an immediate reinit. Otherwise acceleration is set
// without a reinit, because CreateMainWindow rebuilds the display.
void TovoAppBase::ChangeDisplayMode(bool windowed, bool accelerate, bool force) {
    if (forcedFullScreen)
        windowed = false;
    if (windowed == wantWindowed && !force) {
        SetAccelerated(accelerate, true);
        return;
    }
    SetAccelerated(accelerate, false);
    wantWindowed = windowed;
    CreateMainWindow();
    // The window is shown unless a link is pending, in which case Show receives false.
    if (mainWindow)
        mainWindow->Show(!linkPending);
    // The sound manager is bound to the window's native handle, or to null when there is no
    // window.
    if (soundManager)
        soundManager->BindWindow(mainWindow ? mainWindow->NativeHandle() : nullptr);
    startClock = TickCount();
}

// Keeps the current acceleration; if the mode already matches, this only reapplies acceleration.
void TovoAppBase::ChangeDisplayMode(bool windowed) {
    ChangeDisplayMode(windowed, accelerated, false);
}

// force makes the window and display rebuild even though the mode is unchanged.
void TovoAppBase::ReapplyDisplayMode() {
    ChangeDisplayMode(wantWindowed, accelerated, true);
}

// While inactive, a retry happens only when windowed and at most once a second; while minimised,
// never. The unsigned subtraction stays correct when the tick count wraps.
void TovoAppBase::RecoverLostDisplay() {
    const uint32_t now = TickCount();
    if ((!isActive && static_cast<uint32_t>(now - lastRecoveryAttempt) < 1000) ||
        (!isActive && !isWindowed) || isMinimised)
        return;
    lastRecoveryAttempt = now;
    // The screen image stays null if the init below fails, so nothing draws into the lost display.
    widgetManager->screenImage = nullptr;
    // A window that no longer fits the desktop switches to forced full screen. If full screen has
    // already failed once, the user is asked to change the colour depth and a quit is requested
    // instead.
    if (isWindowed && !WindowFitsDesktop()) {
        if (colourDepthRetried) {
            ShowFatalError(LookUpString("PLEASE_SET_COLOR_DEPTH",
                                        "Please set your desktop color depth to 16 bit."));
            RequestQuit();
        } else {
            forcedFullScreen = true;
            ChangeDisplayMode(false);
        }
        return;
    }
    const int r = InitDisplay();
    if (r == RESULT_INVALID_COLORDEPTH && isWindowed) {
        // Only when active; while inactive nothing changes, and a later call retries after a
        // second.
        if (isActive) {
            ChangeDisplayMode(false);
            forcedFullScreen = true;
        }
    } else if (r == RESULT_3D_FAIL) {
        SetAccelerated(false, true);
    } else if (r == RESULT_OK) {
        RestoreImageSurfaces();
        widgetManager->screenImage = display->GetScreenImage();
        widgetManager->InvalidateAll();
        startClock = now;
    }
}

// ---- Window procedure ----------------------------------------------------------------------

intptr_t TovoAppBase::WindowProc(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) {
    // These messages are answered on the spot and never queued.
    switch (message) {
    case WM_DESTROY: {
        char text[48];
        std::snprintf(text, sizeof text, "DESTROYED HWND: %d\r\n", window);
        std::fputs(text, stderr);
        return 0;
    }
    case WM_ENABLE:
        // wParam 0 means the window was disabled, which also refuses restoring from minimised
        // through WM_QUERYOPEN.
        windowDisabled = wParam == 0;
        return 0;
    case WM_PAINT:
        // Before the first frame is drawn the screen image holds nothing to
        // show; the first render, which follows at once, presents it.
        if (initialised && !hidden && running && renderCount > 0)
            PresentScreen(nullptr);
        return 0;
    case WM_QUERYOPEN:
        return MayRestoreWindow() ? 1 : 0;
    case WM_ENDSESSION:
        RequestQuit();
        return 0;
    case WM_SETCURSOR:
        if (!hidden)
            ApplyCursor();
        // Returns 1 whether or not the cursor was applied, so no default cursor is set.
        return 1;
    case WM_ERASEBKGND:
        return 1;
    case WM_NCLBUTTONDOWN:
        ResetFrameClock();
        return 0;
    case WM_SYSCHAR:
        // The default OnSystemChar swallows Enter and r/R; other characters reach
        // DefaultWindowProc, which ignores them.
        if (OnSystemChar(static_cast<int>(wParam)))
            return 0;
        DefaultWindowProc(window, message, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        // Monitor power-off is blocked until loading-finished has been handled; the screen saver
        // is further blocked unless the app is also windowed.
        if (wParam == SC_MONITORPOWER && !loadingFinishedHandled)
            return 0;
        if (wParam == SC_SCREENSAVE && !(loadingFinishedHandled && isWindowed))
            return 0;
        DefaultWindowProc(window, message, wParam, lParam);
        return 0;
    default:
        break;
    }

    // activationMessage is a member value rather than a case constant, so it is compared outside
    // the switch.
    if (message == activationMessage && window == kMainWindow) {
        OnActivationRequest(wParam, lParam);
        return 0;
    }

    if (!IsQueuedMessage(message)) {
        DefaultWindowProc(window, message, wParam, lParam);
        return 0;
    }

    // The pointer moved: the software cursor follows it between frames.
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP && softwareCursorShown)
        WakeCursorThread();

    // A demo played back is the only source of input; the window may only be
    // closed.
    if (demoPlayback && message != WM_CLOSE)
        return 0;

    // isActive changes on arrival so that checks made before dispatch, such as RecoverLostDisplay,
    // see it. Focus effects wait for DispatchQueuedMessage.
    if (message == WM_ACTIVATEAPP && window == kMainWindow)
        isActive = wParam != 0;

    // While a popup is shown, input is neither tracked nor queued, but the WM_SIZE, Alt+F4 and
    // WM_CLOSE handling below still runs.
    if (!popupShown) {
        const bool keyDown = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        const bool keyUp = message == WM_KEYUP || message == WM_SYSKEYUP;
        if (keyDown || keyUp) {
            // Ctrl and Alt are tracked here, at arrival time, so OnKeyHook sees the chord state
            // before anything is queued.
            if (wParam == VK_CONTROL)
                ctrlDown = keyDown;
            else if (wParam == VK_MENU)
                altDown = keyDown;
        }
        // A hook returning true consumes the key-down completely: it is not queued, and the switch
        // below is skipped, so a consumed Alt+F4 does not close.
        if (keyDown && OnKeyHook(static_cast<int>(wParam), ctrlDown, altDown))
            return 0;

        // QueueInputRecord may drop the record; see its rules.
        QueueInputRecord(InputRecord{window, message, wParam, lParam});
    }

    switch (message) {
    case WM_SIZE:
        DefaultWindowProc(window, message, wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 goes to DefaultWindowProc, which sends WM_CLOSE back through this procedure;
        // other system keys get no default action.
        if (wParam == VK_F4)
            DefaultWindowProc(window, message, wParam, lParam);
        return 0;
    case WM_CLOSE:
        // The close is also queued, and RequestQuit runs when that record is dispatched.
        OnCloseRequested();
        return 0;
    default:
        return 0;
    }
}

// Returns false when the record is dropped. After a WM_CLOSE is last, nothing more is accepted
// until it is dispatched. A timer record right after another is dropped: [KEYDOWN, TIMER] + TIMER
// is refused, [TIMER, KEYDOWN] + TIMER is queued. A colour or display change is dropped if either
// kind is queued anywhere.
bool TovoAppBase::QueueInputRecord(const InputRecord& record) {
    const uint32_t message = record.message;
    if (!inputQueue.empty() && inputQueue.back().message == WM_CLOSE)
        return false;
    if (message == WM_TIMER && !inputQueue.empty() && inputQueue.back().message == WM_TIMER)
        return false;
    if (message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE) {
        for (const InputRecord& r : inputQueue) {
            if (r.message == WM_SYSCOLORCHANGE || r.message == WM_DISPLAYCHANGE)
                return false;
        }
    }
    inputQueue.push_back(record);
    return true;
}

// For records that come from outside the window procedure; refused during demo playback, where the
// demo is the only input.
bool TovoAppBase::PostInputRecord(const InputRecord& record) {
    if (demoPlayback)
        return false;
    return QueueInputRecord(record);
}

// Re-enters WindowProc, so the synthesised WM_CLOSE is queued and OnCloseRequested runs just as
// for a close from the window.
void TovoAppBase::DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam) {
    (void)lParam;
    // The only default behaviour the program relies on: Alt+F4 closes the
    // main window.
    if (message == WM_SYSKEYDOWN && wParam == VK_F4 && window == kMainWindow)
        WindowProc(kMainWindow, WM_CLOSE, 0, 0);
}

// Feeds the window procedure from three sources: platform events, activation requests from a
// second instance, and a synthesised timer.
void TovoAppBase::PumpWindowMessages() {
    const uint32_t now = TickCount();
    if (mainWindow) {
        // The loop pumps after every update, render and sleep; asking the
        // system more than once per millisecond finds nothing new and costs a
        // round trip to the display server each time.
        if (!osQueuePumped || now != lastOsPump) {
            // osQueuePumped makes the first call pump whatever lastOsPump starts as.
            osQueuePumped = true;
            lastOsPump = now;
            // Once a quit is requested, events are still drained but are discarded.
            mainWindow->PumpEvents([this](WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
                if (!quitRequested)
                    WindowProc(w, m, wp, lp);
            });
        }
        if (presentTarget)
            presentTarget->Flush();
    }
    // A second start asks this one to come forward; a tenth of a second is
    // quick enough to answer, and the socket is not read on every pump.
    if (instanceLock && static_cast<uint32_t>(now - lastActivationPoll) >= 100) {
        lastActivationPoll = now;
        if (instanceLock->PollActivation())
            WindowProc(kMainWindow, activationMessage, 0, 0);
    }
    // Posts WM_TIMER every updateInterval ms. lastTimerPost takes now rather than advancing by the
    // interval, so a late pump posts one timer, not a burst. Example: interval 10, last post at
    // 10, pump at 25: it posts, and the next is due at 35.
    if (static_cast<uint32_t>(now - lastTimerPost) >= static_cast<uint32_t>(updateInterval)) {
        lastTimerPost = now;
        WindowProc(kMainWindow, WM_TIMER, 100, 0);
    }
}

// ---- Dispatch of queued records ----------------------------------------------------------

bool TovoAppBase::DispatchQueuedMessage() {
    // Takes one record per call, oldest first, and returns true while more remain, so a caller can
    // loop until false.
    if (inputQueue.empty())
        return false;
    InputRecord record = inputQueue.front();
    inputQueue.pop_front();
    // Pointer coordinates are mapped once, before recording, and the record is marked logical, so
    // recorded input replays without remapping and HandleMouseRecord does not map again.
    if (record.message >= WM_MOUSEMOVE && record.message <= WM_MBUTTONUP && !record.logical) {
        int x = LowWordSigned(record.lParam);
        int y = HighWordSigned(record.lParam);
        widgetManager->MapToLogical(x, y);
        record.lParam = MakeLParam(x, y);
        record.logical = true;
    }
    // During playback WindowProc returns before setting isActive, so the recorded activation
    // record sets it here.
    if (demoPlayback && record.message == WM_ACTIVATEAPP && record.window == kMainWindow)
        isActive = record.wParam != 0;
    RecordDispatchedInput(record);
    const uintptr_t wParam = record.wParam;
    const bool isMain = record.window == kMainWindow;

    switch (record.message) {
    case WM_ACTIVATEAPP:
        // Ignored while hidden or quitting. Regaining activity in full screen redraws everything,
        // and losing activity with a link pending completes the link, which quits if that was
        // asked.
        if (isMain && !hidden && !quitRequested) {
            UpdateFocusState();
            if (isActive && !isWindowed)
                widgetManager->InvalidateAll();
            if (linkPending && !isActive)
                CompletePendingLink();
        }
        break;
    case WM_MOVE:
        // Only a normal windowed window stores its position, which WindowPosition uses for the
        // next window; minimised or full-screen positions are not kept.
        if (isMain && isWindowed && mainWindow && !mainWindow->IsMinimised() &&
            !mainWindow->IsFullScreen()) {
            mainWindow->GetPosition(&preferredX, &preferredY);
        }
        break;
    case WM_SIZE:
        if (isMain && !quitRequested) {
            const bool minimised = wParam == SIZE_MINIMIZED;
            if (minimised != isMinimised) {
                isMinimised = minimised;
                if (minimised) {
                    if (silenceWhenInactive)
                        Silence(true);
                } else {
                    if (silenceWhenInactive)
                        Unsilence(true);
                    widgetManager->InvalidateAll();
                }
            }
            // Called for every size record, so focus follows isMinimised.
            UpdateFocusState();
            if (wParam == SIZE_MAXIMIZED) {
                // Maximising switches to full screen.
                ChangeDisplayMode(false);
            } else if (!minimised && display) {
                // The picture follows the window's new size.
                UpdatePresentationRect();
                widgetManager->InvalidateAll();
            }
        }
        break;
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
        widgetManager->SystemColoursChanged();
        widgetManager->InvalidateAll();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // The input time is the tick of the latest dispatched timer record, not the current clock.
        lastInputTime = lastTimerTick;
        const int key = static_cast<int>(wParam);
        // Alt+Enter is always consumed. It toggles the mode unless full screen is forced or has
        // already failed once, and then clears the widget manager's key array and the Ctrl/Alt
        // flags so no key stays marked down across the switch.
        if (record.message == WM_SYSKEYDOWN && key == VK_RETURN) {
            if (!forcedFullScreen && !colourDepthRetried) {
                ChangeDisplayMode(!wantWindowed);
                ClearKeyStates();
            }
            break;
        }
        // The chord is tested against the widget manager's key states, not ctrlDown/altDown.
        if (key == kDebugChordKey && widgetManager->IsKeyDown(VK_CONTROL) &&
            widgetManager->IsKeyDown(VK_MENU)) {
            SetDeveloperKeys(!debugKeysEnabled);
            break;
        }
        // With developer keys on, OnDebugKey may consume a key before the widget manager sees it.
        if (debugKeysEnabled && OnDebugKey(key))
            break;
        widgetManager->KeyPressed(key);
        break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        lastInputTime = lastTimerTick;
        widgetManager->KeyReleased(static_cast<int>(wParam));
        break;
    case WM_CHAR:
        lastInputTime = lastTimerTick;
        // Only the low byte is passed on.
        widgetManager->CharTyped(static_cast<char>(wParam & 0xFF));
        break;
    case WM_TIMER:
        if (!hidden && running) {
            const uint32_t now = TickCount();
            // A gap over 500 ms between ticks starts a new run, and link timeouts are checked only
            // once a run has lasted 5 s. After that, a link open over 8 s while inactive
            // completes, and one open over 12 s while still active is cancelled. Example: link
            // opened at 0 with ticks continuous from 1000: at 6001 nothing happens; at 8001, if
            // inactive, it completes.
            if (static_cast<uint32_t>(now - lastTimerTick) > 500)
                timerTickRunStart = now;
            lastTimerTick = now;
            if (linkPending && static_cast<uint32_t>(now - timerTickRunStart) > 5000) {
                const uint32_t sinceOpen = now - linkOpenTime;
                if (sinceOpen > 8000 && !isActive)
                    CompletePendingLink();
                else if (sinceOpen > 12000 && isActive)
                    CancelPendingLink();
            }
            CheckMousePresence();
        }
        break;
    case WM_MOUSEWHEEL: {
        // The wheel distance is in the high word of wParam; the division truncates toward zero:
        // 240 gives 2, -120 gives -1, 60 gives 0.
        const int delta = HighWordSigned(static_cast<intptr_t>(wParam)) / 120;
        widgetManager->WheelTurned(delta);
        break;
    }
    case WM_CLOSE:
        RequestQuit();
        break;
    // A synthetic record from CheckMousePresence, replayed from demos like any other.
    case kPointerLeftMessage:
        LeaveWindowArea();
        break;
    default:
        // While hidden, pointer records are recorded but not handled.
        if (record.message >= WM_MOUSEMOVE && record.message <= WM_MBUTTONUP && !hidden)
            HandleMouseRecord(record);
        break;
    }
    return !inputQueue.empty();
}

// Every pointer record, presses included, moves the pointer first; the first one after leaving
// marks the pointer as inside again.
void TovoAppBase::HandleMouseRecord(const InputRecord& record) {
    int x = LowWordSigned(record.lParam);
    int y = HighWordSigned(record.lParam);
    if (!record.logical)
        widgetManager->MapToLogical(x, y);
    lastInputTime = lastTimerTick;
    widgetManager->PointerMoved(x, y);
    if (!mouseInWindow) {
        mouseInWindow = true;
        ApplyCursor();
    }
    // Bits are 1 left, 2 right, 4 middle, and capture stays on while any bit is set. Codes are
    // positive for left and middle and negative for right, and a double click doubles the
    // magnitude: left 2, right -2.
    const auto press = [&](uint32_t bit, int code) {
        if (TimingsEnabled())
            NoteTiming("pointer pressed");
        captureButtons |= bit;
        SetMouseCapture(true);
        widgetManager->PointerPressed(x, y, code);
    };
    const auto release = [&](uint32_t bit, int code) {
        captureButtons &= ~bit;
        if (captureButtons == 0)
            SetMouseCapture(false);
        widgetManager->PointerReleased(x, y, code);
    };
    switch (record.message) {
    case WM_LBUTTONDOWN:
        press(1, 1);
        break;
    case WM_LBUTTONDBLCLK:
        press(1, 2);
        break;
    case WM_RBUTTONDOWN:
        press(2, -1);
        break;
    case WM_RBUTTONDBLCLK:
        press(2, -2);
        break;
    case WM_MBUTTONDOWN:
        press(4, 3);
        break;
    case WM_LBUTTONUP:
        release(1, 1);
        break;
    case WM_RBUTTONUP:
        release(2, -1);
        break;
    case WM_MBUTTONUP:
        release(4, 3);
        break;
    default:
        break;
    }
}

void TovoAppBase::SetMouseCapture(bool on) {
    mouseCaptured = on;
    if (mainWindow)
        mainWindow->SetCapture(on);
}

// Clears every button bit, so the next press starts with no buttons held.
void TovoAppBase::ReleaseMouseCapture() {
    captureButtons = 0;
    SetMouseCapture(false);
}

// Runs on each dispatched timer record. Window areas outside the presentation rect count as
// outside.
void TovoAppBase::CheckMousePresence() {
    if (!mainWindow)
        return;
    int x = 0;
    int y = 0;
    bool inside = mainWindow->PointerPosition(&x, &y);
    inside = inside && x >= presentX && y >= presentY && x < presentX + presentW &&
             y < presentY + presentH;
    // In playback, presence changes come only from recorded leave records and pointer records.
    if (inside == mouseInWindow || demoPlayback)
        return;
    if (!inside) {
        // Recorded as a record of its own: a playback has no pointer to ask.
        const InputRecord left{kMainWindow, kPointerLeftMessage, 0, 0, true};
        RecordDispatchedInput(left);
        LeaveWindowArea();
        return;
    }
    // Entry is not recorded; the next pointer record marks it anyway in HandleMouseRecord.
    mouseInWindow = true;
    ApplyCursor();
}

void TovoAppBase::LeaveWindowArea() {
    widgetManager->PointerLeftWindow();
    mouseInWindow = false;
    ApplyCursor();
}

// ---- Focus ---------------------------------------------------------------------------------

void TovoAppBase::UpdateFocusState() {
    // Focus means active and not minimised. Effects run only on a change, so Silence and Unsilence
    // alternate. On loss, capture and the pressed widget are released so no button stays held.
    const bool focus = isActive && !isMinimised;
    if (focus == hasFocus)
        return;
    hasFocus = focus;
    if (focus) {
        if (silenceWhenInactive)
            Unsilence(true);
        widgetManager->ApplicationGotFocus();
        OnFocusGained();
    } else {
        if (silenceWhenInactive)
            Silence(true);
        widgetManager->ApplicationLostFocus();
        OnFocusLost();
        ReleaseMouseCapture();
        widgetManager->ReleasePressedWidget();
    }
}

void TovoAppBase::ClearKeyStates() {
    widgetManager->keyDown.fill(false);
    ctrlDown = false;
    altDown = false;
}

// Answers WM_QUERYOPEN: 1 allows restoring from minimised, 0 refuses.
bool TovoAppBase::MayRestoreWindow() {
    return !windowDisabled;
}

bool TovoAppBase::OnSystemChar(int ch) {
    return ch == '\r' || ch == 'r' || ch == 'R';
}

// The default hook consumes no key.
bool TovoAppBase::OnKeyHook(int key, bool ctrl, bool alt) {
    (void)key;
    (void)ctrl;
    (void)alt;
    return false;
}

// ---- Cursors -------------------------------------------------------------------------------

void TovoAppBase::ApplyCursor() {
    if (!display)
        return;
    // A custom image is used only when the app is visible, the pointer is inside, the number
    // indexes a MemoryImage, and custom cursors are enabled or the number is 12. Other Image kinds
    // fall back to the system cursor.
    const int n = cursorNumber;
    Image* custom = (n >= 0 && n < kCursorCount) ? customCursorImages[n] : nullptr;
    auto* customMemory = dynamic_cast<MemoryImage*>(custom);
    if (!hidden && mouseInWindow && customMemory && (customCursorsEnabled || n == 12)) {
        // cursorImageChanged is set only when the display reports a change.
        if (display->SetCursorImage(customMemory))
            cursorImageChanged = true;
        if (mainWindow)
            mainWindow->HideCursor();
        systemCursorShown = false;
        if (!softwareCursorShown) {
            // Start the software cursor where the pointer is; the cursor
            // thread follows it from here.
            int x = 0;
            int y = 0;
            if (mainWindow && mainWindow->PointerPosition(&x, &y))
                display->SetCursorPosition(MapPointerToLogical(x, y));
            softwareCursorShown = true;
            WakeCursorThread();
        }
        return;
    }
    // Cursor number 0 is selected when the pointer is outside or the app is hidden.
    if (mainWindow)
        mainWindow->SelectCursor((!mouseInWindow || hidden) ? 0 : n);
    if (display->SetCursorImage(nullptr))
        cursorImageChanged = true;
    systemCursorShown = true;
    softwareCursorShown = false;
}

void TovoAppBase::SetCustomCursorsEnabled(bool on) {
    if (on == customCursorsEnabled)
        return;
    customCursorsEnabled = on;
    ApplyCursor();
}

void TovoAppBase::SelectCursor(int number) {
    cursorNumber = number;
    ApplyCursor();
}

// ---- Single instance --------------------------------------------------------------------

void TovoAppBase::OnActivationRequest(uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    // Only wParam 0 is acted on: restore if minimised, then raise.
    if (wParam != 0 || !mainWindow)
        return;
    if (mainWindow->IsMinimised())
        mainWindow->Restore();
    mainWindow->Raise();
}

void TovoAppBase::OnOtherInstanceRunning() {
    if (!singleInstance)
        return;
    // Notifies the instance already running under productName + "Mutex", then exits with code 0.
    SingleInstance::NotifyRunningInstance(productName + "Mutex");
    ExitNow(0);
}

// ---- Links ---------------------------------------------------------------------------------

bool TovoAppBase::OpenLink(const std::string& url, bool quitAfter) {
    // Asking again for the pending link returns true without reopening; a different link replaces
    // the pending one. The WM_TIMER and WM_ACTIVATEAPP handling later complete or cancel it.
    if (linkPending && url == pendingLink)
        return true;
    pendingLink = url;
    quitAfterLink = quitAfter;
    linkPending = true;
    linkOpenTime = TickCount();
    const LinkResult result = OpenLinkTarget(url);
    // Any failure cancels the pending link, but only Refused is logged.
    if (result != LinkResult::Opened) {
        if (result == LinkResult::Refused)
            std::fprintf(stderr, "Link not opened (not a web address): %s\n", url.c_str());
        CancelPendingLink();
        return false;
    }
    return true;
}

void TovoAppBase::CancelPendingLink() {
    linkPending = false;
}

void TovoAppBase::CompletePendingLink() {
    // Completing quits only when quitAfter was given as true.
    linkPending = false;
    if (quitAfterLink)
        RequestQuit();
}

} // namespace Tovo
