#pragma once

#include "app/GameApp.h"
#include "autoplay/AutoplayPlayer.h"

#include <memory>
#include <string>

namespace Tovo {

// The game application with the autoplay player attached: the player takes
// one step after every update of the widgets.
class AutoplayApp : public GameApp {
public:
    explicit AutoplayApp(AutoplayPlayer::Options options);
    ~AutoplayApp() override;

    void TickWidgets() override;
    // Headless, where no one sees the frames, only every tenth frame is drawn
    // (as the loop itself does when it falls behind), and every frame before
    // a screenshot of the player; all of them while a demo is recorded or
    // played back.
    bool RenderFrame() override;
    // A fatal error before the loop runs ends the process at once; the
    // session reports it as a failure instead of the game's plain exit.
    void ShowFatalError(const std::string& text) override;
    // The game hands over to an instance already running and ends with 0;
    // the session fails instead, as it cannot be played.
    void OnOtherInstanceRunning() override;

    const AutoplayPlayer& Player() const { return *player_; }

private:
    static constexpr int kHeadlessFrameDivider = 10;

    std::unique_ptr<AutoplayPlayer> player_;
    int frameOpportunities_ = 0;
};

// Whether TOVO_AUTOPLAY asks for an autoplay session (set, not empty, not 0).
bool AutoplayRequested();
// The session's options from the environment: TOVO_AUTOPLAY_SHOTS names the
// screenshot folder, TOVO_AUTOPLAY_WATCHDOG the simulated seconds without
// progress after which the session gives up (a positive number; else 120).
AutoplayPlayer::Options AutoplayOptionsFromEnvironment();
// Makes the application, runs the session and deletes the application;
// returns the process's exit code (0 when the game was won and quit). During
// a demo playback the player stays idle and the playback's result is
// returned.
int RunAutoplaySession();

} // namespace Tovo
