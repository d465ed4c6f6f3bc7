#include "app/GameApp.h"
#include "../scene/SceneTestUtil.h"
#include "AppFixture.h"
#include "scene/GameSettings.h"
#include "scene/SceneArchive.h"

#include <gtest/gtest.h>

#include <map>

namespace Tovo {
namespace {

// What the probe screens report. A base before GameApp, so that it outlives
// the screens GameApp deletes in its destructor.
struct ScreenLog {
    std::map<int, int> created;
    std::map<int, bool> destroyed;
    int lastParam = -1;
};

// The game application with probe widgets in place of the screens.
class ScreenTestApp : public ScreenLog, public GameApp {
public:
    ScreenTestApp() { SetSettingsStore(std::make_unique<SettingsStore>()); }
    Widget* CreateScreen(int type, int param, int* typeOut) override {
        *typeOut = type;
        ++created[*typeOut];
        lastParam = param;
        auto* w = new ProbeWidget();
        w->destroyed = &destroyed[*typeOut];
        return w;
    }
};

class GameAppTest : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&clock); }
    void TearDown() override {
        app.reset();
        SetClock(nullptr);
    }
    VirtualClock clock{1000};
    std::unique_ptr<ScreenTestApp> app = std::make_unique<ScreenTestApp>();
};

TEST_F(GameAppTest, ScreensAreCreatedOncePerTypeAndRemovedOnRequest) {
    app->ShowScreen(SCREEN_MAIN_MENU, -1, 0);
    app->ShowScreen(SCREEN_MAP, SCREEN_MAIN_MENU, 7);
    EXPECT_EQ(app->lastParam, 7);
    app->FlushDeferredDeletes();
    EXPECT_TRUE(app->destroyed[SCREEN_MAIN_MENU]);
    EXPECT_EQ(app->GetScreen(SCREEN_MAIN_MENU), nullptr);
    Widget* map = app->GetScreen(SCREEN_MAP);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(app->widgetManager->IsAttached(map));
    EXPECT_EQ(map->width, app->width);

    // Asking for the map again keeps the existing one.
    app->ShowScreen(SCREEN_MAP, -1, 1);
    EXPECT_EQ(app->GetScreen(SCREEN_MAP), map);
    EXPECT_EQ(app->created[SCREEN_MAP], 1);
}

TEST_F(GameAppTest, AScreenThatAsksForTheChangeLivesUntilTheUpdateEnds) {
    // Without the fade the change runs inside the old screen's own handler;
    // the screen must outlive the handler and go after the update.
    app->ShowScreen(SCREEN_MAIN_MENU, -1, 0);
    auto* menu = static_cast<ProbeWidget*>(app->GetScreen(SCREEN_MAIN_MENU));
    ASSERT_NE(menu, nullptr);
    bool aliveAfterTheChange = false;
    bool asked = false;
    menu->onTick = [&] {
        if (asked)
            return;
        asked = true;
        app->ChangeScreen(SCREEN_MAP, SCREEN_MAIN_MENU, 0);
        aliveAfterTheChange = !app->destroyed[SCREEN_MAIN_MENU];
    };
    app->updateDepth = 1; // inside a loop step, as the loop runs updates
    app->widgetManager->TickFrame();
    app->FlushDeferredDeletes();
    app->updateDepth = 0;
    EXPECT_TRUE(aliveAfterTheChange);
    EXPECT_TRUE(app->destroyed[SCREEN_MAIN_MENU]);
    EXPECT_EQ(app->GetScreen(SCREEN_MAIN_MENU), nullptr);
    EXPECT_NE(app->GetScreen(SCREEN_MAP), nullptr);
}

TEST_F(GameAppTest, QuitTypeAndOutOfRangeTypes) {
    app->ShowScreen(-3, 99, 0);
    app->ShowScreen(20, -1, 0);
    EXPECT_TRUE(app->created.empty());
    app->ShowScreen(SCREEN_QUIT, SCREEN_MAIN_MENU, 0);
    EXPECT_TRUE(app->quitRequested);
}

TEST_F(GameAppTest, LevelNamesAndLocationMusic) {
    app->currentLocation = 1;
    app->currentLevel = 10;
    EXPECT_EQ(app->LevelSceneName(false), "Level211");
    EXPECT_EQ(app->LevelSceneName(true), "LevelBonus211");

    const std::pair<int, int> tracks[] = {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {4, 2}, {8, 3}, {9, 1}};
    for (const auto& [location, track] : tracks) {
        app->currentLocation = location;
        EXPECT_EQ(app->LocationTrack(), track) << location;
    }

    // Bonus levels play the module when it loaded, else the location's track.
    const struct {
        bool bonusLevel, moduleLoaded;
        int song;
    } songs[] = {{false, false, 2}, {false, true, 2}, {true, false, 2}, {true, true, 4}};
    app->currentLocation = 1;
    for (const auto& c : songs) {
        app->bonusLevel = c.bonusLevel;
        app->bonusSongLoaded = c.moduleLoaded;
        EXPECT_EQ(app->LevelSong(), c.song) << c.bonusLevel << c.moduleLoaded;
    }
}

TEST_F(GameAppTest, StartLevelNamesResolveToTheirLocationAndLevel) {
    const std::vector<int> levels = {4, 2, 11};
    const struct {
        const char* name;
        bool found;
        int location, level;
        bool bonus;
    } cases[] = {
        {"Level11", true, 0, 0, false},   {"LevelBonus14", true, 0, 3, true},
        {"Level22", true, 1, 1, false},   {"Level311", true, 2, 10, false},
        {"Level23", false, 0, 0, false},  // the location has two levels
        {"Level41", false, 0, 0, false},  // three locations
        {"Level01", false, 0, 0, false},  // counted from 1
        {"level11", false, 0, 0, false},  // the scene names' case
        {"Level1", false, 0, 0, false},   // no level number
        {"Level11 ", false, 0, 0, false}, // nothing after it
        {"", false, 0, 0, false},
    };
    for (const auto& c : cases) {
        const auto start = GameApp::FindStartLevel(c.name, levels);
        ASSERT_EQ(start.has_value(), c.found) << c.name;
        if (start) {
            EXPECT_EQ(start->name, c.name);
            EXPECT_EQ(start->location, c.location) << c.name;
            EXPECT_EQ(start->level, c.level) << c.name;
            EXPECT_EQ(start->bonus, c.bonus) << c.name;
        }
    }
}

// A level started by name sets the level the screens make, and the map that
// follows it does not count the win (param 0), whatever the level asked for;
// a replay keeps it, the next screen ends it.
TEST_F(GameAppTest, TheStartLevelIsShownOnceAndItsWinIsNotCounted) {
    app->startLevel = GameApp::FindStartLevel("Level32", {4, 4, 4});
    ASSERT_TRUE(app->startLevel);
    EXPECT_FALSE(app->PlayingStartLevel());
    app->ShowScreen(SCREEN_LEVEL, SCREEN_LOADING, 0);
    EXPECT_TRUE(app->PlayingStartLevel());
    EXPECT_EQ(app->LevelSceneName(false), "Level32");
    app->ShowScreen(SCREEN_LEVEL, SCREEN_LEVEL, 0);
    EXPECT_TRUE(app->PlayingStartLevel());
    EXPECT_EQ(app->created[SCREEN_LEVEL], 2);

    app->ShowScreen(SCREEN_MAP, SCREEN_LEVEL, 1);
    EXPECT_FALSE(app->startLevel);
    EXPECT_EQ(app->lastParam, 0);
    // Later wins count again.
    app->ShowScreen(SCREEN_LEVEL, SCREEN_MAP, 0);
    app->ShowScreen(SCREEN_MAP, SCREEN_LEVEL, 1);
    EXPECT_EQ(app->lastParam, 1);
}

// The game application itself on a scene archive in memory with its
// settings object and a main menu, but no level scenes.
class GameAppOnDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&clock);
        const Tovo::Test::ArchiveBytes bytes = Tovo::Test::BuildArchive(
            {Tovo::Test::Rec("Main", 0,
                             {{"_sNameGame", "Tovo"}, {"_iXRes", "320"}, {"_iYRes", "240"}}),
             Tovo::Test::Rec("mnMainMenu", 1)},
            {}, {});
        ASSERT_TRUE(TheSceneArchive().OpenFromMemory(bytes.archive, bytes.texts));
        app = std::make_unique<GameApp>();
        app->SetSettingsStore(std::make_unique<SettingsStore>());
        theGame = app.get();
        ASSERT_TRUE(app->gameDataOpen);
    }
    void TearDown() override {
        app.reset();
        CloseSceneArchive();
        SetClock(nullptr);
    }
    VirtualClock clock{1000};
    std::unique_ptr<GameApp> app;
};

TEST_F(GameAppOnDataTest, AMissingLevelFallsBackToTheMainMenu) {
    app->ShowScreen(SCREEN_LEVEL, SCREEN_MAP, 0);
    EXPECT_EQ(app->GetScreen(SCREEN_LEVEL), nullptr);
    Widget* menu = app->GetScreen(SCREEN_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(app->widgetManager->IsAttached(menu));
    EXPECT_EQ(menu->width, 320);
    // Asking again keeps the one main menu.
    app->ShowScreen(SCREEN_LEVEL, -1, 0);
    EXPECT_EQ(app->GetScreen(SCREEN_MAIN_MENU), menu);
    EXPECT_EQ(app->GetScreen(SCREEN_LEVEL), nullptr);
}

TEST_F(GameAppOnDataTest, TheSettingsObjectGoesWithTheApplication) {
    ASSERT_NE(gameSettingsObject, nullptr);
    EXPECT_EQ(app->width, 320);
    app.reset();
    EXPECT_EQ(gameSettingsObject, nullptr);
}

} // namespace
} // namespace Tovo
