/*
 * Tests the scene compiler. A hand-written Sources set is compiled, and the archive and text bytes
 * are parsed back with the reader's own functions. Compiled bytes are also turned back into
 * Sources and compiled again, both in memory and through files on disk, and must match byte for
 * byte. Foreign or damaged archives must either come back unchanged or be refused. Bad sources
 * must raise SourceError naming the file and the JSON place.
 */
#include "SceneSources.h"

#include "scene/ArchiveFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

using namespace Tovo;
using namespace Tovo::SceneCompiler;

namespace {

// A temporary folder of its own, so that test runs in parallel never share one.
std::filesystem::path TempFolder(const std::string& name) {
    // A random_device suffix keeps parallel runs apart; callers still remove_all before and after,
    // since a name can repeat.
    return std::filesystem::temp_directory_path() /
           (name + "_" + std::to_string(std::random_device{}()));
}

// A small source set written as a developer would.
Sources HandWritten() {
    // The set uses several accepted forms: type as a name or a number, properties as pairs or an
    // object, numbers as JSON numbers or strings, and rect or quad.
    Sources s;
    s.files["archive.json"] = Json::parse(R"({
        "header": [1, 2, 3],
        "entries": [{"name": "Main", "file": "scenes/Main.json"},
                    {"name": "mnMenu", "file": "scenes/menu.json"}]})");
    s.files["scenes/Main.json"] = Json::parse(R"({
        "name": "Main", "type": "main",
        "properties": [["_iXRes", "800"], ["_iYRes", "600"], ["_sNameGame", "Игра"]]})");
    s.files["scenes/menu.json"] = Json::parse(R"({
        "name": "root", "type": 1, "rect": [0, 0, 800, 600],
        "children": [
            {"name": "bg", "type": "sprite", "quad": [0, 0, 800, 0, 800, 600, 0.1, 600],
             "properties": [["_keyImg", "bg"], ["_iAlph", 128]]},
            {"name": "btnGo", "type": 4, "rect": [10, 20, 100, 40],
             "properties": {"_keyText": "go", "_sFont": "FONT_GENERAL"}}]})");
    s.files["images.json"] = Json::parse(R"({
        "records": [{"key": "bg", "path": "data\\bg.jpg", "preload": "1", "column": 1, "row": "1"}]})");
    s.files["texts.json"] = Json::parse(R"({"texts": {"go": "Вперёд", "quit": "Quit"}})");
    return s;
}

TEST(SceneCompilerTest, CompilesWhatTheReaderExpects) {
    const Binary b = Compile(HandWritten());
    ArchiveHeader header;
    ASSERT_TRUE(ParseArchiveHeader(b.archive.data(), b.archive.size(), header));
    // The source header [1, 2, 3] fills the reserved words, so reserved[1] is 2.
    EXPECT_EQ(header.reserved[1], 2u);
    ASSERT_EQ(header.directoryCount, 2u);
    std::vector<DirectoryEntry> dir;
    ASSERT_TRUE(ParseDirectory(b.archive.data() + header.directoryOffset,
                               b.archive.size() - header.directoryOffset, 2, dir));
    EXPECT_EQ(dir[1].name.name, "mnMenu");
    ArchiveRecord root;
    size_t used = 0;
    // used must equal the directory size: the record tree fills its entry with no slack bytes.
    ASSERT_TRUE(ParseRecordTree(b.archive.data() + dir[1].offset, dir[1].size, false, root, used));
    EXPECT_EQ(used, dir[1].size);
    ASSERT_EQ(root.children.size(), 2u);
    // Type "sprite" is stored as code 3, the quad keeps 0.1 as a float, and the number 128 becomes
    // the string "128".
    EXPECT_EQ(root.children[0].typeCode, 3u);
    EXPECT_EQ(root.children[0].quad[6], 0.1f);
    EXPECT_EQ(root.children[0].properties[1].value, "128");
    // Rect [10, 20, 100, 40] is x, y, width, height, so the far corner is 10+100, 20+40 = 110, 60.
    EXPECT_EQ(root.children[1].quad, (ObjQuad{10, 20, 110, 20, 110, 60, 10, 60}));
    EXPECT_EQ(root.children[1].properties[1].key, "_sFont");

    TextTableFile texts;
    ASSERT_TRUE(ParseTextTable(b.texts.data(), b.texts.size(), texts));
    ASSERT_EQ(texts.entries.size(), 2u);
    EXPECT_EQ(texts.entries[0].value, "\xC2\xEF\xE5\xF0\xB8\xE4"); // cp1251
}

TEST(SceneCompilerTest, DecompileThenCompileGivesTheSameBytes) {
    const Binary original = Compile(HandWritten());
    const Sources decompiled = Decompile(original.archive, original.texts);
    // An archive laid out the way Compile lays it out comes back without a "layout" key; the
    // foreign archive in the next test needs one.
    EXPECT_FALSE(decompiled.files.at("archive.json").contains("layout"));
    const Binary again = Compile(decompiled);
    EXPECT_EQ(again.archive, original.archive);
    EXPECT_EQ(again.texts, original.texts);
}

// Foreign archives: other layouts, gaps, junk after names, odd floats, bytes
// that are no text, an entry that cannot be parsed, trailing data.
TEST(SceneCompilerTest, ForeignArchivesRoundTripExactly) {
    const Binary base = Compile(HandWritten());
    std::vector<uint8_t> a = base.archive;
    ArchiveHeader header;
    ParseArchiveHeader(a.data(), a.size(), header);
    std::vector<DirectoryEntry> dir;
    // Two directory entries take 64 bytes, 32 each: a 24-byte name field, then the offset at byte
    // 24 and the size at byte 28.
    ParseDirectory(a.data() + header.directoryOffset, 64, 2, dir);

    // Junk after the first directory name's terminator, a NaN corner, a
    // property value with the byte the code page leaves unassigned.
    a[header.directoryOffset + 10] = 0x77;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(a.data() + dir[1].offset + 64 + 24, &nan, 4); // first child's x0
    // Padding after the archive and a second copy of the directory elsewhere.
    a.insert(a.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    const uint32_t movedDir = uint32_t(a.size());
    // The 64 copied bytes hold both entries; the header word at byte 12 then points to the copy,
    // leaving the old directory as unreferenced bytes mid-file.
    a.insert(a.end(), a.begin() + header.directoryOffset, a.begin() + header.directoryOffset + 64);
    std::memcpy(a.data() + 12, &movedDir, 4);
    // An entry pointing to bytes that are no object tree.
    const uint32_t junkSize = 10;
    // The first entry's size field is set to 10, which cuts its record tree short so it cannot be
    // parsed.
    std::memcpy(a.data() + movedDir + 28, &junkSize, 4);

    std::vector<uint8_t> t = base.texts;
    t.push_back(0x98);
    t.push_back(0x00);

    const Sources decompiled = Decompile(a, t);
    EXPECT_TRUE(decompiled.files.at("archive.json").contains("layout"));
    const Binary again = Compile(decompiled);
    // Equality is byte for byte, so the gap, the junk bytes, the NaN bits and the trailing bytes
    // must all be reproduced.
    EXPECT_EQ(again.archive, a);
    EXPECT_EQ(again.texts, t);

    // Through files on disk as well.
    const auto folder = TempFolder("tovo_scenec_roundtrip");
    std::filesystem::remove_all(folder);
    WriteSources(decompiled, folder);
    const Binary fromDisk = Compile(ReadSources(folder));
    EXPECT_EQ(fromDisk.archive, a);
    EXPECT_EQ(fromDisk.texts, t);
    std::filesystem::remove_all(folder);
}

TEST(SceneCompilerTest, ErrorsNameTheFileAndPlace) {
    struct Case {
        const char* file;
        const char* json;
        const char* place;
        const char* message;
    };
    // Each case replaces one source file. The expected text is the first character the single-byte
    // encoding cannot take (the euro sign before it passes), a 27-character name over the 23
    // limit, an unknown type name, a three-number quad, or a record with fewer fields.
    const Case cases[] = {
        {"scenes/menu.json",
         R"({"name": "root", "type": 1, "children": [{"name": "x€✓", "type": 3}]})",
         "/children/0/name", "U+2713"},
        {"scenes/menu.json", R"({"name": "a_name_that_is_far_too_long", "type": 1})", "/name",
         "at most 23"},
        {"scenes/menu.json", R"({"name": "r", "type": "widget"})", "/type", "unknown type"},
        {"scenes/menu.json", R"({"name": "r", "type": 1, "quad": [1, 2, 3]})", "/quad", "eight"},
        {"texts.json", R"({"texts": {"k": "漢"}})", "/texts/k", "U+6F22"},
        {"images.json", R"({"records": [{"key": "a", "path": "b"}, {"key": "c"}]})", "/records/1",
         "same number"},
    };
    // Each case starts from the valid set, so the replaced file holds the only error.
    for (const Case& c : cases) {
        Sources s = HandWritten();
        s.files[c.file] = Json::parse(c.json);
        try {
            Compile(s);
            ADD_FAILURE() << c.json << " compiled";
        } catch (const SourceError& e) {
            EXPECT_EQ(e.file, c.file);
            EXPECT_EQ(e.place, c.place) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SceneCompilerTest, SourceFilesMustStayInsideTheFolder) {
    const auto folder = TempFolder("tovo_scenec_escape");
    std::filesystem::remove_all(folder);
    Sources s = HandWritten();
    // The entry's path climbs out of the folder, and the real scene file is erased. The test
    // expects ReadSources to throw SourceError; WriteSources is not expected to.
    s.files["archive.json"]["entries"][1]["file"] = "../outside.json";
    s.files.erase("scenes/menu.json");
    WriteSources(s, folder);
    EXPECT_THROW(ReadSources(folder), SourceError);
    std::filesystem::remove_all(folder);
}

TEST(SceneCompilerTest, ADamagedEntryIsKeptAsRawBytesWithAWarning) {
    const Binary base = Compile(HandWritten());
    std::vector<uint8_t> a = base.archive;
    uint32_t directory = 0;
    uint32_t entry = 0;
    std::memcpy(&directory, a.data() + 12, 4);
    // The header word at byte 12 gives the directory, and byte 24 of its first row gives that
    // entry's offset.
    std::memcpy(&entry, a.data() + directory + 24, 4);
    a[entry + 60] = 0xFF; // 65535 properties, far more than the entry holds
    a[entry + 61] = 0xFF;
    const Sources decompiled = Decompile(a, base.texts);
    // Exactly one warning is expected. The broken entry is kept under "raw" and compiles back to
    // the same bytes, and the undamaged archive gives no warnings.
    ASSERT_EQ(decompiled.warnings.size(), 1u);
    EXPECT_NE(decompiled.warnings[0].find("kept as raw bytes"), std::string::npos)
        << decompiled.warnings[0];
    EXPECT_TRUE(decompiled.files.at("archive.json")["entries"][0].contains("raw"));
    EXPECT_EQ(Compile(decompiled).archive, a);
    EXPECT_TRUE(Decompile(base.archive, base.texts).warnings.empty());
}

TEST(SceneCompilerTest, BrokenArchivesAreReportedNotRead) {
    const Binary base = Compile(HandWritten());
    std::vector<uint8_t> a = base.archive;
    // A directory offset this far past the buffer's end must raise std::runtime_error instead of
    // producing partial Sources.
    const uint32_t far = 0x7FFFFFF0;
    std::memcpy(a.data() + 12, &far, 4);
    EXPECT_THROW(Decompile(a, base.texts), std::runtime_error);
    std::vector<uint8_t> t = base.texts;
    t[8] = 20;
    EXPECT_THROW(Decompile(base.archive, t), std::runtime_error);
}

} // namespace

namespace {

TEST(SceneCompilerFloatTest, QuadFloatsRoundTripThroughFilesExactly) {
    Sources s = HandWritten();
    Json quad = Json::array();
    // The values include a subnormal (1e-40), the largest finite float, negative zero, 1/3 and
    // 2^24, where float spacing reaches 2. Each is widened to double for JSON and must come back
    // as the same float bits through text files.
    const float values[] = {0.1f,        1e-40f,   3.4028235e38f, -0.0f,
                            1.0f / 3.0f, -2.5e-7f, 123456.79f,    16777216.0f};
    for (float v : values) {
        quad.push_back(double(v));
    }
    s.files["scenes/menu.json"]["quad"] = quad;
    const Binary original = Compile(s);
    const auto folder = TempFolder("tovo_scenec_floats");
    std::filesystem::remove_all(folder);
    WriteSources(Decompile(original.archive, original.texts), folder);
    const Binary again = Compile(ReadSources(folder));
    EXPECT_EQ(again.archive, original.archive);
    std::filesystem::remove_all(folder);
}

} // namespace
