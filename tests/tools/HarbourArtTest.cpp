/*
 * Tests PaintHarbour one op at a time on a transparent 300 x 300 canvas with rng seed 7. kKinds
 * pairs each op with the key that must be reported when it is broken; the key is empty for ops
 * that need no such key. The tests check four things: the same seed gives the same picture; a
 * missing or malformed key raises a ContentError naming the source "test"; a crate or basket can
 * be painted as separate back and front parts; unknown kinds are refused and nothing is painted.
 */
#include "HarbourArt.h"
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
    // "test" is the source name that every ContentError must carry; the tests below search error
    // texts for it.
    const bool painted = PaintHarbour(p, op, 300, 300, "test", rng);
    if (known) {
        *known = painted;
    }
    return canvas;
}

// Each op sets only the keys it needs; the second field names the required place key, or is empty
// when the op has none to break.
const KindCase kKinds[] = {
    {R"({"kind": "sky", "to": 150, "sun": [200, 40]})", ""},
    {R"({"kind": "sea", "from": 150})", ""},
    {R"({"kind": "town", "y": 150})", ""},
    {R"({"kind": "stones", "rect": [0, 150, 300, 60], "wet": 10})", "rect"},
    {R"({"kind": "planks", "rect": [0, 0, 300, 200], "vertical": true})", "rect"},
    {R"({"kind": "piles", "x": [50, 150], "top": 100, "bottom": 250})", "x"},
    {R"({"kind": "boat", "at": [150, 200], "mast": 120, "cabin": true, "name": "Greta"})", "at"},
    {R"({"kind": "rope", "from": [0, 50], "to": [300, 60]})", "from"},
    {R"({"kind": "coil", "at": [150, 150]})", "at"},
    {R"({"kind": "lighthouse", "at": [150, 280]})", "at"},
    {R"({"kind": "net", "rect": [20, 20, 260, 200]})", "rect"},
    {R"({"kind": "porthole", "at": [150, 150]})", "at"},
    {R"({"kind": "mirrorframe", "rect": [0, 0, 200, 300]})", "rect"},
    {R"({"kind": "crate", "rect": [50, 100, 200, 120], "label": "FISH"})", "rect"},
    {R"({"kind": "barrel", "rect": [100, 100, 80, 120]})", "rect"},
    {R"({"kind": "lifebuoy", "at": [150, 150], "radius": 60})", "at"},
    {R"({"kind": "roof", "from": [0, 60], "to": [300, 20], "depth": 50})", "to"},
    {R"({"kind": "basket", "rect": [60, 120, 180, 120]})", "rect"},
    {R"({"kind": "lamppost", "at": [150, 290], "height": 200})", "at"},
    {R"({"kind": "birds", "rect": [0, 0, 300, 200], "count": 40})", "rect"},
    {R"({"kind": "bollard", "at": [150, 250], "width": 80})", "at"},
    {R"({"kind": "oar", "from": [20, 280], "to": [280, 20]})", "from"},
};

TEST(HarbourArtTest, EveryKindPaintsTheSamePictureForTheSameSeed) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.op);
        bool known = false;
        const Raster first = PaintOne(Json::parse(k.op), &known);
        EXPECT_TRUE(known);
        // More than 300 opaque pixels out of 90000 shows that the op drew something of its own.
        EXPECT_GT(first.CountOpaque(0), 300) << "painted almost nothing";
        // A second paint with a fresh Rng(7) must match pixel for pixel, so no randomness may come
        // from anywhere but the seed.
        EXPECT_TRUE(SamePixels(first, PaintOne(Json::parse(k.op))));
    }
}

TEST(HarbourArtTest, MissingOrMalformedPlacesAreReportedWithTheirPlace) {
    for (const KindCase& k : kKinds) {
        // An empty required string has a null first character, so ops with no place key are
        // skipped.
        if (!*k.required) {
            continue;
        }
        SCOPED_TRACE(k.op);
        Json missing = Json::parse(k.op);
        missing.erase(k.required);
        Json malformed = Json::parse(k.op);
        malformed[k.required] = Json::array({1, "x"});
        Json text = Json::parse(k.op);
        text[k.required] = "here";
        // Three broken forms per key: absent, an array holding a number and a string, and a plain
        // string.
        for (const Json& op : {missing, malformed, text}) {
            try {
                PaintOne(op);
                ADD_FAILURE() << "no error for " << op.dump();
            } catch (const ContentError& e) {
                EXPECT_NE(std::string(e.what()).find("test"), std::string::npos) << e.what();
            } catch (const Json::exception& e) {
                ADD_FAILURE() << "a raw parse error for " << op.dump() << ": " << e.what();
            }
        }
    }
}

// An open crate or a basket is painted in two parts so that what lies in it
// goes between them: the back shows the dark opening, the front leaves the
// opening clear and covers the lower part.
TEST(HarbourArtTest, OpenBoxesSplitIntoBackAndFront) {
    struct Case {
        const char* op;
        int x, opening, side; // a column, a row in the opening and one on the near side
    };
    const Case cases[] = {
        {R"({"kind": "crate", "rect": [50, 100, 200, 120], "open": 30})", 150, 115, 180},
        {R"({"kind": "basket", "rect": [60, 120, 180, 120]})", 150, 128, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        Json back = Json::parse(c.op), front = Json::parse(c.op);
        back["part"] = "back";
        front["part"] = "front";
        const Raster b = PaintOne(back), f = PaintOne(front);
        // The back part fills the opening row, and the front leaves that same pixel clear and
        // fills the near-side row below it.
        EXPECT_EQ(b.AlphaAt(c.x, c.opening), 255);
        EXPECT_EQ(f.AlphaAt(c.x, c.opening), 0);
        EXPECT_EQ(f.AlphaAt(c.x, c.side), 255);
    }
    // A crate without "open" has no opening to split, and "lid" is not a part name, so both must
    // throw.
    for (const char* op : {R"({"kind": "crate", "rect": [50, 100, 200, 120], "part": "front"})",
                           R"({"kind": "basket", "rect": [50, 100, 200, 120], "part": "lid"})"}) {
        EXPECT_THROW(PaintOne(Json::parse(op)), ContentError) << op;
    }
}

TEST(HarbourArtTest, OtherKindsAreLeftToTheOtherPainters) {
    // An empty object has no kind at all and must also be refused without painting.
    for (const char* op : {R"({"kind": "wall"})", R"({"kind": "gardensky"})", R"({})"}) {
        bool known = true;
        const Raster canvas = PaintOne(Json::parse(op), &known);
        EXPECT_FALSE(known) << op;
        EXPECT_EQ(canvas.CountOpaque(0), 0) << op;
    }
}

} // namespace
