/*
 * Builds one level from its JSON description: it paints the background layers, places props and
 * decoys, then puts each object to find at a fixed or random spot that keeps enough of it visible.
 * It then writes the pictures and a JSON fragment holding the scene tree, image list, texts and
 * report. BuildLevel drives everything, and the painters in the unnamed namespace draw onto Raster
 * canvases through cairo. A single Rng seeded from the level's "seed" is passed through every
 * random choice, so the order of the calls fixes the result. Sizing turns a "depth" scale and a
 * size table into picture sizes, Measure and the retry loop enforce the visibility and overlap
 * rules, and "by mirror" and bonus levels take their own paths through MirrorLayout and
 * BuildBonus.
 */
#include "LevelBuilder.h"

#include "HarbourArt.h"
#include "HouseArt.h"
#include "OutdoorArt.h"
#include "PanelArt.h"
#include "Raster.h"
#include "SceneLight.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace Tovo::Content {

namespace {

// A rectangle in scene pixels. Width and height are not checked, and a box with zero or negative
// size overlaps nothing.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    // Returns the area in pixels shared by two boxes, or 0 when they only touch or lie apart. For
    // {0,0,10,10} and {5,5,10,10}: ox = min(10,15) - max(0,5) = 5 and oy = 5, so the result is 25.
    int Overlap(const Box& o) const {
        const int ox = std::min(x + w, o.x + o.w) - std::max(x, o.x);
        const int oy = std::min(y + h, o.y + o.h) - std::max(y, o.y);
        return ox > 0 && oy > 0 ? ox * oy : 0;
    }
};

// Reads a box from a four-number array. `where` begins the error message so that it names the
// place in the level file; the numbers must read as integers.
Box BoxOf(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 4) {
        throw ContentError(where + ": expected [x, y, width, height]");
    }
    return {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
}

// Returns the colour under `key`, or `fallback` when the key is absent; both strings go through
// ParseColour.
uint32_t ColourOf(const Json& j, const char* key, const char* fallback) {
    return ParseColour(j.value(key, std::string(fallback)));
}

// ---- background painters ----

void PaintWall(cairo_t* cr, const Json& op, int width, int height) {
    // Fills the wall from the top down to "to" (default the whole height) with a vertical
    // gradient. The gradient runs from a darkened colour at the top, through a lightened one at
    // 60%, to the plain colour at the bottom. An optional "stripes" (default) or "bricks" pattern
    // is then laid over it, and any other pattern name leaves the plain gradient.
    const uint32_t colour = ColourOf(op, "colour", "#8a6f55");
    const int to = op.value("to", height);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, to);
    const uint32_t light = Mix(colour, 0xffffff, 0.12), dark = Mix(colour, 0x000000, 0.25);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(dark), Green(dark), Blue(dark));
    cairo_pattern_add_color_stop_rgb(g, 0.6, Red(light), Green(light), Blue(light));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(colour), Green(colour), Blue(colour));
    cairo_rectangle(cr, 0, 0, width, to);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    const std::string pattern = op.value("pattern", "stripes");
    if (pattern == "stripes") {
        // Each step holds a faint light band half a step wide and a 2-pixel dark line centred on
        // the band's right edge. With the default 40, the band covers x 0 to 20 and the line
        // covers x 19 to 21.
        const int step = op.value("step", 40);
        for (int x = 0; x < width; x += step) {
            cairo_rectangle(cr, x, 0, step / 2, to);
            SetColour(cr, 0xffffff, 0.05);
            cairo_fill(cr);
            cairo_rectangle(cr, x + step / 2 - 1, 0, 2, to);
            SetColour(cr, 0x000000, 0.06);
            cairo_fill(cr);
        }
    } else if (pattern == "bricks") {
        // Bricks are 60 by 24 with a 2-pixel gap left on each side for mortar.
        const int bw = 60, bh = 24;
        for (int row = 0; row * bh < to; ++row) {
            // Odd rows start half a brick to the left (x = -30) so that the joints alternate.
            for (int x = (row % 2) * -bw / 2; x < width; x += bw) {
                cairo_rectangle(cr, x + 2, row * bh + 2, bw - 4, bh - 4);
                // A fixed formula, not the Rng, picks which bricks are lightened: (row * 7 + x /
                // bw) % 3 equal to zero lightens, anything else darkens. Row 0, x 0 gives 0 and a
                // light brick; row 1, x -30 gives 7 % 3 = 1 and a dark one, since -30 / 60
                // truncates to 0.
                SetColour(cr, (row * 7 + x / bw) % 3 ? 0x000000 : 0xffffff, 0.06);
                cairo_fill(cr);
            }
        }
    }
}

// Fills `b` with a flat colour, then adds grain lines every 3 pixels across the board, running
// along its length. Each line takes one Rng draw, so a board's size shifts every random choice
// made after it.
void PaintWood(cairo_t* cr, Box b, uint32_t colour, bool vertical, Rng& rng) {
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    SetColour(cr, colour);
    cairo_fill(cr);
    // Grain: thin darker and lighter lines along the board.
    const int length = vertical ? b.h : b.w, across = vertical ? b.w : b.h;
    for (int i = 0; i < across; i += 3) {
        const double shade = rng.Real(-0.12, 0.12);
        // A negative shade darkens and a positive one lightens; the opacity is at most 0.12 * 0.6
        // = 0.072, so the grain stays faint.
        SetColour(cr, shade < 0 ? 0x000000 : 0xffffff, std::abs(shade) * 0.6);
        if (vertical) {
            cairo_rectangle(cr, b.x + i, b.y, 1.5, length);
        } else {
            cairo_rectangle(cr, b.x, b.y + i, length, 1.5);
        }
        cairo_fill(cr);
    }
}

// Lays horizontal boards "board" pixels high (default 26) from "from" (default two thirds down,
// 400 on a 600-high scene) to the bottom, then a skirting strip and a shadow under it. The last
// board may run past the bottom edge; cairo clips it to the surface.
void PaintFloor(cairo_t* cr, const Json& op, int width, int height, Rng& rng) {
    const int from = op.value("from", height * 2 / 3);
    const uint32_t colour = ColourOf(op, "colour", "#6b4a2f");
    const int board = op.value("board", 26);
    for (int y = from, i = 0; y < height; y += board, ++i) {
        // Boards alternate: even ones are mixed 6% towards white, odd ones 6% towards black.
        PaintWood(cr, {0, y, width, board}, Mix(colour, i % 2 ? 0x000000 : 0xffffff, 0.06), false,
                  rng);
        // A dark line on each board's top edge marks the joint between boards.
        cairo_rectangle(cr, 0, y, width, 1.5);
        SetColour(cr, 0x000000, 0.35);
        cairo_fill(cr);
    }
    // The skirting board between wall and floor.
    cairo_rectangle(cr, 0, from - 10, width, 12);
    SetColour(cr, Mix(colour, 0x000000, 0.3));
    cairo_fill(cr);
    // A 60-pixel gradient from 35% black to clear darkens the floor just under the skirting. It is
    // painted last, so it lies over the first boards.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, from, 0, from + 60);
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.35);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
    cairo_rectangle(cr, 0, from, width, 60);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Fakes a soft-edged shadow with six stacked rectangles, each i pixels larger on every side,
// shifted by `offset` and drawn at opacity / 6. They overlap most in the middle, where the
// darkness builds to 1 - (1 - opacity/6)^6. For 0.3 that is 1 - 0.95^6, about 0.26, fading out
// over the outer 5 pixels.
void DropShadowRect(cairo_t* cr, Box b, int offset, double opacity) {
    for (int i = 0; i < 6; ++i) {
        cairo_rectangle(cr, b.x + offset - i, b.y + offset - i, b.w + 2 * i, b.h + 2 * i);
        SetColour(cr, 0x000000, opacity / 6);
        cairo_fill(cr);
    }
}

// Draws a framed window from "rect": a drop shadow, the frame colour, glass inset by 10 pixels
// with a sky gradient, a hill silhouette, a pale reflection, a cross of glazing bars and a sill.
void PaintWindow(cairo_t* cr, const Json& op, const std::string& where) {
    const Box b = BoxOf(op.at("rect"), where);
    const uint32_t sky = ColourOf(op, "sky", "#8fc6f0");
    const uint32_t frame = ColourOf(op, "frame", "#f2ead8");
    DropShadowRect(cr, b, 6, 0.3);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    SetColour(cr, frame);
    cairo_fill(cr);
    const Box glass{b.x + 10, b.y + 10, b.w - 20, b.h - 20};
    cairo_pattern_t* g = cairo_pattern_create_linear(0, glass.y, 0, glass.y + glass.h);
    // The sky darkens towards a deep blue at the top and pales towards white at the bottom.
    const uint32_t top = Mix(sky, 0x203060, 0.3), bottom = Mix(sky, 0xffffff, 0.5);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(top), Green(top), Blue(top));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(bottom), Green(bottom), Blue(bottom));
    cairo_rectangle(cr, glass.x, glass.y, glass.w, glass.h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Distant hills and a light reflection.
    cairo_move_to(cr, glass.x, glass.y + glass.h * 0.75);
    cairo_curve_to(cr, glass.x + glass.w * 0.3, glass.y + glass.h * 0.55, glass.x + glass.w * 0.6,
                   glass.y + glass.h * 0.9, glass.x + glass.w, glass.y + glass.h * 0.65);
    cairo_line_to(cr, glass.x + glass.w, glass.y + glass.h);
    cairo_line_to(cr, glass.x, glass.y + glass.h);
    cairo_close_path(cr);
    SetColour(cr, ColourOf(op, "hills", "#5d8a4a"));
    cairo_fill(cr);
    // The reflection is a pale quadrilateral across the top-left corner, from 15% and 35% of the
    // width along the top down to 50% and 25% of the height on the left side.
    cairo_move_to(cr, glass.x + glass.w * 0.15, glass.y);
    cairo_line_to(cr, glass.x + glass.w * 0.35, glass.y);
    cairo_line_to(cr, glass.x, glass.y + glass.h * 0.5);
    cairo_line_to(cr, glass.x, glass.y + glass.h * 0.25);
    cairo_close_path(cr);
    SetColour(cr, 0xffffff, 0.18);
    cairo_fill(cr);
    // Glazing bars.
    SetColour(cr, frame);
    // The bars are 8 pixels thick and centred on the glass in both directions. They are drawn in
    // the frame colour over the hills and the reflection.
    cairo_rectangle(cr, glass.x + glass.w / 2 - 4, glass.y, 8, glass.h);
    cairo_rectangle(cr, glass.x, glass.y + glass.h / 2 - 4, glass.w, 8);
    cairo_fill(cr);
    // The sill sticks out 8 pixels past each side and starts 4 pixels above the frame's bottom, so
    // it overlaps the frame.
    cairo_rectangle(cr, b.x - 8, b.y + b.h - 4, b.w + 16, 12);
    SetColour(cr, Mix(frame, 0x000000, 0.15));
    cairo_fill(cr);
}

// Draws one furniture op by "kind": "shelf", "table", "cabinet", "rug" or "frame". PaintBackground
// sends here every op that no other painter took, so an unknown kind reaches the error at the
// bottom. The Rng is used only through PaintWood's grain.
void PaintFurniture(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const std::string kind = op.at("kind").get<std::string>();
    const Box b = BoxOf(op.at("rect"), where);
    const uint32_t colour = ColourOf(op, "colour", "#7a4f2a");
    if (kind == "shelf") {
        DropShadowRect(cr, {b.x, b.y, b.w, b.h}, 8, 0.45);
        PaintWood(cr, b, colour, false, rng);
        cairo_rectangle(cr, b.x, b.y, b.w, 3);
        SetColour(cr, 0xffffff, 0.25);
        cairo_fill(cr);
        // Brackets.
        for (int x : {b.x + 14, b.x + b.w - 24}) {
            cairo_move_to(cr, x, b.y + b.h);
            cairo_line_to(cr, x + 10, b.y + b.h);
            cairo_line_to(cr, x + 10, b.y + b.h + 22);
            cairo_close_path(cr);
            SetColour(cr, Mix(colour, 0x000000, 0.35));
            cairo_fill(cr);
        }
    } else if (kind == "table" || kind == "cabinet") {
        // A table has an 18-pixel top over legs and an apron. A cabinet is one board the full
        // height, given vertical grain because kind != "table".
        const int top = kind == "table" ? 18 : b.h;
        DropShadowRect(cr, b, 10, 0.35);
        if (kind == "table") {
            // The legs and apron are drawn before the top, so the top board lies over their upper
            // ends; both are darker than the top.
            for (int x : {b.x + 12, b.x + b.w - 30}) {
                PaintWood(cr, {x, b.y + top, 18, b.h - top}, Mix(colour, 0x000000, 0.25), true,
                          rng);
            }
            PaintWood(cr, {b.x + 20, b.y + top, b.w - 40, 26}, Mix(colour, 0x000000, 0.15), false,
                      rng);
        }
        PaintWood(cr, {b.x, b.y, b.w, top}, colour, kind != "table", rng);
        if (kind == "cabinet") {
            // Doors with panels and knobs.
            const int doors = std::max(1, b.w / 110);
            const int dw = b.w / doors;
            for (int i = 0; i < doors; ++i) {
                cairo_rectangle(cr, b.x + i * dw + 10, b.y + 14, dw - 20, b.h - 28);
                SetColour(cr, 0x000000, 0.18);
                cairo_set_line_width(cr, 3);
                cairo_stroke(cr);
                cairo_arc(cr, b.x + i * dw + dw - 22, b.y + b.h / 2, 5, 0, 2 * M_PI);
                SetColour(cr, 0xd9b45a);
                cairo_fill(cr);
            }
        }
        cairo_rectangle(cr, b.x, b.y, b.w, 3);
        SetColour(cr, 0xffffff, 0.2);
        cairo_fill(cr);
    } else if (kind == "rug") {
        // The ellipse is a unit circle drawn under a translate and a scale. The path is kept past
        // cairo_restore, so the 6-pixel stroke below is drawn with the unscaled matrix and keeps
        // an even width.
        cairo_save(cr);
        cairo_translate(cr, b.x + b.w / 2.0, b.y + b.h / 2.0);
        cairo_scale(cr, b.w / 2.0, b.h / 2.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        SetColour(cr, colour);
        cairo_fill_preserve(cr);
        SetColour(cr, Mix(colour, 0xffffff, 0.3));
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
    } else if (kind == "frame") {
        DropShadowRect(cr, b, 6, 0.4);
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        // A picture frame has its own gilt default colour here instead of the furniture default
        // read above.
        SetColour(cr, ColourOf(op, "colour", "#b8893a"));
        cairo_fill(cr);
        const Box in{b.x + 10, b.y + 10, b.w - 20, b.h - 20};
        // The painted canvas is a diagonal gradient from "paint" to that colour mixed 60% towards
        // a warm yellow.
        cairo_pattern_t* g = cairo_pattern_create_linear(in.x, in.y, in.x + in.w, in.y + in.h);
        const uint32_t a = ColourOf(op, "paint", "#3d6b8a"), c = Mix(a, 0xf0d080, 0.6);
        cairo_pattern_add_color_stop_rgb(g, 0, Red(a), Green(a), Blue(a));
        cairo_pattern_add_color_stop_rgb(g, 1, Red(c), Green(c), Blue(c));
        cairo_rectangle(cr, in.x, in.y, in.w, in.h);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    } else {
        throw ContentError(where + ": unknown background kind \"" + kind + "\"");
    }
}

// Paints a light op over the whole canvas. A "vignette" darkens towards the edges: it is clear
// inside 0.35 * height and reaches full "strength" (default 0.55) at 0.7 * width, which is 210 and
// 560 pixels on 800 by 600. Any other kind is a point glow at "at" with radius "radius" (default
// 250), fading from "strength" (default 0.35) to nothing.
void PaintLight(cairo_t* cr, const Json& op, int width, int height) {
    if (op.at("kind") == "vignette") {
        cairo_pattern_t* g = cairo_pattern_create_radial(width / 2.0, height / 2.0, height * 0.35,
                                                         width / 2.0, height / 2.0, width * 0.7);
        cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, op.value("strength", 0.55));
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        return;
    }
    const Json& at = op.at("at");
    const double x = at[0].get<double>(), y = at[1].get<double>(), r = op.value("radius", 250.0);
    const uint32_t c = ColourOf(op, "colour", "#ffe0a0");
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(g, 0, Red(c), Green(c), Blue(c), op.value("strength", 0.35));
    cairo_pattern_add_color_stop_rgba(g, 1, Red(c), Green(c), Blue(c), 0);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Paints the recipe. An op {"kind": "layer"} switches to `upper`: what is
// painted after it lies over the level's ambient objects (clouds pass behind
// roofs and masts). Returns whether the recipe has such a split.
bool PaintBackground(Raster& back, Raster& upper, const Json& ops, const std::string& where,
                     Rng& rng) {
    // `canvas` changes together with the painter, so the width and height handed to each painter
    // belong to the raster being painted, and `p` always paints on `canvas`.
    Raster* canvas = &back;
    auto p = std::make_unique<Painter>(back);
    bool layered = false;
    for (size_t i = 0; i < ops.size(); ++i) {
        const Json& op = ops[i];
        // Each op gets a path such as "scene/background/3" for its error messages.
        const std::string at = where + "/" + std::to_string(i);
        const std::string kind = op.value("kind", "");
        if (kind == "layer") {
            if (layered) {
                throw ContentError(at + ": the background has one \"layer\" split at most");
            }
            layered = true;
            // The painter on `back` is released before the one on `upper` is made, so everything
            // after the split goes only to `upper`.
            p.reset();
            canvas = &upper;
            p = std::make_unique<Painter>(upper);
        } else if (kind == "wall") {
            PaintWall(*p, op, canvas->Width(), canvas->Height());
        } else if (kind == "floor") {
            PaintFloor(*p, op, canvas->Width(), canvas->Height(), rng);
        } else if (kind == "window") {
            PaintWindow(*p, op, at);
        } else if (kind == "light" || kind == "vignette") {
            PaintLight(*p, op, canvas->Width(), canvas->Height());
        } else if (PaintHouse(*p, op, canvas->Width(), canvas->Height(), at, rng)) {
        } else if (PaintHarbour(*p, op, canvas->Width(), canvas->Height(), at, rng)) {
        } else if (PaintOutdoor(*p, op, canvas->Width(), canvas->Height(), at, rng)) {
        } else {
            PaintFurniture(*p, op, at, rng);
        }
    }
    return layered;
}

// ---- placement ----

struct Placed {
    // The object's name as given in "find".
    std::string name;
    // The object with its shadow, when it has one, as cropped by CutShadowRim; this is the picture
    // that is saved and tested for visibility.
    Raster picture;
    // Where `picture` lies in the scene, shadow included.
    Box box;
    int side = 0; // longest side of the object without its shadow
    Raster bare;  // the object as drawn, without its shadow
};

// Loads `item`'s "asset" from the imported PNGs in `folder` and applies, in order, mirroring,
// scaling, turning and recolouring. The name may hold only lower-case letters, digits and '_', so
// it cannot point outside the folder. "size" sets the longest side before turning and replaces
// "scale". For example, a 200 by 100 import with size 300 loads "full/<asset>.png" when that file
// exists and scales the result to 300 by 150.
Raster LoadAsset(const std::filesystem::path& folder, const Json& item, const std::string& where) {
    const std::string asset = item.at("asset").get<std::string>();
    if (asset.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
        throw ContentError(where + ": asset name \"" + asset + "\" is not a plain name");
    }
    const auto path = folder / (asset + ".png");
    if (!std::filesystem::exists(path)) {
        throw ContentError(where + ": asset \"" + asset + "\" was not imported (no " +
                           path.string() + ")");
    }
    Raster picture = Raster::Load(path);
    double scale = item.value("scale", 1.0);
    if (item.contains("size")) {
        // Drawn larger than imported: from the larger copy when there is one.
        const double size = item["size"].get<double>();
        const auto full = folder / "full" / (asset + ".png");
        if (size > std::max(picture.Width(), picture.Height()) && std::filesystem::exists(full)) {
            picture = Raster::Load(full);
        }
        scale = size / std::max(picture.Width(), picture.Height());
    }
    if (item.value("mirror", false)) {
        picture = picture.Mirrored();
    }
    // Resampling is skipped when the scale is 1 to within 1e-6. Otherwise each side is rounded and
    // kept at least 1 pixel.
    if (std::abs(scale - 1.0) > 1e-6) {
        picture = picture.Scaled(std::max(1, int(std::lround(picture.Width() * scale))),
                                 std::max(1, int(std::lround(picture.Height() * scale))));
    }
    if (item.contains("turn")) {
        // Turned after sizing, so "size" stays the length of the thing itself.
        picture = picture.Rotated(item["turn"].get<double>());
    }
    // "recolour" must hold a "colour"; its "amount" defaults to 0.5.
    if (item.contains("recolour")) {
        picture = picture.Recoloured(ParseColour(item["recolour"].at("colour").get<std::string>()),
                                     item["recolour"].value("amount", 0.5));
    }
    return picture;
}

// The columns a random placement may use: [low, high).
struct Span {
    // The defaults are wide enough to leave every scene column free, so a default Span limits
    // nothing.
    int low = -1000000, high = 1000000;
};

// Where an item goes: fixed "at" [x, y], standing "on" a named surface
// ([x, y, width]: bottom on y, anywhere along the width; a fourth number lets
// it sink up to that many pixels into the surface), or anywhere in the area.
// Random places keep within `columns` where the surface or area allows.
Box PositionOf(const Json& item, const Raster& picture, const Box& area, Rng& rng,
               const Json& surfaces, Span columns = {}) {
    // A fixed "at" is the top-left corner, used as given; no area, surface or column limit applies
    // to it.
    if (item.contains("at")) {
        return {item["at"][0].get<int>(), item["at"][1].get<int>(), picture.Width(),
                picture.Height()};
    }
    // "on" names one surface or a list, and one name is drawn from the list, which takes an Rng
    // draw even for a single name. A surface is [x, y, width, sink, base], with sink and base
    // optional.
    if (item.contains("on")) {
        const Json list = item["on"].is_array() ? item["on"] : Json::array({item["on"]});
        const std::string name = list[size_t(rng.Int(0, int(list.size()) - 1))].get<std::string>();
        if (!surfaces.contains(name)) {
            throw ContentError("surface \"" + name + "\" is not listed in \"surfaces\"");
        }
        const Json& s = surfaces[name];
        const int y = s[1].get<int>();
        // The usable stretch is the surface clipped to `columns`; when it is narrower than the
        // picture, the range collapses to its left end. For example, surface [100, 400, 300] and
        // an 80 by 50 picture give x from 100 to 320 and y = 350, plus up to "sink" pixels lower.
        const int x = std::max(s[0].get<int>(), columns.low);
        const int right = std::min(s[0].get<int>() + s[2].get<int>(), columns.high);
        const int sink = s.size() > 3 ? rng.Int(0, s[3].get<int>()) : 0;
        return {rng.Int(x, std::max(x, right - picture.Width())), y - picture.Height() + sink,
                picture.Width(), picture.Height()};
    }
    // Area placement works the same way: the top-left is drawn so that the picture fits inside the
    // area, clipped to `columns` across. Where the area is too small, the picture sits at the
    // area's left or top edge.
    const int x = std::max(area.x, columns.low);
    const int right = std::min(area.x + area.w, columns.high);
    return {rng.Int(x, std::max(x, right - picture.Width())),
            rng.Int(area.y, std::max(area.y, area.y + area.h - picture.Height())), picture.Width(),
            picture.Height()};
}

// Sizing by depth. A level with a "depth" scale draws every item without
// "size" or "scale" at its real size (the size table's longest side in
// centimetres) for the line it stands on: its "base", else the base (fifth
// number) or line of the surface it stands on, else the bottom of its box.
struct Sizing {
    const Json* depth = nullptr; // the level's "depth" rows, or none
    const Json* sizes = nullptr; // the size table
    // The level's named surfaces, used to find an item's base line.
    const Json* surfaces = nullptr;

    // Sizing is automatic only when the level has a depth scale, the item sets neither "size" nor
    // "scale", and the size table lists its asset. Any other item keeps its own sizing.
    bool Automatic(const Json& item) const {
        return depth && !item.contains("size") && !item.contains("scale") &&
               sizes->contains(item.value("asset", ""));
    }
    // A copy of the item standing on one surface, chosen now when it names
    // several, so that its size can follow that surface's depth.
    Json OnOneSurface(const Json& item, Rng& rng) const {
        // Without depth, the item is returned as is and PositionOf picks the surface later; an
        // item with an empty list is also returned unchanged.
        if (!depth || !item.contains("on") || !item["on"].is_array() || item["on"].empty()) {
            return item;
        }
        Json one = item;
        one["on"] = item["on"][size_t(rng.Int(0, int(item["on"].size()) - 1))];
        return one;
    }
    // The base line known before placing the item, if any.
    std::optional<double> KnownBase(const Json& item, int height) const {
        // An explicit "base" wins. Next comes a single named surface's fifth number, or else its
        // line, and then a fixed place's top plus `height`. A random place in the area has no
        // known base, and neither has a surface list when depth is off.
        if (item.contains("base")) {
            return item["base"].get<double>();
        }
        if (item.contains("on") && item["on"].is_string()) {
            const std::string name = item["on"].get<std::string>();
            if (!surfaces->contains(name)) {
                throw ContentError("surface \"" + name + "\" is not listed in \"surfaces\"");
            }
            const Json& s = (*surfaces)[name];
            return s.size() > 4 ? s[4].get<double>() : s[1].get<double>();
        }
        if (item.contains("at")) {
            return item["at"][1].get<double>() + height;
        }
        return std::nullopt;
    }
    double BaseOf(const Json& item, const Box& box) const {
        // Falls back to the bottom of the placed box.
        return KnownBase(item, box.h).value_or(double(box.y + box.h));
    }
    // The item's picture at its size for the line `base`.
    Raster Load(const std::filesystem::path& folder, const Json& item, const std::string& where,
                double base) const {
        if (!Automatic(item)) {
            return LoadAsset(folder, item, where);
        }
        Json sized = item;
        // The real size times the depth scale at `base`, rounded and at least 1 pixel, becomes
        // "size", so LoadAsset scales the longest side to it.
        sized["size"] =
            std::max(1.0, std::round((*sizes)[item["asset"].get<std::string>()].get<double>() *
                                     DepthScale(*depth, base)));
        return LoadAsset(folder, sized, where);
    }
    // The longest side of the thing as drawn at the line `base`. A turned
    // picture's box is larger than the thing, so its side is the size it was
    // drawn at before turning.
    int Side(const Raster& picture, const Json& item, double base) const {
        // An explicit "size" is the longest side before turning, so it is the thing's own side.
        if (item.contains("turn") && item.contains("size")) {
            return int(std::lround(item["size"].get<double>()));
        }
        // For an automatic turned item, the size LoadAsset was given is recomputed from the table.
        if (item.contains("turn") && Automatic(item)) {
            return int(
                std::max(1.0, std::round((*sizes)[item["asset"].get<std::string>()].get<double>() *
                                         DepthScale(*depth, base))));
        }
        // Otherwise the unturned picture's box is the size of the thing.
        return std::max(picture.Width(), picture.Height());
    }
    // The picture before placing: at the known base, or for a fixed place
    // at the bottom of its own box, or at `fallback`.
    Raster LoadBeforePlacing(const std::filesystem::path& folder, const Json& item,
                             const std::string& where, double fallback) const {
        // For a fixed "at" item, KnownBase with height 0 gives only its top edge, so the first
        // load uses the wrong line. Each later round takes the base from the last picture's
        // height. For example, at y 300, a first picture 80 high moves the base to 380, and a
        // second one 90 high moves it to 390, for three rounds.
        Raster picture = Load(folder, item, where, KnownBase(item, 0).value_or(fallback));
        if (Automatic(item) && item.contains("at") && !item.contains("base")) {
            // The bottom moves with the size: settle it in a few rounds.
            for (int round = 0; round < 3; ++round) {
                picture = Load(folder, item, where, *KnownBase(item, picture.Height()));
            }
        }
        return picture;
    }
};

// Whether an item rests on something (and so gets a contact shadow): by
// default when it stands on a surface.
bool RestsOn(const Json& item) {
    // A "rests" key in the item overrides the default. Otherwise an item standing "on" a surface
    // rests and any other item does not.
    return item.value("rests", item.contains("on"));
}

// The middle of where an item may go: its fixed place, the middle of its
// surface or of the area.
Box LikelyPlace(const Json& item, const Raster& picture, const Box& area, const Json& surfaces) {
    // Used only to light and shadow an object before its real place is known. On a single listed
    // surface, the picture is centred with its bottom on the line: surface [100, 400, 300] and an
    // 80 by 60 picture give (210, 340). An unlisted surface or a surface list falls back to the
    // centre of the area.
    const int w = picture.Width(), h = picture.Height();
    if (item.contains("at")) {
        return {item["at"][0].get<int>(), item["at"][1].get<int>(), w, h};
    }
    if (item.contains("on") && item["on"].is_string() && surfaces.contains(item["on"])) {
        const Json& s = surfaces[item["on"].get<std::string>()];
        return {s[0].get<int>() + s[2].get<int>() / 2 - w / 2, s[1].get<int>() - h, w, h};
    }
    return {area.x + area.w / 2 - w / 2, area.y + area.h / 2 - h / 2, w, h};
}

// The share of an object that the front layer should cover where it is
// placed at random: "cover": [low, high], by default any.
struct CoverRange {
    // The covered share, from 0 to 1.
    double low = 0.0, high = 1.0;
};

// Accepts "cover" only as two numbers with 0 <= low <= high <= 1; a missing "cover" accepts any
// share.
CoverRange CoverOf(const Json& item, const std::string& where) {
    if (!item.contains("cover")) {
        return {};
    }
    const Json& c = item["cover"];
    if (!c.is_array() || c.size() != 2 || !c[0].is_number() || !c[1].is_number() ||
        c[0].get<double>() < 0 || c[1].get<double>() > 1 ||
        c[0].get<double>() > c[1].get<double>()) {
        throw ContentError(where + ": \"cover\" is [low, high] with 0 <= low <= high <= 1");
    }
    return {c[0].get<double>(), c[1].get<double>()};
}

// Pixels of `p` with alpha over 128 that nothing in `over` (alpha over 128)
// covers.
Visibility Measure(const Placed& p, const std::vector<const Placed*>& over, const Raster& front) {
    // Counts the pixels of `p`'s shadowed picture with alpha over 128 across its own box, and how
    // many of them neither `front` nor any picture in `over` hides at the same scene point. Faint
    // shadow pixels count neither way, but dense shadow pixels count as part of the object. The
    // result also carries the object's side.
    Visibility v{p.name, 0, 0, p.side};
    for (int y = 0; y < p.box.h; ++y) {
        for (int x = 0; x < p.box.w; ++x) {
            if (p.picture.AlphaAt(x, y) <= 128) {
                continue;
            }
            ++v.pixels;
            const int sx = p.box.x + x, sy = p.box.y + y;
            bool covered = front.AlphaAt(sx, sy) > 128;
            for (const Placed* o : over) {
                covered = covered || o->picture.AlphaAt(sx - o->box.x, sy - o->box.y) > 128;
            }
            v.visible += !covered;
        }
    }
    return v;
}

// An object to find with its shadow in its own picture, so that the shadow
// goes when the object is found. The faint rim of the shadow is cut away, so
// that the game's pixel hit test (any alpha) reaches only a few pixels past
// the object. `left` and `top` give where the object lies in `shadowed` and
// receive where it lies in the result.
Raster CutShadowRim(Raster shadowed, const Raster& picture, int& left, int& top) {
    // A pixel is cleared when its alpha is below 26 of 255 and `picture`, shifted by the pad, has
    // alpha 0 there, so the object's own faint edge is kept. Cleared pixels become 0, which is
    // transparent in cairo's premultiplied format. The rest is cropped to the bounding box of what
    // still has alpha.
    const int padX = left, padY = top;
    cairo_surface_t* surface = shadowed.Surface();
    // Writing the pixel data directly needs a flush before and mark_dirty after, as cairo requires
    // for image surfaces.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int minX = shadowed.Width(), minY = shadowed.Height(), maxX = -1, maxY = -1;
    for (int y = 0; y < shadowed.Height(); ++y) {
        // Rows are `stride` bytes apart, which may be more than 4 * width; each ARGB32 pixel keeps
        // its alpha in the top byte.
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < shadowed.Width(); ++x) {
            const uint32_t alpha = row[x] >> 24;
            if (alpha < 26 && picture.AlphaAt(x - padX, y - padY) == 0) {
                row[x] = 0;
                continue;
            }
            if (alpha > 0) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
    }
    cairo_surface_mark_dirty(surface);
    // When nothing is left, the raster is returned uncropped, and left and top keep the values
    // they came in with.
    if (maxX < 0) {
        return shadowed;
    }
    Raster out(maxX - minX + 1, maxY - minY + 1);
    Painter(out).Draw(shadowed, -minX, -minY);
    // For example, with the object 8 pixels in and the crop starting at x 3, the object lies 5
    // pixels in from the result's left edge.
    left = padX - minX;
    top = padY - minY;
    return out;
}

// The same with the plain shadow of levels without a light.
Raster WithOwnShadow(const Raster& picture, int& left, int& top) {
    // left and top start at the pad and come back adjusted for the crop.
    left = top = 8; // WithShadow(3, 4, 4, ...) pads by twice the blur
    return CutShadowRim(picture.WithShadow(3, 4, 4, 0.45), picture, left, top);
}

// "by mirror": the game draws everything but the objects to find a second
// time shifted by 400 pixels, and moves some objects to find by the same
// offset. The scene is painted in the source half; the side panel covers the
// first `panel` columns of the screen.
struct MirrorLayout {
    bool on = false;
    int source = 0; // left edge of the half the scene is painted in
    int offset = 0; // +400 ("_sDirection" "left") or -400
    Span columns;   // where an object to find may lie so both places show
};

// Reads "properties"; anything but "_sTypeFind" "by mirror" gives a layout with `on` false and
// columns that limit nothing. A mirror level must be 800 wide. With "_sDirection" "left", the
// scene is painted in x 0 to 400 and copied 400 to the right, and objects must lie in x panel to
// 400 (180 to 400 with BuildLevel's default panel). Any other direction paints 400 to 800, copies
// to the left and uses 580 to 800.
MirrorLayout MirrorOf(const Json& d, int width, int panel, const std::string& where) {
    const Json props = d.value("properties", Json::object());
    MirrorLayout m;
    if (props.value("_sTypeFind", "") != "by mirror") {
        return m;
    }
    constexpr int kHalf = 400;
    if (width != 2 * kHalf) {
        throw ContentError(where + ": a \"by mirror\" level must be 800 pixels wide");
    }
    if (panel < 0 || panel >= kHalf) {
        throw ContentError(where + ": the side panel must be narrower than half the screen");
    }
    m.on = true;
    const bool left = props.value("_sDirection", "") == "left";
    m.source = left ? 0 : kHalf;
    m.offset = left ? kHalf : -kHalf;
    m.columns = {m.source + panel, m.source + kHalf};
    return m;
}

// Copies the source half over the other half, as the game shows it.
void CopyHalf(Raster& picture, const MirrorLayout& m) {
    // `picture` is copied first, so the source pixels are read from a separate surface while the
    // other half is overwritten. The clip limits painting to the target half. The SOURCE operator
    // replaces pixels there instead of blending, so transparent areas of the upper and front
    // layers are copied too. For example, source 400 with offset -400 clips to x 0 to 400 and
    // shifts the copy left, so scene column 400 lands on 0.
    Raster original(picture.Width(), picture.Height());
    Painter(original).Draw(picture, 0, 0);
    Painter p(picture);
    cairo_rectangle(p, m.source + m.offset, 0, 400, picture.Height());
    cairo_clip(p);
    cairo_set_operator(p, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(p, original.Surface(), m.offset, 0);
    cairo_paint(p);
}

// ---- ambient objects ----

// A ripple texture that repeats seamlessly both ways: light crests on
// transparent ground, to be seen through the water mask over painted water.
Raster WaterTexture(Rng& rng) {
    // Draws 90 ripples at random spots. Each ripple is added to one path at nine offsets, one tile
    // apart in x and y, so a ripple crossing an edge continues on the opposite edge. The nine
    // copies share one stroke width and opacity.
    constexpr int kSize = 256;
    Raster t(kSize, kSize);
    Painter p(t);
    for (int i = 0; i < 90; ++i) {
        const double x = rng.Real(0, kSize), y = rng.Real(0, kSize);
        const double length = rng.Real(14, 46), lift = rng.Real(1.5, 4);
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const double ox = x + dx * kSize, oy = y + dy * kSize;
                cairo_move_to(p, ox, oy);
                cairo_curve_to(p, ox + length / 3, oy - lift, ox + length * 2 / 3, oy - lift,
                               ox + length, oy);
            }
        }
        cairo_set_line_width(p, rng.Real(1.2, 2.6));
        SetColour(p, 0xffffff, rng.Real(0.25, 0.6));
        cairo_stroke(p);
    }
    return t;
}

// The water mask: white, fading in from the top edge of the water.
Raster WaterMask(int width, int height, double alpha) {
    // Alpha is 0 at the top edge, 0.7 * alpha a quarter of the way down and `alpha` at the bottom.
    // With AmbientObject's default of 0.8, that is 0.56 at the quarter line.
    Raster m(width, height);
    Painter p(m);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.25, 1, 1, 1, alpha * 0.7);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, alpha);
    cairo_rectangle(p, 0, 0, width, height);
    cairo_set_source(p, g);
    cairo_fill(p);
    cairo_pattern_destroy(g);
    return m;
}

// Soft clouds on transparent sky that repeat seamlessly left to right.
Raster CloudStrip(int width, int height, int count, uint32_t colour, Rng& rng) {
    // Each of the `count` clouds is seven puffs scattered around a centre between 30% and 65% of
    // the height, sized 18% to 32% of it. Each puff is drawn three times, a strip width apart, so
    // a puff crossing the left or right edge reappears on the other side.
    Raster c(width, height);
    Painter p(c);
    for (int i = 0; i < count; ++i) {
        const double cx = rng.Real(0, width), cy = rng.Real(height * 0.3, height * 0.65);
        const double size = rng.Real(height * 0.18, height * 0.32);
        for (int puff = 0; puff < 7; ++puff) {
            const double px = cx + rng.Real(-2.2, 2.2) * size,
                         py = cy + rng.Real(-0.6, 0.25) * size;
            const double r = size * rng.Real(0.6, 1.0);
            for (int wrap = -1; wrap <= 1; ++wrap) {
                const double x = px + wrap * width;
                // The gradient's inner centre sits 0.2 r above the puff's centre, so the bright
                // core is high and the lower rim turns to the blue-grey shade.
                cairo_pattern_t* g = cairo_pattern_create_radial(x, py - r * 0.2, 0, x, py, r);
                const uint32_t shade = Mix(colour, 0x8090a8, 0.25);
                cairo_pattern_add_color_stop_rgba(g, 0, Red(colour), Green(colour), Blue(colour),
                                                  0.85);
                cairo_pattern_add_color_stop_rgba(g, 0.7, Red(shade), Green(shade), Blue(shade),
                                                  0.5);
                cairo_pattern_add_color_stop_rgba(g, 1, Red(shade), Green(shade), Blue(shade), 0);
                cairo_arc(p, x, py, r, 0, 2 * M_PI);
                cairo_set_source(p, g);
                cairo_fill(p);
                cairo_pattern_destroy(g);
            }
        }
    }
    return c;
}

// One entry of the level's "ambient" list as a scene object. Entries with a
// "kind" ("water", "clouds", "leaf") get their pictures painted or imported
// here; any other entry is a scene object written out as it is.
template <typename AddImageFn>
Json AmbientObject(const Json& item, size_t index, const std::string& scene,
                   const std::string& where, const std::filesystem::path& assetFolder,
                   const std::filesystem::path& outImages, Rng& rng, const AddImageFn& addImage) {
    // An entry without "kind" is returned unchanged, so any scene object can be listed here by
    // hand.
    if (!item.contains("kind")) {
        return item;
    }
    const std::string kind = item["kind"].get<std::string>();
    // Names are the kind plus the list index, such as "water2", and image keys put the scene name
    // in front, so each entry's files and keys differ.
    const std::string name = kind + std::to_string(index);
    // "speed" is an [x, y] velocity; anything but a two-element array gives 0 for both.
    auto speed = [&](size_t axis) {
        const Json s = item.value("speed", Json::array({0.0, 0.0}));
        return s.is_array() && s.size() == 2 ? s[axis].get<double>() : 0.0;
    };
    // A leaf is an imported picture with its top-left at "at", and it needs no "rect". It swings
    // around "pivot", which defaults to the same point. "corners" holds four flags in the order
    // top-left, top-right, bottom-right, bottom-left, and by default flags the two top corners.
    if (kind == "leaf") {
        const Raster picture = LoadAsset(assetFolder, item, where);
        const Json& at = item.at("at");
        picture.Save(outImages / (name + ".png"));
        addImage(scene + "_" + name, name);
        const Json pivot = item.value("pivot", at);
        const Json corners = item.value("corners", Json::array({1, 1, 0, 0}));
        if (!corners.is_array() || corners.size() != 4) {
            throw ContentError(where + ": \"corners\" lists four flags (TL, TR, BR, BL)");
        }
        return {{"name", name},
                {"type", "leaf"},
                {"rect", {at[0], at[1], picture.Width(), picture.Height()}},
                {"properties",
                 {{"_keyImg", scene + "_" + name},
                  {"_fCenterX", pivot[0]},
                  {"_fCenterY", pivot[1]},
                  {"_fAltitudeMax", item.value("swing", 0.3)},
                  {"_fVelMax", item.value("rate", 0.08)},
                  {"_fTimeOne", item.value("time", 3.0)},
                  {"_iLeft_up", corners[0]},
                  {"_iRight_up", corners[1]},
                  {"_iRight_down", corners[2]},
                  {"_iLeft_down", corners[3]}}}};
    }
    // Water and clouds need a "rect" with positive width and height.
    const Box box = BoxOf(item.at("rect"), where + "/rect");
    if (box.w <= 0 || box.h <= 0) {
        throw ContentError(where + ": an empty rectangle");
    }
    if (kind == "water") {
        WaterTexture(rng).Save(outImages / (name + "_texture.png"));
        WaterMask(box.w, box.h, item.value("alpha", 0.8)).Save(outImages / (name + "_mask.png"));
        addImage(scene + "_" + name + "_texture", name + "_texture");
        addImage(scene + "_" + name + "_mask", name + "_mask");
        // The texture tile is 256 pixels, so the default x span is how many tiles fit across: a
        // 512 by 256 rect gives [2, 2].
        const Json span = item.value("span", Json::array({box.w / 256.0, box.h / 128.0}));
        return {{"name", name},
                {"type", "water"},
                {"rect", {box.x, box.y, box.w, box.h}},
                {"properties",
                 {{"_keyImgMask", scene + "_" + name + "_mask"},
                  {"_keyImgTexture", scene + "_" + name + "_texture"},
                  {"_fXScale", span[0]},
                  {"_fYScale", span[1]},
                  {"_fXVel", speed(0)},
                  {"_fYVel", speed(1)}}}};
    }
    if (kind == "clouds") {
        // The cloud strip is painted at the rect's size, with five clouds by default, in "colour"
        // (default white).
        CloudStrip(box.w, box.h, item.value("count", 5),
                   ParseColour(item.value("colour", std::string("#ffffff"))), rng)
            .Save(outImages / (name + ".png"));
        addImage(scene + "_" + name, name);
        return {{"name", name},
                {"type", "cloud"},
                {"rect", {box.x, box.y, box.w, box.h}},
                {"properties",
                 {{"_keyImg", scene + "_" + name},
                  {"_sModeDraw", "NORMAL"},
                  {"_fXVel", speed(0)},
                  {"_fYVel", speed(1)}}}};
    }
    throw ContentError(where + ": unknown ambient kind \"" + kind + "\" (water, clouds or leaf)");
}

// The level's own panel content ("panel", see content/README.md): a card
// with the pictures or silhouettes of what counts (in "by type" the objects
// of the group to find, else every object to find) and the words above
// them, both drawn by the game over the side panel ("_iPanel").
template <typename AddImageFn>
void AddPanelContent(const Json& d, const std::vector<Placed>& placed,
                     const std::filesystem::path& outImages, Json& children, Json& texts,
                     const AddImageFn& addImage) {
    // Draws a card for the side panel from the placed objects' bare pictures, then adds its sprite
    // and, when the words are not empty, a text object. `placed` holds one object per "find" entry
    // in the same order, which the loop relies on when it reads find[i]. The card rect, by default
    // [5, 130, 170, 262], must lie within 800 by 600 and be at least 40 each way.
    const std::string scene = d.at("scene").get<std::string>();
    const std::string where = scene + "/panel";
    const Json& panel = d.at("panel");
    const Box rect = BoxOf(panel.value("rect", Json::array({5, 130, 170, 262})), where + "/rect");
    if (rect.w < 40 || rect.h < 40 || rect.x < 0 || rect.y < 0 || rect.x + rect.w > 800 ||
        rect.y + rect.h > 600) {
        throw ContentError(where + ": the card must lie on the screen, at least 40 x 40");
    }
    const Json properties = d.value("properties", Json::object());
    const bool byType = properties.value("_sTypeFind", "") == "by type";
    // "_iGroupToFind" may be a number or a string of digits, which is read with atoi; the default
    // group is 1.
    const Json groupValue = properties.value("_iGroupToFind", Json(1));
    const int group = groupValue.is_string() ? std::atoi(groupValue.get<std::string>().c_str())
                                             : groupValue.get<int>();
    const Json find = d.value("find", Json::array());
    std::vector<const Raster*> shown;
    int counted = 0;
    // In "by type", only objects whose find entry has that "group" (default 0) count. `counted`
    // includes all of them, while "count" only caps how many pictures go on the card.
    for (size_t i = 0; i < placed.size(); ++i) {
        if (byType && find[i].value("group", 0) != group) {
            continue;
        }
        ++counted;
        if (int(shown.size()) < panel.value("count", 1000)) {
            shown.push_back(&placed[i].bare);
        }
    }
    if (shown.empty()) {
        throw ContentError(where + ": no object to find to show");
    }
    std::string words = panel.value("text", "");
    // Only the first "{n}" is replaced, and it gets the number counted, not the number shown.
    if (const size_t n = words.find("{n}"); n != std::string::npos) {
        words.replace(n, 3, std::to_string(counted));
    }
    const std::string style = panel.value("show", "pictures");
    if (style != "pictures" && style != "silhouettes") {
        throw ContentError(where + ": \"show\" is \"pictures\" or \"silhouettes\"");
    }
    // With words, the card keeps its top 40 pixels for them. The text box sits 6 pixels down, 32
    // high and 4 in from each side.
    const int top = words.empty() ? 0 : 40;
    PanelCard(shown, rect.w, rect.h, top, style == "silhouettes").Save(outImages / "panel.png");
    addImage(scene + "_panel", "panel");
    children.push_back({{"name", "panel_card"},
                        {"type", "sprite"},
                        {"rect", {rect.x, rect.y, rect.w, rect.h}},
                        {"properties", {{"_keyImg", scene + "_panel"}, {"_iPanel", 1}}}});
    if (!words.empty()) {
        texts[scene + "_panel"] = words;
        children.push_back({{"name", "panel_words"},
                            {"type", "text"},
                            {"rect", {rect.x + 4, rect.y + 6, rect.w - 8, 32}},
                            {"properties",
                             {{"_keyText", scene + "_panel"},
                              {"_sFont", "FONT_GENERAL_BLACK"},
                              {"_iAlign", 0},
                              {"_colObj", "#3B2413"},
                              {"_iLineSpacing", -1},
                              {"_iPanel", 1}}}});
    }
}

// Returns the scene name unchanged; the image folder and the image paths both go through it, so
// they stay in step.
std::string Slug(const std::string& scene) {
    return scene;
}

// A bonus level: the background, then the cards or the tile picture. Card
// counts must be even and the faces within the eight card pictures; the
// 512-pixel tile grid must fit on the screen.
template <typename ImagePathFn>
void BuildBonus(const Json& d, const Raster& background, const std::filesystem::path& assetFolder,
                const std::filesystem::path& outImages, const std::filesystem::path& fragmentPath,
                Json& images, const Json& texts, const ImagePathFn& imagePath,
                const Json& reportRecord) {
    // Writes the pictures and fragment of a bonus level in place of a finding scene; `texts` is
    // written unchanged. A card game needs an even count up to 64 and 1 to 8 faces, and lays its
    // cards in a grid. A tile game needs 2, 4, 8 or 16 tiles per side and a 512-pixel picture
    // built from the scene's background, its own recipe or an asset.
    const std::string scene = d.at("scene").get<std::string>();
    const std::string where = scene + "/bonus";
    const Json& b = d.at("bonus");
    const std::string game = b.at("game").get<std::string>();
    const int width = background.Width(), height = background.Height();
    auto record = [&](const std::string& key, const std::string& file) {
        images.push_back({{"key", key},
                          {"path", imagePath(file)},
                          {"preload", "0"},
                          {"column", "1"},
                          {"row", "1"}});
    };
    background.Save(outImages / "bg.png");
    record(scene + "_bg", "bg");
    // Properties are [key, value] pairs: the game type goes first and the level's own "properties"
    // are appended last.
    Json properties = Json::array({{"_sTypeFind", game}});
    Json children = Json::array({{{"name", "bg"},
                                  {"type", "sprite"},
                                  {"rect", {0, 0, width, height}},
                                  {"properties", {{"_keyImg", scene + "_bg"}}}}});
    if (game == "card") {
        const int cards = b.at("cards").get<int>();
        const int faces = b.at("faces").get<int>();
        if (cards <= 0 || cards % 2 != 0 || cards > 64) {
            throw ContentError(where + ": " + std::to_string(cards) +
                               " cards; a card game needs an even number up to 64");
        }
        if (faces < 1 || faces > 8) {
            throw ContentError(where + ": " + std::to_string(faces) +
                               " faces; there are 8 card pictures (card1 .. card8)");
        }
        const int columns = b.value("columns", 4);
        const Json size = b.value("card", Json::array({90, 120}));
        const Json gap = b.value("gap", Json::array({35, 30}));
        const int cw = size[0].get<int>(), ch = size[1].get<int>();
        // The row count rounds up. For example, 16 cards in 4 columns of 90 by 120, with gaps of
        // 35 and 30, make a 465 by 570 grid, centred at (167, 15) on an 800 by 600 screen.
        const int rows = (cards + columns - 1) / columns;
        const int gridW = columns * cw + (columns - 1) * gap[0].get<int>();
        const int gridH = rows * ch + (rows - 1) * gap[1].get<int>();
        const Json origin = b.value("at", Json::array({(width - gridW) / 2, (height - gridH) / 2}));
        const int ox = origin[0].get<int>(), oy = origin[1].get<int>();
        if (ox < 0 || oy < 0 || ox + gridW > width || oy + gridH > height) {
            throw ContentError(where + ": the cards do not fit on the screen");
        }
        // Card i goes to column i % columns and row i / columns; each card is a group with only a
        // name and a rect.
        for (int i = 0; i < cards; ++i) {
            children.push_back({{"name", "card" + std::to_string(i)},
                                {"type", "group"},
                                {"rect",
                                 {ox + (i % columns) * (cw + gap[0].get<int>()),
                                  oy + (i / columns) * (ch + gap[1].get<int>()), cw, ch}}});
        }
        properties.push_back({"_iNumQuad", cards});
        properties.push_back({"_iNumType", faces});
    } else if (game == "translate" || game == "rotate") {
        const int tiles = b.at("tiles").get<int>();
        // Only tile counts that divide 512 evenly pass, which leaves 2, 4, 8 and 16.
        if (tiles < 2 || tiles > 16 || 512 % tiles != 0) {
            throw ContentError(where + ": " + std::to_string(tiles) +
                               " tiles per side; the 512-pixel picture must divide evenly");
        }
        // By default the square is centred, at (144, 44) on 800 by 600.
        const Json at = b.value("at", Json::array({(width - 512) / 2, (height - 512) / 2}));
        const int x = at[0].get<int>(), y = at[1].get<int>();
        if (x < 0 || y < 0 || x + 512 > width || y + 512 > height) {
            throw ContentError(where +
                               ": the 512-pixel tile picture does not fit on the screen at " +
                               std::to_string(x) + ", " + std::to_string(y));
        }
        // The picture: the scene's own background under the square, a
        // scene painted from its own recipe ("background", in 512 x 512
        // coordinates), and an asset filling the square over either.
        const Json source = b.value("picture", Json::object());
        Raster picture(512, 512);
        if (source.contains("background")) {
            Raster over(512, 512);
            // The puzzle's own recipe is painted with its own Rng seeded from the level seed plus
            // one. An upper layer from a split is flattened onto the picture.
            Rng rng(d.value("seed", 1u) + 1);
            const bool split = PaintBackground(picture, over, source["background"],
                                               where + "/picture/background", rng);
            if (split) {
                Painter(picture).Draw(over, 0, 0);
            }
        } else {
            // Otherwise the picture is the part of the level background under the square.
            Painter(picture).Draw(background, -x, -y);
        }
        {
            Painter p(picture);
            if (source.contains("asset")) {
                const Raster face = LoadAsset(assetFolder, source, where + "/picture");
                // The asset is fitted within 480 pixels by its limiting side, so 960 by 600
                // becomes 480 by 300. The shadow pads by twice its blur, 20 pixels, and the -20
                // takes that back so that the face itself is centred.
                const double scale = std::min(480.0 / face.Width(), 480.0 / face.Height());
                const Raster fitted = face.Scaled(std::max(1, int(face.Width() * scale)),
                                                  std::max(1, int(face.Height() * scale)));
                p.Draw(fitted.WithShadow(6, 8, 10, 0.5), (512 - fitted.Width()) / 2 - 20,
                       (512 - fitted.Height()) / 2 - 20);
            }
            // The 3-pixel gold border is stroked on the 1.5-pixel line, so it lies wholly inside
            // the 512 square.
            cairo_rectangle(p, 1.5, 1.5, 509, 509);
            SetColour(p, 0xd9b25c);
            cairo_set_line_width(p, 3);
            cairo_stroke(p);
        }
        picture.Save(outImages / "puzzle.png");
        record(scene + "_puzzle", "puzzle");
        children.push_back({{"name", "sprGame"},
                            {"type", "sprite"},
                            {"rect", {x, y, 512, 512}},
                            {"properties", {{"_keyImg", scene + "_puzzle"}}}});
        properties.push_back({"_iNumQuad", tiles});
    } else {
        throw ContentError(where + ": unknown bonus game \"" + game +
                           "\" (card, translate or rotate)");
    }
    const Json extra = d.value("properties", Json::object());
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        properties.push_back({it.key(), it.value()});
    }
    const Json root = {{"name", scene},
                       {"type", "group"},
                       {"rect", {0, 0, width, height}},
                       {"properties", properties},
                       {"children", children}};
    // The fragment is written with one-space indentation, and a stream left bad after writing
    // raises ContentError.
    std::filesystem::create_directories(fragmentPath.parent_path());
    std::ofstream out(fragmentPath);
    out << Json{{"scene", root}, {"images", images}, {"texts", texts}, {"report", reportRecord}}
               .dump(1)
        << '\n';
    if (!out) {
        throw ContentError("cannot write " + fragmentPath.string());
    }
}

} // namespace

LevelReport BuildLevel(const Json& d, const std::filesystem::path& assetFolder,
                       const std::filesystem::path& dataFolder,
                       const std::filesystem::path& fragmentPath, const Json& ruleData) {
    const std::string scene = d.at("scene").get<std::string>();
    // Scene names are 1 to 23 letters, digits or '_', since the name goes into folders, image keys
    // and text keys.
    if (scene.empty() || scene.size() > 23 ||
        scene.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
            std::string::npos) {
        throw ContentError("level \"" + scene +
                           "\": a scene name is 1 to 23 letters, digits or '_'");
    }
    const std::string where = scene;
    // A single generator serves the whole level, and every random draw below comes from it in
    // order. Reordering the steps or adding a draw changes every later placement for the same
    // seed.
    Rng rng(d.value("seed", 1u));
    const int width = d.contains("size") ? d["size"][0].get<int>() : 800;
    const int height = d.contains("size") ? d["size"][1].get<int>() : 600;
    // The default area leaves 20 pixels on three sides and 130 at the bottom, giving {20, 20, 760,
    // 450} on 800 by 600.
    const Box area = d.contains("area") ? BoxOf(d["area"], where + "/area")
                                        : Box{20, 20, width - 40, height - 150};
    const Json rules = d.value("rules", Json::object());
    // The rule defaults are: half of an object visible, 150 visible pixels, 14 pixels on the short
    // side, box overlap at most 15% of the smaller box, and shadows on.
    const double minVisible = rules.value("minVisible", 0.5);
    const int minPixels = rules.value("minPixels", 150);
    const int minSide = rules.value("minSide", 14);
    const double maxOverlap = rules.value("maxOverlap", 0.15);
    const bool shadows = rules.value("shadows", true);
    const Json surfaces = d.value("surfaces", Json::object());
    const Json depth = d.value("depth", Json());
    const Json sizes = ruleData.value("sizes", Json::object());
    // Sizing keeps pointers to these locals, which live until the function returns; a null "depth"
    // turns automatic sizing off.
    const Sizing sizing{depth.is_null() ? nullptr : &depth, &sizes, &surfaces};
    std::vector<DrawnThing> drawn;
    LevelReport report;
    report.scene = scene;
    report.chapter = ChapterOf(d);
    // The rule data's "warn" lists rule names per scene, and they are collected into
    // report.warnOnly.
    for (const Json& rule : ruleData.value("warn", Json::object()).value(scene, Json::array())) {
        report.warnOnly.insert(rule.get<std::string>());
    }
    // Places a prop or decoy: sized for its depth, on its surface or in the
    // area; one placed in the area is sized again for the line it landed on.
    auto placeScenery = [&](const Json& source, const std::string& at, Raster& picture) {
        // A surface list is first reduced to one surface, so that the size can follow that
        // surface's depth. The first load uses the known base or, for area placement, a line three
        // quarters of the way down the area.
        const Json item = sizing.OnOneSurface(source, rng);
        picture = sizing.LoadBeforePlacing(assetFolder, item, at, area.y + area.h * 0.75);
        Box box = PositionOf(item, picture, area, rng, surfaces);
        // Only an automatic item with no known base lands at random in the area. It is reloaded
        // for the bottom it landed on, keeping that bottom and its horizontal centre. For example,
        // a 100-wide box at x 300 with bottom 500, reloaded 120 wide, moves to x 290.
        if (sizing.Automatic(item) && !sizing.KnownBase(item, box.h)) {
            const int bottom = box.y + box.h, centre = box.x + box.w / 2;
            picture = sizing.Load(assetFolder, item, at, bottom);
            box = {centre - picture.Width() / 2, bottom - picture.Height(), picture.Width(),
                   picture.Height()};
        }
        const double base = sizing.BaseOf(item, box);
        // `drawn` records the item's path, asset, side and base line for CheckLevelRules.
        drawn.push_back({at, item.value("asset", ""), sizing.Side(picture, item, base), base});
        return box;
    };

    const std::string imgFolder = "data/img/" + Slug(scene);
    const std::filesystem::path outImages = dataFolder / imgFolder;
    std::filesystem::create_directories(outImages);
    auto imagePath = [&](const std::string& file) {
        // Paths in the image list use backslashes, while the files themselves are written through
        // std::filesystem.
        return "data\\img\\" + Slug(scene) + "\\" + file + ".png";
    };

    Json images = Json::array();
    Json texts = d.value("texts", Json::object());
    // Each call adds one image entry; columns and rows default to 1 and are written as strings.
    auto addImage = [&](const std::string& key, const std::string& file, int columns = 1,
                        int rows = 1) {
        images.push_back({{"key", key},
                          {"path", imagePath(file)},
                          {"preload", "0"},
                          {"column", std::to_string(columns)},
                          {"row", std::to_string(rows)}});
    };

    // Background: recipe, decoys and props behind the objects.
    Raster background(width, height), upper(width, height);
    // The recipe's random draws come before any prop is placed.
    const bool layered = PaintBackground(background, upper, d.value("background", Json::array()),
                                         where + "/background", rng);
    // Decoys and props belong to the upper layer when there is one.
    Raster& scenery = layered ? upper : background;
    Raster front(width, height);
    // The rules' "panel" (default 180) is the side panel's width, used by mirror levels.
    const MirrorLayout mirror = MirrorOf(d, width, rules.value("panel", 180), where);
    const SceneLight light = SceneLight::Of(d);
    // With a scene light, the picture is shaded for its box's centre, and WithSceneShadow reports
    // how far the object lies inside the shadowed picture so the drawing is shifted back by that
    // much.
    auto stamp = [&](Raster& target, const Raster& picture, Box box, bool shadow, bool rests) {
        Painter p(target);
        if (light.on) {
            const double cx = box.x + box.w / 2.0, cy = box.y + box.h / 2.0;
            const Raster shaded = Shaded(picture, light, cx, cy);
            if (shadow) {
                int left = 0, top = 0;
                const Raster s = WithSceneShadow(shaded, light, cx, cy, rests, left, top);
                p.Draw(s, box.x - left, box.y - top);
            } else {
                p.Draw(shaded, box.x, box.y);
            }
        } else if (shadow) {
            const Raster s = picture.WithShadow(4, 5, 6, 0.45);
            // WithShadow pads by twice the blur on each side.
            p.Draw(s, box.x - 12, box.y - 12);
        } else {
            p.Draw(picture, box.x, box.y);
        }
    };
    const Json props = d.value("props", Json::array());
    for (size_t i = 0; i < props.size(); ++i) {
        const std::string at = where + "/props/" + std::to_string(i);
        Raster picture;
        const Box box = placeScenery(props[i], at, picture);
        // A prop with "front" set goes into `front`, over the objects to find. Its "shadow"
        // overrides the level rule, and "rests" controls its contact shadow.
        stamp(props[i].value("front", false) ? front : scenery, picture, box,
              props[i].value("shadow", shadows), RestsOn(props[i]));
    }
    const Json decoys = d.value("decoys", Json::array());
    for (size_t i = 0; i < decoys.size(); ++i) {
        const std::string at = where + "/decoys/" + std::to_string(i);
        // "count" repeats the same entry, and each copy is placed with fresh draws. Decoys follow
        // the level's shadow rule with no per-entry switch.
        for (int n = decoys[i].value("count", 1); n > 0; --n) {
            Raster picture;
            const Box box = placeScenery(decoys[i], at, picture);
            stamp(decoys[i].value("front", false) ? front : scenery, picture, box, shadows,
                  RestsOn(decoys[i]));
            ++report.decoys;
        }
    }
    // Painted things in front of the objects to find (crate sides, basket
    // rims, nets), which tuck them partly away like the front props.
    if (d.contains("over")) {
        // Paint after a split would land in `unused`, but a split here is rejected.
        Raster unused(width, height);
        if (PaintBackground(front, unused, d["over"], where + "/over", rng)) {
            throw ContentError(where + "/over: a \"layer\" split belongs in \"background\"");
        }
    }
    if (mirror.on) {
        // Decoys and props are the same in both halves; only the objects to
        // find differ.
        CopyHalf(background, mirror);
        CopyHalf(upper, mirror);
        CopyHalf(front, mirror);
    }

    if (d.contains("bonus")) {
        // A bonus level has no separate top layer, so the upper layer is flattened onto the
        // background first.
        if (layered) {
            Painter(background).Draw(upper, 0, 0);
        }
        BuildBonus(d, background, assetFolder, outImages, fragmentPath, images, texts, imagePath,
                   ReportRecord(report, d));
        return report;
    }

    // Objects to find.
    const Json find = d.value("find", Json::array());
    std::vector<Placed> placed;
    std::set<std::string> names;
    for (size_t i = 0; i < find.size(); ++i) {
        // The surface is chosen before the name check, so this draw happens for every entry in
        // order.
        const Json item = sizing.OnOneSurface(find[i], rng);
        const std::string at = where + "/find/" + std::to_string(i);
        const std::string name = item.at("name").get<std::string>();
        // Names must be unique within the level and 1 to 23 lower-case letters, digits or '_',
        // because they name files and keys.
        if (name.empty() || name.size() > 23 || !names.insert(name).second ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            throw ContentError(at + ": object name \"" + name +
                               "\" must be unique, 1 to 23 lower-case letters, digits or '_'");
        }
        const Raster picture =
            sizing.LoadBeforePlacing(assetFolder, item, at, area.y + area.h * 0.75);
        // The size check uses the picture without its shadow.
        if (std::min(picture.Width(), picture.Height()) < minSide) {
            throw ContentError(at + " (" + name + "): " + std::to_string(picture.Width()) + " x " +
                               std::to_string(picture.Height()) +
                               " is too small to be found (at least " + std::to_string(minSide) +
                               " px each way)");
        }
        // The object is placed by its own picture; its box then grows by the
        // shadow it carries.
        int left = 0, top = 0;
        // `side` is the bare picture's longest side, turn included, and `bare` keeps a copy for
        // the panel card.
        Placed p{name, {}, {}, std::max(picture.Width(), picture.Height()), picture.Copy()};
        if (light.on) {
            // Lit and shadowed as at the middle of where it may go; one
            // light far enough away changes little across that.
            const Box guess = LikelyPlace(item, picture, area, surfaces);
            const double cx = guess.x + guess.w / 2.0, cy = guess.y + guess.h / 2.0;
            const Raster shaded = Shaded(picture, light, cx, cy);
            if (shadows && item.value("shadow", true)) {
                const Raster s = WithSceneShadow(shaded, light, cx, cy, RestsOn(item), left, top);
                // CutShadowRim crops the shadowed picture, and left and top come back as the
                // object's place within the cropped result.
                p.picture = CutShadowRim(s.Copy(), picture, left, top);
            } else {
                p.picture = shaded.Copy();
            }
        } else if (shadows && item.value("shadow", true)) {
            p.picture = WithOwnShadow(picture, left, top);
        } else {
            p.picture = picture.Copy();
        }
        // PositionOf places the bare picture. The box is then moved out by left and top and given
        // the shadowed picture's size, so the object stays where PositionOf put it.
        auto place = [&] {
            Box b = PositionOf(item, picture, area, rng, surfaces, mirror.columns);
            return Box{b.x - left, b.y - top, p.picture.Width(), p.picture.Height()};
        };
        const CoverRange cover = CoverOf(item, at);
        // A fixed place is tried once; a random place is tried up to 400 times, each try with new
        // draws.
        const int attempts = item.contains("at") ? 1 : 400;
        bool fits = false;
        for (int attempt = 0; attempt < attempts && !fits; ++attempt) {
            p.box = place();
            fits = true;
            for (const Placed& other : placed) {
                const int overlap = p.box.Overlap(other.box);
                // For example, a 100 by 100 box beside a 50 by 50 one may share at most 0.15 *
                // 2500 = 375 pixels with it under the default rule.
                fits = fits && overlap <= maxOverlap * std::min(p.box.w * p.box.h,
                                                                other.box.w * other.box.h);
            }
            // On a mirror level, the whole shadowed box must also stay within the columns.
            fits = fits && (!mirror.on || (p.box.x >= mirror.columns.low &&
                                           p.box.x + p.box.w <= mirror.columns.high));
            if (fits && !item.contains("at")) {
                // Only the front layer covers the object at this point, because later objects are
                // not placed yet. The try therefore asks for 10 points more visibility than
                // minVisible, leaving room for them. The "cover" range applies to the covered
                // share, which is 1 minus the ratio.
                const Visibility v = Measure(p, {}, front);
                const double covered = 1.0 - v.Ratio();
                fits = v.Ratio() >= minVisible + 0.1 && v.visible >= minPixels &&
                       covered >= cover.low && covered <= cover.high;
            }
        }
        // This check throws even for a fixed place, which the loop never rejects.
        if (mirror.on &&
            (p.box.x < mirror.columns.low || p.box.x + p.box.w > mirror.columns.high)) {
            throw ContentError(at + " (" + name + "): at x " + std::to_string(p.box.x) + " to " +
                               std::to_string(p.box.x + p.box.w) +
                               " it or its mirrored place would be hidden by the side panel or "
                               "cut by the mirror line; \"by mirror\" objects lie within x " +
                               std::to_string(mirror.columns.low) + " to " +
                               std::to_string(mirror.columns.high));
        }
        // A fixed place that overlaps too much is kept, though its visibility is still checked in
        // the pass after this loop.
        if (!fits && !item.contains("at")) {
            throw ContentError(at + " (" + name + "): no free place found in the area" +
                               (item.contains("cover") ? " with the cover asked for" : "") +
                               "; make the area larger or the objects smaller");
        }
        // The whole shadowed box must lie inside the scene.
        if (p.box.x < 0 || p.box.y < 0 || p.box.x + p.box.w > width || p.box.y + p.box.h > height) {
            throw ContentError(at + " (" + name + "): lies outside the " + std::to_string(width) +
                               " x " + std::to_string(height) + " scene");
        }
        // The base line is taken from the bare picture's box inside the shadowed one.
        const double base =
            sizing.BaseOf(item, {p.box.x + left, p.box.y + top, picture.Width(), picture.Height()});
        drawn.push_back({at, item.value("asset", ""), sizing.Side(picture, item, base), base});
        placed.push_back(std::move(p));
    }

    // Every object must stay findable: enough of it shows over everything
    // drawn after it (later objects and the front props).
    for (size_t i = 0; i < placed.size(); ++i) {
        // Objects later in "find" are drawn over earlier ones, so each object is tested against
        // all later objects and the front.
        std::vector<const Placed*> over;
        for (size_t j = i + 1; j < placed.size(); ++j) {
            over.push_back(&placed[j]);
        }
        const Visibility v = Measure(placed[i], over, front);
        if (v.Ratio() < minVisible || v.visible < minPixels) {
            // The share is printed as a whole percent, so 0.437 shows as "44%".
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.0f%%", v.Ratio() * 100);
            throw ContentError(where + "/find/" + std::to_string(i) + " (" + placed[i].name +
                               "): only " + std::to_string(v.visible) + " of " +
                               std::to_string(v.pixels) + " pixels (" + ratio +
                               ") can be seen; at least " + std::to_string(int(minVisible * 100)) +
                               "% and " + std::to_string(minPixels) + " pixels are needed");
        }
        report.objects.push_back(v);
    }
    // CheckLevelRules works from the `drawn` records. Any failure in the report ends the build
    // with its summary and each failure on its own line.
    CheckLevelRules(report, d, ruleData, drawn);
    if (const auto failures = report.Failures(); !failures.empty()) {
        std::string message = report.Summary() + "\nbroken rules:";
        for (const std::string& f : failures) {
            message += "\n  " + f;
        }
        throw ContentError(message);
    }

    // Pictures and the scene tree.
    background.Save(outImages / "bg.png");
    // Pictures are saved only after the checks above have passed.
    addImage(scene + "_bg", "bg");
    Json root = {{"name", scene}, {"type", "group"}, {"rect", {0, 0, width, height}}};
    Json properties = Json::array();
    // The level's properties are copied as [key, value] pairs in the object's iteration order.
    const Json levelProperties = d.value("properties", Json::object());
    for (auto it = levelProperties.begin(); it != levelProperties.end(); ++it) {
        properties.push_back({it.key(), it.value()});
    }
    root["properties"] = properties;
    Json children = Json::array();
    children.push_back({{"name", "bg"},
                        {"type", "sprite"},
                        {"rect", {0, 0, width, height}},
                        {"properties", {{"_keyImg", scene + "_bg"}}}});
    // Ambient objects are listed between bg and bgtop, so the upper layer lies over them as
    // described at PaintBackground.
    const Json ambient = d.value("ambient", Json::array());
    for (size_t i = 0; i < ambient.size(); ++i) {
        children.push_back(AmbientObject(ambient[i], i, scene,
                                         where + "/ambient/" + std::to_string(i), assetFolder,
                                         outImages, rng, addImage));
    }
    if (layered) {
        upper.Save(outImages / "bgtop.png");
        addImage(scene + "_bgtop", "bgtop");
        children.push_back({{"name", "bgtop"},
                            {"type", "sprite"},
                            {"rect", {0, 0, width, height}},
                            {"properties", {{"_keyImg", scene + "_bgtop"}}}});
    }
    // Findables are listed in "find" order, the same order the visibility pass assumed.
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        const Json& item = find[i];
        p.picture.Save(outImages / (p.name + ".png"));
        addImage(scene + "_" + p.name, p.name);
        const std::string textKey =
            scene + "_" + p.name; // per level: names may repeat with other texts
        // A text already in the level's "texts" under this key wins over the item's "text", which
        // itself falls back to the name.
        if (!texts.contains(textKey)) {
            texts[textKey] = item.value("text", p.name);
        }
        children.push_back({{"name", p.name},
                            {"type", "findable"},
                            {"rect", {p.box.x, p.box.y, p.box.w, p.box.h}},
                            {"properties",
                             {{"_keyImg", scene + "_" + p.name},
                              {"_keyText", textKey},
                              {"_iGroup", item.value("group", 0)},
                              {"_iVertex", 0}}}});
    }
    // The front picture is saved only when CountOpaque(0) finds pixels, so a level with nothing in
    // front gets no front sprite.
    if (front.CountOpaque(0) > 0) {
        front.Save(outImages / "front.png");
        addImage(scene + "_front", "front");
        children.push_back({{"name", "front"},
                            {"type", "sprite"},
                            {"rect", {0, 0, width, height}},
                            {"properties", {{"_keyImg", scene + "_front"}}}});
    }
    // The panel card and words come last in the list of children.
    if (d.contains("panel")) {
        AddPanelContent(d, placed, outImages, children, texts, addImage);
    }
    root["children"] = children;

    // The parent folder is created first, and a stream left bad after writing raises ContentError.
    std::filesystem::create_directories(fragmentPath.parent_path());
    std::ofstream out(fragmentPath);
    out << Json{{"scene", root},
                {"images", images},
                {"texts", texts},
                {"report", ReportRecord(report, d)}}
               .dump(1)
        << '\n';
    if (!out) {
        throw ContentError("cannot write " + fragmentPath.string());
    }
    return report;
}

} // namespace Tovo::Content
