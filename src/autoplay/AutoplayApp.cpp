#include "autoplay/AutoplayApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Tovo {

AutoplayApp::AutoplayApp(AutoplayPlayer::Options options) {
    // The game read "-level" while it was made.
    if (startLevel) {
        options.startLevel = startLevel->name;
    }
    player_ = std::make_unique<AutoplayPlayer>(*this, std::move(options));
}

AutoplayApp::~AutoplayApp() = default;

void AutoplayApp::TickWidgets() {
    GameApp::TickWidgets();
    // A demo being played back brings its own input.
    if (!demoPlayback) {
        player_->AfterUpdate();
    }
}

bool AutoplayApp::RenderFrame() {
    // A demo recording or playback compares screen images, so it gets every
    // frame.
    const bool mayLeaveOut = headless && !demoRecording && !demoPlayback;
    if (mayLeaveOut && !player_->WantsFrame() &&
        ++frameOpportunities_ % kHeadlessFrameDivider != 0) {
        // The loop's own way of leaving a frame out: nothing drawn, the loop
        // sleeps (or, in simulated time, moves on) until the next update.
        updatedSinceRender = false;
        renderSkipped = true;
        return false;
    }
    return GameApp::RenderFrame();
}

void AutoplayApp::ShowFatalError(const std::string& text) {
    GameApp::ShowFatalError(text);
    std::fprintf(stderr, "autoplay: the game stopped with a fatal error: %s\n", text.c_str());
    if (!running) {
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(2);
    }
}

void AutoplayApp::OnOtherInstanceRunning() {
    if (!singleInstance) {
        return;
    }
    std::fputs("autoplay: another instance of the game is running; give this session its own "
               "XDG_RUNTIME_DIR\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(2);
}

bool AutoplayRequested() {
    const char* value = std::getenv("TOVO_AUTOPLAY");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

AutoplayPlayer::Options AutoplayOptionsFromEnvironment() {
    AutoplayPlayer::Options options;
    if (const char* shots = std::getenv("TOVO_AUTOPLAY_SHOTS"); shots != nullptr && *shots) {
        options.shotsFolder = shots;
    }
    if (const char* seconds = std::getenv("TOVO_AUTOPLAY_WATCHDOG"); seconds != nullptr) {
        const int value = std::atoi(seconds);
        if (value > 0) {
            options.watchdogSeconds = value;
        }
    }
    return options;
}

int RunAutoplaySession() {
    auto* app = new AutoplayApp(AutoplayOptionsFromEnvironment());
    app->StartUp();
    app->Run();
    if (app->demoPlayback) {
        delete app;
        return ProcessExitCode();
    }
    int code = app->Player().ExitCode();
    const bool oneLevel = app->Player().PlaysOneLevel();
    const std::string failure = app->Player().Failure();
    delete app;
    if (code == 0 && ProcessExitCode() != 0) {
        // The session was won, but the run failed otherwise (a recording
        // that could not be written).
        return ProcessExitCode();
    }
    if (code == 0 && oneLevel) {
        std::fputs("autoplay: the level was won and the map reached\n", stderr);
    } else if (code == 0) {
        std::fputs("autoplay: the game was won and quit\n", stderr);
    } else {
        std::fprintf(stderr, "autoplay: FAILED: %s\n", failure.c_str());
    }
    return code;
}

} // namespace Tovo
