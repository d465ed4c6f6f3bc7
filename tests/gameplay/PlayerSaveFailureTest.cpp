// Player files saved onto a full disk or over a file that cannot be replaced:
// the save fails with a logged reason, "profile.dat" and "data.dat" keep their
// previous content, the game goes on with the lists in memory, and the next
// save that works writes everything.
#include "gameplay/BestTimes.h"
#include "gameplay/PlayerList.h"

#include "platform/TempFolder.h"
#include "support/SaveFaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

using namespace Tovo;

namespace {

using TovoTest::ReadText;

// The files written below are larger than the full disk's limit.
const auto& kFaults = TovoTest::kSaveFaults;

TEST(PlayerSaveFailure, ProfileKeepsThePreviousPlayersAndTheNextSaveWritesAll) {
    // Each fault gets its own temporary folder, and SCOPED_TRACE labels any failure with that
    // fault's description.
    for (const TovoTest::SaveFault& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        TempFolder folder;
        const auto path = folder.Path() / "profile.dat";
        PlayerList players;
        players.LoadPlayers(path);
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(players.AddPlayer("Player " + std::to_string(i), true, true));
        const std::string before = ReadText(path);
        // Sixteen successful saves must have produced a file over 1024 bytes before any fault
        // starts.
        ASSERT_GT(before.size(), 1024u);

        testing::internal::CaptureStderr();
        {
            // The fault lasts only while `active` lives, so it ends with this block and the save
            // at the retry runs without it.
            const auto active = fault.start();
            // Adding still succeeds under the fault, because the player is kept in memory even
            // though its save fails.
            EXPECT_TRUE(players.AddPlayer("Newcomer", false, true));
            players.CurrentPlayer()->maxArticle = 2;
            EXPECT_FALSE(players.SaveCurrentPlayer());
        }
        const std::string log = testing::internal::GetCapturedStderr();
        // The logged reason must name the exact file that could not be written.
        EXPECT_NE(log.find("Cannot save " + path.string()), std::string::npos) << log;
        EXPECT_EQ(ReadText(path), before);
        // The 16 earlier players plus "Newcomer" stay in memory, giving 17.
        EXPECT_EQ(players.Count(), 17u);

        // One successful save must write both the added player and the changed maxArticle.
        ASSERT_TRUE(players.SaveCurrentPlayer());
        PlayerList reloaded;
        ASSERT_TRUE(reloaded.LoadPlayers(path));
        EXPECT_EQ(reloaded.Count(), 17u);
        ASSERT_NE(reloaded.CurrentPlayer(), nullptr);
        // The current player survives the reload along with the list.
        EXPECT_EQ(reloaded.CurrentPlayer()->Name(), "Newcomer");
        EXPECT_EQ(reloaded.CurrentPlayer()->maxArticle, 2);
    }
}

TEST(PlayerSaveFailure, BestTimesKeepThePreviousTableAndTheNextSaveWritesAll) {
    for (const TovoTest::SaveFault& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        TempFolder folder;
        const auto path = folder.Path() / "data.dat";
        BestTimeTable times;
        times.LoadBestTimes(path);
        for (int level = 0; level < 40; ++level)
            times.RecordBestTime(level / 8, level % 8, "Anna", 60000 + uint32_t(level));
        const std::string before = ReadText(path);
        ASSERT_GT(before.size(), 1024u);

        testing::internal::CaptureStderr();
        {
            const auto active = fault.start();
            // Boris's 1000 beats Anna's 60000 at (0, 0), so the record is taken in memory although
            // saving fails.
            EXPECT_TRUE(times.RecordBestTime(0, 0, "Boris", 1000));
        }
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot save"), std::string::npos);
        EXPECT_EQ(ReadText(path), before);

        ASSERT_TRUE(times.SaveBestTimes());
        BestTimeTable reloaded;
        ASSERT_TRUE(reloaded.LoadBestTimes(path));
        ASSERT_NE(reloaded.FindBestTime(0, 0), nullptr);
        EXPECT_EQ(reloaded.FindBestTime(0, 0)->Name(), "Boris");
        // Boris replaces Anna's entry rather than adding one, so the table still holds 40 entries.
        EXPECT_EQ(reloaded.Entries().size(), 40u);
    }
}

} // namespace
