/*
 * Tests for the pack reader. Each fixture test writes a pack with WritePack into a fresh current
 * folder, registers it with AddPack and reads entries back through the free Pak stream functions.
 * PakTest installs its interface with SetPakInterface for its lifetime, so those functions reach
 * it, and it restores the earlier interface afterwards. The cases cover name normalisation, later
 * packs overriding earlier ones, falling back to disk files, seek clamping, line and char reads
 * that drop carriage returns, find patterns, and refusal of damaged packs. Scramble and Unscramble
 * let the damage test edit header bytes in plain form.
 */
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tovo;
using TovoTest::Bytes;
using TovoTest::TempFolder;

namespace {

// A temporary current folder and a pack interface registered for the test.
class PakTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the temporary folder is already the current
    // folder here. The previous interface is kept so the destructor can put it back.
    PakTest() { mPrevious = SetPakInterface(&pak); }
    // This body runs before the members are destroyed, so the registered pointer never outlives
    // pak.
    ~PakTest() override { SetPakInterface(mPrevious); }

    // ASSERT_TRUE needs a void function. A failure here returns only from this helper, so callers
    // follow it with their own ASSERT on AddPack.
    void MakePack(const std::string& path, const std::vector<PakWriteEntry>& entries) {
        std::string error;
        ASSERT_TRUE(WritePack(path, entries, &error)) << error;
    }

    std::string ReadAll(const std::string& name) {
        // A failed open gives a marker string instead of an empty result, so a missing entry can
        // be told apart from an empty one such as empty.bin.
        PakFilePtr file(PakOpenFile(name, "rb"));
        if (!file)
            return "<missing>";
        std::string out;
        // The 7-byte buffer makes reads end partway through the data, so partial chunks are
        // exercised. The loop stops at the first zero return.
        char buf[7];
        size_t n;
        while ((n = PakReadFile(buf, 1, sizeof(buf), file.get())) > 0)
            out.append(buf, n);
        return out;
    }

    // Declared before pak, so it is built before pak and removed after it.
    TempFolder folder;
    PakInterface pak;
    PakInterfaceBase* mPrevious = nullptr;
};

// XOR is its own inverse, so this one loop both scrambles and unscrambles. The vector is taken by
// value and returned changed.
std::vector<uint8_t> Unscramble(std::vector<uint8_t> bytes) {
    for (auto& b : bytes)
        b ^= kPakScrambleKey;
    return bytes;
}

std::vector<uint8_t> Scramble(std::vector<uint8_t> bytes) {
    return Unscramble(std::move(bytes));
}

} // namespace

// Names are upper-cased, '/' becomes '\\', runs of separators collapse to one, and a whole '..'
// component removes the component before it.
TEST(PakNames, NormalisationFoldsCaseSeparatorsAndParentFolders) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"data/Images//x.png", "DATA\\IMAGES\\X.PNG"},
        {"DATA\\images\\X.PNG", "DATA\\IMAGES\\X.PNG"},
        {"data/sub/../images/x.png", "DATA\\IMAGES\\X.PNG"},
        {"data\\/\\x", "DATA\\X"},
        {"a/../../b", "..\\B"},   // never goes back before the first character
        {"../x", "..\\X"},        // a leading ".." follows no separator
        {"a/..b/c", "A\\..B\\C"}, // ".." must be a whole component
        {"a/b/..", "A\\"},
    };
    // Tracing 'a/b/..': the '..' drops B but keeps the separator before it, giving 'A\\'. In
    // 'a/../../b' the second '..' has nothing left to drop, so it stays.
    for (const Case& c : cases)
        EXPECT_EQ(PakInterface::NormalizeName(c.in), c.out) << c.in;
}

// Entries are stored under their normalised names, so any mix of case and separators finds them.
TEST_F(PakTest, ReadsEntriesByAnyCaseAndSeparator) {
    // Each PakWriteEntry holds a name, its bytes and a file time. The time is 0 wherever it is not
    // checked.
    MakePack("main.pak", {{"Data\\Images\\Boat.png", Bytes("boat-bytes"), 0},
                          {"data\\text.txt", Bytes("hello"), 0},
                          {"empty.bin", {}, 0}});
    ASSERT_TRUE(pak.AddPack("main.pak"));
    std::remove("main.pak"); // the mapping stays valid

    EXPECT_EQ(ReadAll("data/images/boat.PNG"), "boat-bytes");
    EXPECT_EQ(ReadAll("DATA\\sub\\..\\TEXT.txt"), "hello");
    EXPECT_EQ(ReadAll("empty.bin"), "");
    EXPECT_EQ(ReadAll("data/none.txt"), "<missing>");
    // Own entry, directory entries and nothing else.
    EXPECT_EQ(pak.Entries().size(), 4u);
}

TEST_F(PakTest, EmptyDirectoryAddsOnlyTheOwnEntry) {
    MakePack("empty.pak", {});
    ASSERT_TRUE(pak.AddPack("empty.pak"));
    ASSERT_EQ(pak.Entries().size(), 1u);
    const auto& own = pak.Entries().begin()->second;
    EXPECT_EQ(pak.Entries().begin()->first, "EMPTY.PAK");
    // The 9 bytes are a 4-byte magic, a 4-byte version and a 1-byte end flag. These match the
    // offsets 0, 4 and 8 that the damage test edits.
    EXPECT_EQ(own.start, 0u);
    EXPECT_EQ(own.size, 9u); // magic, version and the end flag

    // The header reads through OpenFile, unscrambled.
    PakFilePtr file(PakOpenFile("empty.pak", "rb"));
    ASSERT_TRUE(file);
    uint32_t magic = 0;
    // The count of whole elements is returned, as with fread, so one 4-byte element gives 1.
    EXPECT_EQ(PakReadFile(&magic, 4, 1, file.get()), 1u);
    EXPECT_EQ(magic, kPakMagic);
}

// Only the read modes look in the pack. Every other mode goes to the disk.
TEST_F(PakTest, WritingModesNeverUseThePack) {
    MakePack("main.pak", {{"out.txt", Bytes("from pack"), 0}});
    ASSERT_TRUE(pak.AddPack("main.pak"));
    for (const char* mode : {"r+", "wb", "w", "a"}) {
        PakFile* file = PakOpenFile("out.txt", mode);
        if (std::strcmp(mode, "r+") == 0) {
            // No disk file exists yet, so the update mode fails.
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr) << mode;
        PakCloseFile(file);
    }
    // 'wb' and 'w' created an empty disk file and 'a' left it empty. Reads still return the pack
    // copy, so a pack entry takes precedence over a disk file of the same name.
    EXPECT_TRUE(std::filesystem::exists("out.txt"));
    EXPECT_EQ(TempFolder::Read("out.txt"), "");
    for (const char* mode : {"r", "RB", "rt"})
        EXPECT_EQ(ReadAll("out.txt"), "from pack") << mode;
}

TEST_F(PakTest, SeekIsClampedToTheEntry) {
    MakePack("main.pak", {{"ten.bin", Bytes("0123456789"), 0}});
    ASSERT_TRUE(pak.AddPack("main.pak"));
    PakFilePtr file(PakOpenFile("ten.bin", "rb"));
    ASSERT_TRUE(file);
    // Origins 0, 1 and 2 act as SEEK_SET, SEEK_CUR and SEEK_END. The seek still returns 0 when the
    // position is clamped.
    struct Step {
        long offset;
        int origin;
        long expected;
    } steps[] = {{0, 2, 10}, {-3, 2, 7},   {-5, 0, 0},   {4, 0, 4},
                 {3, 1, 7},  {100, 1, 10}, {-100, 1, 0}, {5, 2, 10}};
    // Tracing a 10-byte entry: the end gives 10, -3 from the end gives 7, -5 from the start clamps
    // to 0, then 4, +3 gives 7, +100 clamps to 10, -100 clamps to 0, and +5 from the end stays at
    // 10.
    for (const Step& s : steps) {
        EXPECT_EQ(PakSeekFile(file.get(), s.offset, s.origin), 0);
        EXPECT_EQ(PakTellFile(file.get()), s.expected) << s.offset << "/" << s.origin;
    }
    // At position 10 the stream is at its end, so a char read gives -1.
    EXPECT_TRUE(PakAtEnd(file.get()));
    EXPECT_EQ(PakReadChar(file.get()), -1);
}

TEST_F(PakTest, CarriageReturnsAreDroppedByLinesButNotByReadFile) {
    MakePack("main.pak", {{"lines.txt", Bytes("ab\r\ncd\r\n\r\nlast"), 0}});
    ASSERT_TRUE(pak.AddPack("main.pak"));

    PakFilePtr file(PakOpenFile("lines.txt", "rt"));
    ASSERT_TRUE(file);
    char line[64];
    std::vector<std::string> lines;
    // Each line keeps its '\n' but loses the '\r' before it. The last line has no newline and
    // comes back as it is, then the next call gives null.
    while (PakReadLine(line, sizeof(line), file.get()))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab\n", "cd\n", "\n", "last"}));
    EXPECT_EQ(PakReadLine(line, sizeof(line), file.get()), nullptr);

    // ReadAll goes through ReadFile, which returns raw bytes, so the stored entry still holds
    // every CR.
    EXPECT_EQ(ReadAll("lines.txt"), "ab\r\ncd\r\n\r\nlast");

    // After seeking back to the start, ReadChar skips the CRs as ReadLine does.
    PakSeekFile(file.get(), 0, 0);
    std::string chars;
    for (int c; (c = PakReadChar(file.get())) != -1;)
        chars += char(c);
    EXPECT_EQ(chars, "ab\ncd\n\nlast");
}

TEST_F(PakTest, ShortBuffersAndPartialElements) {
    MakePack("main.pak", {{"data.bin", Bytes("0123456789"), 0}});
    ASSERT_TRUE(pak.AddPack("main.pak"));
    PakFilePtr file(PakOpenFile("data.bin", "rb"));
    ASSERT_TRUE(file);

    char line[4];
    // ReadLine copies at most size-1 chars, so the 4-byte buffer gets '012' plus a terminator and
    // the position moves to 3.
    ASSERT_NE(PakReadLine(line, sizeof(line), file.get()), nullptr);
    EXPECT_STREQ(line, "012");

    // Three 4-byte elements asked, 7 bytes left: one whole element, and the
    // position still moves past every byte copied.
    char buf[12] = {};
    EXPECT_EQ(PakReadFile(buf, 4, 3, file.get()), 1u);
    EXPECT_EQ(std::string(buf, 7), "3456789");
    EXPECT_EQ(PakTellFile(file.get()), 10);
    // A zero element size gives 0 and reads nothing.
    EXPECT_EQ(PakReadFile(buf, 0, 3, file.get()), 0u);
    // Huge counts do not overflow the byte count.
    PakSeekFile(file.get(), 8, 0);
    // From position 8, two bytes remain, which is exactly one 2-byte element, so 1 is expected.
    EXPECT_EQ(PakReadFile(buf, 2, SIZE_MAX / 2 + 5, file.get()), 1u);
}

// Unreading steps the position back one byte where it can. The next read returns the stored byte,
// not the one passed in. At position 0 only the char is returned.
TEST_F(PakTest, UnreadCharStepsBackWithoutChangingData) {
    MakePack("main.pak", {{"abc", Bytes("abc"), 0}});
    ASSERT_TRUE(pak.AddPack("main.pak"));
    PakFilePtr file(PakOpenFile("abc", "rb"));
    ASSERT_TRUE(file);
    EXPECT_EQ(PakUnreadChar('x', file.get()), 'x');
    EXPECT_EQ(PakTellFile(file.get()), 0);
    EXPECT_EQ(PakReadChar(file.get()), 'a');
    EXPECT_EQ(PakReadChar(file.get()), 'b');
    EXPECT_EQ(PakUnreadChar('z', file.get()), 'z');
    EXPECT_EQ(PakReadChar(file.get()), 'b');
}

// Names are compared after normalisation, so SAME.TXT in the later pack replaces same.txt. Entries
// found only in the first pack remain.
TEST_F(PakTest, TheLaterPackWins) {
    MakePack("one.pak", {{"same.txt", Bytes("first"), 0}, {"only1.txt", Bytes("1"), 0}});
    MakePack("two.pak", {{"SAME.TXT", Bytes("second"), 0}});
    ASSERT_TRUE(pak.AddPack("one.pak"));
    ASSERT_TRUE(pak.AddPack("two.pak"));
    EXPECT_EQ(ReadAll("same.txt"), "second");
    EXPECT_EQ(ReadAll("only1.txt"), "1");
}

TEST_F(PakTest, DiskFilesServeNamesMissingFromThePacks) {
    TempFolder::Write("data/Data.xml", "<xml/>");
    MakePack("main.pak", {{"other.txt", Bytes("x"), 0}});
    ASSERT_TRUE(pak.AddPack("main.pak"));
    // The disk file is named here with different case and separators and is still found.
    EXPECT_EQ(ReadAll("data\\data.xml"), "<xml/>");

    // With no interface registered the stream functions go to the disk.
    SetPakInterface(nullptr);
    EXPECT_EQ(ReadAll("DATA/DATA.XML"), "<xml/>");
    EXPECT_EQ(ReadAll("other.txt"), "<missing>");
    SetPakInterface(&pak);
}

// Every case edits the unscrambled bytes of one good two-entry pack and scrambles them again, so
// each fault reaches the directory parser.
TEST_F(PakTest, DamagedPacksAreRefusedWithoutAddingEntries) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(BuildPack({{"a.txt", Bytes("alpha"), 7}, {"b.txt", Bytes("beta"), 8}}, good));
    const std::vector<uint8_t> plain = Unscramble(good);
    // The 9 bytes removed are the contents 'alpha' and 'beta' (5 + 4), so headerSize is where the
    // contents start.
    const size_t headerSize = plain.size() - 9;

    // withByte copies plain, so every case starts from the same untouched pack.
    auto withByte = [&](size_t at, uint8_t value) {
        auto bytes = plain;
        bytes[at] = value;
        return Scramble(bytes);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"wrong magic", withByte(0, 0x00)},
        {"version 1", withByte(4, 1)},
        {"only the magic", Scramble({plain.begin(), plain.begin() + 4})},
        {"no end flag", Scramble({plain.begin(), plain.begin() + 8})},
        {"cut in a name", Scramble({plain.begin(), plain.begin() + 12})},
        {"cut in a size", Scramble({plain.begin(), plain.begin() + 17})},
        {"cut before the end flag", Scramble({plain.begin(), plain.begin() + headerSize - 1})},
        {"contents cut short", Scramble({plain.begin(), plain.end() - 1})},
        {"name length past the end", withByte(9, 250)},
        {"size past the end", withByte(8 + 2 + 5 + 3, 0x40)},
    };
    for (const Case& c : cases) {
        // A fresh interface per case keeps one refused pack's entries out of the next check. The
        // fixture's pak is never touched.
        PakInterface local;
        TempFolder::Write("bad.pak", c.bytes);
        EXPECT_FALSE(local.AddPack("bad.pak")) << c.what;
        // At most the pack's own entry is registered.
        EXPECT_LE(local.Entries().size(), 1u) << c.what;
        // A.TXT must be absent even when the directory was read up to a later fault, so a refused
        // pack adds no file entries.
        EXPECT_EQ(local.Entries().count("A.TXT"), 0u) << c.what;
    }
    TempFolder::Write("good.pak", good);
    PakInterface local;
    EXPECT_TRUE(local.AddPack("good.pak"));
    // A missing file and a zero-length file are both refused. The good pack added before them
    // stays registered, as the B.TXT lookup with file time 8 shows.
    EXPECT_FALSE(local.AddPack("missing.pak"));
    TempFolder::Write("zero.pak", "");
    EXPECT_FALSE(local.AddPack("zero.pak"));
    EXPECT_EQ(local.Entries().at("B.TXT").fileTime, 8u);
}

TEST_F(PakTest, FindMatchesPackEntriesOnlyWithAStar) {
    MakePack("main.pak", {{"pics\\boat.png", Bytes("12345"), 99},
                          {"pics\\car.png", Bytes("1"), 0},
                          {"pics\\notes.txt", Bytes("1"), 0}});
    ASSERT_TRUE(pak.AddPack("main.pak"));

    PakFindData data;
    // No "*": the pack is not searched, and there is no such disk file.
    EXPECT_EQ(pak.FindFirst("pics\\boat.png", &data), kPakInvalidFind);

    // collect follows the FindFirst, FindNext, FindClose order and calls FindClose only when
    // FindFirst gave a valid handle.
    auto collect = [&](const std::string& pattern) {
        std::vector<std::string> names;
        PakFindHandle h = pak.FindFirst(pattern, &data);
        if (h == kPakInvalidFind)
            return names;
        do
            names.push_back(data.fileName);
        while (pak.FindNext(h, &data));
        EXPECT_TRUE(pak.FindClose(h));
        return names;
    };
    // Each result's fileName holds only the part after the folder. '*.*' also matches notes.txt.
    EXPECT_EQ(collect("PICS/*.png"), (std::vector<std::string>{"boat.png", "car.png"}));
    EXPECT_EQ(collect("pics\\*.*"), (std::vector<std::string>{"boat.png", "car.png", "notes.txt"}));
    EXPECT_EQ(collect("pics\\b*"), (std::vector<std::string>{"boat.png"}));

    PakFindHandle h = pak.FindFirst("pics\\bo*", &data);
    ASSERT_NE(h, kPakInvalidFind);
    // Size and time come from the pack entry (5 bytes, time 99), and its attributes are 0.
    EXPECT_EQ(data.size, 5u);
    EXPECT_EQ(data.lastWriteTime, 99u);
    EXPECT_EQ(data.attributes, 0u);
    pak.FindClose(h);

    // When the packs run out, the disk continues the search.
    TempFolder::Write("pics/disk.png", "d");
    // disk.png comes after the pack matches. 'pics/disk.png' has no star, so only the disk is
    // searched. 'PICS/D?SK.*' has a star, but no pack entry matches it, so the disk supplies
    // disk.png.
    EXPECT_EQ(collect("pics/*.png"), (std::vector<std::string>{"boat.png", "car.png", "disk.png"}));
    EXPECT_EQ(collect("pics/disk.png"), (std::vector<std::string>{"disk.png"}));
    EXPECT_EQ(collect("PICS/D?SK.*"), (std::vector<std::string>{"disk.png"}));
}

// A memory stream reads lines and chars the way a pack entry does. A null, zero-length buffer
// still opens, as an empty stream.
TEST(PakMemory, MemoryStreamsBehaveLikeEntries) {
    const char text[] = "x\r\ny";
    // A length of 4 leaves out the array's terminating null.
    PakFilePtr file(PakOpenMemory(text, 4));
    ASSERT_TRUE(file);
    char line[8];
    ASSERT_TRUE(PakReadLine(line, sizeof(line), file.get()));
    EXPECT_STREQ(line, "x\n");
    EXPECT_EQ(PakReadChar(file.get()), 'y');
    EXPECT_TRUE(PakAtEnd(file.get()));
    PakFilePtr empty(PakOpenMemory(nullptr, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(PakReadChar(empty.get()), -1);
    EXPECT_EQ(PakReadLine(line, sizeof(line), empty.get()), nullptr);
}
