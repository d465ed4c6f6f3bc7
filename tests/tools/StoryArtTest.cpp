/*
 * Paints story pictures from JSON op lists with PaintStory and checks their pixels. For a fixed
 * seed each op kind must paint the same picture every time. Bad or refused ops must throw
 * ContentError naming their place, and a canvas is scaled to the requested size. Stamp shadows
 * must fall away from the light, and a locked picture must come out greyer and darker. Before each
 * test the StoryArtTest fixture writes a 20 x 40 opaque picture into a fresh temporary folder so
 * that stamp ops can load "block", and it removes the folder afterwards; PixelAt and Darkness read
 * the painted raster's memory directly.
 */
#include "StoryArt.h"
#include "Raster.h"

#include "support/PaintedKinds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace Tovo::Content;

namespace {

// A folder of imported pictures holding one opaque block, "block" (20 x 40).
class StoryArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the gtest random seed, so runs with different seeds use
        // different folders.
        assets =
            std::filesystem::temp_directory_path() /
            ("tovo-story-art-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(assets);
        Raster block(20, 40);
        Painter p(block);
        cairo_set_source_rgb(p, 0.8, 0.2, 0.1);
        cairo_paint(p);
        block.Save(assets / "block.png");
    }
    void TearDown() override { std::filesystem::remove_all(assets); }

    Raster Paint(const Json& ops, Json extra = Json::object(), int w = 200, int h = 150) const {
        // Every picture uses seed 5 and a light at (20, 20) unless extra overrides them, since
        // update replaces matching keys. The name "test" passed to PaintStory is the prefix that
        // errors report, as in test/ops/0.
        Json item = {{"seed", 5}, {"light", {20, 20}}, {"ops", ops}};
        item.update(extra);
        return PaintStory(item, w, h, assets, "test");
    }

    std::filesystem::path assets;
};

// The colour of a pixel as 0xRRGGBB (premultiplied, as stored).
uint32_t PixelAt(const Raster& r, int x, int y) {
    // cairo requires a flush before a surface's memory is read directly, so that all pending
    // drawing has reached the pixels.
    cairo_surface_flush(r.Surface());
    const int stride = cairo_image_surface_get_stride(r.Surface());
    const uint8_t* row = cairo_image_surface_get_data(r.Surface()) + size_t(y) * size_t(stride);
    uint32_t v;
    std::memcpy(&v, row + size_t(x) * 4, 4);
    // The four bytes are read as one native uint32_t, the ARGB32 layout cairo uses, and the mask
    // drops the alpha byte.
    return v & 0xffffff;
}

// Mean darkness (0 light .. 765 black) of a block of pixels.
double Darkness(const Raster& r, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t c = PixelAt(r, x, y);
            // 765 is 3 x 255, so a white pixel adds 0 and a black one adds 765.
            sum += 765 - (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255));
            ++n;
        }
    }
    // An empty block returns 0 rather than dividing by zero.
    return n ? sum / n : 0;
}

// Each case pairs an op with the name of one field it needs. An empty name means the kind has no
// required field, and the bad-ops test skips it.
const KindCase kKinds[] = {
    {R"({"kind": "attic", "vanish": [100, 70], "focal": 80})", "vanish"},
    {R"({"kind": "roundwindow", "at": [100, 60], "radius": 20})", "at"},
    {R"({"kind": "shaft", "from": [100, 20], "to": [100, 120], "dust": 20})", "to"},
    {R"({"kind": "trunk", "rect": [40, 60, 100, 50]})", "rect"},
    {R"({"kind": "box", "rect": [40, 60, 100, 50], "open": true, "label": "TOYS"})", "rect"},
    {R"({"kind": "rockinghorse", "at": [100, 140], "size": 110})", "at"},
    {R"({"kind": "lamp", "at": [100, 140], "size": 90})", "at"},
    {R"({"kind": "sheet", "rect": [40, 40, 100, 90]})", "rect"},
    {R"({"kind": "cobweb", "at": [0, 0], "size": 90, "alpha": 1})", "at"},
    {R"({"kind": "books", "at": [100, 140], "width": 80})", "at"},
    {R"({"kind": "glowlight", "at": [100, 70]})", "at"},
    {R"({"kind": "shade", "inner": 10, "outer": 100})", ""},
    {R"({"kind": "grade", "vignette": 0.8})", ""},
    {R"({"kind": "stamp", "asset": "block", "at": [100, 120], "size": 40})", "at"},
    {R"({"kind": "wall", "colour": "#806040"})", ""},
};

TEST_F(StoryArtTest, EveryKindPaintsTheSamePictureForTheSameSeed) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.op);
        const Json ops = Json::array({Json::parse(k.op)});
        const Raster first = Paint(ops);
        // Requiring more than 200 pixels counted by CountOpaque(0) catches a kind that paints
        // nothing and would match itself trivially.
        EXPECT_GT(first.CountOpaque(0), 200) << "painted almost nothing";
        EXPECT_TRUE(SamePixels(first, Paint(ops)));
    }
}

TEST_F(StoryArtTest, BadOpsAreReportedWithTheirPlace) {
    for (const KindCase& k : kKinds) {
        if (!*k.required) {
            continue;
        }
        SCOPED_TRACE(k.op);
        Json missing = Json::parse(k.op);
        // Each required field is tried twice: once removed, and once replaced by the one-element
        // array [1]. Both must throw with a message naming op 0 under the picture name "test".
        missing.erase(k.required);
        Json malformed = Json::parse(k.op);
        malformed[k.required] = Json::array({1});
        for (const Json& op : {missing, malformed}) {
            try {
                Paint(Json::array({op}));
                ADD_FAILURE() << "no error for " << op.dump();
            } catch (const ContentError& e) {
                EXPECT_NE(std::string(e.what()).find("test/ops/0"), std::string::npos) << e.what();
            }
        }
    }
    // These are expected to be refused even with their fields present: an unknown asset, an asset
    // name leading out of the folder, attic with near 6 and depth 5, and an unknown kind.
    const char* refused[] = {
        R"({"kind": "stamp", "asset": "missing", "at": [10, 10]})",
        R"({"kind": "stamp", "asset": "../block", "at": [10, 10]})",
        R"({"kind": "attic", "vanish": [100, 70], "near": 6, "depth": 5})",
        R"({"kind": "no such kind"})",
    };
    for (const char* op : refused) {
        EXPECT_THROW(Paint(Json::array({Json::parse(op)})), ContentError) << op;
    }
    // Both a zero canvas width and one of 100000 are refused.
    EXPECT_THROW(Paint(Json::array(), {{"canvas", {0, 10}}}), ContentError);
    EXPECT_THROW(Paint(Json::array(), {{"canvas", {100000, 10}}}), ContentError);
}

TEST_F(StoryArtTest, ACanvasIsScaledToThePictureSize) {
    const Json ops = Json::array({Json::parse(R"({"kind": "wall", "colour": "#806040"})")});
    const Raster picture = Paint(ops, {{"canvas", {400, 300}}}, 100, 75);
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Height(), 75);
    // The 400 x 300 canvas is painted into 100 x 75, and all 7500 pixels are expected to pass
    // CountOpaque(250), so the wall fills the whole scaled picture.
    EXPECT_EQ(picture.CountOpaque(250), 100 * 75);
}

TEST_F(StoryArtTest, StampShadowsFallAwayFromTheLight) {
    // A block standing at (100, 120) on a white floor; the light on the left
    // throws its shadow to the right, the light on the right to the left.
    const Json ops =
        Json::array({Json::parse(R"({"kind": "wall", "colour": "#ffffff", "pattern": "none"})"),
                     Json::parse(R"({"kind": "stamp", "asset": "block", "at": [100, 120]})")});
    for (const int lightX : {-200, 400}) {
        SCOPED_TRACE(lightX);
        const Raster r = Paint(ops, {{"light", {lightX, 0}}});
        // Both bands lie just below the stamp's y of 120, from x 60 to 88 and from 112 to 140,
        // leaving out the 24 pixels around its x of 100. The shadowed side must be darker by more
        // than 10.
        const double left = Darkness(r, 60, 121, 88, 134), right = Darkness(r, 112, 121, 140, 134);
        if (lightX < 100) {
            EXPECT_GT(right, left + 10);
        } else {
            EXPECT_GT(left, right + 10);
        }
    }
}

TEST_F(StoryArtTest, ALockedPlaceIsGreyerAndDarkerThanItsOpenOne) {
    const Json ops =
        Json::array({Json::parse(R"({"kind": "wall", "colour": "#c04020", "pattern": "none"})")});
    const Raster open = Paint(ops, {{"label", "The harbour"}});
    const Raster locked = Paint(ops, {{"label", "The harbour"}, {"locked", true}});
    // saturation is the spread between the largest and smallest channel, 0 for any grey.
    const auto saturation = [](uint32_t c) {
        const int r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        return std::max({r, g, b}) - std::min({r, g, b});
    };
    // A corner away from the padlock and the name band.
    EXPECT_LT(saturation(PixelAt(locked, 10, 10)), saturation(PixelAt(open, 10, 10)) / 2);
    EXPECT_GT(Darkness(locked, 0, 0, 30, 30), Darkness(open, 0, 0, 30, 30));
    // The name band darkens the bottom of the open picture too.
    EXPECT_GT(Darkness(open, 0, 135, 200, 150), Darkness(open, 0, 0, 200, 15));
}

} // namespace
