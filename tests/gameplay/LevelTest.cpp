/*
 * Plays a hidden-object level of CGame through simulated clicks, typing and time. It covers the
 * find modes (all, by list, by type, by mirror), the miss penalty, the hurry banner, the hint
 * recharge, the streak glow, losing, relaxed play, pausing, typed sequences and the way to the
 * map. MakeArchive puts one scene, Level11, together with six coloured disc images and the texts
 * name1..name30 and task, and Objects lays out the findables for it. The fixture starts a CGame
 * per archive and reads its public state; tests that build several levels in one body call StopApp
 * before the next StartLevel.
 */
#include "LevelTestSupport.h"

#include "gameplay/CGame.h"
#include "gameplay/PlayerFiles.h"
#include "gameplay/sObjGameSprite.h"
#include "scene/sObjButton.h"
#include "scene/sObjProgress.h"

using namespace Tovo;
using namespace Tovo::Test;

namespace {

// One colour per image ball0..ball5; Objects gives object i the image ball(i % 6), so neighbouring
// objects differ in colour.
const uint32_t kColours[] = {Argb(255, 220, 60, 60),  Argb(255, 60, 160, 230),
                             Argb(255, 240, 200, 40), Argb(255, 150, 80, 200),
                             Argb(255, 250, 140, 30), Argb(255, 40, 200, 160)};

// `count` findable objects "obj1".."objN" in rows from (x, y), 70 pixels
// apart, named "Thing 1".., with the given groups (cycled).
std::vector<Json> Objects(int count, int x = 40, int y = 330, std::vector<int> groups = {0},
                          bool vertex = false) {
    std::vector<Json> objects;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i + 1);
        // Eight objects per row, rows 60 pixels apart: with the defaults, i = 9 gives obj10 at
        // (110, 390) with image ball3, text name10 and group groups[9 % size]. MakeArchive only
        // has texts up to name30, so counts stay at or below 30.
        objects.push_back(Findable("obj" + n, x + (i % 8) * 70, y + (i / 8) * 60,
                                   "ball" + std::to_string(i % 6), "name" + n,
                                   groups[size_t(i) % groups.size()], vertex));
    }
    return objects;
}

LevelArchive MakeArchive(std::vector<std::pair<std::string, std::string>> properties,
                         std::vector<Json> objects) {
    LevelArchive archive;
    archive.AddScene("Level11", LevelScene("Level11", properties, objects));
    for (int i = 0; i < 6; ++i) {
        archive.AddImage("ball" + std::to_string(i), Disc(40, kColours[i]));
    }
    for (int i = 1; i <= 30; ++i) {
        archive.AddText("name" + std::to_string(i), "Thing " + std::to_string(i));
    }
    archive.AddText("task", "Find every object");
    return archive;
}

class HiddenObjectLevel : public LevelFixture {
protected:
    void StartLevel(const LevelArchive& archive) {
        Start(archive, [] { return new CGame("Level11"); });
    }
    CGame& Game() const {
        auto* game = dynamic_cast<CGame*>(Level());
        EXPECT_NE(game, nullptr);
        return *game;
    }
    sObjGameSprite& Object(const std::string& name) const {
        auto* object = dynamic_cast<sObjGameSprite*>(Game().Find(name));
        EXPECT_NE(object, nullptr) << name;
        return *object;
    }
    void ClickObject(const std::string& name) {
        const sObjGameSprite& o = Object(name);
        Click(int(o.cx), int(o.cy));
    }
    std::vector<std::string> EntryNames() const {
        std::vector<std::string> names;
        for (const sObjGameSprite* entry : Game().objectsToFind) {
            names.push_back(entry->name);
        }
        return names;
    }
    int FlightsInUse() const {
        int n = 0;
        for (const FoundFlight& flight : Game().flights) {
            n += flight.InUse() ? 1 : 0;
        }
        return n;
    }
    // Runs until no flight is left (at most `limit` seconds).
    void LandFlights(float limit = 10.0f) {
        // The loop allows limit * 100 single steps, so the default 10 seconds is 1000 steps; it
        // stops early once every slot is free.
        for (int i = 0; i < int(limit * 100.0f) && FlightsInUse() > 0; ++i) {
            Step();
        }
        ASSERT_EQ(FlightsInUse(), 0);
    }
};

TEST_F(HiddenObjectLevel, ByListShowsFiveNamesAndOnlyThoseCanBeFound) {
    StartLevel(MakeArchive({{"_sTypeFind", "by list"}, {"_iMinut", "5"}, {"_keyText", "task"}},
                           Objects(7)));
    StartPlaying();
    CGame& game = Game();
    EXPECT_EQ(game.mode, FindMode::ByList);
    // Reverse scene order; the list shows the first five entries.
    EXPECT_EQ(EntryNames(),
              (std::vector<std::string>{"obj7", "obj6", "obj5", "obj4", "obj3", "obj2", "obj1"}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(game.listLines[size_t(i)]->text, "Thing " + std::to_string(7 - i));
    }
    // The sixth line stays hidden although obj2 and obj1 are still to find.
    EXPECT_FALSE(game.listLines[5]->visible);
    EXPECT_EQ(game.countLabel->text, "Left: 7");
    EXPECT_EQ(game.taskText, "Find every object");

    ClickObject("obj1"); // not listed yet
    EXPECT_EQ(app->SoundCount(SOUND_MISS), 1);
    EXPECT_TRUE(Object("obj1").visible);

    ClickObject("obj5");
    EXPECT_EQ(app->SoundCount(SOUND_FIND), 1);
    EXPECT_FALSE(Object("obj5").visible);
    EXPECT_EQ(FlightsInUse(), 1);
    // Its flight heads for its line (the third) and removes it on arrival.
    EXPECT_EQ(game.lineFlights[2]->target, Vec2(game.listLines[2]->cx, game.listLines[2]->cy));
    LandFlights();
    // Landing removes obj5 and the lines close up: Thing 4 moves to the third line, and Thing 2,
    // not shown before, now fills the fifth.
    EXPECT_EQ(game.countLabel->text, "Left: 6");
    EXPECT_EQ(game.listLines[2]->text, "Thing 4");
    EXPECT_EQ(game.listLines[4]->text, "Thing 2");
}

TEST_F(HiddenObjectLevel, ByListKeepsARandomChoiceWithTheFirstObjectOfTheScene) {
    // Scene: root, background, ten objects; a keep count must be below 11.
    const std::pair<const char*, size_t> cases[] = {{"", 10},   {"0", 10},  {"3", 3},  {"1", 1},
                                                    {"10", 10}, {"11", 10}, {"-2", 10}};
    // Empty, zero, negative and too large keep counts all keep the whole ten; in every case obj1,
    // the first object of the scene, is the last entry.
    for (const auto& [keep, expected] : cases) {
        // The same seed in every case makes the random choice repeat between runs.
        SeedRandom(777u);
        StartLevel(MakeArchive({{"_sTypeFind", "by list"}, {"_iMinut", "5"}, {"_iNumRnd", keep}},
                               Objects(10)));
        EXPECT_EQ(Game().objectsToFind.size(), expected) << keep;
        EXPECT_EQ(Game().objectsToFind.back()->name, "obj1") << keep;
        StopApp();
    }
}

TEST_F(HiddenObjectLevel, ByTypeFindsOnlyTheChosenGroup) {
    // The groups cycle 1, 2 over six objects, so obj2, obj4 and obj6 form group 2 and become the
    // entries, in reverse scene order.
    StartLevel(MakeArchive({{"_sTypeFind", "by type"}, {"_iMinut", "5"}, {"_iGroupToFind", "2"}},
                           Objects(6, 40, 330, {1, 2})));
    StartPlaying();
    CGame& game = Game();
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"obj6", "obj4", "obj2"}));
    for (sObjText* line : game.listLines) {
        EXPECT_FALSE(line->visible);
    }
    EXPECT_FALSE(game.listBack->visible);
    EXPECT_EQ(game.countLabel->text, "Left: 3");

    ClickObject("obj3"); // group 1
    EXPECT_EQ(app->SoundCount(SOUND_MISS), 1);
    EXPECT_TRUE(Object("obj3").visible);
    ClickObject("obj4");
    EXPECT_EQ(app->SoundCount(SOUND_FIND), 1);
    // Flights of the other modes head for the counter.
    EXPECT_EQ(game.flights[0].target, Vec2(game.countLabel->cx, game.countLabel->cy));
}

TEST_F(HiddenObjectLevel, TheGroupToFindIsOneWithoutTheProperty) {
    StartLevel(
        MakeArchive({{"_sTypeFind", "by type"}, {"_iMinut", "5"}}, Objects(4, 40, 330, {1, 2})));
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"obj3", "obj1"}));
}

TEST_F(HiddenObjectLevel, ByMirrorMovesObjectsToTheOtherHalfAndFindsThemThere) {
    for (const auto& [direction, offset] :
         {std::pair{"left", 400.0f}, std::pair{"right", -400.0f}}) {
        // Left mirroring moves objects right by 400, so they start in the left half at x = 20;
        // right mirroring moves them left, so they start at 420.
        const int x = offset > 0 ? 20 : 420;
        StartLevel(
            MakeArchive({{"_sTypeFind", "by mirror"}, {"_iMinut", "5"}, {"_sDirection", direction}},
                        Objects(5, x, 200)));
        CGame& game = Game();
        EXPECT_EQ(game.mirrorOffset, offset);
        int mirrored = 0;
        for (int i = 0; i < 5; ++i) {
            const sObjGameSprite& o = Object("obj" + std::to_string(i + 1));
            const float home = float(x + i * 70);
            // quad[0] is the left edge: with left mirroring obj3 sits at 160, or at 560 when
            // mirrored.
            EXPECT_EQ(o.quad[0], o.mirrored ? home + offset : home) << direction << i;
            // The discs are 40 pixels wide, so the centre is 20 right of the edge.
            EXPECT_EQ(o.cx, o.quad[0] + 20.0f);
            mirrored += o.mirrored ? 1 : 0;
        }
        // Seeded: some but not all objects moved.
        EXPECT_GT(mirrored, 0);
        EXPECT_LT(mirrored, 5);
        StartPlaying();

        // A click at the same place in the other half finds an object too.
        for (int i = 0; i < 5; ++i) {
            const sObjGameSprite& o = Object("obj" + std::to_string(i + 1));
            const int cx = int(o.cx);
            // The click lands 400 pixels away from the object, in the other half, and must still
            // find it.
            Click(cx > 400 ? cx - 400 : cx + 400, int(o.cy));
            EXPECT_FALSE(o.visible) << i;
        }
        EXPECT_EQ(app->SoundCount(SOUND_FIND), 5);
        EXPECT_EQ(app->SoundCount(SOUND_MISS), 0);
        StopApp();
    }
}

TEST_F(HiddenObjectLevel, AWrongClickInTheMirrorModeCountsTwiceSoThePenaltyComesAtTheFourth) {
    StartLevel(MakeArchive({{"_sTypeFind", "by mirror"}, {"_iMinut", "5"}}, Objects(2, 420, 200)));
    StartPlaying();
    CGame& game = Game();
    // One miss per second: the penalty is not running after the first three clicks and starts only
    // with the fourth.
    for (int i = 1; i <= 4; ++i) {
        Click(100, 100);
        Seconds(1.0f);
        EXPECT_EQ(game.penalty.Running(), i == 4) << i;
    }
    EXPECT_EQ(app->SoundCount(SOUND_MISS), 4);
}

TEST_F(HiddenObjectLevel, FourQuickMissesMakeTheClockRunTenTimesAsFast) {
    StartLevel(MakeArchive({{"_iMinut", "5"}}, Objects(3)));
    StartPlaying();
    CGame& game = Game();
    EXPECT_EQ(game.mode, FindMode::All);

    // Three misses, then a find: the count starts again.
    for (int i = 0; i < 3; ++i) {
        Click(700, 100);
    }
    ClickObject("obj1");
    EXPECT_EQ(game.misclicks, 0);
    // Three misses, then a pause of 9 seconds: the count starts again.
    for (int i = 0; i < 3; ++i) {
        Click(700, 100);
        // 8.9 seconds between misses stays under the nine-second pause that would reset the count.
        Seconds(8.9f);
    }
    // The wait after the third miss comes to 9.1 seconds, so the next miss starts the count again
    // at 1.
    Seconds(0.2f);
    Click(700, 100);
    EXPECT_EQ(game.misclicks, 1);
    EXPECT_FALSE(game.penalty.Running());

    Click(700, 100);
    Click(700, 100);
    const float before = game.levelClock.remaining;
    const uint32_t clockBefore = GameClock;
    // The fourth quick miss starts the penalty and resets the count at once.
    Click(700, 100);
    EXPECT_TRUE(game.penalty.Running());
    EXPECT_EQ(game.misclicks, 0);
    // The penalty banner sits at y 50, and markAlpha is full while the penalty runs.
    EXPECT_EQ(MessageBanner::Instance().originY, 50.0f);
    EXPECT_EQ(game.markAlpha, 255);
    Seconds(2.02f);
    EXPECT_FALSE(game.penalty.Running());
    // In about two seconds of penalty the level clock loses about 20 seconds and GameClock
    // advances about 20000 ms, ten times the usual rate.
    EXPECT_NEAR(before - game.levelClock.remaining, 20.0f, 0.2f);
    EXPECT_NEAR(float(GameClock - clockBefore), 20000.0f, 200.0f);
    EXPECT_EQ(game.markAlpha, 0);
}

TEST_F(HiddenObjectLevel, TheHurryBannerShowsOnceWhenAMinuteIsLeft) {
    StartLevel(MakeArchive({{"_iMinut", "2"}}, Objects(2)));
    StartPlaying();
    CGame& game = Game();
    MessageBanner& banner = MessageBanner::Instance();
    // _iMinut 2 gives 120 seconds; stepping stops just above the 60-second mark.
    while (game.levelClock.remaining > 60.05f) {
        Step();
    }
    EXPECT_FALSE(game.hurryShown);
    Seconds(0.1f);
    EXPECT_TRUE(game.hurryShown);
    EXPECT_TRUE(banner.IsActive());
    // The hurry banner is placed at y 40, unlike the penalty banner at 50.
    EXPECT_EQ(banner.originY, 40.0f);
    Seconds(10.0f);
    EXPECT_FALSE(banner.IsActive());
    Seconds(20.0f);
    EXPECT_FALSE(banner.IsActive());
}

TEST_F(HiddenObjectLevel, TheHintRechargesInAMinuteOrHalfThatWithAStrongStreak) {
    StartLevel(MakeArchive({{"_iMinut", "5"}}, Objects(3)));
    StartPlaying();
    CGame& game = Game();
    sObjButton& hint = *game.hintButton;
    for (bool streak : {false, true}) {
        Click(int(hint.cx), int(hint.cy));
        EXPECT_EQ(hint.state, sObjButton::Disabled);
        EXPECT_EQ(hint.alpha, 100);
        if (streak) {
            // Setting the glow to 220, current and target, gives the strong-streak case.
            game.streakGlow.current = game.streakGlow.target = 220.0f;
        }
        const float seconds = streak ? 30.0f : 60.0f;
        // 0.2 seconds before the recharge time the hint is still off and its bar not full; 0.1
        // seconds after it, the button is back at full alpha.
        Seconds(seconds - 0.2f);
        EXPECT_EQ(hint.state, sObjButton::Disabled) << streak;
        EXPECT_LT(game.hintBar->target, 1.0f);
        Seconds(0.3f);
        EXPECT_NE(hint.state, sObjButton::Disabled) << streak;
        EXPECT_EQ(hint.alpha, 255);
        EXPECT_EQ(app->SoundCount(SOUND_HINT_FULL), streak ? 2 : 1);
        game.streakGlow.current = game.streakGlow.target = 0.0f;
    }
}

TEST_F(HiddenObjectLevel, AHintWithNothingLeftToFindStaysUsedUp) {
    // Group 9 matches none of the objects, which are all group 0, so nothing is left to find from
    // the start.
    StartLevel(MakeArchive({{"_sTypeFind", "by type"}, {"_iGroupToFind", "9"}, {"_iMinut", "5"}},
                           Objects(3)));
    StartPlaying();
    CGame& game = Game();
    ASSERT_TRUE(game.objectsToFind.empty());
    Click(int(game.hintButton->cx), int(game.hintButton->cy));
    EXPECT_EQ(app->SoundCount(SOUND_HINT_USE), 1);
    // 90 seconds is past the one-minute recharge, yet the hint stays off and no full-hint sound
    // plays.
    Seconds(90.0f);
    EXPECT_EQ(game.hintButton->state, sObjButton::Disabled);
    EXPECT_EQ(app->SoundCount(SOUND_HINT_FULL), 0);
}

TEST_F(HiddenObjectLevel, QuickFindsInTheListRaiseTheStreakGlow) {
    StartLevel(MakeArchive({{"_sTypeFind", "by list"}, {"_iMinut", "5"}}, Objects(6)));
    StartPlaying();
    CGame& game = Game();
    // One find: the glow rises to 30 and falls back after its hold.
    ClickObject("obj6");
    LandFlights();
    // One landed find sets the glow target to 30; the sprite reaches 30 within 0.1 seconds and
    // fades back to 0 within four.
    EXPECT_FLOAT_EQ(game.streakGlow.target, 30.0f);
    Seconds(0.1f);
    EXPECT_EQ(game.streakGlowSprite->alpha, 30);
    Seconds(4.0f);
    EXPECT_EQ(game.streakGlowSprite->alpha, 0);

    // Three finds landing together build on each other up to the full glow.
    ClickObject("obj5");
    ClickObject("obj4");
    ClickObject("obj3");
    LandFlights();
    Seconds(1.0f);
    // Three landings close together push the target above 142 and the sprite to at least 200, and
    // streakState reaches 3.
    EXPECT_GE(game.streakGlowSprite->alpha, 200);
    EXPECT_GT(game.streakGlow.target, 142.0f);
    Seconds(6.0f);
    EXPECT_EQ(game.streakGlowSprite->alpha, 0);
    EXPECT_EQ(game.streakState, 3);
}

TEST_F(HiddenObjectLevel, AFlightFollowsItsLineWhileTheLineSlidesUp) {
    StartLevel(MakeArchive({{"_sTypeFind", "by list"}, {"_iMinut", "5"}}, Objects(7)));
    StartPlaying();
    CGame& game = Game();
    ClickObject("obj7"); // line 1
    Seconds(0.5f);
    ClickObject("obj4"); // line 4
    // lineFlights is indexed by line, so the flight to the fourth line is at index 3.
    FoundFlight* second = game.lineFlights[3];
    ASSERT_NE(second, nullptr);
    // Runs until obj7's flight lands and removes its entry.
    while (game.objectsToFind.size() == 7) {
        Step();
    }
    // The first arrival moves every line up one place: the second flight now
    // belongs to line 3, which starts where line 4 is and slides up.
    EXPECT_EQ(game.lineFlights[2], second);
    EXPECT_EQ(game.listLines[2]->text, "Thing 4");
    // It sits 1.1 above the home of the fourth line, not yet at its own.
    EXPECT_EQ(game.listLines[2]->quad[1], game.lineHomes[3][1] - 1.1f);
    bool followed = true;
    // Up to 100 steps, each checking that the flight's target is the line's current centre, until
    // the line reaches the third home.
    for (int i = 0; i < 100 && game.listLines[2]->quad[1] != game.lineHomes[2][1]; ++i) {
        Step();
        followed = followed && second->target == Vec2(game.listLines[2]->cx, game.listLines[2]->cy);
    }
    EXPECT_TRUE(followed);
    EXPECT_EQ(game.listLines[2]->quad, game.lineHomes[2]);
    LandFlights();
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"obj6", "obj5", "obj3", "obj2", "obj1"}));
    EXPECT_EQ(game.listLines[4]->text, "Thing 1");
}

TEST(CountTextTest, FormatsOneIntegerAndNothingElse) {
    const struct {
        const char* format;
        int count;
        const char* expected;
    } cases[] = {
        {"Left: %d", 7, "Left: 7"},
        {"%02d left", 3, "03 left"},
        {"100%% %i", 4, "100% 4"},
        {"%s %d %n", 5, "%s 5 %n"},
        {"%d of %d", 2, "2 of %d"},
        {"%999999d", 1, "%999999d"},
        {"no count", 9, "no count"},
        {"%", 1, "%"},
        {"A very long count text: %d objects", 12, "A very long count text: "},
    };
    for (const auto& c : cases) {
        // Only the first %d or %i is filled in, and flags such as 02 are kept. %% becomes %, and
        // anything else stays as written, including a second %d and a huge width. The result is
        // cut to 24 characters: the last case keeps exactly the 24 before its %d.
        EXPECT_EQ(FormatCount(c.format, c.count, 24), c.expected) << c.format;
    }
}

TEST_F(HiddenObjectLevel, TypedWords) {
    StartLevel(
        MakeArchive({{"_sTypeFind", "by type"}, {"_iMinut", "5"}}, Objects(3, 40, 330, {1})));
    StartPlaying();
    CGame& game = Game();
    // This typed sequence only acts on list levels, so it leaves listCheat off on a by-type level.
    Type("jadmifyo "); // not a list level
    EXPECT_FALSE(game.listCheat);
    Type("xvrubkelz");
    EXPECT_TRUE(game.nameDisplay);
    // Typing the shorter sequence right after the longer one leaves nameDisplay on.
    Type("vrubkel");
    EXPECT_TRUE(game.nameDisplay);
    Type("qplam");
    // The last sequence wins the level, but without the level-up sound.
    EXPECT_TRUE(game.won);
    // The map only comes after about three seconds and the fade; it gets parameter 1, and the
    // level is removed.
    Seconds(2.9f);
    EXPECT_EQ(app->GetScreen(SCREEN_MAP), nullptr);
    Seconds(0.2f);
    Step(60); // the fade to black
    auto* map = dynamic_cast<RecordedScreen*>(app->GetScreen(SCREEN_MAP));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->param, 1);
    EXPECT_EQ(app->GetScreen(SCREEN_LEVEL), nullptr);
    EXPECT_EQ(app->SoundCount(SOUND_LEVELUP), 0);
}

TEST_F(HiddenObjectLevel, TheListCheatShowsTheNamesOfTheScene) {
    StartLevel(MakeArchive({{"_sTypeFind", "by list"}, {"_iMinut", "5"}}, Objects(4)));
    StartPlaying();
    CGame& game = Game();
    Type("jadmifyo");
    EXPECT_TRUE(game.listCheat);
    Type(" ");
    // Scene order from the start, wrapping round after the fourth.
    const char* expected[] = {"Thing 1", "Thing 2", "Thing 3", "Thing 4", "Thing 1", "Thing 2"};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(game.listLines[i]->text, expected[i]) << i;
    }
    Type(" ");
    EXPECT_EQ(game.listLines[0]->text, "Thing 3");
}

TEST_F(HiddenObjectLevel, APauseFreezesTheStartDelayUntilTheShadeHasGone) {
    StartLevel(MakeArchive({{"_iMinut", "5"}}, Objects(2)));
    WaitForDialog(107);
    ClickDialog(107, "btnOk");
    Step(52);
    ClickDialog(111, "btnOk"); // the tutorial of the first level
    Step(52);
    CGame& game = Game();
    ASSERT_EQ(game.DialogStateValue(), LevelScreen::DialogClosed);
    Step(50);
    const float delay = game.startDelay.remaining;
    const uint32_t clockMs = GameClock;
    EXPECT_NEAR(delay, 1.5f, 0.02f);

    app->OnFocusLost();
    // Losing focus raises the shade to 160 within 100 steps, while the start delay and GameClock
    // stay frozen.
    Step(100);
    EXPECT_EQ(game.pauseShade, 160);
    EXPECT_EQ(game.startDelay.remaining, delay);
    EXPECT_EQ(GameClock, clockMs);
    const std::string shot = Screenshot("level_pause");
    EXPECT_TRUE(std::filesystem::exists(shot));

    app->OnFocusGained();
    // After focus returns the shade is gone in 40 steps, and the start delay only moves on the
    // step after that.
    Step(40);
    EXPECT_EQ(game.pauseShade, 0);
    EXPECT_EQ(game.startDelay.remaining, delay);
    Step(1);
    EXPECT_LT(game.startDelay.remaining, delay);
}

TEST_F(HiddenObjectLevel, ALostLevelOpensTheDefeatMenuWhichCanReplayIt) {
    StartLevel(MakeArchive({{"_iMinut", "1"}}, Objects(2)));
    StartPlaying();
    CGame* first = &Game();
    // Running to 0.05 seconds before the limit, then 0.1 more, shows that the level is lost just
    // as its time runs out.
    Seconds(first->levelClock.remaining - 0.05f);
    EXPECT_FALSE(first->lost);
    Seconds(0.1f);
    EXPECT_TRUE(first->lost);
    EXPECT_EQ(app->SoundCount(SOUND_DEFEAT), 1);
    EXPECT_EQ(first->timeText->text, "00 : 00");
    ClickObject("obj1"); // nothing is found after the end
    EXPECT_TRUE(Object("obj1").visible);
    // About three seconds after the loss the defeat menu opens as dialog 108 and keeps the level's
    // dialog state open.
    Seconds(3.1f);
    auto* menu = dynamic_cast<CBaseDialog*>(app->FindDialog(108));
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->Find("box_dlgDefeatMenu"), nullptr);
    EXPECT_EQ(first->DialogStateValue(), LevelScreen::DialogOpen);

    ClickDialog(108, kReplayName);
    // Replay builds a second level, in which nothing is lost and both objects are to find again.
    Step(120);
    EXPECT_EQ(app->levelsBuilt, 2);
    EXPECT_EQ(app->FindDialog(108), nullptr);
    EXPECT_FALSE(Game().lost);
    EXPECT_EQ(Game().objectsToFind.size(), 2u);
}

TEST_F(HiddenObjectLevel, ARelaxedPlayerPlaysPastTheTimeLimitWithoutLosing) {
    // A player in relaxed mode, for this test only (kept in memory).
    ASSERT_TRUE(Players().AddPlayer("Relaxed", false, false));
    // The destructor removes the test player even if an assertion ends the test early.
    struct Remove {
        ~Remove() { Players().DeletePlayer("Relaxed"); }
    } remove;
    CurrentPlayer()->SetRelaxed(true);
    StartLevel(MakeArchive({{"_iMinut", "1"}}, Objects(2)));
    StartPlaying();
    CGame& game = Game();
    // Half a minute past the limit, with four quick misses on the way.
    for (int i = 0; i < 4; ++i) {
        Click(700, 100 + 10 * i);
        Step(10);
    }
    // 90 seconds runs past the one-minute limit with no loss, no time-up, no hurry banner and no
    // defeat sound.
    Seconds(90.0f);
    EXPECT_FALSE(game.lost);
    EXPECT_FALSE(game.timeUp);
    EXPECT_FALSE(game.hurryShown);
    EXPECT_EQ(app->SoundCount(SOUND_DEFEAT), 0);
    EXPECT_FALSE(MessageBanner::Instance().IsActive());
    // The clock shows the time taken; the bar is full past the limit.
    char taken[32];
    // The expected text is the elapsed GameClock as two-digit minutes and seconds: 95000 ms gives
    // "01 : 35".
    std::snprintf(taken, sizeof taken, "%.2u : %.2u", GameClock / 60000u, GameClock / 1000u % 60u);
    EXPECT_GT(GameClock, 90000u);
    EXPECT_EQ(game.timeText->text, taken);
    EXPECT_FLOAT_EQ(game.timeBar->target, 1.0f);
    ClickObject("obj1");
    ClickObject("obj2");
    // Finding both objects still wins the level, with allFound set, within 1000 steps.
    for (int i = 0; i < 1000 && !game.won; ++i) {
        Step();
    }
    EXPECT_TRUE(game.won);
    EXPECT_TRUE(game.allFound);
}

TEST_F(HiddenObjectLevel, AWonLevelReachesTheMapWithItsTime) {
    StartLevel(MakeArchive({{"_iMinut", "5"}}, Objects(2)));
    StartPlaying();
    CGame& game = Game();
    ClickObject("obj1");
    ClickObject("obj2");
    while (!game.won) {
        Step();
    }
    const uint32_t wonAt = GameClock;
    EXPECT_TRUE(game.allFound);
    EXPECT_EQ(app->SoundCount(SOUND_LEVELUP), 1);
    EXPECT_EQ(game.countLabel->text, "Left: 0");
    // 400 steps cover the three-second win delay and the fade to the map.
    Step(400);
    auto* map = dynamic_cast<RecordedScreen*>(app->GetScreen(SCREEN_MAP));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->param, 1);
    // The clock ran on through the three seconds of the win delay.
    EXPECT_NEAR(double(map->clockAtCreation), double(wonAt + 3000), 20.0);
    EXPECT_EQ(app->GetScreen(SCREEN_LEVEL), nullptr);
}

TEST_F(HiddenObjectLevel, AFoundObjectWithoutAFreeFlightCountsAtOnce) {
    // 27 vertex-shaped objects from (20, 60), in rows of eight, 60 pixels apart.
    StartLevel(MakeArchive({{"_iMinut", "5"}}, Objects(27, 20, 60, {0}, true)));
    StartPlaying();
    CGame& game = Game();
    for (int i = 1; i <= 26; ++i) {
        ClickObject("obj" + std::to_string(i));
    }
    // After 26 finds every slot is busy, yet one entry is already gone: the find that found no
    // free slot counted at once, while the others wait for their flights.
    EXPECT_EQ(FlightsInUse(), CGame::kFlightSlots);
    EXPECT_EQ(game.objectsToFind.size(), 26u);
    EXPECT_EQ(game.countLabel->text, "Left: 26");
    LandFlights(20.0f);
    EXPECT_EQ(game.objectsToFind.size(), 1u);
    ClickObject("obj27");
    LandFlights();
    Step(1);
    EXPECT_TRUE(game.won);
}

TEST_F(HiddenObjectLevel, AnObjectOnItsWayCannotBeFoundAgain) {
    // Vertex-shaped objects stay clickable while hidden.
    StartLevel(MakeArchive({{"_iMinut", "5"}}, Objects(2, 40, 330, {0}, true)));
    StartPlaying();
    ClickObject("obj1");
    // The second click on obj1 while it flies counts as a miss and starts no second flight.
    ClickObject("obj1");
    EXPECT_EQ(FlightsInUse(), 1);
    EXPECT_EQ(app->SoundCount(SOUND_FIND), 1);
    EXPECT_EQ(app->SoundCount(SOUND_MISS), 1);
    LandFlights();
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"obj2"});
}

// Two objects to find may share a name: each arrival removes the entry of
// the object that flew, so the other stays findable and the level winnable.
TEST_F(HiddenObjectLevel, TwoObjectsOfOneNameAreEachFoundByThemselves) {
    std::vector<Json> objects = Objects(2);
    for (Json& object : objects) {
        object["name"] = "twin";
    }
    StartLevel(MakeArchive({{"_iMinut", "5"}}, objects));
    StartPlaying();
    CGame& game = Game();
    ASSERT_EQ(game.objectsToFind.size(), 2u);
    sObjGameSprite* const first = game.objectsToFind[0];
    sObjGameSprite* const second = game.objectsToFind[1];
    // Finding the second twin first must remove that object's own entry, not the first one that
    // shares its name.
    Click(int(second->cx), int(second->cy));
    LandFlights();
    ASSERT_EQ(game.objectsToFind, std::vector<sObjGameSprite*>{first});
    Click(int(first->cx), int(first->cy));
    LandFlights();
    Step(1);
    EXPECT_TRUE(game.won);
}

} // namespace
