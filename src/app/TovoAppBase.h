#pragma once

#include "app/OnceSignal.h"
#include "graphics/SharedImage.h"
#include "graphics/Types.h"
#include "platform/WindowMessages.h"
#include "widgets/ButtonListener.h"
#include "widgets/DialogListener.h"
#include "widgets/DialogRegistry.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tovo {

class AppImageHost;
class Clock;
class DemoPlayer;
class DemoRecorder;
class Dialog;
class Image;
class MemoryImage;
class MusicInterface;
class PlatformWindow;
class ResourceManager;
class SettingsStore;
class SingleInstance;
class SoftwareDisplay;
class SoundManager;
class SysFont;
class Widget;
class WidgetManager;
class WindowPresentTarget;

// One record of the deferred input queue: a window message as the window
// procedure received it. Mouse positions in lParam are window coordinates,
// mapped to the logical screen when dispatched, unless `logical` says they
// already are logical-screen coordinates (records posted by the program
// itself, and recorded demo input).
// A record of the input queue that the window system has no message for:
// the pointer left the screen area (found by the timer's presence check).
constexpr uint32_t kPointerLeftMessage = 0x8001;

struct InputRecord {
    WindowHandle window = kNoWindow;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    bool logical = false;
};

// The framework's application object: one per process. Owns the widget
// manager, the resource manager, the display, the sound manager and the music
// player; runs the start-up sequence, the fixed-rate main loop (100 updates per
// second, rendering only what changed), the loading and cursor threads,
// deferred deletion of widgets, message boxes and the orderly quit. The window
// side (input queue, focus, cursors, display modes) and the settings and
// command line are parts of the same class.
class TovoAppBase : public ButtonListener, public DialogListener, public DialogHost {
public:
    TovoAppBase();
    ~TovoAppBase() override;
    TovoAppBase(const TovoAppBase&) = delete;
    TovoAppBase& operator=(const TovoAppBase&) = delete;

    // ---- Button and dialog listeners ---------------------------------------
    void OnButtonPressed(int id, int clickCount) override;
    void OnButtonPressed(int id) override;
    void OnButtonReleased(int id) override;
    void OnButtonHeld(int id) override;
    void OnButtonEnter(int id) override;
    void OnButtonLeave(int id) override;
    void OnButtonPointerMove(int id, int x, int y) override;
    void OnDialogButtonPressed(int dialogId, int buttonId) override;
    void OnDialogButtonReleased(int dialogId, int buttonId) override;

    // ---- Virtual operations in declaration order ---------------------------
    virtual bool PaceFrame(bool mayBlock);
    virtual void TickWidgets();
    virtual bool TryTick();
    virtual void TickSmooth(float fraction);
    virtual void CreateMainWindow();
    virtual void ApplyCursor();
    virtual void RestoreImageSurfaces();
    virtual void ReleaseImageSurfaces();
    virtual void PurgeImageSurfaces();
    virtual void OnLoadingFinished();
    virtual std::unique_ptr<MusicInterface> CreateMusicPlayer(void* window);
    virtual void OnStartUpFinished();
    virtual void OnQuitBegun();
    virtual void OnRunFinished();
    virtual void LoadingTask();
    virtual void SaveSettings();
    virtual void LoadSettings();
    Dialog* MakeDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                       const std::string& footer, int buttonMode) override;
    virtual void AfterCursorsCreated();
    virtual void EnterModalPopup();
    virtual void LeaveModalPopup();
    virtual int AskUserWide(const std::wstring& text, const std::wstring& caption, int flags);
    virtual int AskUser(const std::string& text, const std::string& caption, int flags);
    virtual void ShowFatalErrorWide(const std::wstring& text);
    virtual void ShowFatalError(const std::string& text);
    virtual void LogScreensaverError(const std::string& text);
    void DeleteWidgetLater(Widget* widget) override;
    virtual void CancelPendingLink();
    virtual void CompletePendingLink();
    virtual bool OpenLink(const std::string& url, bool quitAfter);
    virtual std::string ReadProductVersion(const std::string& path);
    virtual void HideApplication();
    virtual std::string DescribeSession();
    virtual void ReservedHook1();
    virtual void RequestQuit();
    virtual void ReadCommandLine();
    virtual void SplitCommandLine(const std::string& text);
    virtual void ApplyCommandSwitch(const std::string& name, const std::string& value);
    virtual void OnActivationRequest(uintptr_t wParam, intptr_t lParam);
    virtual void OnOtherInstanceRunning();
    virtual void Run();
    virtual void StartUp();
    virtual void BeforeDisplayInit();
    virtual void AfterDisplayInit();
    virtual bool SkipDirectoryChange(const std::string& path);
    virtual void PlaySoundEffectPanned(int id, int pan);
    virtual void PlaySoundEffect(int id);
    virtual void SetSampleLevel(int id, double level);
    virtual void SetSamplePan(int id, int pan);
    virtual double GetMusicLevel();
    virtual double GetSoundLevel();
    virtual bool IsSilenced();
    virtual void SetSoundLevelDirect(double level);
    virtual void SetMusicLevel(double level);
    virtual void SetSoundLevel(double level);
    virtual void Silence(bool automatic);
    virtual void Unsilence(bool automatic);
    virtual void SetTrackVolume(int id, double volume);
    virtual double GetLoadingProgress();
    // Loads an image file (with its alpha image) into a new display image
    // owned by the caller; null when the file cannot be loaded.
    virtual Image* LoadDisplayImage(const std::string& path, bool analyse);
    virtual SharedImageHandle AcquireSharedImage(const std::string& path,
                                                 const std::string& variant,
                                                 bool* isNewOut = nullptr);
    virtual void ChangeDisplayMode(bool windowed, bool accelerated, bool force);
    virtual void ChangeDisplayMode(bool windowed);
    virtual void ReapplyDisplayMode();
    virtual void SetScreenSurfaceOption(bool on);
    virtual Dialog* ShowDialog(int id, bool isModal, const std::string& header,
                               const std::string& lines, const std::string& footer, int buttonMode);
    virtual Dialog* FindDialog(int id);
    virtual void RegisterDialog(Dialog* dialog);
    virtual void RegisterDialog(int id, Dialog* dialog);
    virtual bool CloseDialog(Dialog* dialog);
    virtual bool CloseDialog(int id);
    virtual bool RemoveDialog(int id, bool detach, bool destroy);
    virtual int DialogCount();
    void OnModalOpened() override;
    void OnModalClosed() override;
    virtual void OnFocusGained();
    virtual void OnFocusLost();
    virtual bool OnSystemChar(int ch);
    virtual bool OnDebugKey(int key);
    virtual bool OnKeyHook(int key, bool ctrl, bool alt);
    virtual void OnCloseRequested();
    virtual void ReservedHook2();
    virtual std::string GetExtraDiagnostics();
    virtual bool ReservedPredicate();
    virtual bool RenderFrame();
    virtual void PresentScreen(const Rect* area);
    virtual void BeforeSettingsRead();
    virtual void LoopUntilQuit();
    virtual bool AdvanceStep(bool* updatedOut);
    virtual bool AdvanceOneUpdate();
    virtual bool MayRestoreWindow();

    // ---- Non-virtual operations ---------------------------------------------
    // Deletes, in request order, every deferred widget recorded at the current
    // update depth or deeper.
    void FlushDeferredDeletes();
    void ResetFrameClock();
    void AccumulateElapsed();
    // Restores the desktop and ends the process with `code`.
    [[noreturn]] void ExitNow(int code);
    void StartLoadingThread();
    void WaitForLoadingThread();
    // Deletes shared images whose count fell to 0 (under the display's lock).
    void ReleaseUnusedSharedImages();

    // Window side.
    intptr_t WindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    bool DispatchQueuedMessage();
    // Posts an input record into the input queue as if the main window had
    // received it (main thread only): the queue's rules apply (nothing after
    // a queued WM_CLOSE, one timer record in a row, ...), the record is
    // dispatched by the loop like real input and a demo recording records it.
    // While a demo plays back, the demo is the only source of input and the
    // record is dropped. Returns whether the record was queued.
    bool PostInputRecord(const InputRecord& record);
    void SetAccelerated(bool on, bool reinitialise);
    int InitDisplay();
    void UpdateFocusState();
    void ClearKeyStates();
    void SetCustomCursorsEnabled(bool on);
    void SelectCursor(int number);
    // Moves platform events into the window procedure and emits the timer.
    void PumpWindowMessages();
    // Letterboxes the logical screen into the window's drawable size and
    // passes both rectangles to the widget manager.
    void UpdatePresentationRect();
    // Whether a window of the logical size fits the desktop.
    bool WindowFitsDesktop() const;
    // The desktop's usable area: simulatedDesktop when set, else the system's.
    bool DesktopArea(Rect* area) const;
    // Where a window of the logical size goes in windowed mode: the preferred
    // position kept 4 pixels inside the work area, or centred horizontally
    // and at 0.382 of the free height without a preference.
    Point WindowPosition(const Rect& workArea) const;

    // Demo recording and playback (TovoAppBaseDemo.cpp). Each is called at
    // one place of the start-up, the loop or the shutdown and does nothing
    // unless a demo is recorded or played back.
    // Before the settings are read: opens the demo to play back (settings and
    // player files restored into a scratch folder) or starts a recording.
    void PrepareDemoSession();
    // The folder the game reads and writes its player files in (empty: the
    // working folder); a recording stores the files found there.
    std::filesystem::path PreparePlayerFiles();
    // The seed of the shared random generator: `fresh`, or the recorded one.
    uint32_t StartUpRandomSeed(uint32_t fresh);
    // Records a record the loop dispatches (mouse positions logical).
    void RecordDispatchedInput(const InputRecord& record);
    // Queues the recorded records due after the current update.
    void FeedDemoInput();
    // Whether the loading thread's end is handled in the coming update: as
    // soon as it is done, or, in playback, exactly when it was recorded.
    bool LoadingFinishedDue();
    // After each update: a checkpoint when one is due.
    void AfterDemoUpdate();
    // Playback has reached the recorded end.
    bool DemoPlaybackEnded() const;
    // At the end of the run: the final screen hash.
    void CaptureFinalDemoScreen();
    // After the game has written its files: saves the recording, or judges
    // the playback (ProcessExitCode tells the result).
    void FinishDemoSession();
    // The screen as every widget draws it now (hidden developer overlay), as
    // a hash.
    uint32_t HashScreenImage();

    // Developer keys (TovoAppBaseDeveloperKeys.cpp).
    void SetDeveloperKeys(bool on);
    // A numbered PNG of the screen in "_screenshots" of the application-data
    // folder.
    void WriteDeveloperScreenshot();
    // Draws the frame rate and loop statistics into the screen image.
    void DrawLoopStatistics();

    // Settings and string table.
    std::string LookUpString(const std::string& key, const std::string& fallback) const;
    std::wstring LookUpStringWide(const std::string& key, const std::wstring& fallback) const;
    void StoreString(const std::string& key, const std::wstring& text);
    bool RegistryReadValue(const std::string& name, uint32_t* typeOut, uint8_t* buffer,
                           uint32_t* sizeInOut);
    bool RegistryReadInt(const std::string& name, int* valueOut);
    bool RegistryReadBool(const std::string& name, bool* valueOut);
    bool RegistryReadString(const std::string& name, std::string* valueOut);
    bool RegistryWriteValue(const std::string& name, uint32_t type, const uint8_t* data,
                            uint32_t size);
    bool RegistryWriteInt(const std::string& name, int value);
    bool RegistryWriteBool(const std::string& name, bool value);
    bool RegistryWriteString(const std::string& name, const std::string& text);
    bool RegistryDeleteValue(const std::string& name);
    // Replaces the settings store (tests); the application owns it.
    void SetSettingsStore(std::unique_ptr<SettingsStore> store);
    SettingsStore* GetSettingsStore() const { return settingsStore.get(); }

    // Is the loop suspended so that the system screen saver may start.
    bool IsSuspendedForScreensaver() const { return screensaverSuspended; }
    bool IsMainThread() const { return std::this_thread::get_id() == primaryThreadId; }
    // Window coordinates of the pointer to logical coordinates (any thread).
    Point MapPointerToLogical(int x, int y) const;
    // The cursor thread's step for a new pointer position (logical): draws
    // the software cursor there at once, or, while the main thread paints
    // into the screen or a present is due soon, records it for the next
    // present.
    void MoveSoftwareCursor(const Point& p);
    void SetMouseCapture(bool on);
    void ReleaseMouseCapture();
    AppImageHost* GetImageHost() const { return imageHost.get(); }

    // ---- Identity ------------------------------------------------------------
    std::string captionPrefix;
    std::string vendorFolder;
    std::string productName = "Product";
    std::string windowTitle = "TovoApp";
    std::string registryKey;
    std::string workingDirectory;
    std::string productVersion;
    std::string applicationDataFolder;
    std::string demoFileName;

    // ---- Display configuration ---------------------------------------------
    int width = 640;
    int height = 480;
    int preferredX = -1;
    int preferredY = -1;
    bool wantWindowed = true;
    bool isWindowed = true;
    bool desktopModeFullScreen = false;
    bool forcedFullScreen = false;
    bool colourDepthRetried = false;
    bool accelerationWanted = false;
    bool accelerationChanged = false;
    bool autoAcceleration = true;
    bool accelerationChosen = false;
    bool maximiseBox = false;
    bool waitForVSync = false;
    // The display's acceleration flag (the software display draws the same
    // either way; the setting is kept and stored as "Is3D").
    bool accelerated = false;
    bool screenSurfaceOption = false;

    // ---- Owned objects -------------------------------------------------------
    WidgetManager* widgetManager = nullptr;
    ResourceManager* resourceManager = nullptr;
    SoftwareDisplay* display = nullptr;
    std::unique_ptr<SoundManager> soundManager;
    std::unique_ptr<MusicInterface> musicPlayer;

    // ---- Audio levels --------------------------------------------------------
    double musicLevel = 0.85;
    double soundLevel = 0.85;
    int silenceCount = 0;
    int autoSilenceCount = 0;
    bool silenceWhenInactive = true;

    // ---- Loop timing ---------------------------------------------------------
    int updateInterval = 10;
    double timeScale = 1.0;
    double timeDebt = 0.0;
    uint32_t lastClock = 0;
    int loopPhase = 0;
    int updatesSinceRender = 0;
    bool updatedSinceRender = true;
    bool renderSkipped = false;
    bool rendering = false;
    // Render attempts in a row that found nothing to draw: the screen is at
    // rest.
    int rendersAtRest = 0;
    // The loop's sleep ends as soon as input arrives (set in Run for a window
    // whose connection can be waited on). At rest such a loop sleeps through
    // several updates at a time and catches them up on waking, instead of
    // waking the process a hundred times a second for updates that change
    // nothing; input still ends the sleep at once.
    bool sleepEndsOnInput = false;
    int updateDepth = 0;
    int updateCount = 0;
    // Read by the cursor thread.
    std::atomic<int> renderCount{0};
    int sleepCount = 0;
    int presentCount = 0;
    bool firstFrameNoted = false; // TOVO_TIMINGS
    int renderTime = 0;
    int presentTime = 0;
    uint32_t lastPresentTime = 0;
    // Read by the cursor thread.
    std::atomic<uint32_t> nextPresentTime{0};
    std::atomic<bool> cursorImageChanged{false};
    // The cursor thread recorded a software cursor position for the next
    // present instead of drawing it.
    std::atomic<bool> cursorPositionPending{false};
    uint32_t startClock = 0;
    uint32_t startTick = 0;
    uint32_t lastInputTime = 0;

    // ---- Run state -----------------------------------------------------------
    std::atomic<bool> quitRequested{false};
    bool stopLoop = false;
    bool initialised = false;
    bool running = false;
    bool hidden = false;
    std::thread::id primaryThreadId;
    bool singleInstance = true;
    bool screensaverMode = false;
    bool debugKeysEnabled = false;
    bool settingsRead = false;
    bool commandLineRead = false;
    bool workingDirectoryGiven = false;
    bool previousRunInProgress = false;
    // Demo recording and playback (-record, -recnum, -play, -playnum,
    // -demofile).
    bool demoPlayback = false;
    bool demoRecording = false;
    int demoKeepCount = 0;
    int demoPlayNumber = 0;
    // The raw command line (program name first), given by the entry point.
    std::vector<std::string> commandLineArgs;

    // ---- Loading thread -------------------------------------------------------
    bool startLoadingThreadOnRun = false;
    std::atomic<bool> loadingThreadStarted{false};
    std::atomic<bool> loadingThreadDone{false};
    // Given with loadingThreadDone, for waits on the loading thread's end.
    OnceSignal loadingThreadFinished;
    // On a simulated clock (a VirtualClock when the application is made) the
    // loading takes no simulated time: the first update waits for the
    // loading thread, so that a run does the same on any machine under any
    // load. Tests that simulate a real machine's pacing while loading clear
    // it.
    bool loadingOutsideSimulatedTime = false;
    bool loadingFinishedHandled = false;
    std::atomic<bool> yieldToLoader{false};
    std::atomic<bool> loadingFailed{false};
    std::atomic<int> loadingTaskCount{0};
    std::atomic<int> loadingTasksDone{0};
    uint32_t resourceLoadStart = 0;

    // ---- Cursor thread --------------------------------------------------------
    std::atomic<bool> cursorThreadRunning{false};

    // ---- Deferred deletion ----------------------------------------------------
    struct DeferredDelete {
        Widget* widget;
        int depth;
    };
    std::vector<DeferredDelete> deferredDeletes;

    // ---- String table ---------------------------------------------------------
    std::map<std::string, std::wstring> stringTable;

    // ---- Pending link ---------------------------------------------------------
    bool linkPending = false;
    bool quitAfterLink = false;
    std::string pendingLink;
    uint32_t linkOpenTime = 0;

    // ---- Window side ----------------------------------------------------------
    std::unique_ptr<PlatformWindow> mainWindow;
    uint32_t activationMessage = kActivationMessage;
    std::unique_ptr<SingleInstance> instanceLock;
    std::deque<InputRecord> inputQueue;
    bool isActive = true;
    bool isMinimised = false;
    bool hasFocus = true;
    bool windowDisabled = false;
    bool mouseInWindow = false;
    bool popupShown = false;
    bool ctrlDown = false;
    bool altDown = false;
    int cursorNumber = 0;
    static constexpr int kCursorCount = 13;
    Image* customCursorImages[kCursorCount] = {};
    bool customCursorsEnabled = false;
    bool systemCursorShown = true;
    std::atomic<bool> softwareCursorShown{false};
    bool mouseCaptured = false;
    uint32_t captureButtons = 0; // 1 left, 2 right, 4 middle
    // Presentation rectangle in window coordinates (read by the cursor thread).
    std::atomic<int> presentX{0};
    std::atomic<int> presentY{0};
    std::atomic<int> presentW{0};
    std::atomic<int> presentH{0};
    uint32_t lastTimerTick = 0;
    uint32_t timerTickRunStart = 0;
    uint32_t lastTimerPost = 0;
    uint32_t lastActivationPoll = 0;
    uint32_t lastOsPump = 0;
    bool osQueuePumped = false;
    bool displayLost = false;
    uint32_t lastRecoveryAttempt = 0;
    bool headless = false;
    // A desktop area used instead of the system's (tests); empty when unused.
    Rect simulatedDesktop{};
    // Screenshot written when the program quits (TOVO_SCREENSHOT).
    std::string screenshotPath;
    // Orderly quit after this many milliseconds of loop time (0: never).
    uint32_t quitAfterMs = 0;
    uint32_t runBeganClock = 0;

    // ---- Developer keys ---------------------------------------------------------
    struct LoopStatistics {
        uint32_t windowStart = 0;
        int windowUpdates = 0;
        int windowRenders = 0;
        double framesPerSecond = 0.0;
        double updatesPerSecond = 0.0;
    };
    LoopStatistics statistics;
    std::unique_ptr<SysFont> statisticsFont;

    // ---- Demo recording and playback ---------------------------------------------
    std::unique_ptr<DemoRecorder> demoRecorder;
    std::unique_ptr<DemoPlayer> demoPlayer;
    // The player files' folder of a recording, absolute (for the final hash).
    std::filesystem::path demoPlayerFilesFolder;
    // The demo file recorded or played back.
    std::filesystem::path demoPath;
    // Where a playback keeps its settings and player files.
    std::filesystem::path demoScratchFolder;
    uint32_t demoFinalScreenHash = 0;
    bool demoFinalScreenCaptured = false;

    // ---- Shared images ----------------------------------------------------------
    std::map<std::string, std::unique_ptr<SharedImageRecord>> sharedImages;

protected:
    void CursorThreadMain();
    void SleepUntilNextUpdate(Clock& clock, uint32_t ms);
    bool SleepThroughUpdatesAtRest() const;
    static constexpr int kRendersBeforeRest = 25;
    static constexpr int kUpdatesPerRestingSleep = 5;
    void LoadingThreadMain();
    void ScreensaverIdleCheck();
    void RecoverLostDisplay();
    void DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);
    void HandleMouseRecord(const InputRecord& record);
    // Appends a record to the input queue under the queue's rules; false when
    // a rule drops it.
    bool QueueInputRecord(const InputRecord& record);
    void CheckMousePresence();
    // The pointer has left the screen area: hover ends.
    void LeaveWindowArea();
    void WriteScreenshot();
    std::mutex& DisplayLock();
    // The main window on the main thread, else none.
    void* MessageBoxOwner() const;
    void ChangeToWorkingDirectory();
    // Takes "-changedir" from the process command line and nothing else (the
    // constructor's part of the command line).
    void ReadWorkingDirectorySwitch();
    // Takes the demo switches from the process command line (before the
    // settings are read, which a playback answers from the demo).
    void ReadDemoSwitches();
    void AskAccelerationQuestions();
    SettingsStore* EnsureSettingsStore();
    // Splits a value name into the key path below the game's key and the
    // value's own name; false when the registry key is empty.
    bool SplitValueName(const std::string& name, std::string* key, std::string* value) const;

    DialogRegistry* dialogs = nullptr;
    std::unique_ptr<SettingsStore> settingsStore;
    bool settingsStoreInjected = false;
    std::string settingsStoreKey;
    std::unique_ptr<AppImageHost> imageHost;
    bool screensaverAllowed = false;
    std::unique_ptr<WindowPresentTarget> presentTarget;
    std::thread loadingThread;
    // Given when the first drawn frame has been presented. In a window the
    // loading thread waits for it (at most kFirstFrameWaitMs): on a single
    // free core the loading would otherwise take half the processor while
    // the loading screen's first frame is drawn.
    OnceSignal firstFramePresented;
    bool loaderWaitsForFirstFrame = false;
    static constexpr int kFirstFrameWaitMs = 500;
    std::thread cursorThread;
    // Wakes the cursor thread when a software cursor appears or the program quits.
    std::mutex cursorWakeLock;
    std::condition_variable cursorWake;
    // The pointer may have moved since the cursor thread last looked (under
    // cursorWakeLock).
    bool cursorPointerMoved = false;
    void WakeCursorThread();
    std::mutex fallbackLock;
    // Held by the main thread while it paints into the screen image; the
    // cursor thread, which copies screen pixels when it draws the cursor,
    // only draws when it can take it.
    std::mutex paintLock;
    bool screensaverSuspended = false;
    uint32_t lastIdleCheck = 0;
    uint32_t lastScreensaverRead = 0;
    bool screensaverLogStarted = false;
    bool builtInCursorsCreated = false;
};

// The process's command line (program name first), recorded by the entry
// point before the application is made; ReadCommandLine parses it.
void SetProcessCommandLine(int argc, const char* const* argv);
std::vector<std::string> ProcessCommandLine();
// Splits a command line (without the program name) into (name, value)
// switches: quotes group spaces, every '=' starts the value and is dropped.
std::vector<std::pair<std::string, std::string>> SplitCommandLineSwitches(const std::string& text);
// The switches of the process's command line, split as above.
std::vector<std::pair<std::string, std::string>> ProcessCommandSwitches();
// Joins arguments into one command line in which arguments with spaces are
// quoted, the form SplitCommandLine takes apart again.
std::string JoinCommandLine(const std::vector<std::string>& args);

// The exit code the entry point returns: 0, or non-zero when a demo played
// back did not match its recording.
int ProcessExitCode();
void SetProcessExitCode(int code);

// The process-wide application object (set by the constructor, cleared by the
// destructor).
extern TovoAppBase* gAppBase;

} // namespace Tovo
