/*
 * Implements the level behaviour shared by both level screens. Construction loads the panel and
 * shows the intro banner. ResetLevel and StartLevel arm the countdowns whose callbacks set the
 * time-up and hint states and later leave the level. Tick lets each tick pass through the pause
 * shade, the first goal dialog and the dialog state before it runs the timers and the derived
 * TickPlay. Mouse input goes to the panel objects first and reaches OnLevelPress only when
 * AcceptsPlay holds. Banners share one text image and the singleton MessageBanner; a static buffer
 * of typed characters backs OnChar's keyword check.
 */
#include "gameplay/LevelScreen.h"

#include "app/GameApp.h"
#include "app/ResourceIds.h"
#include "gameplay/ParticleEffect.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/PlayerFiles.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/CFade.h"
#include "scene/MessageBanner.h"
#include "scene/SceneArchive.h"
#include "scene/sObjButton.h"
#include "scene/sObjProgress.h"
#include "screens/CDialogGame.h"
#include "screens/CDialogGameMenu.h"
#include "screens/LevelDialog.h"
#include "screens/ScreenHelpers.h"

#include <algorithm>
#include <cstdio>

namespace Tovo {

uint32_t GameClock = 0;

namespace {

// A function-local static, so the buffer is created on first use and shared by every level screen
// and by the free functions below.
std::string& TypedBuffer() {
    static std::string buffer;
    return buffer;
}

} // namespace

void LevelScreen::DetachDialog(Dialog* dialog) {
    // Only a LevelDialog holds a level pointer to forget; for a null or other dialog dynamic_cast
    // yields null and nothing happens.
    if (auto* levelDialog = dynamic_cast<LevelDialog*>(dialog)) {
        levelDialog->ForgetLevel(this);
    }
}

void LevelScreen::PlaySound(int id) {
    if (gAppBase != nullptr) {
        gAppBase->PlaySoundEffect(id);
    }
}

void AppendTypedChar(char c) {
    TypedBuffer().push_back(c);
}

bool TypedWordEnds(std::string_view word) {
    std::string& buffer = TypedBuffer();
    // With buffer "xxqplam" and word "qplam" the last five characters match, so the buffer is
    // emptied and true returned; the size check comes first so substr never starts before position
    // 0.
    if (buffer.size() < word.size() ||
        std::string_view(buffer).substr(buffer.size() - word.size()) != word) {
        return false;
    }
    buffer.clear();
    return true;
}

void ClearTypedWords() {
    TypedBuffer().clear();
}

LevelScreen::LevelScreen(const std::string& levelName, const std::string& panelName, int shadeMax)
    : CBaseMenu(levelName), pauseShadeMax(shadeMax) {
    // Reset before the derived level starts, so the time taken starts at zero for this level.
    GameClock = 0;
    LoadScene(panelName, panel);
    timeText = dynamic_cast<sObjText*>(FindObject(panel, "txtTimeLeft"));
    timeBar = dynamic_cast<sObjProgress*>(FindObject(panel, "progrTime"));
    hintButton = dynamic_cast<sObjButton*>(FindObject(panel, "btnHint"));
    hintBar = dynamic_cast<sObjProgress*>(FindObject(panel, "progrHint"));
    if (hintBar != nullptr) {
        hintBar->SetValue(1.0f);
    }
    if (!scene.empty()) {
        // The task text is looked up as a text key taken from the first level-scene object's
        // _keyText property.
        taskText = GetText(GetProperty(*scene[0], "_keyText"));
    }

    bannerImage = std::make_unique<MemoryImage>(kBannerWidth, kBannerHeight);
    bannerImage->ZeroPixels();

    char line1[128];
    char line2[128];
    // Article and episode are 0-based and shown plus one: episode index 2 prints the localized
    // word followed by 3.
    std::snprintf(line1, sizeof line1, "%s %d", GetText("article").c_str(), CurrentArticle() + 1);
    std::snprintf(line2, sizeof line2, "%s %d", GetText("episode").c_str(), CurrentEpisode() + 1);
    ShowBigBanner(line1, line2, MessageBanner::FadeOut);
    SpawnEffect("magicrain2", 100.0f, 50.0f);
}

LevelScreen::~LevelScreen() {
    // The shared banner never owns its image; ours dies with the screen.
    MessageBanner& banner = MessageBanner::Instance();
    // The banner is stopped and unhooked only while it still points at this screen's image, which
    // the unique_ptr frees after this destructor.
    if (banner.image == bannerImage.get()) {
        banner.Stop();
        banner.image = nullptr;
    }
    FreeScene(panel);
    // Dialogs outliving the screen (a pause menu still fading out while the
    // screen change removes the level) must not call back into it.
    if (gAppBase != nullptr) {
        DetachDialog(gAppBase->FindDialog(kGoalDialogId));
        DetachDialog(gAppBase->FindDialog(kGameMenuDialogId));
        DetachDialog(gAppBase->FindDialog(kTutorialDialogId));
    }
}

int LevelScreen::CurrentArticle() {
    // While the start level is played, the game's location wins over the player's saved article;
    // otherwise the player record counts, and without one the game again, or 0 when there is no
    // game.
    if (theGame != nullptr && theGame->PlayingStartLevel()) {
        return theGame->currentLocation;
    }
    if (const PlayerRecord* player = CurrentPlayer()) {
        return player->article;
    }
    return theGame != nullptr ? theGame->currentLocation : 0;
}

int LevelScreen::CurrentEpisode() {
    if (theGame != nullptr && theGame->PlayingStartLevel()) {
        return theGame->currentLevel;
    }
    if (const PlayerRecord* player = CurrentPlayer()) {
        return player->episode;
    }
    return theGame != nullptr ? theGame->currentLevel : 0;
}

void LevelScreen::OnAttached(WidgetManager* m) {
    CBaseMenu::OnAttached(m);
    BindSceneObjects(panel, this);
}

// ---- Level start ----------------------------------------------------------

void LevelScreen::ResetLevel() {
    winDelay = CallbackCountdown{};
    winDelay.duration = 3.0f;
    // The countdowns are members of this screen, so the captured `this` outlives every callback
    // they can fire.
    winDelay.callback = [this] { OnWinDelayDone(); };
    loseDelay = CallbackCountdown{};
    loseDelay.duration = 3.0f;
    loseDelay.callback = [this] { OnLoseDelayDone(); };

    // The limit in minutes comes from the first scene object's _iMinut property; with no scene the
    // clock gets zero duration.
    const int minutes = scene.empty() ? 0 : ParseInt(GetProperty(*scene[0], "_iMinut"));
    levelClock = CallbackCountdown{};
    levelClock.duration = float(minutes) * 60.0f;
    levelClock.callback = [this] { OnTimeUp(); };
    hintRecharge = CallbackCountdown{};
    hintRecharge.duration = 60.0f;
    hintRecharge.callback = [this] { OnHintReady(); };

    levelStarted = false;
    appInactive = false;
    won = false;
    lost = false;
    timeUp = false;
    allFound = false;
}

void LevelScreen::StartLevel() {
    levelStarted = true;
    // The 2 s start delay keeps AcceptsPlay false until the derived TickPlay runs it down through
    // TickStartDelay.
    startDelay = Countdown(2.0f, 2.0f, 0.01f);
    levelClock.Restart();
    if (theGame != nullptr) {
        theGame->PlayLocationMusic();
    }
    pauseShade = 0;
    hurryShown = false;
}

bool LevelScreen::AcceptsPlay() const {
    return levelStarted && !won && !lost && !startDelay.Running();
}

// ---- Tick -------------------------------------------------------------------

bool LevelScreen::TickPauseShade() {
    if (appInactive) {
        // The shade moves by 4 per tick: with a maximum of 160 it darkens fully in 40 ticks, and
        // the rest of each such tick is skipped.
        if (pauseShade < pauseShadeMax) {
            pauseShade += 4;
        }
        Invalidate();
        return true;
    }
    if (pauseShade > 0) {
        // Clamped at 0 so the shade stops exactly there and the next call returns false, letting
        // ticks run on.
        pauseShade = pauseShade - 4 < 0 ? 0 : pauseShade - 4;
        Invalidate();
        return true;
    }
    return false;
}

void LevelScreen::Tick() {
    CBaseMenu::Tick();
    if (TickPauseShade()) {
        return;
    }
    for (auto& object : panel) {
        // Panel objects update even while a dialog is pending or open, so the panel keeps
        // animating before play starts.
        object->Update(int(tickCount));
    }
    // The first goal dialog waits for the screen fade to finish; OpenTaskDialog sets DialogClosed
    // at once when its scene is missing, so the level can still start.
    if (dialogState == DialogPending && CFade::IsFinishedNow()) {
        OpenTaskDialog(true);
    }
    // DialogPending and DialogOpen are below DialogClosed, so the timers stand still while any
    // level dialog is pending or open.
    if (appInactive || dialogState < DialogClosed) {
        return;
    }
    TickLevelTimers();
    // The timers keep ticking after a win or loss so the win and lose delays can reach their
    // callbacks; only the level's own play stops.
    if (!levelStarted || won || lost) {
        return;
    }
    TickPlay();
}

bool LevelScreen::RelaxedMode() {
    const PlayerRecord* player = CurrentPlayer();
    return player != nullptr && player->Relaxed();
}

void LevelScreen::TickLevelTimers() {
    // Adds 10 ms on every running tick, relaxed or not; in relaxed mode this is the time the text
    // shows.
    GameClock += 10;
    if (!RelaxedMode()) {
        levelClock.Tick();
    }
    UpdateTimeText();
    hintRecharge.Tick();
    if (hintRecharge.Running() && hintBar != nullptr) {
        // The bar is driven only while the recharge runs, as the inverse of its Left();
        // OnHintReady sets it full at the end.
        hintBar->SetValue(1.0f - hintRecharge.Left());
    }
    winDelay.Tick();
    loseDelay.Tick();
    MessageBanner::Instance().Update(int(tickCount));
    TickParticles();
}

void LevelScreen::CheckHurryBanner() {
    // hurryShown, cleared by StartLevel, makes the banner appear once per level, at or below 60 s
    // left.
    if (!hurryShown && !RelaxedMode() && levelClock.remaining <= 60.0f) {
        hurryShown = true;
        ShowSmallBanner(GetText("last_minut"), GetText("hurry_up"), MessageBanner::FadeOut, 40);
    }
}

void LevelScreen::FinishTick(bool everythingDone) {
    // A win is checked before time-up, so finishing in the tick the clock runs out counts as a
    // win.
    if (everythingDone) {
        won = true;
        winDelay.Restart();
        PlaySound(SOUND_LEVELUP);
        ShowBigBanner(GetText("level_up"), GetText("congra"), MessageBanner::FadeOut);
        SpawnEffect("magicrain3", 100.0f, 50.0f);
        return;
    }
    if (timeUp) {
        lost = true;
        loseDelay.Restart();
        PlaySound(SOUND_DEFEAT);
        ShowBigBanner(GetText("no_time"), GetText("repeat_game"), MessageBanner::Roll);
    }
}

void LevelScreen::WinQuietly() {
    won = true;
    winDelay.Restart();
}

void LevelScreen::UpdateTimeText() {
    // In relaxed mode the clock shows the time taken, and the bar fills up
    // towards the level's time limit.
    const bool relaxed = RelaxedMode();
    // In relaxed mode 125000 ms gives 125 s, shown as "02 : 05"; otherwise the remaining
    // level-clock seconds, truncated to whole seconds.
    const auto seconds = relaxed ? static_cast<unsigned>(GameClock / 1000u)
                                 : static_cast<unsigned>(levelClock.remaining);
    if (timeText != nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2u : %.2u", seconds / 60u, seconds % 60u);
        timeText->text = text;
    }
    if (timeBar != nullptr) {
        const float limit = levelClock.duration;
        // Relaxed with a 5-minute limit and 150000 ms played gives 150 / 300 = 0.5; past the limit
        // the bar stays at 1, and a zero limit shows an empty bar.
        timeBar->SetValue(!relaxed       ? levelClock.Left()
                          : limit > 0.0f ? std::min(1.0f, float(GameClock) / 1000.0f / limit)
                                         : 0.0f);
    }
}

// ---- Timer callbacks ------------------------------------------------------

void LevelScreen::OnTimeUp() {
    timeUp = true;
}

void LevelScreen::OnHintReady() {
    if (hintButton != nullptr) {
        // Back to Normal and fully opaque, undoing BeginHintUse's disabled state and
        // StartHintRecharge's dimming.
        hintButton->state = sObjButton::Normal;
        hintButton->alpha = 255;
    }
    if (hintBar != nullptr) {
        hintBar->SetValue(1.0f);
    }
    PlaySound(SOUND_HINT_FULL);
    if (hintButton != nullptr) {
        SpawnEffect("recolor", hintButton->cx, hintButton->cy);
    }
}

void LevelScreen::OnWinDelayDone() {
    // Moving to DialogOpen stops the timers in Tick while the screen change to the map runs.
    dialogState = DialogOpen;
    RequestScreen(SCREEN_MAP, SCREEN_LEVEL, 1);
}

void LevelScreen::OnLoseDelayDone() {
    dialogState = DialogOpen;
    OpenDefeatMenu();
}

// ---- Hint -----------------------------------------------------------------

void LevelScreen::BeginHintUse() {
    PlaySound(SOUND_HINT_USE);
    if (hintButton != nullptr) {
        hintButton->state = sObjButton::Disabled;
    }
}

void LevelScreen::StartHintRecharge() {
    hintRecharge.Restart();
    if (hintButton != nullptr) {
        // Dimmed to 100 until OnHintReady restores 255 when the recharge ends.
        hintButton->alpha = 100;
    }
}

// ---- Dialogs ----------------------------------------------------------------

void LevelScreen::OpenTaskDialog(bool offerTutorial) {
    // Without its scene the dialog could never be closed and the level would
    // never start; it is then skipped.
    if (!SceneExists("dlgGame")) {
        dialogState = DialogClosed;
        return;
    }
    // Registered under kGoalDialogId, the id the destructor detaches.
    auto* dialog = new CDialogGame("dlgGame", kGoalDialogId, this, this, taskText);
    dialog->offerTutorial = offerTutorial;
    dialog->Show();
}

void LevelScreen::OpenGameMenu() {
    if (!SceneExists("dlgGameMenu")) {
        return;
    }
    (new CDialogGameMenu("dlgGameMenu", kGameMenuDialogId, this, this))->Show();
}

void LevelScreen::OpenDefeatMenu() {
    if (!SceneExists("dlgDefeatMenu")) {
        return;
    }
    (new CDialogGameMenu("dlgDefeatMenu", kGameMenuDialogId, this, this))->Show();
}

// ---- Input ------------------------------------------------------------------

void LevelScreen::OnClick(std::string name) {
    if (name == "btnMenu") {
        PlayClickSound();
        OpenGameMenu();
    } else if (name == "btnHint") {
        UseHint();
    } else if (name == "btnPurpose") {
        // The purpose button reopens the goal dialog without the tutorial offer.
        OpenTaskDialog(false);
    }
}

void LevelScreen::OnChar(char ch) {
    AppendTypedChar(ch);
    // Every character is recorded first; when it completes the keyword the level is won quietly
    // and the character is not passed to the level.
    if (TypedWordEnds("qplam")) {
        WinQuietly();
        return;
    }
    OnTypedChar(ch);
}

void LevelScreen::OnMouseDown(int mx, int my, int code) {
    // The first panel object that takes the press ends the handling, and this runs before the
    // AcceptsPlay guard, so panel buttons work even while play is not accepted.
    if (!panel.empty() && panel[0]->hot != nullptr) {
        for (auto& object : panel) {
            if (object->OnPointerDown(mx, my, code)) {
                return;
            }
        }
    }
    if (!AcceptsPlay()) {
        return;
    }
    CBaseMenu::OnMouseDown(mx, my, code);
    pointerX = float(mx);
    pointerY = float(my);
    OnLevelPress(mx, my, code);
}

void LevelScreen::OnMouseUp(int mx, int my, int code) {
    if (!panel.empty() && panel[0]->hot != nullptr) {
        for (auto& object : panel) {
            if (object->OnPointerUp(mx, my, code)) {
                return;
            }
        }
    }
    // Releases are not gated by AcceptsPlay, so the base menu sees every release that the panel
    // does not take.
    CBaseMenu::OnMouseUp(mx, my, code);
    pointerX = float(mx);
    pointerY = float(my);
}

void LevelScreen::OnMouseMove(int mx, int my) {
    pointerX = float(mx);
    pointerY = float(my);
    CBaseMenu::OnMouseMove(mx, my);
    for (auto& object : panel) {
        object->OnPointerMove(mx, my);
    }
}

void LevelScreen::OnMouseDrag(int mx, int my) {
    pointerX = float(mx);
    pointerY = float(my);
    CBaseMenu::OnMouseDrag(mx, my);
}

// ---- Banners --------------------------------------------------------------

void LevelScreen::RenderBannerText(Font* font, int lineHeight, int secondLineY,
                                   const std::string& line1, const std::string& line2) {
    Graphics g(bannerImage.get());
    // The whole image is erased first so the text of an earlier banner does not show through.
    g.EraseArea(0, 0, kBannerWidth, kBannerHeight);
    g.SetCurrentFont(font);
    g.SetCurrentColorARGB(255, 255, 255, 255);
    if (font != nullptr) {
        g.PutTextWrapped(Rect(0, 0, kBannerWidth, lineHeight), line1, 32, 0);
        if (!line2.empty()) {
            g.PutTextWrapped(Rect(0, secondLineY, kBannerWidth, lineHeight), line2, 32, 0);
        }
    }
    bannerImage->MarkPixelsChanged();
}

void LevelScreen::ShowBigBanner(const std::string& line1, const std::string& line2, int afterMode) {
    // Both lines are 65 px tall and the second starts at 65, filling the 130 px image.
    RenderBannerText(FONT_STAGE, 65, 65, line1, line2);
    MessageBanner::Instance().Start(afterMode, 40, 6.05f, 40.0f, bannerImage.get(), 0.0f, 235.0f,
                                    1.0f, 30.0f);
}

void LevelScreen::ShowSmallBanner(const std::string& line1, const std::string& line2, int afterMode,
                                  int y) {
    // The font height serves as line height, and the second line starts 2 px below it; with no
    // font nothing is drawn.
    const int h = FONT_GENERAL != nullptr ? FONT_GENERAL->Height() : 0;
    RenderBannerText(FONT_GENERAL, h, h + 2, line1, line2);
    MessageBanner::Instance().Start(afterMode, 40, 6.05f, 40.0f, bannerImage.get(), 0.0f, float(y),
                                    3.0f, 30.0f);
}

// ---- Painting -------------------------------------------------------------

void LevelScreen::BeginScreen3D(Graphics& g) {
    int w = 0, h = 0;
    ScreenSize(*this, w, h);
    Matrix4 world, projection, view;
    ScreenMatrices(w, h, world, projection, view);
    g.SetTintImages(true);
    g.Begin3D(world, projection, view);
}

void LevelScreen::DrawPanel(Graphics& g) {
    for (auto& object : panel) {
        object->Draw(g);
    }
}

void LevelScreen::PaintBanner(Graphics& g) {
    int w = 0, h = 0;
    ScreenSize(*this, w, h);
    // With a game the shared camera is used, otherwise a perspective camera built for the current
    // screen size.
    g.Begin3D(theGame != nullptr ? sharedCamera : Matrices3D::PerspectiveCamera(w, h));
    MessageBanner::Instance().Draw(g);
    g.End3D();
}

void LevelScreen::PaintParticles(Graphics& g) {
    TheParticleSystem().Draw(g);
}

void LevelScreen::SpawnEffect(std::string_view name, float x, float y) {
    if (const ParticleEffect* effect = GameEffectByName(name)) {
        effect->Spawn(Vec2(x, y));
    }
}

void LevelScreen::TickParticles() {
    TheParticleSystem().Tick();
}

void LevelScreen::RequestPauseOverlay() {
    // The overlay is requested while the app is inactive and also while the shade is still fading
    // back to 0.
    if (appInactive || pauseShade != 0) {
        RequestOverlay(0);
    }
}

void LevelScreen::PaintOverlay(Graphics& g) {
    int w = 0, h = 0;
    ScreenSize(*this, w, h);
    // Clamped to 0..255 because it becomes the alpha byte of the fill colour.
    const int shade = pauseShade < 0 ? 0 : (pauseShade > 255 ? 255 : pauseShade);
    g.SetCurrentColorARGB(uint8_t(shade), 0, 0, 0);
    g.FillArea(0, 0, w, h);
    if (FONT_GENERAL == nullptr) {
        return;
    }
    // Text alpha is twice the shade, capped at 255: shade 100 gives 200 and 160 gives 255, so
    // "PAUSE" is fully visible before the shade is fully dark.
    const int textAlpha = 2 * shade > 255 ? 255 : 2 * shade;
    g.SetCurrentFont(FONT_GENERAL);
    g.SetCurrentColorARGB(uint8_t(textAlpha), 255, 255, 255);
    const std::string text = "PAUSE";
    // Centred horizontally by the measured text width; h / 2 is passed as the vertical position.
    g.PutText(text, (w - FONT_GENERAL->TextWidth(text)) / 2, h / 2);
}

} // namespace Tovo
