// Demo recording and playback of a run: the application base's hooks into
// start-up, the input dispatch, the loop and the shutdown. The demo file and
// the comparison live in src/replay.
#include "app/TovoAppBase.h"

#include "app/Version.h"
#include "gameplay/Random.h"
#include "graphics/MemoryImage.h"
#include "graphics/SoftwareDisplay.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"
#include "replay/DemoPlayer.h"
#include "replay/DemoRecorder.h"
#include "replay/DemoStorage.h"
#include "widgets/WidgetManager.h"

#include <cstdio>

namespace Tovo {

namespace fs = std::filesystem;

namespace {

int gProcessExitCode = 0;

// Exit codes of a playback that cannot start or does not match.
constexpr int kExitDemoUnusable = 2;
constexpr int kExitDemoMismatch = 3;

// The scratch folder of a playback, inside the application-data folder.
constexpr const char* kPlaybackFolder = "_playback";

} // namespace

int ProcessExitCode() {
    return gProcessExitCode;
}

void SetProcessExitCode(int code) {
    gProcessExitCode = code;
}

void TovoAppBase::PrepareDemoSession() {
    ReadDemoSwitches();
    if (!demoRecording && !demoPlayback)
        return;
    const auto refuse = [this](const std::string& text) {
        ShowFatalError("Demo playback: " + text);
        ExitNow(kExitDemoUnusable);
    };
    if (demoRecording && demoPlayback)
        refuse("a run cannot be recorded and played back at once (-record/-recnum with "
               "-play/-playnum)");

    const fs::path appData = ApplicationDataFolder(vendorFolder, productName);
    EnsureFolder(appData);
    demoPath = demoFileName.empty() ? fs::path("demo.dmo") : fs::path(demoFileName);
    if (demoPath.is_relative())
        demoPath = appData / demoPath;

    if (demoRecording) {
        if (demoKeepCount > 0) {
            RotateNumberedDemos(demoPath, demoKeepCount);
            demoPath = NumberedDemoPath(demoPath, 1);
        }
        demoRecorder = std::make_unique<DemoRecorder>(kProgramVersion, productName, width, height);
        if (!registryKey.empty()) {
            demoRecorder->StoreFile(DemoFileKind::Settings, ConfigHomeFolder() /
                                                                SafeFolderName(registryKey) /
                                                                "settings.reg");
        }
        std::fprintf(stderr, "Recording the run into %s\n", demoPath.string().c_str());
        return;
    }

    if (demoPlayNumber > 0)
        demoPath = NumberedDemoPath(demoPath, demoPlayNumber);
    DemoData demo;
    std::string error;
    if (!DemoPlayer::Load(demoPath, &demo, &error))
        refuse(error);
    demoPlayer = std::make_unique<DemoPlayer>(std::move(demo));
    if (!demoPlayer->Fits(productName, width, height, &error))
        refuse(demoPath.string() + ": " + error);
    // The run reads and writes the recorded settings and player files in a
    // scratch folder; the player's own files are never touched.
    demoScratchFolder = appData / kPlaybackFolder;
    if (!RestoreStoredFiles(demoPlayer->Data(), demoScratchFolder, &error))
        refuse(error);
    auto store = std::make_unique<SettingsStore>(demoScratchFolder / "settings.reg");
    store->Load();
    SetSettingsStore(std::move(store));
    std::fprintf(stderr, "Playing back %s (recorded by version %s, %u updates)\n",
                 demoPath.string().c_str(), demoPlayer->Data().programVersion.c_str(),
                 demoPlayer->Data().finalUpdate);
}

fs::path TovoAppBase::PreparePlayerFiles() {
    if (demoPlayer)
        return demoScratchFolder;
    if (demoRecorder) {
        std::error_code ec;
        demoPlayerFilesFolder = fs::current_path(ec);
        for (DemoFileKind kind : {DemoFileKind::Profile, DemoFileKind::BestTimes,
                                  DemoFileKind::HighScores, DemoFileKind::GameLog}) {
            if (!demoRecorder->StoreFile(kind, DemoFileKindName(kind)))
                std::fprintf(stderr, "Recording: %s cannot be read and is not stored\n",
                             DemoFileKindName(kind).c_str());
        }
    }
    return fs::path();
}

uint32_t TovoAppBase::StartUpRandomSeed(uint32_t fresh) {
    if (demoPlayer)
        return demoPlayer->Data().randomSeed;
    if (demoRecorder)
        demoRecorder->SetRandomSeed(fresh);
    return fresh;
}

void TovoAppBase::RecordDispatchedInput(const InputRecord& record) {
    if (!demoRecorder || record.message == WM_TIMER)
        return;
    DemoInput input;
    input.update = static_cast<uint32_t>(updateCount);
    input.window = static_cast<uint32_t>(record.window);
    input.message = record.message;
    input.wParam = record.wParam;
    input.lParam = record.lParam;
    input.logical = record.logical;
    // Activation is replayed as the state it left, which the window
    // procedure set when the message arrived.
    if (record.message == WM_ACTIVATEAPP)
        input.wParam = isActive ? 1 : 0;
    demoRecorder->RecordInput(input);
}

void TovoAppBase::FeedDemoInput() {
    if (!demoPlayer)
        return;
    std::vector<DemoInput> due;
    demoPlayer->TakeDue(static_cast<uint32_t>(updateCount), &due);
    for (const DemoInput& in : due) {
        InputRecord record;
        record.window = static_cast<WindowHandle>(in.window);
        record.message = in.message;
        record.wParam = static_cast<uintptr_t>(in.wParam);
        record.lParam = static_cast<intptr_t>(in.lParam);
        record.logical = in.logical;
        inputQueue.push_back(record);
    }
}

bool TovoAppBase::LoadingFinishedDue() {
    if (!demoPlayer) {
        // In simulated time the loading takes none: the first update waits
        // for it, so that the run is the same however slowly it loads.
        if (loadingOutsideSimulatedTime && loadingThreadStarted)
            loadingThreadFinished.Wait();
        if (loadingThreadDone && demoRecorder)
            demoRecorder->LoadingFinished(static_cast<uint32_t>(updateCount + 1));
        return loadingThreadDone;
    }
    const uint32_t due = demoPlayer->Data().loadingFinishedUpdate;
    if (due == 0 || static_cast<uint32_t>(updateCount + 1) != due)
        return false;
    // The recorded run saw loading finish at this update: wait for it here.
    loadingThreadFinished.Wait();
    return true;
}

void TovoAppBase::AfterDemoUpdate() {
    // While the loading thread runs, the loading screen shows how far it
    // got, which depends on the machine: no checkpoints then.
    if (!loadingFinishedHandled)
        return;
    const auto update = static_cast<uint32_t>(updateCount);
    const bool due = (demoRecorder && demoRecorder->CheckpointDue(update)) ||
                     (demoPlayer && demoPlayer->CheckpointAt(update));
    if (!due)
        return;
    const DemoCheckpoint checkpoint{update, HashScreenImage(), RandomState()};
    if (demoRecorder)
        demoRecorder->RecordCheckpoint(checkpoint);
    else
        demoPlayer->CompareCheckpoint(checkpoint);
}

bool TovoAppBase::DemoPlaybackEnded() const {
    return demoPlayer && demoPlayer->ReachedEnd(static_cast<uint32_t>(updateCount));
}

void TovoAppBase::CaptureFinalDemoScreen() {
    if (!demoRecorder && !demoPlayer)
        return;
    demoFinalScreenHash = HashScreenImage();
    demoFinalScreenCaptured = true;
}

uint32_t TovoAppBase::HashScreenImage() {
    // Before loading has finished the screen shows the loading thread's
    // progress, which is not part of the run: it is not compared.
    if (!display || !display->IsInitialised() || !widgetManager->screenImage ||
        (startLoadingThreadOnRun && !loadingFinishedHandled))
        return 0;
    ScreenImage* screen = display->GetScreenImage();
    // Every widget draws anew over a cleared screen, so the picture does not
    // depend on which frames happened to be drawn before.
    widgetManager->InvalidateAll();
    {
        std::lock_guard<std::mutex> painting(paintLock);
        rendering = true;
        screen->ZeroPixels();
        widgetManager->PaintDirty();
        rendering = false;
    }
    const uint32_t* pixels = screen->Pixels();
    const size_t count = static_cast<size_t>(screen->width) * static_cast<size_t>(screen->height);
    return DemoHash(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(pixels),
                                             count * sizeof(uint32_t)));
}

void TovoAppBase::FinishDemoSession() {
    if (demoRecorder) {
        demoRecorder->Finish(static_cast<uint32_t>(updateCount), demoFinalScreenHash,
                             HashPlayerFiles(demoPlayerFilesFolder));
        std::string error;
        if (!demoRecorder->Save(demoPath, &error)) {
            std::fprintf(stderr, "Recording: %s\n", error.c_str());
            SetProcessExitCode(kExitDemoUnusable);
        } else {
            std::fprintf(stderr, "Recorded %u updates and %zu input records into %s\n",
                         demoRecorder->Data().finalUpdate, demoRecorder->Data().inputs.size(),
                         demoPath.string().c_str());
        }
        demoRecorder.reset();
    }
    if (demoPlayer) {
        const DemoPlayer::Verdict verdict =
            demoPlayer->Judge(static_cast<uint32_t>(updateCount), demoFinalScreenHash,
                              HashPlayerFiles(demoScratchFolder));
        if (verdict.matches) {
            std::fprintf(stderr, "Demo playback: %s\n", verdict.message.c_str());
        } else {
            // The program is quitting, when ShowFatalError shows nothing.
            ShowMessageBox("Demo playback: " + verdict.message,
                           LookUpString("FATAL_ERROR", "FATAL ERROR"), MB_OK | MB_ICONERROR,
                           nullptr);
            SetProcessExitCode(kExitDemoMismatch);
        }
        demoPlayer.reset();
    }
}

} // namespace Tovo
