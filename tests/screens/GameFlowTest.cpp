// The game's screens and dialogs driven through the whole application,
// headless and in simulated time, over a data folder made by the test.
#include "GameDataFolder.h"

#include "app/GameApp.h"
#include "audio/MusicInterface.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/PlayerFiles.h"
#include "graphics/MemoryImage.h"
#include "graphics/SoftwareDisplay.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "scene/CFade.h"
#include "scene/MessageBanner.h"
#include "scene/sObjButton.h"
#include "scene/sObjEditBox.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSlideBar.h"
#include "screens/CDialogDelete.h"
#include "screens/CDialogDublicate.h"
#include "screens/CDialogExit.h"
#include "screens/CDialogName.h"
#include "screens/CDialogOptions.h"
#include "screens/CDialogPlayer.h"
#include "screens/CDialogStory.h"
#include "screens/CLoadingMenuGame.h"
#include "screens/CMainMenu.h"
#include "screens/CMapMenu.h"
#include "screens/CMenuWin.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <thread>

namespace Tovo {
namespace {

namespace fs = std::filesystem;
using Tovo::Test::MakeGameDataFolder;

// A music player that keeps which songs sound: started and not yet faded
// out or stopped.
class SongLog : public MusicInterface {
public:
    bool LoadSong(int, const std::string&) override { return true; }
    void PlaySong(int id, int, bool) override { Begin(id); }
    void FadeInSong(int id, int, double, bool) override { Begin(id); }
    void FadeOutSong(int id, bool, double) override { sounding.erase(id); }
    void FadeOutAllSongs(bool, double) override { sounding.clear(); }
    void StopSong(int id) override { sounding.erase(id); }
    void StopAllSongs() override { sounding.clear(); }

    std::set<int> sounding;
    std::map<int, int> starts;

private:
    void Begin(int id) {
        sounding.insert(id);
        ++starts[id];
    }
};

class TestGame : public GameApp {
public:
    TestGame() { SetSettingsStore(std::make_unique<SettingsStore>()); }
    bool SkipDirectoryChange(const std::string&) override { return true; }
    std::unique_ptr<MusicInterface> CreateMusicPlayer(void*) override {
        auto player = std::make_unique<SongLog>();
        songs = player.get();
        return player;
    }
    SongLog* songs = nullptr;
};

class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(Tovo::Test::kTestFace)) {
            GTEST_SKIP() << "DejaVu Sans is not installed";
        }
        saved = fs::current_path();
        folder = fs::path(::testing::TempDir()) /
                 ("tovo_screens_" + std::to_string(std::random_device{}()));
        fs::remove_all(folder);
        const std::string error = MakeGameDataFolder(folder);
        ASSERT_TRUE(error.empty()) << error;
        fs::current_path(folder);
        SetClock(&clock);
    }
    void TearDown() override {
        app.reset();
        SetClock(nullptr);
        if (!saved.empty()) {
            fs::current_path(saved);
            fs::remove_all(folder);
        }
    }

    // A new application on the folder, started up to its loading screen.
    void Start() {
        loadingComplete = 0;
        levelsPerLocation.clear();
        app = std::make_unique<TestGame>();
        ASSERT_TRUE(app->gameDataOpen);
        app->StartUp();
        ASSERT_TRUE(app->initialised);
    }
    // The program ends (writing its files) and starts again.
    void Restart() {
        app.reset();
        Start();
    }

    void Updates(int n) {
        const int target = app->updateCount + n;
        for (int guard = 0; app->updateCount < target && guard < n * 1000; ++guard) {
            bool updated = false;
            app->AdvanceStep(&updated);
        }
    }
    template <class Pred> bool RunUntil(Pred done, int maxUpdates = 3000) {
        for (int i = 0; i < maxUpdates; ++i) {
            if (done()) {
                return true;
            }
            Updates(1);
        }
        return done();
    }
    bool FadeDone() { return app->fade == nullptr || app->fade->IsFinished(); }
    // Waits for a screen change that has been asked for to pass through
    // black and brighten again.
    bool ScreenChanged() {
        return RunUntil([&] { return !FadeDone(); }, 100) && RunUntil([&] { return FadeDone(); });
    }

    template <class T> T* Screen(int type) { return dynamic_cast<T*>(app->GetScreen(type)); }
    template <class T> T* DialogOf(int id) { return dynamic_cast<T*>(app->FindDialog(id)); }

    // Moves the pointer onto an object of a scene and clicks it.
    void Click(const Scene& scene, const std::string& name) {
        sObj* object = FindObject(scene, name);
        ASSERT_NE(object, nullptr) << name;
        float x = 0.0f, y = 0.0f;
        QuadCentre(object->quad, x, y);
        WidgetManager& m = *app->widgetManager;
        m.PointerMoved(int(x), int(y));
        Updates(1);
        m.PointerPressed(int(x), int(y), 1);
        m.PointerReleased(int(x), int(y), 1);
        Updates(1);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            app->widgetManager->CharTyped(c);
        }
    }
    // Lets a dialog fade in, clicks one of its objects and lets it fade out.
    void ClickInDialog(CBaseDialog* dialog, const std::string& name) {
        ASSERT_NE(dialog, nullptr) << name;
        Updates(55);
        Click(dialog->scene, name);
        Updates(55);
    }

    // Start-up through the splashes and the loading screen to the main menu.
    void ToMainMenu() {
        app->StartLoadingThread();
        ASSERT_TRUE(RunUntil([&] { return loadingComplete == 2; }));
        auto* loading = Screen<CLoadingMenuGame>(SCREEN_LOADING);
        ASSERT_NE(loading, nullptr);
        ASSERT_TRUE(RunUntil([&] { return loading->splashesDone && !loading->fadeOut.Running(); }));
        Click(loading->scene, "btnClickHere");
        ASSERT_TRUE(RunUntil([&] { return Screen<CMainMenu>(SCREEN_MAIN_MENU) && FadeDone(); }));
        Updates(2);
    }

    // Creates a player through the name dialog the menu opens by itself.
    void CreateFirstPlayer(const std::string& name) {
        auto* dialog = DialogOf<CDialogName>(104);
        ASSERT_NE(dialog, nullptr);
        Updates(55);
        Type(name + "\r");
        Updates(60);
        ASSERT_EQ(app->FindDialog(104), nullptr);
    }

    void Shot(const std::string& name) {
        const char* dir = std::getenv("TOVO_SCREENS_SHOTS");
        if (dir == nullptr || app->display == nullptr) {
            return;
        }
        Updates(2);
        std::string error;
        app->display->SaveScreenshotPng((fs::path(dir) / (name + ".png")).string(), &error);
    }

    // Makes the test game again with other options (before Start).
    void RemakeGame(const Tovo::Test::TestGameOptions& options) {
        fs::current_path(saved);
        fs::remove_all(folder);
        const std::string error = MakeGameDataFolder(folder, options);
        ASSERT_TRUE(error.empty()) << error;
        fs::current_path(folder);
    }

    // Visible pixels of the map's level title.
    static int TitlePixels(CMapMenu& map) {
        const uint32_t* pixels = map.titleImage->Pixels();
        int n = 0;
        for (int i = 0; i < map.titleWidth * map.titleHeight; ++i) {
            n += (pixels[i] >> 24) != 0 ? 1 : 0;
        }
        return n;
    }

    std::string TextOf(const Scene& scene, const std::string& name) {
        auto* text = dynamic_cast<sObjText*>(FindObject(scene, name));
        return text != nullptr ? text->text : "<none>";
    }

    std::string Welcome() {
        auto* menu = Screen<CMainMenu>(SCREEN_MAIN_MENU);
        auto* text = menu != nullptr ? dynamic_cast<sObjText*>(menu->Find("welcome")) : nullptr;
        return text != nullptr ? text->text : "<none>";
    }

    VirtualClock clock{1000};
    fs::path saved;
    fs::path folder;
    std::unique_ptr<TestGame> app;
};

TEST_F(GameFlowTest, FirstStartAsksForANameAndARestartContinuesWithThePlayer) {
    Start();
    // No profile: full screen, game cursors, music 0.5, sound 0.7.
    EXPECT_TRUE(fullScreenOption);
    EXPECT_TRUE(customCursorsOption);
    EXPECT_DOUBLE_EQ(app->GetMusicLevel(), 0.5);
    EXPECT_NEAR(app->GetSoundLevel(), 0.7, 1e-6);

    app->StartLoadingThread();
    auto* loading = Screen<CLoadingMenuGame>(SCREEN_LOADING);
    ASSERT_NE(loading, nullptr);
    Updates(60);
    Shot("loading_splash");
    ASSERT_TRUE(RunUntil([&] { return loadingComplete == 2; }));
    // How far the bar had got followed the machine's loading; from the end of
    // the loading on it shows the whole bar, the same in every run.
    EXPECT_EQ(loading->loadingBar->GetValue(), 1.0f);
    EXPECT_FALSE(FindObject(loading->scene, "txtLoading")->visible);
    EXPECT_TRUE(FindObject(loading->scene, "btnClickHere")->visible);
    EXPECT_EQ(levelsPerLocation, (std::vector<int>{2, 1}));
    // Before the splashes end the button only clicks.
    if (!loading->splashesDone) {
        Click(loading->scene, "btnClickHere");
        Updates(120);
        EXPECT_EQ(Screen<CMainMenu>(SCREEN_MAIN_MENU), nullptr);
    }
    // Splash 2 for 2 s, to black, splash 1, to black, clear: 7 s in all.
    ASSERT_TRUE(
        RunUntil([&] { return loading->splashesDone && !loading->fadeOut.Running(); }, 800));
    EXPECT_NEAR(loading->loadingBar->target, 1.0f, 1e-6f);
    Shot("loading_done");
    Click(loading->scene, "btnClickHere");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMainMenu>(SCREEN_MAIN_MENU) && FadeDone(); }));
    EXPECT_EQ(app->GetScreen(SCREEN_LOADING), nullptr);

    // No players: the menu asks for a name once its fade-in has ended.
    Updates(2);
    auto* nameDialog = DialogOf<CDialogName>(104);
    ASSERT_NE(nameDialog, nullptr);
    EXPECT_EQ(nameDialog->opener, nullptr);
    EXPECT_EQ(Welcome(), "Welcome,");
    Updates(55);
    Shot("dialog_name");
    // Enter with an empty box does nothing; any button neither.
    Type("\r");
    Click(nameDialog->scene, "btnYes");
    Updates(60);
    ASSERT_EQ(DialogOf<CDialogName>(104), nameDialog);
    Type("Anna\r\r"); // the second Enter comes during the fade-out
    Updates(60);
    EXPECT_EQ(app->FindDialog(104), nullptr);
    EXPECT_EQ(app->FindDialog(106), nullptr);
    ASSERT_EQ(Players().Count(), 1u);
    ASSERT_NE(CurrentPlayer(), nullptr);
    EXPECT_EQ(CurrentPlayer()->Name(), "Anna");
    EXPECT_EQ(Welcome(), "Welcome, Anna");
    Updates(5);
    EXPECT_EQ(app->FindDialog(104), nullptr) << "asked again although a player exists";
    Shot("main_menu");

    Restart();
    ASSERT_NE(CurrentPlayer(), nullptr);
    EXPECT_EQ(CurrentPlayer()->Name(), "Anna");
    ToMainMenu();
    EXPECT_EQ(app->FindDialog(104), nullptr);
    EXPECT_EQ(Welcome(), "Welcome, Anna");
}

// With nothing moving a screen is not drawn again: the loop presents once a
// second. Something that changes (the pointer over a button) is drawn.
TEST_F(GameFlowTest, ScreensAtRestAreNotDrawnAgain) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    WidgetManager& m = *app->widgetManager;
    m.PointerMoved(5, 5);
    Updates(200);
    auto framesDuring = [&](int updates) {
        const int before = app->renderCount;
        Updates(updates);
        return app->renderCount - before;
    };
    EXPECT_LE(framesDuring(300), 4); // three seconds: the once-a-second presents

    // The pointer onto a menu button: it lights up.
    sObj* button = Screen<CMainMenu>(SCREEN_MAIN_MENU)->Find("btnStart");
    ASSERT_NE(button, nullptr);
    float x = 0.0f, y = 0.0f;
    QuadCentre(button->quad, x, y);
    m.PointerMoved(int(x), int(y));
    EXPECT_GE(framesDuring(2), 1);
    Updates(100);
    EXPECT_LE(framesDuring(300), 4);

    Click(Screen<CMainMenu>(SCREEN_MAIN_MENU)->scene, "btnStart");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMapMenu>(SCREEN_MAP) && FadeDone(); }));
    m.PointerMoved(5, 5);
    Updates(600); // the map's own entrance
    EXPECT_LE(framesDuring(300), 4);
}

TEST_F(GameFlowTest, PlayersAreCreatedChosenAndDeletedThroughTheDialogs) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    auto* menu = Screen<CMainMenu>(SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);

    Click(menu->scene, "btnWelcome");
    auto* players = DialogOf<CDialogPlayer>(101);
    ASSERT_NE(players, nullptr);
    EXPECT_TRUE(menu->dialogOpen);
    Updates(55);
    for (const char* name : {"Boris", "Anna", "Clara"}) {
        Click(players->scene, "btnCreate");
        auto* nameDialog = DialogOf<CDialogName>(104);
        ASSERT_NE(nameDialog, nullptr);
        EXPECT_EQ(nameDialog->opener, players);
        Updates(55);
        Type(name);
        Click(nameDialog->scene, "btnYes");
        if (std::string(name) == "Anna") {
            // Taken: the notice opens over the name dialog, which keeps its text.
            auto* notice = DialogOf<CDialogDublicate>(106);
            ASSERT_NE(notice, nullptr);
            Shot("dialog_duplicate");
            ClickInDialog(notice, "btnOk");
            EXPECT_EQ(app->FindDialog(106), nullptr);
            ASSERT_EQ(DialogOf<CDialogName>(104), nameDialog);
            EXPECT_EQ(nameDialog->editBox->GetText(), "Anna");
            // Close the name dialog with a new name instead.
            nameDialog->editBox->SetText("Dora");
            Type("\r");
        }
        Updates(60);
        ASSERT_EQ(app->FindDialog(104), nullptr) << name;
    }
    std::vector<std::string> expected = {"Anna", "Boris", "Dora", "Clara"};
    EXPECT_EQ(players->playerList->items, expected);
    EXPECT_EQ(players->playerList->GetSelectedText(), "Clara");
    Shot("dialog_players");

    // Choosing a row makes that player current.
    players->OnSelect("listPlayers", "Boris");
    EXPECT_EQ(CurrentPlayer()->Name(), "Boris");

    // Deleting the current player (second of four) makes the one before it
    // current; "No" deletes nothing.
    Click(players->scene, "btnDelete");
    ClickInDialog(DialogOf<CDialogDelete>(105), "btnNo");
    EXPECT_EQ(Players().Count(), 4u);
    Click(players->scene, "btnDelete");
    auto* confirm = DialogOf<CDialogDelete>(105);
    ASSERT_NE(confirm, nullptr);
    Updates(55);
    Shot("dialog_delete");
    Click(confirm->scene, "btnYes");
    Updates(55);
    EXPECT_EQ(app->FindDialog(105), nullptr);
    expected = {"Anna", "Dora", "Clara"};
    EXPECT_EQ(players->playerList->items, expected);
    EXPECT_EQ(CurrentPlayer()->Name(), "Anna");
    EXPECT_EQ(players->playerList->GetSelectedText(), "Anna");

    // Closing the list greets the chosen player and lets the particles run.
    Click(players->scene, "btnOk");
    Updates(55);
    EXPECT_EQ(app->FindDialog(101), nullptr);
    EXPECT_FALSE(menu->dialogOpen);
    EXPECT_EQ(Welcome(), "Welcome, Anna");

    // The list in "profile.dat" is the one shown.
    Restart();
    ASSERT_EQ(Players().Count(), 3u);
    EXPECT_EQ(CurrentPlayer()->Name(), "Anna");
}

TEST_F(GameFlowTest, ThePlayerListCannotBeLeftWithoutAPlayer) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Solo");
    auto* menu = Screen<CMainMenu>(SCREEN_MAIN_MENU);
    Click(menu->scene, "btnWelcome");
    auto* players = DialogOf<CDialogPlayer>(101);
    Updates(55);
    Click(players->scene, "btnDelete");
    ClickInDialog(DialogOf<CDialogDelete>(105), "btnYes");
    EXPECT_EQ(Players().Count(), 0u);
    EXPECT_EQ(CurrentPlayer(), nullptr);
    EXPECT_TRUE(players->playerList->items.empty());
    // Neither OK nor delete does anything now.
    Click(players->scene, "btnOk");
    Click(players->scene, "btnDelete");
    Updates(60);
    EXPECT_EQ(DialogOf<CDialogPlayer>(101), players);
    EXPECT_EQ(app->FindDialog(105), nullptr);
    players->OnClick("btnCreate");
    ClickInDialog(DialogOf<CDialogName>(104), "btnYes"); // empty: the dialog stays
    ASSERT_NE(DialogOf<CDialogName>(104), nullptr);
    Type("Next\r");
    Updates(60);
    Click(players->scene, "btnOk");
    Updates(60);
    EXPECT_EQ(app->FindDialog(101), nullptr);
    EXPECT_EQ(Welcome(), "Welcome, Next");
}

TEST_F(GameFlowTest, OptionsApplyAtOnceAndSurviveARestart) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    auto* menu = Screen<CMainMenu>(SCREEN_MAIN_MENU);
    app->ChangeDisplayMode(true);
    Updates(2);
    ASSERT_TRUE(app->isWindowed);

    Click(menu->scene, "btnOptions");
    auto* options = DialogOf<CDialogOptions>(103);
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->soundBar, nullptr);
    ASSERT_NE(options->musicBar, nullptr);
    auto* windowCheck = dynamic_cast<sObjCheck*>(options->Find(kWindowModeCheck));
    auto* cursorCheck = dynamic_cast<sObjCheck*>(options->Find(kOwnCursorsCheck));
    ASSERT_NE(windowCheck, nullptr);
    ASSERT_NE(cursorCheck, nullptr);
    // Opened while windowed: the full-screen box is unchecked and the player
    // follows the running mode.
    EXPECT_FALSE(windowCheck->IsChecked());
    EXPECT_FALSE(fullScreenOption);
    EXPECT_EQ(CurrentPlayer()->fullScreen, 0);
    EXPECT_TRUE(cursorCheck->IsChecked());
    EXPECT_NEAR(options->soundBar->target, 0.7f, 1e-6f);
    Updates(55);
    Shot("dialog_options");

    // Dragging the sound slider changes the volume while it moves.
    WidgetManager& m = *app->widgetManager;
    const sObjProgress& bar = *options->soundBar;
    const int y = int((bar.Y(0) + bar.Y(3)) / 2);
    const int x0 = int(bar.X(0) + 0.7f * (bar.X(1) - bar.X(0)));
    m.PointerMoved(x0, y);
    Updates(1);
    m.PointerPressed(x0, y, 1);
    double last = app->GetSoundLevel();
    std::vector<double> seen;
    for (int step = 1; step <= 5; ++step) {
        m.PointerDragged(x0 - step * 20, y);
        Updates(1);
        seen.push_back(app->GetSoundLevel());
    }
    m.PointerReleased(x0 - 100, y, 1);
    Updates(1);
    for (double level : seen) {
        EXPECT_LT(level, last);
        last = level;
    }
    EXPECT_NEAR(CurrentPlayer()->soundVolume, app->GetSoundLevel(), 1e-6);
    const float soundVolume = CurrentPlayer()->soundVolume;
    const sObjProgress& music = *options->musicBar;
    options->musicBar->SetFromPoint(int(music.X(0) + 0.25f * (music.X(1) - music.X(0))),
                                    int((music.Y(0) + music.Y(3)) / 2));
    EXPECT_NEAR(app->GetMusicLevel(), 0.25, 1e-6);

    // Full screen and the game's cursors switch at once.
    Click(options->scene, kWindowModeCheck);
    EXPECT_TRUE(windowCheck->IsChecked());
    EXPECT_TRUE(fullScreenOption);
    EXPECT_FALSE(app->wantWindowed);
    EXPECT_EQ(CurrentPlayer()->fullScreen, 1);
    Click(options->scene, kOwnCursorsCheck);
    EXPECT_FALSE(customCursorsOption);
    EXPECT_FALSE(app->customCursorsEnabled);
    EXPECT_EQ(CurrentPlayer()->ownCursors, 0);

    Click(options->scene, "btnOk");
    Updates(55);
    EXPECT_EQ(app->FindDialog(103), nullptr);

    Restart();
    ASSERT_NE(CurrentPlayer(), nullptr);
    EXPECT_TRUE(fullScreenOption);
    EXPECT_FALSE(customCursorsOption);
    EXPECT_FALSE(app->wantWindowed);
    EXPECT_NEAR(app->GetSoundLevel(), soundVolume, 1e-6);
    EXPECT_NEAR(app->GetMusicLevel(), 0.25, 1e-6);
}

TEST_F(GameFlowTest, TheMapAfterAWonLevelRecordsAdvancesAndAnnounces) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    Click(Screen<CMainMenu>(SCREEN_MAIN_MENU)->scene, "btnStart");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMapMenu>(SCREEN_MAP) && FadeDone(); }));
    auto* map = Screen<CMapMenu>(SCREEN_MAP);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->introDone);
    ASSERT_EQ(map->chapters->items.size(), 2u);
    // Only the first level of the first location is open.
    EXPECT_EQ(map->levelButtons[0]->state, sObjButton::Normal);
    EXPECT_EQ(map->levelButtons[1]->state, sObjButton::Disabled);
    EXPECT_EQ(map->levelButtons[1]->alpha, 100);
    EXPECT_EQ(dynamic_cast<sObjCheck*>(map->chapters->items[1].get())->state, sObjCheck::Disabled);
    EXPECT_EQ(map->txtTime2->text, "---");
    EXPECT_EQ(map->txtGlava->text, "Chapter 1");
    Click(map->scene, "btnRight"); // the second location is locked
    EXPECT_EQ(CurrentPlayer()->article, 0);
    Updates(120);
    Shot("map");

    // A level of 59.9 s is won: the level asks for the map with argument 1.
    GameClock = 59990;
    app->ChangeScreen(SCREEN_MAP, SCREEN_MAP, 1);
    ASSERT_TRUE(ScreenChanged());
    map = Screen<CMapMenu>(SCREEN_MAP);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->afterWin);
    EXPECT_FALSE(map->introDone);
    Click(map->scene, "btnContinue"); // ignored during the result
    EXPECT_EQ(app->fade->state, CFade::Finished);
    ASSERT_TRUE(RunUntil([&] { return map->introDone; }, 250));
    EXPECT_EQ(map->txtTime1->text, "00 : 59");
    EXPECT_EQ(map->txtName1->text, "Anna");
    EXPECT_EQ(map->txtGlava1->text, "Chapter 1");
    EXPECT_EQ(map->txtEpisode1->text, "Level 1");
    const BestTime* best = FindBestTime(0, 0);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->timeMs, 59990u);
    EXPECT_TRUE(fs::exists("data.dat"));
    EXPECT_EQ(CurrentPlayer()->episode, 1);
    EXPECT_EQ(CurrentPlayer()->maxEpisode, 1);
    EXPECT_EQ(map->levelButtons[1]->state, sObjButton::Normal);
    EXPECT_EQ(map->levelButtons[1]->cels[1], 1);
    EXPECT_EQ(map->levelButtons[0]->cels[1], 0);
    EXPECT_EQ(map->txtEpisode->text, "Level 2");
    Updates(120);
    Shot("map_after_win");

    // The best time of the first level shows when it is chosen again.
    Click(map->scene, "btnLev1");
    EXPECT_EQ(map->txtTime2->text, "00 : 59");
    EXPECT_EQ(map->txtName2->text, "Anna");
    Click(map->scene, "btnLev2");

    // Winning the location's last level opens the next location; its picture
    // blinks until the result has been shown, then replaces the locked one.
    GameClock = 120000;
    app->ChangeScreen(SCREEN_MAP, SCREEN_MAP, 1);
    ASSERT_TRUE(ScreenChanged());
    map = Screen<CMapMenu>(SCREEN_MAP);
    EXPECT_EQ(map->blinkIndex, 1);
    EXPECT_NE(map->blink, CMapMenu::Blink::Idle);
    Shot("map_announce");
    ASSERT_TRUE(
        RunUntil([&] { return map->introDone && map->blink == CMapMenu::Blink::Idle; }, 400));
    EXPECT_EQ(CurrentPlayer()->article, 1);
    EXPECT_EQ(CurrentPlayer()->maxArticle, 1);
    EXPECT_EQ(CurrentPlayer()->episode, 0);
    auto* second = dynamic_cast<sObjCheck*>(map->chapters->items[1].get());
    EXPECT_EQ(second->state, sObjCheck::Unchecked);
    EXPECT_TRUE(second->highlighted);
    EXPECT_EQ(map->chapters->current, 1);

    // Winning the last level of the last location: no announcement, and
    // "Continue" leads to the win screen.
    app->ChangeScreen(SCREEN_MAP, SCREEN_MAP, 1);
    ASSERT_TRUE(ScreenChanged());
    map = Screen<CMapMenu>(SCREEN_MAP);
    EXPECT_TRUE(map->gameComplete);
    EXPECT_TRUE(map->introDone);
    EXPECT_EQ(map->blink, CMapMenu::Blink::Idle);
    Click(map->scene, "btnContinue");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMenuWin>(SCREEN_WIN) && FadeDone(); }));
    EXPECT_EQ(app->GetScreen(SCREEN_MAP), nullptr);
    Updates(150);
    Shot("win");
    Click(Screen<CMenuWin>(SCREEN_WIN)->scene, "btnMenu");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMainMenu>(SCREEN_MAIN_MENU) && FadeDone(); }));

    // The progress is kept for the next start.
    Restart();
    EXPECT_EQ(CurrentPlayer()->maxArticle, 1);
    EXPECT_EQ(CurrentPlayer()->article, 1);
}

TEST_F(GameFlowTest, TheMapOpensOnlyLevelsThatExistAndProgressNeverGoesBack) {
    Tovo::Test::TestGameOptions options;
    options.firstChapterLevels = 3;
    RemakeGame(options);
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    PlayerRecord& player = *CurrentPlayer();
    // The second chapter reached: the first one's three levels are open, and
    // no fourth, which it does not have.
    player.maxArticle = 1;
    player.article = 0;
    Click(Screen<CMainMenu>(SCREEN_MAIN_MENU)->scene, "btnStart");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMapMenu>(SCREEN_MAP) && FadeDone(); }));
    auto* map = Screen<CMapMenu>(SCREEN_MAP);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(map->levelButtons[size_t(i)]->state, sObjButton::Normal) << i;
        EXPECT_EQ(map->levelButtons[size_t(i)]->caption, "Level " + std::to_string(i + 1));
    }
    EXPECT_EQ(map->levelButtons[3]->state, sObjButton::Disabled);
    EXPECT_FALSE(map->levelButtons[3]->visible);
    // The level that nobody has won shows one mark, not one per field.
    EXPECT_EQ(map->txtTime2->text, "---");
    EXPECT_EQ(map->txtName2->text, "");

    // Back in the first chapter as the furthest one, with all three levels
    // open: winning its first level again keeps the third one open.
    player.maxArticle = 0;
    player.maxEpisode = 2;
    player.episode = 0;
    app->ChangeScreen(SCREEN_MAP, SCREEN_MAP, 1);
    ASSERT_TRUE(ScreenChanged());
    map = Screen<CMapMenu>(SCREEN_MAP);
    ASSERT_TRUE(RunUntil([&] { return map->introDone; }, 250));
    EXPECT_EQ(player.episode, 1);
    EXPECT_EQ(player.maxEpisode, 2);
    EXPECT_EQ(map->levelButtons[2]->state, sObjButton::Normal);
    Restart();
    EXPECT_EQ(CurrentPlayer()->maxEpisode, 2);
}

TEST_F(GameFlowTest, ABestTimeSetInRelaxedModeIsMarkedOnTheMap) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    Click(Screen<CMainMenu>(SCREEN_MAIN_MENU)->scene, "btnStart");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMapMenu>(SCREEN_MAP) && FadeDone(); }));
    CurrentPlayer()->SetRelaxed(true);
    GameClock = 200000;
    app->ChangeScreen(SCREEN_MAP, SCREEN_MAP, 1);
    ASSERT_TRUE(ScreenChanged());
    auto* map = Screen<CMapMenu>(SCREEN_MAP);
    ASSERT_TRUE(RunUntil([&] { return map->introDone; }, 250));
    Click(map->scene, "btnLev1");
    EXPECT_EQ(map->txtBest->text, "Relaxed best:");
    EXPECT_EQ(map->txtTime2->text, "03 : 20");
    // A level nobody has won, and a time beaten with the clock, read plain.
    Click(map->scene, "btnLev2");
    EXPECT_EQ(map->txtBest->text, "Best:");
    CurrentPlayer()->SetRelaxed(false);
    CurrentPlayer()->episode = 0;
    GameClock = 100000;
    app->ChangeScreen(SCREEN_MAP, SCREEN_MAP, 1);
    ASSERT_TRUE(ScreenChanged());
    map = Screen<CMapMenu>(SCREEN_MAP);
    ASSERT_TRUE(RunUntil([&] { return map->introDone; }, 250));
    Click(map->scene, "btnLev1");
    EXPECT_EQ(map->txtBest->text, "Best:");
    EXPECT_EQ(map->txtTime2->text, "01 : 40");
}

TEST_F(GameFlowTest, ALevelWithoutATitleAndTheCompleteGameShowNoTitle) {
    Tovo::Test::TestGameOptions options;
    options.firstChapterLevels = 3;
    RemakeGame(options);
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    PlayerRecord& player = *CurrentPlayer();
    player.maxEpisode = 2;
    Click(Screen<CMainMenu>(SCREEN_MAIN_MENU)->scene, "btnStart");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMapMenu>(SCREEN_MAP) && FadeDone(); }));
    auto* map = Screen<CMapMenu>(SCREEN_MAP);
    MessageBanner& banner = MessageBanner::Instance();
    Click(map->scene, "btnLev2"); // "The bridge"
    Updates(150);
    EXPECT_GT(TitlePixels(*map), 0);
    Click(map->scene, "btnLev3"); // no "txtLev12"
    EXPECT_EQ(TitlePixels(*map), 0);
    EXPECT_FALSE(banner.IsActive() && banner.image == map->titleImage.get());

    // The last level of the game won: nothing is announced.
    player.maxArticle = player.article = 1;
    player.maxEpisode = player.episode = 0;
    app->ChangeScreen(SCREEN_MAP, SCREEN_MAP, 1);
    ASSERT_TRUE(ScreenChanged());
    map = Screen<CMapMenu>(SCREEN_MAP);
    EXPECT_TRUE(map->gameComplete);
    Updates(50);
    EXPECT_EQ(TitlePixels(*map), 0);
    EXPECT_FALSE(banner.IsActive() && banner.image == map->titleImage.get());
}

TEST_F(GameFlowTest, EachChapterOpensWithItsStoryPageOncePerPlayer) {
    Tovo::Test::TestGameOptions options;
    options.storyPages = true;
    RemakeGame(options);
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    Click(Screen<CMainMenu>(SCREEN_MAIN_MENU)->scene, "btnStart");
    ASSERT_TRUE(RunUntil([&] { return DialogOf<CDialogStory>(CMapMenu::kStoryDialogId); }, 400));
    auto* story = DialogOf<CDialogStory>(CMapMenu::kStoryDialogId);
    EXPECT_EQ(TextOf(story->scene, "txtTitle"), "The mill");
    EXPECT_EQ(TextOf(story->scene, "txtStory"), "Tovo: the mill first!");
    EXPECT_TRUE(CurrentPlayer()->StorySeen(0));
    Updates(55);
    Shot("dialog_story");
    ClickInDialog(story, "btnOk");
    EXPECT_EQ(app->FindDialog(CMapMenu::kStoryDialogId), nullptr);

    // Not again on the next visit.
    Click(Screen<CMapMenu>(SCREEN_MAP)->scene, "btnMenu");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMainMenu>(SCREEN_MAIN_MENU) && FadeDone(); }));
    Click(Screen<CMainMenu>(SCREEN_MAIN_MENU)->scene, "btnStart");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMapMenu>(SCREEN_MAP) && FadeDone(); }));
    Updates(100);
    EXPECT_EQ(app->FindDialog(CMapMenu::kStoryDialogId), nullptr);

    // The first chapter's last level won: the second chapter's page opens
    // once the announcement is over.
    CurrentPlayer()->episode = CurrentPlayer()->maxEpisode = 1;
    app->ChangeScreen(SCREEN_MAP, SCREEN_MAP, 1);
    ASSERT_TRUE(ScreenChanged());
    auto* map = Screen<CMapMenu>(SCREEN_MAP);
    ASSERT_TRUE(RunUntil([&] { return DialogOf<CDialogStory>(CMapMenu::kStoryDialogId); }, 400));
    EXPECT_TRUE(map->introDone);
    EXPECT_EQ(map->blink, CMapMenu::Blink::Idle);
    story = DialogOf<CDialogStory>(CMapMenu::kStoryDialogId);
    EXPECT_EQ(TextOf(story->scene, "txtTitle"), "The river");
    ClickInDialog(story, "btnOk");

    Restart();
    EXPECT_TRUE(CurrentPlayer()->StorySeen(0));
    EXPECT_TRUE(CurrentPlayer()->StorySeen(1));
}

TEST_F(GameFlowTest, AFirstTimePlayerIsWelcomedAndAnEmptyGreetingIsNotDoubled) {
    struct Case {
        const char* what;
        std::string welcome, welcomeNew;
        bool hasWon;
        std::string expected;
    };
    const Case cases[] = {
        {"first time", "Welcome back,", "Welcome,", false, "Welcome, Anna"},
        {"returning", "Welcome back,", "Welcome,", true, "Welcome back, Anna"},
        {"no first-time text", "Welcome back,", "", false, "Welcome back, Anna"},
        {"no greeting at all", "", "", false, "Anna"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        Tovo::Test::TestGameOptions options;
        options.welcome = c.welcome;
        options.welcomeNew = c.welcomeNew;
        RemakeGame(options);
        Start();
        ToMainMenu();
        CreateFirstPlayer("Anna");
        CurrentPlayer()->maxEpisode = c.hasWon ? 1 : 0;
        auto* menu = Screen<CMainMenu>(SCREEN_MAIN_MENU);
        menu->UpdateWelcome();
        menu->UpdateWelcome();
        EXPECT_EQ(Welcome(), c.expected);
    }
}

TEST_F(GameFlowTest, HostileProgressIsKeptInsideTheGame) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    PlayerRecord& player = *CurrentPlayer();
    player.article = 40;
    player.maxArticle = 99;
    player.episode = -3;
    player.maxEpisode = 12;
    Click(Screen<CMainMenu>(SCREEN_MAIN_MENU)->scene, "btnStart");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMapMenu>(SCREEN_MAP) && FadeDone(); }));
    EXPECT_EQ(player.maxArticle, 1);
    EXPECT_EQ(player.article, 1);
    EXPECT_EQ(player.maxEpisode, 0);
    EXPECT_EQ(player.episode, 0);
}

// A screen starts its effects when it is made, while the screen it replaces
// is deleted only after the update: the old screen's effects go when it is
// taken off, and deleting it later leaves the new screen's alone.
TEST_F(GameFlowTest, EffectsStartedByANewScreenOutliveTheScreenItReplaces) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    MemoryImage texture(4, 4);
    EmitterDefinition definition;
    definition.flags = ParticleInUse;
    definition.emitterLife = 100.0f;
    definition.particleLife = 1.0f;
    auto startEffect = [&] {
        CEmmiter* emitter = TheParticleSystem().FreeEmitter();
        ASSERT_NE(emitter, nullptr);
        emitter->Start(definition, &texture, Vec2(10, 10));
    };
    const int chain[] = {SCREEN_MAIN_MENU, SCREEN_MAP, SCREEN_LEVEL,    SCREEN_MAP,
                         SCREEN_LEVEL,     SCREEN_WIN, SCREEN_MAIN_MENU};
    startEffect(); // the main menu's
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        SCOPED_TRACE(std::to_string(chain[i]) + " to " + std::to_string(chain[i + 1]));
        ASSERT_NE(app->GetScreen(chain[i]), nullptr);
        ASSERT_EQ(TheParticleSystem().ActiveEmitterCount(), 1);
        app->ShowScreen(chain[i + 1], chain[i], 0);
        ASSERT_NE(app->GetScreen(chain[i + 1]), nullptr);
        EXPECT_EQ(TheParticleSystem().ActiveEmitterCount(), 0);
        startEffect(); // as the new screen does when it is made
        app->FlushDeferredDeletes();
        EXPECT_EQ(TheParticleSystem().ActiveEmitterCount(), 1);
    }
}

// One song plays at a time: a level's own, or on the win screen and in the
// menus the menu song, which goes on from one menu to the next.
TEST_F(GameFlowTest, OneSongPlaysAtATimeAndTheMenusPlayTheMenuSong) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    SongLog& songs = *app->songs;
    EXPECT_EQ(songs.sounding, std::set<int>{GameApp::kMenuSong});

    app->ShowScreen(SCREEN_LEVEL, SCREEN_MAIN_MENU, 0);
    app->PlayLocationMusic(); // as the level does when it begins
    EXPECT_EQ(songs.sounding, std::set<int>{1});
    // The last level of the game leads straight to the win screen.
    app->ShowScreen(SCREEN_WIN, SCREEN_LEVEL, 0);
    EXPECT_EQ(songs.sounding, std::set<int>{GameApp::kMenuSong});
    app->ShowScreen(SCREEN_MAIN_MENU, SCREEN_WIN, 0);
    EXPECT_EQ(songs.sounding, std::set<int>{GameApp::kMenuSong});
    EXPECT_EQ(songs.starts[GameApp::kMenuSong], 2) << "the menu song began again";

    CurrentPlayer()->article = 1;
    app->ShowScreen(SCREEN_LEVEL, SCREEN_MAIN_MENU, 0);
    app->PlayLocationMusic();
    EXPECT_EQ(songs.sounding, std::set<int>{2});
    // Playing again from the level's menu starts its song again, alone.
    app->ShowScreen(SCREEN_LEVEL, SCREEN_LEVEL, 0);
    app->PlayLocationMusic();
    EXPECT_EQ(songs.sounding, std::set<int>{2});
    app->PlayMenuMusic(); // leaving the level for the main menu
    EXPECT_EQ(songs.sounding, std::set<int>{GameApp::kMenuSong});
}

TEST_F(GameFlowTest, ExitAndCreditsDialogs) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    auto* menu = Screen<CMainMenu>(SCREEN_MAIN_MENU);
    Click(menu->scene, "btnCredits");
    auto* credits = dynamic_cast<CBaseDialog*>(app->FindDialog(109));
    ASSERT_NE(credits, nullptr);
    Updates(55);
    Shot("dialog_credits");
    Click(credits->scene, "btnOk");
    Updates(55);
    EXPECT_EQ(app->FindDialog(109), nullptr);

    Click(menu->scene, "btnExit");
    ClickInDialog(DialogOf<CDialogExit>(100), "btnNo");
    EXPECT_FALSE(app->quitRequested);
    Click(menu->scene, "btnExit");
    auto* exitDialog = DialogOf<CDialogExit>(100);
    ASSERT_NE(exitDialog, nullptr);
    Updates(55);
    Shot("dialog_exit");
    Click(exitDialog->scene, "btnYes");
    ASSERT_TRUE(RunUntil([&] { return bool(app->quitRequested); }, 200));
}

TEST_F(GameFlowTest, TheDefeatMenuReplaysTheLevelOrLeavesIt) {
    Start();
    ToMainMenu();
    CreateFirstPlayer("Anna");
    Click(Screen<CMainMenu>(SCREEN_MAIN_MENU)->scene, "btnStart");
    ASSERT_TRUE(RunUntil([&] { return Screen<CMapMenu>(SCREEN_MAP) && FadeDone(); }));
    Click(Screen<CMapMenu>(SCREEN_MAP)->scene, "btnContinue");
    ASSERT_TRUE(RunUntil([&] { return Screen<LevelScreen>(SCREEN_LEVEL) && FadeDone(); }));
    EXPECT_EQ(app->GetScreen(SCREEN_MAP), nullptr);

    // The goal, then the first level's tutorial; the level runs after both.
    const auto passDialogs = [&](LevelScreen* level) {
        ASSERT_TRUE(RunUntil([&] { return app->FindDialog(107) != nullptr; }, 300));
        ClickInDialog(DialogOf<CBaseDialog>(107), "btnOk");
        ASSERT_TRUE(RunUntil([&] { return app->FindDialog(111) != nullptr; }, 300));
        ClickInDialog(DialogOf<CBaseDialog>(111), "btnOk");
        EXPECT_EQ(level->DialogStateValue(), LevelScreen::DialogClosed);
    };
    auto* level = Screen<LevelScreen>(SCREEN_LEVEL);
    passDialogs(level);
    Updates(300);
    Shot("level");

    level->OpenDefeatMenu();
    auto* defeat = DialogOf<CBaseDialog>(108);
    ASSERT_NE(defeat, nullptr);
    Updates(55);
    Shot("dialog_defeat");
    Click(defeat->scene, Tovo::Test::kReplay1251);
    ASSERT_TRUE(ScreenChanged());
    level = Screen<LevelScreen>(SCREEN_LEVEL);
    EXPECT_EQ(app->FindDialog(108), nullptr);
    passDialogs(level);

    level->OpenDefeatMenu();
    ClickInDialog(DialogOf<CBaseDialog>(108), Tovo::Test::kLeave1251);
    ASSERT_TRUE(RunUntil([&] { return Screen<CMainMenu>(SCREEN_MAIN_MENU) && FadeDone(); }));
    EXPECT_EQ(app->GetScreen(SCREEN_LEVEL), nullptr);
    EXPECT_EQ(Welcome(), "Welcome, Anna");
}

} // namespace
} // namespace Tovo
