/*
 * Paints harbour scenery onto a cairo context from JSON operations. PaintHarbour picks a painter
 * by the op's "kind" and returns false for any kind it does not know. Each painter reads its own
 * keys, uses defaults for optional ones, and throws ContentError prefixed with `where` when
 * required geometry is malformed. The painters that scatter detail all draw from the one Rng
 * passed by reference, so each painter's number and order of draws shifts every random value after
 * it. Most painters leave no path behind, and they pair save/restore around clips and transforms
 * so the next op starts with a clean context.
 */
#include "HarbourArt.h"

#include <algorithm>
#include <cmath>

namespace Tovo::Content {

namespace {

// Axis-aligned box in image pixels, read from a four-number "rect" list; all four values default
// to zero.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// True only for an array of exactly `count` numbers. Strings, objects and null fail, and a count
// of zero accepts only an empty array.
bool Numbers(const Json& list, size_t count) {
    return list.is_array() && list.size() == count &&
           std::all_of(list.begin(), list.end(), [](const Json& n) { return n.is_number(); });
}

// A missing key gives a null value, which fails the check, so absent and malformed rects raise the
// same error. For example, {"rect": [10, 20, 30]} throws with the message prefixed by `where`.
Rect RectOf(const Json& op, const char* key, const std::string& where) {
    const Json& r = op.contains(key) ? op[key] : Json();
    if (!Numbers(r, 4)) {
        throw ContentError(where + ": \"" + key + "\" must be [x, y, width, height]");
    }
    return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
}

// Writes through x and y only after validation, so on a throw the caller's values stay as they
// were.
void PointOf(const Json& op, const char* key, const std::string& where, double& x, double& y) {
    const Json& p = op.contains(key) ? op[key] : Json();
    if (!Numbers(p, 2)) {
        throw ContentError(where + ": \"" + key + "\" must be [x, y]");
    }
    x = p[0].get<double>();
    y = p[1].get<double>();
}

// The fallback is used only when the key is absent. A present value goes to ParseColour as given.
uint32_t Colour(const Json& op, const char* key, const char* fallback) {
    return ParseColour(op.value(key, std::string(fallback)));
}

// `at` is the stop's offset along the gradient, from 0 at its start to 1 at its end. Stops default
// to opaque.
void AddStop(cairo_pattern_t* g, double at, uint32_t rgb, double alpha = 1.0) {
    cairo_pattern_add_color_stop_rgba(g, at, Red(rgb), Green(rgb), Blue(rgb), alpha);
}

// Fills the current path with a vertical gradient from `top` to `bottom`.
void FillVertical(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom) {
    // Consumes the current path, because cairo_fill clears it. Destroying the pattern after the
    // fill is fine because the context keeps its own reference while the pattern is its source.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    AddStop(g, 0, top);
    AddStop(g, 1, bottom);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Fills the band from 0 down to "to", so the sea and town must be painted after it and share its
// horizon. The darkened top colour at 0, a half-blend at 65% and the horizon colour at 1 give a
// quick fade near the horizon. This painter receives no `where`, so its errors are labelled "sky".
void PaintSky(cairo_t* cr, const Json& op, int width) {
    const double to = op.value("to", 300.0);
    const uint32_t top = Colour(op, "colour", "#6fa8dc"),
                   horizon = Colour(op, "horizon", "#f4e4c8");
    cairo_rectangle(cr, 0, 0, width, to);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, to);
    AddStop(g, 0, Mix(top, 0x203050, 0.2));
    AddStop(g, 0.65, Mix(top, horizon, 0.45));
    AddStop(g, 1, horizon);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // With the default to = 300 the glow radius is 270. The bright core covers the first 8% (about
    // 22 px), drops sharply by 10% (27 px), then fades to transparent at the edge.
    if (op.contains("sun")) {
        double x = 0, y = 0;
        PointOf(op, "sun", "sky", x, y);
        cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, to * 0.9);
        AddStop(glow, 0, 0xfff6d8, 0.9);
        AddStop(glow, 0.08, 0xfff0c0, 0.8);
        AddStop(glow, 0.1, 0xffe6a8, 0.35);
        AddStop(glow, 1, 0xffe6a8, 0);
        // The glow is filled only over the sky band, so it cannot spill onto the sea painted below
        // it.
        cairo_rectangle(cr, 0, 0, width, to);
        cairo_set_source(cr, glow);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
}

void PaintSea(cairo_t* cr, const Json& op, int width, int height, Rng& rng) {
    // "to" defaults to the image height, so the sea runs to the bottom edge unless limited.
    const double from = op.value("from", 300.0), to = op.value("to", double(height));
    const uint32_t colour = Colour(op, "colour", "#2e6e8e");
    cairo_rectangle(cr, 0, from, width, to - from);
    FillVertical(cr, from, to, Mix(colour, 0xd8ecf0, 0.45), Mix(colour, 0x08202c, 0.35));
    // Glints: short light strokes, shorter and thinner towards the horizon.
    const int count = op.value("glints", 160);
    for (int i = 0; i < count; ++i) {
        // Each glint makes exactly two draws (depth and x), so "glints" sets how far this op
        // advances the shared generator.
        const double depth = rng.Real(0, 1);
        // Squaring depth crowds glints towards the horizon. With from 300 and to 400, depth 0.5
        // gives y = 302 + 0.25 × 96 = 326, and length 4 + 13 = 17.
        const double y = from + 2 + depth * depth * (to - from - 4);
        const double length = 4 + depth * 26;
        // Starting x as far left as -length lets strokes enter from the left edge instead of
        // leaving a bare strip there.
        const double x = rng.Real(-length, width);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + length, y);
        cairo_set_line_width(cr, 0.8 + depth * 1.6);
        // Opacity falls from 0.30 at the horizon to 0.12 nearest the viewer. The dark line drawn
        // next, just below it, gives each glint a shadowed underside.
        SetColour(cr, 0xffffff, 0.12 + 0.18 * (1 - depth));
        cairo_stroke(cr);
        cairo_move_to(cr, x + length * 0.2, y + 1.5 + depth * 2);
        cairo_line_to(cr, x + length * 0.9, y + 1.5 + depth * 2);
        SetColour(cr, 0x000000, 0.08);
        cairo_stroke(cr);
    }
}

// Distant houses along the far shore, hazy with distance.
void PaintTown(cairo_t* cr, const Json& op, int width, Rng& rng) {
    // "y" is the shoreline. Hill and houses rise upward from it, and "from"/"to" bound them
    // horizontally.
    const double base = op.value("y", 300.0);
    const double from = op.value("from", 0.0), to = op.value("to", double(width));
    const uint32_t haze = Colour(op, "colour", "#9fb0c2");
    const uint32_t roofs[] = {0xa04a3a, 0x7d5a48, 0x56606e, 0xb0653c};
    const uint32_t walls[] = {0xf0e4cc, 0xe8d2a0, 0xd8c8c0, 0xc8d4dc, 0xf2d8c0};
    // A low green hill behind the houses.
    cairo_move_to(cr, from, base);
    // Samples every 20 px. The crest sits 18 px above the base, varied by ±10 and ±6, so it stays
    // between 2 and 34 px above the shoreline. The final line_to closes at `to` even when the step
    // overshoots it.
    for (double x = from; x <= to; x += 20) {
        cairo_line_to(cr, x, base - 18 - 10 * std::sin(x * 0.013) - 6 * std::sin(x * 0.041));
    }
    cairo_line_to(cr, to, base);
    cairo_close_path(cr);
    SetColour(cr, Mix(0x5d7a50, haze, 0.55));
    cairo_fill(cr);
    // Houses are placed left to right until x reaches `to`, so the last house may extend past it.
    // Each house makes five draws: width, height, wall, roof and gap.
    for (double x = from; x < to;) {
        const double w = rng.Int(18, 38), h = rng.Int(14, 34);
        const uint32_t wall = Mix(walls[rng.Int(0, 4)], haze, 0.35);
        const uint32_t roof = Mix(roofs[rng.Int(0, 3)], haze, 0.35);
        cairo_rectangle(cr, x, base - h, w, h);
        SetColour(cr, wall);
        cairo_fill(cr);
        // The roof overhangs the wall by 2 px on each side and peaks 0.45 × width above the wall
        // top.
        cairo_move_to(cr, x - 2, base - h);
        cairo_line_to(cr, x + w / 2, base - h - w * 0.45);
        cairo_line_to(cr, x + w + 2, base - h);
        cairo_close_path(cr);
        SetColour(cr, roof);
        cairo_fill(cr);
        // All window rectangles of a house collect into one path and are filled once. A 20 × 14
        // house gets columns at x+4 and x+12 but only one row, at base−9, because the next row
        // would pass base−6.
        for (double wy = base - h + 5; wy < base - 6; wy += 9) {
            for (double wx = x + 4; wx < x + w - 5; wx += 8) {
                cairo_rectangle(cr, wx, wy, 3, 4);
            }
        }
        SetColour(cr, Mix(0x40505e, haze, 0.3));
        cairo_fill(cr);
        x += w + rng.Int(0, 6);
    }
}

// A quay wall of irregular dressed stones with a cap row on top.
void PaintStones(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    // The clip keeps stones, which start left of the rect and run past its right edge, inside
    // "rect" until the restore.
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#8f867a");
    const double row = op.value("row", 22.0);
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_clip(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    // The dark base shows through the 3 px joints left where each stone is inset 1.5 px on every
    // side.
    SetColour(cr, Mix(colour, 0x000000, 0.45));
    cairo_fill(cr);
    int index = 0;
    for (double y = r.y; y < r.y + r.h; y += row, ++index) {
        // Only the first row can be a cap, which is 1.3 rows tall. The extra 0.3 row is added at
        // the end of the iteration so the next row starts below it.
        const bool cap = index == 0 && op.value("cap", true);
        const double h = cap ? row * 1.3 : row;
        // Shifting each row start by up to 30 px keeps the vertical joints of successive rows from
        // lining up.
        double x = r.x - rng.Int(0, 30);
        while (x < r.x + r.w) {
            // Stone widths scale with the row height. With row 22 they range from int(30.8) = 30
            // to int(70.4) = 70.
            const double w = rng.Int(int(row * 1.4), int(row * 3.2));
            const uint32_t stone =
                Mix(colour, rng.Int(0, 1) ? 0xffffff : 0x3a3020, rng.Real(0, 0.18));
            cairo_rectangle(cr, x + 1.5, y + 1.5, w - 3, h - 3);
            FillVertical(cr, y, y + h, Mix(stone, 0xffffff, cap ? 0.25 : 0.1),
                         Mix(stone, 0x000000, 0.15));
            cairo_rectangle(cr, x + 1.5, y + 1.5, w - 3, 2);
            SetColour(cr, 0xffffff, 0.18);
            cairo_fill(cr);
            x += w;
        }
        if (cap) {
            y += row * 0.3;
        }
    }
    // Wet stones near the water line.
    if (op.contains("wet")) {
        // Covers the bottom "wet" pixels of the rect with a gradient from clear to dark green. It
        // is still inside the clip, so it cannot run past the rect.
        const double wet = op["wet"].get<double>();
        cairo_rectangle(cr, r.x, r.y + r.h - wet, r.w, wet);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, r.y + r.h - wet, 0, r.y + r.h);
        AddStop(g, 0, 0x1c3a28, 0);
        AddStop(g, 0.3, 0x1c3a28, 0.45);
        AddStop(g, 1, 0x0c1c14, 0.7);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    cairo_restore(cr);
}

// Boards with gaps, grain and nail heads; "vertical" boards make a shed wall.
void PaintPlanks(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    // The clip lets boards that overshoot the rect (the last board, board ends, nails) be cut at
    // its edge.
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#8a6440");
    const bool vertical = op.value("vertical", false);
    const double board = op.value("board", 24.0);
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_clip(cr);
    // `across` is the direction boards are laid in: along the width for vertical boards, down the
    // height otherwise.
    const double across = vertical ? r.w : r.h;
    for (double o = 0; o < across; o += board) {
        const uint32_t c = Mix(colour, rng.Int(0, 1) ? 0xffffff : 0x000000, rng.Real(0, 0.12));
        const double bx = vertical ? r.x + o : r.x, by = vertical ? r.y : r.y + o;
        const double bw = vertical ? board : r.w, bh = vertical ? r.h : board;
        cairo_rectangle(cr, bx, by, bw, bh);
        SetColour(cr, c);
        cairo_fill(cr);
        const double length = vertical ? bh : bw;
        // Grain lines run every 2.5 px from 2 to board−2. A 24 px board gets 8 of them. Each
        // line's opacity is at most 0.07, so the grain stays faint.
        for (double g = 2; g < board - 2; g += 2.5) {
            const double shade = rng.Real(-0.14, 0.14);
            SetColour(cr, shade < 0 ? 0x000000 : 0xffffff, std::abs(shade) * 0.5);
            if (vertical) {
                cairo_rectangle(cr, bx + g, by, 1, length);
            } else {
                cairo_rectangle(cr, bx, by + g, length, 1);
            }
            cairo_fill(cr);
        }
        // The gap and a lit edge.
        if (vertical) {
            // A 2 px dark gap at each board's leading edge, then a 1.5 px lit strip beside it,
            // separate adjacent boards.
            cairo_rectangle(cr, bx, by, 2, bh);
        } else {
            cairo_rectangle(cr, bx, by, bw, 2);
        }
        SetColour(cr, 0x000000, 0.55);
        cairo_fill(cr);
        if (vertical) {
            cairo_rectangle(cr, bx + 2, by, 1.5, bh);
        } else {
            cairo_rectangle(cr, bx, by + 2, bw, 1.5);
        }
        SetColour(cr, 0xffffff, 0.15);
        cairo_fill(cr);
        // Board ends and nails.
        const double segment = op.value("length", 180.0);
        // The first board end starts at a random offset in [0, segment], so ends are staggered
        // across boards and then repeat every `segment` along the board.
        for (double s = rng.Int(0, int(segment)); s < length; s += segment) {
            const double ex = vertical ? bx : bx + s, ey = vertical ? by + s : by;
            if (vertical) {
                cairo_rectangle(cr, ex, ey, board, 1.5);
            } else {
                cairo_rectangle(cr, ex, ey, 1.5, board);
            }
            SetColour(cr, 0x000000, 0.45);
            cairo_fill(cr);
            // Two nails sit at 30% and 70% across the board, 5 px past the end line.
            for (double n : {board * 0.3, board * 0.7}) {
                cairo_arc(cr, vertical ? ex + n : ex + 5, vertical ? ey + 5 : ey + n, 1.3, 0,
                          2 * M_PI);
                SetColour(cr, 0x2a2420, 0.8);
                cairo_fill(cr);
            }
        }
    }
    cairo_restore(cr);
}

// Wooden mooring piles with rounded tops and dark weed near the water.
void PaintPiles(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Json& xs = op.contains("x") ? op["x"] : Json();
    // A non-array "x" fails the first test. The second requires every entry to be a number. An
    // empty list passes and paints no piles.
    if (!xs.is_array() || !Numbers(xs, xs.size())) {
        throw ContentError(where + ": \"x\" must be a list of positions");
    }
    const double top = op.value("top", 300.0), bottom = op.value("bottom", 400.0);
    const double w = op.value("width", 22.0);
    const uint32_t colour = Colour(op, "colour", "#6a4a30");
    for (const Json& j : xs) {
        const double x = j.get<double>();
        // Jitters each pile top by up to 6 px either way, so a row of piles does not line up
        // exactly.
        const double t = top + rng.Int(-6, 6);
        cairo_rectangle(cr, x, t + w / 2, w, bottom - t - w / 2);
        // The half-circle from π to 2π is the top of the circle in cairo's downward-y space. It
        // starts at the rectangle's top-left corner, which is also the current point after
        // cairo_rectangle, so the cap joins without a stray line.
        cairo_arc(cr, x + w / 2, t + w / 2, w / 2, M_PI, 2 * M_PI);
        cairo_pattern_t* g = cairo_pattern_create_linear(x, 0, x + w, 0);
        AddStop(g, 0, Mix(colour, 0x000000, 0.4));
        AddStop(g, 0.35, Mix(colour, 0xffffff, 0.2));
        AddStop(g, 1, Mix(colour, 0x000000, 0.5));
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // Weed covers the lower 30% of each pile's visible height.
        cairo_rectangle(cr, x, bottom - (bottom - t) * 0.3, w, (bottom - t) * 0.3);
        SetColour(cr, 0x1e3424, 0.55);
        cairo_fill(cr);
        // A 4 px band slightly wider than the pile, set 0.9 × width below its top.
        cairo_rectangle(cr, x - 1, t + w * 0.9, w + 2, 4);
        SetColour(cr, 0x4a4540, 0.8);
        cairo_fill(cr);
    }
}

// A small wooden boat seen from the side, its waterline at "at".
void PaintBoat(cairo_t* cr, const Json& op, const std::string& where) {
    double x = 0, y = 0;
    // All drawing below is relative to "at" on the waterline: negative y is above the water and
    // positive y is under it.
    PointOf(op, "at", where, x, y);
    const double length = op.value("length", 220.0);
    // Hull depth is tied to length. The default 220 gives 48.4 px.
    const double depth = length * 0.22;
    const uint32_t hull = Colour(op, "colour", "#b0402e");
    const uint32_t trim = Colour(op, "trim", "#f2ead8");
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Flips x so the bow, which sits at positive x and rises to 1.15 × depth, points left. The
    // text drawn below is in the same flipped space.
    if (op.value("mirror", false)) {
        cairo_scale(cr, -1, 1);
    }
    const double half = length / 2;
    // Deck line from the stern to a raised bow tip. The keel then curves down to 0.4 × depth below
    // the waterline and back up to the stern.
    auto hullPath = [&] {
        cairo_move_to(cr, -half, -depth);
        cairo_line_to(cr, half + length * 0.06, -depth * 1.15);
        cairo_curve_to(cr, half, -depth * 0.2, half * 0.7, depth * 0.35, half * 0.3, depth * 0.4);
        cairo_line_to(cr, -half * 0.8, depth * 0.35);
        cairo_curve_to(cr, -half * 0.95, depth * 0.2, -half, -depth * 0.3, -half, -depth);
        cairo_close_path(cr);
    };
    const bool afloat = op.value("afloat", true);
    if (afloat) {
        // Reflection in the water below the hull.
        cairo_save(cr);
        // The path is built under a −0.6 vertical scale and the scale is undone before the fill.
        // Cairo keeps path points in device space, so the squashed, flipped shape survives. The
        // deck line lands 0.6 × depth below the waterline.
        cairo_scale(cr, 1, -0.6);
        hullPath();
        cairo_restore(cr);
        SetColour(cr, Mix(hull, 0x10283a, 0.6), 0.35);
        cairo_fill(cr);
    }
    const double mast = op.value("mast", 0.0);
    if (mast > 0) {
        // The mast is 5 px wide, stands on the deck line just aft of centre, and rises "mast"
        // pixels above it.
        cairo_rectangle(cr, -length * 0.05, -depth - mast, 5, mast);
        SetColour(cr, 0x5a4030);
        cairo_fill(cr);
        // Boom with the furled sail along it.
        cairo_move_to(cr, -length * 0.04, -depth - mast * 0.22);
        cairo_line_to(cr, -half * 0.85, -depth - mast * 0.16);
        cairo_set_line_width(cr, 4);
        SetColour(cr, 0x5a4030);
        cairo_stroke(cr);
        cairo_move_to(cr, -length * 0.05, -depth - mast * 0.26);
        cairo_curve_to(cr, -half * 0.4, -depth - mast * 0.32, -half * 0.7, -depth - mast * 0.24,
                       -half * 0.82, -depth - mast * 0.2);
        cairo_line_to(cr, -half * 0.82, -depth - mast * 0.14);
        cairo_line_to(cr, -length * 0.05, -depth - mast * 0.18);
        cairo_close_path(cr);
        SetColour(cr, Colour(op, "sail", "#ece2cc"));
        cairo_fill(cr);
        // Stays from the masthead to bow and stern.
        cairo_move_to(cr, half + length * 0.05, -depth * 1.1);
        cairo_line_to(cr, -length * 0.03, -depth - mast);
        cairo_line_to(cr, -half, -depth);
        cairo_set_line_width(cr, 1);
        SetColour(cr, 0x30302c, 0.7);
        cairo_stroke(cr);
        // A pennant.
        cairo_move_to(cr, -length * 0.03, -depth - mast);
        cairo_line_to(cr, -length * 0.03 - 22, -depth - mast + 4);
        cairo_line_to(cr, -length * 0.03, -depth - mast + 9);
        SetColour(cr, Colour(op, "flag", "#2c5aa0"));
        cairo_fill(cr);
    }
    if (op.value("cabin", false)) {
        // The cabin is painted before the hull, so the hull's raised bow edge overlaps its foot.
        cairo_rectangle(cr, -half * 0.45, -depth - depth * 0.8, half * 0.6, depth * 0.8);
        SetColour(cr, trim);
        cairo_fill(cr);
        for (int i = 0; i < 2; ++i) {
            cairo_arc(cr, -half * 0.32 + i * half * 0.28, -depth - depth * 0.42, depth * 0.17, 0,
                      2 * M_PI);
            SetColour(cr, 0x34505e);
            cairo_fill(cr);
        }
    }
    // The hull is filled after the mast, cabin and reflection so it covers their lower ends.
    hullPath();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, -depth, 0, depth * 0.4);
    AddStop(g, 0, Mix(hull, 0xffffff, 0.15));
    AddStop(g, 1, Mix(hull, 0x000000, 0.45));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Planking lines, the gunwale and the painted stripe.
    for (int i = 1; i < 4; ++i) {
        // Three planking lines at 0.7, 0.4 and 0.1 × depth above the waterline. With depth 48.4
        // they sit near −33.9, −19.4 and −4.8.
        const double py = -depth + i * depth * 0.3;
        cairo_move_to(cr, -half + 3, py);
        cairo_curve_to(cr, 0, py + depth * 0.05 * i, half * 0.6, py, half, py - depth * 0.15);
        SetColour(cr, 0x000000, 0.18);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    // Repeats the hull's deck segment as a 6 px gunwale, then draws a thinner stripe 8 px lower in
    // a trim/hull blend.
    cairo_move_to(cr, -half, -depth);
    cairo_line_to(cr, half + length * 0.06, -depth * 1.15);
    cairo_set_line_width(cr, 6);
    SetColour(cr, trim);
    cairo_stroke(cr);
    cairo_move_to(cr, -half, -depth + 8);
    cairo_line_to(cr, half + length * 0.02, -depth * 1.1 + 8);
    cairo_set_line_width(cr, 3);
    SetColour(cr, Mix(trim, hull, 0.5));
    cairo_stroke(cr);
    if (afloat) {
        // Water lapping at the hull.
        cairo_rectangle(cr, -half * 1.1, -2, length * 1.2, 4);
        SetColour(cr, 0xffffff, 0.25);
        cairo_fill(cr);
    }
    if (op.contains("name")) {
        cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
        // Font size follows hull depth, so the name scales with "length".
        cairo_set_font_size(cr, depth * 0.32);
        cairo_move_to(cr, half * 0.25, -depth * 0.45);
        SetColour(cr, trim, 0.9);
        cairo_show_text(cr, op["name"].get<std::string>().c_str());
    }
    cairo_restore(cr);
}

void RopeStroke(cairo_t* cr, double width, uint32_t colour) {
    // Strokes the current path three times. The first two preserve it; the last dashed stroke
    // consumes it. The outline is 2 px wider and darker, then the body is drawn, then short dashes
    // mark the strands. Width 5 gives 2 px marks every 6.5 px.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, width + 2);
    SetColour(cr, Mix(colour, 0x000000, 0.5));
    cairo_stroke_preserve(cr);
    cairo_set_line_width(cr, width);
    SetColour(cr, colour);
    cairo_stroke_preserve(cr);
    // The twist of the strands.
    const double dash[] = {2.0, width * 0.9};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_line_width(cr, width * 0.8);
    SetColour(cr, Mix(colour, 0x000000, 0.3), 0.7);
    cairo_stroke(cr);
    // Resets dash and cap so strokes drawn afterwards by any painter are solid and butt-ended.
    // Line width is left at width × 0.8.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

void PaintRope(cairo_t* cr, const Json& op, const std::string& where) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    PointOf(op, "from", where, x0, y0);
    PointOf(op, "to", where, x1, y1);
    const double sag = op.value("sag", 20.0);
    cairo_move_to(cr, x0, y0);
    // Both control points lie `sag` below the lower endpoint, at the thirds of the span. From
    // (0,100) to (90,120) with sag 20 the controls are (30,140) and (60,140), and the curve's
    // midpoint is at y = (100 + 420 + 420 + 120) / 8 = 132.5.
    cairo_curve_to(cr, x0 + (x1 - x0) / 3, std::max(y0, y1) + sag, x0 + (x1 - x0) * 2 / 3,
                   std::max(y0, y1) + sag, x1, y1);
    RopeStroke(cr, op.value("width", 5.0), Colour(op, "colour", "#c9a66b"));
}

// A coil of rope lying flat: stacked ellipses.
void PaintCoil(cairo_t* cr, const Json& op, const std::string& where) {
    double x = 0, y = 0;
    PointOf(op, "at", where, x, y);
    const double r = op.value("radius", 40.0);
    const uint32_t colour = Colour(op, "colour", "#c9a66b");
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The shadow ellipse is built under a 0.42 vertical scale, so its (4,10) offset lands 4 px
    // right and 4.2 px down. The scale is restored before filling.
    cairo_scale(cr, 1, 0.42);
    cairo_arc(cr, 4, 10, r + 4, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColour(cr, 0x000000, 0.3);
    cairo_fill(cr);
    // Rings shrink by 6 px while they stay larger than 35% of the radius. r = 40 gives radii 40,
    // 34, 28, 22 and 16. Each inner ring is raised 0.12 × (r − k), so the coil looks stacked.
    for (double k = r; k > r * 0.35; k -= 6) {
        cairo_save(cr);
        cairo_translate(cr, x, y - (r - k) * 0.12);
        cairo_scale(cr, 1, 0.42);
        cairo_arc(cr, 0, 0, k, 0, 2 * M_PI);
        // The ring is built under the squashed scale but stroked after the restore. Line width is
        // applied in the current user space at stroke time, so the rope stays evenly thick.
        cairo_restore(cr);
        RopeStroke(cr, 5, colour);
    }
}

// A tapering lighthouse in red and white bands with its lantern lit.
void PaintLighthouse(cairo_t* cr, const Json& op, const std::string& where) {
    double x = 0, base = 0;
    // "at" is the centre of the tower's foot. The tower rises "height" from there and narrows to
    // 65% of its width at the top.
    PointOf(op, "at", where, x, base);
    const double h = op.value("height", 160.0), w = op.value("width", 40.0);
    const double top = base - h, tw = w * 0.65;
    cairo_move_to(cr, x - w / 2, base);
    cairo_line_to(cr, x - tw / 2, top);
    cairo_line_to(cr, x + tw / 2, top);
    cairo_line_to(cr, x + w / 2, base);
    cairo_close_path(cr);
    SetColour(cr, 0xf4efe6);
    cairo_fill_preserve(cr);
    cairo_save(cr);
    // Clipping to the preserved tower outline lets the bands and shading be plain rectangles.
    // Bands are 12% of the height, starting 12% below the top and repeating every 25%: at 0.12,
    // 0.37, 0.62 and 0.87.
    cairo_clip(cr);
    for (int i = 0; i < 4; ++i) {
        cairo_rectangle(cr, x - w, top + h * (0.12 + i * 0.25), 2 * w, h * 0.12);
    }
    SetColour(cr, 0xc0392b);
    cairo_fill(cr);
    // Darkens only the right half, from the centre line outward, within the tower clip.
    cairo_rectangle(cr, x, top, w, h);
    SetColour(cr, 0x000000, 0.18);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_rectangle(cr, x - tw / 2 - 4, top - 3, tw + 8, 4);
    SetColour(cr, 0x2c2c2c);
    cairo_fill(cr);
    // Lantern glass sits on the gallery slab and is 0.7 × top width tall minus 3. With the default
    // width 40, the top width is 26 and the glass is 15.2 tall.
    cairo_rectangle(cr, x - tw / 2 + 2, top - tw * 0.7, tw - 4, tw * 0.7 - 3);
    SetColour(cr, 0xffe9a0);
    cairo_fill(cr);
    cairo_move_to(cr, x - tw / 2, top - tw * 0.7);
    cairo_line_to(cr, x, top - tw * 1.2);
    cairo_line_to(cr, x + tw / 2, top - tw * 0.7);
    cairo_close_path(cr);
    SetColour(cr, 0x8c2a20);
    cairo_fill(cr);
    cairo_pattern_t* glow =
        cairo_pattern_create_radial(x, top - tw * 0.35, 0, x, top - tw * 0.35, w * 1.6);
    AddStop(glow, 0, 0xfff2c0, 0.6);
    AddStop(glow, 1, 0xfff2c0, 0);
    cairo_arc(cr, x, top - tw * 0.35, w * 1.6, 0, 2 * M_PI);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

// A fishing net hanging in loops, with cork floats along its top.
void PaintNet(cairo_t* cr, const Json& op, const std::string& where) {
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#5a6a58");
    const double mesh = op.value("mesh", 12.0);
    cairo_save(cr);
    // The outline sags between the two top corners.
    cairo_move_to(cr, r.x, r.y);
    cairo_line_to(cr, r.x + r.w, r.y);
    cairo_curve_to(cr, r.x + r.w * 0.95, r.y + r.h * 0.7, r.x + r.w * 0.7, r.y + r.h,
                   r.x + r.w * 0.5, r.y + r.h);
    cairo_curve_to(cr, r.x + r.w * 0.3, r.y + r.h, r.x + r.w * 0.05, r.y + r.h * 0.7, r.x, r.y);
    cairo_close_path(cr);
    cairo_clip(cr);
    cairo_set_line_width(cr, 1.2);
    // Starting at −height and running to width + height lets diagonals that begin outside the rect
    // still cross it. Every line slopes 0.8 × height sideways over the full height.
    for (double d = -r.h; d < r.w + r.h; d += mesh) {
        cairo_move_to(cr, r.x + d, r.y);
        cairo_line_to(cr, r.x + d + r.h * 0.8, r.y + r.h);
        cairo_move_to(cr, r.x + d, r.y);
        cairo_line_to(cr, r.x + d - r.h * 0.8, r.y + r.h);
    }
    SetColour(cr, Mix(colour, 0x000000, 0.4), 0.5);
    cairo_set_line_width(cr, 2.2);
    // The whole mesh is one path, stroked wide and dark first, then thin in the net colour, so
    // each cord has a dark outline.
    cairo_stroke_preserve(cr);
    SetColour(cr, colour, 0.9);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
    cairo_restore(cr);
    // Floats are placed every 30 px, keeping 8 px clear of each side. They are drawn after the
    // clip is restored so they can sit on the top edge.
    for (double x = r.x + 8; x < r.x + r.w - 8; x += 30) {
        cairo_save(cr);
        cairo_translate(cr, x, r.y + 2);
        cairo_scale(cr, 1, 0.6);
        cairo_arc(cr, 0, 0, 7, 0, 2 * M_PI);
        cairo_restore(cr);
        SetColour(cr, 0xc07a3a);
        cairo_fill(cr);
    }
    // The head rope along the top edge is drawn last so it covers the floats' upper halves.
    cairo_move_to(cr, r.x, r.y);
    cairo_line_to(cr, r.x + r.w, r.y);
    RopeStroke(cr, 3, 0xc9a66b);
}

// A brass-ringed porthole showing sea and sky.
void PaintPorthole(cairo_t* cr, const Json& op, const std::string& where) {
    double x = 0, y = 0;
    PointOf(op, "at", where, x, y);
    const double r = op.value("radius", 40.0);
    // The drop shadow is offset (4,5) and 1 px larger than the brass ring of radius r + 9.
    cairo_arc(cr, x + 4, y + 5, r + 10, 0, 2 * M_PI);
    SetColour(cr, 0x000000, 0.35);
    cairo_fill(cr);
    cairo_arc(cr, x, y, r + 9, 0, 2 * M_PI);
    // A diagonal gradient from light at top-left to dark at bottom-right gives the brass a rounded
    // look.
    cairo_pattern_t* brass = cairo_pattern_create_linear(x - r, y - r, x + r, y + r);
    AddStop(brass, 0, 0xf2d88a);
    AddStop(brass, 0.5, 0xb8892e);
    AddStop(brass, 1, 0x6e4e18);
    cairo_set_source(cr, brass);
    cairo_fill(cr);
    cairo_pattern_destroy(brass);
    cairo_save(cr);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_clip(cr);
    cairo_rectangle(cr, x - r, y - r, 2 * r, 2 * r);
    // The sky fills the whole glass square, ending at the horizon 0.1 × r below centre. The sea
    // then covers everything below that line.
    FillVertical(cr, y - r, y + r * 0.1, Colour(op, "sky", "#8cc0e8"), 0xf0e4cc);
    cairo_rectangle(cr, x - r, y + r * 0.1, 2 * r, r);
    FillVertical(cr, y + r * 0.1, y + r, Colour(op, "sea", "#3a7a98"), 0x1a4058);
    // A white wedge across the upper-left of the glass, inside the glass clip, gives the glare.
    cairo_move_to(cr, x - r, y - r * 0.2);
    cairo_line_to(cr, x - r * 0.2, y - r);
    cairo_line_to(cr, x + r * 0.1, y - r);
    cairo_line_to(cr, x - r, y + r * 0.15);
    cairo_close_path(cr);
    SetColour(cr, 0xffffff, 0.25);
    cairo_fill(cr);
    cairo_restore(cr);
    // Eight rivets at 45° steps sit midway across the ring, radius r + 5.
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        cairo_arc(cr, x + std::cos(a) * (r + 5), y + std::sin(a) * (r + 5), 2, 0, 2 * M_PI);
        SetColour(cr, 0x5a3e10);
        cairo_fill(cr);
    }
}

// The carved gilt rail of a great mirror down the left edge of "rect", and
// light sheen across the glass inside it.
void PaintMirrorFrame(cairo_t* cr, const Json& op, const std::string& where) {
    // "rect" covers both the rail, which is the left "rail" pixels, and the glass to its right.
    // The sheen and shade are confined to the glass part.
    const Rect r = RectOf(op, "rect", where);
    const uint32_t gold = Colour(op, "colour", "#c9a24a");
    const double rail = op.value("rail", 26.0);
    const double sheen = op.value("sheen", 0.14);
    cairo_save(cr);
    cairo_rectangle(cr, r.x + rail, r.y, r.w - rail, r.h);
    cairo_clip(cr);
    for (int i = 0; i < 2; ++i) {
        // Two slanted bands, 24 and 14 px wide at their feet, start 20 and 80 px right of the
        // rail. Their tops lean 0.25 × height further right.
        const double x = r.x + rail + 20 + i * 60;
        cairo_move_to(cr, x, r.y + r.h);
        cairo_line_to(cr, x + 24 - i * 10, r.y + r.h);
        cairo_line_to(cr, x + 24 - i * 10 + r.h * 0.25, r.y);
        cairo_line_to(cr, x + r.h * 0.25, r.y);
        cairo_close_path(cr);
        // Sheen opacity is zero at the top and bottom and peaks at "sheen" 40% of the way down.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
        AddStop(g, 0, 0xffffff, 0);
        AddStop(g, 0.4, 0xffffff, sheen);
        AddStop(g, 1, 0xffffff, 0);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    cairo_restore(cr);
    // A 10 px shadow cast by the rail onto the glass, fading from 45% black to clear.
    cairo_rectangle(cr, r.x + rail, r.y, 10, r.h);
    cairo_pattern_t* shade = cairo_pattern_create_linear(r.x + rail, 0, r.x + rail + 10, 0);
    AddStop(shade, 0, 0x000000, 0.45);
    AddStop(shade, 1, 0x000000, 0);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    cairo_rectangle(cr, r.x, r.y, rail, r.h);
    // Five stops, dark at both edges and bright just left of centre, give the rail a rounded
    // moulding.
    cairo_pattern_t* g = cairo_pattern_create_linear(r.x, 0, r.x + rail, 0);
    AddStop(g, 0, Mix(gold, 0x000000, 0.45));
    AddStop(g, 0.3, Mix(gold, 0xffffff, 0.35));
    AddStop(g, 0.55, gold);
    AddStop(g, 0.8, Mix(gold, 0xffffff, 0.2));
    AddStop(g, 1, Mix(gold, 0x000000, 0.5));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Beads carved along the rail.
    for (double y = r.y + 8; y < r.y + r.h; y += 14) {
        cairo_arc(cr, r.x + rail / 2, y, rail * 0.16, 0, 2 * M_PI);
        SetColour(cr, Mix(gold, 0xffffff, 0.45));
        cairo_fill(cr);
        cairo_arc(cr, r.x + rail / 2 + 1, y + 1.5, rail * 0.16, 0, M_PI);
        SetColour(cr, 0x000000, 0.25);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// The part of an open box or basket to paint: all of it, or the "back" (up
// to the opening's far rim, with the dark inside) or the "front" (the side
// facing the viewer) alone, so that what lies in it can go between the two.
enum class Part { Whole, Back, Front };

Part PartOf(const Json& op, const std::string& where) {
    // Missing "part" means "whole". Any other string than the three names throws.
    const std::string part = op.value("part", "whole");
    if (part == "whole") {
        return Part::Whole;
    }
    if (part == "back") {
        return Part::Back;
    }
    if (part == "front") {
        return Part::Front;
    }
    throw ContentError(where + ": \"part\" is \"whole\", \"back\" or \"front\"");
}

// A wooden crate: boards in a frame with a cross brace. An "open" crate
// ({"open": depth}) is seen from a little above: its top is a dark opening
// `depth` pixels deep behind the front side.
void PaintCrate(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#a07a4a");
    const double open = op.value("open", 0.0);
    const Part part = PartOf(op, where);
    // An open crate with part "back" paints only its shadow and opening and returns. The caller
    // can then paint contents before painting the "front".
    if (open > 0) {
        if (part != Part::Front) {
            // The far side's top edge, the inside in shadow, the near rim.
            cairo_rectangle(cr, r.x + 6, r.y + 8, r.w, r.h);
            SetColour(cr, 0x000000, 0.35);
            cairo_fill(cr);
            cairo_rectangle(cr, r.x, r.y, r.w, open);
            SetColour(cr, Mix(colour, 0x000000, 0.25));
            cairo_fill(cr);
            // The dark interior is inset 5 px from the rim band, so a lighter wooden rim shows
            // around it.
            cairo_rectangle(cr, r.x + 5, r.y + 5, r.w - 10, open - 5);
            FillVertical(cr, r.y + 5, r.y + open, Mix(colour, 0x000000, 0.75),
                         Mix(colour, 0x000000, 0.5));
        }
        if (part == Part::Back) {
            return;
        }
        // The front side starts below the opening. Rect [100,200,80,60] with open 15 becomes a
        // side at y 215, 45 px tall.
        r.y += open;
        r.h -= open;
    } else if (part != Part::Whole) {
        // A closed crate has no opening to put things in, so asking for a part is rejected.
        throw ContentError(where + ": only an \"open\" crate has parts");
    }
    // Shadow for a closed crate and for a whole open one. For a whole open crate it is drawn on
    // the shrunken side rect.
    if (open <= 0 || part == Part::Whole) {
        cairo_rectangle(cr, r.x + 6, r.y + 8, r.w, r.h);
        SetColour(cr, 0x000000, 0.35);
        cairo_fill(cr);
    }
    // Reuses the plank painter for horizontal boards about a fifth of the side high, at least 8
    // px. With length = width + 10, each board gets at most one end. The colour string is passed
    // on unparsed, and the board painter's draws advance the shared generator.
    Json boards = {{"rect", {r.x, r.y, r.w, r.h}},
                   {"colour", op.value("colour", std::string("#a07a4a"))},
                   {"board", std::max(8.0, r.h / 5)},
                   {"length", r.w + 10}};
    PaintPlanks(cr, boards, where, rng);
    // Frame thickness is a twelfth of the width, at least 6. Width 80 gives 6.67 and width 60
    // gives 6. The stroke is inset by f/2 so it stays inside the rect.
    const double f = std::max(6.0, r.w / 12);
    cairo_set_line_width(cr, f);
    SetColour(cr, Mix(colour, 0x000000, 0.3));
    cairo_rectangle(cr, r.x + f / 2, r.y + f / 2, r.w - f, r.h - f);
    cairo_stroke(cr);
    // The cross brace runs from the bottom-left to the top-right, inside the frame.
    cairo_move_to(cr, r.x + f, r.y + r.h - f);
    cairo_line_to(cr, r.x + r.w - f, r.y + f);
    cairo_stroke(cr);
    // A solid box: lit on the light's side, darker towards the floor, with
    // a shadowed end and corner irons.
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_pattern_t* shade = cairo_pattern_create_linear(r.x, r.y, r.x + r.w, r.y + r.h);
    AddStop(shade, 0, 0xffffff, 0.12);
    AddStop(shade, 0.5, 0x000000, 0);
    AddStop(shade, 1, 0x000000, 0.3);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    cairo_rectangle(cr, r.x + r.w - f * 0.6, r.y, f * 0.6, r.h);
    SetColour(cr, 0x000000, 0.25);
    cairo_fill(cr);
    // Four square irons, 1.2 × f on a side, sit flush in the corners, each with a light bolt head
    // at its centre.
    for (double cx : {r.x, r.x + r.w - f * 1.2}) {
        for (double cy : {r.y, r.y + r.h - f * 1.2}) {
            cairo_rectangle(cr, cx, cy, f * 1.2, f * 1.2);
            SetColour(cr, 0x3a3632, 0.85);
            cairo_fill(cr);
            cairo_arc(cr, cx + f * 0.6, cy + f * 0.6, 1.6, 0, 2 * M_PI);
            SetColour(cr, 0xb0a898);
            cairo_fill(cr);
        }
    }
    cairo_rectangle(cr, r.x, r.y, r.w, 2);
    SetColour(cr, 0xffffff, 0.25);
    cairo_fill(cr);
    if (op.contains("label")) {
        cairo_select_font_face(cr, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, r.h * 0.2);
        cairo_move_to(cr, r.x + r.w * 0.2, r.y + r.h * 0.4);
        SetColour(cr, 0x2a1a10, 0.55);
        cairo_show_text(cr, op["label"].get<std::string>().c_str());
    }
}

// A standing barrel: bulging staves and iron hoops, its top an ellipse.
void PaintBarrel(cairo_t* cr, const Json& op, const std::string& where) {
    const Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#8a5a30");
    // `top` is the half-height of the end ellipses, 16% of the width. Width 60 gives 9.6.
    const double top = r.w * 0.16;
    cairo_save(cr);
    // The shadow ellipse is drawn as a unit circle under a scale, centred 6 px right of the
    // barrel's foot. The scale is restored before the fill.
    cairo_translate(cr, r.x + r.w / 2 + 6, r.y + r.h);
    cairo_scale(cr, r.w * 0.55, top);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColour(cr, 0x000000, 0.35);
    cairo_fill(cr);
    // Sides bulge 4% of the width past the rect between 40% and 60% of the height. The bottom
    // curves down past the rect by up to 0.6 × top, matching the foreshortened base.
    auto body = [&] {
        cairo_move_to(cr, r.x + r.w * 0.06, r.y + top);
        cairo_curve_to(cr, r.x - r.w * 0.04, r.y + r.h * 0.4, r.x - r.w * 0.04, r.y + r.h * 0.6,
                       r.x + r.w * 0.06, r.y + r.h - top);
        cairo_curve_to(cr, r.x + r.w * 0.3, r.y + r.h + top * 0.6, r.x + r.w * 0.7,
                       r.y + r.h + top * 0.6, r.x + r.w * 0.94, r.y + r.h - top);
        cairo_curve_to(cr, r.x + r.w * 1.04, r.y + r.h * 0.6, r.x + r.w * 1.04, r.y + r.h * 0.4,
                       r.x + r.w * 0.94, r.y + top);
        cairo_close_path(cr);
    };
    body();
    cairo_pattern_t* g = cairo_pattern_create_linear(r.x, 0, r.x + r.w, 0);
    AddStop(g, 0, Mix(colour, 0x000000, 0.5));
    AddStop(g, 0.35, Mix(colour, 0xffffff, 0.2));
    AddStop(g, 1, Mix(colour, 0x000000, 0.55));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    body();
    cairo_clip(cr);
    // Stave lines every seventh of the width are stroked inside the body clip, so their ends
    // follow the curved top and bottom.
    for (double x = r.x + r.w / 7; x < r.x + r.w; x += r.w / 7) {
        cairo_move_to(cr, x, r.y);
        cairo_line_to(cr, x, r.y + r.h + top);
    }
    cairo_set_line_width(cr, 1);
    SetColour(cr, 0x000000, 0.3);
    cairo_stroke(cr);
    // Hoops at 22% and 78% of the height are 8 px wider than the rect. The clip trims them to the
    // bulging outline.
    for (double f : {0.22, 0.78}) {
        cairo_rectangle(cr, r.x - 4, r.y + r.h * f - 3, r.w + 8, 6);
    }
    SetColour(cr, 0x3a3632);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_save(cr);
    // The lid ellipse is narrower than the barrel (0.44 × width each side) and is stroked after
    // the restore, so its 3 px rim is not scaled.
    cairo_translate(cr, r.x + r.w / 2, r.y + top);
    cairo_scale(cr, r.w * 0.44, top);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColour(cr, Mix(colour, 0xffffff, 0.1));
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    SetColour(cr, 0x3a3632);
    cairo_stroke(cr);
}

// A ring lifebuoy in red and white quarters with a grab line round it.
void PaintLifebuoy(cairo_t* cr, const Json& op, const std::string& where) {
    double x = 0, y = 0;
    PointOf(op, "at", where, x, y);
    // The hole's radius is 55% of the outer radius.
    const double r = op.value("radius", 34.0), inner = r * 0.55;
    const uint32_t colour = Colour(op, "colour", "#d0392b");
    // An outer arc followed by a reversed inner arc gives opposite windings, so the fill leaves
    // the hole empty.
    cairo_arc(cr, x + 4, y + 6, r, 0, 2 * M_PI);
    cairo_arc_negative(cr, x + 4, y + 6, inner, 2 * M_PI, 0);
    SetColour(cr, 0x000000, 0.35);
    cairo_fill(cr);
    // Eight 45° segments, each built from an outer arc and a reversed inner arc. Even segments
    // take "colour" and odd segments take off-white.
    for (int i = 0; i < 8; ++i) {
        const double a0 = i * M_PI / 4, a1 = a0 + M_PI / 4;
        cairo_arc(cr, x, y, r, a0, a1);
        cairo_arc_negative(cr, x, y, inner, a1, a0);
        cairo_close_path(cr);
        SetColour(cr, i % 2 ? 0xf2ede2 : colour);
        cairo_fill(cr);
    }
    // Round shading: lit from the top left.
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_arc_negative(cr, x, y, inner, 2 * M_PI, 0);
    cairo_pattern_t* g = cairo_pattern_create_linear(x - r, y - r, x + r, y + r);
    AddStop(g, 0, 0xffffff, 0.25);
    AddStop(g, 0.5, 0xffffff, 0);
    AddStop(g, 1, 0x000000, 0.35);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    for (int i = 0; i < 4; ++i) {
        // Centres at π/8 + i·π/2 are the middles of segments 0, 2, 4 and 6, which are the coloured
        // ones. A half-span of 0.35 rad is under half a segment (about 0.39), so each grab line
        // stays within its segment.
        const double a = M_PI / 8 + i * M_PI / 2;
        cairo_arc(cr, x, y, (r + inner) / 2, a - 0.35, a + 0.35);
        RopeStroke(cr, 2.5, 0xd8c8a0);
    }
}

// A run of roof tiles along a line: the eave of a shed or a fish market,
// `depth` pixels deep below the line.
void PaintRoof(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    PointOf(op, "from", where, x0, y0);
    PointOf(op, "to", where, x1, y1);
    const double depth = op.value("depth", 40.0), tile = op.value("tile", 16.0);
    const uint32_t colour = Colour(op, "colour", "#8a3a2a");
    // Points under 1 px apart leave no direction to rotate into, so they are rejected.
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (length < 1) {
        throw ContentError(where + ": a roof needs two distinct points");
    }
    cairo_save(cr);
    // After the rotation, x runs along the line from "from" to "to" and y runs "depth" pixels down
    // from it. All drawing below uses that frame.
    cairo_translate(cr, x0, y0);
    cairo_rotate(cr, std::atan2(y1 - y0, x1 - x0));
    cairo_rectangle(cr, 0, 0, length, depth + 8);
    SetColour(cr, 0x000000, 0.35);
    cairo_fill(cr);
    // Rows step 0.8 × tile and each tile is a full tile tall, so later, lower rows cover the
    // rounded bottoms of earlier ones. Depth 40 and tile 16 give rows at 0, 12.8, 25.6 and 38.4.
    for (double row = 0; row < depth; row += tile * 0.8) {
        // Alternate rows shift by half a tile so joints stagger. Starting at −offset keeps the
        // shifted rows covering x = 0. Tiles are not clipped and can run up to a tile past "to".
        const double offset = std::fmod(row / (tile * 0.8), 2) < 1 ? 0 : tile / 2;
        for (double t = -offset; t < length; t += tile) {
            const uint32_t c = Mix(colour, rng.Int(0, 1) ? 0xffffff : 0x201008, rng.Real(0, 0.16));
            cairo_move_to(cr, t, row);
            cairo_line_to(cr, t + tile, row);
            cairo_line_to(cr, t + tile, row + tile * 0.75);
            cairo_curve_to(cr, t + tile * 0.75, row + tile, t + tile * 0.25, row + tile, t,
                           row + tile * 0.75);
            cairo_close_path(cr);
            FillVertical(cr, row, row + tile, Mix(c, 0xffffff, 0.12), Mix(c, 0x000000, 0.3));
        }
    }
    // A dark strip from depth − 2 to depth + 4 forms the eave edge over the last row's lower part.
    cairo_rectangle(cr, 0, depth - 2, length, 6);
    SetColour(cr, Mix(colour, 0x000000, 0.55));
    cairo_fill(cr);
    cairo_restore(cr);
}

// A wicker basket: woven sides with a rim; "part" as for an open crate.
void PaintBasket(cairo_t* cr, const Json& op, const std::string& where) {
    Rect r = RectOf(op, "rect", where);
    const uint32_t colour = Colour(op, "colour", "#b08850");
    const Part part = PartOf(op, where);
    // The rim's depth is 22% of the height. Height 50 gives 11, and the weave rows below are then
    // max(4, 5) = 5 px.
    const double rim = r.h * 0.22;
    // The back part draws the ground shadow and the dark opening, an ellipse across the full
    // width, rim/2 tall, at the top. The front part leaves both out.
    if (part != Part::Front) {
        cairo_save(cr);
        cairo_translate(cr, r.x + r.w / 2 + 6, r.y + r.h + 2);
        cairo_scale(cr, r.w * 0.55, rim * 0.6);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        SetColour(cr, 0x000000, 0.35);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, r.x + r.w / 2, r.y + rim / 2);
        cairo_scale(cr, r.w / 2, rim / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        SetColour(cr, Mix(colour, 0x000000, 0.65));
        cairo_fill(cr);
    }
    if (part == Part::Back) {
        return;
    }
    // The side: slightly tapering, woven in rows.
    const double top = r.y + rim / 2, taper = r.w * 0.06;
    // The top edge dips rim/2 at its control points, so it bows towards the viewer. The sides
    // taper in by 6% of the width at the foot.
    auto side = [&] {
        cairo_move_to(cr, r.x, top);
        cairo_curve_to(cr, r.x + r.w * 0.3, top + rim / 2, r.x + r.w * 0.7, top + rim / 2,
                       r.x + r.w, top);
        cairo_line_to(cr, r.x + r.w - taper, r.y + r.h - rim / 3);
        cairo_curve_to(cr, r.x + r.w * 0.7, r.y + r.h + rim / 4, r.x + r.w * 0.3,
                       r.y + r.h + rim / 4, r.x + taper, r.y + r.h - rim / 3);
        cairo_close_path(cr);
    };
    side();
    cairo_pattern_t* g = cairo_pattern_create_linear(r.x, 0, r.x + r.w, 0);
    AddStop(g, 0, Mix(colour, 0xffffff, 0.15));
    AddStop(g, 0.4, colour);
    AddStop(g, 1, Mix(colour, 0x000000, 0.45));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    side();
    cairo_clip(cr);
    const double row = std::max(4.0, r.h / 10);
    for (double y = top; y < r.y + r.h + rim; y += row) {
        // Stitch highlights sit every 12 px, with alternate rows shifted by 6, giving a woven
        // pattern. They are clipped to the side outline, and a dark line marks each row.
        for (double x = r.x + (int((y - top) / row) % 2) * 6; x < r.x + r.w; x += 12) {
            cairo_save(cr);
            cairo_translate(cr, x + 3, y + row / 2);
            cairo_scale(cr, 6, row / 2 - 0.5);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            SetColour(cr, 0xffffff, 0.14);
            cairo_fill(cr);
        }
        cairo_move_to(cr, r.x, y);
        cairo_line_to(cr, r.x + r.w, y);
        cairo_set_line_width(cr, 1);
        SetColour(cr, 0x000000, 0.3);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    // The rim: a thick rolled edge along the near side.
    cairo_move_to(cr, r.x, top);
    cairo_curve_to(cr, r.x + r.w * 0.3, top + rim / 2, r.x + r.w * 0.7, top + rim / 2, r.x + r.w,
                   top);
    RopeStroke(cr, std::max(4.0, rim * 0.35), Mix(colour, 0xffffff, 0.1));
}

// An iron lamp post with a glazed lantern on top, its foot at "at".
void PaintLampPost(cairo_t* cr, const Json& op, const std::string& where) {
    double x = 0, y = 0;
    PointOf(op, "at", where, x, y);
    // Post thickness is 3% of the height, at least 4. Height 200 gives 6.
    const double h = op.value("height", 200.0), w = std::max(4.0, h * 0.03);
    const uint32_t iron = Colour(op, "colour", "#2a3230");
    // A short ground shadow to the right of the foot, three post-widths long.
    cairo_rectangle(cr, x - w / 2 + 5, y - 4, w * 3, 8);
    SetColour(cr, 0x000000, 0.3);
    cairo_fill(cr);
    cairo_rectangle(cr, x - w / 2, y - h, w, h);
    cairo_pattern_t* g = cairo_pattern_create_linear(x - w / 2, 0, x + w / 2, 0);
    AddStop(g, 0, Mix(iron, 0xffffff, 0.3));
    AddStop(g, 1, Mix(iron, 0x000000, 0.5));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_rectangle(cr, x - w * 1.2, y - h * 0.25, w * 2.4, h * 0.25);
    SetColour(cr, iron);
    cairo_fill(cr);
    // The lantern sits on top of the post and widens upward from 4w at its base to 5.2w at its
    // top. Width 6 gives 24 px at the base and 33 px tall.
    const double lw = w * 4, lh = w * 5.5, ly = y - h - lh;
    cairo_move_to(cr, x - lw / 2, ly + lh);
    cairo_line_to(cr, x + lw / 2, ly + lh);
    cairo_line_to(cr, x + lw * 0.65, ly);
    cairo_line_to(cr, x - lw * 0.65, ly);
    cairo_close_path(cr);
    SetColour(cr, 0xffe9a8, 0.9);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    SetColour(cr, iron);
    cairo_stroke(cr);
    // The cap overhangs the glass and rises 0.45 × the lantern height to a point.
    cairo_move_to(cr, x - lw * 0.8, ly);
    cairo_line_to(cr, x, ly - lh * 0.45);
    cairo_line_to(cr, x + lw * 0.8, ly);
    cairo_close_path(cr);
    SetColour(cr, iron);
    cairo_fill(cr);
}

// Far gulls: small curved strokes scattered over the sky in `rect`.
void PaintBirds(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, "rect", where);
    const int count = op.value("count", 6);
    const uint32_t colour = Colour(op, "colour", "#4a5058");
    for (int i = 0; i < count; ++i) {
        const double x = rng.Real(r.x, r.x + r.w), y = rng.Real(r.y, r.y + r.h);
        // Sizes grow from 0.5× at the top of "rect" to 1.5× at its bottom, so lower birds look
        // nearer. max(1, height) avoids dividing by zero for a flat rect. Each bird makes three
        // draws.
        const double s = rng.Real(4, 9) * (0.5 + (y - r.y) / std::max(1.0, r.h));
        // Two curves meet at (x, y). Wing tips sit 0.2 × size above it and the wing crowns rise to
        // about 0.6 × size, giving a gull outline.
        cairo_move_to(cr, x - s, y - s * 0.2);
        cairo_curve_to(cr, x - s * 0.6, y - s * 0.6, x - s * 0.2, y - s * 0.5, x, y);
        cairo_curve_to(cr, x + s * 0.2, y - s * 0.5, x + s * 0.6, y - s * 0.6, x + s, y - s * 0.2);
        cairo_set_line_width(cr, std::max(1.0, s * 0.22));
        SetColour(cr, colour, 0.8);
        cairo_stroke(cr);
    }
}

// An iron mooring bollard with a rope made fast round it, its foot at "at".
void PaintBollard(cairo_t* cr, const Json& op, const std::string& where) {
    double x = 0, y = 0;
    PointOf(op, "at", where, x, y);
    // Height is 1.1 × width. The body narrows from 0.36 × width each side at the foot before
    // flaring to the full width at 0.85 × height.
    const double w = op.value("width", 40.0), h = w * 1.1;
    const uint32_t iron = Colour(op, "colour", "#2e3436");
    cairo_save(cr);
    cairo_translate(cr, x + 8, y);
    cairo_scale(cr, w * 0.7, w * 0.2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColour(cr, 0x000000, 0.35);
    cairo_fill(cr);
    auto body = [&] {
        cairo_move_to(cr, x - w * 0.36, y);
        cairo_curve_to(cr, x - w * 0.3, y - h * 0.5, x - w * 0.28, y - h * 0.7, x - w * 0.5,
                       y - h * 0.85);
        cairo_line_to(cr, x + w * 0.5, y - h * 0.85);
        cairo_curve_to(cr, x + w * 0.28, y - h * 0.7, x + w * 0.3, y - h * 0.5, x + w * 0.36, y);
        cairo_close_path(cr);
    };
    body();
    cairo_pattern_t* g = cairo_pattern_create_linear(x - w / 2, 0, x + w / 2, 0);
    AddStop(g, 0, Mix(iron, 0xffffff, 0.35));
    AddStop(g, 0.4, iron);
    AddStop(g, 1, Mix(iron, 0x000000, 0.55));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    // The top ellipse sits just above the flare, at 0.88 × height.
    cairo_translate(cr, x, y - h * 0.88);
    cairo_scale(cr, w * 0.5, w * 0.14);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    SetColour(cr, Mix(iron, 0xffffff, 0.25));
    cairo_fill(cr);
    const uint32_t rope = Colour(op, "rope", "#c9a66b");
    for (int i = 0; i < 3; ++i) {
        // Three rope turns at 28%, 40% and 52% of the height. Each sags 6 px mid-way and ends 2 px
        // higher than it starts.
        const double ry = y - h * (0.28 + i * 0.12);
        cairo_move_to(cr, x - w * 0.4, ry);
        cairo_curve_to(cr, x - w * 0.1, ry + 6, x + w * 0.1, ry + 6, x + w * 0.4, ry - 2);
        RopeStroke(cr, 4, rope);
    }
}

// A row of books standing on the bottom of `rect`: spines of varied width,
// height and colour, some leaning, with lit edges and bands.
void PaintBooks(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, "rect", where);
    static const uint32_t kColours[] = {0x7a2a26, 0x2f4a6a, 0x3e5a36, 0x8a6a2a,
                                        0x5a3a5a, 0x2a2a2a, 0x9a4a2a, 0x6a6a5a};
    double x = r.x;
    // Stops once less than 6 px remains, so no sliver book starts at the right edge. The width is
    // also clamped to the space left.
    while (x < r.x + r.w - 6) {
        const double w = std::min(rng.Real(7, 16), r.x + r.w - x);
        const double h = r.h * rng.Real(0.62, 1.0);
        const uint32_t c = Mix(kColours[rng.Int(0, 7)], 0x000000, rng.Real(0, 0.25));
        // A book leans only when the draw is 0, tilting 0.12 to 0.3 rad clockwise about its
        // bottom-left corner.
        const double lean = rng.Int(0, 9) == 0 ? rng.Real(0.12, 0.3) : 0;
        cairo_save(cr);
        cairo_translate(cr, x, r.y + r.h);
        cairo_rotate(cr, lean);
        cairo_rectangle(cr, 0, -h, w, h);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
        AddStop(g, 0, Mix(c, 0xffffff, 0.25));
        AddStop(g, 0.5, c);
        AddStop(g, 1, Mix(c, 0x000000, 0.45));
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        for (double band : {0.12, 0.82}) {
            cairo_rectangle(cr, 0, -h * (1 - band), w, 2);
            SetColour(cr, 0xd8b860, 0.7);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        // A leaning book's top moves about h × lean to the right, so the next book is pushed past
        // it. With h 60 and lean 0.2 that adds about 14 px. Upright books get a gap of 0 to 1.5
        // px.
        x += w + (lean > 0 ? h * lean + 2 : rng.Real(0, 1.5));
    }
}

} // namespace

bool PaintHarbour(cairo_t* cr, const Json& op, int width, int height, const std::string& where,
                  Rng& rng) {
    // A missing "kind" reads as an empty string and falls through to false.
    const std::string kind = op.value("kind", "");
    if (kind == "sky") {
        PaintSky(cr, op, width);
    } else if (kind == "sea") {
        PaintSea(cr, op, width, height, rng);
    } else if (kind == "town") {
        PaintTown(cr, op, width, rng);
    } else if (kind == "stones") {
        PaintStones(cr, op, where, rng);
    } else if (kind == "planks") {
        PaintPlanks(cr, op, where, rng);
    } else if (kind == "piles") {
        PaintPiles(cr, op, where, rng);
    } else if (kind == "boat") {
        PaintBoat(cr, op, where);
    } else if (kind == "rope") {
        PaintRope(cr, op, where);
    } else if (kind == "coil") {
        PaintCoil(cr, op, where);
    } else if (kind == "lighthouse") {
        PaintLighthouse(cr, op, where);
    } else if (kind == "net") {
        PaintNet(cr, op, where);
    } else if (kind == "porthole") {
        PaintPorthole(cr, op, where);
    } else if (kind == "crate") {
        PaintCrate(cr, op, where, rng);
    } else if (kind == "barrel") {
        PaintBarrel(cr, op, where);
    } else if (kind == "mirrorframe") {
        PaintMirrorFrame(cr, op, where);
    } else if (kind == "lifebuoy") {
        PaintLifebuoy(cr, op, where);
    } else if (kind == "roof") {
        PaintRoof(cr, op, where, rng);
    } else if (kind == "basket") {
        PaintBasket(cr, op, where);
    } else if (kind == "lamppost") {
        PaintLampPost(cr, op, where);
    } else if (kind == "birds") {
        PaintBirds(cr, op, where, rng);
    } else if (kind == "bollard") {
        PaintBollard(cr, op, where);
    } else if (kind == "books") {
        PaintBooks(cr, op, where, rng);
    } else {
        // False means nothing was painted for this kind. Painters can throw after painting part of
        // an op, as a sky with a malformed "sun" does.
        return false;
    }
    return true;
}

} // namespace Tovo::Content
