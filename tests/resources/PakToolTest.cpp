/*
 * Round-trip tests for the pack tool. CreatePack packs a folder tree, ListPack prints the
 * directory, ExtractPack writes the files back, and a PakInterface reads the same pack. Each test
 * runs inside its own TempFolder, so relative paths land in a fresh current folder.
 * IsSafeEntryName decides which stored names ExtractPack accepts.
 */
#include "PakTool.h"

#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

using namespace Tovo;
using TovoTest::TempFolder;

namespace fs = std::filesystem;

TEST(PakTool, CreateThenExtractGivesBackTheSameFiles) {
    TempFolder folder;
    std::string binary;
    // Since 7 and 256 share no factor, char(i * 7) over 1000 steps covers every byte value, nulls
    // included.
    for (int i = 0; i < 1000; ++i)
        binary += char(i * 7);
    const std::map<std::string, std::string> files = {
        {"Data.XML", "<ResourceManifest/>\r\n"},
        {"images/Boat.png", binary},
        {"images/deep/Empty.txt", ""},
        {"sound/menu.ogg", "OggS"},
    };
    for (const auto& [name, bytes] : files)
        TempFolder::Write("in/" + name, bytes);
    // The time passes through the same conversion pair the pack time goes through, so any
    // precision lost there is lost on both sides.
    const auto stamp =
        PakTool::FromFileTime(PakTool::ToFileTime(fs::last_write_time("in/Data.XML")));

    std::string error;
    ASSERT_TRUE(PakTool::CreatePack("in", "main.pak", error)) << error;

    std::ostringstream listing;
    ASSERT_TRUE(PakTool::ListPack("main.pak", listing, error)) << error;
    // The listing shows '\\' separators even though the input used '/'.
    EXPECT_NE(listing.str().find("images\\deep\\Empty.txt"), std::string::npos) << listing.str();
    EXPECT_NE(listing.str().find("4 files"), std::string::npos) << listing.str();

    ASSERT_TRUE(PakTool::ExtractPack("main.pak", "out", error)) << error;
    std::map<std::string, std::string> extracted;
    for (const auto& item : fs::recursive_directory_iterator("out"))
        if (item.is_regular_file())
            extracted[item.path().lexically_relative("out").generic_string()] =
                TempFolder::Read(item.path());
    // Empty.txt in a nested folder checks that a zero-length entry still yields its file.
    EXPECT_EQ(extracted, files);
    EXPECT_EQ(fs::last_write_time("out/Data.XML"), stamp);

    // The game reads the same bytes through the pack under any case.
    PakInterface pak;
    ASSERT_TRUE(pak.AddPack("main.pak"));
    // These member calls need no registration with SetPakInterface.
    PakFilePtr file(pak.OpenFile("IMAGES/boat.PNG", "rb"));
    ASSERT_TRUE(file);
    std::string read(binary.size(), '\0');
    EXPECT_EQ(pak.ReadFile(read.data(), 1, read.size(), file.get()), binary.size());
    EXPECT_EQ(read, binary);
}

TEST(PakTool, ListsInDirectoryOrder) {
    // Zero-length entries share their offset with the entry after them.
    TempFolder folder;
    std::vector<PakWriteEntry> entries;
    for (const char* name : {"z.txt", "b.txt", "m.txt", "a.txt", "k.txt"}) {
        PakWriteEntry entry;
        entry.name = name;
        if (name[0] == 'b' || name[0] == 'k')
            entry.data = {1, 2, 3};
        entries.push_back(entry);
    }
    std::string error;
    ASSERT_TRUE(WritePack("order.pak", entries, &error)) << error;
    std::ostringstream listing;
    ASSERT_TRUE(PakTool::ListPack("order.pak", listing, error)) << error;
    std::vector<size_t> positions;
    for (const PakWriteEntry& entry : entries) {
        positions.push_back(listing.str().find(entry.name));
        EXPECT_NE(positions.back(), std::string::npos) << entry.name;
    }
    // The first position of each name in the listing must rise in the written order z, b, m, a, k,
    // which is not alphabetical.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << listing.str();
}

TEST(PakTool, ExtractRefusesNamesLeavingTheFolder) {
    const struct {
        const char* name;
        bool safe;
    } cases[] = {
        {"a\\b.txt", true}, {"a/b.txt", true},    {"..\\evil", false}, {"a\\..\\..\\x", false},
        {"\\abs", false},   {"/abs", false},      {"C:\\x", false},    {"a\\.\\b", false},
        {"a\\", false},     {"new\nline", false}, {"..x", true},
    };
    // '\\' and '/' are accepted between plain components. '..' counts only as a whole component,
    // so '..x' passes. '.', a trailing separator, a rooted or drive path and a newline are
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ(PakTool::IsSafeEntryName(c.name), c.safe) << c.name;

    TempFolder folder;
    ASSERT_TRUE(WritePack("evil.pak", {{"ok.txt", TovoTest::Bytes("x"), 0},
                                       {"..\\escaped.txt", TovoTest::Bytes("y"), 0}}));
    std::string error;
    fs::create_directories("out");
    EXPECT_FALSE(PakTool::ExtractPack("evil.pak", "out", error));
    // The error names the first refused entry exactly as it is stored.
    EXPECT_EQ(error, "Refusing unsafe entry name: ..\\escaped.txt");
    EXPECT_FALSE(fs::exists("escaped.txt"));
    EXPECT_FALSE(fs::exists("out/ok.txt")); // nothing is written from a refused pack

    TempFolder::Write("junk.pak", "not a pack");
    EXPECT_FALSE(PakTool::ExtractPack("junk.pak", "out", error));
    // A file that is not a pack gives its own message, separate from the one for refused names.
    EXPECT_EQ(error, "Not a valid pack file: junk.pak");
}
