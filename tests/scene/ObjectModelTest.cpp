/*
 * Checks the core scene-object model: parsing of property text, the type codes the factory turns
 * into classes, lookup by name, quad geometry, passing the hot between siblings, and sprite image
 * handling. The sprite tests install a fake image loader before opening an in-memory archive with
 * one 400x100 sheet cut 4 by 2. They close the archive and detach the loader and sink afterwards,
 * so later tests start without them.
 */
#include "SceneTestUtil.h"

#include "gameplay/AmbientObjects.h"
#include "gameplay/sObjGameSprite.h"
#include "scene/sObjButton.h"
#include "scene/sObjEditBox.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSlideBar.h"
#include "scene/sObjSprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <typeinfo>

using namespace Tovo;
using namespace Tovo::Test;

namespace {

TEST(PropertyParsingTest, LeadingNumbers) {
    // A leading number after white space with an optional sign, ending at the first non-digit; no
    // digits gives 0 (so "- 5" is 0), and out-of-range values clamp to the int32 limits.
    const std::pair<const char*, int32_t> ints[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"12.9", 12},
        {"- 5", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"\t7", 7},
    };
    for (const auto& [text, value] : ints) {
        EXPECT_EQ(ParseInt(text), value) << '"' << text << '"';
    }
    // Accepts ".5" and "5."; an exponent with no digits is dropped ("3e" gives 3), underflow gives
    // 0 and overflow infinity.
    const std::pair<const char*, float> floats[] = {
        {"1.5", 1.5f}, {" -0.25x", -0.25f}, {"3e2", 300.0f}, {"3e", 3.0f},     {".5", 0.5f},
        {"5.", 5.0f},  {"abc", 0.0f},       {".", 0.0f},     {"1e-999", 0.0f}, {"+2.5", 2.5f},
    };
    for (const auto& [text, value] : floats) {
        EXPECT_EQ(ParseFloat(text), value) << '"' << text << '"';
    }
    EXPECT_EQ(ParseFloat("1e999"), std::numeric_limits<float>::infinity());
}

TEST(PropertyParsingTest, DecimalColours) {
    // The low byte is red, the next green, the third blue: 16711680 is 0xFF0000, all blue.
    const std::pair<const char*, RGB> cases[] = {
        {"255", {255, 0, 0}},
        {"16711680", {0, 0, 255}}, // 0xFF0000
        {"65280", {0, 255, 0}},
        {"abc", {0, 0, 0}},
    };
    for (const auto& [text, rgb] : cases) {
        EXPECT_EQ(ParseColour(text), rgb) << text;
    }
}

TEST(ObjectFactoryTest, TypeCodesCreateTheirClasses) {
    auto is = [](int code, const std::type_info& type) {
        auto o = CreateObject(code);
        return typeid(*o) == type;
    };
    // Codes 1, 2, 15 and -1 all give a plain sObj.
    EXPECT_TRUE(is(0, typeid(sObjMain)));
    EXPECT_TRUE(is(1, typeid(sObj)));
    EXPECT_TRUE(is(2, typeid(sObj)));
    EXPECT_TRUE(is(3, typeid(sObjSprite)));
    EXPECT_TRUE(is(4, typeid(sObjButton)));
    EXPECT_TRUE(is(5, typeid(sObjText)));
    EXPECT_TRUE(is(6, typeid(sObjProgress)));
    EXPECT_TRUE(is(7, typeid(sObjGameSprite)));
    EXPECT_TRUE(is(8, typeid(sObjEditBox)));
    EXPECT_TRUE(is(9, typeid(sObjWater)));
    EXPECT_TRUE(is(10, typeid(sObjListbox)));
    EXPECT_TRUE(is(11, typeid(sObjCheck)));
    EXPECT_TRUE(is(12, typeid(sObjSlideBar)));
    EXPECT_TRUE(is(13, typeid(sObjCloud)));
    EXPECT_TRUE(is(14, typeid(sObjLeaf)));
    EXPECT_TRUE(is(15, typeid(sObj)));
    EXPECT_TRUE(is(-1, typeid(sObj)));

    // A new object is visible, fully opaque, white, with an all-zero quad.
    auto fresh = CreateObject(3);
    EXPECT_TRUE(fresh->visible);
    EXPECT_EQ(fresh->alpha, 255);
    EXPECT_EQ(fresh->colour, (RGB{255, 255, 255}));
    EXPECT_EQ(fresh->quad, ObjQuad{});
}

TEST(ObjectModelTest, FindObjectNeedsTheWholeName) {
    Scene scene;
    scene.push_back(CreateObject(1));
    scene.back()->name = "btnStartGame";
    scene.push_back(CreateObject(1));
    scene.back()->name = "btnStart";
    // Matching takes the whole name with its case, so "btnStart" skips "btnStartGame".
    EXPECT_EQ(FindObject(scene, "btnStart"), scene[1].get());
    EXPECT_EQ(FindObject(scene, "btnStar"), nullptr);
    EXPECT_EQ(FindObject(scene, "BTNSTART"), nullptr);
}

TEST(ObjectModelTest, PointInQuadIncludesEdges) {
    // Corners run clockwise with y growing down; points on the edges count as inside.
    const ObjQuad q = {10, 20, 110, 20, 110, 70, 10, 70};
    const std::tuple<float, float, bool> cases[] = {
        {50, 20, true},   {50, 19, false}, {10, 40, true},     {110, 70, true},
        {111, 40, false}, {60, 45, true},  {50, 70.5f, false},
    };
    for (const auto& [x, y, inside] : cases) {
        EXPECT_EQ(PointInQuad(q, x, y), inside) << x << "," << y;
    }
    // The other winding contains nothing.
    const ObjQuad reversed = {10, 20, 10, 70, 110, 70, 110, 20};
    EXPECT_FALSE(PointInQuad(reversed, 60, 45));
}

TEST(ObjectModelTest, CentreOfASkewedQuad) {
    sObj o;
    o.quad = {0, 0, 10, 2, 12, 22, 2, 20};
    o.UpdateCentre();
    // The centre is the mean of the corners: x (0 + 10 + 12 + 2) / 4 = 6, y (0 + 2 + 22 + 20) / 4
    // = 11.
    EXPECT_FLOAT_EQ(o.cx, 6.0f);
    EXPECT_FLOAT_EQ(o.cy, 11.0f);
}

TEST(ObjectModelTest, HotPassesOnlyBetweenSiblings) {
    sObj root, a, b, other;
    a.parent = &root;
    b.parent = &root;
    // The root has no parent to hold a hot, so it cannot take one.
    EXPECT_FALSE(root.TakeHot());
    EXPECT_EQ(root.hot, nullptr);
    EXPECT_TRUE(a.TakeHot());
    EXPECT_EQ(root.hot, &a);
    // other has a different parent (none), so the hand-off is refused and a keeps the hot.
    EXPECT_FALSE(a.PassHotTo(&other));
    EXPECT_EQ(root.hot, &a);
    EXPECT_TRUE(a.PassHotTo(&b));
    EXPECT_EQ(root.hot, &b);
}

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loader is installed before the open so every image load goes to the fake.
        images.Install(TheSceneArchive());
        images.sizes["sheet"] = {400, 100};
        ASSERT_TRUE(TheSceneArchive().OpenFromMemory(
            BuildArchive({Rec("r", 1)}, {ImageRecord("sheet", "sheet.png", "0", 4, 2)}, {}).archive,
            BuildArchive({}, {}, {}).texts));
    }
    void TearDown() override {
        CloseSceneArchive();
        TheSceneArchive().SetImageLoader(nullptr);
        TheSceneArchive().SetMessageSink(nullptr);
    }
    FakeImages images;
};

TEST_F(SpriteTest, LoadReadsKeysInOrder) {
    sObjSprite s;
    s.quad = {0, 0, 10, 0, 10, 10, 0, 10};
    s.properties = {{"_colObj", "255"},
                    {"_iAlph", "10"},
                    {"_iAlph", "128"},
                    {"_sModeDraw", "NORMAL"},
                    {"_keyImg", "sheet"}};
    // Keys apply in file order, so the second _iAlph wins; "NORMAL" turns additive drawing off and
    // lowercase "normal" leaves it on; the centre comes from the quad.
    s.Load();
    EXPECT_EQ(s.colour, (RGB{255, 0, 0}));
    EXPECT_EQ(s.alpha, 128);
    EXPECT_FALSE(s.additive);
    EXPECT_NE(s.image, nullptr);
    EXPECT_FLOAT_EQ(s.cx, 5.0f);

    sObjSprite lower;
    lower.properties = {{"_sModeDraw", "normal"}};
    lower.Load();
    EXPECT_TRUE(lower.additive);
}

TEST_F(SpriteTest, FitQuadToImageTakesOneCel) {
    sObjSprite s;
    s.quad = {30, 40, 90, 45, 95, 95, 28, 90};
    s.FitQuadToImage(); // no image: unchanged
    EXPECT_EQ(s.quad, (ObjQuad{30, 40, 90, 45, 95, 95, 28, 90}));
    s.properties = {{"_keyImg", "sheet"}};
    s.Load();
    // One cel of a 400x100 sheet in 4 columns and 2 rows is 100x50; the quad becomes an upright
    // box of that size at its first corner (30,40).
    s.FitQuadToImage();
    EXPECT_EQ(s.quad, (ObjQuad{30, 40, 130, 40, 130, 90, 30, 90}));
    // This sprite was the sheet's only holder, so releasing it also clears the archive's copy.
    s.ReleaseImage();
    EXPECT_EQ(s.image, nullptr);
    EXPECT_EQ(TheSceneArchive().Images()[0].image, nullptr);
}

} // namespace
