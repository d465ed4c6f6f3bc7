// The bonus level played through the widget manager's input in simulated
// time (one update per 10 ms tick), on scenes compiled from JSON sources by
// the scene compiler.
#include "SceneSources.h"
#include "support/SceneJson.h"

#include "app/GameApp.h"
#include "gameplay/BestTimes.h"
#include "gameplay/CGameBonus.h"
#include "gameplay/PlayerFiles.h"
#include "gameplay/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SoftwareDisplay.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"

#include <unistd.h>

#include "resources/ImageLoader.h"
#include "scene/SceneArchive.h"
#include "scene/sObjButton.h"
#include "widgets/WidgetManager.h"
#include <filesystem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace Tovo {
namespace {

using SceneCompiler::Json;

using Test::Obj;

// Builds a 3 by 3 tile level. _sTypeFind picks the puzzle, _iNumQuad is the side, and an _iMinut
// of 1 gives the 60-second limit that the defeat test runs out. sprGame is the 512-pixel square
// the board is laid over.
Json TileLevel(const std::string& name, const std::string& type, int side) {
    return Obj(name, "group", {0, 0, 800, 600},
               {{"_sTypeFind", type},
                {"_iNumQuad", std::to_string(side)},
                {"_iMinut", "1"},
                {"_keyText", "task"}},
               {Obj("bg", "sprite", {0, 0, 800, 600}, {{"_keyImg", "background"}}),
                Obj("sprGame", "sprite", {144, 64, 512, 512}, {{"_keyImg", "picture"}})});
}

// Cards in a row of `count`; `overlap` moves card1 half over card0.
Json CardLevel(const std::string& name, int count, int faceTypes, bool overlap = false) {
    // Cards sit six to a row, 120 pixels apart, with rows 160 pixels apart; with overlap, card1
    // starts at x 90 and so covers 90 to 190 over card0's 40 to 140.
    std::vector<Json> children = {
        Obj("bg", "sprite", {0, 0, 800, 600}, {{"_keyImg", "background"}})};
    for (int i = 0; i < count; ++i) {
        int x = 40 + (i % 6) * 120;
        if (overlap && i == 1) {
            x = 90;
        }
        children.push_back(Obj("card" + std::to_string(i), "sprite",
                               {x, 100 + (i / 6) * 160, 100, 140}, {{"_keyImg", "placeholder"}}));
    }
    return Obj(name, "group", {0, 0, 800, 600},
               {{"_sTypeFind", "card"},
                {"_iNumQuad", std::to_string(count)},
                {"_iNumType", std::to_string(faceTypes)},
                {"_iMinut", "1"},
                {"_keyText", "task"}},
               children);
}

// The top panel places btnHint at x 700 to 780 and y 10 to 50, which the hint press at (740, 30)
// relies on.
std::vector<Json> TestScenes() {
    return {
        Obj("mnTopGameBonus", "group", {0, 0, 800, 60}, {},
            {Obj("panelBack", "sprite", {0, 0, 800, 60}, {{"_keyImg", "panel"}}),
             Obj("txtTimeLeft", "text", {20, 10, 120, 40}, {{"_sFont", "FONT_GENERAL"}}),
             Obj("progrTime", "progress", {150, 20, 300, 20},
                 {{"_keyImgBack", "barBack"}, {"_keyImg", "barFill"}, {"_fSpeed", "1"}}),
             Obj("btnHint", "button", {700, 10, 80, 40}, {{"_keyImg", "button"}}),
             Obj("progrHint", "progress", {600, 20, 90, 20},
                 {{"_keyImgBack", "barBack"}, {"_keyImg", "barFill"}, {"_fSpeed", "1"}})}),
        TileLevel("LevelBonus11", "translate", 3),
        TileLevel("LevelBonus12", "rotate", 3),
        CardLevel("LevelBonus13", 12, 6),
        CardLevel("LevelBonus14", 4, 1),
        CardLevel("LevelBonus15", 4, 4, true),
        CardLevel("LevelBonus16", 6, 3),
        Obj("dlgDefeatMenu", "group", {200, 150, 400, 300}, {},
            {Obj("back", "sprite", {200, 150, 400, 300}, {{"_keyImg", "panel"}})}),
    };
}

// Packs an opaque pixel with red in bits 16 to 23, clamping each channel so that gradients running
// past 255 saturate.
uint32_t Pack(int r, int g, int b) {
    return 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) << 16 |
           uint32_t(std::clamp(g, 0, 255)) << 8 | uint32_t(std::clamp(b, 0, 255));
}

// Images by load name: a picture whose every part looks different (red grows
// to the right, green downwards, with rings), card faces with a mark in
// their top-left corner, and plain fills for the rest.
std::unique_ptr<Image> MakeImage(const std::string& name) {
    // Fills a new image row by row from the pixel function, then marks the pixels changed, as
    // every direct pixel write in these tests does.
    const auto make = [](int w, int h, auto pixel) {
        auto image = std::make_unique<MemoryImage>(w, h);
        uint32_t* p = image->Pixels();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                p[y * w + x] = pixel(x, y);
            }
        }
        image->MarkPixelsChanged();
        return image;
    };
    if (name == "picture") {
        return make(512, 512, [](int x, int y) {
            const int dx = x - 256, dy = y - 256;
            // Rings are the bands of squared distance from the centre whose index, squared
            // distance divided by 1500, is a multiple of 4; they get a blue of 220, other pixels
            // 60.
            const bool ring = ((dx * dx + dy * dy) / 1500) % 4 == 0;
            const bool arrow = x > 40 && x < 140 && y > 40 && y < 60 + (x - 40) / 2;
            return arrow ? Pack(255, 255, 255) : Pack(x / 2, y / 2, ring ? 220 : 60);
        });
    }
    if (name == "card_back") {
        return make(100, 140, [](int x, int y) {
            const bool border = x < 4 || y < 4 || x >= 96 || y >= 136;
            return border ? Pack(240, 240, 240) : Pack(30, 40, ((x + y) / 10) % 2 ? 160 : 120);
        });
    }
    if (name == "background") {
        return make(800, 600, [](int x, int y) { return Pack(30 + y / 20, 50, 40 + x / 40); });
    }
    // Any other name gets a 16 by 16 grey fill.
    return make(16, 16, [](int, int) { return Pack(128, 128, 128); });
}

// number must be 1 to 8, since it indexes colours[number - 1]. Bars are 7 pixels tall on a
// 12-pixel pitch from y 20; for example, face 3 has bars on rows 20 to 26, 32 to 38 and 44 to 50.
std::unique_ptr<MemoryImage> MakeFace(int number) {
    static const uint32_t colours[8] = {Pack(220, 60, 60),  Pack(60, 200, 60),  Pack(60, 90, 230),
                                        Pack(230, 200, 40), Pack(200, 60, 200), Pack(40, 200, 200),
                                        Pack(240, 140, 40), Pack(140, 140, 140)};
    auto image = std::make_unique<MemoryImage>(100, 140);
    uint32_t* p = image->Pixels();
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool border = x < 4 || y < 4 || x >= 96 || y >= 136;
            const bool corner = x < 30 && y < 30;
            // One bar per face number, so faces tell apart in pictures.
            const bool bar =
                x >= 40 && x < 80 && y >= 20 && y < 20 + 12 * number && (y - 20) % 12 < 7;
            p[y * 100 + x] = border || corner || bar ? Pack(250, 250, 250) : colours[number - 1];
        }
    }
    image->MarkPixelsChanged();
    return image;
}

// The application with screen creation recorded instead of performed.
class RecordingGame : public GameApp {
public:
    RecordingGame() { SetSettingsStore(std::make_unique<SettingsStore>()); }
    // Records the type and parameter, reports the type back, and returns nullptr, so no screen is
    // built; the win test reads created.
    Widget* CreateScreen(int type, int param, int* typeOut) override {
        *typeOut = type;
        created.emplace_back(type, param);
        return nullptr;
    }
    std::vector<std::pair<int, int>> created;
};

class BonusLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The virtual clock is installed before the application is made, and levelsPerLocation
        // gives two locations, holding 2 levels and 1 level.
        SetClock(&clock);
        app = std::make_unique<RecordingGame>();
        theGame = app.get();
        levelsPerLocation = {2, 1};

        SceneCompiler::Sources sources;
        Json entries = Json::array();
        for (const Json& scene : TestScenes()) {
            // Each scene is stored as scenes/N.json, where N is its position, and the archive
            // index maps its name to that file.
            const std::string file = "scenes/" + std::to_string(entries.size()) + ".json";
            entries.push_back({{"name", scene["name"]}, {"file", file}});
            sources.files[file] = scene;
        }
        sources.files["archive.json"] = {{"header", {0, 0, 0}}, {"entries", entries}};
        Json records = Json::array();
        // Each image key gets a record with a backslash-separated path, and the loader below hands
        // MakeImage only the part after the last slash or backslash.
        for (const char* key : {"background", "picture", "card_back", "placeholder", "panel",
                                "barBack", "barFill", "button"}) {
            records.push_back({{"key", key},
                               {"path", std::string("data\\img\\") + key + ".png"},
                               {"preload", "0"},
                               {"column", "1"},
                               {"row", "1"}});
        }
        sources.files["images.json"] = {{"records", records}};
        sources.files["texts.json"] = {
            {"header", {0, 0}},
            {"texts", {{"task", "Put the picture together"}, {"article", "Chapter"}}}};
        const SceneCompiler::Binary binary = SceneCompiler::Compile(sources);
        SceneArchive& archive = TheSceneArchive();
        archive.SetImageLoader([](const std::string& path) {
            return MakeImage(path.substr(path.find_last_of("\\/") + 1));
        });
        // A fatal assertion in SetUp stops the test body from running, and the archive's error
        // text is printed.
        ASSERT_TRUE(archive.OpenFromMemory(binary.archive, binary.texts)) << archive.LastError();
        for (int i = 0; i < 8; ++i) {
            // The fixture owns the face images in faces, while cardImages holds raw pointers to
            // them for the game to draw.
            faces[size_t(i)] = MakeFace(i + 1);
            cardImages[i] = faces[size_t(i)].get();
        }
    }
    void TearDown() override {
        // Images go before the application that hosts them.
        if (Widget* level = app->screens[SCREEN_LEVEL]) {
            app->widgetManager->Detach(level);
            delete level;
            app->screens[SCREEN_LEVEL] = nullptr;
        }
        for (Image*& face : cardImages) {
            face = nullptr;
        }
        for (auto& face : faces) {
            face.reset();
        }
        CloseSceneArchive();
        app.reset();
        TheSceneArchive().SetImageLoader(nullptr);
        levelsPerLocation.clear();
        SetClock(nullptr);
    }

    // The level of a scene, attached as the level screen and begun; play
    // starts after its 2 s start delay.
    CGameBonus* Start(const std::string& name, uint32_t seed = 1) {
        // Any earlier level is replaced, so one test can call Start many times, as the seed search
        // and the win cases do.
        if (Widget* old = app->screens[SCREEN_LEVEL]) {
            app->widgetManager->Detach(old);
            delete old;
            app->screens[SCREEN_LEVEL] = nullptr;
        }
        // Seeding comes before construction, so that the random deal made when the level begins is
        // repeatable.
        SeedRandom(seed);
        auto* level = new CGameBonus(name);
        level->SetBounds(0, 0, 800, 600);
        app->screens[SCREEN_LEVEL] = level;
        app->widgetManager->Attach(level);
        level->BeginLevel();
        // 201 ticks of 10 ms carry play just past the 2-second start delay.
        Ticks(201);
        return level;
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            app->widgetManager->TickFrame();
        }
    }
    // The pointer moves first, then presses and releases at the same spot; code 1 is a left click
    // and -1 a right click.
    void Press(float x, float y, int code = 1) {
        app->widgetManager->PointerMoved(int(x), int(y));
        app->widgetManager->PointerPressed(int(x), int(y), code);
        app->widgetManager->PointerReleased(int(x), int(y), code);
    }
    void PressTile(const CGameBonus* level, int i, int code = 1) {
        float x = 0.0f, y = 0.0f;
        QuadCentre(level->Board().tiles[size_t(i)].quad, x, y);
        Press(x, y, code);
    }
    // Ticks until no tile moves or waits.
    void Settle(const CGameBonus* level) {
        // The loop stops after 1000 ticks, and FAIL returns only from this helper.
        for (int i = 0; i < 1000; ++i) {
            const auto& tiles = level->Board().tiles;
            if (std::none_of(tiles.begin(), tiles.end(), [](const BonusTile& t) {
                    return t.state == BonusTile::Moving || t.state == BonusTile::Removing;
                })) {
                return;
            }
            Ticks(1);
        }
        FAIL() << "tiles never came to rest";
    }
    // Writes the screen as PNG into $TOVO_LEVEL_SHOTS when it is set.
    void Snapshot(CGameBonus* level, const std::string& file) {
        // Without the environment variable no files are written.
        const char* dir = std::getenv("TOVO_LEVEL_SHOTS");
        if (dir == nullptr) {
            return;
        }
        SoftwareDisplay display;
        display.Init(800, 600, true, nullptr);
        ScreenImage* screen = display.GetScreenImage();
        Graphics g(screen);
        level->Paint(g);
        // The stride passed to WritePng is 800 pixels, one full screen row.
        WritePng((std::filesystem::path(dir) / file).string(), screen->Pixels(), 800, 600, 800);
    }
    // Returns the first tile index that satisfies pred and is not skip, or -1 when none does.
    int Find(const CGameBonus* level, const std::function<bool(const BonusTile&)>& pred,
             int skip = -1) {
        const auto& tiles = level->Board().tiles;
        for (size_t i = 0; i < tiles.size(); ++i) {
            if (int(i) != skip && pred(tiles[i])) {
                return int(i);
            }
        }
        return -1;
    }

    VirtualClock clock{1000};
    std::unique_ptr<RecordingGame> app;
    std::array<std::unique_ptr<MemoryImage>, 8> faces;
};

TEST_F(BonusLevelTest, SlidingPictureSelectsOnlyStrayTilesAndIsWonBySwapping) {
    CGameBonus* level = Start("LevelBonus11", 5);
    ASSERT_EQ(level->Kind(), BonusKind::Translate);
    const BonusBoard& board = level->Board();
    ASSERT_EQ(board.tiles.size(), 9u);
    Snapshot(level, "bonus_translate_dealt.png");

    // A tile at home cannot be chosen.
    const int home = Find(level, [](const BonusTile& t) { return t.IsHome(); });
    if (home >= 0) {
        PressTile(level, home);
        EXPECT_EQ(board.selected, -1);
    }
    // The same tile twice clears the choice.
    const int stray = Find(level, [](const BonusTile& t) { return !t.IsHome(); });
    ASSERT_GE(stray, 0);
    PressTile(level, stray);
    EXPECT_EQ(board.selected, stray);
    Snapshot(level, "bonus_translate_selected.png");
    PressTile(level, stray);
    EXPECT_EQ(board.selected, -1);

    // The hint is used up in the bonus level too.
    auto* hint = dynamic_cast<sObjButton*>(FindObject(level->panel, "btnHint"));
    ASSERT_NE(hint, nullptr);
    // (740, 30) hits btnHint. After use, the recharge timer runs and the button's alpha drops to
    // 100.
    Press(740, 30);
    EXPECT_TRUE(level->hintRecharge.Running());
    EXPECT_EQ(hint->alpha, 100);

    // Swap each stray tile with the one that belongs where it stands.
    for (int guard = 0; guard < 9 && !level->won; ++guard) {
        const int off = Find(level, [](const BonusTile& t) { return !t.IsHome(); });
        ASSERT_GE(off, 0);
        const BonusTile& t = board.tiles[size_t(off)];
        const int owner = Find(level, [&](const BonusTile& o) {
            return o.homeColumn == t.column && o.homeRow == t.row;
        });
        PressTile(level, off);
        PressTile(level, owner);
        EXPECT_EQ(board.selected, -1);
        // Four ticks into the swap the tiles are still moving.
        Ticks(4);
        if (guard == 0) {
            Snapshot(level, "bonus_translate_moving.png");
        }
        EXPECT_FALSE(level->won); // not while tiles are moving
        Settle(level);
        // One tick after the tiles settle, the level sees that the board is solved.
        Ticks(1);
        EXPECT_TRUE(board.tiles[size_t(owner)].IsHome());
    }
    EXPECT_TRUE(level->won);
    Snapshot(level, "bonus_translate_won.png");
}

TEST_F(BonusLevelTest, TurningPictureCountsUprightTilesAndTurnsThemAwayAgain) {
    CGameBonus* level = Start("LevelBonus12", 9);
    ASSERT_EQ(level->Kind(), BonusKind::Rotate);
    const BonusBoard& board = level->Board();
    Snapshot(level, "bonus_rotate_dealt.png");
    for (const BonusTile& t : board.tiles) {
        EXPECT_NE(t.value, 3); // every tile starts turned
    }

    // Left clicks turn the first tile upright; it counts as solved alone.
    while (board.tiles[0].value != 3) {
        PressTile(level, 0);
        Settle(level);
    }
    EXPECT_TRUE(board.IsSolved(board.tiles[0]));
    Ticks(1);
    // One upright tile is solved on its own but does not win the level.
    EXPECT_FALSE(level->won);
    // A left click turns it away again, a right click back.
    PressTile(level, 0);
    // A left click steps the value up modulo 4, so 3 wraps to 0 at once, before the turn animates;
    // a right click steps it down, taking 0 back to 3.
    EXPECT_EQ(board.tiles[0].value, 0);
    Settle(level);
    EXPECT_FALSE(board.IsSolved(board.tiles[0]));
    PressTile(level, 0, -1);
    Settle(level);
    EXPECT_TRUE(board.IsSolved(board.tiles[0]));

    // Right clicks solve the rest.
    for (size_t i = 1; i < board.tiles.size(); ++i) {
        while (board.tiles[i].value != 3) {
            PressTile(level, int(i), -1);
            Settle(level);
        }
        if (i == 4) {
            Snapshot(level, "bonus_rotate_half.png");
        }
    }
    Ticks(1);
    EXPECT_TRUE(level->won);
    Snapshot(level, "bonus_rotate_won.png");
}

TEST_F(BonusLevelTest, MemoryCardsOfOneFaceAllMatchEachOther) {
    // One face type: the two dealt pairs share it, so any two cards match.
    CGameBonus* level = Start("LevelBonus14", 3);
    const BonusBoard& board = level->Board();
    ASSERT_EQ(board.tiles.size(), 4u);
    for (const auto& [a, b] : {std::pair{0, 3}, std::pair{2, 1}}) {
        PressTile(level, a);
        PressTile(level, b);
        if (a == 0) {
            // One second after the second press, the matched pair is being removed.
            Ticks(100);
            EXPECT_EQ(board.tiles[0].state, BonusTile::Removing);
            Snapshot(level, "bonus_card_removing.png");
        }
        Settle(level);
        EXPECT_EQ(board.tiles[size_t(a)].state, BonusTile::Removed);
        EXPECT_EQ(board.tiles[size_t(b)].state, BonusTile::Removed);
    }
    Ticks(1);
    EXPECT_TRUE(level->won);
}

TEST_F(BonusLevelTest, ACardCannotBeTheSecondOfItsOwnPair) {
    CGameBonus* level = Start("LevelBonus14", 3);
    const BonusBoard& board = level->Board();
    PressTile(level, 0);
    Settle(level);
    ASSERT_TRUE(board.tiles[0].faceShown);
    PressTile(level, 0); // face up and hit, but it would match itself
    Ticks(1);
    // No second card is taken, the card stays face up and idle, and all four cards remain.
    EXPECT_EQ(board.secondCard, -1);
    EXPECT_EQ(board.tiles[0].state, BonusTile::Idle);
    EXPECT_TRUE(board.tiles[0].faceShown);
    EXPECT_EQ(board.cardsLeft, 4);
}

TEST_F(BonusLevelTest, APressOnOverlappingCardsTurnsTheLaterOne) {
    CGameBonus* level = Start("LevelBonus15", 3);
    Press(120, 150); // card0 spans 40..140, card1 90..190
    // The point (120, 150) lies inside both cards, and the later card in tile order wins.
    EXPECT_EQ(level->Board().firstCard, 1);
    EXPECT_EQ(level->Board().tiles[0].state, BonusTile::Idle);
}

TEST_F(BonusLevelTest, AThirdCardWaitsWhileAMissedPairIsShown) {
    // Find a deal with two cards of different faces.
    CGameBonus* level = nullptr;
    int a = -1, b = -1;
    // Each new seed restarts the level until some card's face differs from card 0's.
    for (uint32_t seed = 1; seed < 50 && b < 0; ++seed) {
        level = Start("LevelBonus16", seed);
        a = 0;
        b = Find(level,
                 [&](const BonusTile& t) { return t.value != level->Board().tiles[0].value; });
    }
    ASSERT_GE(b, 0);
    // c is the first of 1, 2 and 3 that is neither a nor b; with a at 0 that is 1, unless b is 1,
    // in which case it is 2.
    const int c = a != 1 && b != 1 ? 1 : (a != 2 && b != 2 ? 2 : 3);
    ASSERT_GE(c, 0);
    const BonusBoard& board = level->Board();
    PressTile(level, a);
    PressTile(level, b);
    // Both turn face up, then wait half a second before turning back.
    while (board.firstCard >= 0) {
        Ticks(1);
    }
    EXPECT_TRUE(board.tiles[size_t(a)].faceShown);
    Snapshot(level, "bonus_card_missed.png");
    // For 45 ticks, 0.45 s, which falls inside the half-second wait, pressing a third card neither
    // takes it nor hides the pair.
    for (int i = 0; i < 45; ++i) {
        PressTile(level, c);
        EXPECT_EQ(board.firstCard, -1) << i;
        EXPECT_TRUE(board.tiles[size_t(a)].faceShown);
        Ticks(1);
    }
    Settle(level);
    EXPECT_FALSE(board.tiles[size_t(a)].faceShown);
    EXPECT_FALSE(board.tiles[size_t(b)].faceShown);
    PressTile(level, c);
    // Once the pair has turned back, the same press takes card c as the first card.
    EXPECT_EQ(board.firstCard, c);
}

TEST_F(BonusLevelTest, WinningLeadsToTheMapOrAfterTheLastLevelToTheWinScreen) {
    struct Case {
        int location;
        int level;
        int screen;
        int param;
    };
    // Two locations of 2 and 1 levels.
    const Case cases[] = {{0, 0, SCREEN_MAP, 1}, {0, 1, SCREEN_MAP, 1}, {1, 0, SCREEN_WIN, 0}};
    // A player, so that the last level can keep its time (the map keeps the others').
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovo-bonus-win-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    LoadBestTimes(folder / "data.dat");
    LoadPlayers(folder / "profile.dat");
    ASSERT_TRUE(AddPlayer("Ann"));
    for (const Case& c : cases) {
        app->created.clear();
        app->currentLocation = c.location;
        app->currentLevel = c.level;
        // The player's article and episode are set to the location and level being played.
        CurrentPlayer()->article = c.location;
        CurrentPlayer()->episode = c.level;
        CGameBonus* level = Start("LevelBonus14", 3);
        // With one face type, the pairs (0, 1) and (2, 3) always match.
        for (const auto& [a, b] : {std::pair{0, 1}, std::pair{2, 3}}) {
            PressTile(level, a);
            PressTile(level, b);
            Settle(level);
        }
        Ticks(1);
        ASSERT_TRUE(level->won);
        // 1 + 299 = 300 ticks after the win, nothing has been created; 2 more ticks pass the
        // 3-second delay, exactly one screen is created, and the level screen is released.
        Ticks(299);
        EXPECT_TRUE(app->created.empty()); // the win delay is 3 s
        Ticks(2);
        ASSERT_EQ(app->created.size(), 1u);
        EXPECT_EQ(app->created[0], std::make_pair(c.screen, c.param));
        EXPECT_EQ(app->GetScreen(SCREEN_LEVEL), nullptr);
    }
    // Only the last level, at location 1 and level 0, keeps a best time, and that time is written
    // to data.dat, so a fresh table loaded from the file finds it too.
    EXPECT_EQ(FindBestTime(0, 0), nullptr);
    ASSERT_NE(FindBestTime(1, 0), nullptr);
    EXPECT_EQ(FindBestTime(1, 0)->Name(), "Ann");
    BestTimeTable saved;
    ASSERT_TRUE(saved.LoadBestTimes(folder / "data.dat"));
    EXPECT_NE(saved.FindBestTime(1, 0), nullptr);
    ClearPlayers();
    std::filesystem::remove_all(folder);
}

TEST_F(BonusLevelTest, RunningOutOfTimeOpensTheDefeatMenu) {
    CGameBonus* level = Start("LevelBonus13", 2);
    Snapshot(level, "bonus_card_dealt.png");
    PressTile(level, 0);
    // Two cards are turned so that the 40-tick snapshot catches them mid-turn.
    PressTile(level, 5);
    Ticks(40);
    Snapshot(level, "bonus_card_turning.png");
    // 6000 ticks of 10 ms make 60 s, which uses up the level's one minute.
    Ticks(60 * 100);
    EXPECT_TRUE(level->lost);
    EXPECT_FALSE(level->won);
    // 301 more ticks carry play past the 3-second delay; the defeat dialog is then open and no
    // screen has been created.
    Ticks(301);
    EXPECT_NE(app->FindDialog(108), nullptr);
    EXPECT_EQ(level->DialogStateValue(), LevelScreen::DialogOpen);
    EXPECT_TRUE(app->created.empty());
}

} // namespace
} // namespace Tovo
