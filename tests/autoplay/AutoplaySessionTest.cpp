// The autoplay player on the demo game: the whole session from the splash to
// the win screen, headless in simulated time, and the player files it leaves.
#include "gameplay/BestTimes.h"
#include "gameplay/PlayerList.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(TOVO_EXECUTABLE) && defined(TOVO_DEMO_DIR)

namespace {

namespace fs = std::filesystem;

using Tovo::Testing::RunResult;

// A scratch copy of the built demo data and a home of its own, so that the
// session's player files and settings touch nothing else.
class AutoplaySession : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("tovo-autoplay-" + std::to_string(rd()));
        data = root / "demo";
        Prepare(root);
    }
    // A fresh copy of the demo data in `base`/demo and a home in `base`/home.
    static void Prepare(const fs::path& base) {
        fs::create_directories(base / "home");
        fs::copy(TOVO_DEMO_DIR, base / "demo", fs::copy_options::recursive);
        for (const char* name : {"profile.dat", "data.dat"}) {
            fs::remove(base / "demo" / name);
        }
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) {
            fs::remove_all(root, ec);
        }
    }

    RunResult Run(const std::string& environment, const std::string& switches = "") {
        return RunIn(root, environment, switches);
    }
    // A session on the data and home prepared in `base`, with command-line
    // `switches` after the data folder's.
    static RunResult RunIn(const fs::path& base, const std::string& environment,
                           const std::string& switches = "") {
        const fs::path log = base / "output.txt";
        const fs::path data = base / "demo";
        const std::string home = (base / "home").string();
        const std::string command = "env HOME='" + home + "' XDG_CONFIG_HOME='" + home +
                                    "/config' XDG_DATA_HOME='" + home + "/data' XDG_RUNTIME_DIR='" +
                                    home + "' TOVO_HEADLESS=1 TOVO_CLOCK=virtual TOVO_AUTOPLAY=1 " +
                                    environment + " '" + TOVO_EXECUTABLE + "' -changedir='" +
                                    data.string() + "' " + switches;
        return Tovo::Testing::RunLogged(command, log);
    }

    fs::path root;
    fs::path data;
};

// The number of levels of each location, from the demo's settings source.
std::vector<int> LevelsPerLocation() {
    std::ifstream in(fs::path(TOVO_TEST_SOURCE_DIR) / "content/scenes/scenes/Main.json");
    const nlohmann::json main = nlohmann::json::parse(in);
    int locations = 0;
    std::vector<std::pair<std::string, int>> values;
    for (const auto& pair : main.at("properties")) {
        if (!pair.at(1).is_number_integer()) {
            continue;
        }
        values.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<int>());
        if (values.back().first == "_iNumLocations") {
            locations = values.back().second;
        }
    }
    std::vector<int> levels(size_t(locations), 0);
    for (const auto& [key, value] : values) {
        for (int i = 0; i < locations; ++i) {
            if (key == "_iNumLev" + std::to_string(i + 1)) {
                levels[size_t(i)] = value;
            }
        }
    }
    return levels;
}

TEST_F(AutoplaySession, PlaysTheDemoToTheWinScreenAndLeavesProgressAndBestTimes) {
    const RunResult r = Run("");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("autoplay: the game was won and quit"), std::string::npos) << r.output;

    // Every kind of screen and dialog was passed, as the session logs them.
    for (const char* view :
         {"  loading\n", "  mainmenu+dlgName\n", "  mainmenu+dlgOptions\n",
          "  mainmenu+dlgCredits\n", "  mainmenu+dlgPlayer\n", "  mainmenu+dlgExit\n", "  map\n",
          "  map+dlgStory\n", "+dlgGame\n", "+dlgGameMenu\n", "+dlgDefeatMenu\n",
          "  hint used in Level", "  LevelBonus", "  win\n"}) {
        EXPECT_NE(r.output.find(view), std::string::npos) << view << " missing in\n" << r.output;
    }

    Tovo::PlayerList players;
    ASSERT_TRUE(players.LoadPlayers(data / "profile.dat")) << players.LastError();
    const Tovo::PlayerRecord* player = players.CurrentPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Name(), "Autoplay");

    // Progress: the last level of the last location was reached.
    const std::vector<int> levels = LevelsPerLocation();
    ASSERT_FALSE(levels.empty());
    const int lastArticle = int(levels.size()) - 1;
    const int lastEpisode = levels.back() - 1;
    EXPECT_EQ(player->maxArticle, lastArticle);
    EXPECT_EQ(player->maxEpisode, lastEpisode);
    // Every chapter's story page was shown.
    for (int a = 0; a <= lastArticle; ++a) {
        EXPECT_TRUE(player->StorySeen(a)) << "chapter " << a;
    }

    // A best time, in the player's name, for every won level (the last one
    // too, also when it is a bonus level that leads straight to the win screen).
    Tovo::BestTimeTable times;
    ASSERT_TRUE(times.LoadBestTimes(data / "data.dat"));
    for (int a = 0; a <= lastArticle; ++a) {
        for (int e = 0; e < levels[size_t(a)]; ++e) {
            const Tovo::BestTime* best = times.FindBestTime(a, e);
            ASSERT_NE(best, nullptr) << "level " << a << "/" << e << "\n" << r.output;
            EXPECT_EQ(best->Name(), "Autoplay");
            EXPECT_GT(best->timeMs, 0u);
        }
    }
}

// Simulated time makes a session the same however busy the machine is: three
// sessions run side by side, each loading while the others play, all win in
// the same number of updates.
TEST_F(AutoplaySession, ThreeSessionsSideBySideAllWinAlike) {
    std::vector<fs::path> bases;
    for (int i = 0; i < 3; ++i) {
        bases.push_back(root / ("session" + std::to_string(i)));
        Prepare(bases.back());
    }
    std::vector<RunResult> results(bases.size());
    std::vector<std::thread> sessions;
    for (size_t i = 0; i < bases.size(); ++i) {
        sessions.emplace_back([&, i] { results[i] = RunIn(bases[i], ""); });
    }
    for (std::thread& session : sessions) {
        session.join();
    }
    // The run's figures: simulated seconds and updates.
    auto figures = [](const std::string& output) {
        std::string lines;
        for (const char* name : {"Seconds", "Update Count"}) {
            const size_t at = output.find(name);
            if (at != std::string::npos) {
                lines += output.substr(at, output.find('\n', at) - at);
            }
        }
        return lines;
    };
    for (const RunResult& r : results) {
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("autoplay: the game was won and quit"), std::string::npos)
            << r.output;
    }
    EXPECT_NE(figures(results[0].output), "");
    EXPECT_EQ(figures(results[1].output), figures(results[0].output));
    EXPECT_EQ(figures(results[2].output), figures(results[0].output));
}

// A session that cannot go on ends with a non-zero code and names where it
// stood, instead of running forever or reporting success.
TEST_F(AutoplaySession, EndsWithAClearMessageWhenItCannotGoOn) {
    struct Case {
        const char* environment;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        // The splash takes several seconds without anything to do.
        {"TOVO_AUTOPLAY_WATCHDOG=2", 2, "no progress for 2 simulated seconds on loading"},
        // The program quits before the game is won.
        {"TOVO_QUIT_AFTER_MS=3000", 1, "the game ended on loading before"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.environment);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.environment << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.environment << "\n" << r.output;
    }
}

// "-level" opens one level right after loading; the session plays it alone
// and ends at the map that follows the win. Level13 is the third level of the
// first location: counted as a win it would open the fourth. The run is a
// trial, so neither the player it finds (or the developer player it makes on
// a first start) nor the best times change.
TEST_F(AutoplaySession, PlaysALevelStartedByNameAndKeepsProgressAsItWas) {
    struct Case {
        const char* what;
        bool existingPlayer;
        const char* playerName;
    };
    const Case cases[] = {
        {"first start", false, "Developer"},
        {"a player in the second location", true, "Maker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(data / "profile.dat");
        fs::remove(data / "data.dat");
        Tovo::PlayerRecord before;
        if (c.existingPlayer) {
            Tovo::PlayerList players;
            players.LoadPlayers(data / "profile.dat");
            ASSERT_TRUE(players.AddPlayer(c.playerName, false, false));
            Tovo::PlayerRecord& maker = *players.CurrentPlayer();
            maker.article = maker.maxArticle = 1;
            maker.episode = maker.maxEpisode = 1;
            maker.MarkStorySeen(0);
            maker.MarkStorySeen(1);
            ASSERT_TRUE(players.SaveCurrentPlayer());
            before = maker;
        }

        const RunResult r = Run("", "-level=Level13");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("autoplay: the level was won and the map reached"),
                  std::string::npos)
            << r.output;
        // Straight from the loading screen into the level, then the map.
        const size_t level = r.output.find("  Level13\n");
        const size_t map = r.output.find("  map\n");
        ASSERT_NE(level, std::string::npos) << r.output;
        ASSERT_NE(map, std::string::npos) << r.output;
        EXPECT_LT(level, map) << r.output;
        EXPECT_EQ(r.output.find("  mainmenu"), std::string::npos) << r.output;

        Tovo::PlayerList players;
        ASSERT_TRUE(players.LoadPlayers(data / "profile.dat")) << players.LastError();
        ASSERT_EQ(players.Count(), 1u);
        const Tovo::PlayerRecord* player = players.CurrentPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->Name(), c.playerName);
        EXPECT_EQ(player->article, before.article);
        EXPECT_EQ(player->episode, before.episode);
        EXPECT_EQ(player->maxArticle, before.maxArticle);
        EXPECT_EQ(player->maxEpisode, before.maxEpisode);

        Tovo::BestTimeTable times;
        times.LoadBestTimes(data / "data.dat");
        EXPECT_EQ(times.FindBestTime(0, 2), nullptr) << "the trial's time was kept";
    }
}

// A name that is no level of the data folder is refused before the game
// starts, with the levels there are, by the game and by the autoplay alike.
TEST_F(AutoplaySession, RefusesALevelNameTheDataDoesNotHold) {
    struct Case {
        const char* environment;
        const char* switches;
        const char* message;
    };
    const Case cases[] = {
        {"", "-level=Level99",
         "-level=Level99: no such level in the game's data; its levels "
         "are: Level11 Level12 Level13 LevelBonus14 Level21"},
        // A bonus name for a hidden-object level's place.
        {"TOVO_AUTOPLAY=0", "-level=LevelBonus11", "-level=LevelBonus11: no such level"},
        {"TOVO_AUTOPLAY=0", "-level=", "-level needs a level name"},
    };
    for (const Case& c : cases) {
        const RunResult r = Run(c.environment, c.switches);
        EXPECT_EQ(r.exitCode, 2) << c.switches << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.switches << "\n" << r.output;
        // Nothing was loaded or played: no player files were made.
        EXPECT_FALSE(fs::exists(data / "profile.dat")) << c.switches;
        EXPECT_EQ(r.output.find("autoplay: "), std::string::npos) << c.switches << "\n" << r.output;
    }
}

TEST_F(AutoplaySession, PhotographsEachScreenItPassesAndWhereItGotStuck) {
    const fs::path shots = root / "shots";
    const RunResult r =
        Run("TOVO_AUTOPLAY_WATCHDOG=2 TOVO_AUTOPLAY_SHOTS='" + shots.string() + "'");
    ASSERT_EQ(r.exitCode, 2) << r.output;
    for (const char* name : {"001-loading.png", "002-stuck.png"}) {
        std::ifstream png(shots / name, std::ios::binary);
        ASSERT_TRUE(png) << name << "\n" << r.output;
        char header[8] = {};
        png.read(header, sizeof header);
        EXPECT_EQ(std::string(header + 1, 3), "PNG") << name;
    }
}

} // namespace

#endif
