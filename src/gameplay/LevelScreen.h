#pragma once

#include "gameplay/Countdown.h"
#include "scene/CBaseMenu.h"
#include "screens/DialogIds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Tovo {

class Dialog;
class Graphics;
class MemoryImage;
class sObjButton;
class sObjProgress;
class sObjText;

// Milliseconds of play in the current level: +10 per running tick (+90 more
// per tick while a misclick penalty runs). Reset by each level screen's
// constructor; read by the map screen to record best times.
extern uint32_t GameClock;

// The typed-word detector shared by the level screens: one buffer that grows
// by one character per typed character.
void AppendTypedChar(char c);
// True when the buffer ends with `word` (byte for byte); the whole buffer is
// then emptied. Otherwise false and the buffer is unchanged.
bool TypedWordEnds(std::string_view word);
// Empties the buffer (tests).
void ClearTypedWords();

// What both level screens (the hidden-object level and the bonus level)
// share: the top panel scene, the level clock and its time text, the hint
// button and its recharge, the start delay, the banners, the pause shade and
// "PAUSE" overlay, the dialog state with the goal, pause and defeat dialogs,
// and the win and lose delays with their screen changes.
//
// How a derived level uses it:
// - Its constructor passes the level scene and the panel scene
//   ("mnTopGame" / "mnTopGameBonus") to this constructor, which loads both,
//   finds the shared panel objects, creates the banner text image, shows the
//   intro banner ("article"/"episode" lines) and spawns "magicrain2".
//   `GameClock` is reset here.
// - Its BeginLevel() calls ResetLevel() first (timers, flags, CurrentGame /
//   CurrentBonus are the derived class's), sets up its own game, then calls
//   StartLevel() (started flag, start delay, level clock, music).
// - Tick() runs the shared steps (scene tick, pause shade, panel update, the
//   first goal dialog, then, while running, GameClock, level clock, time
//   text, hint recharge, win/lose delays, banner and particles) and then calls
//   TickPlay() once per tick while the level is started and neither won nor
//   lost. TickPlay() does the level's own work and usually ends with
//   TickStartDelay() (at its start), CheckHurryBanner(), and FinishTick(done).
// - OnMouseDown() offers the press to the panel, applies the guards (started,
//   not won, not lost, start delay over), runs CBaseMenu's press handling,
//   stores the pointer and then calls OnLevelPress(x, y, clicks) (any clicks
//   value: > 0 left, < 0 right).
// - OnClick handles "btnMenu", "btnHint" (calls UseHint()) and "btnPurpose".
// - OnChar handles "qplam" and then calls OnTypedChar(c) for the level's own
//   keywords.
// - Paint() is the derived class's; it uses BeginScreen3D, DrawPanel,
//   PaintBanner, PaintParticles and RequestPauseOverlay. PaintOverlay (shade
//   and "PAUSE") is shared.
//
// The level's dialogs (goal, tutorial hint, level menu) derive from
// LevelDialog, which sets `dialogState` through SetDialogState.
class LevelScreen : public CBaseMenu {
public:
    // 0: the goal dialog has not been shown yet; 1: a dialog is open; 2: running.
    enum DialogState : uint8_t { DialogPending = 0, DialogOpen = 1, DialogClosed = 2 };

    // Registry ids of the level dialogs and of the options dialog.
    static constexpr int kGoalDialogId = DialogId::Goal;
    static constexpr int kGameMenuDialogId = DialogId::GameMenu;
    static constexpr int kOptionsDialogId = DialogId::Options;
    static constexpr int kTutorialDialogId = DialogId::Tutorial;

    static constexpr int kBannerWidth = 800;
    static constexpr int kBannerHeight = 130;

    // Loads the level scene (through CBaseMenu) and the panel scene.
    // `pauseShadeMax` is how dark the pause shade gets (160 or 128).
    LevelScreen(const std::string& levelName, const std::string& panelName, int pauseShadeMax);
    ~LevelScreen() override;

    // Resets and starts the level. The application calls it once, right after
    // construction.
    virtual void BeginLevel() = 0;

    void OnAttached(WidgetManager* m) override;
    void Tick() override;
    void PaintOverlay(Graphics& g) override;
    void OnChar(char ch) override;
    void OnMouseMove(int mx, int my) override;
    void OnMouseDown(int mx, int my, int code) override;
    void OnMouseUp(int mx, int my, int code) override;
    void OnMouseDrag(int mx, int my) override;
    void OnClick(std::string name) override;

    // Timer callbacks.
    virtual void OnTimeUp();
    virtual void OnHintReady();
    // Default: dialog state 1, fade to the map screen with value 1 (won).
    virtual void OnWinDelayDone();
    // Dialog state 1, opens "dlgDefeatMenu".
    virtual void OnLoseDelayDone();

    // Set by the in-game dialogs: 1 at their construction, 2 when they close.
    void SetDialogState(uint8_t state) { dialogState = state; }
    uint8_t DialogStateValue() const { return dialogState; }

    // Dialogs over the level, each owned by the application's dialog registry.
    void OpenTaskDialog(bool offerTutorial);
    void OpenGameMenu();
    void OpenDefeatMenu();

    // Whether clicks count: started, neither won nor lost, start delay over.
    bool AcceptsPlay() const;

    // The current player's location (article) and level (episode), 0-based.
    static int CurrentArticle();
    static int CurrentEpisode();

    // Particle effects by name ("platefly", "recolor", ...); effects that are
    // not loaded are not spawned. TickParticles advances the shared particle
    // system; the application clears it when it takes the level off.
    static void SpawnEffect(std::string_view name, float x, float y);
    static void TickParticles();

    // ---- State shared with the derived levels -------------------------------
    Scene panel;
    sObjText* timeText = nullptr;
    sObjProgress* timeBar = nullptr;
    sObjButton* hintButton = nullptr;
    sObjProgress* hintBar = nullptr;

    std::string taskText;
    CallbackCountdown levelClock;
    CallbackCountdown hintRecharge;
    CallbackCountdown winDelay;
    CallbackCountdown loseDelay;
    Countdown startDelay{2.0f, 0.0f, 0.01f};

    bool levelStarted = false;
    bool allFound = false;
    bool won = false;
    bool timeUp = false;
    bool lost = false;
    bool hurryShown = false;
    uint8_t dialogState = DialogPending;
    int32_t pauseShade = 0;
    int32_t pauseShadeMax = 160;
    float pointerX = 0.0f;
    float pointerY = 0.0f;
    std::unique_ptr<MemoryImage> bannerImage;

protected:
    // Level's own steps of a running tick (started, not won, not lost).
    virtual void TickPlay() = 0;
    // A press on the level (after the guards); clicks > 0 left, < 0 right.
    virtual void OnLevelPress(int x, int y, int clicks) = 0;
    // The hint button was pressed.
    virtual void UseHint() = 0;
    // A typed character after the shared keywords were tried ("qplam").
    virtual void OnTypedChar(char c) { (void)c; }

    // BeginLevel's shared halves: ResetLevel clears timers and flags (the
    // delays, clock and recharge get their durations and callbacks);
    // StartLevel sets started, restarts the start delay, starts the level
    // clock and plays the location's music.
    void ResetLevel();
    void StartLevel();

    // One-shot sound effect through the application.
    static void PlaySound(int id);

    // Steps of TickPlay.
    void TickStartDelay() { startDelay.Tick(); }
    // The current player plays without a clock: the level clock stands
    // still (no hurry banner, no time-up) and the time text shows the time
    // taken.
    static bool RelaxedMode();
    // Shows the hurry banner the first time 60 s or less are left.
    void CheckHurryBanner();
    // Won when `everythingDone` (sound, banner, effect, win delay), else lost
    // when the time is up (sound, banner, lose delay).
    void FinishTick(bool everythingDone);
    // Sets won and starts the win delay without banner or sound.
    void WinQuietly();

    // Hint: sound and disabled button; StartHintRecharge starts the recharge
    // and dims the button.
    void BeginHintUse();
    void StartHintRecharge();

    // Time text "%.2d : %.2d" and time bar from the level clock.
    void UpdateTimeText();

    // Banners: the 800 x 130 text image is rendered once, then shown by the
    // shared MessageBanner. Big: FONT_STAGE at (0, 235), 1 s; small:
    // FONT_GENERAL at (0, y), 3 s.
    void ShowBigBanner(const std::string& line1, const std::string& line2, int afterMode);
    void ShowSmallBanner(const std::string& line1, const std::string& line2, int afterMode, int y);

    // Painting helpers.
    void BeginScreen3D(Graphics& g);
    void DrawPanel(Graphics& g);
    void PaintBanner(Graphics& g);
    void PaintParticles(Graphics& g);
    void RequestPauseOverlay();

private:
    // Forgets this screen in a level dialog that still points at it.
    void DetachDialog(Dialog* dialog);
    void RenderBannerText(Font* font, int lineHeight, int secondLineY, const std::string& line1,
                          const std::string& line2);
    // Pause shade step; true while the level is held by the shade.
    bool TickPauseShade();
    void TickLevelTimers();
};

} // namespace Tovo
