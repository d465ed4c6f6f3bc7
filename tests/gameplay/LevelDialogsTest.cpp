/*
 * Checks how the goal dialog, the tutorials that may follow it and the in-game menu open and close
 * over a level, and whether the level clock stops while they are shown. DialogLevel builds a
 * one-scene archive, and SetUp starts a fresh CGame on it for each test. Shows identifies a dialog
 * by the box object named after its scene. ClickPanel clicks the centre of a panel object, and
 * ClockRuns compares the remaining level time across one simulated second. After each closing
 * click the tests step 52 frames before checking that the dialog is gone.
 */
#include "LevelTestSupport.h"

#include "gameplay/CGame.h"
#include "scene/sObjProgress.h"

using namespace Tovo;
using namespace Tovo::Test;

namespace {

LevelArchive DialogLevel() {
    LevelArchive archive;
    archive.AddImage("ball", Disc(40, Argb(255, 220, 60, 60)));
    archive.AddText("task", "Find the ball");
    // _keyText points at the "task" text, which the goal dialog must show in its txtDlg line;
    // _iMinut sets a five-minute limit.
    archive.AddScene("Level11", LevelScene("Level11", {{"_iMinut", "5"}, {"_keyText", "task"}},
                                           {Findable("obj1", 100, 400, "ball", "task"),
                                            Findable("obj2", 300, 400, "ball", "task")}));
    return archive;
}

class LevelDialogs : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        Start(DialogLevel(), [] { return new CGame("Level11"); });
    }
    // The scene a dialog was made from: its box is named after it.
    bool Shows(int id, const std::string& scene) const {
        // A missing dialog gives a null pointer, and dynamic_cast of null is null, so an absent
        // dialog just makes Shows false.
        auto* dialog = dynamic_cast<CBaseDialog*>(app->FindDialog(id));
        return dialog != nullptr && dialog->Find("box_" + scene) != nullptr;
    }
    void ClickPanel(const std::string& name) {
        sObj* object = FindObject(Level()->panel, name);
        // ASSERT_NE returns only from this helper, so a missing object skips the click while the
        // test goes on.
        ASSERT_NE(object, nullptr) << name;
        Click(int(object->cx), int(object->cy));
    }
    // Whether the level clock runs over one second.
    bool ClockRuns() {
        // The check itself advances the level by a second, so every call shifts later timings.
        const float before = Level()->levelClock.remaining;
        Seconds(1.0f);
        return Level()->levelClock.remaining < before;
    }
};

TEST_F(LevelDialogs, TheGoalHandsOverToATutorialOnlyInTheFirstLevels) {
    const struct {
        int location;
        int level;
        const char* tutorial;
    } cases[] = {{0, 0, "dlgTutHint"}, {0, 1, "dlgTutPurpose"}, {0, 2, "dlgTutStay"},
                 {0, 3, "dlgTutTime"}, {0, 4, nullptr},         {1, 0, nullptr}};
    for (const auto& c : cases) {
        app->currentLocation = c.location;
        app->currentLevel = c.level;
        // The cases share one level: the first uses the goal dialog that opens at start, and later
        // cases mark the dialog pending so that it opens again with the new location and level.
        if (c.location != 0 || c.level != 0) {
            Level()->SetDialogState(LevelScreen::DialogPending);
        }
        WaitForDialog(107);
        EXPECT_TRUE(Shows(107, "dlgGame"));
        auto* goal = dynamic_cast<CBaseDialog*>(app->FindDialog(107));
        EXPECT_EQ(dynamic_cast<sObjText*>(goal->Find("txtDlg"))->text, "Find the ball");
        EXPECT_EQ(Level()->DialogStateValue(), LevelScreen::DialogOpen);
        ClickDialog(107, "btnOk");
        Step(52);
        EXPECT_EQ(app->FindDialog(107), nullptr);
        if (c.tutorial == nullptr) {
            EXPECT_EQ(app->FindDialog(111), nullptr) << c.location << c.level;
            EXPECT_EQ(Level()->DialogStateValue(), LevelScreen::DialogClosed);
            continue;
        }
        EXPECT_TRUE(Shows(111, c.tutorial)) << c.tutorial;
        EXPECT_EQ(Level()->DialogStateValue(), LevelScreen::DialogOpen);
        // The tutorial keeps the level clock stopped while it is open.
        EXPECT_FALSE(ClockRuns());
        ClickDialog(111, "btnOk");
        Step(52);
        EXPECT_EQ(app->FindDialog(111), nullptr);
        EXPECT_EQ(Level()->DialogStateValue(), LevelScreen::DialogClosed);
    }
}

TEST_F(LevelDialogs, AskingForTheGoalAgainPausesTheLevelButShowsNoTutorial) {
    StartPlaying();
    EXPECT_TRUE(ClockRuns());
    ClickPanel("btnPurpose");
    ASSERT_TRUE(Shows(107, "dlgGame"));
    EXPECT_FALSE(ClockRuns());
    ClickDialog(107, "btnOk");
    Step(52);
    // Reopened from the panel, the goal dialog is followed by no tutorial, and closing it lets the
    // clock run again.
    EXPECT_EQ(app->FindDialog(111), nullptr);
    EXPECT_TRUE(ClockRuns());
}

TEST_F(LevelDialogs, TheSettingsOpenOverTheGameMenuWhichKeepsTheLevelPaused) {
    StartPlaying();
    // Pressing the menu button must add exactly one click sound to the count taken here.
    const int clicks = app->SoundCount(SOUND_BTN_CLK);
    ClickPanel("btnMenu");
    EXPECT_EQ(app->SoundCount(SOUND_BTN_CLK), clicks + 1);
    ASSERT_TRUE(Shows(108, "dlgGameMenu"));
    EXPECT_FALSE(ClockRuns());

    ClickDialog(108, kSettingsName);
    EXPECT_TRUE(Shows(103, "dlgOptions"));
    EXPECT_TRUE(Shows(108, "dlgGameMenu"));
    ClickDialog(103, "btnOptionsOk");
    Step(52);
    EXPECT_EQ(app->FindDialog(103), nullptr);
    EXPECT_TRUE(Shows(108, "dlgGameMenu"));
    // With the options closed, the game menu is still open and keeps the clock stopped.
    EXPECT_FALSE(ClockRuns());

    ClickDialog(108, "btnBack");
    Step(52);
    EXPECT_EQ(app->FindDialog(108), nullptr);
    EXPECT_TRUE(ClockRuns());
    // Going back from the menu resumes the same level; no second level is built.
    EXPECT_EQ(app->levelsBuilt, 1);
}

TEST_F(LevelDialogs, LeavingFromTheGameMenuGoesToTheMainMenu) {
    StartPlaying();
    ClickPanel("btnMenu");
    ClickDialog(108, kLeaveName);
    // The level is removed at full black while the menu may still fade out.
    Step(120);
    EXPECT_EQ(app->GetScreen(SCREEN_LEVEL), nullptr);
    auto* menu = dynamic_cast<RecordedScreen*>(app->GetScreen(SCREEN_MAIN_MENU));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->param, 0);
    EXPECT_EQ(app->FindDialog(108), nullptr);
    EXPECT_EQ(CurrentGame, nullptr);
}

} // namespace
