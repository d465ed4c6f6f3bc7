/*
 * Paints interior and clutter layers with cairo for the content compiler. PaintHouse reads each
 * op's "kind" and hands the op to one painter. Painters read their geometry through RectOf or
 * PointOf, which throw ContentError naming `where`, and read colours through Colour or Palette,
 * which fall back to built-in values. Shared helpers build the textures: Wood lays grain and knots
 * and then calls Mottle, and Speckle adds dust. Rounded, RoundedRect and ShadowUnder shade and
 * outline the shapes. Each painter draws in a fixed order, so later strokes cover earlier ones,
 * and all random choices come from the one `rng` passed in.
 */
#include "HouseArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tovo::Content {

namespace {

// An axis-aligned box in the caller's user space, read from an op's "rect".
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// Reads "rect" as [x, y, width, height], with x and y unrestricted and width and height above
// zero; a missing key becomes a null Json, which is not an array and so throws.
Rect RectOf(const Json& op, const std::string& where) {
    const Json& j = op.contains("rect") ? op.at("rect") : Json();
    // The size check runs before j[2] and j[3] are read, so a short array throws ContentError
    // instead of being indexed past its end.
    if (!j.is_array() || j.size() != 4 || j[2].get<double>() <= 0 || j[3].get<double>() <= 0) {
        throw ContentError(where + ": \"rect\" must be [x, y, width, height] with a size");
    }
    return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>()};
}

// Reads a two-element [x, y] array under `key`; a missing key or any other length throws
// ContentError.
std::pair<double, double> PointOf(const Json& op, const char* key, const std::string& where) {
    const Json& j = op.contains(key) ? op.at(key) : Json();
    if (!j.is_array() || j.size() != 2) {
        throw ContentError(where + ": \"" + key + "\" must be [x, y]");
    }
    return {j[0].get<double>(), j[1].get<double>()};
}

// Uses the fallback text when `key` is absent, so every colour has a value.
uint32_t Colour(const Json& op, const char* key, const char* fallback) {
    return ParseColour(op.value(key, std::string(fallback)));
}

// Reads the optional "colours" array of colour strings. A missing or empty array yields the
// fallback list, so with the non-empty fallbacks every caller passes, the result is never empty
// and rng.Int(0, size - 1) stays in range.
std::vector<uint32_t> Palette(const Json& op, std::initializer_list<const char*> fallback) {
    std::vector<uint32_t> colours;
    for (const Json& c : op.value("colours", Json::array())) {
        colours.push_back(ParseColour(c.get<std::string>()));
    }
    if (colours.empty()) {
        for (const char* c : fallback) {
            colours.push_back(ParseColour(c));
        }
    }
    return colours;
}

// Fills `r` with `colour`; alpha defaults to opaque.
void Fill(cairo_t* cr, Rect r, uint32_t colour, double alpha = 1.0) {
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    SetColour(cr, colour, alpha);
    cairo_fill(cr);
}

// Soft light and dark blotches: a coarse grid of random shades scaled up
// smoothly over the rect.
void Mottle(cairo_t* cr, Rect r, double strength, double cell, Rng& rng) {
    // Each grid cell covers `cell` pixels, with two extra cells and at least 2 per side. For
    // example, r.w = 300 and cell = 70 gives int(4.28) + 2 = 6 columns, which is 420 px once
    // scaled up.
    const int w = std::max(2, int(r.w / cell) + 2), h = std::max(2, int(r.h / cell) + 2);
    Raster noise(w, h);
    {
        // The Painter lives only in this block, so it is gone before the raster is used as a
        // source below.
        Painter p(noise);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const double v = rng.Real(-1, 1);
                cairo_rectangle(p, x, y, 1, 1);
                // Negative values darken with black and positive ones lighten with a warm white,
                // at an opacity of |v| * strength, so values near zero barely show.
                SetColour(p, v < 0 ? 0x000000 : 0xfff4e0, std::abs(v) * strength);
                cairo_fill(p);
            }
        }
    }
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_clip(cr);
    // Shifting by one cell starts the scaled grid a cell before the rect, so the extra cells cover
    // both edges; the clip trims the overhang.
    cairo_translate(cr, r.x - cell, r.y - cell);
    cairo_scale(cr, cell, cell);
    cairo_set_source_surface(cr, noise.Surface(), 0, 0);
    // Bilinear filtering blends neighbouring one-pixel cells into soft gradients instead of hard
    // squares once they are scaled by `cell`.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Fine speckles, as of dust, sand or the tooth of plaster.
void Speckle(cairo_t* cr, Rect r, double density, double alpha, Rng& rng) {
    // The dot count is area times density: a 200 × 100 rect at density 0.02 gets 400 one-pixel
    // dots, and a count below 1 draws nothing.
    const int count = int(r.w * r.h * density);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle(cr, r.x + rng.Real(0, r.w), r.y + rng.Real(0, r.h), 1, 1);
        // About half the dots are black and half white, each at 20–100 % of `alpha`.
        SetColour(cr, rng.Int(0, 1) ? 0x000000 : 0xffffff, rng.Real(0.2, 1.0) * alpha);
        cairo_fill(cr);
    }
}

// Wood with wavy grain along its length and the odd knot.
void Wood(cairo_t* cr, Rect r, uint32_t colour, bool vertical, Rng& rng) {
    // Fills the base colour first, then clips, so grain and knots stay inside `r`.
    Fill(cr, r, colour);
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_clip(cr);
    // `length` runs along the grain and `across` runs over it, so the same loop serves vertical
    // and horizontal boards.
    const double length = vertical ? r.h : r.w, across = vertical ? r.w : r.h;
    // Grain lines start 0–2 px in and are spaced 1.2–3.2 px apart across the board.
    for (double i = rng.Real(0, 2); i < across; i += rng.Real(1.2, 3.2)) {
        const double phase = rng.Real(0, 6.3), wave = rng.Real(0.5, 2.5),
                     period = rng.Real(60, 180);
        // Each grain line is a polyline sampled every 6 px along the board, offset by a sine wave
        // with an amplitude of 0.5–2.5 px and a period of 60–180 px. The first sample starts the
        // subpath, so every line is a separate stroke.
        for (double t = 0; t <= length; t += 6) {
            const double o = i + std::sin(t / period * 6.283 + phase) * wave;
            if (vertical) {
                t == 0 ? cairo_move_to(cr, r.x + o, r.y + t) : cairo_line_to(cr, r.x + o, r.y + t);
            } else {
                t == 0 ? cairo_move_to(cr, r.x + t, r.y + o) : cairo_line_to(cr, r.x + t, r.y + o);
            }
        }
        const double shade = rng.Real(-1, 1);
        // A random shade either darkens with brown or lightens with cream, at up to 16 % opacity.
        SetColour(cr, shade < 0 ? 0x1a0c04 : 0xfff0d0, std::abs(shade) * 0.16);
        cairo_set_line_width(cr, rng.Real(0.6, 1.6));
        cairo_stroke(cr);
    }
    // Knots scale with area: a 600 × 60 board gives 36000 / 9000 = 4, times 0.3–1.0, so 1–4 knots.
    // A 300 × 30 board gives 1 × at most 1.0, which truncates to 0 unless the draw is exactly 1.
    const int knots = int(length * across / 9000.0 * rng.Real(0.3, 1.0));
    for (int k = 0; k < knots; ++k) {
        const double kx = r.x + rng.Real(0, r.w), ky = r.y + rng.Real(0, r.h);
        // The upper bound is at least 2.5, so the range for the knot size never falls below its
        // lower bound of 2, even on thin boards.
        const double size = rng.Real(2, std::max(2.5, std::min(7.0, across / 4)));
        cairo_save(cr);
        cairo_translate(cr, kx, ky);
        // Stretching by 2.2 along the grain turns each knot's circles into ellipses that lie with
        // the grain.
        cairo_scale(cr, vertical ? 1.0 : 2.2, vertical ? 2.2 : 1.0);
        // Three nested discs, each at 14 % opacity, stack so the knot darkens toward its centre.
        for (int ring = 3; ring >= 1; --ring) {
            cairo_arc(cr, 0, 0, size * ring / 3, 0, 2 * M_PI);
            SetColour(cr, 0x2a1408, 0.14);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }
    // Restoring drops the clip before Mottle, which sets its own clip to `r`.
    cairo_restore(cr);
    Mottle(cr, r, 0.1, 40, rng);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Clamping the radius to half the shorter side keeps the corner arcs from crossing; for
    // example, a 10 × 6 box with r = 4 uses 3.
    r = std::min(r, std::min(w, h) / 2);
    // A new subpath avoids a line from any current point; the path is only built, and the caller
    // fills or strokes it.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Fills the current path shaded as an upright cylinder spanning x to x + w
// (jars, spines, straps).
void Rounded(cairo_t* cr, double x, double w, uint32_t colour) {
    // The gradient runs horizontally from dark at x, to a highlight at 30 %, to the base colour at
    // 60 %, and back to dark at x + w. It fills whatever path the caller has just built, and
    // cairo_fill consumes that path.
    cairo_pattern_t* g = cairo_pattern_create_linear(x, 0, x + w, 0);
    const uint32_t lit = Mix(colour, 0xffffff, 0.35), dark = Mix(colour, 0x000000, 0.45);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(dark), Green(dark), Blue(dark));
    cairo_pattern_add_color_stop_rgb(g, 0.3, Red(lit), Green(lit), Blue(lit));
    cairo_pattern_add_color_stop_rgb(g, 0.6, Red(colour), Green(colour), Blue(colour));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(dark), Green(dark), Blue(dark));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void ShadowUnder(cairo_t* cr, Rect r, double depth, double alpha) {
    // Black fades from `alpha` at the bottom edge of `r` to clear `depth` pixels lower; the band
    // is 2 px wider than `r` on each side.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, r.y + r.h, 0, r.y + r.h + depth);
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0);
    cairo_rectangle(cr, r.x - 2, r.y + r.h, r.w + 4, depth);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// ---- walls ----

void PaintPlaster(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const uint32_t colour = Colour(op, "colour", "#d8c8a8");
    // The vertical gradient is darkened by 22 % at the top, plain at mid-height and darkened by 8
    // % at the bottom.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
    const uint32_t top = Mix(colour, 0x000000, 0.22), low = Mix(colour, 0x000000, 0.08);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(top), Green(top), Blue(top));
    cairo_pattern_add_color_stop_rgb(g, 0.5, Red(colour), Green(colour), Blue(colour));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(low), Green(low), Blue(low));
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    const double strength = op.value("mottle", 0.18);
    // A coarse mottle (70 px cells) and then a finer, weaker one (18 px cells at 60 % of the
    // strength) give blotches at two scales.
    Mottle(cr, r, strength, 70, rng);
    Mottle(cr, r, strength * 0.6, 18, rng);
    Speckle(cr, r, 0.02, 0.12, rng);
    // Hairline cracks and a water stain or two.
    for (int c = op.value("cracks", 3); c > 0; --c) {
        // Cracks start in the upper 60 % of the wall. Each of the 8 steps moves down 4–12 px and
        // sideways up to 8 px, so a crack runs 32–96 px down.
        double x = r.x + rng.Real(0, r.w), y = r.y + rng.Real(0, r.h * 0.6);
        cairo_move_to(cr, x, y);
        for (int s = 0; s < 8; ++s) {
            x += rng.Real(-8, 8);
            y += rng.Real(4, 12);
            cairo_line_to(cr, x, y);
        }
        SetColour(cr, 0x2a1a10, 0.25);
        cairo_set_line_width(cr, 0.8);
        cairo_stroke(cr);
    }
    // Defaults to 2 stains, which start in the upper half of the wall.
    for (int s = op.value("stains", 2); s > 0; --s) {
        const double sx = r.x + rng.Real(0, r.w), sy = r.y + rng.Real(0, r.h * 0.5);
        const double radius = rng.Real(20, 50);
        // The radial pattern runs from 0.6 × radius to the radius. Inside it is a faint wash, it
        // peaks at 14 % near 90 % and drops to clear at the rim, giving a darker tide mark at the
        // edge.
        cairo_pattern_t* stain = cairo_pattern_create_radial(sx, sy, radius * 0.6, sx, sy, radius);
        cairo_pattern_add_color_stop_rgba(stain, 0, 0.45, 0.35, 0.2, 0.06);
        cairo_pattern_add_color_stop_rgba(stain, 0.9, 0.35, 0.25, 0.12, 0.14);
        cairo_pattern_add_color_stop_rgba(stain, 1, 0.35, 0.25, 0.12, 0);
        cairo_arc(cr, sx, sy, radius, 0, 2 * M_PI);
        cairo_set_source(cr, stain);
        cairo_fill(cr);
        cairo_pattern_destroy(stain);
    }
}

void PaintWallpaper(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const uint32_t colour = Colour(op, "colour", "#b8a070"), ink = Colour(op, "ink", "#7a5a38");
    // `step` sets both the stripe repeat and the sprig spacing, in pixels.
    const double step = op.value("step", 46.0);
    Fill(cr, r, colour);
    cairo_save(cr);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_clip(cr);
    // Pale stripes between rows of small sprigs.
    for (double x = r.x; x < r.x + r.w; x += step) {
        // Each repeat holds a pale stripe from 42 % to 58 % of the step and a thin ink line at its
        // left edge.
        Fill(cr, {x + step * 0.42, r.y, step * 0.16, r.h}, Mix(colour, 0xffffff, 0.25), 0.5);
        Fill(cr, {x, r.y, 1.2, r.h}, ink, 0.2);
    }
    // Rows are 0.9 of a step apart, and every other row is shifted half a step. Both loops run a
    // step past the right and bottom edges, so sprigs cut by the edge still appear, and the clip
    // trims them.
    for (double y = r.y + step / 2, row = 0; y < r.y + r.h + step; y += step * 0.9, ++row) {
        for (double x = r.x + (int(row) % 2 ? step / 2 : 0); x < r.x + r.w + step; x += step) {
            // A sprig: a stem, two leaves and a bud.
            cairo_move_to(cr, x, y + 9);
            cairo_curve_to(cr, x - 3, y + 3, x + 3, y - 3, x, y - 9);
            SetColour(cr, ink, 0.55);
            cairo_set_line_width(cr, 1.3);
            cairo_stroke(cr);
            for (int side : {-1, 1}) {
                cairo_save(cr);
                cairo_translate(cr, x, y + 1);
                // Leaves tilt ±0.9 rad from the stem; scaling y by 0.45 squashes the circle into a
                // leaf-shaped ellipse.
                cairo_rotate(cr, side * 0.9);
                cairo_scale(cr, 1.0, 0.45);
                cairo_arc(cr, 0, -6, 5, 0, 2 * M_PI);
                // The path is kept in device space, so restoring before the fill keeps the
                // squashed shape and drops the transform.
                cairo_restore(cr);
                SetColour(cr, ink, 0.45);
                cairo_fill(cr);
            }
            cairo_arc(cr, x, y - 10, 2.6, 0, 2 * M_PI);
            // The bud mixes the ink halfway toward red.
            SetColour(cr, Mix(ink, 0xa03020, 0.5), 0.6);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
    // Age: faded in blotches, darker near the ceiling, dusty speckle.
    Mottle(cr, r, op.value("mottle", 0.2), 60, rng);
    Speckle(cr, r, 0.01, 0.12, rng);
    // Black at 30 % at the top fades to nothing at mid-height, darkening the wall near the
    // ceiling.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, r.y, 0, r.y + r.h);
    cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.3);
    cairo_pattern_add_color_stop_rgba(g, 0.5, 0, 0, 0, 0);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void PaintPanelling(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const uint32_t colour = Colour(op, "colour", "#6e4a2c");
    // Vertical grain covers the whole wall before the panels are cut into it.
    Wood(cr, r, colour, true, rng);
    // By default one panel per 90 px, truncated; an explicit "panels" is also clamped to at least
    // 1. For example, r.w = 400 gives 4 panels of 100 px, each inset 10 px at the sides and 14 px
    // at the top and bottom, so 80 px wide.
    const int panels = std::max(1, op.value("panels", int(r.w / 90)));
    const double pw = r.w / panels;
    for (int i = 0; i < panels; ++i) {
        const Rect in{r.x + i * pw + 10, r.y + 14, pw - 20, r.h - 28};
        // Bevel: light top-left edge, dark bottom-right edge.
        cairo_rectangle(cr, in.x, in.y, in.w, in.h);
        SetColour(cr, 0x000000, 0.12);
        cairo_fill(cr);
        cairo_move_to(cr, in.x, in.y + in.h);
        cairo_line_to(cr, in.x, in.y);
        cairo_line_to(cr, in.x + in.w, in.y);
        // The left and top edges are stroked in dark, and the right and bottom edges are stroked
        // below in a light cream. The second stroke reuses this 2.5 px width.
        SetColour(cr, 0x000000, 0.45);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        cairo_move_to(cr, in.x + in.w, in.y);
        cairo_line_to(cr, in.x + in.w, in.y + in.h);
        cairo_line_to(cr, in.x, in.y + in.h);
        SetColour(cr, 0xffe8c0, 0.25);
        cairo_stroke(cr);
    }
    // A 6 px lighter rail along the top, with a 2 px shadow under it.
    Fill(cr, {r.x, r.y, r.w, 6}, Mix(colour, 0xffffff, 0.15));
    Fill(cr, {r.x, r.y + 6, r.w, 2}, 0x000000, 0.35);
}

// A wooden beam between two points, its grain along it.
void PaintBeam(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const auto [x0, y0] = PointOf(op, "from", where);
    const auto [x1, y1] = PointOf(op, "to", where);
    const double width = op.value("width", 30.0);
    const uint32_t colour = Colour(op, "colour", "#5a3a22");
    // The beam is drawn along the local x axis from 0 to `length` and centred on y = 0. The
    // translate and rotate below map that onto the segment from "from" to "to"; for example, (0,
    // 100) to (300, 100) has angle 0 and length 300.
    const double length = std::hypot(x1 - x0, y1 - y0);
    cairo_save(cr);
    cairo_translate(cr, x0, y0);
    cairo_rotate(cr, std::atan2(y1 - y0, x1 - x0));
    // Its shadow on what lies behind, then the beam lit from above.
    cairo_rectangle(cr, 0, width / 2, length, 10);
    SetColour(cr, 0x000000, 0.3);
    cairo_fill(cr);
    // Horizontal grain in the rotated frame runs along the beam.
    Wood(cr, {0, -width / 2, length, width}, colour, false, rng);
    // A warm highlight at the top edge fades out by 30 % of the width, then darkens to 45 % black
    // at the bottom edge.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, -width / 2, 0, width / 2);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.85, 0.2);
    cairo_pattern_add_color_stop_rgba(g, 0.3, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.45);
    cairo_rectangle(cr, 0, -width / 2, length, width);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

// ---- furniture and clutter ----

void PaintBooks(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const auto colours =
        Palette(op, {"#7a2a22", "#2a4a6a", "#3a5a32", "#8a6a2a", "#5a3a5a", "#2a2a2a", "#9a4a2a"});
    double x = r.x;
    // Books are placed left to right until less than 4 px of shelf remains; the last book's width
    // is capped to the space left.
    while (x < r.x + r.w - 4) {
        const double w = std::min(rng.Real(7, 16), r.x + r.w - x);
        // Books stand 68–100 % of the rect's height, with their bottom-left corner at the shelf
        // line.
        const double h = r.h * rng.Real(0.68, 1.0);
        const uint32_t c =
            Mix(colours[size_t(rng.Int(0, int(colours.size()) - 1))], 0x000000, rng.Real(0, 0.25));
        // About one book in ten leans, and only if its top, pushed right by about 0.3 × its
        // height, still fits inside the rect.
        const bool leans = rng.Int(0, 9) == 0 && x + w + h * 0.3 < r.x + r.w;
        cairo_save(cr);
        cairo_translate(cr, x, r.y + r.h);
        if (leans) {
            // Rotating by 0.28 rad about the bottom-left corner tips the book to the right: its
            // top-left corner moves to x = h · sin 0.28 ≈ 0.28h, which is why the next book is
            // placed 0.3h further on.
            cairo_rotate(cr, 0.28);
        }
        cairo_rectangle(cr, 0, -h, w, h);
        Rounded(cr, 0, w, c);
        // Bands on the spine and a title label.
        for (double band : {0.12, 0.86}) {
            cairo_rectangle(cr, 0, -h * (1 - band), w, 1.5);
            SetColour(cr, 0xd8b060, 0.6);
            cairo_fill(cr);
        }
        // One book in three gets a pale title label between 42 % and 60 % of its height.
        if (rng.Int(0, 2) == 0) {
            cairo_rectangle(cr, w * 0.2, -h * 0.6, w * 0.6, h * 0.18);
            SetColour(cr, 0xe8d8b0, 0.7);
            cairo_fill(cr);
        }
        cairo_restore(cr);
        x += leans ? w + h * 0.3 : w + rng.Real(0, 1.2);
    }
}

void PaintJars(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const auto colours = Palette(op, {"#c86a2a", "#e0c070", "#7a2a2a", "#8aa04a", "#d8d0b8"});
    double x = r.x;
    // Jars are placed until less than 10 px remains. Each jar is 18–30 px wide and 1.1–1.7 times
    // as tall as it is wide, capped at the rect's height, and stands on the rect's bottom.
    while (x < r.x + r.w - 10) {
        const double w = std::min(rng.Real(18, 30), r.x + r.w - x);
        const double h = std::min(r.h, w * rng.Real(1.1, 1.7));
        const double top = r.y + r.h - h;
        const uint32_t content = colours[size_t(rng.Int(0, int(colours.size()) - 1))];
        // Glass with its contents up to a level, a cloth or metal lid.
        RoundedRect(cr, x, top + 5, w, h - 5, 4);
        SetColour(cr, 0xd8e8e0, 0.35);
        cairo_fill(cr);
        const double level = rng.Real(0.35, 0.9);
        // The contents fill 35–90 % of the body from the bottom, inset 1.5 px from the glass, and
        // are shaded as a cylinder in their colour.
        RoundedRect(cr, x + 1.5, top + 5 + (h - 5) * (1 - level), w - 3, (h - 5) * level - 1.5, 3);
        Rounded(cr, x, w, content);
        cairo_rectangle(cr, x + w * 0.2, top + 8, w * 0.12, h - 14);
        SetColour(cr, 0xffffff, 0.35);
        cairo_fill(cr);
        // Half the lids are brass; the rest mix off-white with up to 60 % red.
        const uint32_t lid = rng.Int(0, 1) ? 0xb08a40 : Mix(0xe8e0d0, 0xa02020, rng.Real(0, 0.6));
        // The lid is 7 px tall and 1 px wider than the jar on each side.
        cairo_rectangle(cr, x - 1, top, w + 2, 7);
        Rounded(cr, x - 1, w + 2, lid);
        // Half the jars get a paper label with one dark line across it.
        if (rng.Int(0, 1)) {
            cairo_rectangle(cr, x + w * 0.15, top + h * 0.45, w * 0.7, h * 0.25);
            SetColour(cr, 0xf0e6c8, 0.9);
            cairo_fill(cr);
            cairo_rectangle(cr, x + w * 0.25, top + h * 0.55, w * 0.5, 1.2);
            SetColour(cr, 0x3b2413, 0.6);
            cairo_fill(cr);
        }
        x += w + rng.Real(1, 6);
    }
}

// Stacked cardboard boxes and cases, bottom row first.
void PaintBoxes(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const auto colours = Palette(op, {"#a07a4a", "#8a6a40", "#b08a58", "#6a4a30"});
    double bottom = r.y + r.h, left = r.x, right = r.x + r.w;
    // Rows stack until less than 20 px of height remains above the bottom of the next row, or the
    // row is 30 px wide or less.
    while (bottom - 20 > r.y && right - left > 30) {
        double x = left, rowTop = bottom;
        // A row ends when less than 20 px of width is left. Boxes are 50–110 px wide and 35–70 px
        // tall, both capped to the space remaining.
        while (x < right - 20) {
            const double w = std::min(rng.Real(50, 110), right - x);
            const double h = std::min(rng.Real(35, 70), bottom - r.y);
            const uint32_t c = colours[size_t(rng.Int(0, int(colours.size()) - 1))];
            const Rect b{x, bottom - h, w, h};
            Fill(cr, b, c);
            Mottle(cr, b, 0.12, 14, rng);
            // Flaps, tape and a shaded side.
            Fill(cr, {b.x, b.y, b.w, 3}, 0xffffff, 0.18);
            // The tape strip is 10 px wide at the box's centre and runs down 45 % of its height.
            Fill(cr, {b.x + b.w / 2 - 5, b.y, 10, b.h * 0.45}, 0xd8c898, 0.55);
            // A 6 px darkened strip on the right side shades the box.
            Fill(cr, {b.x + b.w - 6, b.y, 6, b.h}, 0x000000, 0.2);
            // The half-pixel inset puts the 1 px outline on whole pixels inside the box.
            cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1);
            SetColour(cr, 0x000000, 0.35);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            // One box in three gets a pale label.
            if (rng.Int(0, 2) == 0) {
                Fill(cr, {b.x + 8, b.y + b.h * 0.55, b.w * 0.35, 9}, 0xf0e8d0, 0.85);
            }
            // `rowTop` tracks the top of the tallest box in the row, so the next row rests on that
            // height and leaves gaps above shorter boxes.
            rowTop = std::min(rowTop, b.y);
            x += w + 2;
        }
        // The next row starts 0–4 px below that top, so it overlaps slightly; each row also
        // narrows by 10–40 px on each side.
        bottom = rowTop + rng.Real(0, 4);
        left += rng.Real(10, 40);
        right -= rng.Real(10, 40);
    }
}

void PaintChest(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const uint32_t colour = Colour(op, "colour", "#5a3420");
    // The lid takes the top 35 % of the height, and the wooden body fills the rest.
    const double lid = r.h * 0.35;
    Wood(cr, {r.x, r.y + lid, r.w, r.h - lid}, colour, false, rng);
    // The curved lid.
    cairo_move_to(cr, r.x, r.y + lid);
    // Both control points sit 10 % of the lid height above r.y, so the curve peaks 0.175 × lid
    // below r.y. With r.h = 100, the lid is 35 px and the crown is about 6 px below the top.
    // Closing the path adds the flat base along the seam.
    cairo_curve_to(cr, r.x, r.y - lid * 0.1, r.x + r.w, r.y - lid * 0.1, r.x + r.w, r.y + lid);
    cairo_close_path(cr);
    Rounded(cr, r.x, r.w, Mix(colour, 0xffffff, 0.05));
    // Metal straps, corners and a lock plate.
    const uint32_t metal = Colour(op, "metal", "#8a7a5a");
    for (double f : {0.18, 0.82}) {
        // Straps are centred at 18 % and 82 % of the width and run from 2 px below the top to the
        // bottom.
        cairo_rectangle(cr, r.x + r.w * f - 5, r.y + 2, 10, r.h - 2);
        Rounded(cr, r.x + r.w * f - 5, 10, metal);
    }
    // A darkened 6 px band across the seam between lid and body.
    Fill(cr, {r.x, r.y + lid - 3, r.w, 6}, Mix(metal, 0x000000, 0.3));
    cairo_rectangle(cr, r.x + r.w / 2 - 9, r.y + lid - 4, 18, 22);
    // The 18 × 22 lock plate mixes the metal halfway toward gold; the keyhole sits 8 px below the
    // seam.
    Rounded(cr, r.x + r.w / 2 - 9, 18, Mix(metal, 0xd8b060, 0.5));
    cairo_arc(cr, r.x + r.w / 2, r.y + lid + 8, 2.5, 0, 2 * M_PI);
    SetColour(cr, 0x000000, 0.8);
    cairo_fill(cr);
    ShadowUnder(cr, r, 10, 0.45);
}

void PaintDrawers(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const uint32_t colour = Colour(op, "colour", "#7a4e2c");
    // An explicit "rows" or "columns" is also clamped to at least 1.
    const int rows = std::max(1, op.value("rows", 3)),
              columns = std::max(1, op.value("columns", 2));
    Wood(cr, r, colour, false, rng);
    // The top board overhangs by 6 px on each side, with a 2 px shadow just under it.
    Fill(cr, {r.x - 6, r.y - 10, r.w + 12, 12}, Mix(colour, 0xffffff, 0.1));
    Fill(cr, {r.x - 6, r.y + 1, r.w + 12, 2}, 0x000000, 0.35);
    // Drawers fill the carcass inside a 6 px border, and each cell is inset another 2 px. For
    // example, r.w = 200 with 2 columns gives dw = 94 and drawer fronts 90 px wide.
    const double dw = (r.w - 12) / columns, dh = (r.h - 12) / rows;
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < columns; ++c) {
            const Rect d{r.x + 6 + c * dw + 2, r.y + 6 + row * dh + 2, dw - 4, dh - 4};
            // Each front gets its own slightly lighter wood, so its grain differs from the carcass
            // and from its neighbours.
            Wood(cr, d, Mix(colour, 0xffffff, 0.06), false, rng);
            cairo_rectangle(cr, d.x, d.y, d.w, d.h);
            SetColour(cr, 0x000000, 0.4);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            // A brass pull, slightly proud of the front.
            const double px = d.x + d.w / 2, py = d.y + d.h / 2;
            // A shadow disc 2 px below the pull, then the pull itself shaded as a cylinder from px
            // − 4 to px + 4.
            cairo_arc(cr, px, py + 2, 4.5, 0, 2 * M_PI);
            SetColour(cr, 0x000000, 0.35);
            cairo_fill(cr);
            cairo_arc(cr, px, py, 4, 0, 2 * M_PI);
            Rounded(cr, px - 4, 8, 0xc8a048);
        }
    }
    ShadowUnder(cr, r, 12, 0.45);
}

// Copper pans hanging from hooks on a rail.
void PaintPans(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const int count = std::max(1, op.value("count", 4));
    const uint32_t colour = Colour(op, "colour", "#b8683a");
    // The rail is a 5 px dark bar with a 3 px shadow under it.
    Fill(cr, {r.x, r.y, r.w, 5}, 0x3a3028);
    Fill(cr, {r.x, r.y + 5, r.w, 3}, 0x000000, 0.25);
    // Each pan is centred in its own slot of width r.w / count.
    const double step = r.w / count;
    for (int i = 0; i < count; ++i) {
        const double cx = r.x + step * (i + 0.5);
        // The radius is the smaller of 45 % of the slot and 30 % of the height, times 0.75–1.0.
        // For example, r.w = 200, count = 4 and r.h = 120 give min(22.5, 36) = 22.5 before
        // scaling.
        const double radius = std::min(step * 0.45, r.h * 0.3) * rng.Real(0.75, 1.0);
        // The handle length is set so that 6 + handle + 2 × radius = r.h, so every pan's bottom
        // rests on the rect's bottom edge.
        const double handle = r.h - radius * 2 - 6;
        const double cy = r.y + 6 + handle + radius;
        cairo_move_to(cr, cx, r.y + 4);
        cairo_line_to(cr, cx, r.y + 10);
        SetColour(cr, 0x2a2018);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // The handle starts under the 6 px hook at r.y + 10 and ends 4 px inside the pan, so the
        // pan covers its end.
        cairo_rectangle(cr, cx - 3, r.y + 10, 6, handle);
        Rounded(cr, cx - 3, 6, Mix(colour, 0x000000, 0.3));
        // The drop shadow is offset 3 px right and 4 px down.
        cairo_arc(cr, cx + 3, cy + 4, radius, 0, 2 * M_PI);
        SetColour(cr, 0x000000, 0.3);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
        // The radial highlight sits up and to the left of the centre and falls off to a darkened
        // rim.
        cairo_pattern_t* g = cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.35,
                                                         radius * 0.1, cx, cy, radius);
        const uint32_t lit = Mix(colour, 0xffe0b0, 0.5), dark = Mix(colour, 0x000000, 0.5);
        cairo_pattern_add_color_stop_rgb(g, 0, Red(lit), Green(lit), Blue(lit));
        cairo_pattern_add_color_stop_rgb(g, 0.6, Red(colour), Green(colour), Blue(colour));
        cairo_pattern_add_color_stop_rgb(g, 1, Red(dark), Green(dark), Blue(dark));
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // An inner ring at 80 % of the radius marks the pan's base.
        cairo_arc(cr, cx, cy, radius * 0.8, 0, 2 * M_PI);
        SetColour(cr, 0x000000, 0.18);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
}

// A plate rack: plates standing on edge behind a rail.
void PaintPlates(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const int count = std::max(1, op.value("count", 5));
    const uint32_t wood = Colour(op, "colour", "#7a5030");
    const auto rims = Palette(op, {"#2a4a8a", "#8a2a2a", "#3a6a4a"});
    // An 8 px wooden shelf lies along the bottom of the rect.
    Wood(cr, {r.x, r.y + r.h - 8, r.w, 8}, wood, false, rng);
    const double step = r.w / count;
    // The radius is 55 % of the slot, so neighbouring plates can overlap, and is capped at half
    // the height minus 4 px.
    const double radius = std::min(step * 0.55, r.h / 2 - 4);
    for (int i = 0; i < count; ++i) {
        // Plate centres sit so each plate dips 4 px past the shelf's top edge, and the plate is
        // drawn over the shelf there.
        const double cx = r.x + step * (i + 0.5), cy = r.y + r.h - 8 - radius + 4;
        cairo_arc(cr, cx + 3, cy + 3, radius, 0, 2 * M_PI);
        SetColour(cr, 0x000000, 0.3);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
        SetColour(cr, 0xf0ece0);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, radius * 0.82, 0, 2 * M_PI);
        // Rim colours cycle through the palette by plate index, not at random.
        SetColour(cr, rims[size_t(i) % rims.size()], 0.85);
        cairo_set_line_width(cr, radius * 0.1);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, radius * 0.45, 0, 2 * M_PI);
        SetColour(cr, rims[size_t(i) % rims.size()], 0.35);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // The front rail at 55 % of the height is drawn after the plates, so it crosses in front of
    // them.
    Fill(cr, {r.x, r.y + r.h * 0.55, r.w, 5}, Mix(wood, 0xffffff, 0.08));
    Fill(cr, {r.x, r.y + r.h * 0.55 + 5, r.w, 2}, 0x000000, 0.3);
}

void PaintCobweb(cairo_t* cr, const Json& op, const std::string& where) {
    const auto [x, y] = PointOf(op, "at", where);
    const double size = op.value("size", 80.0);
    // The spokes span a quarter turn from this angle; with y pointing down, an angle of 0 spreads
    // them right and down from the corner.
    const double start = op.value("angle", 0.0); // the corner's first edge, in radians
    const int spokes = 7;
    // One colour and width serve every thread, and each set of threads is stroked in one call.
    SetColour(cr, 0xf0f0f0, op.value("alpha", 0.35));
    cairo_set_line_width(cr, 0.8);
    for (int i = 0; i < spokes; ++i) {
        // Seven spokes over π/2 are 15° apart.
        const double a = start + M_PI / 2 * i / (spokes - 1);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + std::cos(a) * size, y + std::sin(a) * size);
    }
    cairo_stroke(cr);
    // Rings start at a fifth of `size` and step by 0.16 of `size` while they are below `size`.
    for (double ring = size * 0.2; ring < size; ring += size * 0.16) {
        for (int i = 0; i + 1 < spokes; ++i) {
            const double a0 = start + M_PI / 2 * i / (spokes - 1),
                         a1 = start + M_PI / 2 * (i + 1) / (spokes - 1);
            // Both control points are pulled to 90 % of the ring radius at the mid-angle, so each
            // thread between spokes sags in toward the corner.
            const double mx = x + std::cos((a0 + a1) / 2) * ring * 0.9,
                         my = y + std::sin((a0 + a1) / 2) * ring * 0.9;
            cairo_move_to(cr, x + std::cos(a0) * ring, y + std::sin(a0) * ring);
            cairo_curve_to(cr, mx, my, mx, my, x + std::cos(a1) * ring, y + std::sin(a1) * ring);
        }
    }
    cairo_stroke(cr);
}

void PaintCurtain(cairo_t* cr, const Json& op, const std::string& where) {
    const Rect r = RectOf(op, where);
    const uint32_t colour = Colour(op, "colour", "#8a3a2a");
    // By default one fold per 18 px, truncated; an explicit "folds" is also clamped to at least 2.
    const int folds = std::max(2, op.value("folds", int(r.w / 18)));
    // Gathered at the top, hanging in soft folds: light and dark bands.
    cairo_pattern_t* g = cairo_pattern_create_linear(r.x, 0, r.x + r.w, 0);
    // Places 2 × folds + 1 evenly spaced stops that alternate light (even) and dark (odd), so both
    // edges are light. For example, folds = 2 puts stops at 0, 0.25, 0.5, 0.75 and 1.
    for (int i = 0; i <= folds * 2; ++i) {
        const double t = double(i) / (folds * 2);
        const uint32_t c = i % 2 ? Mix(colour, 0x000000, 0.4) : Mix(colour, 0xffffff, 0.15);
        cairo_pattern_add_color_stop_rgb(g, t, Red(c), Green(c), Blue(c));
    }
    cairo_move_to(cr, r.x, r.y);
    cairo_line_to(cr, r.x + r.w, r.y);
    // The outline has a straight top. The right side bows in to 85 % of the width at the bottom,
    // the bottom runs to 10 %, and the left side curves back up, so the curtain narrows where it
    // hangs.
    cairo_curve_to(cr, r.x + r.w, r.y + r.h * 0.6, r.x + r.w * 0.9, r.y + r.h, r.x + r.w * 0.85,
                   r.y + r.h);
    cairo_line_to(cr, r.x + r.w * 0.1, r.y + r.h);
    cairo_curve_to(cr, r.x, r.y + r.h * 0.7, r.x, r.y + r.h * 0.4, r.x, r.y);
    cairo_close_path(cr);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The curtain rod overhangs by 8 px on each side above the top.
    Fill(cr, {r.x - 8, r.y - 6, r.w + 16, 7}, 0x4a3020);
}

void PaintStove(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const uint32_t iron = Colour(op, "colour", "#2a2624");
    Fill(cr, r, iron);
    // Fine 10 px cells give cast iron a grainy look.
    Mottle(cr, r, 0.15, 10, rng);
    // Hot plate rim, two oven doors with handles, a brass rail.
    Fill(cr, {r.x - 6, r.y - 8, r.w + 12, 10}, Mix(iron, 0xffffff, 0.15));
    // Two doors with 10 px margins at both sides and between them. The doors run from 30 px below
    // the top to 20 px above the bottom.
    const double dw = (r.w - 30) / 2;
    for (int i = 0; i < 2; ++i) {
        const Rect d{r.x + 10 + i * (dw + 10), r.y + 30, dw, r.h - 50};
        RoundedRect(cr, d.x, d.y, d.w, d.h, 5);
        SetColour(cr, Mix(iron, 0xffffff, 0.1));
        // Keeping the path lets the same rounded outline be stroked after the fill.
        cairo_fill_preserve(cr);
        SetColour(cr, 0x000000, 0.5);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        // The round handle is 18 % of the door's smaller side; it is stroked at the 2 px width set
        // above.
        cairo_arc(cr, d.x + d.w / 2, d.y + d.h / 2, std::min(d.w, d.h) * 0.18, 0, 2 * M_PI);
        SetColour(cr, 0x000000, 0.4);
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, r.x + 4, r.y + 14, r.w - 8, 6);
    Rounded(cr, r.x + 4, r.w - 8, 0xc8a048);
    ShadowUnder(cr, r, 12, 0.5);
}

void PaintPegboard(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const Rect r = RectOf(op, where);
    const uint32_t colour = Colour(op, "colour", "#b89a6a");
    Fill(cr, r, colour);
    Mottle(cr, r, 0.12, 30, rng);
    const double step = op.value("step", 14.0);
    // Holes sit on a grid of `step`, starting half a step in from the top and left.
    for (double y = r.y + step / 2; y < r.y + r.h; y += step) {
        for (double x = r.x + step / 2; x < r.x + r.w; x += step) {
            cairo_arc(cr, x, y, 1.8, 0, 2 * M_PI);
            SetColour(cr, 0x1a1208, 0.7);
            cairo_fill(cr);
        }
    }
    // The 4 px border stroke is centred on the edge, so half of it falls outside the board.
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    SetColour(cr, 0x3a2818, 0.8);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    ShadowUnder(cr, r, 8, 0.35);
}

void PaintRoundWindow(cairo_t* cr, const Json& op, const std::string& where, Rng& rng) {
    const auto [x, y] = PointOf(op, "at", where);
    const double radius = op.value("radius", 60.0);
    const uint32_t sky = Colour(op, "sky", "#2a3a6a"), frame = Colour(op, "frame", "#5a3a22");
    // The frame is a solid disc 12 px larger than the glass; the glass is painted over it.
    cairo_arc(cr, x, y, radius + 12, 0, 2 * M_PI);
    SetColour(cr, frame);
    cairo_fill(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y - radius, 0, y + radius);
    // The sky gradient is darkened at the top and lightened at the bottom.
    const uint32_t top = Mix(sky, 0x000000, 0.3), low = Mix(sky, 0xffffff, 0.3);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(top), Green(top), Blue(top));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(low), Green(low), Blue(low));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // The moon is optional; its "moon" point is absolute, not relative to the window.
    if (op.contains("moon")) {
        const auto [mx, my] = PointOf(op, "moon", where);
        cairo_arc(cr, mx, my, radius * 0.16, 0, 2 * M_PI);
        SetColour(cr, 0xf8f0d0);
        cairo_fill(cr);
    }
    // "stars" defaults to 0, so none are drawn. Radius and angle are drawn uniformly, so stars
    // crowd toward the centre, and they stay within 90 % of the radius.
    for (int i = 0; i < op.value("stars", 0); ++i) {
        const double a = rng.Real(0, 2 * M_PI), d = rng.Real(0, radius * 0.9);
        cairo_arc(cr, x + std::cos(a) * d, y + std::sin(a) * d, rng.Real(0.6, 1.4), 0, 2 * M_PI);
        SetColour(cr, 0xffffff, rng.Real(0.5, 0.9));
        cairo_fill(cr);
    }
    SetColour(cr, frame);
    cairo_set_line_width(cr, 6);
    // Two 6 px crossbars in the frame colour divide the pane into quarters.
    cairo_move_to(cr, x - radius, y);
    cairo_line_to(cr, x + radius, y);
    cairo_move_to(cr, x, y - radius);
    cairo_line_to(cr, x, y + radius);
    cairo_stroke(cr);
    // A thin dark ring at radius + 6 marks the inner edge of the frame.
    cairo_arc(cr, x, y, radius + 6, 0, 2 * M_PI);
    SetColour(cr, 0x000000, 0.35);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// A lamp hanging on a cord, with its glow.
void PaintLamp(cairo_t* cr, const Json& op, const std::string& where) {
    const auto [x, y] = PointOf(op, "at", where);
    const double cord = op.value("cord", 60.0), size = op.value("size", 40.0);
    const uint32_t shade = Colour(op, "colour", "#3a5a3a"), glow = Colour(op, "glow", "#ffd890");
    // "at" is the top of the shade, and the cord hangs `cord` pixels above it.
    cairo_move_to(cr, x, y - cord);
    cairo_line_to(cr, x, y);
    SetColour(cr, 0x1a1410);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // "lit" defaults to true. The glow is drawn before the shade, so the shade sits on top.
    if (op.value("lit", true)) {
        cairo_pattern_t* g =
            cairo_pattern_create_radial(x, y + size * 0.5, 0, x, y + size * 0.5, size * 3);
        cairo_pattern_add_color_stop_rgba(g, 0, Red(glow), Green(glow), Blue(glow), 0.55);
        cairo_pattern_add_color_stop_rgba(g, 1, Red(glow), Green(glow), Blue(glow), 0);
        cairo_arc(cr, x, y + size * 0.5, size * 3, 0, 2 * M_PI);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // The shade is a trapezoid half `size` tall, 30 % of `size` wide at the top and the full
    // `size` at the bottom.
    cairo_move_to(cr, x - size * 0.15, y);
    cairo_line_to(cr, x + size * 0.15, y);
    cairo_line_to(cr, x + size * 0.5, y + size * 0.5);
    cairo_line_to(cr, x - size * 0.5, y + size * 0.5);
    cairo_close_path(cr);
    Rounded(cr, x - size * 0.5, size, shade);
    // The arc from 0 to π bulges downward in cairo's y-down space, so the bulb shows as a half
    // disc below the shade.
    cairo_arc(cr, x, y + size * 0.52, size * 0.16, 0, M_PI);
    SetColour(cr, op.value("lit", true) ? Mix(glow, 0xffffff, 0.5) : 0x8a8070);
    cairo_fill(cr);
}

} // namespace

// Returns true once a painter has handled the op, and false for an unknown or missing "kind" (read
// as an empty string), so the caller can try other painters. Errors that painters throw pass
// through to the caller. Width and height are ignored.
bool PaintHouse(cairo_t* cr, const Json& op, int /*width*/, int /*height*/,
                const std::string& where, Rng& rng) {
    const std::string kind = op.value("kind", "");
    if (kind == "plaster") {
        PaintPlaster(cr, op, where, rng);
    } else if (kind == "wallpaper") {
        PaintWallpaper(cr, op, where, rng);
    } else if (kind == "panelling") {
        PaintPanelling(cr, op, where, rng);
    } else if (kind == "beam") {
        PaintBeam(cr, op, where, rng);
    } else if (kind == "books") {
        PaintBooks(cr, op, where, rng);
    } else if (kind == "jars") {
        PaintJars(cr, op, where, rng);
    } else if (kind == "boxes") {
        PaintBoxes(cr, op, where, rng);
    } else if (kind == "chest") {
        PaintChest(cr, op, where, rng);
    } else if (kind == "drawers") {
        PaintDrawers(cr, op, where, rng);
    } else if (kind == "pans") {
        PaintPans(cr, op, where, rng);
    } else if (kind == "plates") {
        PaintPlates(cr, op, where, rng);
    } else if (kind == "cobweb") {
        PaintCobweb(cr, op, where);
    } else if (kind == "curtain") {
        PaintCurtain(cr, op, where);
    } else if (kind == "stove") {
        PaintStove(cr, op, where, rng);
    } else if (kind == "pegboard") {
        PaintPegboard(cr, op, where, rng);
    } else if (kind == "roundwindow") {
        PaintRoundWindow(cr, op, where, rng);
    } else if (kind == "lamp") {
        PaintLamp(cr, op, where);
    } else {
        return false;
    }
    return true;
}

} // namespace Tovo::Content
