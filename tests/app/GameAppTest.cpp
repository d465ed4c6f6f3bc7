#include "app/GameApp.h"
#include "AppFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace Tovo {
namespace {

// The game application with probe widgets in place of the screens.
class ScreenTestApp : public GameApp {
public:
    ScreenTestApp() { SetSettingsStore(std::make_unique<SettingsStore>()); }
    Widget* CreateScreen(int type, int param, int* typeOut) override {
        *typeOut = type;
        if (type == SCREEN_LEVEL && !levelExists)
            *typeOut = SCREEN_MAIN_MENU;
        ++created[*typeOut];
        lastParam = param;
        auto* w = new ProbeWidget();
        w->destroyed = &destroyed[*typeOut];
        return w;
    }
    bool levelExists = true;
    std::map<int, int> created;
    std::map<int, bool> destroyed;
    int lastParam = -1;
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

TEST_F(GameAppTest, AMissingLevelFallsBackToTheMainMenu) {
    app->levelExists = false;
    app->ShowScreen(SCREEN_LEVEL, SCREEN_MAP, 0);
    EXPECT_EQ(app->GetScreen(SCREEN_LEVEL), nullptr);
    EXPECT_NE(app->GetScreen(SCREEN_MAIN_MENU), nullptr);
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
}

} // namespace
} // namespace Tovo
