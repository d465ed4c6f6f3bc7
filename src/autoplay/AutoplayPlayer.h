#pragma once

#include "autoplay/BonusSolver.h"
#include "autoplay/InputPoster.h"
#include "autoplay/ScreenView.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Tovo {

class CGame;
class CGameBonus;
class GameApp;
class LevelScreen;
class sObj;

// Plays the game from the splash to the win screen through the main window's
// input queue, as a person would: it looks at the screen in front, waits for
// fades, and moves the mouse, presses and releases buttons or types keys.
//
// The session: click the splash's button, type a name into the name dialog,
// open and close the main menu's dialogs (options, credits, players, exit ->
// No), start the map, choose the furthest open level by its buttons, play
// every level in order (the level's game menu and goal dialog opened once, a
// hint used once, the second hidden-object level lost once by miss-clicks
// and replayed from the defeat menu, the bonus games solved), and at the win
// screen go back to the main menu and quit through the exit dialog.
//
// Started with a level ("-level"), the session plays that level alone (menu,
// goal dialog and hint included) and quits at the map that follows its win.
//
// A watchdog ends the session when nothing moves forward for a number of
// simulated seconds and names the screen and its state.
class AutoplayPlayer {
public:
    struct Options {
        // Where a PNG of every screen and dialog goes; empty for none.
        std::filesystem::path shotsFolder;
        // Simulated seconds without progress before the session gives up.
        int watchdogSeconds = 120;
        std::string playerName = "Autoplay";
        // The level the game was started with ("-level"); the session then
        // plays that level only and ends once the map shows after its win.
        std::string startLevel;
    };

    AutoplayPlayer(GameApp& app, Options options);

    // One step per game update (100 per simulated second), after the
    // widgets were updated.
    void AfterUpdate();

    // Whether the session plays one level only (Options::startLevel).
    bool PlaysOneLevel() const { return !options_.startLevel.empty(); }
    // 0 once the game was won and quit through the exit dialog (one level:
    // once the map showed after its win); 2 when the session got stuck or
    // went wrong; 1 when the game ended otherwise.
    int ExitCode() const;
    // Why the session did not succeed (empty on success).
    std::string Failure() const;
    // Whether a screenshot is coming soon, so that every frame should be
    // drawn: the view in front has settled and has not been shot yet, or a
    // delayed shot is due.
    bool WantsFrame() const {
        return !options_.shotsFolder.empty() &&
               ((settledFor_ > 0 && viewName_ != lastShotName_) || delayedShotAt_ >= 0);
    }

private:
    struct TimedInput {
        int waitBefore = 0;
        std::function<void()> post;
    };

    // ---- Input ------------------------------------------------------------
    void Click(Point at, bool rightButton = false, int settleAfter = kSettleAfterClick);
    // Clicks the centre of an object; false when it is absent or hidden.
    bool ClickObject(const sObj* object);
    // A named object of the dialog or screen in front; any visible button of
    // the dialog when the name is absent and `anyButton` is set.
    bool ClickNamed(const ScreenView& view, const std::string& name, bool anyButton = false);
    void TypeLine(const std::string& text);
    void RunPendingInput();

    // ---- Per screen ----------------------------------------------------------
    void Decide(const ScreenView& view);
    void HandleDialog(const ScreenView& view);
    void HandleLoading(const ScreenView& view);
    void HandleMainMenu(const ScreenView& view);
    void HandleMap(const ScreenView& view);
    void HandleLevel(const ScreenView& view, CGame& game);
    void HandleBonus(const ScreenView& view, CGameBonus& bonus);
    void HandleWin(const ScreenView& view);
    bool ClickPanel(LevelScreen& level, const std::string& name);

    // ---- Bookkeeping ---------------------------------------------------------
    void EnterLevel(const std::string& levelName, bool hiddenObjectLevel);
    std::string ProgressSignature(const ScreenView& view) const;
    void WatchProgress(const ScreenView& view);
    void TakeShot(const std::string& name);
    void Fail(const std::string& message);
    double SimulatedSeconds() const { return double(updates_) / 100.0; }

    static constexpr int kSettleAfterClick = 20;
    // Updates a settled view is left alone before it is acted on (and shot),
    // so that it has been drawn.
    static constexpr int kSettleUpdates = 8;

    GameApp& app_;
    Options options_;
    InputPoster input_;
    BonusSolver solver_;

    std::deque<TimedInput> pending_;
    int waitLeft_ = 0;
    int cooldown_ = 0;
    int64_t updates_ = 0;

    std::string viewName_;
    int settledFor_ = 0;
    std::string lastShotName_;
    int shotNumber_ = 0;
    // A shot asked for at a later update (the hint's sparkle).
    std::string delayedShot_;
    int64_t delayedShotAt_ = -1;

    std::string signature_;
    int64_t lastProgress_ = 0;

    // Dialogs handled so far, by scene name.
    std::set<std::string> dialogsSeen_;
    // Hidden-object levels in the order first played.
    std::vector<std::string> hiddenLevels_;
    std::string levelName_;
    const void* levelWidget_ = nullptr;
    bool purposeAsked_ = false;
    bool purposeSeen_ = false;
    bool hintUsed_ = false;
    const void* hintTarget_ = nullptr;
    bool losing_ = false;
    bool lostOnPurpose_ = false;
    int misses_ = 0;
    const void* mapWidget_ = nullptr;
    bool levelChosen_ = false;
    int64_t winSeenAt_ = -1;
    bool gameWon_ = false;
    // The one level of the session was won (PlaysOneLevel).
    bool levelWon_ = false;
    bool quitting_ = false;
    bool quitConfirmed_ = false;
    bool failed_ = false;
    std::string failure_;
};

} // namespace Tovo
