/*
 * Paints outdoor and garden scene elements onto a cairo context from JSON ops. PaintOutdoor picks
 * a painter by the op's "kind", and each painter reads its own fields with defaults, then builds
 * cairo paths and fills or strokes them straight away. A few readers turn fields into rects,
 * points, colours and palettes, and throw ContentError prefixed with the caller's `where` when a
 * shape is malformed. Shared primitives (vertical gradients, soft radial dabs, leaves, ground
 * shadows and bark fills) are reused across painters, and most painters take their variation from
 * the Rng passed in. Drawing order inside each painter decides what covers what, and several
 * painters take a "light" side that flips their shading.
 */
#include "OutdoorArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tovo::Content {

namespace {

// An axis-aligned box in canvas units, with x, y at the corner cairo_rectangle starts from
// (top-left in cairo's downward y). Width and height are not checked, so zero or negative values
// pass straight through to the drawing code.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// Reads op[key] as exactly four numbers [x, y, width, height]. A missing key reads as a default
// Json, which is not an array, so an absent key and a wrong shape both throw ContentError naming
// `where` and the key.
Rect RectOf(const Json& op, const char* key, const std::string& where) {
    const Json& j = op.contains(key) ? op.at(key) : Json();
    if (!j.is_array() || j.size() != 4) {
        throw ContentError(where + ": \"" + key + "\" must be [x, y, width, height]");
    }
    return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>()};
}

// Reads op[key] as [x, y]. Arrays longer than two are accepted and their extra entries ignored,
// while missing keys, non-arrays and shorter arrays throw ContentError.
std::pair<double, double> PointOf(const Json& op, const char* key, const std::string& where) {
    const Json& j = op.contains(key) ? op.at(key) : Json();
    if (!j.is_array() || j.size() < 2) {
        throw ContentError(where + ": \"" + key + "\" must be [x, y]");
    }
    return {j[0].get<double>(), j[1].get<double>()};
}

// Looks up a colour string under `key` and hands it to ParseColour; `fallback` is used only when
// the key is absent, so a present but unusable value is left to ParseColour to deal with.
uint32_t Colour(const Json& op, const char* key, const char* fallback) {
    return ParseColour(op.value(key, std::string(fallback)));
}

// Builds a colour list from op["colours"] when present, reading each entry as a string. If that
// yields nothing (key missing or an empty list), the fallback list is parsed instead. Every caller
// in this file passes a non-empty fallback, so the result is never empty here and the `i % size()`
// indexing in the painters never divides by zero.
std::vector<uint32_t> Palette(const Json& op, std::initializer_list<const char*> fallback) {
    std::vector<uint32_t> colours;
    if (op.contains("colours")) {
        for (const Json& c : op["colours"]) {
            colours.push_back(ParseColour(c.get<std::string>()));
        }
    }
    if (colours.empty()) {
        for (const char* c : fallback) {
            colours.push_back(ParseColour(c));
        }
    }
    return colours;
}

// Fills rectangle r with a top-to-bottom blend from `top` at r.y to `bottom` at r.y + r.h; only
// the y extent matters for the pattern. The rectangle is appended to whatever path is already
// current, so a path built beforehand is filled together with it, which is how PaintAwning's
// stripe tongues get filled.
void VerticalGradient(cairo_t* cr, Rect r, uint32_t top, uint32_t bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(top), Green(top), Blue(top));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(bottom), Green(bottom), Blue(bottom));
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// A soft round blob: full colour in the middle fading out to the edge.
void SoftDab(cairo_t* cr, double x, double y, double radius, uint32_t c, double alpha) {
    // Alpha is `alpha` at the centre, 0.8·alpha at 55% of the radius, then falls to zero at the
    // edge; a radius of 40 stays at least 0.8·alpha within 22 units. The pattern is created and
    // set under the current transform, which lets GroundShadow squash the dab into an ellipse.
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, radius);
    cairo_pattern_add_color_stop_rgba(g, 0, Red(c), Green(c), Blue(c), alpha);
    cairo_pattern_add_color_stop_rgba(g, 0.55, Red(c), Green(c), Blue(c), alpha * 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, Red(c), Green(c), Blue(c), 0);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Adds an ellipse path of radii rx, ry around (x, y) without filling it. The unit circle is traced
// under a translate and scale, and the restore puts the transform back while the path keeps its
// shape, so a later stroke gets an even line width. As with cairo_arc, a current point left by the
// caller is joined to the ellipse by a line.
void Ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// A soft shadow on the ground under something standing at (x, y).
void GroundShadow(cairo_t* cr, double x, double y, double rx, double ry, double alpha) {
    // Scaling y by ry / rx before the black SoftDab turns its circle of radius rx into an ellipse
    // rx wide and ry tall; for example, rx 40 and ry 10 scale y by 0.25. The ratio needs rx ≠ 0.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, 1, ry / rx);
    SoftDab(cr, 0, 0, rx, 0x000000, alpha);
    cairo_restore(cr);
}

// A leaf outline with its tip at angle `angle` from the stalk at (x, y).
void LeafPath(cairo_t* cr, double x, double y, double length, double angle) {
    // Builds a closed leaf from the stalk point to a tip `length` away along `angle` (radians, as
    // cairo_rotate measures them) out of two mirrored Béziers. At mid-length each edge bulges
    // about 0.28·length from the midline, so length 10 gives a leaf about 5.5 wide. The path is
    // left unfilled for the caller.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0, 0);
    cairo_curve_to(cr, length * 0.25, -length * 0.42, length * 0.75, -length * 0.32, length, 0);
    cairo_curve_to(cr, length * 0.75, length * 0.32, length * 0.25, length * 0.42, 0, 0);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// Fills the leaf, strokes the same preserved outline in a darker semi-transparent shade, then
// draws a lighter midrib to 90% of the length. cos and sin of `angle` point the midrib the same
// way the rotation in LeafPath points the tip.
void PaintLeaf(cairo_t* cr, double x, double y, double length, double angle, uint32_t colour) {
    LeafPath(cr, x, y, length, angle);
    SetColour(cr, colour);
    cairo_fill_preserve(cr);
    SetColour(cr, Mix(colour, 0x000000, 0.35), 0.6);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + std::cos(angle) * length * 0.9, y + std::sin(angle) * length * 0.9);
    SetColour(cr, Mix(colour, 0xffffff, 0.35), 0.7);
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
}

// ---- sky and land ----

void PaintSky(cairo_t* cr, const Json& op, int width, int height, Rng& rng) {
    // `to` is the y where the sky gradient ends (default half the canvas height). Clouds are also
    // placed and sized relative to it, so it must be non-zero.
    const double to = op.value("to", height / 2.0);
    const uint32_t top = Colour(op, "colour", "#6fb0e8");
    const uint32_t horizon = Colour(op, "horizon", "#e6f2f4");
    VerticalGradient(cr, {0, 0, double(width), to}, top, horizon);
    // The sun is optional: a wide faint halo of radius 160 and a small bright core of 46. Both are
    // painted before the clouds, so the clouds pass in front of it.
    if (op.contains("sun")) {
        const auto [sx, sy] = PointOf(op, "sun", "sky");
        SoftDab(cr, sx, sy, 160, 0xfff4c8, 0.55);
        SoftDab(cr, sx, sy, 46, 0xfffbe8, 1.0);
    }
    const uint32_t tint = Colour(op, "cloud", "#ffffff");
    // "clouds" (default 5) sets the count. Each centre may sit up to 40 px beyond either side
    // edge, its height lies between 8% and 55% of `to`, and its size grows with cy by the factor
    // 0.6 + cy / to. A cloud at 0.5·to is therefore 1.1 times the base 30..60, and one at 0.1·to
    // is 0.7 times.
    for (int n = op.value("clouds", 5); n > 0; --n) {
        const double cx = rng.Real(-40, width + 40), cy = rng.Real(to * 0.08, to * 0.55);
        const double size = rng.Real(30, 60) * (0.6 + cy / to);
        const int puffs = rng.Int(6, 10);
        // Grey underside first, then the lit puffs over it.
        for (int i = 0; i < puffs; ++i) {
            // Underside puffs are pushed down by 0.35·size and mixed toward a grey-blue at low
            // alpha. The lit puffs that follow spread slightly less sideways and sit higher
            // (−0.6..0.2 of size), so the grey shows mainly along the bottom.
            const double px = cx + rng.Real(-2.2, 2.2) * size, py = cy + rng.Real(-0.2, 0.5) * size;
            SoftDab(cr, px, py + size * 0.35, size * rng.Real(0.7, 1.0), Mix(tint, 0x7080a0, 0.35),
                    0.35);
        }
        for (int i = 0; i < puffs; ++i) {
            const double px = cx + rng.Real(-2.0, 2.0) * size, py = cy + rng.Real(-0.6, 0.2) * size;
            SoftDab(cr, px, py, size * rng.Real(0.6, 1.0), tint, 0.8);
        }
    }
}

// Paints two bands of rolling hills across the full width. "at" is the base line of the back band
// and "height" the rise; the front band sits 0.45·rise lower. Each crest follows two summed sines
// with a random phase, giving y between base − rise and base − 0.1·rise. For example, at 300 with
// height 60 puts the back crest between 240 and 294.
void PaintHills(cairo_t* cr, const Json& op, int width, Rng& rng) {
    const double at = op.value("at", 300.0), rise = op.value("height", 60.0);
    const uint32_t colour = Colour(op, "colour", "#86a872");
    // Each band's shape runs down to "to" (default at + height + 200), so the band is solid below
    // its crest line.
    const double bottom = op.value("to", at + rise + 200);
    for (int layer = 0; layer < 2; ++layer) {
        const double base = at + layer * rise * 0.45;
        // The back band is mixed toward a pale blue to read as distant; the front band uses the
        // colour as given.
        const uint32_t c = layer == 0 ? Mix(colour, 0xc8dcec, 0.45) : colour;
        cairo_move_to(cr, 0, bottom);
        double phase = rng.Real(0, 6.28);
        // Crest points are placed every 8 px. When the width is not a multiple of 8, the last
        // stretch is a straight line down to (width, bottom).
        for (int x = 0; x <= width; x += 8) {
            const double y = base - rise * (0.55 + 0.3 * std::sin(x * 0.008 + phase) +
                                            0.15 * std::sin(x * 0.021 + phase * 2));
            cairo_line_to(cr, x, y);
        }
        cairo_line_to(cr, width, bottom);
        cairo_close_path(cr);
        SetColour(cr, c);
        cairo_fill(cr);
        // Far fields and rows of trees on the hills.
        for (int i = 0; i < 14; ++i) {
            // The 14 dark dabs per band fall in a strip from 0.2·rise above the base to 0.1·rise
            // below it. Where the crest dips lowest they can sit just above it.
            const double x = rng.Real(0, width), y = base - rise * 0.2 + rng.Real(0, rise * 0.3);
            SoftDab(cr, x, y, rng.Real(6, 14), Mix(c, 0x1a3018, 0.35), 0.7);
        }
    }
}

// Fills the band from "from" (default 60% of the height) to "to" (default the full height) with a
// gradient. It then scatters width/6 faint light or dark patches and strokes many short blades
// over them.
void PaintGrass(cairo_t* cr, const Json& op, int width, int height, Rng& rng) {
    const double from = op.value("from", height * 0.6);
    const double to = op.value("to", double(height));
    const uint32_t colour = Colour(op, "colour", "#5f9a3c");
    VerticalGradient(cr, {0, from, double(width), to - from}, Mix(colour, 0xd8e8a0, 0.25),
                     Mix(colour, 0x102008, 0.25));
    // Mottled patches, then blades that grow longer towards the viewer.
    for (int i = 0; i < width / 6; ++i) {
        const double x = rng.Real(0, width), y = rng.Real(from, to);
        SoftDab(cr, x, y, rng.Real(10, 40), rng.Int(0, 1) ? 0x000000 : 0xf0f0a0, 0.08);
    }
    // The round line cap is set on the context and not restored, so it stays in effect for
    // whatever is stroked afterwards.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Blade count scales with the band's area as width·(to − from)/40; a band 800 wide and 320
    // tall gets 6400 strokes.
    const int blades = int(width * (to - from) / 40);
    for (int i = 0; i < blades; ++i) {
        const double y = rng.Real(from + 2, to);
        // depth runs from 0 at the top of the band to 1 at the bottom, and max(1, …) keeps a
        // zero-height band from dividing by zero. Length is 3 + depth·12·(0.6..1.2), so blades
        // grow from 3 px at the back to about 17 px at the front, and line width from 0.8 to 2.
        const double depth = (y - from) / std::max(1.0, to - from);
        const double x = rng.Real(-5, width + 5), length = 3 + depth * 12 * rng.Real(0.6, 1.2);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + rng.Real(-0.4, 0.4) * length, y - length);
        const double shade = rng.Real(-0.3, 0.3);
        // The sign of `shade` picks a dark or a light tint and its size sets the mix amount, so
        // blades vary by up to 30% either way.
        SetColour(cr, Mix(colour, shade < 0 ? 0x0c1c06 : 0xe8f0a0, std::abs(shade)), 0.7);
        cairo_set_line_width(cr, 0.8 + depth * 1.2);
        cairo_stroke(cr);
    }
}

// Paints a hedge filling "rect" in layers: a ground shadow, a darker solid block over the lower
// 70%, a row of round bumps along the top, then a dense layer of leaves.
void PaintHedge(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#3f6f2f");
    GroundShadow(cr, r.x + r.w / 2, r.y + r.h, r.w / 2 + 10, 14, 0.35);
    // The body: a bumpy top edge of round bushes over a solid block.
    cairo_rectangle(cr, r.x, r.y + r.h * 0.3, r.w, r.h * 0.7);
    SetColour(cr, Mix(colour, 0x000000, 0.2));
    cairo_fill(cr);
    // Bump spacing is random between 14 and 26 px, so the number of bumps varies. Bump centres sit
    // 10..22 below r.y with radius 14..22, so bumps can rise above the rect's top edge.
    for (double x = r.x + 10; x < r.x + r.w - 5; x += rng.Real(14, 26)) {
        cairo_arc(cr, x, r.y + rng.Real(10, 22), rng.Real(14, 22), 0, 2 * M_PI);
        SetColour(cr, Mix(colour, 0x000000, 0.1));
        cairo_fill(cr);
    }
    cairo_save(cr);
    // The clip lets leaves spill 10 px past each side and 20 px above the rect, but not below its
    // bottom edge.
    cairo_rectangle(cr, r.x - 10, r.y - 20, r.w + 20, r.h + 20);
    cairo_clip(cr);
    // Leaf count is area/18, so 300×90 gives 1500 leaves. `light` falls from 1 at the top to 0 at
    // the bottom, is scaled by 0.5..1.3 and clamped, and chooses the blend between a dark and a
    // light tint of the colour.
    const int leaves = int(r.w * r.h / 18);
    for (int i = 0; i < leaves; ++i) {
        const double x = rng.Real(r.x, r.x + r.w), y = rng.Real(r.y, r.y + r.h);
        const double light = 1.0 - (y - r.y) / r.h; // lit from above
        const uint32_t c = Mix(Mix(colour, 0x0a1a06, 0.45), Mix(colour, 0xd8f0a0, 0.35),
                               std::clamp(light * rng.Real(0.5, 1.3), 0.0, 1.0));
        PaintLeaf(cr, x, y, rng.Real(5, 9), rng.Real(0, 2 * M_PI), c);
    }
    cairo_restore(cr);
}

// Paints a whole tree standing at "at" = [x, ground], scaled by "size" (default 200): shadow,
// tapering trunk, five branches, a dark inner crown, many lit leaves and optional fruit. With size
// 200 the trunk is 36 wide at the ground and 10.8 wide at the crown base, 150 above it.
void PaintTree(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const auto [x, ground] = PointOf(op, "at", where);
    const double size = op.value("size", 200.0);
    const uint32_t leaves = Colour(op, "colour", "#4f8a3a");
    const uint32_t bark = Colour(op, "trunk", "#6b4a30");
    GroundShadow(cr, x + size * 0.1, ground, size * 0.5, size * 0.08, 0.4);
    // Trunk and the main branches.
    const double trunkW = size * 0.09, crownY = ground - size * 0.75;
    cairo_move_to(cr, x - trunkW, ground);
    cairo_curve_to(cr, x - trunkW * 0.6, ground - size * 0.3, x - trunkW * 0.5, crownY + size * 0.2,
                   x - trunkW * 0.3, crownY);
    cairo_line_to(cr, x + trunkW * 0.3, crownY);
    cairo_curve_to(cr, x + trunkW * 0.5, crownY + size * 0.2, x + trunkW * 0.6, ground - size * 0.3,
                   x + trunkW, ground);
    cairo_close_path(cr);
    // The bark gradient runs across the trunk's width, lit on the left and dark on the right,
    // matching the crown's top-left lighting.
    cairo_pattern_t* g = cairo_pattern_create_linear(x - trunkW, 0, x + trunkW, 0);
    const uint32_t lit = Mix(bark, 0xffe0b0, 0.25), dark = Mix(bark, 0x000000, 0.4);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(lit), Green(lit), Blue(lit));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(dark), Green(dark), Blue(dark));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The five branches start 0.05..0.25·size below the crown base, each within ±1.1 rad of
    // straight up. They are stroked before the crown, so the leaves cover most of them.
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + rng.Real(-1.1, 1.1);
        const double y0 = crownY + size * rng.Real(0.05, 0.25);
        cairo_move_to(cr, x, y0);
        cairo_line_to(cr, x + std::cos(a) * size * 0.35, y0 + std::sin(a) * size * 0.3);
        SetColour(cr, Mix(bark, 0x000000, 0.2));
        cairo_set_line_width(cr, trunkW * 0.45);
        cairo_stroke(cr);
    }
    // The crown: clusters of leaves, dark inside and lit at the top left.
    const double cx = x, cy = crownY - size * 0.05, rx = size * 0.5, ry = size * 0.38;
    // The crown is an ellipse centred 0.05·size above the crown base, with radii 0.5·size and
    // 0.38·size. Taking the square root of a uniform draw for the distance spreads points evenly
    // over the area instead of bunching them at the centre. The 26 dark dabs stay within 70% of
    // the radii to give the crown a shaded core.
    for (int i = 0; i < 26; ++i) {
        const double a = rng.Real(0, 2 * M_PI), d = std::sqrt(rng.Real(0, 1));
        SoftDab(cr, cx + std::cos(a) * rx * d * 0.7, cy + std::sin(a) * ry * d * 0.7, size * 0.14,
                Mix(leaves, 0x0a1406, 0.4), 0.9);
    }
    // Leaf count grows with size squared; size 200 gives 1333 leaves. `light` is 0.5 minus 0.25
    // per unit of x offset and 0.35 per unit of y offset, clamped, so the top-left edge reaches 1
    // and the bottom-right reaches 0. A 0.6..1.4 jitter is then applied before clamping again.
    const int count = int(size * size / 30);
    for (int i = 0; i < count; ++i) {
        const double a = rng.Real(0, 2 * M_PI), d = std::sqrt(rng.Real(0, 1));
        const double lx = cx + std::cos(a) * rx * d, ly = cy + std::sin(a) * ry * d;
        const double light =
            std::clamp(0.5 - (lx - cx) / rx * 0.25 - (ly - cy) / ry * 0.35, 0.0, 1.0);
        PaintLeaf(cr, lx, ly, size * rng.Real(0.03, 0.05), rng.Real(0, 2 * M_PI),
                  Mix(Mix(leaves, 0x101806, 0.35), Mix(leaves, 0xfff0b0, 0.35),
                      std::clamp(light * rng.Real(0.6, 1.4), 0.0, 1.0)));
    }
    // Fruit appears only when "fruit" is present, and "fruits" (default 12) sets the count. The
    // distance draw tops out at sqrt(0.8) ≈ 0.89 of the radii, keeping fruit off the crown's rim.
    // "fruitSize" (default 0.05·size) is a diameter and is halved to get the radius.
    if (op.contains("fruit")) {
        const uint32_t fruit = Colour(op, "fruit", "#c0302a");
        for (int n = op.value("fruits", 12); n > 0; --n) {
            const double a = rng.Real(0, 2 * M_PI), d = std::sqrt(rng.Real(0, 0.8));
            const double fx = cx + std::cos(a) * rx * d, fy = cy + std::sin(a) * ry * d;
            const double fr = op.value("fruitSize", size * 0.05) / 2;
            cairo_arc(cr, fx, fy, fr, 0, 2 * M_PI);
            SetColour(cr, fruit);
            cairo_fill(cr);
            SoftDab(cr, fx - fr * 0.35, fy - fr * 0.35, fr * 0.5, 0xffffff, 0.6);
        }
    }
}

// Paints a picket fence across "rect": two dark rails at 30% and 72% of the height, then pickets
// every "step" (default 22) units. Each picket is 0.7·step wide, with an offset shadow and a
// left-to-right light gradient.
void PaintFence(cairo_t* cr, const Json& op, const std::string& where) {
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#efe8da");
    const double step = op.value("step", 22.0), picket = step * 0.7;
    // Rails behind the pickets.
    for (double ry : {r.y + r.h * 0.3, r.y + r.h * 0.72}) {
        cairo_rectangle(cr, r.x, ry, r.w, 8);
        SetColour(cr, Mix(colour, 0x000000, 0.3));
        cairo_fill(cr);
    }
    // Only whole pickets are drawn; the 0.5 slack lets through a picket that ends right at the
    // edge despite rounding. For width 200, step 22 and picket 15.4, x runs 0, 22, …, 176, giving
    // nine pickets with the last ending at 191.4.
    for (double x = r.x; x + picket <= r.x + r.w + 0.5; x += step) {
        // Shadow to the lower right, then the picket with a pointed top.
        cairo_rectangle(cr, x + 4, r.y + 10, picket, r.h - 6);
        SetColour(cr, 0x000000, 0.18);
        cairo_fill(cr);
        // The picket's shoulders sit 0.6·picket below r.y, and its tip is centred at r.y.
        cairo_move_to(cr, x, r.y + picket * 0.6);
        cairo_line_to(cr, x + picket / 2, r.y);
        cairo_line_to(cr, x + picket, r.y + picket * 0.6);
        cairo_line_to(cr, x + picket, r.y + r.h);
        cairo_line_to(cr, x, r.y + r.h);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(x, 0, x + picket, 0);
        const uint32_t lit = Mix(colour, 0xffffff, 0.3), dark = Mix(colour, 0x000000, 0.18);
        cairo_pattern_add_color_stop_rgb(g, 0, Red(lit), Green(lit), Blue(lit));
        cairo_pattern_add_color_stop_rgb(g, 1, Red(dark), Green(dark), Blue(dark));
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

// A path of flagstones narrowing from the viewer (near) to the distance (far).
void PaintPath(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    // "near" and "far" must each be [centre x, y, width]; any other shape throws before anything
    // is drawn.
    const Json near = op.value("near", Json()), far = op.value("far", Json());
    if (!near.is_array() || near.size() != 3 || !far.is_array() || far.size() != 3) {
        throw ContentError(where + ": \"near\" and \"far\" must be [centre x, y, width]");
    }
    const double nx = near[0].get<double>(), ny = near[1].get<double>(), nw = near[2].get<double>();
    const double fx = far[0].get<double>(), fy = far[1].get<double>(), fw = far[2].get<double>();
    const uint32_t colour = Colour(op, "colour", "#b8a890");
    // The whole trapezoid is filled dark first, and this colour shows through the gaps between the
    // stones.
    cairo_move_to(cr, nx - nw / 2, ny);
    cairo_line_to(cr, fx - fw / 2, fy);
    cairo_line_to(cr, fx + fw / 2, fy);
    cairo_line_to(cr, nx + nw / 2, ny);
    cairo_close_path(cr);
    SetColour(cr, Mix(colour, 0x403020, 0.55));
    cairo_fill(cr);
    // Rows of stones, shorter with distance.
    double t = 0;
    // t walks from 0 at the near edge toward 1 at the far edge. At each t the row's bottom y,
    // width and centre are interpolated, and the row extends rowH upward from y; rowH falls from
    // 38 at the near edge to 8 at the far one.
    while (t < 1) {
        const double y = ny + (fy - ny) * t, w = nw + (fw - nw) * t, cx = nx + (fx - nx) * t;
        const double rowH = 8 + 30 * (1 - t);
        const double y2 = y - rowH;
        // The Int(2, 3) draw sets how many equal stones split the row. The gap shrinks from 5 to 2
        // with distance, and the corner radius is capped at 6 and at a third of the row height.
        const int stones = rng.Int(2, 3);
        double left = cx - w / 2;
        for (int s = 0; s < stones; ++s) {
            const double sw = w / stones;
            const double gap = 2 + 3 * (1 - t);
            const uint32_t c = Mix(colour, rng.Int(0, 1) ? 0xffffff : 0x403830, rng.Real(0, 0.2));
            const double x0 = left + gap, x1 = left + sw - gap;
            const double r = std::min(6.0, rowH / 3);
            // new_sub_path stops the first arc from being joined by a line to the previous stone.
            // The four quarter arcs run clockwise from the top-right corner, making a rounded
            // rectangle between y2 + gap and y − gap.
            cairo_new_sub_path(cr);
            cairo_arc(cr, x1 - r, y2 + gap + r, r, -M_PI / 2, 0);
            cairo_arc(cr, x1 - r, y - gap - r, r, 0, M_PI / 2);
            cairo_arc(cr, x0 + r, y - gap - r, r, M_PI / 2, M_PI);
            cairo_arc(cr, x0 + r, y2 + gap + r, r, M_PI, 1.5 * M_PI);
            cairo_close_path(cr);
            SetColour(cr, c);
            cairo_fill_preserve(cr);
            SetColour(cr, 0x000000, 0.2);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            // A thin light strip runs along each stone's top edge.
            cairo_rectangle(cr, x0 + 2, y2 + gap + 1, x1 - x0 - 4, 2);
            SetColour(cr, 0xffffff, 0.25);
            cairo_fill(cr);
            left += sw;
        }
        // The step in t is the row height as a fraction of the path's vertical span, so each row
        // begins exactly at the previous row's top. With ny 700 and fy 400, the first row of 38
        // advances t by about 0.127. If ny − fy is below 1, the span clamps to 1 and the first
        // step ends the loop after one row.
        t += rowH / std::max(1.0, ny - fy);
    }
}

// ---- buildings ----

void PaintPlanks(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    // Paints a wall of boards filling "rect" (kind "shedwall"). By default the boards stand
    // upright side by side along the width; "across": true lays them horizontally, stacked down
    // the height. "board" (default 30) is each board's width, and the last board is trimmed to
    // fit: a width of 100 gives boards of 30, 30, 30 and 10.
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#8a6a48");
    const double board = op.value("board", 30.0);
    const bool across = op.value("across", false);
    const double length = across ? r.h : r.w;
    for (double p = 0; p < length; p += board) {
        const double size = std::min(board, length - p);
        const Rect b = across ? Rect{r.x, r.y + p, r.w, size} : Rect{r.x + p, r.y, size, r.h};
        // Each board gets its own random lightening or darkening of up to 12%.
        const uint32_t c = Mix(colour, rng.Int(0, 1) ? 0xffffff : 0x000000, rng.Real(0, 0.12));
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        SetColour(cr, c);
        cairo_fill(cr);
        // Grain along the board, a knot or two, the dark gap and the nails.
        for (int i = 0; i < int(size / 3); ++i) {
            // One grain line per 3 units of board width, 1.2 thick and running the board's full
            // length. Each is faintly darker or lighter, at up to 9% alpha.
            const double shade = rng.Real(-0.15, 0.15);
            SetColour(cr, shade < 0 ? 0x000000 : 0xffffff, std::abs(shade) * 0.6);
            if (across) {
                cairo_rectangle(cr, b.x, b.y + i * 3 + rng.Real(0, 2), b.w, 1.2);
            } else {
                cairo_rectangle(cr, b.x + i * 3 + rng.Real(0, 2), b.y, 1.2, b.h);
            }
            cairo_fill(cr);
        }
        // The Int(0, 2) draw sets the knot count. Knots are centred across the board at random
        // points along it, as ellipses stretched along the grain (7 by 3.5).
        for (int k = rng.Int(0, 2); k > 0; --k) {
            const double kx = across ? rng.Real(b.x, b.x + b.w) : b.x + size / 2;
            const double ky = across ? b.y + size / 2 : rng.Real(b.y, b.y + b.h);
            Ellipse(cr, kx, ky, across ? 7 : 3.5, across ? 3.5 : 7);
            SetColour(cr, Mix(c, 0x000000, 0.45), 0.7);
            cairo_fill(cr);
        }
        // A 2-unit dark line at each board's far edge marks the joint with the next board.
        if (across) {
            cairo_rectangle(cr, b.x, b.y + size - 2, b.w, 2);
        } else {
            cairo_rectangle(cr, b.x + size - 2, b.y, 2, b.h);
        }
        SetColour(cr, 0x000000, 0.45);
        cairo_fill(cr);
    }
    // Cross battens.
    if (!across && op.value("battens", true)) {
        for (double y : {r.y + r.h * 0.18, r.y + r.h * 0.7}) {
            cairo_rectangle(cr, r.x, y + 5, r.w, 16);
            SetColour(cr, 0x000000, 0.25);
            cairo_fill(cr);
            cairo_rectangle(cr, r.x, y, r.w, 16);
            SetColour(cr, Mix(colour, 0x000000, 0.12));
            cairo_fill(cr);
            cairo_rectangle(cr, r.x, y, r.w, 2);
            SetColour(cr, 0xffffff, 0.2);
            cairo_fill(cr);
        }
    }
}

// Paints a tiled floor in perspective from "from" (default 60% of the height) down to the bottom
// edge. Column lines converge on a vanishing point at x = "vanish" (default mid-width), "depth"
// (default 400) above `from`.
void PaintTiles(cairo_t* cr, const Json& op, int width, int height, Rng& rng) {
    const double from = op.value("from", height * 0.6);
    const uint32_t colour = Colour(op, "colour", "#c49a72");
    const double vx = op.value("vanish", width / 2.0), vy = from - op.value("depth", 400.0);
    VerticalGradient(cr, {0, from, double(width), height - from}, Mix(colour, 0xfff0d8, 0.15),
                     Mix(colour, 0x000000, 0.2));
    // Rows grow towards the viewer; each tile is shaded a little differently.
    std::vector<double> rows{from};
    // Row boundaries start at `from` and grow by a factor of 1.28 toward the viewer until one
    // passes the bottom edge. With from 480 and height 600 they fall at 480, 490, 502.8, 519.2,
    // 540.2, 567.0 and 601.4, giving six bands, the last of which runs past the bottom.
    for (double h = 10; rows.back() < height; h *= 1.28) {
        rows.push_back(rows.back() + h);
    }
    // Columns run from −columns to 2·columns − 1, giving three times "columns" (default 14) tiles
    // per row, so the converging lines still reach past both side edges. xAt maps a column index
    // to its line: at y = height the line is at col·width/columns, and toward vy it slides
    // linearly to vx.
    const double columns = op.value("columns", 14.0);
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        for (int c = -int(columns); c < 2 * int(columns); ++c) {
            auto xAt = [&](double col, double y) {
                const double bottomX = col * width / columns;
                return vx + (bottomX - vx) * (y - vy) / (height - vy);
            };
            const double y0 = rows[i], y1 = rows[i + 1];
            cairo_move_to(cr, xAt(c, y0), y0);
            cairo_line_to(cr, xAt(c + 1, y0), y0);
            cairo_line_to(cr, xAt(c + 1, y1), y1);
            cairo_line_to(cr, xAt(c, y1), y1);
            cairo_close_path(cr);
            // The checker pattern alternates on c + i. For negative columns `%` can yield −1,
            // which is non-zero and so takes the same branch as 1. Each tile is tinted by only
            // 2–8% alpha, and the grout line thickens by 1 unit per 120 below `from`.
            SetColour(cr, (c + int(i)) % 2 ? 0x000000 : 0xffffff, rng.Real(0.02, 0.08));
            cairo_fill_preserve(cr);
            SetColour(cr, 0x3a2a1a, 0.35);
            cairo_set_line_width(cr, 0.6 + (y0 - from) / 120);
            cairo_stroke(cr);
        }
    }
}

// Paints a cottage in "rect": the top 42% is roof and the rest is wall. Because the chimney is
// drawn first, the roof triangle covers its lower part. The door, windows and roses are drawn over
// the wall gradient.
void PaintHouse(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, "rect", where);
    const uint32_t wall = Colour(op, "wall", "#eadcc0");
    const uint32_t roof = Colour(op, "roof", "#9a4632");
    const uint32_t trim = Colour(op, "trim", "#4a6d5a");
    const double roofH = r.h * 0.42, body = r.y + roofH;
    GroundShadow(cr, r.x + r.w / 2 + 10, r.y + r.h, r.w * 0.62, 18, 0.45);
    // Chimney, walls with a lit and a shaded side, roof with its tiles.
    cairo_rectangle(cr, r.x + r.w * 0.68, r.y + roofH * 0.05, r.w * 0.08, roofH * 0.7);
    SetColour(cr, 0x8a4a3a);
    cairo_fill(cr);
    VerticalGradient(cr, {r.x, body, r.w, r.h - roofH}, Mix(wall, 0xfff4d8, 0.2),
                     Mix(wall, 0x604830, 0.25));
    // The right 30% of the wall is darkened to show a side in shade.
    cairo_rectangle(cr, r.x + r.w * 0.7, body, r.w * 0.3, r.h - roofH);
    SetColour(cr, 0x000000, 0.12);
    cairo_fill(cr);
    // The roof triangle overhangs 6% of the width on each side, and its base sits 4 below the top
    // of the wall.
    cairo_move_to(cr, r.x - r.w * 0.06, body + 4);
    cairo_line_to(cr, r.x + r.w * 0.5, r.y);
    cairo_line_to(cr, r.x + r.w * 1.06, body + 4);
    cairo_close_path(cr);
    SetColour(cr, roof);
    cairo_fill_preserve(cr);
    // fill_preserve kept the triangle so it can become the clip; cairo_clip then clears the path
    // before the tiles are drawn.
    cairo_save(cr);
    cairo_clip(cr);
    // Tile rows are 9 units apart, drawn as lower half-discs of radius 6 every 12 units across. A
    // row starts 6 further right unless int(y) is a multiple of 18, so the stagger between rows
    // depends on where r.y falls.
    for (double y = r.y; y < body + 4; y += 9) {
        for (double x = r.x - r.w * 0.1 + (int(y) % 18 ? 6 : 0); x < r.x + r.w * 1.1; x += 12) {
            cairo_arc(cr, x, y + 9, 6, 0, M_PI);
            SetColour(cr, Mix(roof, rng.Int(0, 1) ? 0x000000 : 0xffc080, rng.Real(0.05, 0.25)));
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
    // Door and windows with shutters, warm light behind the glass.
    const double doorW = r.w * 0.14, doorH = (r.h - roofH) * 0.55;
    // The door is 14% of the width and 55% of the wall height, standing on the rect's bottom at
    // 43% across. Its knob sits at 80% of the door's width, halfway up.
    cairo_rectangle(cr, r.x + r.w * 0.43, r.y + r.h - doorH, doorW, doorH);
    SetColour(cr, trim);
    cairo_fill(cr);
    cairo_arc(cr, r.x + r.w * 0.43 + doorW * 0.8, r.y + r.h - doorH / 2, 2.5, 0, 2 * M_PI);
    SetColour(cr, 0xd9b45a);
    cairo_fill(cr);
    // Four window slots sit in two columns (12% and 72% across) and two rows (12% and 55% down the
    // wall). Each window is 13% of the width wide and 30% of the wall tall.
    const double winW = r.w * 0.13, winH = (r.h - roofH) * 0.3;
    for (double wx : {r.x + r.w * 0.12, r.x + r.w * 0.72}) {
        for (double wy : {body + (r.h - roofH) * 0.12, body + (r.h - roofH) * 0.55}) {
            // "porch": true leaves out the lower window of the right column. The test picks the
            // second row and the right column by comparing against the wall's and the rect's
            // midpoints.
            if (wy > body + (r.h - roofH) * 0.5 && wx > r.x + r.w * 0.5 &&
                op.value("porch", false)) {
                continue;
            }
            // The shutters are each 0.4·winW wide, one just left of the glass and one just right
            // of it, and are filled together.
            cairo_rectangle(cr, wx - winW * 0.45, wy, winW * 0.4, winH);
            cairo_rectangle(cr, wx + winW * 1.05, wy, winW * 0.4, winH);
            SetColour(cr, trim);
            cairo_fill(cr);
            VerticalGradient(cr, {wx, wy, winW, winH}, 0x7aa0c0, 0xf6d890);
            // The cross bars and the sill are filled together in one light colour.
            cairo_rectangle(cr, wx + winW / 2 - 1, wy, 2, winH);
            cairo_rectangle(cr, wx, wy + winH / 2 - 1, winW, 2);
            cairo_rectangle(cr, wx - 3, wy + winH, winW + 6, 4);
            SetColour(cr, 0xf4efe4);
            cairo_fill(cr);
        }
    }
    // Climbing roses by the door.
    for (int i = 0; i < 60; ++i) {
        // Sixty leaves climb from the ground to 1.3 door heights up, 4 to 22 units left of the
        // door. Above the door's top they are shifted 30 right, so the climber crosses over the
        // doorway. Every fifth leaf gets a rose, twelve in all.
        const double y = r.y + r.h - rng.Real(0, doorH * 1.3);
        const double x = r.x + r.w * 0.43 - rng.Real(4, 22) + (y < r.y + r.h - doorH ? 30 : 0);
        PaintLeaf(cr, x, y, rng.Real(5, 8), rng.Real(0, 6.28),
                  Mix(0x3f6f2f, 0x000000, rng.Real(0, 0.3)));
        if (i % 5 == 0) {
            cairo_arc(cr, x, y, 2.6, 0, 2 * M_PI);
            SetColour(cr, 0xd04a5a);
            cairo_fill(cr);
        }
    }
}

// ---- decorations ----

// A sagging string from `from` to `to`; calls `hang(x, y, i)` at `count`
// points along it.
template <typename Fn>
void AlongString(cairo_t* cr, const Json& op, const std::string& where, int count, Fn hang) {
    // Reads "from", "to" and "sag" (default 30). The string is a straight line plus the parabola
    // 4·sag·t·(1−t), which is 0 at both ends and exactly sag at the middle; with sag 30 the string
    // hangs 22.5 lower a quarter of the way along.
    const auto [x0, y0] = PointOf(op, "from", where);
    const auto [x1, y1] = PointOf(op, "to", where);
    const double sag = op.value("sag", 30.0);
    auto at = [&](double t) {
        const double x = x0 + (x1 - x0) * t;
        const double y = y0 + (y1 - y0) * t + 4 * sag * t * (1 - t);
        return std::pair{x, y};
    };
    // The string is stroked as 40 straight segments before any item is hung, so the items cover
    // it.
    cairo_move_to(cr, x0, y0);
    for (int i = 1; i <= 40; ++i) {
        const auto [x, y] = at(i / 40.0);
        cairo_line_to(cr, x, y);
    }
    SetColour(cr, 0x3a3028, 0.8);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    // Items sit at the middles of `count` equal slices; for count 4, t = 0.125, 0.375, 0.625 and
    // 0.875. A count of zero or less draws only the string.
    for (int i = 0; i < count; ++i) {
        const auto [x, y] = at((i + 0.5) / count);
        hang(x, y, i);
    }
}

// Each flag is a downward triangle `size` wide and 1.2·size long, hanging from its point on the
// string. A copy offset 3 right and 3 down is painted first as its shadow, and colours cycle
// through the palette by flag index.
void PaintBunting(cairo_t* cr, const Json& op, const std::string& where) {
    const auto colours = Palette(op, {"#d8423a", "#f0c040", "#3a8ad0", "#f4efe4", "#4aa05a"});
    const double size = op.value("size", 26.0);
    AlongString(cr, op, where, op.value("flags", 12), [&](double x, double y, int i) {
        const uint32_t c = colours[size_t(i) % colours.size()];
        cairo_move_to(cr, x - size / 2 + 3, y + 3);
        cairo_line_to(cr, x + size / 2 + 3, y + 3);
        cairo_line_to(cr, x + 3, y + size * 1.2 + 3);
        cairo_close_path(cr);
        SetColour(cr, 0x000000, 0.2);
        cairo_fill(cr);
        cairo_move_to(cr, x - size / 2, y);
        cairo_line_to(cr, x + size / 2, y);
        cairo_line_to(cr, x, y + size * 1.2);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(x - size / 2, 0, x + size / 2, 0);
        const uint32_t lit = Mix(c, 0xffffff, 0.2), dark = Mix(c, 0x000000, 0.2);
        cairo_pattern_add_color_stop_rgb(g, 0, Red(lit), Green(lit), Blue(lit));
        cairo_pattern_add_color_stop_rgb(g, 1, Red(dark), Green(dark), Blue(dark));
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    });
}

// Hangs "count" lanterns (default 6) on short cords. Each body is an ellipse 0.8·size by size,
// centred 1.1·size below the string. "lit" (default true) adds a wide glow of radius 3·size behind
// each lantern and a brighter centre to the body.
void PaintLanterns(cairo_t* cr, const Json& op, const std::string& where) {
    const auto colours = Palette(op, {"#f08a30", "#f4d060", "#e8506a", "#f4efe4"});
    const double size = op.value("size", 20.0);
    const bool lit = op.value("lit", true);
    AlongString(cr, op, where, op.value("count", 6), [&](double x, double y, int i) {
        const uint32_t c = colours[size_t(i) % colours.size()];
        const double cy = y + size * 1.1;
        if (lit) {
            SoftDab(cr, x, cy, size * 3, Mix(c, 0xfff0c0, 0.5), 0.35);
        }
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x, cy - size);
        SetColour(cr, 0x3a3028);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        Ellipse(cr, x, cy, size * 0.8, size);
        cairo_pattern_t* g =
            cairo_pattern_create_radial(x - size * 0.2, cy - size * 0.2, 1, x, cy, size);
        const uint32_t glow = lit ? Mix(c, 0xffffe0, 0.6) : Mix(c, 0xffffff, 0.3);
        const uint32_t edge = Mix(c, 0x000000, 0.25);
        cairo_pattern_add_color_stop_rgb(g, 0, Red(glow), Green(glow), Blue(glow));
        cairo_pattern_add_color_stop_rgb(g, 1, Red(edge), Green(edge), Blue(edge));
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // Three rib curves bow out past the body's sides and are stroked together. Dark caps 3
        // tall are then added just above the top and just below the bottom of the body.
        for (double k : {-0.45, 0.0, 0.45}) {
            cairo_move_to(cr, x + k * size * 0.8, cy - size * 0.95);
            cairo_curve_to(cr, x + k * size * 1.5, cy - size * 0.3, x + k * size * 1.5,
                           cy + size * 0.3, x + k * size * 0.8, cy + size * 0.95);
        }
        SetColour(cr, Mix(c, 0x000000, 0.35), 0.5);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
        for (double k : {-1.0, 1.0}) {
            cairo_rectangle(cr, x - size * 0.35, cy + k * size - (k < 0 ? 3 : 0), size * 0.7, 3);
        }
        SetColour(cr, 0x3a3028);
        cairo_fill(cr);
    });
}

// Paints a striped awning over "rect". A soft shadow band 18 tall goes under its bottom edge, then
// stripes "stripe" (default 30) wide cycle through the palette, with the last stripe trimmed to
// fit.
void PaintAwning(cairo_t* cr, const Json& op, const std::string& where) {
    const Rect r = RectOf(op, "rect", where);
    const auto colours = Palette(op, {"#c8423a", "#f4efe4"});
    const double stripe = op.value("stripe", 30.0);
    cairo_rectangle(cr, r.x, r.y + r.h, r.w, 18);
    cairo_pattern_t* s = cairo_pattern_create_linear(0, r.y + r.h, 0, r.y + r.h + 18);
    cairo_pattern_add_color_stop_rgba(s, 0, 0, 0, 0, 0.35);
    cairo_pattern_add_color_stop_rgba(s, 1, 0, 0, 0, 0);
    cairo_set_source(cr, s);
    cairo_fill(cr);
    cairo_pattern_destroy(s);
    int i = 0;
    // Each stripe is a tongue: straight sides down to 8 above the rect's bottom, then a
    // half-circle of radius w/2 below that, so a 30-wide stripe reaches 7 past the rect's bottom.
    for (double x = r.x; x < r.x + r.w; x += stripe, ++i) {
        const double w = std::min(stripe, r.x + r.w - x);
        cairo_move_to(cr, x, r.y);
        cairo_line_to(cr, x + w, r.y);
        cairo_line_to(cr, x + w, r.y + r.h - 8);
        cairo_arc(cr, x + w / 2, r.y + r.h - 8, w / 2, 0, M_PI);
        cairo_close_path(cr);
        // VerticalGradient adds its own rectangle to the tongue path already built, so this fill
        // covers the tongue together with the full stripe rectangle. The gradient runs from a
        // darker top to the plain colour and stays at that colour past r.y + r.h. The fill
        // consumes the path, so the tongue is rebuilt to stroke its outline.
        VerticalGradient(cr, {x, r.y, w, r.h},
                         Mix(colours[size_t(i) % colours.size()], 0x000000, 0.25),
                         colours[size_t(i) % colours.size()]);
        cairo_move_to(cr, x, r.y);
        cairo_line_to(cr, x + w, r.y);
        cairo_line_to(cr, x + w, r.y + r.h - 8);
        cairo_arc(cr, x + w / 2, r.y + r.h - 8, w / 2, 0, M_PI);
        cairo_close_path(cr);
        SetColour(cr, 0x000000, 0.2);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// Scatters "count" leaves (default 80) over "rect", each over a dark copy offset by (1.5, 2). Size
// is 6..11, scaled from 0.6 at the rect's top to 1.2 at its bottom, so leaves nearer the viewer
// are up to twice as large.
void PaintFallen(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, "rect", where);
    const auto colours = Palette(op, {"#c8602a", "#e0a030", "#a83a22", "#d88a3a", "#8a5a2a"});
    for (int n = op.value("count", 80); n > 0; --n) {
        const double x = rng.Real(r.x, r.x + r.w), y = rng.Real(r.y, r.y + r.h);
        const double size = rng.Real(6, 11) * (0.6 + 0.6 * (y - r.y) / std::max(1.0, r.h));
        const double angle = rng.Real(0, 2 * M_PI);
        LeafPath(cr, x + 1.5, y + 2, size, angle);
        SetColour(cr, 0x000000, 0.2);
        cairo_fill(cr);
        PaintLeaf(cr, x, y, size, angle, colours[size_t(rng.Int(0, int(colours.size()) - 1))]);
    }
}

// Fans "count" (default 5) thin triangles out from the point "at". Each aims near "angle"
// (radians, default 1.1, which points down and right in cairo's downward y) with ±0.35 jitter and
// a half-spread of 0.03..0.07. Beams are 1.5 canvas heights long, but the radial fade reaches zero
// at 0.6 of that, so nothing shows beyond 0.9·height from the source; "strength" is the alpha at
// the source.
void PaintSunbeams(cairo_t* cr, const Json& op, int height, const std::string& where, Rng& rng) {
    const auto [x, y] = PointOf(op, "at", where);
    const double strength = op.value("strength", 0.12);
    const uint32_t c = Colour(op, "colour", "#fff2c0");
    for (int n = op.value("count", 5); n > 0; --n) {
        const double a = op.value("angle", 1.1) + rng.Real(-0.35, 0.35),
                     spread = rng.Real(0.03, 0.07);
        const double length = height * 1.5;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + std::cos(a - spread) * length, y + std::sin(a - spread) * length);
        cairo_line_to(cr, x + std::cos(a + spread) * length, y + std::sin(a + spread) * length);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, length * 0.6);
        cairo_pattern_add_color_stop_rgba(g, 0, Red(c), Green(c), Blue(c), strength);
        cairo_pattern_add_color_stop_rgba(g, 1, Red(c), Green(c), Blue(c), 0);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

// A table cloth hanging over a table top: the top, the draped front with
// folds and a scalloped hem.
void PaintCloth(cairo_t* cr, const Json& op, const std::string& where) {
    // "top" (default 30) is the depth of the visible table top; the drape hangs from r.y + top
    // down to the hem at the rect's bottom. "check" defaults to the cloth colour, and checks are
    // drawn only when it differs.
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#f4efe4");
    const uint32_t check = Colour(op, "check", "#f4efe4");
    const double top = op.value("top", 30.0);
    GroundShadow(cr, r.x + r.w / 2, r.y + r.h + 4, r.w * 0.55, 14, 0.4);
    // The top surface is inset 6 on each side, and its gradient darkens toward the back edge.
    VerticalGradient(cr, {r.x + 6, r.y, r.w - 12, top}, Mix(colour, 0xd8c8b0, 0.25), colour);
    // Checks on the top also need a top deeper than 60. All column and row rects are added to one
    // path and filled once, so where they cross the alpha is not doubled. On the drape below, each
    // rect is filled separately, so the crossings show darker.
    if (check != colour && top > 60) {
        // The checks on the top, their rows closer together further back.
        cairo_save(cr);
        cairo_rectangle(cr, r.x + 6, r.y, r.w - 12, top);
        cairo_clip(cr);
        for (double x = r.x + 6; x < r.x + r.w; x += 24) {
            cairo_rectangle(cr, x, r.y, 12, top);
        }
        // Rows start 6 tall at the back and grow by 12% each, stepping by twice their height.
        for (double y = r.y, h = 6; y < r.y + top; y += 2 * h, h *= 1.12) {
            cairo_rectangle(cr, r.x, y, r.w, h);
        }
        SetColour(cr, check, 0.3);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_move_to(cr, r.x, r.y + top);
    cairo_line_to(cr, r.x + r.w, r.y + top);
    // The hem has one scallop per 40 of width, but never fewer than three. A width of 200 gives 5
    // scallops 40 wide, with hem points 10 above the bottom and each curve dipping to 4 below it.
    const int scallops = std::max(3, int(r.w / 40));
    const double sw = r.w / scallops;
    cairo_line_to(cr, r.x + r.w, r.y + r.h - sw / 4);
    // The hem is traced right to left, continuing the path's direction after it comes down the
    // right side.
    for (int i = scallops - 1; i >= 0; --i) {
        cairo_curve_to(cr, r.x + (i + 0.75) * sw, r.y + r.h + 4, r.x + (i + 0.25) * sw,
                       r.y + r.h + 4, r.x + i * sw, r.y + r.h - sw / 4);
    }
    cairo_close_path(cr);
    cairo_save(cr);
    // The drape outline is kept as the clip for the checks and fold shading and is also filled;
    // the later restore drops the clip.
    cairo_clip_preserve(cr);
    SetColour(cr, Mix(colour, 0x000000, 0.06));
    cairo_fill(cr);
    if (check != colour) {
        for (double x = r.x; x < r.x + r.w; x += 24) {
            cairo_rectangle(cr, x, r.y + top, 12, r.h);
            SetColour(cr, check, 0.45);
            cairo_fill(cr);
        }
        for (double y = r.y + top; y < r.y + r.h; y += 24) {
            cairo_rectangle(cr, r.x, y, r.w, 12);
            SetColour(cr, check, 0.45);
            cairo_fill(cr);
        }
    }
    // Each scallop gets one fold: a horizontal gradient that is dark at both edges and lighter in
    // the middle.
    for (int i = 0; i < scallops; ++i) {
        cairo_pattern_t* g = cairo_pattern_create_linear(r.x + i * sw, 0, r.x + (i + 1) * sw, 0);
        cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.14);
        cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 1, 1, 0.1);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.14);
        cairo_rectangle(cr, r.x + i * sw, r.y + top, sw, r.h);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    cairo_restore(cr);
    // A 5-tall shadow runs just below the front edge of the table top.
    cairo_rectangle(cr, r.x, r.y + top, r.w, 5);
    SetColour(cr, 0x000000, 0.12);
    cairo_fill(cr);
}

// A card table's green baize: a felt field with a soft nap inside a rounded
// wooden rim, darker towards the rim.
void PaintBaize(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    // "edge" (default 18) is the rim width and "radius" (default 28) its corner radius. The felt
    // inside uses radius − edge, but never less than 4.
    const Rect r = RectOf(op, "rect", where);
    const uint32_t felt = Colour(op, "colour", "#2f6a46");
    const uint32_t rim = Colour(op, "rim", "#6a3e22");
    const double edge = op.value("edge", 18.0), radius = op.value("radius", 28.0);
    // Adds one rounded rectangle as its own sub-path, so a current point left earlier is not
    // joined to it; the four arcs run clockwise from the top right.
    auto rounded = [&](double x, double y, double w, double h, double rr) {
        cairo_new_sub_path(cr);
        cairo_arc(cr, x + w - rr, y + rr, rr, -M_PI / 2, 0);
        cairo_arc(cr, x + w - rr, y + h - rr, rr, 0, M_PI / 2);
        cairo_arc(cr, x + rr, y + h - rr, rr, M_PI / 2, M_PI);
        cairo_arc(cr, x + rr, y + rr, rr, M_PI, 1.5 * M_PI);
        cairo_close_path(cr);
    };
    // Six rounded shapes, offset (8, 10) and growing by 1 on each side per step, are each filled
    // at 6% alpha. The overlaps stack up to about six layers in the middle, so the shadow is
    // darkest under the table and softens outward.
    for (int i = 6; i > 0; --i) {
        rounded(r.x + 8 - i, r.y + 10 - i, r.w + 2 * i, r.h + 2 * i, radius + i);
        SetColour(cr, 0x000000, 0.06);
        cairo_fill(cr);
    }
    rounded(r.x, r.y, r.w, r.h, radius);
    // The rim gradient runs from lit at the top-left toward dark at the bottom.
    cairo_pattern_t* g = cairo_pattern_create_linear(r.x, r.y, r.x + r.w * 0.3, r.y + r.h);
    const uint32_t lit = Mix(rim, 0xffd8a0, 0.3), dark = Mix(rim, 0x000000, 0.35);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(lit), Green(lit), Blue(lit));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(dark), Green(dark), Blue(dark));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The inner rect is the rim inset by `edge` on every side. Its preserved clip confines the
    // felt, the specks and the darkening.
    const Rect in{r.x + edge, r.y + edge, r.w - 2 * edge, r.h - 2 * edge};
    rounded(in.x, in.y, in.w, in.h, std::max(4.0, radius - edge));
    cairo_save(cr);
    cairo_clip_preserve(cr);
    SetColour(cr, felt);
    cairo_fill(cr);
    // Adds one faintly dark or light 1.2-unit speck per 12 square units of felt.
    const int specks = int(in.w * in.h / 12);
    for (int i = 0; i < specks; ++i) {
        cairo_rectangle(cr, rng.Real(in.x, in.x + in.w), rng.Real(in.y, in.y + in.h), 1.2, 1.2);
        SetColour(cr, rng.Int(0, 1) ? 0x000000 : 0xffffff, rng.Real(0.03, 0.09));
        cairo_fill(cr);
    }
    // The felt darkens under the rim.
    cairo_pattern_t* shade =
        cairo_pattern_create_radial(in.x + in.w / 2, in.y + in.h / 2, std::min(in.w, in.h) * 0.35,
                                    in.x + in.w / 2, in.y + in.h / 2, std::max(in.w, in.h) * 0.62);
    // The radial darkening is clear out to 35% of the shorter side from the centre and reaches 45%
    // black at 62% of the longer side, so the corners darken most.
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.45);
    cairo_rectangle(cr, in.x, in.y, in.w, in.h);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    cairo_restore(cr);
    // The fill consumed the path, so the felt outline is rebuilt for the gold trim line.
    rounded(in.x, in.y, in.w, in.h, std::max(4.0, radius - edge));
    SetColour(cr, 0xd9b25c, 0.7);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
}

// ---- close-up garden things ----

// -1 when the light comes from the left (the default), +1 from the right.
double LightSide(const Json& op) {
    // Any value other than "right", including a missing key, gives −1. Painters multiply their
    // offsets by this value to flip the shading.
    return op.value("light", std::string("left")) == "right" ? 1.0 : -1.0;
}

// A round fruit of diameter `size`, lit from the light's side and above.
void PaintFruit(cairo_t* cr, double x, double y, double size, uint32_t colour, double side) {
    // The gradient's bright centre sits 0.35·r toward the light side and 0.35·r up. It passes
    // through the plain colour at 60% and darkens at the edge. The stem is a short line from 0.8·r
    // to 1.25·r above the centre, leaning slightly right, and never thinner than 0.8.
    const double r = size / 2;
    cairo_pattern_t* g =
        cairo_pattern_create_radial(x + side * r * 0.35, y - r * 0.35, r * 0.1, x, y, r);
    const uint32_t lit = Mix(colour, 0xfff0d0, 0.35), dark = Mix(colour, 0x100800, 0.45);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(lit), Green(lit), Blue(lit));
    cairo_pattern_add_color_stop_rgb(g, 0.6, Red(colour), Green(colour), Blue(colour));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(dark), Green(dark), Blue(dark));
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_move_to(cr, x, y - r * 0.8);
    cairo_line_to(cr, x + r * 0.15, y - r * 1.25);
    SetColour(cr, 0x4a3420);
    cairo_set_line_width(cr, std::max(0.8, size * 0.07));
    cairo_stroke(cr);
}

// Leafy clusters filling a rect: a dark mass first, then leaves lit from
// the light's side and from above, with fruit of a given size among them.
void PaintFoliage(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    // "leaf" (default 12, never below 2) is the leaf length and sets the default cluster count:
    // one per 16·leaf² of area, at least one. A 320×160 rect with leaf 12 gets 22 clusters, each
    // with a radius of 2 to 3.6 leaves; "clusters" overrides the count.
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#4f8a3a");
    const double leaf = std::max(2.0, op.value("leaf", 12.0)), side = LightSide(op);
    const double density = op.value("density", 1.0);
    const int clusters = op.value("clusters", std::max(1, int(r.w * r.h / (leaf * leaf * 16))));
    struct Cluster {
        double x, y, radius;
    };
    // All clusters are placed first so that every dark mass can be painted before any leaves,
    // keeping all the masses behind all the leaves.
    std::vector<Cluster> all;
    for (int i = 0; i < clusters; ++i) {
        all.push_back(
            {rng.Real(r.x, r.x + r.w), rng.Real(r.y, r.y + r.h), leaf * rng.Real(2.0, 3.6)});
    }
    // "mass": false skips the dark backing. Otherwise each cluster gets a solid dab 1.2 times its
    // radius, moved down by 0.15 of the radius.
    if (op.value("mass", true)) {
        for (const Cluster& c : all) {
            SoftDab(cr, c.x, c.y + c.radius * 0.15, c.radius * 1.2, Mix(colour, 0x0a1406, 0.55),
                    1.0);
        }
    }
    const uint32_t shade = Mix(colour, 0x0c1606, 0.45), sun = Mix(colour, 0xfff0a8, 0.4);
    for (const Cluster& c : all) {
        // Leaves per cluster scale with its area in leaf units as density·6·(radius/leaf)², with
        // at least 3; a cluster of radius 3·leaf at density 1 gets 54. They are spread evenly over
        // a disc squashed to 0.85 of its height.
        const int leaves = std::max(3, int(density * 6 * c.radius * c.radius / (leaf * leaf)));
        for (int k = 0; k < leaves; ++k) {
            const double a = rng.Real(0, 2 * M_PI), d = std::sqrt(rng.Real(0, 1));
            const double lx = c.x + std::cos(a) * c.radius * d;
            const double ly = c.y + std::sin(a) * c.radius * d * 0.85;
            // `lit` starts at 0.5, rises by up to 0.3 toward the light side (side flips the x
            // term) and by up to 0.35 toward the top, then is clamped. The leaf colour blends from
            // the shade tint to the sun tint by `lit` after a 0.6..1.35 jitter.
            const double lit = std::clamp(
                0.5 + side * (lx - c.x) / c.radius * 0.3 - (ly - c.y) / c.radius * 0.35, 0.0, 1.0);
            PaintLeaf(cr, lx, ly, leaf * rng.Real(0.7, 1.25), rng.Real(0, 2 * M_PI),
                      Mix(shade, sun, std::clamp(lit * rng.Real(0.6, 1.35), 0.0, 1.0)));
        }
    }
    // The empty check keeps the random cluster index valid when "clusters" is 0 or less. Each
    // fruit goes near a random cluster, biased below its centre (−0.2..0.7 of the radius
    // vertically). "fruitSize" defaults to the leaf length.
    if (op.contains("fruit") && !all.empty()) {
        const uint32_t fruit = Colour(op, "fruit", "#c0302a");
        const double size = op.value("fruitSize", leaf);
        for (int n = op.value("fruits", 6); n > 0; --n) {
            const Cluster& c = all[size_t(rng.Int(0, int(all.size()) - 1))];
            const double fx = c.x + rng.Real(-0.6, 0.6) * c.radius;
            const double fy = c.y + rng.Real(-0.2, 0.7) * c.radius;
            PaintFruit(cr, fx, fy, size * rng.Real(0.9, 1.1),
                       Mix(fruit, rng.Int(0, 1) ? 0xe0c040 : 0x701010, rng.Real(0, 0.3)), side);
            // A leaf or two in front of it.
            for (int k = rng.Int(0, 2); k > 0; --k) {
                // The Int(0, 2) draw sets how many leaves are painted after the fruit, in front of
                // it.
                PaintLeaf(cr, fx + rng.Real(-0.5, 0.5) * size, fy + rng.Real(-0.3, 0.5) * size,
                          leaf * rng.Real(0.8, 1.1), rng.Real(0, 2 * M_PI),
                          Mix(shade, sun, rng.Real(0.2, 0.8)));
            }
        }
    }
}

// Tufts of grass growing from a band, taller towards the viewer; painted in
// "over" they hide part of what lies in the grass.
void PaintTufts(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    // Tufts default to one per 10 of width, with at least one. Each base y is random within the
    // rect. depth, from 0 at the top to 1 at the bottom, scales the length from 0.55 to 1.0 of
    // "height" (default 30), which is then scaled by 0.7..1.2.
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#5f9a3c");
    const double tall = op.value("height", 30.0), side = LightSide(op);
    const uint32_t shade = Mix(colour, 0x0c1a06, 0.45), sun = Mix(colour, 0xf0f0a0, 0.35);
    for (int n = op.value("count", std::max(1, int(r.w / 10))); n > 0; --n) {
        const double bx = rng.Real(r.x, r.x + r.w), by = rng.Real(r.y, r.y + r.h);
        const double depth = (by - r.y) / std::max(1.0, r.h);
        const double length = tall * (0.55 + 0.45 * depth) * rng.Real(0.7, 1.2);
        // Each blade is 2·base wide at the root, where base is 5% of the length but at least 1.
        // The Int(6, 11) draw sets the blade count, and blades are rooted within ±15% of the
        // length around the tuft's centre.
        const double base = std::max(1.0, length * 0.05);
        for (int b = rng.Int(6, 11); b > 0; --b) {
            const double x = bx + rng.Real(-length * 0.15, length * 0.15);
            const double tx = x + rng.Real(-0.45, 0.45) * length;
            const double ty = by - length * rng.Real(0.6, 1.0);
            cairo_move_to(cr, x - base, by);
            // Two curves share the tip: the left edge rises from the root and the right edge
            // returns to it. Both bend through the same control point just below the tip, so the
            // blade narrows to a point.
            cairo_curve_to(cr, x - base * 0.5, by - length * 0.5, tx, ty + length * 0.25, tx, ty);
            cairo_curve_to(cr, tx, ty + length * 0.25, x + base * 0.5, by - length * 0.5, x + base,
                           by);
            cairo_close_path(cr);
            // Blades leaning towards the light catch it.
            const double lit =
                std::clamp(0.5 + side * (tx - x) / length + rng.Real(-0.3, 0.3), 0.0, 1.0);
            // A blade whose tip leans toward the light gets a brighter tip: side·(tx − x)/length
            // ranges over ±0.45 and is added to 0.5 with ±0.3 noise. The gradient runs from the
            // shade tint at the root to that tip colour.
            cairo_pattern_t* g = cairo_pattern_create_linear(0, by, 0, ty);
            const uint32_t tip = Mix(shade, sun, lit);
            cairo_pattern_add_color_stop_rgb(g, 0, Red(shade), Green(shade), Blue(shade));
            cairo_pattern_add_color_stop_rgb(g, 1, Red(tip), Green(tip), Blue(tip));
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
    }
}

// A bark-covered path between two edges, lit from the light's side.
void FillBark(cairo_t* cr, double left, double right, uint32_t bark, double side, Rng& rng,
              double top, double bottom) {
    // Uses the caller's current path as both clip and fill, so the shape must be built before the
    // call. left and right set the gradient's span and the x range of the furrows; top and bottom
    // set their height. The gradient is lit on the light's side, dark on the other, with the plain
    // bark at 45%.
    cairo_save(cr);
    cairo_clip_preserve(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(left, 0, right, 0);
    const uint32_t lit = Mix(bark, 0xffe6c0, 0.3), dark = Mix(bark, 0x000000, 0.5);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(side < 0 ? lit : dark), Green(side < 0 ? lit : dark),
                                     Blue(side < 0 ? lit : dark));
    cairo_pattern_add_color_stop_rgb(g, 0.45, Red(bark), Green(bark), Blue(bark));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(side < 0 ? dark : lit), Green(side < 0 ? dark : lit),
                                     Blue(side < 0 ? dark : lit));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Furrows: wavy dark lines along the wood with light ridges beside them.
    const double width = right - left;
    // Draws one stroke per 3 units of width. Each stroke wanders from bottom up to top, moving
    // 6..14 up and up to 2.5 sideways per step. When the Int(0, 2) draw is 0 the stroke is a faint
    // light ridge; otherwise it is a darker furrow. Both stay inside the clip.
    for (int i = int(width / 3); i > 0; --i) {
        double x = rng.Real(left, right);
        cairo_move_to(cr, x, bottom);
        for (double y = bottom; y > top; y -= rng.Real(6, 14)) {
            x += rng.Real(-2.5, 2.5);
            cairo_line_to(cr, x, y);
        }
        const bool ridge = rng.Int(0, 2) == 0;
        SetColour(cr, ridge ? 0xfff0d0 : 0x100800, ridge ? 0.12 : 0.35);
        cairo_set_line_width(cr, rng.Real(0.8, 2.2));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    // After the restore drops the clip, new_path makes sure no path or current point is left for
    // the caller.
    cairo_new_path(cr);
}

// A tree trunk seen close, flaring at the foot, with limbs reaching up:
// {at [x, ground], width, top, lean, colour, limbs [[x0, y0, x1, y1, width]]}.
void PaintTrunk(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    // Defaults are width 80, top 0 and lean 0. The shadow falls away from the light, centred
    // 0.9·width to the opposite side and 1.4·width wide.
    const auto [x, ground] = PointOf(op, "at", where);
    const double w = op.value("width", 80.0), top = op.value("top", 0.0);
    const double lean = op.value("lean", 0.0), side = LightSide(op);
    const uint32_t bark = Colour(op, "colour", "#5e4632");
    GroundShadow(cr, x - side * w * 0.9, ground, w * 1.4, w * 0.18, 0.45);
    // Limbs are drawn before the trunk, so its body covers their roots. Each limb tapers from
    // width lw at (x0, y0) to 0.24·lw at (x1, y1), measured across the unit normal (nx, ny). len
    // is at least 1, so coincident ends do not divide by zero.
    for (const Json& limb : op.value("limbs", Json::array())) {
        if (!limb.is_array() || limb.size() != 5) {
            throw ContentError(where + ": a limb is [x0, y0, x1, y1, width]");
        }
        const double x0 = limb[0].get<double>(), y0 = limb[1].get<double>();
        const double x1 = limb[2].get<double>(), y1 = limb[3].get<double>();
        const double lw = limb[4].get<double>();
        const double dx = x1 - x0, dy = y1 - y0, len = std::max(1.0, std::hypot(dx, dy));
        const double nx = -dy / len, ny = dx / len;
        // bend, 12% of the length, moves both middle control points toward the +normal side, so
        // the limb bows that way. FillBark gets the limb's bounding box grown by lw.
        const double bend = len * 0.12;
        cairo_move_to(cr, x0 + nx * lw / 2, y0 + ny * lw / 2);
        cairo_curve_to(cr, x0 + dx * 0.5 + nx * (lw * 0.35 + bend),
                       y0 + dy * 0.5 + ny * (lw * 0.35 + bend), x1 + nx * lw * 0.2,
                       y1 + ny * lw * 0.2, x1 + nx * lw * 0.12, y1 + ny * lw * 0.12);
        cairo_line_to(cr, x1 - nx * lw * 0.12, y1 - ny * lw * 0.12);
        cairo_curve_to(cr, x1 - nx * lw * 0.2, y1 - ny * lw * 0.2,
                       x0 + dx * 0.5 - nx * (lw * 0.35 - bend),
                       y0 + dy * 0.5 - ny * (lw * 0.35 - bend), x0 - nx * lw / 2, y0 - ny * lw / 2);
        cairo_close_path(cr);
        FillBark(cr, std::min(x0, x1) - lw, std::max(x0, x1) + lw, bark, side, rng,
                 std::min(y0, y1) - lw, std::max(y0, y1) + lw);
    }
    // The trunk flares 0.35·width beyond each side at the foot, which sits 4 below ground, and
    // narrows to 0.8·width at the top, shifted by lean. With width 80 the foot spans 136 and the
    // top 64.
    const double flare = w * 0.35;
    cairo_move_to(cr, x - w / 2 - flare, ground + 4);
    cairo_curve_to(cr, x - w / 2, ground - w * 0.2, x - w / 2 + lean * 0.3,
                   ground - (ground - top) * 0.4, x - w * 0.4 + lean, top);
    cairo_line_to(cr, x + w * 0.4 + lean, top);
    cairo_curve_to(cr, x + w / 2 + lean * 0.3, ground - (ground - top) * 0.4, x + w / 2,
                   ground - w * 0.2, x + w / 2 + flare, ground + 4);
    cairo_close_path(cr);
    FillBark(cr, x - w / 2 - flare, x + w / 2 + flare, bark, side, rng, top, ground + 4);
}

// A wooden ladder leaning from its foot to its top: {from [x, y], to [x, y],
// width, colour}.
void PaintLadder(cairo_t* cr, const Json& op, const std::string& where) {
    // "from" is the foot and "to" the top. The rails are `width` (default 50) apart at the foot
    // and 70% of that at the top, each max(3, 0.12·width) thick. (nx, ny) is the unit normal to
    // the ladder, and len is at least 1 for coincident ends.
    const auto [x0, y0] = PointOf(op, "from", where);
    const auto [x1, y1] = PointOf(op, "to", where);
    const double w = op.value("width", 50.0), side = LightSide(op);
    const uint32_t wood = Colour(op, "colour", "#a07848");
    const double dx = x1 - x0, dy = y1 - y0, len = std::max(1.0, std::hypot(dx, dy));
    const double nx = -dy / len, ny = dx / len, rail = std::max(3.0, w * 0.12);
    const double topW = w * 0.7;
    // railPath(s0, s1) adds one rail as a quad, `rail` thick, offset s0 along the normal at the
    // foot and s1 at the top.
    auto railPath = [&](double s0, double s1) {
        cairo_move_to(cr, x0 + nx * s0 - nx * rail / 2, y0 + ny * s0 - ny * rail / 2);
        cairo_line_to(cr, x1 + nx * s1 - nx * rail / 2, y1 + ny * s1 - ny * rail / 2);
        cairo_line_to(cr, x1 + nx * s1 + nx * rail / 2, y1 + ny * s1 + ny * rail / 2);
        cairo_line_to(cr, x0 + nx * s0 + nx * rail / 2, y0 + ny * s0 + ny * rail / 2);
        cairo_close_path(cr);
    };
    // Shadow on what it leans against, away from the light.
    cairo_save(cr);
    // Both rails are added under a shift of 6 away from the light and 4 down and filled as one
    // dark shape. The restore returns the transform after the fill.
    cairo_translate(cr, -side * 6, 4);
    railPath(-w / 2, -topW / 2);
    railPath(w / 2, topW / 2);
    SetColour(cr, 0x000000, 0.25);
    cairo_fill(cr);
    cairo_restore(cr);
    for (double t = 0.08; t < 1; t += 0.11) {
        const double half = (w + (topW - w) * t) / 2;
        const double cx = x0 + dx * t, cy = y0 + dy * t;
        cairo_move_to(cr, cx - nx * half, cy - ny * half);
        cairo_line_to(cr, cx + nx * half, cy + ny * half);
        SetColour(cr, Mix(wood, 0x000000, 0.25));
        cairo_set_line_width(cr, rail * 0.9);
        cairo_stroke(cr);
        cairo_move_to(cr, cx - nx * half, cy - ny * half - rail * 0.25);
        cairo_line_to(cr, cx + nx * half, cy + ny * half - rail * 0.25);
        SetColour(cr, Mix(wood, 0xffffff, 0.2), 0.7);
        cairo_set_line_width(cr, rail * 0.3);
        cairo_stroke(cr);
    }
    for (double s : {-1.0, 1.0}) {
        railPath(s * w / 2, s * topW / 2);
        // For a ladder whose top is above its foot, s = −1 lies on the left, so the rail on the
        // light's side gets the lighter tint.
        SetColour(cr, s == side ? Mix(wood, 0xfff0d0, 0.2) : Mix(wood, 0x000000, 0.15));
        cairo_fill(cr);
    }
}

// Terracotta flower pots standing on the ground: {at [[x, y, height], ...],
// colour}.
void PaintPots(cairo_t* cr, const Json& op, const std::string& where) {
    // "at" must be an array of [x, ground, height] triples; an empty array paints nothing. A
    // malformed pot throws when it is reached, after the pots before it have been drawn. Each
    // pot's shadow is painted after the previous pot, so a shadow can fall across its neighbour.
    const uint32_t clay = Colour(op, "colour", "#b8643a");
    const double side = LightSide(op);
    if (!op.contains("at") || !op["at"].is_array()) {
        throw ContentError(where + ": \"at\" lists the pots as [x, ground, height]");
    }
    for (const Json& pot : op["at"]) {
        if (!pot.is_array() || pot.size() != 3) {
            throw ContentError(where + ": a pot is [x, ground, height]");
        }
        const double x = pot[0].get<double>(), y = pot[1].get<double>(), h = pot[2].get<double>();
        // For height h the mouth is h wide, the foot 0.68·h wide and the rim band 0.18·h tall; h
        // 60 gives a 60-wide mouth, a 40.8-wide foot and a 10.8-tall rim.
        const double top = h * 0.5, bottom = h * 0.34, rim = h * 0.18;
        GroundShadow(cr, x - side * h * 0.35, y, h * 0.6, h * 0.12, 0.45);
        cairo_move_to(cr, x - top, y - h + rim);
        cairo_line_to(cr, x + top, y - h + rim);
        cairo_line_to(cr, x + bottom, y);
        cairo_line_to(cr, x - bottom, y);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(x - top, 0, x + top, 0);
        const uint32_t lit = Mix(clay, 0xffe8c8, 0.3), dark = Mix(clay, 0x200800, 0.45);
        const uint32_t a = side < 0 ? lit : dark, b = side < 0 ? dark : lit;
        cairo_pattern_add_color_stop_rgb(g, 0, Red(a), Green(a), Blue(a));
        cairo_pattern_add_color_stop_rgb(g, 0.4, Red(clay), Green(clay), Blue(clay));
        cairo_pattern_add_color_stop_rgb(g, 1, Red(b), Green(b), Blue(b));
        cairo_set_source(cr, g);
        // fill_preserve keeps the body outline, the wider rim rectangle is added to it, and both
        // are filled again with the same gradient. The pattern is freed only after this second
        // fill.
        cairo_fill_preserve(cr);
        cairo_rectangle(cr, x - top * 1.08, y - h, top * 2.16, rim);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        cairo_rectangle(cr, x - top * 1.08, y - h + rim - 2, top * 2.16, 2);
        SetColour(cr, 0x000000, 0.3);
        cairo_fill(cr);
        // A dark flat ellipse is drawn across the mouth, just under the rim's top.
        Ellipse(cr, x, y - h + 1, top * 0.98, rim * 0.3);
        SetColour(cr, 0x3a2414);
        cairo_fill(cr);
    }
}

// A plate or a bowl seen from above at a slant: {at [x, y] (the middle of
// its rim), width, depth (0 for a plate), colour}. With "front": true only
// the near wall and lip are painted: listed in "over", they keep what lies in
// the bowl inside it.
void PaintDish(cairo_t* cr, const Json& op, const std::string& where) {
    // "width" (default 80) gives the rim ellipse radii w/2 and 0.17·w. "depth" (default 0) is how
    // far the foot sits below the rim.
    const auto [x, y] = PointOf(op, "at", where);
    const double w = op.value("width", 80.0), depth = op.value("depth", 0.0);
    const double side = LightSide(op), rx = w / 2, ry = w * 0.17;
    const uint32_t colour = Colour(op, "colour", "#f4f0e8");
    const uint32_t lit = Mix(colour, 0xffffff, 0.35), dark = Mix(colour, 0x302418, 0.4);
    // elliptic adds an arc of the ellipse with radii ex, ey around (cx, cy) from a0 to a1 in
    // unit-circle angles, running against cairo's usual direction when `backwards` is set. As in
    // Ellipse, the restore keeps the stroke width even.
    auto elliptic = [&](double cx, double cy, double ex, double ey, double a0, double a1,
                        bool backwards) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, ex, ey);
        if (backwards) {
            cairo_arc_negative(cr, 0, 0, 1, a0, a1);
        } else {
            cairo_arc(cr, 0, 0, 1, a0, a1);
        }
        cairo_restore(cr);
    };
    if (!op.value("front", false)) {
        // Without "front", this block draws the shadow, the rim's top surface and, for a plate, an
        // inner ring at 62%. The top's gradient is darkest on the light's side and lightest
        // opposite it.
        GroundShadow(cr, x - side * w * 0.1, y + depth + ry * 0.3, rx * 1.05, ry * 1.2, 0.4);
        Ellipse(cr, x, y, rx, ry);
        cairo_pattern_t* g = cairo_pattern_create_linear(x + side * rx, 0, x - side * rx, 0);
        cairo_pattern_add_color_stop_rgb(g, 0, Red(dark), Green(dark), Blue(dark));
        cairo_pattern_add_color_stop_rgb(g, 1, Red(lit), Green(lit), Blue(lit));
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        if (depth <= 0) {
            Ellipse(cr, x, y + ry * 0.05, rx * 0.62, ry * 0.62);
            SetColour(cr, 0x000000, 0.08);
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        }
    }
    // The outer wall is the near half of the rim (angles 0 to π pass through the bottom in cairo's
    // downward y), a line down to the foot's left end, the foot's near half traced back to the
    // right, and a close. The move and line land exactly where each arc starts, so no stray
    // segments appear. Its gradient is lit on the light's side.
    if (depth > 0) {
        cairo_move_to(cr, x + rx, y);
        elliptic(x, y, rx, ry, 0, M_PI, false);
        cairo_line_to(cr, x - rx * 0.6, y + depth);
        elliptic(x, y + depth, rx * 0.6, ry * 0.6, M_PI, 0, true);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(x - rx, 0, x + rx, 0);
        const uint32_t a = side < 0 ? lit : dark, b = side < 0 ? dark : lit;
        cairo_pattern_add_color_stop_rgb(g, 0, Red(a), Green(a), Blue(a));
        cairo_pattern_add_color_stop_rgb(g, 0.45, Red(colour), Green(colour), Blue(colour));
        cairo_pattern_add_color_stop_rgb(g, 1, Red(b), Green(b), Blue(b));
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // The lip catches the light.
    cairo_new_path(cr);
    // new_path clears any current point so the lip arc starts on its own. The lip covers the near
    // rim from 0.1 to π − 0.1 and is stroked white, at least 1 wide.
    elliptic(x, y, rx, ry, 0.1, M_PI - 0.1, false);
    SetColour(cr, 0xffffff, 0.6);
    cairo_set_line_width(cr, std::max(1.0, w * 0.02));
    cairo_stroke(cr);
}
} // namespace

// Dispatches on "kind" to one painter and returns true once it has painted; any other kind returns
// false without drawing. The kinds "gardensky" and "shedwall" map to PaintSky and PaintPlanks.
// Only sky, hills, grass, tiles and sunbeams use the canvas size, and `where` labels the
// ContentError messages. Painters that use rng draw from it as they go, so adding or removing a
// draw changes every later draw's value.
bool PaintOutdoor(cairo_t* cr, const Json& op, int width, int height, const std::string& where,
                  Rng& rng) {
    const std::string kind = op.value("kind", "");
    if (kind == "gardensky") {
        PaintSky(cr, op, width, height, rng);
    } else if (kind == "hills") {
        PaintHills(cr, op, width, rng);
    } else if (kind == "grass") {
        PaintGrass(cr, op, width, height, rng);
    } else if (kind == "hedge") {
        PaintHedge(cr, op, where, rng);
    } else if (kind == "tree") {
        PaintTree(cr, op, where, rng);
    } else if (kind == "fence") {
        PaintFence(cr, op, where);
    } else if (kind == "path") {
        PaintPath(cr, op, where, rng);
    } else if (kind == "shedwall") {
        PaintPlanks(cr, op, where, rng);
    } else if (kind == "tiles") {
        PaintTiles(cr, op, width, height, rng);
    } else if (kind == "house") {
        PaintHouse(cr, op, where, rng);
    } else if (kind == "bunting") {
        PaintBunting(cr, op, where);
    } else if (kind == "lanterns") {
        PaintLanterns(cr, op, where);
    } else if (kind == "awning") {
        PaintAwning(cr, op, where);
    } else if (kind == "fallen") {
        PaintFallen(cr, op, where, rng);
    } else if (kind == "sunbeams") {
        PaintSunbeams(cr, op, height, where, rng);
    } else if (kind == "cloth") {
        PaintCloth(cr, op, where);
    } else if (kind == "baize") {
        PaintBaize(cr, op, where, rng);
    } else if (kind == "foliage") {
        PaintFoliage(cr, op, where, rng);
    } else if (kind == "tufts") {
        PaintTufts(cr, op, where, rng);
    } else if (kind == "trunk") {
        PaintTrunk(cr, op, where, rng);
    } else if (kind == "ladder") {
        PaintLadder(cr, op, where);
    } else if (kind == "pots") {
        PaintPots(cr, op, where);
    } else if (kind == "dish") {
        PaintDish(cr, op, where);
    } else {
        return false;
    }
    return true;
}

} // namespace Tovo::Content
