// Playing a demo back: records come out at the update they were recorded,
// the first differing checkpoint is reported, and the final judgement names
// every difference. Numbered recordings rotate.
#include "replay/DemoPlayer.h"
#include "replay/DemoRecorder.h"
#include "replay/DemoStorage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace Tovo {
namespace {

namespace fs = std::filesystem;

// The demo every player test starts from: seed 99, inputs at updates 0, 5, 5 and 180, checkpoints
// at 100, 200 and 300, and a finish at update 300 with 77 and 88 as the final screen and
// player-file values that Judge compares against. In each checkpoint the second number is the
// screen value and the third the random-number value, as the judging cases show.
DemoData Recorded() {
    DemoRecorder recorder("1.0", "Tovo", 800, 600, 100);
    recorder.SetRandomSeed(99);
    recorder.RecordInput({0, 1, 0x0200, 0, 0, true});
    recorder.RecordInput({5, 1, 0x0201, 1, 0, true});
    recorder.RecordInput({5, 1, 0x0202, 0, 0, true});
    recorder.RecordInput({180, 1, 0x0010, 0, 0, false});
    recorder.RecordCheckpoint({100, 11, 21});
    recorder.RecordCheckpoint({200, 12, 22});
    recorder.RecordCheckpoint({300, 13, 23});
    recorder.Finish(300, 77, 88);
    return recorder.Data();
}

// TakeDue appends to the vector and does not clear it, so the sizes are running totals: 1 after
// update 4 (the record at 0), then 3 after update 5, with both records of update 5 in the order
// they were recorded.
TEST(DemoPlayer, HandsOutRecordsAtTheirUpdateInOrder) {
    DemoPlayer player(Recorded());
    std::vector<DemoInput> due;
    player.TakeDue(4, &due);
    EXPECT_EQ(due.size(), 1u);
    player.TakeDue(5, &due);
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[1].message, 0x0201u);
    EXPECT_EQ(due[2].message, 0x0202u);
    // ReachedEnd needs two things: every record has been handed out, and the update has reached
    // the recorded final update. The first fails here, because the record at 180 is still waiting;
    // after TakeDue(299) only the second decides, so 299 is false and 300 is true.
    EXPECT_FALSE(player.ReachedEnd(300)) << "a record is still to come";
    player.TakeDue(299, &due);
    EXPECT_FALSE(player.ReachedEnd(299));
    EXPECT_TRUE(player.ReachedEnd(300));
}

TEST(DemoPlayer, JudgesTheRunAndNamesTheFirstDivergingUpdate) {
    struct Case {
        const char* name;
        std::vector<DemoCheckpoint> seen;
        uint32_t finalUpdate, screen, files;
        bool matches;
        std::vector<std::string> mentions;
    };
    // In the second case the random numbers differ at 200 (99 against 22) and the screen differs
    // at 300, but only the earlier checkpoint is named as the first divergence. In the third case,
    // a wrong checkpoint and a wrong final screen (1 against 77) are both named in the message.
    const Case cases[] = {
        {"identical",
         {{100, 11, 21}, {200, 12, 22}, {300, 13, 23}},
         300,
         77,
         88,
         true,
         {"matches", "300 updates"}},
        {"random numbers first differ at 200, screen later",
         {{100, 11, 21}, {200, 12, 99}, {300, 0, 23}},
         300,
         77,
         88,
         false,
         {"first divergence at update 200", "random numbers"}},
        {"screen differs at 100",
         {{100, 5, 21}, {200, 12, 22}},
         300,
         1,
         88,
         false,
         {"update 100", "the screen", "final screen differs"}},
        {"ended early", {{100, 11, 21}}, 150, 77, 88, false, {"ended after 150 updates"}},
        {"player files differ",
         {{100, 11, 21}, {200, 12, 22}, {300, 13, 23}},
         300,
         77,
         1,
         false,
         {"player files differ"}},
    };
    for (const Case& c : cases) {
        // A new player for each case, because CompareCheckpoint keeps what it has found until
        // Judge reports it.
        DemoPlayer player(Recorded());
        for (const DemoCheckpoint& cp : c.seen) {
            // CheckpointAt must answer true at each update where the recording holds a checkpoint.
            EXPECT_TRUE(player.CheckpointAt(cp.update)) << c.name;
            player.CompareCheckpoint(cp);
        }
        const DemoPlayer::Verdict v = player.Judge(c.finalUpdate, c.screen, c.files);
        EXPECT_EQ(v.matches, c.matches) << c.name << ": " << v.message;
        for (const std::string& word : c.mentions)
            EXPECT_NE(v.message.find(word), std::string::npos) << c.name << ": " << v.message;
    }
}

TEST(DemoPlayer, RefusesADemoOfAnotherGameOrScreen) {
    DemoPlayer player(Recorded());
    std::string error;
    // The error names the recorded game in quotes and the recorded size as WIDTHxHEIGHT, whichever
    // of the two did not fit.
    EXPECT_TRUE(player.Fits("Tovo", 800, 600, &error));
    EXPECT_FALSE(player.Fits("Other", 800, 600, &error));
    EXPECT_NE(error.find("\"Tovo\""), std::string::npos) << error;
    EXPECT_FALSE(player.Fits("Tovo", 1024, 768, &error));
    EXPECT_NE(error.find("800x600"), std::string::npos) << error;
}

// Each test gets a folder under the temp directory with a random number in its name; removal uses
// an error_code so that a failed cleanup does not throw from TearDown.
class DemoFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = fs::temp_directory_path() / ("tovo-demo-" + std::to_string(rd()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path folder;
};

// Each run rotates first and then writes number 1, with at most 3 kept. After run 4, 1 holds run
// 4, 2 holds run 3 and 3 holds run 2; run 1 was pushed past 3 and dropped, so no demo4 exists.
TEST_F(DemoFolder, NumberedRecordingsRotateKeepingTheNewestAsNumberOne) {
    const fs::path demo = folder / "demo.dmo";
    EXPECT_EQ(NumberedDemoPath(demo, 3), folder / "demo3.dmo");
    for (int run = 1; run <= 4; ++run) {
        RotateNumberedDemos(demo, 3);
        Write(NumberedDemoPath(demo, 1), "run " + std::to_string(run));
    }
    EXPECT_EQ(Read(folder / "demo1.dmo"), "run 4");
    EXPECT_EQ(Read(folder / "demo2.dmo"), "run 3");
    EXPECT_EQ(Read(folder / "demo3.dmo"), "run 2");
    EXPECT_FALSE(fs::exists(folder / "demo4.dmo"));
}

// Only two of the four kinds have real files. StoreFile still succeeds for the other two but
// stores nothing for them. The profile holds a zero byte, and the explicit length of 3 keeps it.
TEST_F(DemoFolder, StoredFilesComeBackInAScratchFolderAndHashTheSame) {
    const fs::path real = folder / "real";
    fs::create_directories(real);
    Write(real / "profile.dat", std::string("\x01\x00\x02", 3));
    Write(real / "data.dat", "times");
    DemoRecorder recorder("1.0", "Tovo", 800, 600);
    for (DemoFileKind kind : {DemoFileKind::Profile, DemoFileKind::BestTimes,
                              DemoFileKind::HighScores, DemoFileKind::GameLog})
        ASSERT_TRUE(recorder.StoreFile(kind, real / DemoFileKindName(kind)));
    EXPECT_EQ(recorder.Data().files.size(), 2u) << "missing files are not stored";

    const fs::path scratch = folder / "scratch";
    fs::create_directories(scratch);
    Write(scratch / "left-over.txt", "from an earlier playback");
    std::string error;
    // Restoring first empties the scratch folder, so files from an earlier playback are gone.
    ASSERT_TRUE(RestoreStoredFiles(recorder.Data(), scratch, &error)) << error;
    EXPECT_FALSE(fs::exists(scratch / "left-over.txt"));
    EXPECT_EQ(Read(scratch / "profile.dat"), Read(real / "profile.dat"));
    EXPECT_EQ(HashPlayerFiles(scratch), HashPlayerFiles(real));

    Write(scratch / "game.log", "");
    // The hash covers which files exist, not only their bytes, so an added empty file changes it.
    EXPECT_NE(HashPlayerFiles(scratch), HashPlayerFiles(real)) << "a new empty file counts";
}

} // namespace
} // namespace Tovo
