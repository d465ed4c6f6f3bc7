/*
 * Tests PaintOutdoor the same way: one op at a time on a transparent 300 x 300 canvas with rng
 * seed 7, and a KindCase table naming the place key each op must report when it is broken.
 * Brightness and OpaqueRows read the painted pixels back. The lighting test uses Brightness to
 * compare the left and right halves of a picture. The dish test uses OpaqueRows to check which
 * rows the whole bowl and its front part cover.
 */
#include "OutdoorArt.h"
#include "Raster.h"

#include "support/PaintedKinds.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Tovo::Content;

namespace {

// Paints one op on a transparent 300 x 300 canvas with a fixed seed.
Raster PaintOne(const Json& op, bool* known = nullptr) {
    Raster canvas(300, 300);
    Rng rng(7);
    Painter p(canvas);
    const bool painted = PaintOutdoor(p, op, 300, 300, "test", rng);
    if (known) {
        *known = painted;
    }
    return canvas;
}

const KindCase kKinds[] = {
    {R"({"kind": "gardensky", "to": 150, "sun": [200, 40], "clouds": 3})", ""},
    {R"({"kind": "hills", "at": 140})", ""},
    {R"({"kind": "grass", "from": 150})", ""},
    {R"({"kind": "hedge", "rect": [20, 100, 200, 60]})", "rect"},
    {R"({"kind": "tree", "at": [150, 280], "size": 160, "fruit": "#c03020"})", "at"},
    {R"({"kind": "fence", "rect": [0, 150, 300, 60]})", "rect"},
    {R"({"kind": "path", "near": [150, 300, 120], "far": [150, 150, 30]})", "near"},
    {R"({"kind": "shedwall", "rect": [0, 0, 300, 200]})", "rect"},
    {R"({"kind": "tiles", "from": 150})", ""},
    {R"({"kind": "house", "rect": [50, 50, 200, 180]})", "rect"},
    {R"({"kind": "cloth", "rect": [40, 120, 220, 100], "check": "#e06060"})", "rect"},
    {R"({"kind": "bunting", "from": [0, 20], "to": [300, 20]})", "from"},
    {R"({"kind": "lanterns", "from": [0, 20], "to": [300, 30], "count": 4})", "to"},
    {R"({"kind": "awning", "rect": [0, 0, 300, 50]})", "rect"},
    {R"({"kind": "fallen", "rect": [0, 200, 300, 100], "count": 40})", "rect"},
    {R"({"kind": "sunbeams", "at": [250, 20]})", "at"},
    {R"({"kind": "baize", "rect": [30, 30, 240, 240]})", "rect"},
    {R"({"kind": "foliage", "rect": [20, 20, 200, 120], "fruit": "#c03020"})", "rect"},
    {R"({"kind": "tufts", "rect": [0, 200, 300, 80]})", "rect"},
    {R"({"kind": "trunk", "at": [150, 290], "top": 20, "limbs": [[150, 80, 280, 30, 20]]})", "at"},
    {R"({"kind": "ladder", "from": [100, 290], "to": [200, 40]})", "from"},
    {R"({"kind": "pots", "at": [[80, 280, 60], [200, 280, 40]]})", "at"},
    {R"({"kind": "dish", "at": [150, 150], "width": 160, "depth": 40})", "at"},
};

// Mean brightness (0..255) of the opaque pixels in columns [x0, x1).
double Brightness(const Raster& r, int x0, int x1) {
    // Flushing makes cairo finish any pending drawing before its raw pixel memory is read.
    cairo_surface_flush(r.Surface());
    const unsigned char* data = cairo_image_surface_get_data(r.Surface());
    const int stride = cairo_image_surface_get_stride(r.Surface());
    double sum = 0;
    int count = 0;
    for (int y = 0; y < r.Height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            // Each cairo ARGB32 pixel is read as one native 32-bit word: alpha in the top byte,
            // then red, green and blue.
            const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
            // Only fully opaque pixels are counted. Their colour channels are not scaled down by
            // alpha, and soft edges do not darken the mean.
            if ((p >> 24) == 255) {
                sum += ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 3.0;
                ++count;
            }
        }
    }
    // Columns with no opaque pixel give 0 instead of dividing by zero.
    return count ? sum / count : 0;
}

// Opaque pixels in rows [y0, y1).
int OpaqueRows(const Raster& r, int y0, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < r.Width(); ++x) {
            // A pixel counts when its alpha is above 128, so faint edge pixels are left out.
            count += r.AlphaAt(x, y) > 128;
        }
    }
    return count;
}

TEST(OutdoorArtTest, EveryKindPaintsTheSamePictureForTheSameSeed) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.op);
        bool known = false;
        const Raster first = PaintOne(Json::parse(k.op), &known);
        EXPECT_TRUE(known);
        EXPECT_GT(first.CountOpaque(0), 300) << "painted almost nothing";
        EXPECT_TRUE(SamePixels(first, PaintOne(Json::parse(k.op))));
    }
}

TEST(OutdoorArtTest, MissingOrMalformedPlacesAreReportedWithTheirPlace) {
    for (const KindCase& k : kKinds) {
        if (!*k.required) {
            continue;
        }
        SCOPED_TRACE(k.op);
        Json missing = Json::parse(k.op);
        missing.erase(k.required);
        Json malformed = Json::parse(k.op);
        // Only a too-short array is tried here. Unlike the harbour test, a raw Json exception is
        // not caught, so it would fail the test as an uncaught exception.
        malformed[k.required] = Json::array({1});
        for (const Json& op : {missing, malformed}) {
            try {
                PaintOne(op);
                ADD_FAILURE() << "no error for " << op.dump();
            } catch (const ContentError& e) {
                EXPECT_NE(std::string(e.what()).find("test"), std::string::npos) << e.what();
            }
        }
    }
}

TEST(OutdoorArtTest, CloseViewsAreLitFromTheLightsSide) {
    // A trunk and a cluster of leaves are lighter on the side the light
    // comes from.
    for (const char* op : {R"({"kind": "trunk", "at": [150, 290], "width": 160, "top": 0})",
                           R"({"kind": "foliage", "rect": [150, 150, 1, 1], "leaf": 20,
                               "clusters": 1})"}) {
        SCOPED_TRACE(op);
        Json left = Json::parse(op), right = Json::parse(op);
        // Without "light" the op is expected to be lit from the left; "right" must mirror the
        // shading.
        right["light"] = "right";
        const Raster fromLeft = PaintOne(left), fromRight = PaintOne(right);
        // A margin of 5 brightness steps keeps noise in the shading from passing as lighting.
        EXPECT_GT(Brightness(fromLeft, 0, 150), Brightness(fromLeft, 150, 300) + 5);
        EXPECT_GT(Brightness(fromRight, 150, 300), Brightness(fromRight, 0, 150) + 5);
    }
}

TEST(OutdoorArtTest, DishFrontHoldsWhatLiesInside) {
    // The whole bowl shows its inside above the rim line; its front part,
    // painted over what lies in it, only the near wall below the rim.
    const Json whole =
        Json::parse(R"({"kind": "dish", "at": [150, 150], "width": 160, "depth": 40})");
    Json front = whole;
    front["front"] = true;
    const Raster all = PaintOne(whole), near = PaintOne(front);
    // Rows 125 to 147 lie above the rim at y 150; the whole bowl must show more than 500 opaque
    // pixels of its inside there.
    EXPECT_GT(OpaqueRows(all, 125, 148), 500);
    // The front part must leave every row above the rim clear.
    EXPECT_EQ(OpaqueRows(near, 0, 148), 0);
    // Rows 160 to 199 hold the near wall, which the front part must cover with more than 2000
    // opaque pixels.
    EXPECT_GT(OpaqueRows(near, 160, 200), 2000);
}

TEST(OutdoorArtTest, OtherKindsAreLeftToTheOtherPainters) {
    // "sky" belongs to the harbour painter, so the outdoor painter must refuse it like the others.
    for (const char* op : {R"({"kind": "wall"})", R"({"kind": "sky"})", R"({})"}) {
        bool known = true;
        const Raster canvas = PaintOne(Json::parse(op), &known);
        EXPECT_FALSE(known) << op;
        EXPECT_EQ(canvas.CountOpaque(0), 0) << op;
    }
}

} // namespace
