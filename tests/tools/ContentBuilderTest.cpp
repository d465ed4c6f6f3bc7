/*
 * Tests the content tools: the level builder that turns a JSON level and PNG assets into pictures
 * plus a JSON fragment (scene, texts, images, report), the cross-level rule checks, the asset
 * importer with its credits texts, and the assembler that merges fragments into source files. The
 * LevelBuilderTest fixture paints three assets into a fresh temporary folder before each test and
 * deletes it afterwards. Each test builds into its own subfolder, then reads back frag.json and
 * the written PNGs to check rectangles, alpha values or raw pixel bytes. The rule data passed to
 * the builder decides which rule breaches throw ContentError and which only become warnings in the
 * LevelReport.
 */
#include "Assemble.h"
#include "Importer.h"
#include "LevelBuilder.h"
#include "Music.h"
#include "Raster.h"
#include "Synth.h"

#include "audio/SoundDecoders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <random>
#include <set>

using namespace Tovo;
using namespace Tovo::Content;

namespace {

// The random suffix from std::random_device makes it unlikely that separate runs share a folder;
// create_directories also succeeds when the folder already exists.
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
    // The radius is half the size, so the disc touches all four edges; an end angle of 6.3 radians
    // is just past 2π, so the arc closes into a full circle.
    cairo_arc(p, size / 2.0, size / 2.0, size / 2.0, 0, 6.3);
    SetColour(p, rgb);
    cairo_fill(p);
    return r;
}

class LevelBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Assets: a 40 px red ball, an 8 px green crumb (used for the "too small" and "no real
        // size" cases) and a 300 px wall that is opaque everywhere.
        folder = TempFolder("tovo_levelbuilder");
        Disc(40, 0xff0000).Save(folder / "assets/ball.png");
        Disc(8, 0x00ff00).Save(folder / "assets/crumb.png");
        Raster wall(300, 300);
        {
            Painter p(wall);
            // Painting with no shape covers the whole raster, which makes the wall a solid block
            // that hides whatever lies behind it when used as a front prop.
            cairo_paint(p);
        }
        wall.Save(folder / "assets/wall.png");
    }
    // Removes every build output along with the assets, so one test's output never leaks into
    // another.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The shared level: seed 7, three ball decoys and three balls to find. ball_a is placed freely
    // and has a text, ball_b stands on the table surface, and ball_c is fixed at (300, 100) and
    // drawn 30 px wide.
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
    // The small fixture level is not dressed to hide; the rules' own test
    // applies them.
    const Json lenient =
        Json::parse(R"({"warn": {"Level11": ["cover", "decoys", "size", "names", "props"]}})");
    // Builds with the lenient rules. The fragment always goes to <out>/frag.json, and the tests
    // read the pictures from <out>/data/img/<scene>/.
    LevelReport Build(const Json& level, const std::string& out = "data") {
        return Build(level, out, lenient);
    }
    // BuildLevel returns a LevelReport of what is seen and throws ContentError when the level is
    // refused; ruleData holds real sizes and the per-scene list of rules that only warn.
    LevelReport Build(const Json& level, const std::string& out, const Json& ruleData) {
        return BuildLevel(level, folder / "assets", folder / out, folder / out / "frag.json",
                          ruleData);
    }
    // Reads the fragment of an earlier Build into the same out folder; call it only after that
    // build.
    Json Fragment(const std::string& out = "data") {
        std::ifstream in(folder / out / "frag.json");
        return Json::parse(in);
    }
    std::filesystem::path folder;
};

// Checks that every object is at least half visible, that each picture is exactly its rectangle,
// that fixed and standing objects sit where asked, and that texts and properties reach the
// fragment.
TEST_F(LevelBuilderTest, ObjectsAreStoredAtTheirDrawnSizeAndSeen) {
    const auto report = Build(Level());
    ASSERT_EQ(report.objects.size(), 3u);
    for (const Visibility& v : report.objects) {
        EXPECT_GE(v.Ratio(), 0.5) << v.name;
    }
    const Json f = Fragment();
    const Json& children = f["scene"]["children"];
    // Children are ordered with the background first and the objects in find order after it, so
    // children[3] is ball_c and children[2] is ball_b.
    ASSERT_EQ(children.size(), 4u); // background and three objects to find
    for (size_t i = 1; i < children.size(); ++i) {
        const Json& c = children[i];
        EXPECT_EQ(c["type"], "findable");
        // The picture is exactly the object's rectangle, so the game's pixel
        // test at (click - corner) looks at the pixel drawn there.
        const Raster picture = Raster::Load(folder / "data/data/img/Level11" /
                                            (c["name"].get<std::string>() + ".png"));
        // A rect is [x, y, width, height]; the picture must match the last two exactly.
        EXPECT_EQ(picture.Width(), c["rect"][2].get<int>());
        EXPECT_EQ(picture.Height(), c["rect"][3].get<int>());
    }
    // The fixed object keeps its place; its rectangle also holds its shadow.
    const Json& fixed = children[3]["rect"];
    const Raster fixedPicture = Raster::Load(folder / "data/data/img/Level11/ball_c.png");
    // Both start past the picture's far edge so the first opaque pixel lowers them; alpha above
    // 200 skips the soft edge and the shadow.
    int opaqueLeft = fixedPicture.Width(), opaqueTop = fixedPicture.Height();
    for (int y = 0; y < fixedPicture.Height(); ++y) {
        for (int x = 0; x < fixedPicture.Width(); ++x) {
            if (fixedPicture.AlphaAt(x, y) > 200) {
                opaqueLeft = std::min(opaqueLeft, x);
                opaqueTop = std::min(opaqueTop, y);
            }
        }
    }
    // The rect corner plus the offset of the first opaque pixel gives where the ball itself
    // begins. For example, a rect at x 297 with opaque pixels from column 3 gives 297 + 3 = 300,
    // the requested x.
    EXPECT_NEAR(fixed[0].get<int>() + opaqueLeft, 300, 1);
    EXPECT_NEAR(fixed[1].get<int>() + opaqueTop, 100, 1);
    // Only 10 px over the 30 px drawn size are allowed for the shadow.
    EXPECT_LE(fixed[2].get<int>(), 30 + 10); // the shadow reaches a few pixels past the object
    // Standing on the table: the object's bottom is on the surface, its
    // shadow a few pixels below.
    const int bottom = children[2]["rect"][1].get<int>() + children[2]["rect"][3].get<int>();
    EXPECT_GT(bottom, 300);
    EXPECT_LE(bottom, 300 + 10);
    EXPECT_EQ(f["texts"]["Level11_ball_a"], "Ball");
    // The properties object comes out as a list of [name, value] pairs.
    EXPECT_EQ(f["scene"]["properties"][1], Json::parse(R"(["_iMinut", 5])"));
}

// Builds the same level twice, once with its objects and once with an empty find list, then
// compares the two backgrounds byte for byte.
TEST_F(LevelBuilderTest, FoundObjectsTakeTheirShadowAlong) {
    Build(Level(), "with");
    Json empty = Level();
    empty["find"] = Json::array();
    Build(empty, "without");
    // Nothing of the objects to find, not even their shadow, is left in the
    // background once they are gone.
    const Raster with = Raster::Load(folder / "with/data/img/Level11/bg.png");
    const Raster without = Raster::Load(folder / "without/data/img/Level11/bg.png");
    // Cairo surfaces must be flushed before their pixel data is read directly.
    cairo_surface_flush(with.Surface());
    cairo_surface_flush(without.Surface());
    // The comparison covers the first 600 rows of each background: the stride times 600 bytes.
    const size_t bytes = size_t(cairo_image_surface_get_stride(with.Surface())) * 600;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(with.Surface()),
                          cairo_image_surface_get_data(without.Surface()), bytes),
              0);
    // The shadow is in the object's picture: half-transparent pixels below
    // and right of the opaque disc.
    const Raster ball = Raster::Load(folder / "with/data/img/Level11/ball_c.png");
    int shadowBelow = 0;
    for (int x = 0; x < ball.Width(); ++x) {
        // Row Height() - 2 lies below the opaque disc; pixels with alpha from 1 to 127 there are
        // shadow, not ball.
        const int alpha = ball.AlphaAt(x, ball.Height() - 2);
        shadowBelow += alpha > 0 && alpha < 128;
    }
    EXPECT_GT(shadowBelow, 5);
}

// For a mirror level, every object to find must lie inside the half named by _sDirection. Both
// halves of the background must match, and objects in the wrong place are refused.
TEST_F(LevelBuilderTest, MirrorLevelsKeepBothPlacesOfEveryObjectInSight) {
    Json level = Level();
    level["properties"] = Json::parse(R"({"_sTypeFind": "by mirror", "_sDirection": "left",
                                          "_iMinut": 5})");
    level["find"] = Json::parse(R"([{"name": "a", "asset": "ball"}, {"name": "b", "asset": "ball"},
                                    {"name": "c", "asset": "ball", "on": "table"},
                                    {"name": "d", "asset": "ball", "at": [300, 100]}])");
    // low and high bound the x range of every findable rect: 180 to 400 for the left half, 580 to
    // 800 for the right. The direction name also serves as the output subfolder.
    struct Case {
        const char* direction;
        int low, high;
    };
    for (const Case& c : {Case{"left", 180, 400}, Case{"right", 580, 800}}) {
        level["properties"]["_sDirection"] = c.direction;
        // Keeps the fixed object d inside the tested half: x 300 for left and x 700 for right.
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
        // Every seventh row is sampled. Each row's first 400 pixels (4 bytes each) are compared
        // with the 400 that follow, so the right half must repeat the left.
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

// A "layer" entry in the background splits it into a lower picture, bg, and an upper one, bgtop.
// Ambient entries are inserted between the two, so the upper layer draws over them.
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
    // Ambient entries with a kind are named kind plus their index in the list (clouds0, water1,
    // leaf2). The entry that already has a name and a type keeps both, and bgtop comes last.
    const std::vector<std::string> order = {"bg", "clouds0", "water1", "leaf2", "as_is", "bgtop"};
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(children[i]["name"], order[i]);
    }
    EXPECT_EQ(children[1]["type"], "cloud");
    EXPECT_EQ(children[2]["properties"]["_keyImgMask"], "Level11_water1_mask");
    // The leaf's pivot y of 140 becomes its _fCenterY property.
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
    // (400, 100) lies in the sky painted before the layer marker, so bgtop is clear there; (400,
    // 500) lies in the stones painted after it, so bgtop is opaque there.
    EXPECT_EQ(top.AlphaAt(400, 100), 0);
    EXPECT_EQ(top.AlphaAt(400, 500), 255);

    // An ambient kind the builder does not know is refused.
    level["ambient"] = Json::parse(R"([{"kind": "fog", "rect": [0, 0, 10, 10]}])");
    EXPECT_THROW(Build(level, "refused"), ContentError);
}

// Placement depends only on the seed: two builds with seed 7 give equal scenes, and seed 8 gives a
// different one.
TEST_F(LevelBuilderTest, TheSameSeedGivesTheSameLevel) {
    Build(Level(), "one");
    Build(Level(), "two");
    EXPECT_EQ(Fragment("one")["scene"], Fragment("two")["scene"]);
    Json other = Level();
    other["seed"] = 8;
    Build(other, "three");
    EXPECT_NE(Fragment("one")["scene"], Fragment("three")["scene"]);
}

// Each change is merge-patched into the fixture level, and the ContentError message must contain
// the expected text. Merge patch replaces arrays whole, so a "find" change drops all three fixture
// balls.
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
        // Painted things in front hide like front props.
        {R"({"over": [{"kind": "frame", "rect": [290, 90, 60, 60]}]})", "ball_c"},
        {R"({"over": [{"kind": "layer"}]})", "layer"},
        {R"({"find": [{"name": "x", "asset": "ball", "cover": [0.6, 0.2]}]})", "cover"},
        // No place in the area is covered as asked.
        {R"({"find": [{"name": "x", "asset": "ball", "cover": [0.2, 0.4]}]})", "cover asked for"},
    };
    for (const Case& c : cases) {
        Json level = Level();
        // Builds with the lenient rules, so only the refusals these changes cause are tested.
        level.merge_patch(Json::parse(c.change));
        try {
            Build(level);
            // Reached only if no exception was thrown. Any exception other than ContentError
            // escapes the try and fails the test.
            ADD_FAILURE() << c.change << " was built";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

// An object placed with "cover" takes a place where that share of it lies
// under the painted front, whichever seed places it.
TEST_F(LevelBuilderTest, ObjectsTuckUnderTheFrontAsAsked) {
    // Three seeds check that the covered share holds for any placement, not just for one lucky
    // seed.
    for (unsigned seed : {1u, 2u, 3u}) {
        Json level = Level();
        level["seed"] = seed;
        // The frame is painted in front and covers the full width from y 330 down to the bottom at
        // y 600.
        level["over"] = Json::parse(R"([{"kind": "frame", "rect": [0, 330, 800, 270]}])");
        level["find"] = Json::parse(R"([{"name": "tucked", "asset": "ball", "on": "table",
                                         "cover": [0.2, 0.4]}])");
        level["surfaces"]["table"] = Json::parse("[100, 336, 500, 14]");
        const auto report = Build(level, "seed" + std::to_string(seed));
        ASSERT_EQ(report.objects.size(), 1u);
        // Ratio() is the share that can be seen, so 1 - Ratio() is the covered share, which must
        // lie between 0.2 and 0.4.
        EXPECT_GE(1.0 - report.objects[0].Ratio(), 0.2);
        EXPECT_LE(1.0 - report.objects[0].Ratio(), 0.4);
    }
}

// Pictures turned by 90 or 45 degrees keep their area instead of being scaled to fit their
// original box, and the size rule measures the thing itself.
TEST_F(LevelBuilderTest, TurnedPicturesKeepTheirSize) {
    Raster bar(60, 16);
    {
        Painter p(bar);
        cairo_paint(p);
    }
    bar.Save(folder / "assets/bar.png");
    Json level = Level();
    level["find"] = Json::parse(R"([{"name": "lying", "asset": "bar", "at": [300, 100]},
                                    {"name": "standing", "asset": "bar", "at": [500, 100],
                                     "turn": 90},
                                    {"name": "slanted", "asset": "bar", "at": [100, 100],
                                     "turn": 45}])");
    Build(level);
    const Json fragment = Fragment();
    const Json& children = fragment["scene"]["children"];
    // Returns the opaque bounding box's width and height and the number of opaque pixels (alpha
    // above 200) of a built picture.
    auto opaque = [&](const std::string& name) {
        const Raster r = Raster::Load(folder / "data/data/img/Level11" / (name + ".png"));
        int minX = r.Width(), minY = r.Height(), maxX = -1, maxY = -1, count = 0;
        for (int y = 0; y < r.Height(); ++y) {
            for (int x = 0; x < r.Width(); ++x) {
                if (r.AlphaAt(x, y) > 200) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                    ++count;
                }
            }
        }
        return std::array<int, 3>{maxX - minX + 1, maxY - minY + 1, count};
    };
    // children[2] is the second object to find, right after the background, which confirms the
    // pictures follow the find order.
    ASSERT_EQ(children[2]["name"], "standing");
    const auto lying = opaque("lying"), standing = opaque("standing"), slanted = opaque("slanted");
    EXPECT_EQ(lying[0], 60);
    EXPECT_EQ(lying[1], 16);
    EXPECT_NEAR(standing[0], 16, 1);
    EXPECT_NEAR(standing[1], 60, 1);
    // At 45 degrees the bar spans (60 + 16) / sqrt(2) each way and keeps
    // about its area.
    EXPECT_NEAR(slanted[0], 54, 3);
    EXPECT_NEAR(slanted[1], 54, 3);
    EXPECT_NEAR(slanted[2], 60 * 16, 60 * 16 / 8);

    // The size rule measures a turned thing, not its larger turned box: a
    // 40 px square turned 45 degrees fills a 57 px box and keeps its size.
    Raster tile(40, 40);
    {
        Painter p(tile);
        cairo_paint(p);
    }
    tile.Save(folder / "assets/tile.png");
    Json sized = Level();
    // A scale of 1.0 at both ends makes the drawn size equal the real size at any height.
    sized["depth"] = Json::parse("[[0, 1.0], [600, 1.0]]");
    sized["decoys"] = Json::array();
    sized["find"] = Json::parse(R"([{"name": "tile", "asset": "tile", "at": [300, 100],
                                     "turn": 45},
                                    {"name": "given", "asset": "tile", "at": [500, 100],
                                     "size": 40, "turn": 45}])");
    // The tile's real size is 40. Only "cover" and "decoys" warn, so a size breach would throw,
    // and the loop below also checks that no size warning was raised.
    const Json rules =
        Json::parse(R"({"sizes": {"tile": 40}, "warn": {"Level11": ["cover", "decoys"]}})");
    const LevelReport report = Build(sized, "sized", rules);
    for (const std::string& w : report.Warnings()) {
        EXPECT_EQ(w.find("real size"), std::string::npos) << w;
    }
    const Raster turned = Raster::Load(folder / "sized/data/img/Level11/tile.png");
    // A 40 px square turned 45 degrees needs a 40√2 ≈ 56.6 px box, so a picture larger than 54 px
    // shows the square was not shrunk to fit 40.
    EXPECT_GT(std::min(turned.Width(), turned.Height()), 54);
}

// Bonus levels build a card game or a turning-tile puzzle in place of objects to find.
TEST_F(LevelBuilderTest, BonusLevelsGetTheirCardsOrTilePicture) {
    Json cards = Json::parse(R"({"scene": "LevelBonus14", "properties": {"_iMinut": 3},
        "bonus": {"game": "card", "cards": 12, "faces": 6, "columns": 4}})");
    Build(cards);
    const Json scene = Fragment()["scene"];
    // Twelve cards give thirteen children: the background, then card0 to card11.
    ASSERT_EQ(scene["children"].size(), 13u);
    EXPECT_EQ(scene["children"][12]["name"], "card11");
    EXPECT_EQ(scene["properties"][1], Json::parse(R"(["_iNumQuad", 12])"));

    Json tiles = Json::parse(R"({"scene": "LevelBonus21", "properties": {"_iMinut": 3},
        "bonus": {"game": "rotate", "tiles": 4, "at": [200, 40], "picture": {"asset": "ball"}}})");
    Build(tiles, "tiles");
    const Json tileScene = Fragment("tiles")["scene"];
    EXPECT_EQ(tileScene["children"][1]["name"], "sprGame");
    // The puzzle picture is written 512 px wide.
    EXPECT_EQ(Raster::Load(folder / "tiles/data/img/LevelBonus21/puzzle.png").Width(), 512);

    // A picture painted from its own recipe, without clip art.
    tiles["bonus"]["picture"] = Json::parse(R"({"background": [{"kind": "sea", "from": 0}]})");
    Build(tiles, "painted");
    EXPECT_EQ(Raster::Load(folder / "painted/data/img/LevelBonus21/puzzle.png").AlphaAt(256, 256),
              255);

    // Each change is refused: 11 cards is odd; 9 faces exceeds the 6 pairs that 12 cards make; a
    // translate game with "at"; a translate game with 5 tiles; and a game name the builder does
    // not know.
    const char* refused[] = {
        R"({"bonus": {"game": "card", "cards": 11, "faces": 5}})",
        R"({"bonus": {"game": "card", "cards": 12, "faces": 9}})",
        R"({"bonus": {"game": "translate", "tiles": 4, "at": [300, 100], "picture": {"asset": "ball"}}})",
        R"({"bonus": {"game": "translate", "tiles": 5, "picture": {"asset": "ball"}}})",
        R"({"bonus": {"game": "memory"}})",
    };
    for (const char* change : refused) {
        // Starts from the card level, so each patch only swaps its bonus block.
        Json level = cards;
        level.merge_patch(Json::parse(change));
        EXPECT_THROW(Build(level, "refused"), ContentError) << change;
    }
}

// Measures cover, decoys and real size against a strict rule set. Each breach must throw with its
// reason, and the same level must build with a warning once its rule is listed under "warn".
TEST_F(LevelBuilderTest, LevelRulesAreMeasuredAndEnforced) {
    // Two balls of 20 cm on a scale growing from 1 px/cm at y 100 to 2 at
    // y 500; the second ball overlaps the first by about a third.
    const Json base = Json::parse(R"({
        "scene": "Level11", "seed": 3, "area": [20, 20, 760, 440],
        "depth": [[100, 1.0], [500, 2.0]],
        "surfaces": {"table": [100, 300, 500], "back": [100, 250, 500, 0, 100]},
        "decoys": [{"asset": "ball", "on": "table", "count": 6}],
        "find": [{"name": "a", "asset": "ball", "at": [200, 100]},
                 {"name": "b", "asset": "ball", "at": [212, 100]}]})");
    // With no "warn" list, every rule is enforced; the ball's real size is 20.
    const Json strict = Json::parse(R"({"sizes": {"ball": 20}})");
    const LevelReport report = Build(base, "pass", strict);
    ASSERT_EQ(report.objects.size(), 2u);
    // One of the two objects is covered: a, the first one, which b overlaps.
    EXPECT_EQ(report.Covered(), 1);
    EXPECT_NEAR(report.objects[0].Covered(), 0.3, 0.1);
    // The covered shares are about 0.3 and 0, so their median is the mean of the two, half of a's
    // share.
    EXPECT_NEAR(report.MedianCovered(), report.objects[0].Covered() / 2, 1e-9);
    EXPECT_EQ(report.decoys, 6);
    // Six decoys over two objects gives 3.0 decoys per object.
    EXPECT_NE(report.Summary().find("decoys per object 3.0"), std::string::npos)
        << report.Summary();
    // Sized by depth: about 21 px near y 121, 30 px on the table at y 300,
    // and on the back surface at the scale of its own base line (y 100).
    EXPECT_NEAR(report.objects[0].side, 21, 1);
    const Json fragment = Fragment("pass");
    // The chapter is taken from the scene name, and the report also lists each find entry's asset.
    EXPECT_EQ(fragment["report"]["chapter"], 1);
    EXPECT_EQ(fragment["report"]["find"][1]["asset"], "ball");

    struct Case {
        const char* change;
        // An empty rule marks a change the level must still pass, without any warning setup.
        const char* rule;   // "" when the level keeps every rule
        const char* reason; // part of the message
    };
    const Case cases[] = {
        {R"({"decoys": [{"asset": "ball", "on": "back", "count": 6}]})", "", ""},
        {R"({"find": [{"name": "a", "asset": "ball", "at": [200, 100]},
                      {"name": "b", "asset": "ball", "at": [500, 100]}]})",
         "cover", "only 0 of 2"},
        {R"({"decoys": [{"asset": "ball", "on": "table", "count": 5}]})", "decoys", "5 decoys"},
        {R"({"find": [{"name": "a", "asset": "ball", "at": [200, 100], "size": 40},
                      {"name": "b", "asset": "ball", "at": [226, 100], "size": 40}]})",
         "size", "drawn 40 px"},
        {R"({"decoys": [{"asset": "ball", "on": "table", "count": 6},
                        {"asset": "crumb", "on": "table"}]})",
         "size", "no real size"},
        {R"({"depth": null, "find": [{"name": "a", "asset": "ball", "at": [200, 100]},
                                     {"name": "b", "asset": "ball", "at": [226, 100]}]})",
         "size", "no \"depth\""},
    };
    for (const Case& c : cases) {
        Json level = base;
        level.merge_patch(Json::parse(c.change));
        // Runs the build that must succeed and skips the refusal and warning checks for it.
        if (*c.rule == 0) {
            EXPECT_NO_THROW(Build(level, "refused", strict)) << c.change;
            continue;
        }
        try {
            Build(level, "refused", strict);
            ADD_FAILURE() << c.change << " was built";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // A level that only warns about the rule is built, and says why.
        Json warn = strict;
        warn["warn"]["Level11"] = Json::array({c.rule});
        const LevelReport warned = Build(level, "warned", warn);
        ASSERT_FALSE(warned.Warnings().empty()) << c.change;
        EXPECT_NE(warned.Warnings()[0].find(c.reason), std::string::npos);
    }
}

// The shadow lies on the side away from the light, and resting objects get an extra contact shadow
// under them.
TEST_F(LevelBuilderTest, ShadowsFallAwayFromTheLight) {
    // Where the shadow of a fixed ball lies in its own picture, relative to
    // the opaque ball, for lights on either side.
    struct Case {
        const char* light;
        // The sign the shadow's centre should have relative to the ball's centre. A light at the
        // top left, [0, 0], puts the shadow right and below, so both signs are +1.
        int sideX, sideY; // sign of the shadow's offset
    };
    for (const Case& c : {Case{"[0, 0]", 1, 1}, Case{"[800, 0]", -1, 1}, Case{"[800, 600]", -1, -1},
                          Case{"[0, 600]", 1, -1}}) {
        Json level = Level();
        level["light"] = Json::parse(c.light);
        level["find"] = Json::parse(R"([{"name": "ball", "asset": "ball", "at": [380, 280]}])");
        Build(level, "light");
        const Raster ball = Raster::Load(folder / "light/data/img/Level11/ball.png");
        double sx = 0, sy = 0, ox = 0, oy = 0;
        int shadow = 0, opaque = 0;
        for (int y = 0; y < ball.Height(); ++y) {
            for (int x = 0; x < ball.Width(); ++x) {
                const int a = ball.AlphaAt(x, y);
                // Fully opaque pixels are the ball, and partly transparent ones are counted as
                // shadow; the mean position of each group is compared below.
                if (a == 255) {
                    ox += x, oy += y, ++opaque;
                } else if (a > 0) {
                    sx += x, sy += y, ++shadow;
                }
            }
        }
        ASSERT_GT(shadow, 20) << c.light;
        // The shadow's mean x minus the ball's mean x, times the expected sign, must be over half
        // a pixel; the next line does the same for y.
        EXPECT_GT(c.sideX * (sx / shadow - ox / opaque), 0.5) << c.light;
        EXPECT_GT(c.sideY * (sy / shadow - oy / opaque), 0.5) << c.light;
    }
    // A thing resting on a surface gets a contact shadow under its foot: the
    // rows just below the ball are darker than without.
    auto under = [&](bool rests) {
        Json level = Level();
        // A light far straight above keeps the ordinary shadow from shifting sideways, so the
        // difference comes from the contact shadow.
        level["light"] = Json::parse("[400, -2000]");
        level["find"] = Json::array(
            {{{"name", "ball"}, {"asset", "ball"}, {"at", {380, 280}}, {"rests", rests}}});
        Build(level, "rests");
        const Raster ball = Raster::Load(folder / "rests/data/img/Level11/ball.png");
        int bottom = 0;
        for (int y = 0; y < ball.Height(); ++y) {
            // Keeps the last opaque row, which is the ball's bottom at its centre column.
            bottom = ball.AlphaAt(ball.Width() / 2, y) == 255 ? y : bottom;
        }
        int sum = 0;
        for (int x = 0; x < ball.Width(); ++x) {
            sum += ball.AlphaAt(x, bottom + 2);
        }
        return sum;
    };
    // Resting must add more than 200 to the summed alpha of that row.
    EXPECT_GT(under(true), under(false) + 200);
}

// Builds a side panel card for a find-by-type level that lists the group's objects as silhouettes,
// then checks its text, its rectangle, its ink and its refusals.
TEST_F(LevelBuilderTest, ThePanelCardShowsWhatCounts) {
    Json level = Level();
    level["properties"] = Json::parse(R"({"_sTypeFind": "by type", "_iGroupToFind": 2})");
    // ball_a and ball_c join group 2, so {n} in the panel text becomes 2.
    level["find"][0]["group"] = 2;
    level["find"][2]["group"] = 2;
    level["panel"] = Json::parse(R"({"text": "Find {n} balls", "show": "silhouettes"})");
    Build(level);
    const Json f = Fragment();
    EXPECT_EQ(f["texts"]["Level11_panel"], "Find 2 balls");
    int panelObjects = 0;
    for (const Json& child : f["scene"]["children"]) {
        if (child["properties"].contains("_iPanel")) {
            ++panelObjects;
            EXPECT_EQ(child["properties"]["_iPanel"], 1);
        }
        if (child["name"] == "panel_card") {
            EXPECT_EQ(child["rect"], Json::parse("[5, 130, 170, 262]"));
        }
    }
    EXPECT_EQ(panelObjects, 2); // the card and its words
    // Two silhouettes in ink on the paper: dark pixels where the balls are.
    const Raster card = Raster::Load(folder / "data/data/img/Level11/panel.png");
    ASSERT_EQ(card.Width(), 170);
    cairo_surface_flush(card.Surface());
    const auto* data = cairo_image_surface_get_data(card.Surface());
    const int stride = cairo_image_surface_get_stride(card.Surface());
    int ink = 0;
    for (int y = 0; y < card.Height(); ++y) {
        for (int x = 0; x < card.Width(); ++x) {
            // Cairo's ARGB32 stores each pixel as a native 32-bit word: alpha in the top byte, red
            // in bits 16 to 23.
            const uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            // Counts opaque pixels with little red: dark ink rather than the paper.
            ink += ((px >> 16) & 255) < 90 && (px >> 24) == 255;
        }
    }
    EXPECT_GT(ink, 2000);

    // Only "silhouettes" is accepted here, so "outlines" is refused.
    level["panel"]["show"] = "outlines";
    EXPECT_THROW(Build(level, "refused"), ContentError);
    // Replacing the whole panel drops its text and show. This card would reach x 870 and y 762.
    level["panel"] = Json::parse(R"({"rect": [700, 500, 170, 262]})");
    EXPECT_THROW(Build(level, "refused"), ContentError);
}

// DepthScale interpolates linearly between points sorted by y and holds the end values beyond
// them. Between (100, 1.0) and (300, 2.0), y 200 gives 1.5; y 0 gives 1.0 and y 900 gives 2.0.
TEST(LevelRulesTest, DepthScaleAndRulesAcrossLevels) {
    const Json depth = Json::parse("[[100, 1.0], [300, 2.0], [500, 2.0]]");
    for (const auto& [base, scale] : std::vector<std::pair<double, double>>{
             {0, 1.0}, {100, 1.0}, {200, 1.5}, {400, 2.0}, {900, 2.0}}) {
        EXPECT_DOUBLE_EQ(DepthScale(depth, base), scale) << base;
    }
    // A zero scale is refused, and so are points whose y values go down.
    EXPECT_THROW(DepthScale(Json::parse("[[100, 0]]"), 50), ContentError);
    EXPECT_THROW(DepthScale(Json::parse("[[300, 1], [100, 2]]"), 200), ContentError);
    // In these cases the chapter is the first digit of the scene's number, with or without
    // "Bonus".
    EXPECT_EQ(ChapterOf(Json::parse(R"({"scene": "LevelBonus24"})")), 2);
    EXPECT_EQ(ChapterOf(Json::parse(R"({"scene": "Level31"})")), 3);

    // Builds a level record like a fragment's "report". Each object to find uses its asset name as
    // its text, and warn lists the rules that only warn for that scene.
    auto record = [](const char* scene, int chapter, std::vector<const char*> find,
                     std::vector<const char*> props, std::vector<const char*> warn = {}) {
        Json r = {{"scene", scene},        {"chapter", chapter},   {"summary", scene},
                  {"find", Json::array()}, {"props", Json(props)}, {"warn", Json(warn)}};
        for (const char* asset : find) {
            r["find"].push_back({{"asset", asset}, {"text", asset}});
        }
        return r;
    };
    struct Case {
        const char* what;
        std::vector<Json> records;
        bool failed;
        const char* line; // part of a printed line
    };
    const std::vector<Case> cases = {
        {"apart",
         {record("Level11", 1, {"key"}, {"lamp"}), record("Level21", 2, {"key"}, {"lamp"})},
         false,
         "Level11, reused names: none"},
        {"object twice in a chapter",
         {record("Level11", 1, {"key"}, {}), record("Level12", 1, {"key", "cup"}, {})},
         true,
         "asset key is an object to find in Level11, Level12"},
        {"same text, other asset",
         {record("Level11", 1, {"key"}, {}),
          Json{{"scene", "Level12"},
               {"chapter", 1},
               {"find", Json::parse(R"([{"asset": "old_key", "text": "Key"}])")}}},
         true,
         "text \"key\" is an object to find"},
        {"prop in three scenes",
         {record("Level11", 1, {}, {"lamp"}), record("Level21", 2, {}, {"lamp"}),
          record("Level31", 3, {}, {"lamp"})},
         true,
         "prop lamp is in 3 scenes"},
        {"every level concerned only warns",
         {record("Level11", 1, {}, {"lamp"}, {"props"}),
          record("Level21", 2, {}, {"lamp"}, {"props"}),
          record("Level31", 3, {}, {"lamp"}, {"props"})},
         false,
         "warning: prop lamp"},
        {"one level concerned does not only warn",
         {record("Level11", 1, {"key"}, {}, {"names"}), record("Level12", 1, {"key"}, {})},
         true,
         "error: chapter 1"},
    };
    for (const Case& c : cases) {
        bool failed = false;
        // CheckLevels returns the lines it prints and sets failed through the reference.
        const auto lines = CheckLevels(c.records, failed);
        EXPECT_EQ(failed, c.failed) << c.what;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(c.line) != std::string::npos;
        })) << c.what;
    }
}

// The importer trims transparent margins, scales to the asked size, adds shadows, writes credits,
// and refuses paths that leave the package root.
TEST(ImporterTest, ImportsTrimsScalesAndCredits) {
    const auto folder = TempFolder("tovo_importer");
    Raster padded(100, 60);
    {
        Painter p(padded);
        // A 40 × 20 box with 10 px of transparent margin; after trimming, only the box remains.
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
    // Trimmed to 40 × 20 and scaled to a size of 80, the box keeps its proportions at 80 × 40.
    EXPECT_EQ(box.Width(), 80);
    EXPECT_EQ(box.Height(), 40);
    const Raster shadowed = Raster::Load(folder / "out/box_shadow.png");
    EXPECT_GT(shadowed.Width(), 40);
    // The shadow makes the picture wider than the 40 px box and leaves some alpha near its
    // bottom-right corner.
    EXPECT_GT(shadowed.AlphaAt(shadowed.Width() - 6, shadowed.Height() - 6), 0);
    std::ifstream in(folder / "out/credits.json");
    const Json credits = Json::parse(in);
    ASSERT_EQ(credits["assets"].size(), 2u);
    EXPECT_EQ(credits["assets"][0]["licence"], "CC0");

    // A parent-folder path, an absolute path and an empty path are each refused.
    for (const char* path : {"../outside.png", "/etc/passwd", ""}) {
        Json bad = recipe;
        bad["assets"][0]["path"] = path;
        EXPECT_THROW(ImportAssets(bad, folder / "bad"), ContentError) << path;
    }
    std::filesystem::remove_all(folder);
}

// Credits are grouped by package and kind into short texts that fit a text table entry.
TEST(ImporterTest, CreditsTextsAreGroupedByKindAndFitTheTextTable) {
    Json assets = Json::array();
    // 250 pictures come from package a and 16 from package b, and the texts must count them per
    // package.
    for (int i = 0; i < 266; ++i) {
        assets.push_back({{"name", "thing_" + std::to_string(i)},
                          {"package", i < 250 ? "a" : "b"},
                          {"licence", "GPL-2"},
                          {"authors", "Authors " + std::string(i < 250 ? "A" : "B")}});
    }
    // One song and two sounds from the same package; they go into credits_music, separate from the
    // pictures.
    for (const char* kind : {"music", "sounds", "sounds"}) {
        assets.push_back({{"name", "x"},
                          {"package", "font"},
                          {"licence", "MIT"},
                          {"authors", "Players"},
                          {"kind", kind}});
    }
    const Json texts = CreditsTexts({{"assets", assets}});
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts.at("credits_pictures"),
              "Authors A (Debian package a), free to share and change under the GNU General "
              "Public License, version 2: 250 pictures.\nAuthors B (Debian package b), free to "
              "share and change under the GNU General Public License, version 2: 16 pictures.");
    // Music and sounds of one package are one paragraph.
    EXPECT_EQ(texts.at("credits_music"),
              "Players (Debian package font), free to use, share and change under the MIT "
              "licence: 1 song and 2 sounds.");
    // A licence the code does not know is named as given.
    EXPECT_EQ(PlainLicence("Weird-1"), "under the licence Weird-1");

    // Very many packages: the text stops in time and points to CREDITS.txt.
    Json many = Json::array();
    for (int i = 0; i < 60; ++i) {
        many.push_back({{"name", "n"},
                        {"package", "package-" + std::to_string(i)},
                        {"licence", "CC0"},
                        {"authors", "Someone"}});
    }
    const std::string cut = CreditsTexts({{"assets", many}}).at("credits_pictures");
    // With 60 packages the text is cut to at most 1023 characters and ends with the 20-character
    // pointer "More in CREDITS.txt.".
    EXPECT_LE(cut.size(), 1023u);
    EXPECT_EQ(cut.substr(cut.size() - 20), "More in CREDITS.txt.");
}

// Merges a level fragment and a texture list into copies of the source files under out, and
// refuses a text key that another source gives a different value.
TEST(AssembleTest, MergesFragmentsAndRefusesConflicts) {
    const auto folder = TempFolder("tovo_assemble");
    std::filesystem::create_directories(folder / "src/scenes");
    // Each temporary std::ofstream closes at the end of its statement, so the files are complete
    // before AssembleSources reads them.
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
    // The level's scene is added as the second archive entry, after Main.
    EXPECT_EQ(Json::parse(archive)["entries"][1]["name"], "Level11");
    const Json records = Json::parse(images)["records"];
    // Two image records come out of it: one from the level's images and one from the texture list.
    // Each record's preload is written as "1".
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["preload"], "1");
    EXPECT_TRUE(std::filesystem::exists(folder / "out/scenes/Level11.json"));

    // Key "a" repeated with the same value "A" is accepted above; giving it the value "Other" is a
    // conflict.
    std::ofstream(folder / "clash.json") << R"({"texts": {"a": "Other"}})";
    EXPECT_THROW(AssembleSources(folder / "src", {folder / "clash.json"}, folder / "out2"),
                 ContentError);
    std::filesystem::remove_all(folder);
}

} // namespace
