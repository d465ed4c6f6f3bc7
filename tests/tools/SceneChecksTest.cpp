/*
 * Compiles small scene sources with Compile, reads the root record's properties back out of the
 * binary archive, and runs CheckSources over the sources and the result to see which findings are
 * reported. Every test builds its sources with Minimal, so each one varies only the root's
 * properties, its texts or the archive entries. RootProperties walks the archive in the order it
 * needs: the header first, then the directory at the header's offset, then the record tree of the
 * first directory entry.
 */
#include "SceneSources.h"
#include "SourceChecks.h"

#include "scene/ArchiveFormat.h"

#include <gtest/gtest.h>

using namespace Tovo;
using namespace Tovo::SceneCompiler;

namespace {

// The single entry mnMenu points at scenes/menu.json, whose root is named "root", so errors and
// findings are expected to name that file and that node. The image key "bg" is the one the
// findings cases expect to find present.
Sources Minimal(const Json& properties, const Json& texts = Json::object()) {
    Sources s;
    s.files["archive.json"] = {{"entries", {{{"name", "mnMenu"}, {"file", "scenes/menu.json"}}}}};
    s.files["scenes/menu.json"] = {{"name", "root"}, {"type", "group"}, {"properties", properties}};
    s.files["images.json"] = Json::parse(
        R"({"records": [{"key": "bg", "path": "data\\bg.png", "preload": "0", "column": "1", "row": "1"}]})");
    s.files["texts.json"] = {{"texts", texts}};
    return s;
}

// Uses EXPECT_TRUE rather than ASSERT_TRUE because the gtest ASSERT macros return void and cannot
// be used in a function that returns a value.
std::vector<Property> RootProperties(const Binary& b) {
    ArchiveHeader h;
    EXPECT_TRUE(ParseArchiveHeader(b.archive.data(), b.archive.size(), h));
    std::vector<DirectoryEntry> dir;
    EXPECT_TRUE(ParseDirectory(b.archive.data() + h.directoryOffset,
                               b.archive.size() - h.directoryOffset, h.directoryCount, dir));
    ArchiveRecord root;
    size_t used = 0;
    EXPECT_TRUE(ParseRecordTree(b.archive.data() + dir[0].offset, dir[0].size, false, root, used));
    return root.properties;
}

TEST(SceneChecksTest, ColoursAndNumbersAreStoredAsTheGameReadsThem) {
    const Binary b = Compile(Minimal(Json::parse(
        R"([["_colObj", "#FF8000"], ["_colObjSel", "#0000ff"], ["_fSpeed", 0.05], ["_colObj", "#00000080"]])")));
    const auto p = RootProperties(b);
    // Four properties go in and five come out: the eight-digit colour is stored as 0, with an
    // extra _iAlph of 128 appended last. Stored colours put red in the low byte and blue at bits
    // 16 to 23, so #0000ff gives 255 << 16 = 16711680.
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].value, "33023"); // red 255 | green 128 << 8
    EXPECT_EQ(p[1].value, "16711680");
    EXPECT_EQ(p[2].value, "0.05");
    EXPECT_EQ(p[3].value, "0");
    EXPECT_EQ(p[4].key, "_iAlph");
    EXPECT_EQ(p[4].value, "128");
}

TEST(SceneChecksTest, BadColoursNameTheirPlace) {
    // A five-digit value, a non-hex digit, and an eight-digit value under _colObjSel (the previous
    // test has _colObj accept one) are each expected to throw a SourceError naming the scene file.
    for (const char* bad : {R"([["_colObj", "#12345"]])", R"([["_colObj", "#GG0000"]])",
                            R"([["_colObjSel", "#11223344"]])"}) {
        try {
            Compile(Minimal(Json::parse(bad)));
            ADD_FAILURE() << bad << " compiled";
        } catch (const SourceError& e) {
            EXPECT_EQ(e.file, "scenes/menu.json") << bad;
        }
    }
}

TEST(SceneChecksTest, HashValuesOfColourKeysSurviveDecompiling) {
    // Foreign data may hold a '#' text under a colour key; it must come back
    // byte for byte, not as a converted colour.
    Sources s = Minimal(Json::parse(R"([["_colObj", {"hex": "23414243"}]])"));
    const Binary original = Compile(s);
    EXPECT_EQ(RootProperties(original)[0].value, "#ABC");
    const Binary again = Compile(Decompile(original.archive, original.texts));
    EXPECT_EQ(again.archive, original.archive);
}

TEST(SceneChecksTest, FindingsNameFileAndPlace) {
    struct Case {
        const char* properties;
        bool error;
        const char* expected;
    };
    const std::string longValue(128, 'x');
    const Case cases[] = {
        {R"([["_keyImg", "bg"], ["_keyText", "go"], ["_sFont", "FONT_TEXT"]])", false, nullptr},
        {R"([["_keyImg", "nothing"]])", false, "image \"nothing\""},
        {R"([["_keyText", "absent"]])", false, "text \"absent\""},
        {R"([["_sFont", "FONT_HUGE"]])", false, "FONT_HUGE"},
        {R"([["_iAplh", "3"]])", false, "\"_iAplh\" is not read"},
        {R"([["_iNumLev12", "3"], ["_keyImg", ""]])", false, nullptr},
    };
    for (const Case& c : cases) {
        const Sources s = Minimal(Json::parse(c.properties), {{"go", "Go"}});
        const auto findings = CheckSources(s, Compile(s));
        if (!c.expected) {
            // The streamed message is only evaluated when the expectation fails, so findings[0] is
            // read only when findings is not empty.
            EXPECT_TRUE(findings.empty()) << c.properties << ": " << findings[0].Text();
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << c.properties;
        EXPECT_EQ(findings[0].IsError(), c.error);
        EXPECT_EQ(findings[0].file, "scenes/menu.json");
        // Text() is expected to carry the node name from Minimal in quotes and brackets, as
        // ("root").
        EXPECT_NE(findings[0].Text().find("(\"root\")"), std::string::npos) << findings[0].Text();
        EXPECT_NE(findings[0].message.find(c.expected), std::string::npos) << findings[0].message;
    }
    // Size limits are errors.
    const Sources longOne =
        Minimal(Json::array({Json::array({"_sFont", longValue})}),
                {{std::string(1024, 'k'), "text"}, {"short", std::string(1024, 't')}});
    // A 128-character font name, a 1024-character text key and a 1024-character text value are
    // expected to give three errors in all.
    int errors = 0;
    for (const Finding& f : CheckSources(longOne, Compile(longOne))) {
        errors += f.IsError();
    }
    EXPECT_EQ(errors, 3);
}

TEST(SceneChecksTest, DuplicateEntryNamesAreReported) {
    Sources s = Minimal(Json::array());
    s.files["archive.json"]["entries"].push_back(
        {{"name", "mnMenu"}, {"file", "scenes/menu.json"}});
    const auto findings = CheckSources(s, Compile(s));
    // The second entry repeats the first, so the single finding is placed against archive.json at
    // /entries/1, a JSON pointer to the repeated entry.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].file, "archive.json");
    EXPECT_EQ(findings[0].place, "/entries/1");
}

} // namespace
