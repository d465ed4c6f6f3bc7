#include "Assemble.h"
#include "Importer.h"
#include "LevelBuilder.h"
#include "Music.h"
#include "Raster.h"
#include "Synth.h"

#include "audio/SoundDecoders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace Tovo;
using namespace Tovo::Content;

namespace {

std::filesystem::path TempFolder(const std::string& name) {
    auto p = std::filesystem::temp_directory_path() /
             (name + "_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(p);
    return p;
}

// An opaque disc of the given size on a transparent square.
Raster Disc(int size, uint32_t rgb) {
    Raster r(size, size);
    Painter p(r);
    cairo_arc(p, size / 2.0, size / 2.0, size / 2.0, 0, 6.3);
    SetColour(p, rgb);
    cairo_fill(p);
    return r;
}

class LevelBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TempFolder("tovo_levelbuilder");
        Disc(40, 0xff0000).Save(folder / "assets/ball.png");
        Disc(8, 0x00ff00).Save(folder / "assets/crumb.png");
        Raster wall(300, 300);
        {
            Painter p(wall);
            cairo_paint(p);
        }
        wall.Save(folder / "assets/wall.png");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    Json Level() const {
        return Json::parse(R"({
            "scene": "Level11", "seed": 7, "area": [20, 20, 760, 440],
            "properties": {"_sTypeFind": "by list", "_iMinut": 5},
            "background": [{"kind": "wall", "colour": "#806040"}, {"kind": "floor", "from": 400}],
            "surfaces": {"table": [100, 300, 500]},
            "decoys": [{"asset": "ball", "count": 3}],
            "find": [{"name": "ball_a", "asset": "ball", "text": "Ball"},
                     {"name": "ball_b", "asset": "ball", "on": "table"},
                     {"name": "ball_c", "asset": "ball", "at": [300, 100], "size": 30}]})");
    }
    std::vector<Visibility> Build(const Json& level, const std::string& out = "data") {
        return BuildLevel(level, folder / "assets", folder / out, folder / out / "frag.json");
    }
    Json Fragment(const std::string& out = "data") {
        std::ifstream in(folder / out / "frag.json");
        return Json::parse(in);
    }
    std::filesystem::path folder;
};

TEST_F(LevelBuilderTest, ObjectsAreStoredAtTheirDrawnSizeAndSeen) {
    const auto report = Build(Level());
    ASSERT_EQ(report.size(), 3u);
    for (const Visibility& v : report) {
        EXPECT_GE(v.Ratio(), 0.5) << v.name;
    }
    const Json f = Fragment();
    const Json& children = f["scene"]["children"];
    ASSERT_EQ(children.size(), 4u); // background and three objects to find
    for (size_t i = 1; i < children.size(); ++i) {
        const Json& c = children[i];
        EXPECT_EQ(c["type"], "findable");
        // The picture is exactly the object's rectangle, so the game's pixel
        // test at (click - corner) looks at the pixel drawn there.
        const Raster picture = Raster::Load(folder / "data/data/img/Level11" /
                                            (c["name"].get<std::string>() + ".png"));
        EXPECT_EQ(picture.Width(), c["rect"][2].get<int>());
        EXPECT_EQ(picture.Height(), c["rect"][3].get<int>());
    }
    EXPECT_EQ(children[3]["rect"], Json::parse("[300, 100, 30, 30]"));
    // Standing on the table: the bottom edge is on the surface.
    EXPECT_EQ(children[2]["rect"][1].get<int>() + children[2]["rect"][3].get<int>(), 300);
    EXPECT_EQ(f["texts"]["Level11_ball_a"], "Ball");
    EXPECT_EQ(f["scene"]["properties"][1], Json::parse(R"(["_iMinut", 5])"));
}

TEST_F(LevelBuilderTest, TheSameSeedGivesTheSameLevel) {
    Build(Level(), "one");
    Build(Level(), "two");
    EXPECT_EQ(Fragment("one")["scene"], Fragment("two")["scene"]);
    Json other = Level();
    other["seed"] = 8;
    Build(other, "three");
    EXPECT_NE(Fragment("one")["scene"], Fragment("three")["scene"]);
}

TEST_F(LevelBuilderTest, ObjectsThatCannotBeFoundAreRefused) {
    struct Case {
        const char* change;
        const char* expected;
    };
    const Case cases[] = {
        // A front prop over a fixed object hides it.
        {R"({"props": [{"asset": "wall", "at": [250, 50], "front": true}]})", "ball_c"},
        // A later object on top of an earlier one.
        {R"({"find": [{"name": "under", "asset": "ball", "at": [100, 100]},
                      {"name": "over", "asset": "ball", "at": [100, 100]}]})",
         "under"},
        {R"({"find": [{"name": "crumb", "asset": "crumb"}]})", "too small"},
        {R"({"find": [{"name": "outside", "asset": "ball", "at": [790, 100]}]})", "outside"},
        {R"({"find": [{"name": "Bad Name", "asset": "ball"}]})", "Bad Name"},
        {R"({"find": [{"name": "x", "asset": "../ball"}]})", "not a plain name"},
    };
    for (const Case& c : cases) {
        Json level = Level();
        level.merge_patch(Json::parse(c.change));
        try {
            Build(level);
            ADD_FAILURE() << c.change << " was built";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST_F(LevelBuilderTest, BonusLevelsGetTheirCardsOrTilePicture) {
    Json cards = Json::parse(R"({"scene": "LevelBonus14", "properties": {"_iMinut": 3},
        "bonus": {"game": "card", "cards": 12, "faces": 6, "columns": 4}})");
    Build(cards);
    const Json scene = Fragment()["scene"];
    ASSERT_EQ(scene["children"].size(), 13u);
    EXPECT_EQ(scene["children"][12]["name"], "card11");
    EXPECT_EQ(scene["properties"][1], Json::parse(R"(["_iNumQuad", 12])"));

    Json tiles = Json::parse(R"({"scene": "LevelBonus21", "properties": {"_iMinut": 3},
        "bonus": {"game": "rotate", "tiles": 4, "at": [200, 40], "picture": {"asset": "ball"}}})");
    Build(tiles, "tiles");
    const Json tileScene = Fragment("tiles")["scene"];
    EXPECT_EQ(tileScene["children"][1]["name"], "sprGame");
    EXPECT_EQ(Raster::Load(folder / "tiles/data/img/LevelBonus21/puzzle.png").Width(), 512);

    const char* refused[] = {
        R"({"bonus": {"game": "card", "cards": 11, "faces": 5}})",
        R"({"bonus": {"game": "card", "cards": 12, "faces": 9}})",
        R"({"bonus": {"game": "translate", "tiles": 4, "at": [300, 100], "picture": {"asset": "ball"}}})",
        R"({"bonus": {"game": "translate", "tiles": 5, "picture": {"asset": "ball"}}})",
        R"({"bonus": {"game": "memory"}})",
    };
    for (const char* change : refused) {
        Json level = cards;
        level.merge_patch(Json::parse(change));
        EXPECT_THROW(Build(level, "refused"), ContentError) << change;
    }
}

TEST(ImporterTest, ImportsTrimsScalesAndCredits) {
    const auto folder = TempFolder("tovo_importer");
    Raster padded(100, 60);
    {
        Painter p(padded);
        cairo_rectangle(p, 10, 10, 40, 20);
        SetColour(p, 0x123456);
        cairo_fill(p);
    }
    padded.Save(folder / "pkg/things/box.png");
    const Json recipe = {
        {"packages",
         {{"pkg",
           {{"root", (folder / "pkg").string()}, {"licence", "CC0"}, {"authors", "Someone"}}}}},
        {"assets",
         {{{"name", "box"}, {"package", "pkg"}, {"path", "things/box.png"}, {"size", 80}},
          {{"name", "box_shadow"},
           {"package", "pkg"},
           {"path", "things/box.png"},
           {"shadow", {3, 3, 4, 0.5}}}}}};
    ImportAssets(recipe, folder / "out");
    const Raster box = Raster::Load(folder / "out/box.png");
    EXPECT_EQ(box.Width(), 80);
    EXPECT_EQ(box.Height(), 40);
    const Raster shadowed = Raster::Load(folder / "out/box_shadow.png");
    EXPECT_GT(shadowed.Width(), 40);
    EXPECT_GT(shadowed.AlphaAt(shadowed.Width() - 6, shadowed.Height() - 6), 0);
    std::ifstream in(folder / "out/credits.json");
    const Json credits = Json::parse(in);
    ASSERT_EQ(credits["assets"].size(), 2u);
    EXPECT_EQ(credits["assets"][0]["licence"], "CC0");

    for (const char* path : {"../outside.png", "/etc/passwd", ""}) {
        Json bad = recipe;
        bad["assets"][0]["path"] = path;
        EXPECT_THROW(ImportAssets(bad, folder / "bad"), ContentError) << path;
    }
    std::filesystem::remove_all(folder);
}

TEST(ImporterTest, CreditsTextsFitTheTextTable) {
    Json assets = Json::array();
    for (int i = 0; i < 300; ++i) {
        assets.push_back({{"name", "thing_number_" + std::to_string(i)},
                          {"package", i < 250 ? "a" : "b"},
                          {"licence", "GPL-2"},
                          {"authors", "Authors"}});
    }
    const Json texts = CreditsTexts({{"assets", assets}});
    std::string all;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        EXPECT_LE(it.value().get<std::string>().size(), 1023u) << it.key();
        all += it.value().get<std::string>();
    }
    EXPECT_NE(all.find("thing number 0,"), std::string::npos);
    EXPECT_NE(all.find("thing number 299."), std::string::npos);
    EXPECT_NE(all.find("(Debian package b, licence GPL-2)"), std::string::npos);
}

TEST(AssembleTest, MergesFragmentsAndRefusesConflicts) {
    const auto folder = TempFolder("tovo_assemble");
    std::filesystem::create_directories(folder / "src/scenes");
    std::ofstream(folder / "src/archive.json")
        << R"({"entries": [{"name": "Main", "file": "scenes/Main.json"}]})";
    std::ofstream(folder / "src/scenes/Main.json") << R"({"name": "Main", "type": "main"})";
    std::ofstream(folder / "src/images.json") << R"({"records": []})";
    std::ofstream(folder / "src/texts.json") << R"({"texts": {"a": "A"}})";
    std::ofstream(folder / "level.json")
        << R"({"scene": {"name": "Level11", "type": "group"}, "texts": {"a": "A", "b": "B"},
              "images": [{"key": "k", "path": "p.png", "preload": "0", "column": "1", "row": "1"}]})";
    std::ofstream(folder / "textures.json") << R"([{"key": "fx", "path": "data\\effect\\fx.png"}])";
    AssembleSources(folder / "src", {folder / "level.json", folder / "textures.json"},
                    folder / "out");
    std::ifstream archive(folder / "out/archive.json"), images(folder / "out/images.json");
    EXPECT_EQ(Json::parse(archive)["entries"][1]["name"], "Level11");
    const Json records = Json::parse(images)["records"];
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["preload"], "1");
    EXPECT_TRUE(std::filesystem::exists(folder / "out/scenes/Level11.json"));

    std::ofstream(folder / "clash.json") << R"({"texts": {"a": "Other"}})";
    EXPECT_THROW(AssembleSources(folder / "src", {folder / "clash.json"}, folder / "out2"),
                 ContentError);
    std::filesystem::remove_all(folder);
}

TEST(SoundTest, SynthesisedEffectsAndSongsDecode) {
    const Json effect =
        Json::parse(R"({"name": "ping", "tones": [{"wave": "sine", "from": 880, "length": 0.1}]})");
    const auto samples = RenderSound(effect);
    EXPECT_EQ(samples.size(), 4411u);
    const auto wav = EncodeWav(samples, 44100);
    const auto parsed = ParseWav(wav.data(), wav.size());
    ASSERT_TRUE(parsed.has_value());

    const Json song = Json::parse(R"({"name": "s", "tempo": 120, "bars": 4, "seed": 2})");
    const auto stereo = ComposeSong(song);
    EXPECT_EQ(stereo.size(), size_t(8.0 * 44100) * 2);
    const auto ogg = EncodeOggVorbis(stereo, 44100, 0.2f);
    std::string error;
    const auto decoded = DecodeOgg(ogg.data(), ogg.size(), &error);
    ASSERT_TRUE(decoded.has_value()) << error;
    EXPECT_THROW(RenderSound(Json::parse(R"({"name": "x", "tones": [{"wave": "saw"}]})")),
                 ContentError);
}

} // namespace
