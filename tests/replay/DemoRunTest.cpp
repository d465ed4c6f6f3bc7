// Whole runs of the game on the demo data: a session recorded with input
// (clicks and keys posted through the input queue like a player's) plays
// back with the executable headless and matches; a changed recording is
// caught at the update where it first differs; damaged, foreign and
// unusable demo files are refused with a reason and a non-zero exit code.
#include "app/GameApp.h"
#include "gameplay/PlayerList.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/VirtualKeys.h"
#include "replay/DemoFile.h"

#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace Tovo {
namespace {

namespace fs = std::filesystem;

// The game with a scripted player: from the end of loading on it clicks a
// seeded random spot every few updates and now and then presses Escape or
// types a letter, until `updates` updates have run. Its loading thread may be
// held back in real time first, as on a slow or busy machine.
class ScriptedGame : public GameApp {
public:
    ScriptedGame(int updates, std::chrono::milliseconds loadingDelay)
        : updates(updates), loadingDelay(loadingDelay) {}
    void LoadingTask() override {
        std::this_thread::sleep_for(loadingDelay);
        GameApp::LoadingTask();
    }
    void LoopUntilQuit() override {
        std::mt19937 random(20261214);
        while (!quitRequested) {
            if (updateCount >= updates) {
                RequestQuit();
                break;
            }
            if (loadingFinishedHandled && updateCount % 20 == 0 && updateCount != lastPost) {
                lastPost = updateCount;
                const int x = static_cast<int>(random() % static_cast<unsigned>(width));
                const int y = static_cast<int>(random() % static_cast<unsigned>(height));
                const intptr_t at = MakeLParam(x, y);
                PostInputRecord({kMainWindow, WM_MOUSEMOVE, 0, at, true});
                PostInputRecord({kMainWindow, WM_LBUTTONDOWN, MK_LBUTTON, at, true});
                PostInputRecord({kMainWindow, WM_LBUTTONUP, 0, at, true});
                if (random() % 8 == 0) {
                    PostInputRecord({kMainWindow, WM_KEYDOWN, VK_ESCAPE, 0, false});
                    PostInputRecord({kMainWindow, WM_KEYUP, VK_ESCAPE, 0, false});
                } else if (random() % 8 == 0) {
                    PostInputRecord({kMainWindow, WM_CHAR, 'a' + random() % 26, 0, false});
                }
            }
            AdvanceOneUpdate();
        }
    }

private:
    int updates;
    std::chrono::milliseconds loadingDelay;
    int lastPost = -1;
};

using Tovo::Testing::RunResult;

class DemoRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(fs::path(TOVO_DEMO_DATA_DIR) / "data" / "data.dtm"))
            GTEST_SKIP() << "no demo data in " << TOVO_DEMO_DATA_DIR << " (build tovo_demo)";
        std::random_device rd;
        folder = fs::temp_directory_path() / ("tovo-demorun-" + std::to_string(rd()));
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "appdata");
        fs::copy(TOVO_DEMO_DATA_DIR, folder / "game", fs::copy_options::recursive);
        // A player who has begun the game, so that the menus lead on.
        PlayerList players;
        players.AddPlayer("Tester", false, false);
        const std::vector<uint8_t> bytes = players.Serialise();
        ASSERT_TRUE(WriteFileAtomically(folder / "game" / "profile.dat", bytes));
        demo = folder / "session.dmo";
    }
    void TearDown() override {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }

    std::string Environment() const {
        return "TOVO_HEADLESS=1 TOVO_CLOCK=virtual XDG_CONFIG_HOME='" +
               (folder / "config").string() + "' XDG_DATA_HOME='" + (folder / "appdata").string() +
               "' XDG_RUNTIME_DIR='" + folder.string() + "'";
    }

    // Records a scripted session in this process (the settings, player files
    // and demo in the test's folder), in simulated time from a fresh clock.
    void RecordSession(int updates,
                       std::chrono::milliseconds loadingDelay = std::chrono::milliseconds(0)) {
        VirtualClock clock;
        SetClock(&clock);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "appdata").c_str(), 1);
        setenv("TOVO_DATA_DIR", (folder / "game").c_str(), 1);
        const std::string demoSwitch = "-demofile=" + demo.string();
        const char* args[] = {"tovo", "-record", demoSwitch.c_str()};
        SetProcessCommandLine(3, args);
        const fs::path before = fs::current_path();
        {
            auto app = std::make_unique<ScriptedGame>(updates, loadingDelay);
            app->StartUp();
            app->Run();
        }
        fs::current_path(before);
        unsetenv("TOVO_DATA_DIR");
        SetClock(nullptr);
        ASSERT_TRUE(fs::exists(demo));
    }

    // Keeps the game's files and settings as they are, to start from them
    // again with RestoreStart.
    void KeepStart() {
        fs::create_directories(folder / "start");
        for (const char* name : {"game", "config", "appdata"}) {
            fs::copy(folder / name, folder / "start" / name, fs::copy_options::recursive);
        }
    }
    void RestoreStart() {
        for (const char* name : {"game", "config", "appdata"}) {
            fs::remove_all(folder / name);
            fs::copy(folder / "start" / name, folder / name, fs::copy_options::recursive);
        }
    }

    RunResult Play(const fs::path& file) {
        return RunGame("", "-play -demofile='" + file.string() + "'");
    }

    RunResult RunGame(const std::string& environment, const std::string& arguments) {
        const fs::path log = folder / "output.txt";
        const std::string command = "cd '" + folder.string() + "' && env " + Environment() + " " +
                                    environment + " '" + TOVO_EXECUTABLE + "' -changedir='" +
                                    (folder / "game").string() + "' " + arguments;
        return Tovo::Testing::RunLogged(command, log);
    }

    DemoData ReadRecorded() {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(ReadWholeFile(demo, kDemoMaxFileSize, bytes), ReadFileResult::Ok);
        DemoData data;
        std::string error;
        EXPECT_TRUE(ReadDemo(bytes, &data, &error)) << error;
        return data;
    }

    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = folder / name;
        EXPECT_TRUE(WriteFileAtomically(path, bytes));
        return path;
    }

    fs::path folder;
    fs::path demo;
};

TEST_F(DemoRun, ARecordedSessionPlaysBackAndMatchesAndAChangedOneIsCaught) {
    RecordSession(3000);
    const DemoData recorded = ReadRecorded();
    ASSERT_TRUE(recorded.finished);
    EXPECT_EQ(recorded.finalUpdate, 3000u);
    EXPECT_GT(recorded.inputs.size(), 100u);
    EXPECT_GE(recorded.checkpoints.size(), 20u);
    std::vector<uint8_t> realProfile;
    ASSERT_EQ(ReadWholeFile(folder / "game" / "profile.dat", 1 << 20, realProfile),
              ReadFileResult::Ok);

    const RunResult same = Play(demo);
    EXPECT_EQ(same.exitCode, 0) << same.output;
    EXPECT_NE(same.output.find("playback matches the recording"), std::string::npos) << same.output;
    std::vector<uint8_t> afterPlayback;
    ReadWholeFile(folder / "game" / "profile.dat", 1 << 20, afterPlayback);
    EXPECT_EQ(afterPlayback, realProfile) << "a playback never writes the player's own files";

    // The same session with one click somewhere else from the middle on.
    DemoData changed = recorded;
    size_t moved = 0;
    for (DemoInput& in : changed.inputs) {
        if (in.update >= 1500 && in.message == WM_LBUTTONDOWN) {
            in.lParam = MakeLParam(5, 5);
            ++moved;
        }
    }
    ASSERT_GT(moved, 0u);
    const RunResult other = Play(Write("changed.dmo", WriteDemo(changed)));
    EXPECT_EQ(other.exitCode, 3) << other.output;
    const size_t at = other.output.find("first divergence at update ");
    ASSERT_NE(at, std::string::npos) << other.output;
    const int update = std::atoi(other.output.c_str() + at + 27);
    EXPECT_GE(update, 1500) << "no checkpoint before the first change can differ\n" << other.output;
}

// In simulated time the loading takes none: a session recorded while the
// loading thread is held back for a second and a half is the same session as
// one recorded with a quick loading, and plays back exactly.
TEST_F(DemoRun, ASessionRecordedWhileLoadingIsSlowIsTheSameAndPlaysBack) {
    KeepStart();
    RecordSession(1000);
    const DemoData quick = ReadRecorded();
    RestoreStart();
    RecordSession(1000, std::chrono::milliseconds(1500));
    const DemoData slow = ReadRecorded();
    EXPECT_EQ(slow.loadingFinishedUpdate, quick.loadingFinishedUpdate);
    EXPECT_EQ(slow.randomSeed, quick.randomSeed);
    EXPECT_EQ(slow.inputs, quick.inputs);
    EXPECT_EQ(slow.checkpoints, quick.checkpoints);
    EXPECT_EQ(slow.finalScreenHash, quick.finalScreenHash);
    EXPECT_EQ(slow.finalFilesHash, quick.finalFilesHash);
    EXPECT_EQ(slow.files, quick.files);

    const RunResult played = Play(demo);
    EXPECT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("playback matches the recording"), std::string::npos)
        << played.output;
}

// The autoplay player plays the whole game through the input queue; its
// session, dialogs and levels included, plays back without it.
TEST_F(DemoRun, AnAutoplaySessionPlaysBackWithoutTheAutoplayPlayer) {
    const RunResult recorded =
        RunGame("TOVO_AUTOPLAY=1", "-record -demofile='" + demo.string() + "'");
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const DemoData data = ReadRecorded();
    EXPECT_GT(data.inputs.size(), 100u);

    const RunResult played = Play(demo);
    EXPECT_EQ(played.exitCode, 0) << played.output;
    EXPECT_NE(played.output.find("playback matches the recording"), std::string::npos)
        << played.output;
}

TEST_F(DemoRun, UnusableDemoFilesAreRefusedWithTheReason) {
    RecordSession(400);
    const DemoData recorded = ReadRecorded();
    std::vector<uint8_t> bytes = WriteDemo(recorded);

    DemoData otherGame = recorded;
    otherGame.productName = "Another Game";
    DemoData otherScreen = recorded;
    otherScreen.width = 1024;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    std::vector<uint8_t> flipped = bytes;
    flipped[bytes.size() / 3] ^= 0x40;
    const std::string pngText = "\x89PNG\r\n\x1a\n not a demo";

    struct Case {
        const char* name;
        fs::path file;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", folder / "nothing.dmo", "there is no demo file"},
        {"a picture", Write("picture.dmo", {pngText.begin(), pngText.end()}), "not a demo file"},
        {"cut short", Write("cut.dmo", cut), "end is missing"},
        {"one bit changed", Write("flipped.dmo", flipped), "checksum does not match"},
        {"of another game", Write("other.dmo", WriteDemo(otherGame)), "\"Another Game\""},
        {"of another screen size", Write("wide.dmo", WriteDemo(otherScreen)), "1024x600"},
    };
    for (const Case& c : cases) {
        const RunResult r = Play(c.file);
        EXPECT_EQ(r.exitCode, 2) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.name << "\n" << r.output;
        EXPECT_EQ(r.output.find("Update Count"), std::string::npos)
            << c.name << ": the game must not run on an unusable demo";
    }
}

} // namespace
} // namespace Tovo
