// The Debian package as a player gets it: unpacked into a scratch root with
// dpkg-deb, the installed game started through its launcher from there, the
// whole game played by the autoplay, and the files checked afterwards: the
// player's in their own folder, the shared data untouched.
#include "gameplay/BestTimes.h"
#include "gameplay/PlayerList.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#if defined(TOVO_PACKAGE_FILE) && defined(TOVO_APP_ID)

namespace {

namespace fs = std::filesystem;

using Tovo::Testing::RunLogged;
using Tovo::Testing::RunResult;

class InstalledPackage : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        scratch = fs::temp_directory_path() / ("tovo-package-" + std::to_string(rd()));
        root = scratch / "root";
        home = scratch / "home";
        fs::create_directories(root);
        fs::create_directories(home / "run");
        fs::permissions(home / "run", fs::perms::owner_all);
        const RunResult unpacked = RunLogged("dpkg-deb -x '" + std::string(TOVO_PACKAGE_FILE) +
                                                 "' '" + root.string() + "'",
                                             scratch / "unpack.txt");
        ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output;
        data = root / "usr/share/games/tovo";
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) {
            fs::remove_all(scratch, ec);
        }
    }

    // Starts the installed launcher from another folder, with a home of the
    // scratch root's own.
    RunResult Launch(const std::string& environment, const std::string& log) {
        const std::string h = home.string();
        return RunLogged("cd / && env -u TOVO_DATA_DIR -u TOVO_PLAYER_DIR HOME='" + h +
                             "' XDG_DATA_HOME='" + h + "/.local/share' XDG_CONFIG_HOME='" + h +
                             "/.config' XDG_RUNTIME_DIR='" + h +
                             "/run' TOVO_HEADLESS=1 TOVO_CLOCK=virtual " + environment + " '" +
                             (root / "usr/games/tovo").string() + "'",
                         scratch / log);
    }

    // Every entry below the data folder with its type, size and change time:
    // any file written, added or removed there changes it.
    std::map<std::string, std::string> DataSnapshot() const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(data)) {
            const auto status = entry.symlink_status();
            std::string state = std::to_string(int(status.type()));
            if (entry.is_regular_file()) {
                state += " " + std::to_string(entry.file_size()) + " " +
                         std::to_string(entry.last_write_time().time_since_epoch().count());
            }
            entries[fs::relative(entry.path(), data).string()] = state;
        }
        return entries;
    }

    fs::path scratch;
    fs::path root;
    fs::path home;
    fs::path data;
};

TEST_F(InstalledPackage, HoldsTheGameItsDataAndWhatTheDesktopNeeds) {
    const std::string id = TOVO_APP_ID;
    for (const std::string& path : std::vector<std::string>{
             "usr/games/tovo", "usr/lib/games/tovo/tovo", "usr/bin/scenec", "usr/bin/datacheck",
             "usr/share/games/tovo/data/data.xml", "usr/share/games/tovo/data/data.dtm",
             "usr/share/games/tovo/CREDITS.txt", "usr/share/applications/" + id + ".desktop",
             "usr/share/metainfo/" + id + ".metainfo.xml",
             "usr/share/icons/hicolor/16x16/apps/" + id + ".png",
             "usr/share/icons/hicolor/48x48/apps/" + id + ".png",
             "usr/share/icons/hicolor/256x256/apps/" + id + ".png", "usr/share/man/man6/tovo.6.gz",
             "usr/share/man/man1/scenec.1.gz", "usr/share/doc/tovo/copyright"}) {
        EXPECT_TRUE(fs::exists(root / path)) << path;
    }
    // A player's files never ship with the data.
    for (const char* name : {"profile.dat", "data.dat", "highscore.dat", "game.log"}) {
        EXPECT_FALSE(fs::exists(data / name)) << name;
    }
}

TEST_F(InstalledPackage, LauncherPlaysTheGameInThePlayersOwnFolder) {
    const auto before = DataSnapshot();
    const RunResult played = Launch("TOVO_AUTOPLAY=1", "autoplay.txt");
    ASSERT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("autoplay: the game was won and quit"), std::string::npos)
        << played.output;

    const fs::path player = home / ".local/share/Tovo/player";
    Tovo::PlayerList players;
    ASSERT_TRUE(players.LoadPlayers(player / "profile.dat")) << players.LastError();
    ASSERT_NE(players.CurrentPlayer(), nullptr);
    EXPECT_EQ(players.CurrentPlayer()->Name(), "Autoplay");
    Tovo::BestTimeTable times;
    EXPECT_TRUE(times.LoadBestTimes(player / "data.dat"));
    EXPECT_NE(times.FindBestTime(0, 0), nullptr);
    for (const char* name : {"profile.dat", "data.dat", "game.log"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(player / name))) << name;
    }
    // The shared data is reached through links and was not written to.
    EXPECT_TRUE(fs::is_symlink(player / "data"));
    EXPECT_TRUE(fs::equivalent(player / "data", data / "data"));
    EXPECT_EQ(DataSnapshot(), before);

    // The next start finds the player again; a link whose data went away is
    // dropped and the others are made anew.
    fs::create_symlink(scratch / "gone", player / "old.pak");
    const RunResult again = Launch("TOVO_QUIT_AFTER_MS=3000", "again.txt");
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_FALSE(fs::is_symlink(player / "old.pak"));
    ASSERT_TRUE(players.LoadPlayers(player / "profile.dat")) << players.LastError();
    ASSERT_NE(players.CurrentPlayer(), nullptr);
    EXPECT_EQ(players.CurrentPlayer()->Name(), "Autoplay");
    EXPECT_EQ(DataSnapshot(), before);
}

} // namespace

#endif
