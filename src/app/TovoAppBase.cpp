#include "app/TovoAppBase.h"

#include "app/AppImageHost.h"
#include "app/WindowPresentTarget.h"
#include "audio/AudioSystem.h"
#include "audio/MusicInterface.h"
#include "audio/SoundInstance.h"
#include "audio/SoundManager.h"
#include "graphics/MemoryImage.h"
#include "graphics/SoftwareDisplay.h"
#include "graphics/fonts/FontData.h"
#include "graphics/fonts/SysFont.h"
#include "platform/Clock.h"
#include "platform/Cp1251.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/PlatformWindow.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/Threads.h"
#include "platform/Timings.h"
#include "replay/DemoPlayer.h"
#include "replay/DemoRecorder.h"
#include "resources/ImageLoader.h"
#include "resources/PakInterface.h"
#include "resources/manager/ResourceManager.h"
#include "widgets/Dialog.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Tovo {

TovoAppBase* gAppBase = nullptr;

namespace {

bool EnvFlag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

std::string Upper(const std::string& s) {
    return UpperAscii(s);
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        AppendUtf8(out, static_cast<uint32_t>(c));
    return out;
}

void DebugOutput(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

// ---- Construction and destruction -------------------------------------------

TovoAppBase::TovoAppBase() {
    gAppBase = this;
    primaryThreadId = std::this_thread::get_id();
    const uint32_t now = TickCount();
    lastPresentTime = now;
    nextPresentTime = now;
    resourceLoadStart = now;
    headless = EnvFlag("TOVO_HEADLESS");
    loadingOutsideSimulatedTime = GetClock().IsVirtual();
    if (headless)
        SetMessageBoxesSilent(true);

    imageHost = std::make_unique<AppImageHost>(this);
    SetImageHost(imageHost.get());
    SetImageSerialSource(imageHost.get());
    // Bitmap fonts share their glyph images through the application's registry
    // and show descriptor errors to the user.
    SetFontServices({[this](const std::string& path, bool& isNew) {
                         return AcquireSharedImage(path, "", &isNew);
                     },
                     [this](const std::string& message) { ShowFatalError(message); }});

    widgetManager = new WidgetManager(this);
    resourceManager = new ResourceManager(this);
    dialogs = new DialogRegistry(*widgetManager, *this);

    const std::filesystem::path exe = ExecutablePath();
    workingDirectory = exe.has_parent_path() ? exe.parent_path().string() : std::string();
    productVersion = ReadProductVersion(exe.string());

    StoreString("DIALOG_BUTTON_OK", L"OK");
    StoreString("DIALOG_BUTTON_CANCEL", L"CANCEL");
    StoreString("UPDATE_CHECK_TITLE", L"Update Check");
    StoreString("UPDATE_CHECK_BODY",
                L"Checking if there are any updates available for this product ...");
    StoreString("UP_TO_DATE_TITLE", L"Up to Date");
    StoreString("UP_TO_DATE_BODY",
                L"There are no updates available for this product at this time.");
    StoreString("NEW_VERSION_TITLE", L"New Version");
    StoreString("NEW_VERSION_BODY",
                L"There is an update available for this product.  Would you like to visit the "
                L"web site to download it?");
    demoFileName = "demo.dmo";

    if (const char* dir = std::getenv("TOVO_DATA_DIR"); dir && *dir)
        workingDirectory = dir;
    if (const char* ms = std::getenv("TOVO_QUIT_AFTER_MS"); ms && *ms)
        quitAfterMs = static_cast<uint32_t>(std::strtoul(ms, nullptr, 10));
    if (const char* shot = std::getenv("TOVO_SCREENSHOT"); shot && *shot)
        screenshotPath = shot;

    // The game reads its own files relative to the working folder while it is
    // constructed, so a folder given on the command line or in the
    // environment becomes current at once (StartUp makes it current again).
    // Only "-changedir" is taken here: a derived application's switches reach
    // its own ApplyCommandSwitch when StartUp reads the whole command line.
    ReadWorkingDirectorySwitch();
    if (workingDirectoryGiven || std::getenv("TOVO_DATA_DIR"))
        ChangeToWorkingDirectory();
}

TovoAppBase::~TovoAppBase() {
    FinishDemoSession();
    AskAccelerationQuestions();

    // Other threads use what is deleted below: stop them first.
    quitRequested = true;
    WakeCursorThread();
    if (cursorThread.joinable())
        cursorThread.join();
    firstFramePresented.Give();
    WaitForLoadingThread();

    if (dialogs) {
        dialogs->DestroyAll();
        delete dialogs;
        dialogs = nullptr;
    }
    // Widgets still waiting for deletion go now, while the manager exists.
    updateDepth = 0;
    FlushDeferredDeletes();
    delete widgetManager;
    widgetManager = nullptr;
    delete resourceManager;
    resourceManager = nullptr;
    {
        std::lock_guard<std::mutex> guard(DisplayLock());
        sharedImages.clear();
    }
    if (display)
        display->SetPresentTarget(nullptr);
    delete display;
    display = nullptr;
    musicPlayer.reset();
    soundManager.reset();
    presentTarget.reset();
    mainWindow.reset();
    instanceLock.reset();
    SetFontServices({});
    SetImageHost(nullptr);
    if (GetImageSerialSource() == imageHost.get())
        SetImageSerialSource(nullptr);
    imageHost.reset();
    if (gAppBase == this)
        gAppBase = nullptr;
}

std::mutex& TovoAppBase::DisplayLock() {
    return display ? display->Lock() : fallbackLock;
}

void TovoAppBase::ChangeToWorkingDirectory() {
    if (workingDirectory.empty())
        return;
    // A relative folder is taken from the folder the process started in (the
    // first call comes before any change), so that making it current again,
    // as StartUp does, finds the same folder instead of one inside it.
    std::error_code ec;
    static const std::filesystem::path startFolder = std::filesystem::current_path(ec);
    const std::filesystem::path folder = startFolder / workingDirectory;
    std::filesystem::current_path(ResolvePathCaseInsensitive(folder.string()), ec);
    if (ec)
        DebugOutput("Cannot change to folder " + workingDirectory + ": " + ec.message() + "\n");
}

// ---- Listener operations --------------------------------------------------------

void TovoAppBase::OnButtonPressed(int id, int clickCount) {
    (void)clickCount;
    OnButtonPressed(id);
}
void TovoAppBase::OnButtonPressed(int id) {
    (void)id;
}
void TovoAppBase::OnButtonReleased(int id) {
    (void)id;
}
void TovoAppBase::OnButtonHeld(int id) {
    (void)id;
}
void TovoAppBase::OnButtonEnter(int id) {
    (void)id;
}
void TovoAppBase::OnButtonLeave(int id) {
    (void)id;
}
void TovoAppBase::OnButtonPointerMove(int id, int x, int y) {
    (void)id;
    (void)x;
    (void)y;
}

void TovoAppBase::OnDialogButtonPressed(int dialogId, int buttonId) {
    if (buttonId == Dialog::kYesId)
        OnButtonPressed(dialogId + 2000);
    else if (buttonId == Dialog::kNoId)
        OnButtonPressed(dialogId + 3000);
}

void TovoAppBase::OnDialogButtonReleased(int dialogId, int buttonId) {
    if (buttonId == Dialog::kYesId)
        OnButtonReleased(dialogId + 2000);
    else if (buttonId == Dialog::kNoId)
        OnButtonReleased(dialogId + 3000);
}

// ---- Main loop ---------------------------------------------------------------------

void TovoAppBase::ResetFrameClock() {
    timeDebt = 0.0;
    lastClock = TickCount();
}

void TovoAppBase::AccumulateElapsed() {
    const uint32_t now = TickCount();
    if (lastClock != 0) {
        timeDebt += static_cast<double>(static_cast<uint32_t>(now - lastClock));
        if (timeDebt > 200.0)
            timeDebt = 200.0;
    }
    lastClock = now;
}

bool TovoAppBase::PaceFrame(bool mayBlock) {
    if (loadingFailed)
        RequestQuit();
    Clock& clock = GetClock();
    const uint32_t t0 = clock.NowMs();
    uint32_t slept = 0;
    const double threshold = updateInterval / timeScale;
    AccumulateElapsed();

    bool render = false;
    if (loopPhase == 1) {
        ++updatesSinceRender;
        if (updatesSinceRender >= static_cast<int>(std::ceil(timeScale * 10.0)) &&
            loadingFinishedHandled) {
            render = true;
        } else if (timeDebt < threshold) {
            render = true;
        } else {
            if (TryTick())
                loopPhase = 2;
            updatedSinceRender = true;
        }
    } else if (loopPhase == 2) {
        loopPhase = 3;
        FlushDeferredDeletes();
        TickSmooth(1.0f);
        FlushDeferredDeletes();
        timeDebt -= threshold;
    } else {
        render = true;
    }

    if (render) {
        loopPhase = 3;
        updatesSinceRender = 0;
        if (updatedSinceRender) {
            RenderFrame();
        } else {
            int ms = static_cast<int>(threshold - timeDebt);
            if (ms >= 1 && SleepThroughUpdatesAtRest())
                ms += static_cast<int>((kUpdatesPerRestingSleep - 1) * threshold);
            if (ms >= 1) {
                if (!mayBlock)
                    return false;
                ++sleepCount;
                SleepUntilNextUpdate(clock, static_cast<uint32_t>(ms));
                slept = static_cast<uint32_t>(ms);
            }
        }
    }

    if (yieldToLoader) {
        const int64_t worked = static_cast<int64_t>(static_cast<uint32_t>(clock.NowMs() - t0));
        int64_t e = 2 * (worked - slept) - slept;
        if (e > 250)
            e = 250;
        if (e >= 0) {
            if (!mayBlock)
                return false;
            clock.SleepMs(static_cast<uint32_t>(e));
        }
    }
    FlushDeferredDeletes();
    return true;
}

// In a window the wait for the next update is a wait on the window's
// connection: input that arrives meanwhile ends it at once (the loop then
// pumps and goes back to waiting out the rest), and a wait that saw nothing
// arrive spares the next pump its system calls. Otherwise a plain sleep.
void TovoAppBase::SleepUntilNextUpdate(Clock& clock, uint32_t ms) {
    if (!clock.IsVirtual() && mainWindow && !hidden && mainWindow->WaitForEvents(ms))
        return;
    clock.SleepMs(ms);
}

// A screen counts as at rest after a quarter of a second without drawing;
// the loop then wakes every fifth update's time (still within the ten
// updates allowed before a render). Not while loading (the loading thread's
// share of time is paced per update) nor while a demo plays back.
bool TovoAppBase::SleepThroughUpdatesAtRest() const {
    return sleepEndsOnInput && !hidden && loadingFinishedHandled && !yieldToLoader &&
           !demoPlayback && rendersAtRest >= kRendersBeforeRest;
}

bool TovoAppBase::TryTick() {
    if (screensaverSuspended)
        return false;
    if (!loadingFinishedHandled && LoadingFinishedDue()) {
        loadingFinishedHandled = true;
        yieldToLoader = false;
        OnLoadingFinished();
        NoteTiming("loading finished handled");
    }
    TickWidgets();
    AfterDemoUpdate();
    return true;
}

void TovoAppBase::TickWidgets() {
    ++updateCount;
    if (!isMinimised)
        widgetManager->TickFrame();
    if (musicPlayer)
        musicPlayer->UpdateSongs();
    ReleaseUnusedSharedImages();
}

void TovoAppBase::TickSmooth(float fraction) {
    (void)fraction;
}

void TovoAppBase::FlushDeferredDeletes() {
    // Deleting a widget may request further deletions; restart the scan after
    // each one so that the list is never walked while it changes.
    for (;;) {
        auto it = std::find_if(deferredDeletes.begin(), deferredDeletes.end(),
                               [this](const DeferredDelete& d) { return d.depth >= updateDepth; });
        if (it == deferredDeletes.end())
            return;
        Widget* w = it->widget;
        deferredDeletes.erase(it);
        delete w;
    }
}

void TovoAppBase::DeleteWidgetLater(Widget* widget) {
    if (!widget)
        return;
    // A second request for the same widget would delete it twice.
    for (const DeferredDelete& d : deferredDeletes) {
        if (d.widget == widget)
            return;
    }
    deferredDeletes.push_back({widget, updateDepth});
}

bool TovoAppBase::RenderFrame() {
    Clock& clock = GetClock();
    // Nobody sees the frames of a headless playback; its checkpoints draw
    // the screen themselves.
    if (headless && demoPlayer) {
        updatedSinceRender = false;
        renderSkipped = true;
        return false;
    }
    if (displayLost) {
        PresentScreen(nullptr);
        updatedSinceRender = false;
        renderSkipped = true;
        return false;
    }
    if (static_cast<uint32_t>(clock.NowMs() - lastIdleCheck) >= 1000) {
        lastIdleCheck = clock.NowMs();
        ScreensaverIdleCheck();
    }
    if (screensaverSuspended) {
        updatedSinceRender = false;
        renderSkipped = true;
        return false;
    }
    const uint32_t drawStart = clock.NowMs();
    bool drawn = false;
    {
        std::lock_guard<std::mutex> painting(paintLock);
        rendering = true;
        drawn = widgetManager->PaintDirty();
        if (debugKeysEnabled) {
            DrawLoopStatistics();
            drawn = true;
        }
        rendering = false;
    }
    if (drawn || cursorImageChanged || cursorPositionPending)
        rendersAtRest = 0;
    else if (rendersAtRest < kRendersBeforeRest)
        ++rendersAtRest;
    const uint32_t now = clock.NowMs();
    // A software cursor position that waits for a present counts as drawn: a
    // screen at rest is not drawn again, so nothing else would present it.
    if ((!drawn && static_cast<uint32_t>(now - lastPresentTime) < 1000 && !cursorImageChanged &&
         !cursorPositionPending) ||
        ClockDiff(now, nextPresentTime) < 0) {
        updatedSinceRender = false;
        renderSkipped = true;
        return false;
    }
    ++renderCount;
    renderSkipped = false;
    renderTime += static_cast<int>(static_cast<uint32_t>(now - drawStart));

    if (waitForVSync && isWindowed && display) {
        const uint32_t interval = static_cast<uint32_t>(display->RefreshIntervalMs());
        const uint32_t since = static_cast<uint32_t>(clock.NowMs() - lastPresentTime);
        if (since < interval)
            clock.SleepMs(interval - since);
    }
    const uint32_t presentStart = clock.NowMs();
    lastPresentTime = presentStart;
    // Cleared before the present: a position recorded while it runs waits
    // for the next one.
    cursorPositionPending = false;
    PresentScreen(nullptr);
    if (drawn && !firstFrameNoted) {
        firstFrameNoted = true;
        NoteTiming("first drawn frame presented");
        firstFramePresented.Give();
    }
    AccumulateElapsed();
    const uint32_t end = clock.NowMs();
    presentTime = static_cast<int>(static_cast<uint32_t>(end - presentStart));

    if (loadingThreadStarted && !loadingThreadDone) {
        const uint32_t spent = std::max<uint32_t>(end - drawStart, 15);
        nextPresentTime += spent + 35;
        if (ClockDiff(nextPresentTime, end) <= 0)
            nextPresentTime = end;
    } else {
        nextPresentTime = end;
    }
    updatedSinceRender = false;
    cursorImageChanged = false;
    return true;
}

void TovoAppBase::PresentScreen(const Rect* area) {
    if (rendering || quitRequested || screensaverSuspended || !display || !display->IsInitialised())
        return;
    ++presentCount;
    if (display->Present(area)) {
        displayLost = false;
        if (presentCount == 1)
            NoteTiming("first present (window contents)");
        return;
    }
    displayLost = true;
    RecoverLostDisplay();
}

void TovoAppBase::ScreensaverIdleCheck() {
    // The desktop offers no portable way to read the screen saver's timeout or
    // state, so the loop is never suspended; instead the system screen saver is
    // allowed in windowed mode once loading has finished (as the screen-saver
    // request of the window system is) and held off otherwise.
    if (screensaverMode || !mainWindow)
        return;
    const bool allow = isWindowed && loadingFinishedHandled;
    if (allow != screensaverAllowed) {
        screensaverAllowed = allow;
        PlatformWindow::AllowScreenSaver(allow);
    }
}

void TovoAppBase::LoopUntilQuit() {
    while (!quitRequested) {
        stopLoop = false;
        if (quitAfterMs != 0 && static_cast<uint32_t>(TickCount() - runBeganClock) >= quitAfterMs) {
            RequestQuit();
            break;
        }
        if (DemoPlaybackEnded()) {
            RequestQuit();
            break;
        }
        AdvanceOneUpdate();
    }
}

bool TovoAppBase::AdvanceOneUpdate() {
    bool updated = false;
    while (AdvanceStep(&updated) && !updated) {
    }
    return updated;
}

bool TovoAppBase::AdvanceStep(bool* updatedOut) {
    *updatedOut = false;
    if (stopLoop)
        return false;
    if (loopPhase == 3)
        loopPhase = 0;
    ++updateDepth;
    if (loopPhase == 0) {
        PumpWindowMessages();
        FeedDemoInput();
        if (!quitRequested && !inputQueue.empty())
            DispatchQueuedMessage();
        if (inputQueue.empty())
            loopPhase = 1;
        --updateDepth;
        return true;
    }
    const int before = updateCount;
    PaceFrame(true);
    *updatedOut = updateCount != before;
    --updateDepth;
    return true;
}

void TovoAppBase::Run() {
    if (quitRequested)
        return;
    if (!cursorThreadRunning && !headless) {
        cursorThreadRunning = true;
        cursorThread = std::thread([this] { CursorThreadMain(); });
    }
    // Without a window no frame may ever be presented (headless runs draw
    // none during a playback): the loading starts at once there.
    loaderWaitsForFirstFrame = mainWindow && !headless && !loadingOutsideSimulatedTime;
    if (startLoadingThreadOnRun && !loadingThreadStarted)
        StartLoadingThread();
    if (mainWindow) {
        mainWindow->Show(!linkPending);
        sleepEndsOnInput = mainWindow->CanWaitForEvents();
    }
    NoteTiming("window shown");

    const uint32_t now = TickCount();
    startClock = now;
    runBeganClock = now;
    lastInputTime = now;
    lastTimerTick = now;
    running = true;
    LoopUntilQuit();
    FlushDeferredDeletes();
    running = false;

    // A loader still waiting for a first frame that never came starts now.
    firstFramePresented.Give();
    WaitForLoadingThread();
    CaptureFinalDemoScreen();

    char line[96];
    const double seconds = static_cast<uint32_t>(TickCount() - startClock) / 1000.0;
    std::snprintf(line, sizeof line, "Seconds       = %g\r\n", seconds);
    std::string stats = line;
    std::snprintf(line, sizeof line, "Sleep Count   = %d\r\n", sleepCount);
    stats += line;
    std::snprintf(line, sizeof line, "Update Count  = %d\r\n", updateCount);
    stats += line;
    std::snprintf(line, sizeof line, "Draw Count    = %d\r\n", renderCount.load());
    stats += line;
    std::snprintf(line, sizeof line, "Draw Time     = %d\r\n", renderTime);
    stats += line;
    std::snprintf(line, sizeof line, "Screen Blt    = %d\r\n", presentTime);
    stats += line;
    if (renderTime + presentTime > 0) {
        std::snprintf(line, sizeof line, "Avg FPS       = %d\r\n",
                      renderCount * 1000 / (renderTime + presentTime));
        stats += line;
    }
    DebugOutput(stats);

    WriteScreenshot();
    OnRunFinished();
    SaveSettings();
}

void TovoAppBase::WriteScreenshot() {
    if (screenshotPath.empty() || !display || !display->IsInitialised())
        return;
    std::string error;
    if (!display->SaveScreenshotPng(screenshotPath, &error))
        DebugOutput("Screenshot " + screenshotPath + " not written: " + error + "\n");
}

// ---- Start-up ------------------------------------------------------------------------

void TovoAppBase::StartUp() {
    primaryThreadId = std::this_thread::get_id();
    if (quitRequested)
        return;

    BeforeSettingsRead();
    PrepareDemoSession();
    LoadSettings();

    applicationDataFolder = ApplicationDataFolder(vendorFolder, productName).string();
    EnsureFolder(applicationDataFolder);
    if (!demoFileName.empty() && demoFileName[0] != '/')
        demoFileName = (std::filesystem::path(applicationDataFolder) / demoFileName).string();

    if (!commandLineRead)
        ReadCommandLine();
    if (screensaverMode)
        singleInstance = false;

    if (!SkipDirectoryChange(workingDirectory))
        ChangeToWorkingDirectory();

    PakInterfaceBase* pak = GetPakInterface();
    (pak ? *pak : DefaultPakInterface()).AddPack("main.pak");

    // Headless runs (tests, tools) may run side by side.
    if (singleInstance && !headless) {
        bool otherRunning = false;
        instanceLock = SingleInstance::Acquire(productName + "Mutex", &otherRunning);
        if (otherRunning)
            OnOtherInstanceRunning();
    }

    startTick = TickCount();
    std::srand(startTick);

    AfterCursorsCreated();

    widgetManager->SetScreenRects(Rect{0, 0, width, height}, Rect{0, 0, width, height});

    if (wantWindowed && !desktopModeFullScreen && !WindowFitsDesktop()) {
        wantWindowed = false;
        forcedFullScreen = true;
    }
    CreateMainWindow();
    NoteTiming("main window made");

    if (!soundManager) {
        SoundManagerOptions options;
        options.dataFolder = applicationDataFolder;
        soundManager =
            CreateSoundManager(mainWindow ? mainWindow->NativeHandle() : nullptr, options);
        SetSoundLevel(soundLevel);
        musicPlayer = CreateMusicPlayer(nullptr);
        SetMusicLevel(musicLevel);
        NoteTiming("sound manager and music player made");
    }

    if (screensaverMode)
        SelectCursor(11);

    OnStartUpFinished();
    initialised = true;
}

std::unique_ptr<MusicInterface> TovoAppBase::CreateMusicPlayer(void* window) {
    return ::Tovo::CreateMusicPlayer(window);
}

// ---- Loading thread ----------------------------------------------------------------

void TovoAppBase::StartLoadingThread() {
    if (loadingThreadStarted)
        return;
    yieldToLoader = true;
    loadingThreadStarted = true;
    loadingThread = std::thread([this] { LoadingThreadMain(); });
}

void TovoAppBase::LoadingThreadMain() {
    NameCurrentThread("tovo-loading");
    if (loaderWaitsForFirstFrame)
        firstFramePresented.WaitFor(std::chrono::milliseconds(kFirstFrameWaitMs));
    NoteTiming("loading thread started");
    LoadingTask();
    char line[64];
    std::snprintf(line, sizeof line, "Resource Loading Time: %u\r\n",
                  static_cast<unsigned>(TickCount() - resourceLoadStart));
    if (!headless)
        DebugOutput(line);
    NoteTiming("loading thread finished");
    loadingThreadDone = true;
    loadingThreadFinished.Give();
}

void TovoAppBase::WaitForLoadingThread() {
    // A wait for another thread, in real time: simulated time stands still.
    if (loadingThread.joinable())
        loadingThread.join();
}

double TovoAppBase::GetLoadingProgress() {
    if (loadingFinishedHandled)
        return 1.0;
    const int count = loadingTaskCount;
    if (!loadingThreadStarted || count == 0)
        return 0.0;
    return std::min(1.0, static_cast<double>(loadingTasksDone) / count);
}

// ---- Cursor thread -----------------------------------------------------------------

void TovoAppBase::WakeCursorThread() {
    {
        std::lock_guard<std::mutex> guard(cursorWakeLock);
        cursorPointerMoved = true;
    }
    cursorWake.notify_all();
}

// Follows the pointer while a software cursor is shown. The pointer position
// it reads is the one the main thread last took from the system's queue, so
// it only changes when the main thread has seen the pointer move: the thread
// sleeps until then (the window procedure wakes it on every pointer record)
// and looks again at most every 10 ms while the pointer keeps moving. A
// pointer at rest and the system cursor cost no wake-ups.
void TovoAppBase::CursorThreadMain() {
    NameCurrentThread("tovo-cursor");
    while (!quitRequested) {
        {
            std::unique_lock<std::mutex> guard(cursorWakeLock);
            cursorWake.wait(guard, [this] {
                return (cursorPointerMoved && softwareCursorShown) || quitRequested;
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (quitRequested)
            break;
        if (!softwareCursorShown)
            continue;
        PlatformWindow* window = mainWindow.get();
        SoftwareDisplay* d = display;
        // Before the first frame there is nothing to draw the cursor on:
        // keep the request and look again after the next 10 ms.
        if (!window || !d || renderCount == 0 || !d->IsInitialised())
            continue;
        {
            std::lock_guard<std::mutex> guard(cursorWakeLock);
            cursorPointerMoved = false;
        }
        int x = 0;
        int y = 0;
        if (!window->PointerPosition(&x, &y))
            continue;
        MoveSoftwareCursor(MapPointerToLogical(x, y));
    }
    cursorThreadRunning = false;
}

void TovoAppBase::MoveSoftwareCursor(const Point& p) {
    SoftwareDisplay* d = display;
    if (!d || !d->IsInitialised())
        return;
    const Point last = d->LastCursorPosition();
    if (p.x == last.x && p.y == last.y)
        return;
    // Drawing the cursor copies screen pixels into the frame; while the main
    // thread paints they may be half drawn, so the position waits for the
    // present that follows the paint.
    std::unique_lock<std::mutex> painting(paintLock, std::try_to_lock);
    const uint32_t sinceNext = TickCount() - nextPresentTime.load();
    if (painting.owns_lock() && static_cast<int32_t>(sinceNext) > d->RefreshIntervalMs() + 5) {
        d->DrawCursorAt(p);
    } else {
        d->SetCursorPosition(p);
        cursorPositionPending = true;
    }
}

Point TovoAppBase::MapPointerToLogical(int x, int y) const {
    const int pw = presentW.load();
    const int ph = presentH.load();
    if (pw <= 0 || ph <= 0)
        return Point{x, y};
    const int64_t lx = static_cast<int64_t>(x - presentX.load()) * width / pw;
    const int64_t ly = static_cast<int64_t>(y - presentY.load()) * height / ph;
    return Point{static_cast<int>(lx), static_cast<int>(ly)};
}

// ---- Popups ----------------------------------------------------------------------------

void TovoAppBase::EnterModalPopup() {
    if (!isWindowed)
        popupShown = true;
}

void TovoAppBase::LeaveModalPopup() {
    if (!isWindowed)
        popupShown = false;
    ResetFrameClock();
    ClearKeyStates();
    if (widgetManager->downButtons != 0) {
        widgetManager->ReleasePressedWidget();
        ReleaseMouseCapture();
    }
}

// A box owned by a window must be shown on that window's thread; one asked
// for by another thread (the loading thread) has no owner.
void* TovoAppBase::MessageBoxOwner() const {
    return IsMainThread() && mainWindow ? mainWindow->NativeHandle() : nullptr;
}

int TovoAppBase::AskUserWide(const std::wstring& text, const std::wstring& caption, int flags) {
    if (screensaverMode) {
        LogScreensaverError(Utf8ToCp1251(WideToUtf8(text)));
        return IDOK;
    }
    // The popup bookkeeping touches main-thread state; a box asked for by the
    // loading thread is shown without it.
    const bool onMain = IsMainThread();
    if (onMain)
        EnterModalPopup();
    const int answer =
        ShowMessageBox(WideToUtf8(text), WideToUtf8(caption), flags, MessageBoxOwner());
    if (onMain)
        LeaveModalPopup();
    return answer;
}

int TovoAppBase::AskUser(const std::string& text, const std::string& caption, int flags) {
    if (screensaverMode) {
        LogScreensaverError(text);
        return IDOK;
    }
    const bool onMain = IsMainThread();
    if (onMain)
        EnterModalPopup();
    const int answer =
        ShowMessageBox(Cp1251ToUtf8(text), Cp1251ToUtf8(caption), flags, MessageBoxOwner());
    if (onMain)
        LeaveModalPopup();
    return answer;
}

void TovoAppBase::ShowFatalErrorWide(const std::wstring& text) {
    ShowFatalError(Utf8ToCp1251(WideToUtf8(text)));
}

void TovoAppBase::ShowFatalError(const std::string& text) {
    if (screensaverMode) {
        LogScreensaverError(text);
        return;
    }
    const bool onMain = IsMainThread();
    if (onMain)
        EnterModalPopup();
    if (!quitRequested) {
        ShowMessageBox(Cp1251ToUtf8(text), Cp1251ToUtf8(LookUpString("FATAL_ERROR", "FATAL ERROR")),
                       MB_OK | MB_ICONERROR, MessageBoxOwner());
    }
    if (onMain)
        LeaveModalPopup();
}

void TovoAppBase::LogScreensaverError(const std::string& text) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    if (const std::tm* p = std::localtime(&t))
        local = *p;
    std::ofstream out("ScrError.txt",
                      screensaverLogStarted ? std::ios::app : std::ios::trunc | std::ios::out);
    screensaverLogStarted = true;
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, " %02d:%02d:%02d %u\n", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<unsigned>(TickCount()));
    out << text << stamp;
}

[[noreturn]] void TovoAppBase::ExitNow(int code) {
    // The desktop's display mode is never changed, so there is nothing to
    // restore; end without running destructors of objects other threads may
    // still be using.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

void TovoAppBase::HideApplication() {
    SetMusicLevel(0.0);
    if (mainWindow)
        mainWindow->Hide();
    hidden = true;
    ApplyCursor();
}

std::string TovoAppBase::DescribeSession() {
    char text[256];
    std::snprintf(text, sizeof text,
                  "Product: %s %s\nScreen: %dx%d %s\nUpdates: %d, renders: %d, sleeps: %d\n",
                  productName.c_str(), productVersion.c_str(), width, height,
                  isWindowed ? "windowed" : "full screen", updateCount, renderCount.load(),
                  sleepCount);
    return text + GetExtraDiagnostics();
}

void TovoAppBase::ReservedHook1() {}
void TovoAppBase::ReservedHook2() {}
bool TovoAppBase::ReservedPredicate() {
    return false;
}
std::string TovoAppBase::GetExtraDiagnostics() {
    return std::string();
}

void TovoAppBase::RequestQuit() {
    if (!IsMainThread()) {
        loadingFailed = true;
        return;
    }
    if (quitRequested)
        return;
    stopLoop = true;
    quitRequested = true;
    WakeCursorThread();
    OnQuitBegun();
    while (cursorThreadRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (musicPlayer)
        musicPlayer->StopAllSongs();
    if (mainWindow)
        mainWindow->Hide();
    if (settingsRead)
        SaveSettings();
}

// ---- Hooks -------------------------------------------------------------------------------

void TovoAppBase::OnLoadingFinished() {}
void TovoAppBase::OnStartUpFinished() {}
void TovoAppBase::OnQuitBegun() {}
void TovoAppBase::OnRunFinished() {}
void TovoAppBase::LoadingTask() {}
void TovoAppBase::AfterCursorsCreated() {}
void TovoAppBase::BeforeDisplayInit() {}
void TovoAppBase::AfterDisplayInit() {}
bool TovoAppBase::SkipDirectoryChange(const std::string& path) {
    (void)path;
    return false;
}
void TovoAppBase::OnModalOpened() {}
void TovoAppBase::OnModalClosed() {}
void TovoAppBase::OnFocusGained() {}
void TovoAppBase::OnFocusLost() {}
void TovoAppBase::OnCloseRequested() {}
void TovoAppBase::BeforeSettingsRead() {}
void TovoAppBase::SetScreenSurfaceOption(bool on) {
    screenSurfaceOption = on;
}

// ---- Image surfaces and shared images ---------------------------------------------------

void TovoAppBase::RestoreImageSurfaces() {
    // Images keep their pixels in memory; the software display needs nothing
    // rebuilt after it was initialised again.
}

void TovoAppBase::ReleaseImageSurfaces() {
    imageHost->ForEachImage([](MemoryImage* image) { image->ReleaseFromDisplay(); });
}

void TovoAppBase::PurgeImageSurfaces() {
    std::lock_guard<std::mutex> guard(DisplayLock());
    imageHost->ForEachImage([](MemoryImage* image) { image->DropDisplayData(); });
}

Image* TovoAppBase::LoadDisplayImage(const std::string& path, bool analyse) {
    ImagePtr loaded = LoadImageFile(path, true);
    if (!loaded || loaded->width <= 0 || loaded->height <= 0)
        return nullptr;
    auto* image = new MemoryImage();
    image->filePath = path;
    image->ReplacePixels(loaded->pixels.data(), loaded->width, loaded->height, analyse);
    return image;
}

SharedImageHandle TovoAppBase::AcquireSharedImage(const std::string& path,
                                                  const std::string& variant, bool* isNewOut) {
    const std::string key = Upper(path) + '\n' + Upper(variant);
    SharedImageRecord* record = nullptr;
    bool created = false;
    SharedImageHandle handle;
    {
        std::lock_guard<std::mutex> guard(DisplayLock());
        auto& slot = sharedImages[key];
        if (!slot) {
            slot = std::make_unique<SharedImageRecord>();
            created = true;
        }
        record = slot.get();
        handle = SharedImageHandle(record);
    }
    if (isNewOut)
        *isNewOut = created;
    if (created) {
        Image* image =
            (!path.empty() && path[0] == '!') ? new MemoryImage() : LoadDisplayImage(path, false);
        record->image.reset(image);
    }
    return handle;
}

void TovoAppBase::ReleaseUnusedSharedImages() {
    std::lock_guard<std::mutex> guard(DisplayLock());
    for (auto it = sharedImages.begin(); it != sharedImages.end();) {
        if (it->second->refCount.load() <= 0)
            it = sharedImages.erase(it);
        else
            ++it;
    }
}

// ---- Audio -----------------------------------------------------------------------------------

void TovoAppBase::PlaySoundEffectPanned(int id, int pan) {
    if (!soundManager)
        return;
    if (SoundInstance* instance = soundManager->CreatePlayer(id)) {
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

void TovoAppBase::PlaySoundEffect(int id) {
    if (!soundManager)
        return;
    if (SoundInstance* instance = soundManager->CreatePlayer(id))
        instance->Play(false, true);
}

void TovoAppBase::SetSampleLevel(int id, double level) {
    if (soundManager)
        soundManager->SetSampleLevel(id, level);
}

void TovoAppBase::SetSamplePan(int id, int pan) {
    if (soundManager)
        soundManager->SetSamplePan(id, pan);
}

double TovoAppBase::GetMusicLevel() {
    return musicLevel;
}
double TovoAppBase::GetSoundLevel() {
    return soundLevel;
}
bool TovoAppBase::IsSilenced() {
    return silenceCount > 0;
}

void TovoAppBase::SetSoundLevelDirect(double level) {
    soundLevel = level;
    if (soundManager)
        soundManager->SetMasterLevel(level);
}

void TovoAppBase::SetMusicLevel(double level) {
    musicLevel = level;
    if (musicPlayer)
        musicPlayer->SetOverallMusicVolume(silenceCount > 0 ? 0.0 : level);
}

void TovoAppBase::SetSoundLevel(double level) {
    soundLevel = level;
    if (soundManager)
        soundManager->SetMasterLevel(silenceCount > 0 ? 0.0 : level);
}

void TovoAppBase::Silence(bool automatic) {
    ++silenceCount;
    if (automatic)
        ++autoSilenceCount;
    SetMusicLevel(musicLevel);
    SetSoundLevel(soundLevel);
}

void TovoAppBase::Unsilence(bool automatic) {
    if (silenceCount > 0) {
        --silenceCount;
        if (automatic)
            --autoSilenceCount;
    }
    SetMusicLevel(musicLevel);
    SetSoundLevel(soundLevel);
}

void TovoAppBase::SetTrackVolume(int id, double volume) {
    if (musicPlayer)
        musicPlayer->SetTrackVolume(id, volume);
}

// ---- Dialog registry -------------------------------------------------------------------------

Dialog* TovoAppBase::MakeDialog(int id, bool isModal, const std::string& header,
                                const std::string& lines, const std::string& footer,
                                int buttonMode) {
    return new Dialog(nullptr, nullptr, id, isModal, header, lines, footer, buttonMode);
}

Dialog* TovoAppBase::ShowDialog(int id, bool isModal, const std::string& header,
                                const std::string& lines, const std::string& footer,
                                int buttonMode) {
    return dialogs->ShowDialog(id, isModal, header, lines, footer, buttonMode);
}
Dialog* TovoAppBase::FindDialog(int id) {
    return dialogs->FindDialog(id);
}
void TovoAppBase::RegisterDialog(Dialog* dialog) {
    dialogs->RegisterDialog(dialog);
}
void TovoAppBase::RegisterDialog(int id, Dialog* dialog) {
    dialogs->RegisterDialog(id, dialog);
}
bool TovoAppBase::CloseDialog(Dialog* dialog) {
    return dialogs->CloseDialog(dialog);
}
bool TovoAppBase::CloseDialog(int id) {
    return dialogs->CloseDialog(id);
}
bool TovoAppBase::RemoveDialog(int id, bool detach, bool destroy) {
    return dialogs->RemoveDialog(id, detach, destroy);
}
int TovoAppBase::DialogCount() {
    return dialogs->DialogCount();
}

} // namespace Tovo
