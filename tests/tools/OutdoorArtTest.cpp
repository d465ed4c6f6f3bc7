#include "OutdoorArt.h"
#include "Raster.h"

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

bool SamePixels(const Raster& a, const Raster& b) {
    cairo_surface_flush(a.Surface());
    cairo_surface_flush(b.Surface());
    const int stride = cairo_image_surface_get_stride(a.Surface());
    return std::memcmp(cairo_image_surface_get_data(a.Surface()),
                       cairo_image_surface_get_data(b.Surface()), size_t(stride) * 300) == 0;
}

// The smallest op of every kind, and the key without which it cannot paint
// (empty when every key has a default).
struct KindCase {
    const char* op;
    const char* required;
};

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
};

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

TEST(OutdoorArtTest, OtherKindsAreLeftToTheOtherPainters) {
    for (const char* op : {R"({"kind": "wall"})", R"({"kind": "sky"})", R"({})"}) {
        bool known = true;
        const Raster canvas = PaintOne(Json::parse(op), &known);
        EXPECT_FALSE(known) << op;
        EXPECT_EQ(canvas.CountOpaque(0), 0) << op;
    }
}

} // namespace
