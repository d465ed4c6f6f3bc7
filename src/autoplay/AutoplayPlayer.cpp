/*
 * Plays the game unattended by posting mouse and keyboard input the way a person would, one
 * decision at a time. AfterUpdate runs once per game update: it reads the screen in front, feeds
 * the watchdog, and sends any queued timed input. Only when the queue is empty, the view has
 * stayed settled and the cooldown has run out does Decide pick a handler for the dialog or screen.
 * Click and TypeLine fill the queue and set the cooldown, so the game can react before the next
 * decision. Flags and cached widget addresses carry the session across screens, and ExitCode and
 * Failure read them at the end.
 */
#include "autoplay/AutoplayPlayer.h"

#include "app/GameApp.h"
#include "autoplay/LevelFinder.h"
#include "gameplay/CGame.h"
#include "gameplay/CGameBonus.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/PlayerFiles.h"
#include "gameplay/sObjGameSprite.h"
#include "graphics/SoftwareDisplay.h"
#include "platform/Cp1251.h"
#include "platform/VirtualKeys.h"
#include "scene/CBaseDialog.h"
#include "scene/sObjButton.h"
#include "scene/sObjEditBox.h"
#include "screens/CLoadingMenuGame.h"
#include "screens/CMapMenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

namespace Tovo {

namespace {

// Dialog ids of the game (see the screens that open them).
constexpr int kExitDialog = 100;
constexpr int kPlayerDialog = 101;
// Some ids come from LevelScreen's constants, so they follow whatever that class defines.
constexpr int kOptionsDialog = LevelScreen::kOptionsDialogId;
constexpr int kNameDialog = 104;
constexpr int kDeleteDialog = 105;
constexpr int kGoalDialog = LevelScreen::kGoalDialogId;
constexpr int kLevelMenuDialog = LevelScreen::kGameMenuDialogId;
constexpr int kCreditsDialog = 109;

// The main menu's buttons and the dialogs they open, visited in this order.
struct MenuVisit {
    const char* button;
    const char* dialog;
};
// HandleMainMenu clicks the first entry whose dialog scene name is not yet in dialogsSeen_. An
// entry whose button cannot be pressed is skipped, so the tour moves on instead of stalling.
constexpr MenuVisit kMenuTour[] = {
    {"btnOptions", "dlgOptions"},
    {"btnCredits", "dlgCredits"},
    {"btnWelcome", "dlgPlayer"},
    {"btnExit", "dlgExit"},
};

// The centre is truncated to whole pixels, so a centre at (10.7, 4.2) is clicked at (10, 4).
Point Centre(const sObj& object) {
    float cx = 0.0f;
    float cy = 0.0f;
    QuadCentre(object.quad, cx, cy);
    return Point(int(cx), int(cy));
}

// The null check comes before any dereference, and dynamic_cast of a null pointer is null. Any
// visible object counts as pressable, but a button also must not be Disabled.
bool Pressable(const sObj* object) {
    const auto* button = dynamic_cast<const sObjButton*>(object);
    return object != nullptr && object->visible &&
           (button == nullptr || button->state != sObjButton::Disabled);
}

// The virtual key a character is typed with (letters by their capital).
int KeyOf(char ch) {
    // The cast keeps CP1251 bytes above 127 from reaching isalpha and toupper as negative values,
    // which is undefined. For example, 'a' gives 65, and '2' stays 50.
    const unsigned char c = static_cast<unsigned char>(ch);
    return std::isalpha(c) ? std::toupper(c) : c;
}

} // namespace

AutoplayPlayer::AutoplayPlayer(GameApp& app, Options options)
    : app_(app), options_(std::move(options)), input_(app) {
    // Directory errors go into ec and are dropped rather than thrown, so a missing folder never
    // stops the session.
    if (!options_.shotsFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options_.shotsFolder, ec);
    }
}

// ---- Input ---------------------------------------------------------------------------

void AutoplayPlayer::Click(Point at, bool rightButton, int settleAfter) {
    // The waits are counted from the previous record. The pointer moves, the press follows 4
    // updates later, and the release 5 updates after that. The cooldown only starts counting once
    // the queue has drained.
    const auto button = rightButton ? InputPoster::Button::Right : InputPoster::Button::Left;
    // The pointer arrives, rests a moment, then the button goes down and up.
    pending_.push_back({0, [this, at] { input_.MoveTo(at); }});
    pending_.push_back({4, [this, at, button] { input_.Press(at, button); }});
    pending_.push_back({5, [this, at, button] { input_.Release(at, button); }});
    cooldown_ = settleAfter;
}

bool AutoplayPlayer::ClickObject(const sObj* object) {
    if (!Pressable(object)) {
        return false;
    }
    Click(Centre(*object));
    return true;
}

// The name is tried first. The fallback walks the dialog's scene in order and clicks the first
// button that is visible and not Disabled.
bool AutoplayPlayer::ClickNamed(const ScreenView& view, const std::string& name, bool anyButton) {
    if (ClickObject(view.Find(name))) {
        return true;
    }
    if (anyButton && view.dialog != nullptr) {
        for (const auto& object : view.dialog->scene) {
            if (dynamic_cast<const sObjButton*>(object.get()) != nullptr &&
                ClickObject(object.get())) {
                return true;
            }
        }
    }
    return false;
}

// Each character goes as key down, the character itself in the same update, then key up 2 updates
// later, with 3 updates between characters. The line ends with Enter. Letters are typed by their
// capital key but sent as the original character.
void AutoplayPlayer::TypeLine(const std::string& text) {
    for (const char ch : text) {
        const int key = KeyOf(ch);
        pending_.push_back({3, [this, key] { input_.KeyDown(key); }});
        pending_.push_back({0, [this, ch] { input_.Character(ch); }});
        pending_.push_back({2, [this, key] { input_.KeyUp(key); }});
    }
    pending_.push_back({3, [this] { input_.KeyDown(VK_RETURN); }});
    pending_.push_back({0, [this] { input_.Character('\r'); }});
    pending_.push_back({2, [this] { input_.KeyUp(VK_RETURN); }});
    cooldown_ = kSettleAfterClick;
}

// Must only be called with pending_ non-empty, as AfterUpdate does. Once the queue has emptied,
// waitLeft_ is 0, so the first record of a new batch goes out on the first call whatever its
// waitBefore.
void AutoplayPlayer::RunPendingInput() {
    if (waitLeft_ > 0) {
        --waitLeft_;
        return;
    }
    // Records due at the same update go out together.
    do {
        TimedInput next = std::move(pending_.front());
        pending_.pop_front();
        next.post();
    } while (!pending_.empty() && pending_.front().waitBefore == 0);
    if (!pending_.empty()) {
        // The current update counts as one of the waits: a record with waitBefore 4 goes out after
        // 3 skipped calls, on the 4th.
        waitLeft_ = pending_.front().waitBefore - 1;
    }
}

// ---- The step ------------------------------------------------------------------------

void AutoplayPlayer::AfterUpdate() {
    // The count advances even after a failure or quit request, so SimulatedSeconds keeps pace with
    // the game at 100 updates per second.
    ++updates_;
    if (failed_ || app_.quitRequested) {
        return;
    }
    const ScreenView view = ReadScreen(app_);
    // The solver observes on every update, even while input is queued or the view is moving, so a
    // card face shown only briefly is still remembered.
    if (CGameBonus* bonus = view.Bonus()) {
        solver_.Observe(bonus->Board());
    }
    if ((view.Level() != nullptr && view.Level()->won) ||
        (view.Bonus() != nullptr && view.Bonus()->won)) {
        levelWon_ = true;
    }
    // A level or map made later may reuse the address of one deleted now:
    // the session would take it for the one it already acted on, and go on
    // differently depending on where the memory happened to be given.
    if (view.screen != ScreenView::Screen::Level && view.screen != ScreenView::Screen::Bonus) {
        levelWidget_ = nullptr;
    }
    if (view.screen != ScreenView::Screen::Map) {
        mapWidget_ = nullptr;
    }
    // The watchdog runs before the queue and settle checks, so a session whose queue never drains
    // or whose view never settles still fails.
    WatchProgress(view);
    if (failed_) {
        return;
    }
    // A delayed shot fires at the first update at or after its mark, whether or not the view has
    // settled.
    if (delayedShotAt_ >= 0 && updates_ >= delayedShotAt_) {
        TakeShot(delayedShot_);
        delayedShotAt_ = -1;
    }

    const std::string name = view.Name();
    if (name != viewName_) {
        std::fprintf(stderr, "autoplay: %8.2f s  %s\n", SimulatedSeconds(), name.c_str());
        viewName_ = name;
        settledFor_ = 0;
    }
    // Queued input always drains before anything new is decided, since Decide is only reached with
    // pending_ empty.
    if (!pending_.empty()) {
        RunPendingInput();
        return;
    }
    if (quitConfirmed_) {
        // Nothing more to do but wait for the quit.
        return;
    }
    if (!view.settled) {
        settledFor_ = 0;
        return;
    }
    // cooldown_ only counts down on updates where the queue is empty and the view has been settled
    // for kSettleUpdates updates. A view that stops being settled pauses it.
    if (++settledFor_ < kSettleUpdates) {
        return;
    }
    // Only the last shot name is kept, so a view is shot again when it returns after another view
    // was shot, as in A, B, A.
    if (name != lastShotName_) {
        lastShotName_ = name;
        TakeShot(name);
    }
    if (cooldown_ > 0) {
        --cooldown_;
        return;
    }
    Decide(view);
}

void AutoplayPlayer::Decide(const ScreenView& view) {
    // An open dialog always takes precedence over the screen beneath it.
    if (view.dialog != nullptr) {
        HandleDialog(view);
        return;
    }
    switch (view.screen) {
    case ScreenView::Screen::Loading:
        HandleLoading(view);
        break;
    case ScreenView::Screen::MainMenu:
        HandleMainMenu(view);
        break;
    case ScreenView::Screen::Map:
        HandleMap(view);
        break;
    case ScreenView::Screen::Level:
        HandleLevel(view, *view.Level());
        break;
    case ScreenView::Screen::Bonus:
        HandleBonus(view, *view.Bonus());
        break;
    case ScreenView::Screen::Win:
        HandleWin(view);
        break;
    case ScreenView::Screen::None:
        break;
    }
}

// ---- Dialogs -------------------------------------------------------------------------

void AutoplayPlayer::HandleDialog(const ScreenView& view) {
    const CBaseDialog& dialog = *view.dialog;
    const std::string name = DialogSceneName(dialog, view.screenWidget);
    dialogsSeen_.insert(name);
    // Every dialog seen is recorded by scene name before it is handled, which is how the menu tour
    // and the level's one-time game menu know they are done.
    switch (dialog.dialogId) {
    case kNameDialog: {
        auto* edit = dynamic_cast<sObjEditBox*>(dialog.Find("editBox"));
        // An empty box gets the name; a name already taken gets a digit more.
        TypeLine(edit == nullptr || edit->text.empty() ? options_.playerName : std::string("2"));
        return;
    }
    case kExitDialog:
        // quitting_ is set only by HandleMainMenu after the game was won. quitConfirmed_ is set
        // only when the Yes click was actually queued.
        if (quitting_) {
            if (ClickNamed(view, "btnYes")) {
                quitConfirmed_ = true;
            }
        } else {
            ClickNamed(view, "btnNo", true);
        }
        return;
    case kDeleteDialog:
        ClickNamed(view, "btnNo", true);
        return;
    case kCreditsDialog:
        // Any click closes the credits; a button, when the dialog has one,
        // is where a player would click.
        if (!ClickNamed(view, "btnOk", true)) {
            Click(Point(app_.width / 2, app_.height / 2));
        }
        return;
    case kGoalDialog:
        // A goal dialog the game opens by itself, before HandleLevel asked for one, does not count
        // as the goal dialog visit.
        if (purposeAsked_) {
            purposeSeen_ = true;
        }
        ClickNamed(view, "btnOk", true);
        return;
    case kLevelMenuDialog: {
        const auto* level = dynamic_cast<const LevelScreen*>(view.screenWidget);
        if (level != nullptr && level->lost) {
            if (!losing_) {
                Fail(viewName_ + ": the level was lost without meaning to (" +
                     std::to_string(view.Level() ? view.Level()->objectsToFind.size() : 0) +
                     " objects left)");
                return;
            }
            // Clearing levelWidget_ makes the next HandleLevel call EnterLevel again. The replayed
            // level is already in hiddenLevels_ and lostOnPurpose_ is now set, so losing_ stays
            // false and the replay is played to win.
            losing_ = false;
            lostOnPurpose_ = true;
            // The level is made again, possibly at the same address.
            levelWidget_ = nullptr;
            // The defeat menu's replay button is looked up by its scene name, which is stored in
            // CP1251.
            ClickNamed(view, Utf8ToCp1251("кнПереигр"));
        } else {
            ClickNamed(view, "continue", true);
        }
        return;
    }
    case kPlayerDialog:
    case kOptionsDialog:
    default:
        ClickNamed(view, "btnOk", true);
        return;
    }
}

// ---- Screens -------------------------------------------------------------------------

void AutoplayPlayer::HandleLoading(const ScreenView& view) {
    if (PlaysOneLevel()) {
        // The game opens the level by itself after loading.
        return;
    }
    const auto* loading = dynamic_cast<const CLoadingMenuGame*>(view.screenWidget);
    // The splash button is only clicked after the splashes have finished; until then the step
    // waits.
    if (loading != nullptr && loading->splashesDone) {
        ClickObject(loading->clickHere);
    }
}

void AutoplayPlayer::HandleMainMenu(const ScreenView& view) {
    if (PlaysOneLevel()) {
        Fail("the main menu showed instead of level " + options_.startLevel);
        return;
    }
    // With no player on file the game opens the name dialog itself, so the step just waits for it.
    if (Players().Count() == 0) {
        // The menu asks for a name by itself.
        return;
    }
    if (gameWon_) {
        quitting_ = true;
        ClickNamed(view, "btnExit");
        return;
    }
    // The tour comes before Start, so the map is only entered once every tour dialog has been seen
    // or its button could not be pressed.
    for (const MenuVisit& visit : kMenuTour) {
        if (dialogsSeen_.count(visit.dialog) == 0 && ClickNamed(view, visit.button)) {
            return;
        }
    }
    ClickNamed(view, "btnStart");
}

void AutoplayPlayer::HandleMap(const ScreenView& view) {
    const auto* map = dynamic_cast<const CMapMenu*>(view.screenWidget);
    const PlayerRecord* player = CurrentPlayer();
    if (map == nullptr || player == nullptr || !map->introDone) {
        return;
    }
    if (PlaysOneLevel()) {
        if (!levelWon_) {
            Fail("the map showed before level " + options_.startLevel + " was won");
            return;
        }
        // The level was won and the map has settled (a counted win would
        // have been kept by now): done.
        gameWon_ = true;
        // quitConfirmed_ is set together with gameWon_, so ExitCode returns 0 without going
        // through the exit dialog.
        quitConfirmed_ = true;
        app_.RequestQuit();
        return;
    }
    // A new map widget means a fresh visit, so the level button must be clicked again even if the
    // player's episode already matches.
    if (map != mapWidget_) {
        mapWidget_ = map;
        levelChosen_ = false;
    }
    if (map->gameComplete) {
        ClickNamed(view, "btnContinue");
        return;
    }
    // The furthest open level: its chapter first, then its level button.
    if (player->article != player->maxArticle) {
        ClickNamed(view, player->article < player->maxArticle ? "btnRight" : "btnLeft");
        return;
    }
    if (!levelChosen_ || player->episode != player->maxEpisode) {
        levelChosen_ = true;
        // maxEpisode counts from 0 and the buttons count from 1, so maxEpisode 2 clicks "btnLev3".
        ClickNamed(view, "btnLev" + std::to_string(player->maxEpisode + 1));
        return;
    }
    ClickNamed(view, "btnContinue");
}

bool AutoplayPlayer::ClickPanel(LevelScreen& level, const std::string& name) {
    return ClickObject(FindObject(level.panel, name));
}

void AutoplayPlayer::EnterLevel(const std::string& levelName, bool hiddenObjectLevel) {
    // In one-level mode, any other level starting ends the session.
    if (PlaysOneLevel() && levelName != options_.startLevel) {
        Fail("the game started " + levelName + " instead of " + options_.startLevel);
        return;
    }
    levelName_ = levelName;
    // The solver's card memory and the miss counter belong to one level, so both restart with
    // every level or bonus game entered.
    solver_.Reset();
    misses_ = 0;
    if (!hiddenObjectLevel) {
        return;
    }
    // Hidden-object levels are listed once each, in the order first entered.
    if (std::find(hiddenLevels_.begin(), hiddenLevels_.end(), levelName) == hiddenLevels_.end()) {
        hiddenLevels_.push_back(levelName);
    }
    // The second hidden-object level is lost once on purpose.
    losing_ = !lostOnPurpose_ && hiddenLevels_.size() == 2 && hiddenLevels_[1] == levelName;
}

void AutoplayPlayer::HandleLevel(const ScreenView& view, CGame& game) {
    // Identity is the widget's address. The cached address is cleared whenever the screen leaves,
    // so a later level placed at the same address is still seen as new.
    if (&game != levelWidget_) {
        levelWidget_ = &game;
        EnterLevel(view.Name(), true);
    }
    if (!game.AcceptsPlay()) {
        return;
    }
    // The level's game menu and goal dialog, once in the session.
    if (dialogsSeen_.count("dlgGameMenu") == 0) {
        ClickPanel(game, "btnMenu");
        return;
    }
    if (!purposeSeen_) {
        purposeAsked_ = true;
        ClickPanel(game, "btnPurpose");
        return;
    }
    if (losing_) {
        // Each miss asks LevelFinder for a different point by a growing index. When it gives none,
        // nothing is clicked and the clock runs down.
        if (const auto miss = LevelFinder::MissPoint(game, misses_++)) {
            Click(*miss, false, 6);
        }
        return;
    }
    const auto* hint = game.hintButton;
    if (!hintUsed_ && hint != nullptr && hint->visible && hint->state != sObjButton::Disabled &&
        !game.objectsToFind.empty()) {
        // The hint sparkles over the first object still shown; that one is
        // found next.
        for (const sObjGameSprite* entry : game.objectsToFind) {
            if (entry->visible) {
                hintTarget_ = entry;
                break;
            }
        }
        if (ClickPanel(game, "btnHint")) {
            std::fprintf(stderr, "autoplay: %8.2f s  hint used in %s\n", SimulatedSeconds(),
                         viewName_.c_str());
            hintUsed_ = true;
            delayedShot_ = viewName_ + "-hint";
            // The hint's shot is taken 40 updates later, 0.4 simulated seconds, once the sparkle
            // shows.
            delayedShotAt_ = updates_ + 40;
        }
        return;
    }
    const sObjGameSprite* target = nullptr;
    // The remembered target is used only if it is still among the objects to find. It is cleared
    // either way, so it steers only one decision.
    for (const sObjGameSprite* entry : game.objectsToFind) {
        if (entry == hintTarget_) {
            target = entry;
        }
    }
    hintTarget_ = nullptr;
    std::optional<Point> at =
        target != nullptr ? LevelFinder::PointOn(game, *target) : std::nullopt;
    // When the hinted object is gone or has no clickable point, the finder's next target is used
    // instead.
    if (!at) {
        target = LevelFinder::NextTarget(game);
        at = target != nullptr ? LevelFinder::PointOn(game, *target) : std::nullopt;
    }
    if (at) {
        Click(*at, false, 12);
    }
}

void AutoplayPlayer::HandleBonus(const ScreenView& view, CGameBonus& bonus) {
    if (&bonus != levelWidget_) {
        levelWidget_ = &bonus;
        EnterLevel(view.Name(), false);
    }
    if (!bonus.AcceptsPlay()) {
        return;
    }
    // Next gives no move while the board is animating, so this step waits until the board is idle.
    if (const auto move = solver_.Next(bonus.Board())) {
        Click(move->at, move->rightButton, 6);
    }
}

void AutoplayPlayer::HandleWin(const ScreenView& view) {
    // The first update the win screen is seen marks the start of the 2-second pause, counted as
    // 200 updates.
    if (winSeenAt_ < 0) {
        winSeenAt_ = updates_;
    }
    // A moment to watch the closing screen, then back to the menu to quit.
    if (updates_ - winSeenAt_ < 200) {
        return;
    }
    if (!lostOnPurpose_) {
        std::fprintf(stderr,
                     "autoplay: note: fewer than two hidden-object levels, none was lost\n");
    }
    gameWon_ = true;
    ClickNamed(view, "btnMenu");
}

// ---- Watchdog, shots, outcome ------------------------------------------------------------

std::string AutoplayPlayer::ProgressSignature(const ScreenView& view) const {
    // Any change in this string counts as progress and resets the watchdog. It combines the view
    // name, the objects or tiles left, the map position and the number of dialogs seen.
    std::string s = view.Name();
    if (const CGame* game = view.Level()) {
        s += " objects left " + std::to_string(game->objectsToFind.size());
        if (losing_) {
            // Losing on purpose, the clock running down is the progress.
            s += " clock " + std::to_string(int(game->levelClock.remaining) / 10);
        }
        s += game->won ? " won" : "";
        s += game->lost ? " lost" : "";
    } else if (const CGameBonus* bonus = view.Bonus()) {
        const BonusBoard& board = bonus->Board();
        const auto solved = std::count_if(board.tiles.begin(), board.tiles.end(),
                                          [&](const BonusTile& t) { return board.IsSolved(t); });
        s += " solved " + std::to_string(solved) + "/" + std::to_string(board.tiles.size());
        s += " cards left " + std::to_string(board.cardsLeft);
        // Cards the solver has come to know count as progress, so turning unseen cards moves the
        // signature even before any pair is removed.
        s += " cards seen " + std::to_string(solver_.KnownCards());
        s += " selected " + std::to_string(board.selected);
        s += bonus->won ? " won" : "";
        s += bonus->lost ? " lost" : "";
    } else if (const auto* map = dynamic_cast<const CMapMenu*>(view.screenWidget)) {
        const PlayerRecord* player = CurrentPlayer();
        s += map->introDone ? " ready" : " intro";
        if (player != nullptr) {
            s += " at " + std::to_string(player->article) + "/" + std::to_string(player->episode);
        }
    }
    s += " dialogs " + std::to_string(dialogsSeen_.size());
    s += lostOnPurpose_ ? " replayed" : "";
    return s;
}

void AutoplayPlayer::WatchProgress(const ScreenView& view) {
    std::string signature = ProgressSignature(view);
    if (signature != signature_) {
        signature_ = std::move(signature);
        lastProgress_ = updates_;
        return;
    }
    // The limit is in updates: 120 seconds gives 12000, and the session fails on the first update
    // more than 12000 past the last change. The widening to int64_t keeps a large watchdogSeconds
    // from overflowing the product.
    if (updates_ - lastProgress_ > int64_t(options_.watchdogSeconds) * 100) {
        std::string detail;
        if (const CGame* game = view.Level()) {
            // The objects that could not be found, by the names the player sees.
            for (const sObjGameSprite* entry : game->objectsToFind) {
                detail += detail.empty() ? " (left: " : ", ";
                detail +=
                    Cp1251ToUtf8(entry->displayName.empty() ? entry->name : entry->displayName);
            }
            detail += detail.empty() ? "" : ")";
        }
        Fail("no progress for " + std::to_string(options_.watchdogSeconds) +
             " simulated seconds on " + signature_ + detail);
    }
}

void AutoplayPlayer::TakeShot(const std::string& name) {
    if (options_.shotsFolder.empty() || app_.display == nullptr) {
        return;
    }
    char number[16];
    // The counter advances even when saving fails, so the 7th shot is named like 007-Name.png.
    // Numbers beyond 999 just grow wider.
    std::snprintf(number, sizeof number, "%03d-", ++shotNumber_);
    std::string file = number + name + ".png";
    // Slashes in a view name would otherwise be read as subfolders of the shots folder.
    std::replace(file.begin(), file.end(), '/', '_');
    std::string error;
    if (!app_.display->SaveScreenshotPng((options_.shotsFolder / file).string(), &error)) {
        std::fprintf(stderr, "autoplay: shot %s not written: %s\n", file.c_str(), error.c_str());
    }
}

// failed_ makes every later AfterUpdate return at once. The stuck screen is shot before the quit
// is requested.
void AutoplayPlayer::Fail(const std::string& message) {
    failed_ = true;
    failure_ = message;
    std::fprintf(stderr, "autoplay: stuck at %.2f s: %s\n", SimulatedSeconds(), message.c_str());
    TakeShot("stuck");
    app_.RequestQuit();
}

int AutoplayPlayer::ExitCode() const {
    if (failed_) {
        return 2;
    }
    return gameWon_ && quitConfirmed_ ? 0 : 1;
}

std::string AutoplayPlayer::Failure() const {
    if (failed_) {
        return failure_;
    }
    if (gameWon_ && quitConfirmed_) {
        return std::string();
    }
    // A session that neither failed nor finished ended some other way, for example when the game
    // quit by itself; the last view name says where.
    return "the game ended on " + (viewName_.empty() ? std::string("no screen") : viewName_) +
           " before the session reached the win screen and quit";
}

} // namespace Tovo
