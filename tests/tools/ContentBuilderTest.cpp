#include "Assemble.h"
#include "Icons.h"
#include "Importer.h"
#include "LevelBuilder.h"
#include "Music.h"
#include "Raster.h"
#include "Synth.h"

#include "audio/SoundDecoders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <set>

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
    // The fixed object keeps its place; its rectangle also holds its shadow.
    const Json& fixed = children[3]["rect"];
    const Raster fixedPicture = Raster::Load(folder / "data/data/img/Level11/ball_c.png");
    int opaqueLeft = fixedPicture.Width(), opaqueTop = fixedPicture.Height();
    for (int y = 0; y < fixedPicture.Height(); ++y) {
        for (int x = 0; x < fixedPicture.Width(); ++x) {
            if (fixedPicture.AlphaAt(x, y) > 200) {
                opaqueLeft = std::min(opaqueLeft, x);
                opaqueTop = std::min(opaqueTop, y);
            }
        }
    }
    EXPECT_NEAR(fixed[0].get<int>() + opaqueLeft, 300, 1);
    EXPECT_NEAR(fixed[1].get<int>() + opaqueTop, 100, 1);
    EXPECT_LE(fixed[2].get<int>(), 30 + 10); // the shadow reaches a few pixels past the object
    // Standing on the table: the object's bottom is on the surface, its
    // shadow a few pixels below.
    const int bottom = children[2]["rect"][1].get<int>() + children[2]["rect"][3].get<int>();
    EXPECT_GT(bottom, 300);
    EXPECT_LE(bottom, 300 + 10);
    EXPECT_EQ(f["texts"]["Level11_ball_a"], "Ball");
    EXPECT_EQ(f["scene"]["properties"][1], Json::parse(R"(["_iMinut", 5])"));
}

TEST_F(LevelBuilderTest, FoundObjectsTakeTheirShadowAlong) {
    Build(Level(), "with");
    Json empty = Level();
    empty["find"] = Json::array();
    Build(empty, "without");
    // Nothing of the objects to find, not even their shadow, is left in the
    // background once they are gone.
    const Raster with = Raster::Load(folder / "with/data/img/Level11/bg.png");
    const Raster without = Raster::Load(folder / "without/data/img/Level11/bg.png");
    cairo_surface_flush(with.Surface());
    cairo_surface_flush(without.Surface());
    const size_t bytes = size_t(cairo_image_surface_get_stride(with.Surface())) * 600;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(with.Surface()),
                          cairo_image_surface_get_data(without.Surface()), bytes),
              0);
    // The shadow is in the object's picture: half-transparent pixels below
    // and right of the opaque disc.
    const Raster ball = Raster::Load(folder / "with/data/img/Level11/ball_c.png");
    int shadowBelow = 0;
    for (int x = 0; x < ball.Width(); ++x) {
        const int alpha = ball.AlphaAt(x, ball.Height() - 2);
        shadowBelow += alpha > 0 && alpha < 128;
    }
    EXPECT_GT(shadowBelow, 5);
}

TEST_F(LevelBuilderTest, MirrorLevelsKeepBothPlacesOfEveryObjectInSight) {
    Json level = Level();
    level["properties"] = Json::parse(R"({"_sTypeFind": "by mirror", "_sDirection": "left",
                                          "_iMinut": 5})");
    level["find"] = Json::parse(R"([{"name": "a", "asset": "ball"}, {"name": "b", "asset": "ball"},
                                    {"name": "c", "asset": "ball", "on": "table"},
                                    {"name": "d", "asset": "ball", "at": [300, 100]}])");
    struct Case {
        const char* direction;
        int low, high;
    };
    for (const Case& c : {Case{"left", 180, 400}, Case{"right", 580, 800}}) {
        level["properties"]["_sDirection"] = c.direction;
        level["find"][3]["at"] = Json::array({c.low + 120, 100});
        Build(level, c.direction);
        const Json fragment = Fragment(c.direction);
        for (const Json& child : fragment["scene"]["children"]) {
            if (child["type"] == "findable") {
                const Json& r = child["rect"];
                EXPECT_GE(r[0].get<int>(), c.low) << c.direction << " " << child["name"];
                EXPECT_LE(r[0].get<int>() + r[2].get<int>(), c.high)
                    << c.direction << " " << child["name"];
            }
        }
        // Decoys and scenery are the same in both halves.
        const Raster bg = Raster::Load(folder / c.direction / "data/img/Level11/bg.png");
        cairo_surface_flush(bg.Surface());
        const auto* data = cairo_image_surface_get_data(bg.Surface());
        const int stride = cairo_image_surface_get_stride(bg.Surface());
        for (int y = 0; y < 600; y += 7) {
            EXPECT_EQ(std::memcmp(data + y * stride, data + y * stride + 400 * 4, 400 * 4), 0)
                << c.direction << " row " << y;
        }
    }
    // An object behind the side panel, or one the mirror line cuts, is refused.
    for (int x : {60, 380, 620}) {
        level["properties"]["_sDirection"] = "left";
        level["find"][3]["at"] = Json::array({x, 100});
        EXPECT_THROW(Build(level, "refused"), ContentError) << x;
    }
}

TEST_F(LevelBuilderTest, AmbientObjectsAndTheLayerAboveThem) {
    Json level = Level();
    level["background"] = Json::parse(R"([{"kind": "sky", "to": 300}, {"kind": "sea", "from": 300},
        {"kind": "layer"}, {"kind": "stones", "rect": [0, 450, 800, 150]}])");
    level["ambient"] = Json::parse(R"([
        {"kind": "clouds", "rect": [0, 0, 800, 200], "speed": [0.0002, 0]},
        {"kind": "water", "rect": [0, 300, 800, 150], "speed": [0.001, 0.0005]},
        {"kind": "leaf", "asset": "ball", "at": [500, 100], "pivot": [520, 140]},
        {"name": "as_is", "type": "sprite", "rect": [0, 0, 1, 1]}])");
    Build(level);
    const Json f = Fragment();
    const Json& children = f["scene"]["children"];
    const std::vector<std::string> order = {"bg", "clouds0", "water1", "leaf2", "as_is", "bgtop"};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(children[i]["name"], order[i]);
    }
    EXPECT_EQ(children[1]["type"], "cloud");
    EXPECT_EQ(children[2]["properties"]["_keyImgMask"], "Level11_water1_mask");
    EXPECT_EQ(children[3]["properties"]["_fCenterY"], 140);
    std::set<std::string> keys;
    for (const Json& image : f["images"]) {
        keys.insert(image["key"].get<std::string>());
    }
    for (const char* key : {"Level11_clouds0", "Level11_water1_mask", "Level11_water1_texture",
                            "Level11_leaf2", "Level11_bgtop"}) {
        EXPECT_TRUE(keys.count(key)) << key;
    }
    // The upper layer is see-through where only the lower one was painted.
    const Raster top = Raster::Load(folder / "data/data/img/Level11/bgtop.png");
    EXPECT_EQ(top.AlphaAt(400, 100), 0);
    EXPECT_EQ(top.AlphaAt(400, 500), 255);

    level["ambient"] = Json::parse(R"([{"kind": "fog", "rect": [0, 0, 10, 10]}])");
    EXPECT_THROW(Build(level, "refused"), ContentError);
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

    // A picture painted from its own recipe, without clip art.
    tiles["bonus"]["picture"] = Json::parse(R"({"background": [{"kind": "sea", "from": 0}]})");
    Build(tiles, "painted");
    EXPECT_EQ(Raster::Load(folder / "painted/data/img/LevelBonus21/puzzle.png").AlphaAt(256, 256),
              255);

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

// The colour of a pixel as 0xRRGGBB (the surface is premultiplied; the test
// reads opaque pixels only).
uint32_t ColourAt(const Raster& r, int x, int y) {
    cairo_surface_flush(r.Surface());
    const unsigned char* row =
        cairo_image_surface_get_data(r.Surface()) + y * cairo_image_surface_get_stride(r.Surface());
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, 4);
    return pixel & 0xFFFFFF;
}

TEST(IconsTest, DrawsTheAssetsPackagePictureOnACardInEverySize) {
    const auto folder = TempFolder("tovo_icons");
    // The package picture is larger than any asset the game shows: the icon
    // is drawn from it, not from the imported copy.
    Raster source(300, 300);
    {
        Painter p(source);
        cairo_rectangle(p, 50, 50, 200, 200);
        SetColour(p, 0x2060c0);
        cairo_fill(p);
    }
    source.Save(folder / "pkg/bear.png");
    const Json assets = {
        {"packages", {{"pkg", {{"root", (folder / "pkg").string()}}}}},
        {"assets", {{{"name", "bear"}, {"package", "pkg"}, {"path", "bear.png"}}}}};
    DrawIcons({{"asset", "bear"}, {"sizes", {16, 48, 256}}}, assets, "org.example.game",
              folder / "icons");
    for (const int size : {16, 48, 256}) {
        const std::string edge = std::to_string(size);
        const Raster icon =
            Raster::Load(folder / "icons" / (edge + "x" + edge) / "apps/org.example.game.png");
        ASSERT_EQ(icon.Width(), size);
        ASSERT_EQ(icon.Height(), size);
        // Rounded corners, an opaque card, the picture in the middle.
        EXPECT_LT(icon.AlphaAt(0, 0), 32) << size;
        EXPECT_EQ(icon.AlphaAt(size / 2, 1), 255) << size;
        EXPECT_EQ(ColourAt(icon, size / 2, size / 2), 0x2060c0u) << size;
    }

    const Json refused[] = {
        {{"asset", "wolf"}, {"sizes", {32}}}, // no such asset
        {{"asset", "bear"}, {"sizes", {8}}},  // smaller than the theme's sizes
        {{"asset", "bear"}},                  // no sizes
    };
    for (const Json& recipe : refused) {
        EXPECT_THROW(DrawIcons(recipe, assets, "x", folder / "refused"), ContentError) << recipe;
    }
    std::filesystem::remove_all(folder);
}

TEST(ImporterTest, CreditsTextsFitTheTextTable) {
    Json assets = Json::array();
    for (int i = 0; i < 266; ++i) {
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
    // The long list is counted, the short one named.
    EXPECT_EQ(all.find("thing number 0,"), std::string::npos);
    EXPECT_NE(all.find("250 files, each named in CREDITS.txt"), std::string::npos);
    EXPECT_NE(all.find("thing number 250, "), std::string::npos);
    EXPECT_NE(all.find("thing number 265."), std::string::npos);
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

} // namespace
