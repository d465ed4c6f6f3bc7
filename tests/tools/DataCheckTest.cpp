#include "DataCheck.h"
#include "SceneSources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

using namespace Tovo;

namespace {

#ifdef TOVO_DEMO_DIR

// Reads the whole file as bytes. If the file cannot be opened, the two stream iterators are equal
// at once and the result is empty.
std::vector<uint8_t> Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    // trunc matters when a test writes a shortened vector: without it the old tail would stay in
    // the file.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A copy of the built demo data that a test may damage.
class DataCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number in the name keeps separate runs from sharing one copy.
        folder = std::filesystem::temp_directory_path() /
                 ("tovo_datacheck_" + std::to_string(std::random_device{}()));
        // Each test gets its own full copy of the data, so one test's damage never reaches
        // another.
        std::filesystem::copy(TOVO_DEMO_DIR, folder, std::filesystem::copy_options::recursive);
    }
    // Removes the copy whatever state the test left it in.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Changes one scene of the archive through its readable sources.
    void EditScene(const std::string& file, const std::function<void(SceneCompiler::Json&)>& edit) {
        auto sources = SceneCompiler::Decompile(Read(folder / "data/data.dtm"),
                                                Read(folder / "data/data.dtt"));
        edit(sources.files.at(file));
        const auto binary = SceneCompiler::Compile(sources);
        Write(folder / "data/data.dtm", binary.archive);
        Write(folder / "data/data.dtt", binary.texts);
    }

    std::string Problems() {
        std::string text;
        // Warnings are flattened the same way as problems, so TheDemoDataPasses also demands a
        // report free of warnings.
        for (const auto& p : DataCheck::CheckDataFolder(folder)) {
            text += p.place + ": " + p.message + "\n";
        }
        return text;
    }

    std::filesystem::path folder;
};

TEST_F(DataCheckTest, TheDemoDataPasses) {
    // Comparing with the empty string, rather than counting items, makes a failure print every
    // reported line.
    EXPECT_EQ(Problems(), "");
}

// Two kinds of effect damage: fw2 is deleted and fw1 is cut to its first 20 bytes. Each must be
// named under its own path with its own message.
TEST_F(DataCheckTest, AMissingEffectIsNamed) {
    std::filesystem::remove(folder / "data/effect/fw2.eff");
    auto cut = Read(folder / "data/effect/fw1.eff");
    cut.resize(20);
    Write(folder / "data/effect/fw1.eff", cut);
    const std::string problems = Problems();
    EXPECT_NE(problems.find("data/effect/fw2.eff: the effect file is missing"), std::string::npos);
    EXPECT_NE(problems.find("data/effect/fw1.eff: the effect cannot be read"), std::string::npos)
        << problems;
}

TEST_F(DataCheckTest, ACutTextTableIsReported) {
    auto texts = Read(folder / "data/data.dtt");
    // Halving the table leaves a valid start with a cut end.
    texts.resize(texts.size() / 2);
    Write(folder / "data/data.dtt", texts);
    EXPECT_NE(Problems().find("data/data.dtt: the text table cannot be read"), std::string::npos);
}

TEST_F(DataCheckTest, AnObjectToFindThatIsFullyCoveredIsReported) {
    // The added child covers the whole 800 x 600 area with the level's background image, so the
    // checker must see the object "teapot" as hidden.
    EditScene("scenes/Level11.json", [](SceneCompiler::Json& level) {
        // The opaque background drawn once more, over everything.
        level["children"].push_back({{"name", "cover"},
                                     {"type", 3},
                                     {"quad", {0, 0, 800, 0, 800, 600, 0, 600}},
                                     {"properties", {{"_keyImg", "Level11_bg"}}}});
    });
    EXPECT_NE(Problems().find("level \"Level11\", object to find \"teapot\": is fully covered"),
              std::string::npos);
}

// The game copes with objects to find that share a name, but it is most
// likely a copy left unrenamed: a warning, not a problem.
TEST_F(DataCheckTest, ObjectsToFindSharingANameAreWarnedAbout) {
    // Records the name of the first type 7 child in Level11, which is then given to the second
    // one.
    std::string shared;
    EditScene("scenes/Level11.json", [&](SceneCompiler::Json& level) {
        for (auto& child : level["children"]) {
            if (child["type"] != 7) {
                continue;
            }
            if (shared.empty()) {
                shared = child["name"].get<std::string>();
            } else {
                // Stops after one rename, so exactly two objects share the name; the message below
                // counts 2.
                child["name"] = shared;
                break;
            }
        }
    });
    // Guards against a level with no type 7 child, where nothing would have been renamed.
    ASSERT_FALSE(shared.empty());
    const auto problems = DataCheck::CheckDataFolder(folder);
    // Exactly one item is expected: the rename must cause nothing else, and the demo data adds
    // nothing either.
    ASSERT_EQ(problems.size(), 1u) << Problems();
    EXPECT_EQ(problems[0].place, "level \"Level11\", object to find \"" + shared + "\"");
    EXPECT_EQ(problems[0].message, "2 objects to find have this name");
    EXPECT_TRUE(problems[0].warning);
}

TEST_F(DataCheckTest, AnOddNumberOfCardsAndAMissingTimeLimitAreReported) {
    EditScene("scenes/LevelBonus14.json", [](SceneCompiler::Json& level) {
        // Properties are [name, value] pairs, so p[0] is the key and p[1] the value as a string.
        for (auto& p : level["properties"]) {
            if (p[0] == "_iNumQuad") {
                // 11 is odd, so the cards cannot all form pairs.
                p[1] = "11";
            }
            if (p[0] == "_iMinut") {
                // Renaming the key hides the time limit from the checker, which reports the
                // expected "_iMinut" as missing.
                p[0] = "_iMinutes";
            }
        }
    });
    const std::string problems = Problems();
    EXPECT_NE(problems.find("\"_iNumQuad\" is 11; a card game needs an even number"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("\"_iMinut\" (the time limit) is missing"), std::string::npos)
        << problems;
}

TEST_F(DataCheckTest, LevelsTheMapCannotReachAndButtonsThatDoNothingAreReported) {
    EditScene("scenes/Main.json", [](SceneCompiler::Json& main) {
        for (auto& p : main["properties"]) {
            if (p[0] == "_iNumLev1") {
                // Raises the level count to 5, one more than the map's level buttons cover.
                p[1] = "5";
            }
        }
    });
    EditScene("scenes/mnMapMenu.json", [](SceneCompiler::Json& map) {
        // Copies the map's last child twice under new names: a level button with no level behind
        // it, and a chapter picture beyond the chapters the map reaches.
        for (const char* name : {"btnLev5", "7stage"}) {
            auto copy = map["children"].back();
            copy["name"] = name;
            map["children"].push_back(copy);
        }
    });
    const std::string problems = Problems();
    EXPECT_NE(problems.find("\"_iNumLev1\" is 5; the map's level buttons reach at most 4 levels"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("scene \"mnMapMenu\": button \"btnLev5\" does nothing"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("chapter picture \"7stage\" belongs to no chapter the map reaches"),
              std::string::npos)
        << problems;
}

TEST_F(DataCheckTest, MissingScenesObjectsAndSoundsAreNamed) {
    EditScene("scenes/mnMainMenu.json", [](SceneCompiler::Json& menu) {
        for (auto& child : menu["children"]) {
            // After the rename, a reference to "btnCredits" finds no object in the scene.
            if (child["name"] == "btnCredits") {
                child["name"] = "btnCredit";
            }
        }
    });
    // Four bytes of header with no body behind them cannot be decoded as a sound.
    Write(folder / "data/sound/find.wav", {'R', 'I', 'F', 'F'});
    // Eight bytes of text in place of the module, which cannot be played.
    Write(folder / "data/sound/bonus.xm", {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd'});
    // The sound manager adds the extension itself: a manifest path that has
    // one names a file that does not exist.
    std::ifstream in(folder / "data/data.xml");
    std::string manifest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string miss = "path=\"miss\"";
    // Asserted first, so replace is never given npos when the demo manifest lacks this entry.
    ASSERT_NE(manifest.find(miss), std::string::npos);
    manifest.replace(manifest.find(miss), miss.size(), "path=\"miss.wav\"");
    std::ofstream(folder / "data/data.xml", std::ios::trunc) << manifest;
    const std::string problems = Problems();
    EXPECT_NE(problems.find("scene \"mnMainMenu\": has no object \"btnCredits\""),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("SOUND_FIND: sound \"data/sound/find.wav\" cannot be decoded"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("SOUND_MISS: no sound file \"data/sound/miss.wav\""), std::string::npos)
        << problems;
    EXPECT_NE(problems.find("data/sound/bonus.xm: the module cannot be played"), std::string::npos)
        << problems;
}

#endif

// With nothing in the folder, at least two items are expected, and the archive must come first.
TEST(DataCheckFolderTest, AnEmptyFolderReportsTheArchiveAndManifest) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("tovo_datacheck_empty_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const auto problems = DataCheck::CheckDataFolder(folder);
    ASSERT_GE(problems.size(), 2u);
    EXPECT_EQ(problems[0].place, "data/data.dtm");
    std::filesystem::remove_all(folder);
}

} // namespace
