/*
 * Tests the loading and saving of the player profile, the best-time table, the old score table and
 * the whole-file and atomic-write helpers. Bytes builds expected files field by field, so the
 * writers are checked against layouts they did not produce: a 28-byte profile header of count,
 * current name and record size, then 68-byte player records. PlayerList reads and rewrites
 * profile.dat and moves a damaged file to profile.dat.bad; BestTimeTable does the same for 32-byte
 * time entries. Free functions such as LoadPlayerFilesAtStartUp, AddPlayer, CurrentPlayer and
 * RecordBestTime share one list and table across the process, so tests that use them end with
 * ClearPlayers. TempFolder gives each test its own directory.
 */
#include "gameplay/PlayerFiles.h"
#include "app/GameApp.h"
#include "platform/FileIO.h"
#include "platform/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <unistd.h>

using namespace Tovo;

namespace {

// Files are laid out here byte by byte, independently of the writers under
// test, the way the original program wrote them.
class Bytes {
public:
    // Shifts the unsigned value, so a negative input still gives its two's-complement bytes low
    // byte first.
    Bytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            data_.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    // The int32 cast and I32's cast back to uint32 keep every bit, so U32(0xFFFFFFFF) writes FF FF
    // FF FF.
    Bytes& U32(uint32_t v) { return I32(static_cast<int32_t>(v)); }
    Bytes& F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return U32(u);
    }
    Bytes& U8(uint8_t v) {
        data_.push_back(static_cast<char>(v));
        return *this;
    }
    // A NUL-padded name field of 20 bytes.
    Bytes& Name(const std::string& name) {
        // resize both pads and cuts, so a name of 20 bytes or more is stored without a terminator.
        std::string field = name;
        field.resize(20, '\0');
        data_ += field;
        return *this;
    }
    Bytes& Raw(const std::string& raw) {
        data_ += raw;
        return *this;
    }
    // 20 name bytes, full-screen, cursors and two zero bytes, two floats, four ints and 20 zero
    // bytes: 20 + 4 + 8 + 16 + 20 = 68.
    Bytes& Player(const std::string& name, uint8_t full, uint8_t cursors, float music, float sound,
                  int32_t article, int32_t maxArticle, int32_t episode, int32_t maxEpisode) {
        Name(name).U8(full).U8(cursors).U8(0).U8(0).F32(music).F32(sound);
        I32(article).I32(maxArticle).I32(episode).I32(maxEpisode);
        return Raw(std::string(20, '\0'));
    }
    // 4 + 20 + 4 = 28 bytes; any record size other than 68 marks the file damaged.
    Bytes& ProfileHeader(int32_t count, const std::string& current, int32_t recordSize = 68) {
        return I32(count).Name(current).I32(recordSize);
    }
    const std::string& Str() const { return data_; }

private:
    std::string data_;
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep the first argument from being parsed as a function declaration.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the four little-endian bytes from the highest down; at() throws past the end, failing the
// test instead of reading beyond the string.
int32_t I32At(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t>(bytes.at(offset + i));
    return static_cast<int32_t>(v);
}

std::string NameAt(const std::string& bytes, size_t offset) {
    // The name runs to its first NUL but never past its 20-byte field.
    return std::string(bytes.c_str() + offset, strnlen(bytes.c_str() + offset, 20));
}

class PlayerFilesTest : public ::testing::Test {
protected:
    std::filesystem::path Profile() const { return folder.Path() / "profile.dat"; }
    std::filesystem::path BadProfile() const { return folder.Path() / "profile.dat.bad"; }
    // A list backed by a file holding the named players, the first current.
    PlayerList Saved(const std::vector<std::string>& names) {
        Bytes b;
        b.ProfileHeader(static_cast<int32_t>(names.size()), names.at(0));
        for (const std::string& n : names)
            b.Player(n, 0, 1, 0.5f, 0.7f, 0, 0, 0, 0);
        folder.Write("profile.dat", b.Str());
        PlayerList list;
        // A failed load is reported here without stopping, so the caller still gets a list.
        EXPECT_TRUE(list.LoadPlayers(Profile()));
        return list;
    }
    // The list as the next run of the program would find it.
    PlayerList Reloaded() const {
        PlayerList list;
        list.LoadPlayers(Profile());
        return list;
    }

    TempFolder folder;
};

TEST_F(PlayerFilesTest, RecordLayoutIsSixtyEightLittleEndianBytes) {
    PlayerRecord record;
    // The name bytes are stored as they are, with no conversion.
    record.SetName("\xC8\xE2\xE0\xED"); // "Иван"
    record.fullScreen = 1;
    record.ownCursors = 0;
    record.musicVolume = 0.25f;
    record.soundVolume = 1.0f;
    record.article = 2;
    record.maxArticle = 3;
    record.episode = 1;
    record.maxEpisode = 4;
    uint8_t encoded[PlayerRecord::kSize];
    record.Encode(encoded);
    const std::string expected =
        Bytes().Player("\xC8\xE2\xE0\xED", 1, 0, 0.25f, 1.0f, 2, 3, 1, 4).Str();
    ASSERT_EQ(expected.size(), PlayerRecord::kSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(encoded), sizeof encoded), expected);
}

TEST_F(PlayerFilesTest, LoadsAProfileLaidOutByHandAndWritesItBackUnchanged) {
    Bytes b;
    b.ProfileHeader(2, "Bob");
    b.Player("Alice", 1, 1, 0.5f, 0.7f, 0, 0, 3, 3);
    // Reserved bytes that are not zero are kept as they are.
    b.Name("Bob").U8(0).U8(1).U8(0xAB).U8(0xCD).F32(0.1f).F32(0.9f);
    // The last 20 bytes are nonzero as well: nineteen 0x11 and one 0x22.
    b.I32(4).I32(5).I32(2).I32(1).Raw(std::string(19, '\x11') + "\x22");
    folder.Write("profile.dat", b.Str());

    PlayerList list;
    ASSERT_TRUE(list.LoadPlayers(Profile()));
    EXPECT_EQ(list.LastLoadOutcome(), PlayerList::LoadOutcome::Loaded);
    ASSERT_EQ(list.Count(), 2u);
    const PlayerRecord* bob = list.CurrentPlayer();
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->Name(), "Bob");
    EXPECT_EQ(bob->fullScreen, 0);
    EXPECT_EQ(bob->ownCursors, 1);
    EXPECT_FLOAT_EQ(bob->musicVolume, 0.1f);
    EXPECT_FLOAT_EQ(bob->soundVolume, 0.9f);
    EXPECT_EQ(bob->article, 4);
    EXPECT_EQ(bob->maxArticle, 5);
    EXPECT_EQ(bob->episode, 2);
    EXPECT_EQ(bob->maxEpisode, 1);
    // Alice stays at index 0; the current player is found by the name "Bob" in the header, not by
    // position.
    EXPECT_EQ(list.Records()[0].episode, 3);

    ASSERT_TRUE(list.SavePlayers());
    // Saving writes the identical bytes, header included.
    EXPECT_EQ(ReadFile(Profile()), b.Str());
}

TEST_F(PlayerFilesTest, HostileFieldValuesAreMadeSafe) {
    Bytes b;
    b.ProfileHeader(1, "x");
    // A name filling all 20 bytes, volumes that are not numbers or too large,
    // negative progress.
    b.Raw(std::string(20, 'x')).U8(1).U8(1).U8(0).U8(0);
    b.F32(std::numeric_limits<float>::quiet_NaN()).F32(7.0f);
    b.I32(-5).I32(INT32_MIN).I32(-1).I32(-100).Raw(std::string(20, '\0'));
    folder.Write("profile.dat", b.Str());

    PlayerList list;
    ASSERT_TRUE(list.LoadPlayers(Profile()));
    const PlayerRecord& r = list.Records().at(0);
    EXPECT_EQ(r.Name(), std::string(19, 'x'));
    // A NaN volume falls back to 0.5 and 7.0 is held at 1.0.
    EXPECT_FLOAT_EQ(r.musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(r.soundVolume, 1.0f);
    // Each negative progress value, INT32_MIN included, reads as 0.
    EXPECT_EQ(r.article, 0);
    EXPECT_EQ(r.maxArticle, 0);
    EXPECT_EQ(r.episode, 0);
    EXPECT_EQ(r.maxEpisode, 0);
    // The header named "x", nobody in the file: the first player is current.
    EXPECT_EQ(list.CurrentIndex(), 0u);
}

TEST_F(PlayerFilesTest, FilesWithoutPlayersGiveDefaultsAndDamagedOnesAreSetAside) {
    const std::string onePlayer = Bytes().Player("Ann", 1, 1, 0.5f, 0.7f, 0, 0, 0, 0).Str();
    struct Case {
        const char* what;
        bool exists;
        std::string content;
        PlayerList::LoadOutcome outcome;
    };
    const Case cases[] = {
        {"no file", false, "", PlayerList::LoadOutcome::NoFile},
        {"count 0, record size 68", true, Bytes().ProfileHeader(0, "").Str(),
         PlayerList::LoadOutcome::Empty},
        {"record size 64", true, Bytes().ProfileHeader(1, "Ann", 64).Str() + onePlayer,
         PlayerList::LoadOutcome::SetAside},
        {"shorter than the header", true, std::string(27, '\x01'),
         PlayerList::LoadOutcome::SetAside},
        {"empty file", true, "", PlayerList::LoadOutcome::SetAside},
        {"negative count", true, Bytes().ProfileHeader(-2, "Ann").Str() + onePlayer,
         PlayerList::LoadOutcome::SetAside},
        {"count without any complete record", true,
         Bytes().ProfileHeader(3, "Ann").Str() + onePlayer.substr(0, 67),
         PlayerList::LoadOutcome::SetAside},
        // Saving the empty list would lose the players the file holds.
        {"count 0 with a record after it", true, Bytes().ProfileHeader(0, "Ann").Str() + onePlayer,
         PlayerList::LoadOutcome::SetAside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed first so a .bad left by the previous case is not counted.
        std::filesystem::remove(Profile());
        std::filesystem::remove(BadProfile());
        if (c.exists)
            folder.Write("profile.dat", c.content);

        PlayerList list;
        EXPECT_FALSE(list.LoadPlayers(Profile()));
        EXPECT_EQ(list.Count(), 0u);
        EXPECT_EQ(list.CurrentPlayer(), nullptr);
        EXPECT_EQ(list.LastLoadOutcome(), c.outcome);
        if (c.outcome == PlayerList::LoadOutcome::SetAside) {
            // The damaged content moves to .bad byte for byte, the profile is gone and the error
            // names the new file.
            EXPECT_EQ(ReadFile(BadProfile()), c.content);
            EXPECT_FALSE(std::filesystem::exists(Profile()));
            EXPECT_NE(list.LastError().find("profile.dat.bad"), std::string::npos);
        } else {
            EXPECT_FALSE(std::filesystem::exists(BadProfile()));
        }

        // The defaults of a first start.
        const StartUpOptions options = LoadPlayerFilesAtStartUp(folder.Path());
        EXPECT_TRUE(options.fullScreen);
        EXPECT_TRUE(options.ownCursors);
        EXPECT_TRUE(options.acceleration);
        EXPECT_FLOAT_EQ(options.musicVolume, 0.5f);
        EXPECT_FLOAT_EQ(options.soundVolume, 0.7f);
    }
}

TEST_F(PlayerFilesTest, StartUpTakesTheCurrentPlayersOptionsWithoutAcceleration) {
    folder.Write("profile.dat", Bytes()
                                    .ProfileHeader(2, "Two")
                                    .Player("One", 1, 1, 0.9f, 0.9f, 0, 0, 0, 0)
                                    .Player("Two", 0, 0, 0.2f, 0.3f, 1, 1, 2, 2)
                                    .Str());
    // The options come from "Two", the current player in the header, not from the first record;
    // acceleration is false here, unlike the first-start defaults.
    const StartUpOptions options = LoadPlayerFilesAtStartUp(folder.Path());
    EXPECT_FALSE(options.fullScreen);
    EXPECT_FALSE(options.ownCursors);
    EXPECT_FALSE(options.acceleration);
    EXPECT_FLOAT_EQ(options.musicVolume, 0.2f);
    EXPECT_FLOAT_EQ(options.soundVolume, 0.3f);
    ASSERT_NE(CurrentPlayer(), nullptr);
    EXPECT_EQ(CurrentPlayer()->episode, 2);

    // A player made in the game takes the running screen and cursor options.
    fullScreenOption = true;
    customCursorsOption = false;
    // The global AddPlayer copies the running screen and cursor options into the new record and
    // makes it current.
    ASSERT_TRUE(AddPlayer("Three"));
    EXPECT_EQ(CurrentPlayer()->fullScreen, 1);
    EXPECT_EQ(CurrentPlayer()->ownCursors, 0);
    EXPECT_TRUE(RecordBestTime(0, 0, 1234));
    // The time is stored under the current player's name.
    EXPECT_EQ(FindBestTime(0, 0)->Name(), "Three");
    // Adding saves at once, so the file already holds three players.
    EXPECT_EQ(Reloaded().Count(), 3u);
    ClearPlayers();
    EXPECT_EQ(CurrentPlayer(), nullptr);
    // With no current player there is no name to record a time under.
    EXPECT_FALSE(RecordBestTime(0, 0, 1));
    // Nothing after shutdown writes the emptied list over the file.
    EXPECT_FALSE(SaveCurrentPlayer());
    SelectPlayer("One");
    // Neither the failed save nor the selection after ClearPlayers wrote the empty list.
    EXPECT_EQ(Reloaded().Count(), 3u);
}

TEST_F(PlayerFilesTest, ACountBeyondTheFileReadsOnlyTheCompleteRecords) {
    const std::string two = Bytes()
                                .Player("A", 1, 1, 0.5f, 0.7f, 0, 0, 0, 0)
                                .Player("B", 1, 1, 0.5f, 0.7f, 1, 1, 0, 0)
                                .Str();
    folder.Write("profile.dat",
                 Bytes().ProfileHeader(1000000, "B").Str() + two + std::string(30, '\x7F'));
    PlayerList list;
    ASSERT_TRUE(list.LoadPlayers(Profile()));
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.CurrentPlayer()->Name(), "B");
    // The load still succeeds but leaves a note about the mismatch.
    EXPECT_FALSE(list.LastError().empty());
}

TEST_F(PlayerFilesTest, AddingPlayersSavesAtOnceAndRefusesATakenName) {
    PlayerList list;
    // There is no file yet, but the list keeps the path, so adding a player creates it.
    EXPECT_FALSE(list.LoadPlayers(Profile()));
    ASSERT_TRUE(list.AddPlayer("Mira", false, true));
    const std::string afterFirst = ReadFile(Profile());

    const PlayerRecord* mira = list.CurrentPlayer();
    ASSERT_NE(mira, nullptr);
    EXPECT_EQ(mira->fullScreen, 0);
    EXPECT_EQ(mira->ownCursors, 1);
    EXPECT_FLOAT_EQ(mira->musicVolume, 0.5f);
    EXPECT_FLOAT_EQ(mira->soundVolume, 0.7f);
    // Header: count at 0, current name at 4, record size at 24, followed by one 68-byte record.
    EXPECT_EQ(I32At(afterFirst, 0), 1);
    EXPECT_EQ(NameAt(afterFirst, 4), "Mira");
    EXPECT_EQ(I32At(afterFirst, 24), 68);
    EXPECT_EQ(afterFirst.size(), 28u + 68u);

    EXPECT_FALSE(list.AddPlayer("Mira", true, false));
    EXPECT_EQ(list.Count(), 1u);
    // A refused duplicate leaves the file untouched.
    EXPECT_EQ(ReadFile(Profile()), afterFirst);

    // Names are cut to 19 characters, so a longer name may collide.
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    ASSERT_TRUE(list.AddPlayer(longName, true, true));
    EXPECT_EQ(list.CurrentPlayer()->Name(), longName.substr(0, 19));
    // Cut to 19 characters, this name equals the one stored just before.
    EXPECT_FALSE(list.AddPlayer(longName.substr(0, 19) + "!", true, true));
    // Names compare byte for byte.
    EXPECT_TRUE(list.AddPlayer("mira", true, true));

    const PlayerList next = Reloaded();
    ASSERT_EQ(next.Count(), 3u);
    // The last player added is current on the next start.
    EXPECT_EQ(next.CurrentPlayer()->Name(), "mira");
}

TEST_F(PlayerFilesTest, DeletingMovesTheCurrentPlayerToANeighbour) {
    struct Case {
        std::vector<std::string> players;
        std::string selected;
        std::string deleted;
        std::string current; // empty: none
    };
    // In these cases the new current player is the one before the deleted player, or the one after
    // when it was first, whatever was selected; deleting an absent name changes nothing.
    const Case cases[] = {
        {{"A", "B", "C"}, "C", "A", "B"}, {{"A", "B", "C"}, "A", "C", "B"},
        {{"A", "B", "C"}, "C", "B", "A"}, {{"A"}, "A", "A", ""},
        {{"A", "B"}, "B", "Z", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted + " deleted, " + c.selected + " selected");
        PlayerList list = Saved(c.players);
        list.SelectPlayer(c.selected);
        list.DeletePlayer(c.deleted);
        // "Z" is in no list, so nothing is removed.
        const size_t remaining = c.players.size() - (c.deleted == "Z" ? 0 : 1);
        EXPECT_EQ(list.Count(), remaining);
        EXPECT_FALSE(list.FindPlayer(c.deleted));
        if (c.current.empty()) {
            EXPECT_EQ(list.CurrentPlayer(), nullptr);
        } else {
            ASSERT_NE(list.CurrentPlayer(), nullptr);
            EXPECT_EQ(list.CurrentPlayer()->Name(), c.current);
        }
        // The file already holds the result.
        const std::string bytes = ReadFile(Profile());
        EXPECT_EQ(I32At(bytes, 0), static_cast<int32_t>(remaining));
        // The header's current name follows the list, and is empty when nobody is left.
        EXPECT_EQ(NameAt(bytes, 4), c.current);
        EXPECT_EQ(bytes.size(), 28u + 68u * remaining);
    }
}

TEST_F(PlayerFilesTest, SelectionAndProgressAreOnDiskAtOnce) {
    PlayerList list = Saved({"A", "B"});
    list.SelectPlayer("B");
    // Selecting a player saves at once.
    EXPECT_EQ(Reloaded().CurrentPlayer()->Name(), "B");

    PlayerRecord* b = list.CurrentPlayer();
    b->episode = 2;
    b->maxEpisode = 2;
    b->musicVolume = 0.0f;
    // Changes made through the returned pointer reach disk only through SaveCurrentPlayer.
    ASSERT_TRUE(list.SaveCurrentPlayer());
    const PlayerList next = Reloaded();
    EXPECT_EQ(next.CurrentPlayer()->episode, 2);
    EXPECT_EQ(next.CurrentPlayer()->maxEpisode, 2);
    EXPECT_FLOAT_EQ(next.CurrentPlayer()->musicVolume, 0.0f);

    // Selecting a name nobody has leaves no current player; the next start
    // falls back to the first.
    list.SelectPlayer("Nobody");
    EXPECT_EQ(list.CurrentPlayer(), nullptr);
    EXPECT_EQ(Reloaded().CurrentPlayer()->Name(), "A");

    // A list without a file (never loaded) keeps its changes in memory only.
    PlayerList memoryOnly;
    EXPECT_TRUE(memoryOnly.AddPlayer("M", true, true));
    // With no file behind it, adding works in memory but saving fails.
    EXPECT_FALSE(memoryOnly.SaveCurrentPlayer());
}

TEST_F(PlayerFilesTest, ASaveKilledBeforeTheRenameLeavesThePreviousFileIntact) {
    PlayerList list = Saved({"Keep", "Me"});
    const std::string before = ReadFile(Profile());
    list.CurrentPlayer()->article = 7;

    // The "fast" style forks; the child's hook exits with code 3 before the rename, so this
    // process's list and file are untouched.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            SetBeforeAtomicRenameHook([](const std::filesystem::path&) { _exit(3); });
            list.SaveCurrentPlayer();
        },
        ::testing::ExitedWithCode(3), "");

    // The profile still holds the bytes from before the interrupted save.
    EXPECT_EQ(ReadFile(Profile()), before);
    PlayerList next = Reloaded();
    ASSERT_EQ(next.Count(), 2u);
    // The article of 7 never reached disk.
    EXPECT_EQ(next.CurrentPlayer()->article, 0);

    // The left-over temporary file does not stand in the way of the next save.
    EXPECT_TRUE(std::filesystem::exists(AtomicWriteTempPath(Profile())));
    // This process's list still holds the 7 and writes it now.
    ASSERT_TRUE(list.SaveCurrentPlayer());
    EXPECT_EQ(Reloaded().CurrentPlayer()->article, 7);
    // A successful save leaves no temporary file behind.
    EXPECT_FALSE(std::filesystem::exists(AtomicWriteTempPath(Profile())));
}

TEST_F(PlayerFilesTest, AProfileThatCannotBeSetAsideIsNeverOverwritten) {
    // A record size of 64 marks the file damaged.
    const std::string damaged = Bytes().ProfileHeader(1, "A", 64).Str();
    folder.Write("profile.dat", damaged);
    // A folder in the way of the rename.
    folder.Write("profile.dat.bad/keep", "x");
    PlayerList list;
    EXPECT_FALSE(list.LoadPlayers(Profile()));
    // A non-empty folder named profile.dat.bad makes the rename fail, so the outcome is Unreadable
    // rather than SetAside.
    EXPECT_EQ(list.LastLoadOutcome(), PlayerList::LoadOutcome::Unreadable);
    EXPECT_TRUE(list.AddPlayer("New", true, true));
    // Adding works in memory, but saving is refused so the damaged profile is kept.
    EXPECT_FALSE(list.SavePlayers());
    EXPECT_EQ(ReadFile(Profile()), damaged);
}

TEST_F(PlayerFilesTest, BestTimesLoadWholeEntriesAndDropTheRestAtTheNextSave) {
    // One 32-byte entry: article, episode, a 20-byte name and a time in milliseconds.
    const std::string entry = Bytes().I32(1).I32(2).Name("Ann").U32(65000).Str();
    // Eight trailing bytes, less than an entry, are dropped on load and absent after the next
    // save.
    folder.Write("data.dat", entry + "12345678");
    BestTimeTable table;
    ASSERT_TRUE(table.LoadBestTimes(folder.Path() / "data.dat"));
    ASSERT_EQ(table.Entries().size(), 1u);
    const BestTime* found = table.FindBestTime(1, 2);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name(), "Ann");
    EXPECT_EQ(found->timeMs, 65000u);
    EXPECT_EQ(table.FindBestTime(2, 1), nullptr);
    ASSERT_TRUE(table.SaveBestTimes());
    EXPECT_EQ(ReadFile(folder.Path() / "data.dat"), entry);

    // 31 bytes hold no whole entry: the load succeeds with an empty table.
    folder.Write("short.dat", std::string(31, '\x05'));
    EXPECT_TRUE(table.LoadBestTimes(folder.Path() / "short.dat"));
    EXPECT_TRUE(table.Entries().empty());
    EXPECT_FALSE(table.LoadBestTimes(folder.Path() / "missing.dat"));
    EXPECT_TRUE(table.Entries().empty());
}

TEST_F(PlayerFilesTest, RecordingATimeKeepsOnlyBetterTimesAndSavesAtOnce) {
    struct Case {
        const char* what;
        int32_t article, episode;
        uint32_t time;
        bool best;
        std::string expectedFile;
    };
    const std::string ann = Bytes().I32(0).I32(1).Name("Ann").U32(5000).Str();
    // A strictly lower time replaces holder and time; an equal or higher one leaves the file as it
    // was; a new level is appended.
    const Case cases[] = {
        {"better", 0, 1, 4999, true, Bytes().I32(0).I32(1).Name("Bob").U32(4999).Str()},
        {"equal", 0, 1, 5000, false, ann},
        {"worse", 0, 1, 9000, false, ann},
        {"new level", 1, 0, 9000, true, ann + Bytes().I32(1).I32(0).Name("Bob").U32(9000).Str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a file that holds only Ann's time.
        folder.Write("data.dat", ann);
        BestTimeTable table;
        ASSERT_TRUE(table.LoadBestTimes(folder.Path() / "data.dat"));
        // True only when the time was stored; the file is rewritten in the same call.
        EXPECT_EQ(table.RecordBestTime(c.article, c.episode, "Bob", c.time), c.best);
        EXPECT_EQ(ReadFile(folder.Path() / "data.dat"), c.expectedFile);
    }
}

TEST_F(PlayerFilesTest, TheGamesOwnRecordBytesLiveInReservedPlacesAndZerosReadAsDefaults) {
    // A record written without them reads as timed, no story page seen.
    const std::string plain = Bytes().Player("A", 1, 1, 0.5f, 0.7f, 2, 2, 3, 3).Str();
    // Decodes one 68-byte record with the reserved bytes all zero.
    const PlayerRecord old = PlayerRecord::Decode(reinterpret_cast<const uint8_t*>(plain.data()));
    EXPECT_FALSE(old.Relaxed());
    EXPECT_FALSE(old.StorySeen(0));
    EXPECT_FALSE(old.RelaxedBest(0, 0));

    PlayerRecord record = old;
    record.SetRelaxed(true);
    record.MarkStorySeen(2);
    record.SetRelaxedBest(1, 3, true);
    // Places the bits cannot name change nothing.
    record.MarkStorySeen(14);
    record.MarkStorySeen(-1);
    // Chapter 14, level 4 and negative indexes are all ignored: the expected bytes below hold only
    // the three marks set above.
    record.SetRelaxedBest(14, 0, true);
    record.SetRelaxedBest(0, 4, true);
    record.SetRelaxedBest(-1, 0, true);
    uint8_t encoded[PlayerRecord::kSize];
    record.Encode(encoded);
    // Offset 22 is the first reserved byte after the cursor flag; 48 and 50 lie within the 20
    // reserved bytes that end the record.
    std::string expected = plain;
    expected[22] = '\x01'; // relaxed
    expected[48] = '\x04'; // story page of chapter 2
    expected[50] = '\x80'; // bit 4 * 1 + 3: chapter 1, level 3
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(encoded), sizeof encoded), expected);
    const PlayerRecord back = PlayerRecord::Decode(encoded);
    EXPECT_TRUE(back.Relaxed());
    EXPECT_TRUE(back.StorySeen(2));
    EXPECT_FALSE(back.StorySeen(1));
    EXPECT_TRUE(back.RelaxedBest(1, 3));
    EXPECT_FALSE(back.RelaxedBest(1, 2));

    record.SetRelaxed(false);
    record.SetRelaxedBest(1, 3, false);
    record.Encode(encoded);
    // Clearing a flag sets its byte back to zero.
    EXPECT_EQ(encoded[22], 0);
    EXPECT_EQ(encoded[50], 0);
}

TEST_F(PlayerFilesTest, ABestTimeSetInRelaxedModeIsMarkedThroughItsHolder) {
    folder.Write("profile.dat", Bytes()
                                    .ProfileHeader(2, "Calm")
                                    .Player("Quick", 0, 0, 0.5f, 0.7f, 0, 0, 0, 0)
                                    .Player("Calm", 0, 0, 0.5f, 0.7f, 0, 0, 0, 0)
                                    .Str());
    LoadPlayerFilesAtStartUp(folder.Path());
    ASSERT_EQ(CurrentPlayer()->Name(), "Calm");
    CurrentPlayer()->SetRelaxed(true);
    // Calm is relaxed, so the record goes into the shared table and the mark into Calm's own
    // record.
    EXPECT_TRUE(RecordBestTime(0, 1, 90000));
    ASSERT_NE(FindBestTime(0, 1), nullptr);
    EXPECT_TRUE(BestTimeIsRelaxed(*FindBestTime(0, 1)));
    // "data.dat" keeps its entries of 32 bytes; the mark is in the record,
    // on disk at once.
    EXPECT_EQ(ReadFile(folder.Path() / "data.dat").size(), 32u);
    // Calm is the second record in the file.
    EXPECT_TRUE(Reloaded().Records()[1].RelaxedBest(0, 1));

    // A faster time with the clock takes the level; its holder's mark says
    // timed.
    SelectPlayer("Quick");
    // Quick has no relaxed mark for this level, so the new best reads as timed.
    EXPECT_TRUE(RecordBestTime(0, 1, 60000));
    EXPECT_FALSE(BestTimeIsRelaxed(*FindBestTime(0, 1)));
    // The relaxed player beats it: relaxed again.
    SelectPlayer("Calm");
    EXPECT_TRUE(RecordBestTime(0, 1, 50000));
    EXPECT_TRUE(BestTimeIsRelaxed(*FindBestTime(0, 1)));
    // Then plays with the clock and beats the own time: the mark goes.
    CurrentPlayer()->SetRelaxed(false);
    EXPECT_TRUE(RecordBestTime(0, 1, 40000));
    EXPECT_FALSE(BestTimeIsRelaxed(*FindBestTime(0, 1)));
    // A holder no longer in the list reads as timed.
    BestTime stranger;
    // A holder whose name matches no player in the list.
    StoreName(stranger.name, "Gone");
    EXPECT_FALSE(BestTimeIsRelaxed(stranger));
    // Empties the shared list so later tests start without players.
    ClearPlayers();
}

TEST_F(PlayerFilesTest, LegacyTableKeepsCompleteRecordsOnly) {
    const std::string record(24, '\x42');
    struct Case {
        const char* what;
        std::string content;
        bool read;
        size_t count;
    };
    // A 4-byte count, then 24-byte records: the count is cut to the whole records present, a
    // negative count gives none, and a file too short for the count fails.
    const Case cases[] = {
        {"two records", Bytes().I32(2).Str() + record + record, true, 2},
        {"count beyond the file", Bytes().I32(5).Str() + record + record.substr(0, 10), true, 1},
        {"negative count", Bytes().I32(-1).Str() + record, true, 0},
        {"no count", "ab", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("highscore.dat", c.content);
        LegacyScoreTable table;
        EXPECT_EQ(table.LoadLegacyTable(folder.Path() / "highscore.dat"), c.read);
        EXPECT_EQ(table.Count(), c.count);
        // Records returns the raw bytes, 24 for each record kept.
        EXPECT_EQ(table.Records().size(), c.count * 24);
    }
    LegacyScoreTable table;
    EXPECT_FALSE(table.LoadLegacyTable(folder.Path() / "missing.dat"));
}

TEST_F(PlayerFilesTest, WholeFileReadsAndAtomicWritesReportFailures) {
    std::vector<uint8_t> bytes{1, 2, 3};
    // A missing file also clears the three bytes the vector held.
    EXPECT_EQ(ReadWholeFile(folder.Path() / "missing", 100, bytes), ReadFileResult::Missing);
    EXPECT_TRUE(bytes.empty());
    // A folder cannot be read as a file.
    EXPECT_EQ(ReadWholeFile(folder.Path(), 100, bytes), ReadFileResult::Unreadable);
    const auto file = folder.Write("eleven", "elevenbytes");
    // An 11-byte file is too large for a limit of 10 and clears the output; a limit of 11 accepts
    // it.
    EXPECT_EQ(ReadWholeFile(file, 10, bytes), ReadFileResult::TooLarge);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(ReadWholeFile(file, 11, bytes), ReadFileResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "elevenbytes");

    const uint8_t data[] = {'n', 'e', 'w'};
    // A missing parent folder and an empty path both fail.
    EXPECT_FALSE(WriteFileAtomically(folder.Path() / "no-such-folder" / "f", data));
    EXPECT_FALSE(WriteFileAtomically({}, data));
    ASSERT_TRUE(WriteFileAtomically(file, data));
    EXPECT_EQ(ReadFile(file), "new");
    // A successful write leaves no temporary file next to the target.
    EXPECT_FALSE(std::filesystem::exists(AtomicWriteTempPath(file)));
}

TEST_F(PlayerFilesTest, LogFileIsCreatedEmptyAndNeverTouchedWhenPresent) {
    const auto log = folder.Path() / "game.log";
    // The first call creates an empty file; the second must keep what was written in between.
    EnsureLogFile(log);
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(std::filesystem::file_size(log), 0u);
    folder.Write("game.log", "earlier");
    EnsureLogFile(log);
    EXPECT_EQ(ReadFile(log), "earlier");
    // An empty path must not throw.
    EnsureLogFile({});
}

} // namespace
