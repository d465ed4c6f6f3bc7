/*
 * Paints story pictures with cairo from a JSON item whose "ops" list is applied in order to a
 * raster. PaintStory builds a Scene from the item (asset folder, light position and colour, seeded
 * generator), lets PaintOps dispatch each op to its painter, then scales the canvas to the
 * requested size and adds the place label, the locked dimming with its padlock, and the frame. Op
 * kinds not handled here are passed to PaintBackdrop. Every painter draws from the one generator
 * in the Scene, so adding or removing an op changes the random choices of every op after it. Board
 * supplies textured wood and Soft supplies radial glows and shadows for most objects.
 */
#include "StoryArt.h"

#include "LevelBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tovo::Content {

namespace {

// A point in canvas units, with y growing downwards as cairo has it.
struct Pt {
    double x = 0, y = 0;
};

// t = 0 gives a and t = 1 gives b; values outside 0..1 extrapolate along the line.
Pt Lerp(Pt a, Pt b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

double Distance(Pt a, Pt b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// A rectangle by its top-left corner and size; RectOf only returns positive sizes.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};

// What every op of one picture shares: the one light, the imported
// pictures and the seeded generator.
struct Scene {
    // The folder that stamps load "<asset>.png" from.
    std::filesystem::path assets;
    // The default light position; shading, the horse highlight, the sheet and the stamps all read
    // it.
    Pt light{400, 0};
    // Overwritten by PaintStory from the item's "lightcolour".
    uint32_t lightColour = 0xffe2a8;
    // PaintStory replaces this with one seeded from the item's "seed".
    Rng rng{1};
};

// A missing key or a value that is not a number both give the fallback, so a mistyped value is
// ignored without an error.
double Num(const Json& op, const char* key, double fallback) {
    const Json& v = op.contains(key) ? op.at(key) : Json();
    return v.is_number() ? v.get<double>() : fallback;
}

// Needs an array of at least two numbers; any further elements are ignored. Errors name the op's
// place and the key.
Pt PointOf(const Json& op, const char* key, const std::string& where) {
    const Json& j = op.contains(key) ? op.at(key) : Json();
    if (!j.is_array() || j.size() < 2 || !j[0].is_number() || !j[1].is_number()) {
        throw ContentError(where + ": \"" + key + "\" must be [x, y]");
    }
    return {j[0].get<double>(), j[1].get<double>()};
}

// Needs exactly four elements. Only width and height are checked here, as numbers and as positive;
// x and y are read by the JSON library's own conversion.
Rect RectOf(const Json& op, const char* key, const std::string& where) {
    const Json& j = op.contains(key) ? op.at(key) : Json();
    if (!j.is_array() || j.size() != 4 || !j[2].is_number() || !j[3].is_number() ||
        j[2].get<double>() <= 0 || j[3].get<double>() <= 0) {
        throw ContentError(where + ": \"" + key + "\" must be [x, y, width, height]");
    }
    return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>(), j[3].get<double>()};
}

// An absent key parses the fallback text, so both paths go through ParseColour.
uint32_t Colour(const Json& op, const char* key, const char* fallback) {
    return ParseColour(op.value(key, std::string(fallback)));
}

// Only builds the closed path; the caller chooses the fill or stroke.
void Quad(cairo_t* cr, Pt a, Pt b, Pt c, Pt d) {
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_line_to(cr, c.x, c.y);
    cairo_line_to(cr, d.x, d.y);
    cairo_close_path(cr);
}

// Radii are clamped to 0.01 so the scale never collapses the matrix to zero. The path survives the
// restore while the transform does not, so a later stroke width is in the caller's units.
void Ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Only sets the source; the pattern can be released at once because cairo keeps its own reference
// while it is the source.
void LinearFill(cairo_t* cr, Pt from, Pt to, uint32_t a, uint32_t b, double alphaA = 1,
                double alphaB = 1) {
    cairo_pattern_t* g = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    cairo_pattern_add_color_stop_rgba(g, 0, Red(a), Green(a), Blue(a), alphaA);
    cairo_pattern_add_color_stop_rgba(g, 1, Red(b), Green(b), Blue(b), alphaB);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}

// A soft round light or shade, full at the middle and gone at `r`.
void Soft(cairo_t* cr, double x, double y, double r, uint32_t c, double alpha) {
    // Alpha falls from full at the middle to 55% half way out and to nothing at r; the circle
    // itself is filled, so the caller's source is replaced.
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(g, 0, Red(c), Green(c), Blue(c), alpha);
    cairo_pattern_add_color_stop_rgba(g, 0.5, Red(c), Green(c), Blue(c), alpha * 0.55);
    cairo_pattern_add_color_stop_rgba(g, 1, Red(c), Green(c), Blue(c), 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// ---- wood ----

// A board between its near edge a-b and its far edge d-c, with grain running
// from near to far, a knot now and then and dark joints along its sides.
void Board(cairo_t* cr, Pt a, Pt b, Pt c, Pt d, uint32_t colour, Rng& rng, double joints = 0.5) {
    // The base colour is darkened or lightened by up to 9% at random so that neighbouring boards
    // differ; fill_preserve keeps the outline for the clip below.
    Quad(cr, a, b, c, d);
    SetColour(cr, Mix(colour, rng.Int(0, 1) ? 0x000000 : 0xffffff, rng.Real(0, 0.09)));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    const double across = std::max(Distance(a, b), Distance(d, c));
    // About one grain line every 1.7 units across the board, between 4 and 400. Example: a board
    // 34 wide gets 20 lines.
    const int lines = std::clamp(int(across / 1.7), 4, 400);
    for (int i = 0; i < lines; ++i) {
        // Each line sits in its own slot across the board with a random offset inside it, running
        // from the near edge to the same fraction of the far edge.
        const double t = (i + rng.Real(0, 1)) / lines;
        const Pt p0 = Lerp(a, b, t), p1 = Lerp(d, c, t);
        const double wob = rng.Real(-1, 1) * across * 0.04;
        // The unit normal of the grain line; nl guards against a zero-length line when both ends
        // project to one point.
        const Pt n{-(p1.y - p0.y), p1.x - p0.x};
        const double nl = std::max(1e-6, std::hypot(n.x, n.y));
        const Pt m1 = Lerp(p0, p1, 0.33), m2 = Lerp(p0, p1, 0.66);
        cairo_move_to(cr, p0.x, p0.y);
        // The two control points are pushed opposite ways along the normal by up to 4% of the
        // board's width, which bends each line into a gentle S.
        cairo_curve_to(cr, m1.x + n.x / nl * wob, m1.y + n.y / nl * wob, m2.x - n.x / nl * wob,
                       m2.y - n.y / nl * wob, p1.x, p1.y);
        // Seven lines in ten are dark streaks; the rest are pale, and fainter.
        const bool dark = rng.Real(0, 1) < 0.7;
        SetColour(cr, dark ? Mix(colour, 0x1a0c04, 0.6) : Mix(colour, 0xfff0d0, 0.5),
                  rng.Real(0.04, dark ? 0.22 : 0.12));
        cairo_set_line_width(cr, rng.Real(0.5, 1.6));
        cairo_stroke(cr);
    }
    // Knots: rings stretched along the grain.
    if (rng.Real(0, 1) < 0.45) {
        // s places the knot along the grain, t places it across the board, both kept away from the
        // edges.
        const double s = rng.Real(0.15, 0.85), t = rng.Real(0.25, 0.75);
        const Pt p = Lerp(Lerp(a, b, t), Lerp(d, c, t), s);
        const Pt along{Lerp(d, c, t).x - Lerp(a, b, t).x, Lerp(d, c, t).y - Lerp(a, b, t).y};
        // The knot scales with the board but never exceeds 4.5 units, so wide boards do not get
        // huge knots.
        const double size = std::min(across * rng.Real(0.1, 0.18), rng.Real(2.5, 4.5));
        cairo_save(cr);
        cairo_translate(cr, p.x, p.y);
        cairo_rotate(cr, std::atan2(along.y, along.x));
        // Rings are drawn from the largest inwards with alpha 0.12, 0.20 and 0.28, then a dark
        // solid core.
        for (int ring = 3; ring >= 1; --ring) {
            Ellipse(cr, 0, 0, size * ring * 1.4, size * ring * 0.45);
            SetColour(cr, Mix(colour, 0x1a0c04, 0.6), 0.12 + 0.08 * (3 - ring));
            cairo_set_line_width(cr, 0.9);
            cairo_stroke(cr);
        }
        Ellipse(cr, 0, 0, size * 0.9, size * 0.4);
        SetColour(cr, Mix(colour, 0x1a0c04, 0.7), 0.55);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Ends the clip begun above, so the joint lines below are not clipped to the board.
    cairo_restore(cr);
    // Joint lines run along the board's sides a-d and b-c; `joints` is their alpha, and zero or
    // less draws none.
    if (joints > 0) {
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, d.x, d.y);
        cairo_move_to(cr, b.x, b.y);
        cairo_line_to(cr, c.x, c.y);
        SetColour(cr, 0x140a04, joints);
        cairo_set_line_width(cr, 1.1);
        cairo_stroke(cr);
    }
}

// A board in an axis-aligned rectangle, grain along its long side.
void FlatBoard(cairo_t* cr, Rect r, uint32_t colour, Rng& rng, double joints = 0.5) {
    // Wider than tall: the near edge is the left side, so the grain runs horizontally. Otherwise
    // the near edge is the bottom and the grain runs upwards.
    if (r.w >= r.h) {
        Board(cr, {r.x, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w, r.y}, colour,
              rng, joints);
    } else {
        Board(cr, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w, r.y}, {r.x, r.y}, colour,
              rng, joints);
    }
}

// ---- the attic room ----

// The attic seen along its length: a gable wall at the back, two roof
// slopes on rafters, low knee walls and a plank floor, all in perspective
// towards `vanish`.
void PaintAttic(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    // The vanishing point is required; every other dimension has a default.
    const Pt v = PointOf(op, "vanish", where);
    const double f = Num(op, "focal", 320), back = Num(op, "depth", 5.5),
                 near = Num(op, "near", 0.45), halfWidth = Num(op, "halfwidth", 3),
                 knee = Num(op, "knee", 0.8), ridge = Num(op, "ridge", 3.3),
                 eye = Num(op, "eye", 1.6);
    // The projection divides by depth, so near must be positive and in front of the back wall.
    if (back <= near || near <= 0 || halfWidth <= 0 || ridge <= knee || f <= 0) {
        throw ContentError(where + ": the attic needs 0 < near < depth, knee < ridge");
    }
    const uint32_t boards = Colour(op, "boards", "#7a5434"), beams = Colour(op, "beams", "#5c3b22"),
                   floor = Colour(op, "floor", "#6e4a2e"), gable = Colour(op, "gable", "#86603c");
    // Projects room coordinates (x across, y up from the floor, z away from the viewer) onto the
    // canvas, flipping y around the eye height. Example with the defaults: (3, 0, 1) lands 960
    // right of and 512 below the vanishing point.
    const auto P = [&](double x, double y, double z) {
        return Pt{v.x + f * x / z, v.y - f * (y - eye) / z};
    };
    // Knee height at x = ±halfWidth, rising linearly to the ridge at x = 0. Example with the
    // defaults: x = 1.5 gives 0.8 + 2.5 × 0.5 = 2.05.
    const auto roofY = [&](double x) {
        return knee + (ridge - knee) * (1 - std::abs(x) / halfWidth);
    };
    Rng& rng = s.rng;
    // Floor: boards along the length, their butt joints at random depths.
    const double fb = Num(op, "floorboard", 0.32);
    // The floor runs past the knee walls to 1.6 × halfWidth on each side and is painted first, so
    // the walls and roof cover the overhang.
    for (double x = -halfWidth * 1.6; x < halfWidth * 1.6; x += fb) {
        const uint32_t c = Mix(floor, rng.Int(0, 1) ? 0x000000 : 0xffffff, rng.Real(0, 0.1));
        Board(cr, P(x, 0, near), P(x + fb, 0, near), P(x + fb, 0, back), P(x, 0, back), c, rng,
              0.7);
        // Butt joints begin 0.5 to 2 in front of the back wall and repeat every 1.5 to 3 towards
        // the viewer; the stroke width grows as 2.2 / z, at least 0.8, so nearer joints look
        // thicker.
        for (double z = back - rng.Real(0.5, 2.0); z > near; z -= rng.Real(1.5, 3.0)) {
            const Pt l = P(x, 0, z), r = P(x + fb, 0, z);
            cairo_move_to(cr, l.x, l.y);
            cairo_line_to(cr, r.x, r.y);
            SetColour(cr, 0x140a04, 0.6);
            cairo_set_line_width(cr, std::max(0.8, 2.2 / z));
            cairo_stroke(cr);
        }
    }
    // Knee walls and the two roof slopes: boards along the length.
    for (int side : {-1, 1}) {
        const double xs = side * halfWidth;
        // Boards about 0.2 high: the default knee of 0.8 gives 4 boards.
        const int kneeBoards = std::max(1, int(knee / 0.2));
        for (int i = 0; i < kneeBoards; ++i) {
            const double y0 = knee * i / kneeBoards, y1 = knee * (i + 1) / kneeBoards;
            Board(cr, P(xs, y0, near), P(xs, y1, near), P(xs, y1, back), P(xs, y0, back),
                  Mix(boards, 0x000000, 0.2), rng, 0.8);
        }
        // Read once per side; zero or a negative count leaves that slope without boards.
        const int slopeBoards = int(Num(op, "slopeboards", 14));
        for (int i = 0; i < slopeBoards; ++i) {
            const double u0 = double(i) / slopeBoards, u1 = double(i + 1) / slopeBoards;
            // u runs from the knee wall (0) to the ridge (1), so x runs from the wall's x to the
            // centre line, and each board follows roofY at both ends.
            const double x0 = xs * (1 - u0), x1 = xs * (1 - u1);
            Board(cr, P(x0, roofY(x0), near), P(x1, roofY(x1), near), P(x1, roofY(x1), back),
                  P(x0, roofY(x0), back), Mix(boards, 0x000000, rng.Real(0.05, 0.2)), rng, 0.75);
        }
    }
    // The gable wall: upright boards up to the roof line.
    const double gb = Num(op, "gableboard", 0.3);
    // Upright boards across the back plane with their tops on the roof line; the last one is cut
    // off at halfWidth, and the 1e-6 margin keeps rounding from adding a sliver board.
    for (double x = -halfWidth; x < halfWidth - 1e-6; x += gb) {
        const double x1 = std::min(halfWidth, x + gb);
        Board(cr, P(x, 0, back), P(x1, 0, back), P(x1, roofY(x1), back), P(x, roofY(x), back),
              Mix(gable, rng.Int(0, 1) ? 0x000000 : 0xffffff, rng.Real(0, 0.08)), rng, 0.8);
    }
    const double beamDepth = Num(op, "beamdepth", 0.2), beamWidth = Num(op, "beamwidth", 0.14);
    // Ridge beam and a purlin on each slope, running along the length.
    const auto alongBeam = [&](double x, double y, double halfW) {
        Board(cr, P(x - halfW, y - beamDepth, near), P(x + halfW, y - beamDepth, near),
              P(x + halfW, y - beamDepth, back), P(x - halfW, y - beamDepth, back),
              Mix(beams, 0x000000, 0.25), rng, 0.9);
    };
    // The ridge beam first, then one purlin half way up each slope.
    alongBeam(0, ridge, beamWidth);
    for (int side : {-1, 1}) {
        const double x = side * halfWidth * 0.5;
        alongBeam(x, roofY(x), beamWidth * 0.9);
    }
    // Rafters from the back towards the viewer: an upturned V each, its
    // front face lit, with a collar beam on every other one.
    const double spacing = Num(op, "spacing", 1.15);
    int index = 0;
    // Rafters from just in front of the back wall towards the viewer, one every `spacing`,
    // stopping short of the near plane; index 0 is the rafter at the back.
    for (double z = back - 0.02; z > near + 0.05; z -= spacing, ++index) {
        for (int side : {-1, 1}) {
            const double xk = side * halfWidth, xr = 0;
            // Underside seen from below (above the eye) or the top (below it).
            const Pt a = P(xk, knee - beamDepth, z), b = P(xr, ridge - beamDepth, z);
            const Pt c = P(xr, ridge - beamDepth, z + beamWidth),
                     d = P(xk, knee - beamDepth, z + beamWidth);
            Quad(cr, a, b, c, d);
            SetColour(cr, Mix(beams, 0x000000, 0.45));
            cairo_fill(cr);
            Board(cr, P(xk, knee - beamDepth, z), P(xk, knee, z), P(xr, ridge, z),
                  P(xr, ridge - beamDepth, z), beams, rng, 0.6);
        }
        // Collar beams go on odd indexes, the second, fourth and so on from the back, 62% of the
        // way from knee to ridge and spanning ±0.38 of the half width.
        if (index % 2 == 1) {
            const double y = knee + (ridge - knee) * 0.62, x = halfWidth * 0.38;
            Quad(cr, P(-x, y - beamDepth, z), P(x, y - beamDepth, z),
                 P(x, y - beamDepth, z + beamWidth), P(-x, y - beamDepth, z + beamWidth));
            SetColour(cr, Mix(beams, 0x000000, 0.5));
            cairo_fill(cr);
            Board(cr, P(-x, y, z), P(-x, y - beamDepth, z), P(x, y - beamDepth, z), P(x, y, z),
                  Mix(beams, 0xffffff, 0.04), rng, 0.6);
        }
        // An upright post under the ridge of the nearer rafters.
        if (index == int(Num(op, "post", -1))) {
            const double pw = beamWidth * 1.1;
            FlatBoard(cr,
                      {P(-pw, 0, z).x, P(0, ridge, z).y, P(pw, 0, z).x - P(-pw, 0, z).x,
                       P(0, 0, z).y - P(0, ridge, z).y},
                      beams, rng, 0.6);
        }
    }
}

// A round window in the gable: a deep reveal, a wooden ring, glazing bars
// and the bright evening sky behind.
void PaintRoundWindow(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    // The window's centre is required; its size defaults to 40.
    const Pt c = PointOf(op, "at", where);
    const double r = Num(op, "radius", 40);
    const uint32_t top = Colour(op, "sky", "#f7d38c"), bottom = Colour(op, "horizon", "#fff4d8"),
                   frame = Colour(op, "frame", "#6a4428");
    // A wide glow around the window in the scene's light colour, under everything else.
    Soft(cr, c.x, c.y, r * 3.2, s.lightColour, 0.35);
    // Reveal: thick on the lower right, the wall's depth seen from the room.
    Ellipse(cr, c.x + r * 0.06, c.y + r * 0.08, r * 1.28, r * 1.28);
    SetColour(cr, Mix(frame, 0x000000, 0.55));
    cairo_fill(cr);
    // The frame ring is a disc lit from the top left; the glass of radius r covers its middle,
    // leaving a ring 0.16 r wide.
    Ellipse(cr, c.x, c.y, r * 1.16, r * 1.16);
    LinearFill(cr, {c.x - r, c.y - r}, {c.x + r, c.y + r}, Mix(frame, 0xffffff, 0.25),
               Mix(frame, 0x000000, 0.3));
    cairo_fill(cr);
    // Glass: evening sky, a distant roof line and trees.
    cairo_save(cr);
    // Everything up to the restore is clipped to the glass.
    Ellipse(cr, c.x, c.y, r, r);
    cairo_clip(cr);
    LinearFill(cr, {c.x, c.y - r}, {c.x, c.y + r}, top, bottom);
    cairo_paint(cr);
    // A bright patch low on the left as the setting sun's glow.
    Soft(cr, c.x - r * 0.3, c.y + r * 0.35, r * 0.9, 0xffffff, 0.9);
    // A skyline of nine points every r/4 across the window, each 0.45 r ± 0.12 r below the centre,
    // closed along the bottom of the window's square; the clip trims it to the circle.
    cairo_move_to(cr, c.x - r, c.y + r * 0.55);
    for (int i = 0; i <= 8; ++i) {
        const double x = c.x - r + i * r / 4;
        cairo_line_to(cr, x, c.y + r * (0.45 + 0.12 * s.rng.Real(-1, 1)));
    }
    cairo_line_to(cr, c.x + r, c.y + r);
    cairo_line_to(cr, c.x - r, c.y + r);
    cairo_close_path(cr);
    SetColour(cr, Mix(top, 0x4a3a40, 0.6), 0.7);
    cairo_fill(cr);
    cairo_restore(cr);
    // Glazing bars: a cross and an inner ring, with the light bleeding over them.
    SetColour(cr, Mix(frame, 0x000000, 0.15));
    cairo_set_line_width(cr, r * 0.09);
    cairo_move_to(cr, c.x - r, c.y);
    cairo_line_to(cr, c.x + r, c.y);
    cairo_move_to(cr, c.x, c.y - r);
    cairo_line_to(cr, c.x, c.y + r);
    cairo_stroke(cr);
    Ellipse(cr, c.x, c.y, r * 0.45, r * 0.45);
    cairo_set_line_width(cr, r * 0.06);
    cairo_stroke(cr);
    // A last glow washed over the bars, so they look lit from behind.
    Soft(cr, c.x - r * 0.2, c.y + r * 0.1, r * 1.1, 0xfff6dc, 0.5);
}

// A shaft of light from a window down to a pool on the floor, with dust
// hanging in it.
void PaintShaft(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    // The beam runs from the window point to the centre of the pool on the floor; both are
    // required.
    const Pt from = PointOf(op, "from", where), to = PointOf(op, "to", where);
    const double r0 = Num(op, "radius", 40);
    // The half axes of the floor pool's ellipse, by default 120 across and 40 deep.
    const Pt spread = op.contains("spread") ? PointOf(op, "spread", where) : Pt{120, 40};
    const uint32_t c = Colour(op, "colour", "#ffe6b0");
    const double strength = Num(op, "strength", 0.28);
    const double angle = std::atan2(to.y - from.y, to.x - from.x);
    // The unit normal of the beam's direction, used to widen it on both sides.
    const Pt n{-std::sin(angle), std::cos(angle)};
    // Floor pool first, then the beam over it.
    cairo_save(cr);
    // Screen blending only lightens what is below it; the restore at the end puts the operator
    // back.
    cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
    cairo_save(cr);
    cairo_translate(cr, to.x, to.y);
    cairo_scale(cr, spread.x, spread.y);
    // A unit-circle gradient stretched into the ellipse by the scale above. Its middle is 1.6 ×
    // strength, 0.448 with the default strength.
    cairo_pattern_t* pool = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(pool, 0, Red(c), Green(c), Blue(c), strength * 1.6);
    cairo_pattern_add_color_stop_rgba(pool, 0.7, Red(c), Green(c), Blue(c), strength * 0.9);
    cairo_pattern_add_color_stop_rgba(pool, 1, Red(c), Green(c), Blue(c), 0);
    cairo_set_source(cr, pool);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(pool);
    cairo_restore(cr);
    // The beam's half width where it meets the floor; with the default spread it is 108.
    const double r1 = std::max(spread.x, spread.y) * 0.9;
    // A trapezoid r0 wide each side at the window widening to r1 at the floor, fading to a quarter
    // of its strength there.
    Quad(cr, {from.x + n.x * r0, from.y + n.y * r0}, {to.x + n.x * r1, to.y + n.y * r1},
         {to.x - n.x * r1, to.y - n.y * r1}, {from.x - n.x * r0, from.y - n.y * r0});
    cairo_pattern_t* g = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    cairo_pattern_add_color_stop_rgba(g, 0, Red(c), Green(c), Blue(c), strength);
    cairo_pattern_add_color_stop_rgba(g, 1, Red(c), Green(c), Blue(c), strength * 0.25);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Softer, wider halo around the beam.
    const double grow = Num(op, "halo", 1.6);
    Quad(cr, {from.x + n.x * r0 * grow, from.y + n.y * r0 * grow},
         {to.x + n.x * r1 * grow, to.y + n.y * r1 * grow},
         {to.x - n.x * r1 * grow, to.y - n.y * r1 * grow},
         {from.x - n.x * r0 * grow, from.y - n.y * r0 * grow});
    g = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
    cairo_pattern_add_color_stop_rgba(g, 0, Red(c), Green(c), Blue(c), strength * 0.35);
    cairo_pattern_add_color_stop_rgba(g, 1, Red(c), Green(c), Blue(c), 0);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Dust: specks in the beam, brighter near its middle.
    const int motes = int(Num(op, "dust", 140));
    for (int i = 0; i < motes; ++i) {
        const double t = s.rng.Real(0.05, 0.95), across = s.rng.Real(-1, 1);
        const double half = r0 + (r1 - r0) * t;
        const Pt p = Lerp(from, to, t);
        const double x = p.x + n.x * half * across * 0.9, y = p.y + n.y * half * across * 0.9;
        const double size = s.rng.Real(0.5, 1.8);
        Soft(cr, x, y, size * 2.2, 0xfffbea, s.rng.Real(0.25, 0.8) * (1 - std::abs(across) * 0.6));
    }
    cairo_restore(cr);
}

// A steamer trunk: front face, lid, straps, brass corners and lock, its top
// and one side in view.
void PaintTrunk(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    // The rectangle is the trunk's front face.
    const Rect r = RectOf(op, "rect", where);
    // The offset from the front's top edge to the back's; by default up and to the right, so the
    // lid and right side show.
    const Pt depth =
        op.contains("depth") ? PointOf(op, "depth", where) : Pt{r.w * 0.12, -r.h * 0.3};
    const uint32_t wood = Colour(op, "colour", "#6b4226"), band = Colour(op, "bands", "#3b2414"),
                   brass = Colour(op, "metal", "#c9a050");
    // The floor shadow sits under the trunk's middle, shifted half the depth towards its back.
    Soft(cr, r.x + r.w / 2 + depth.x / 2, r.y + r.h, r.w * 0.62, 0x000000, 0.55);
    // Side face.
    const bool right = depth.x > 0;
    const double sx = right ? r.x + r.w : r.x;
    Quad(cr, {sx, r.y}, {sx + depth.x, r.y + depth.y}, {sx + depth.x, r.y + r.h + depth.y},
         {sx, r.y + r.h});
    SetColour(cr, Mix(wood, 0x000000, 0.45));
    cairo_fill(cr);
    // Lid top: slats running across, lit.
    const int slats = 5;
    // The lid is five slats stacked from the front edge to the back edge, each with its grain
    // running along the trunk's width and its joints along the seams.
    for (int i = 0; i < slats; ++i) {
        const double t0 = double(i) / slats, t1 = double(i + 1) / slats;
        Board(
            cr, {r.x + depth.x * t0, r.y + depth.y * t0}, {r.x + depth.x * t1, r.y + depth.y * t1},
            {r.x + r.w + depth.x * t1, r.y + depth.y * t1},
            {r.x + r.w + depth.x * t0, r.y + depth.y * t0}, Mix(wood, 0xffffff, 0.12), s.rng, 0.35);
    }
    // Front: slats, the lid seam a quarter down.
    const int front = std::max(3, int(r.h / 18));
    for (int i = 0; i < front; ++i) {
        FlatBoard(cr, {r.x, r.y + r.h * i / front, r.w, r.h / front}, wood, s.rng, 0.4);
    }
    // A shade from clear at the top to 35% black at the bottom over the whole front.
    LinearFill(cr, {0, r.y}, {0, r.y + r.h}, 0x000000, 0x000000, 0.0, 0.35);
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    cairo_fill(cr);
    // The lid seam: a dark strip 2.5 high at 27% of the height; the lock is centred on it below.
    cairo_rectangle(cr, r.x, r.y + r.h * 0.27, r.w, 2.5);
    SetColour(cr, 0x120804, 0.75);
    cairo_fill(cr);
    // Leather straps over lid and front.
    for (double fx : {0.22, 0.78}) {
        const double x = r.x + r.w * fx, bw = r.w * 0.07;
        Quad(cr, {x - bw / 2, r.y}, {x - bw / 2 + depth.x, r.y + depth.y},
             {x + bw / 2 + depth.x, r.y + depth.y}, {x + bw / 2, r.y});
        SetColour(cr, Mix(band, 0xffffff, 0.1));
        cairo_fill(cr);
        cairo_rectangle(cr, x - bw / 2, r.y, bw, r.h);
        LinearFill(cr, {x - bw / 2, 0}, {x + bw / 2, 0}, Mix(band, 0xffffff, 0.12),
                   Mix(band, 0x000000, 0.3));
        cairo_fill(cr);
        cairo_rectangle(cr, x - bw * 0.7, r.y + r.h * 0.3, bw * 1.4, bw * 0.9);
        SetColour(cr, brass);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }
    // Brass corners and the lock.
    const double k = std::min(r.w, r.h) * 0.16;
    for (int corner = 0; corner < 4; ++corner) {
        const double x = corner % 2 ? r.x + r.w : r.x, y = corner / 2 ? r.y + r.h : r.y;
        const double dx = corner % 2 ? -k : k, dy = corner / 2 ? -k : k;
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + dx, y);
        cairo_line_to(cr, x, y + dy);
        cairo_close_path(cr);
        LinearFill(cr, {x, y}, {x + dx, y + dy}, Mix(brass, 0xffffff, 0.35),
                   Mix(brass, 0x000000, 0.3));
        cairo_fill(cr);
    }
    const double lx = r.x + r.w / 2, ly = r.y + r.h * 0.27;
    cairo_rectangle(cr, lx - k * 0.5, ly - k * 0.35, k, k * 1.1);
    LinearFill(cr, {lx - k, ly - k}, {lx + k, ly + k}, Mix(brass, 0xffffff, 0.4),
               Mix(brass, 0x000000, 0.35));
    cairo_fill(cr);
    Ellipse(cr, lx, ly + k * 0.25, k * 0.1, k * 0.16);
    SetColour(cr, 0x1a0c04);
    cairo_fill(cr);
}

// A cardboard box: front, top with open flaps and a strip of tape.
void PaintBox(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    // The rectangle is the box's front face.
    const Rect r = RectOf(op, "rect", where);
    const Pt depth =
        op.contains("depth") ? PointOf(op, "depth", where) : Pt{r.w * 0.2, -r.h * 0.25};
    const uint32_t c = Colour(op, "colour", "#a7804f");
    Soft(cr, r.x + r.w / 2 + depth.x / 2, r.y + r.h, r.w * 0.6, 0x000000, 0.5);
    // The side face on the side that the depth points towards, as for the trunk.
    const double sx = depth.x > 0 ? r.x + r.w : r.x;
    Quad(cr, {sx, r.y}, {sx + depth.x, r.y + depth.y}, {sx + depth.x, r.y + r.h + depth.y},
         {sx, r.y + r.h});
    SetColour(cr, Mix(c, 0x000000, 0.42));
    cairo_fill(cr);
    Quad(cr, {r.x, r.y}, {r.x + depth.x, r.y + depth.y}, {r.x + r.w + depth.x, r.y + depth.y},
         {r.x + r.w, r.y});
    SetColour(cr, Mix(c, 0xffffff, 0.12));
    cairo_fill(cr);
    // Open: the inside is a dark quad inset 15% to 85% of the depth, with a flap over the front
    // edge. Closed: a seam across the top's middle and a tape strip from 42% to 58% of the width.
    if (op.value("open", false)) {
        Quad(cr, {r.x + depth.x * 0.15, r.y + depth.y * 0.15},
             {r.x + depth.x * 0.85, r.y + depth.y * 0.85},
             {r.x + r.w - depth.x * 0.15 + depth.x * 0.85, r.y + depth.y * 0.85},
             {r.x + r.w - depth.x * 0.15, r.y + depth.y * 0.15});
        SetColour(cr, Mix(c, 0x000000, 0.7));
        cairo_fill(cr);
        // Front flap falling forward and the back flap standing up.
        Quad(cr, {r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w + r.w * 0.04, r.y - r.h * 0.22},
             {r.x + r.w * 0.06, r.y - r.h * 0.25});
        SetColour(cr, Mix(c, 0xffffff, 0.05));
        cairo_fill(cr);
    } else {
        cairo_move_to(cr, r.x + depth.x / 2, r.y + depth.y / 2);
        cairo_line_to(cr, r.x + r.w + depth.x / 2, r.y + depth.y / 2);
        SetColour(cr, Mix(c, 0x000000, 0.5), 0.8);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        Quad(cr, {r.x + r.w * 0.42, r.y}, {r.x + r.w * 0.42 + depth.x, r.y + depth.y},
             {r.x + r.w * 0.58 + depth.x, r.y + depth.y}, {r.x + r.w * 0.58, r.y});
        SetColour(cr, 0xd8c8a0, 0.75);
        cairo_fill(cr);
    }
    // The front face is filled after the side and top, so it covers their lower edges.
    cairo_rectangle(cr, r.x, r.y, r.w, r.h);
    LinearFill(cr, {r.x, r.y}, {r.x, r.y + r.h}, Mix(c, 0xffffff, 0.05), Mix(c, 0x000000, 0.25));
    cairo_fill(cr);
    // Corrugation creases and a scrawled label.
    for (int i = 0; i < 3; ++i) {
        const double y = r.y + r.h * s.rng.Real(0.15, 0.9);
        cairo_move_to(cr, r.x, y);
        cairo_curve_to(cr, r.x + r.w * 0.3, y + s.rng.Real(-3, 3), r.x + r.w * 0.7,
                       y + s.rng.Real(-3, 3), r.x + r.w, y + s.rng.Real(-2, 2));
        SetColour(cr, 0x000000, 0.08);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    // The tape continues down the front for 30% of the height whether the box is open or closed.
    cairo_rectangle(cr, r.x + r.w * 0.42, r.y, r.w * 0.16, r.h * 0.3);
    SetColour(cr, 0xd8c8a0, 0.7);
    cairo_fill(cr);
    // The label is centred on its ink width with its baseline at 65% of the height, at 18% of the
    // height in size.
    if (op.contains("label")) {
        const std::string label = op["label"].get<std::string>();
        cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, r.h * 0.18);
        cairo_text_extents_t e;
        cairo_text_extents(cr, label.c_str(), &e);
        cairo_move_to(cr, r.x + (r.w - e.width) / 2 - e.x_bearing, r.y + r.h * 0.65);
        SetColour(cr, 0x2a1a10, 0.7);
        cairo_show_text(cr, label.c_str());
    }
    // Inset half a pixel so that the one-pixel outline falls on whole pixels.
    cairo_rectangle(cr, r.x + 0.5, r.y + 0.5, r.w - 1, r.h - 1);
    SetColour(cr, 0x000000, 0.25);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A painted wooden rocking horse, dapple grey with a red saddle, facing
// right (or left with "mirror"), `size` high, standing at `at`.
void PaintRockingHorse(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    const Pt at = PointOf(op, "at", where);
    // Everything below is drawn in units of `size` with the origin at the feet, so the shapes span
    // y from 0 at the floor up to the ear tip near -1.08.
    const double u = Num(op, "size", 200);
    const uint32_t coat = Colour(op, "colour", "#e9e2d4"), wood = Colour(op, "wood", "#7a4a26"),
                   saddle = Colour(op, "saddle", "#a3261e"), mane = Colour(op, "mane", "#3a2618");
    Soft(cr, at.x, at.y, u * 0.7, 0x000000, 0.5);
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    // A negative x scale mirrors the horse about its foot point.
    cairo_scale(cr, op.value("mirror", false) ? -u : u, u);
    // One canvas unit in these scaled coordinates; line widths are given as multiples of it.
    const double lw = 1.0 / u;
    // Rockers: the far one darker, then legs, the near rocker last.
    const auto rocker = [&](double dy, uint32_t c) {
        cairo_move_to(cr, -0.72, -0.16 + dy);
        cairo_curve_to(cr, -0.4, 0.02 + dy, 0.4, 0.02 + dy, 0.72, -0.16 + dy);
        cairo_curve_to(cr, 0.4, -0.03 + dy, -0.4, -0.03 + dy, -0.72, -0.16 + dy);
        cairo_close_path(cr);
        LinearFill(cr, {0, -0.1 + dy}, {0, 0.02 + dy}, Mix(c, 0xffffff, 0.15),
                   Mix(c, 0x000000, 0.35));
        cairo_fill(cr);
    };
    // The far rocker sits slightly higher and darker, drawn before everything it hides behind.
    rocker(-0.05, Mix(wood, 0x000000, 0.35));
    // A tapering leg from the body at -0.5 down to the rocker; the far legs are darker and end
    // 0.07 higher.
    const auto leg = [&](double x0, double x1, double dy, uint32_t c) {
        cairo_move_to(cr, x0 - 0.035, -0.5);
        cairo_line_to(cr, x0 + 0.035, -0.5);
        cairo_line_to(cr, x1 + 0.025, -0.05 + dy);
        cairo_line_to(cr, x1 - 0.025, -0.05 + dy);
        cairo_close_path(cr);
        LinearFill(cr, {x0 - 0.04, 0}, {x0 + 0.04, 0}, Mix(c, 0xffffff, 0.15),
                   Mix(c, 0x000000, 0.3));
        cairo_fill(cr);
    };
    leg(-0.2, -0.42, -0.07, Mix(coat, 0x000000, 0.35));
    leg(0.24, 0.44, -0.07, Mix(coat, 0x000000, 0.35));
    // Tail.
    for (int i = 0; i < 14; ++i) {
        const double d = s.rng.Real(-0.05, 0.05);
        cairo_move_to(cr, -0.34, -0.6 + d * 0.5);
        cairo_curve_to(cr, -0.5, -0.62 + d, -0.52, -0.45 + d, -0.46 + d, -0.28 + d);
    }
    SetColour(cr, mane, 0.8);
    cairo_set_line_width(cr, lw * 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    // Body, neck and head as one shape.
    cairo_move_to(cr, -0.38, -0.56);
    cairo_curve_to(cr, -0.38, -0.72, -0.1, -0.7, 0.16, -0.7);
    cairo_curve_to(cr, 0.22, -0.82, 0.3, -0.95, 0.38, -1.0);
    cairo_curve_to(cr, 0.44, -1.03, 0.5, -1.0, 0.56, -0.93);
    cairo_curve_to(cr, 0.63, -0.86, 0.66, -0.83, 0.64, -0.79);
    cairo_curve_to(cr, 0.62, -0.76, 0.56, -0.77, 0.5, -0.8);
    cairo_curve_to(cr, 0.44, -0.8, 0.4, -0.74, 0.36, -0.62);
    cairo_curve_to(cr, 0.34, -0.5, 0.2, -0.44, 0.0, -0.44);
    cairo_curve_to(cr, -0.2, -0.44, -0.38, -0.44, -0.38, -0.56);
    cairo_close_path(cr);
    // The coat's highlight on the side facing the light.
    const bool mirror = op.value("mirror", false);
    // Local +x always points to the head, mirrored or not, so the highlight moves towards the head
    // when the light is on the side the horse faces.
    const double hx = (s.light.x > at.x) != mirror ? 0.3 : -0.2;
    cairo_pattern_t* g = cairo_pattern_create_radial(hx, -0.8, 0.02, hx * 0.5, -0.6, 0.6);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(Mix(coat, 0xffffff, 0.4)),
                                     Green(Mix(coat, 0xffffff, 0.4)),
                                     Blue(Mix(coat, 0xffffff, 0.4)));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(Mix(coat, 0x3a3028, 0.45)),
                                     Green(Mix(coat, 0x3a3028, 0.45)),
                                     Blue(Mix(coat, 0x3a3028, 0.45)));
    cairo_set_source(cr, g);
    // The outline is kept for the clip below.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    // Dapples inside the body.
    cairo_save(cr);
    cairo_clip(cr);
    // Twenty-six dapples at random in the body's region, clipped to its outline.
    for (int i = 0; i < 26; ++i) {
        const double x = s.rng.Real(-0.36, 0.4), y = s.rng.Real(-0.7, -0.46);
        Ellipse(cr, x, y, s.rng.Real(0.015, 0.035), s.rng.Real(0.012, 0.028));
        SetColour(cr, 0x6a6058, s.rng.Real(0.15, 0.35));
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // Near legs over the body's belly.
    leg(-0.26, -0.5, 0, coat);
    leg(0.2, 0.5, 0, coat);
    for (double x : {-0.5, 0.5}) {
        cairo_rectangle(cr, x - 0.035, -0.09, 0.07, 0.05);
        SetColour(cr, 0x2a1a10);
        cairo_fill(cr);
    }
    rocker(0, wood);
    // Mane along the neck, ear, eye, nostril, bridle.
    for (int i = 0; i < 22; ++i) {
        const double t = i / 21.0;
        const double x = 0.17 + 0.2 * t, y = -0.72 - 0.27 * t;
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, x - 0.05, y + 0.01, x - 0.08, y + 0.05, x - 0.08 - s.rng.Real(0, 0.04),
                       y + 0.1);
    }
    SetColour(cr, mane, 0.9);
    cairo_set_line_width(cr, lw * 2.5);
    cairo_stroke(cr);
    // The ear, then the eye with its highlight, then the nostril.
    cairo_move_to(cr, 0.38, -0.99);
    cairo_line_to(cr, 0.37, -1.08);
    cairo_line_to(cr, 0.43, -1.0);
    cairo_close_path(cr);
    SetColour(cr, Mix(coat, 0x000000, 0.3));
    cairo_fill(cr);
    Ellipse(cr, 0.47, -0.93, 0.018, 0.014);
    SetColour(cr, 0x1a100a);
    cairo_fill(cr);
    Ellipse(cr, 0.475, -0.935, 0.005, 0.004);
    SetColour(cr, 0xffffff, 0.9);
    cairo_fill(cr);
    Ellipse(cr, 0.61, -0.81, 0.012, 0.008);
    SetColour(cr, 0x3a2a20);
    cairo_fill(cr);
    // Noseband, cheek strap and rein, stroked together in the saddle colour.
    cairo_move_to(cr, 0.4, -0.9);
    cairo_line_to(cr, 0.6, -0.82);
    cairo_move_to(cr, 0.45, -0.98);
    cairo_curve_to(cr, 0.43, -0.9, 0.45, -0.84, 0.5, -0.8);
    cairo_move_to(cr, 0.52, -0.82);
    cairo_curve_to(cr, 0.4, -0.75, 0.2, -0.68, 0.05, -0.66);
    SetColour(cr, saddle, 0.95);
    cairo_set_line_width(cr, lw * 3);
    cairo_stroke(cr);
    // Saddle with gold trim and a stirrup.
    cairo_move_to(cr, -0.16, -0.69);
    cairo_curve_to(cr, -0.12, -0.76, 0.06, -0.76, 0.1, -0.69);
    cairo_line_to(cr, 0.08, -0.58);
    cairo_curve_to(cr, 0.0, -0.55, -0.1, -0.55, -0.16, -0.58);
    cairo_close_path(cr);
    LinearFill(cr, {0, -0.76}, {0, -0.55}, Mix(saddle, 0xffffff, 0.2), Mix(saddle, 0x000000, 0.4));
    cairo_fill_preserve(cr);
    SetColour(cr, 0xd9b25c);
    cairo_set_line_width(cr, lw * 2);
    cairo_stroke(cr);
    // The stirrup leather and its iron hanging below the saddle.
    cairo_move_to(cr, -0.03, -0.58);
    cairo_line_to(cr, -0.03, -0.48);
    SetColour(cr, 0x3a2618);
    cairo_set_line_width(cr, lw * 1.5);
    cairo_stroke(cr);
    cairo_rectangle(cr, -0.06, -0.48, 0.06, 0.02);
    SetColour(cr, 0xb8b0a0);
    cairo_fill(cr);
    // Ends the transform begun before the rockers.
    cairo_restore(cr);
}

// An oil lamp: brass foot, glass font and chimney, a small flame and the
// warm light it throws.
void PaintLamp(cairo_t* cr, const Json& op, const std::string& where) {
    // The lamp takes no Scene, so it draws no random numbers and leaves the generator's sequence
    // for later ops unchanged.
    const Pt at = PointOf(op, "at", where);
    // The lamp's height: the foot is at 0 and the chimney top at -0.98 in these units.
    const double h = Num(op, "size", 90);
    const uint32_t brass = Colour(op, "metal", "#c89a48");
    // Lamps are lit unless "lit" is false; an unlit lamp gets a cooler, fainter chimney and no
    // flame or glow.
    const bool lit = op.value("lit", true);
    Soft(cr, at.x, at.y, h * 0.35, 0x000000, 0.45);
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    cairo_scale(cr, h, h);
    // Foot and stem.
    Ellipse(cr, 0, -0.03, 0.2, 0.045);
    LinearFill(cr, {-0.2, 0}, {0.2, 0}, Mix(brass, 0xffffff, 0.4), Mix(brass, 0x000000, 0.45));
    cairo_fill(cr);
    cairo_move_to(cr, -0.17, -0.03);
    cairo_curve_to(cr, -0.08, -0.08, -0.06, -0.16, -0.05, -0.22);
    cairo_line_to(cr, 0.05, -0.22);
    cairo_curve_to(cr, 0.06, -0.16, 0.08, -0.08, 0.17, -0.03);
    cairo_close_path(cr);
    LinearFill(cr, {-0.17, 0}, {0.17, 0}, Mix(brass, 0xffffff, 0.35), Mix(brass, 0x000000, 0.5));
    cairo_fill(cr);
    // Font: a round glass with oil.
    Ellipse(cr, 0, -0.33, 0.16, 0.12);
    LinearFill(cr, {-0.16, 0}, {0.16, 0}, 0xd8a860, 0x6a4018);
    cairo_fill(cr);
    Ellipse(cr, -0.06, -0.37, 0.04, 0.05);
    SetColour(cr, 0xffffff, 0.4);
    cairo_fill(cr);
    cairo_rectangle(cr, -0.09, -0.48, 0.18, 0.05);
    LinearFill(cr, {-0.09, 0}, {0.09, 0}, Mix(brass, 0xffffff, 0.4), Mix(brass, 0x000000, 0.45));
    cairo_fill(cr);
    // Chimney: a bulging glass.
    cairo_move_to(cr, -0.06, -0.48);
    cairo_curve_to(cr, -0.16, -0.56, -0.15, -0.7, -0.05, -0.76);
    cairo_line_to(cr, -0.045, -0.98);
    cairo_line_to(cr, 0.045, -0.98);
    cairo_line_to(cr, 0.05, -0.76);
    cairo_curve_to(cr, 0.15, -0.7, 0.16, -0.56, 0.06, -0.48);
    cairo_close_path(cr);
    SetColour(cr, lit ? 0xfff0c8 : 0xd8e0e0, lit ? 0.35 : 0.2);
    cairo_fill_preserve(cr);
    SetColour(cr, 0xffffff, 0.45);
    cairo_set_line_width(cr, 0.008);
    cairo_stroke(cr);
    if (lit) {
        cairo_move_to(cr, 0, -0.72);
        cairo_curve_to(cr, 0.04, -0.64, 0.035, -0.56, 0, -0.54);
        cairo_curve_to(cr, -0.035, -0.56, -0.04, -0.64, 0, -0.72);
        SetColour(cr, 0xfff8d0);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // The glow is drawn after the restore, in canvas units, centred at the flame's height; "reach"
    // sets its radius as a multiple of the height.
    if (lit) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
        Soft(cr, at.x, at.y - h * 0.62, h * Num(op, "reach", 2.6), 0xffc870, 0.55);
        Soft(cr, at.x, at.y - h * 0.62, h * 0.35, 0xfff4d0, 0.9);
        cairo_restore(cr);
    }
}

// A dust sheet draped over some piece of furniture.
void PaintSheet(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    const Rect r = RectOf(op, "rect", where);
    const uint32_t c = Colour(op, "colour", "#d9d0bc");
    Soft(cr, r.x + r.w / 2, r.y + r.h, r.w * 0.65, 0x000000, 0.5);
    // The outline starts just left of the bottom-left corner, rounds over the top and ends just
    // past the bottom right.
    cairo_move_to(cr, r.x - r.w * 0.04, r.y + r.h);
    cairo_curve_to(cr, r.x, r.y + r.h * 0.5, r.x + r.w * 0.05, r.y + r.h * 0.1, r.x + r.w * 0.3,
                   r.y + r.h * 0.04);
    cairo_curve_to(cr, r.x + r.w * 0.5, r.y - r.h * 0.02, r.x + r.w * 0.8, r.y, r.x + r.w * 0.93,
                   r.y + r.h * 0.12);
    cairo_curve_to(cr, r.x + r.w, r.y + r.h * 0.4, r.x + r.w * 1.0, r.y + r.h * 0.7,
                   r.x + r.w * 1.05, r.y + r.h);
    // A ragged hem.
    for (int i = 8; i >= 0; --i) {
        // The hem runs back from right to left in nine points that alternate between 2% above and
        // 1.5% below the bottom edge.
        cairo_line_to(cr, r.x - r.w * 0.04 + r.w * 1.09 * i / 8,
                      r.y + r.h + (i % 2 ? -r.h * 0.02 : r.h * 0.015));
    }
    cairo_close_path(cr);
    const Pt light = s.light;
    // With the light left of the sheet's middle, the top left is bright and the bottom right dark;
    // otherwise the gradient is reversed.
    LinearFill(cr, {r.x, r.y}, {r.x + r.w, r.y + r.h},
               light.x < r.x + r.w / 2 ? Mix(c, 0xffffff, 0.2) : Mix(c, 0x000000, 0.35),
               light.x < r.x + r.w / 2 ? Mix(c, 0x000000, 0.35) : Mix(c, 0xffffff, 0.2));
    cairo_fill_preserve(cr);
    cairo_save(cr);
    // The folds and the shade below are clipped to the sheet's outline.
    cairo_clip(cr);
    // Folds: soft dark and light streaks falling from the top.
    for (int i = 0; i < 9; ++i) {
        const double x = r.x + r.w * s.rng.Real(0.05, 0.95);
        const double top = r.y + r.h * s.rng.Real(0.1, 0.5);
        cairo_move_to(cr, x, top);
        cairo_curve_to(cr, x + s.rng.Real(-10, 10), top + r.h * 0.3, x + s.rng.Real(-14, 14),
                       r.y + r.h * 0.8, x + s.rng.Real(-18, 18), r.y + r.h);
        // Even folds are light and odd ones dark.
        SetColour(cr, i % 2 ? 0x000000 : 0xffffff, s.rng.Real(0.08, 0.18));
        cairo_set_line_width(cr, s.rng.Real(3, 9));
        cairo_stroke(cr);
    }
    // A shade over the bottom 40%; the paint only reaches the sheet because of the clip.
    LinearFill(cr, {0, r.y + r.h * 0.6}, {0, r.y + r.h}, 0x000000, 0x000000, 0, 0.3);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Cobweb threads spanning a corner from `at`, between two angles.
void PaintCobweb(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    const Pt at = PointOf(op, "at", where);
    // Angles in degrees; with y down, 0 points right and 90 points down, which is the default
    // span.
    const double r = Num(op, "size", 80), a0 = Num(op, "from", 0) * M_PI / 180,
                 a1 = Num(op, "to", 90) * M_PI / 180;
    const int spokes = 6;
    std::vector<Pt> ends;
    // Six spokes spread evenly from `from` to `to`, each 0.8 to 1.1 of the size long.
    for (int i = 0; i < spokes; ++i) {
        const double a = a0 + (a1 - a0) * i / (spokes - 1);
        const double l = r * s.rng.Real(0.8, 1.1);
        ends.push_back({at.x + std::cos(a) * l, at.y + std::sin(a) * l});
        cairo_move_to(cr, at.x, at.y);
        cairo_line_to(cr, ends.back().x, ends.back().y);
    }
    // Rings every 0.16 of the spoke length from 0.2; each thread between two spokes sags 12%
    // towards the centre.
    for (double ring = 0.2; ring < 1.0; ring += 0.16) {
        for (int i = 0; i + 1 < spokes; ++i) {
            const Pt p = Lerp(at, ends[i], ring), q = Lerp(at, ends[i + 1], ring);
            const Pt m = Lerp(Lerp(p, q, 0.5), at, 0.12);
            cairo_move_to(cr, p.x, p.y);
            cairo_curve_to(cr, m.x, m.y, m.x, m.y, q.x, q.y);
        }
    }
    // Spokes and rings stay in one path and are stroked in one colour at the end.
    SetColour(cr, 0xf4ead8, Num(op, "alpha", 0.28));
    cairo_set_line_width(cr, 0.7);
    cairo_stroke(cr);
}

// A stack of old books lying flat.
void PaintBooks(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    const Pt at = PointOf(op, "at", where);
    const double w = Num(op, "width", 90);
    // One to twenty books.
    const int count = std::clamp(int(Num(op, "count", 4)), 1, 20);
    const uint32_t colours[] = {0x6a2a22, 0x2e4a3a, 0x3a3a5a, 0x7a5a2a, 0x4a2a3a, 0x5a4a3a};
    Soft(cr, at.x, at.y, w * 0.7, 0x000000, 0.45);
    // y is the bottom of the next book, so the stack grows upwards from `at`.
    double y = at.y;
    for (int i = 0; i < count; ++i) {
        // Each book is 80% to 100% of the width, 10% to 16% of it thick, and shifted by up to 6%
        // of the width to either side.
        const double bw = w * s.rng.Real(0.8, 1.0), bh = w * s.rng.Real(0.1, 0.16);
        const double x = at.x - bw / 2 + s.rng.Real(-w, w) * 0.06;
        const uint32_t c = colours[s.rng.Int(0, 5)];
        // Pages seen from the front, then the cover edges.
        cairo_rectangle(cr, x, y - bh, bw, bh);
        SetColour(cr, Mix(c, 0x000000, 0.2));
        cairo_fill(cr);
        cairo_rectangle(cr, x + bw * 0.04, y - bh * 0.8, bw * 0.92, bh * 0.6);
        LinearFill(cr, {0, y - bh}, {0, y}, 0xf0e4c4, 0xb8a880);
        cairo_fill(cr);
        for (int l = 0; l < 4; ++l) {
            cairo_rectangle(cr, x + bw * 0.04, y - bh * (0.75 - 0.13 * l), bw * 0.92, 0.6);
        }
        SetColour(cr, 0x6a5a40, 0.35);
        cairo_fill(cr);
        cairo_rectangle(cr, x, y - bh, bw, bh * 0.14);
        SetColour(cr, Mix(c, 0xffffff, 0.2));
        cairo_fill(cr);
        y -= bh;
    }
}

// A warm light added over what is painted (a lamp's glow, a lit window).
void PaintGlowLight(cairo_t* cr, const Json& op, const std::string& where) {
    const Pt at = PointOf(op, "at", where);
    cairo_save(cr);
    // Screen blending only brightens; the restore puts the operator back.
    cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
    Soft(cr, at.x, at.y, Num(op, "radius", 200), Colour(op, "colour", "#ffd08a"),
         Num(op, "strength", 0.4));
    cairo_restore(cr);
}

// Darkness growing away from the scene's one light: the corners and the
// near beams fall into shadow.
void PaintShade(cairo_t* cr, const Json& op, const Scene& s, int w, int h) {
    // Centred on "at" or else on the scene's light; errors here are reported as "shade" rather
    // than the op's place.
    const Pt at = op.contains("at") ? PointOf(op, "at", "shade") : s.light;
    // Clear inside `inner`, reaching `strength` at `outer` (by default the picture's longer side);
    // cairo's padded gradient keeps that strength beyond it.
    const double inner = Num(op, "inner", 80), outer = Num(op, "outer", std::max(w, h));
    const uint32_t c = Colour(op, "colour", "#140a04");
    cairo_pattern_t* g = cairo_pattern_create_radial(at.x, at.y, inner, at.x, at.y, outer);
    cairo_pattern_add_color_stop_rgba(g, 0, Red(c), Green(c), Blue(c), 0);
    cairo_pattern_add_color_stop_rgba(g, 1, Red(c), Green(c), Blue(c), Num(op, "strength", 0.7));
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// A colour wash over the whole picture (soft light) and a vignette.
void PaintGrade(cairo_t* cr, const Json& op, int w, int h) {
    // The colour wash is applied only when "colour" is given, blended with soft light at `amount`.
    if (op.contains("colour")) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOFT_LIGHT);
        SetColour(cr, Colour(op, "colour", "#ffb060"), Num(op, "amount", 0.3));
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // The vignette runs from 35% of the shorter side to 55% of the diagonal. Example: 800 × 600
    // gives 210 to 500. Zero or less skips it.
    const double v = Num(op, "vignette", 0.5);
    if (v > 0) {
        cairo_pattern_t* g = cairo_pattern_create_radial(w / 2.0, h / 2.0, std::min(w, h) * 0.35,
                                                         w / 2.0, h / 2.0, std::hypot(w, h) * 0.55);
        cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.02, 0, v);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
    }
}

// A photographed object from the imported pictures, `size` on its longest
// side with its foot at `at`: lit from the scene's light (darker on the far
// side, warmed on the near one), with a contact shadow under it and a soft
// shadow thrown along the floor away from the light ("wall": a short drop
// shadow on the wall behind instead).
void PaintStamp(cairo_t* cr, const Json& op, Scene& s, const std::string& where) {
    const std::string asset = op.at("asset").get<std::string>();
    // Only lowercase letters, digits and underscores, so the name cannot hold a path separator or
    // a dot.
    if (asset.empty() ||
        asset.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
        throw ContentError(where + ": asset name \"" + asset + "\" is not a plain name");
    }
    const auto path = s.assets / (asset + ".png");
    if (!std::filesystem::exists(path)) {
        throw ContentError(where + ": asset \"" + asset + "\" was not imported");
    }
    Raster picture = Raster::Load(path);
    // Without "size" the longest side is kept. Example: a 400 × 200 picture with size 100 scales
    // by 0.25 to 100 × 50.
    const double size = Num(op, "size", std::max(picture.Width(), picture.Height()));
    const double scale = size / std::max(picture.Width(), picture.Height());
    // At least one pixel each way, however small the scale.
    picture = picture.Scaled(std::max(1, int(std::lround(picture.Width() * scale))),
                             std::max(1, int(std::lround(picture.Height() * scale))));
    if (op.value("mirror", false)) {
        picture = picture.Mirrored();
    }
    const int pw = picture.Width(), ph = picture.Height();
    const Pt at = PointOf(op, "at", where);
    const double angle = Num(op, "rotate", 0) * M_PI / 180;
    // Light on the picture: a wash of the light's colour from its side and
    // a shade on the other, kept inside the picture's own pixels.
    {
        // The lit copy is made on its own raster and then replaces the picture.
        Raster lit(pw, ph);
        Painter lp(lit);
        lp.Draw(picture, 0, 0);
        // The direction from the picture's middle, half its height above its foot, to the light.
        const double dx = s.light.x - at.x, dy = s.light.y - (at.y - ph / 2.0);
        const double len = std::max(1.0, std::hypot(dx, dy));
        // The gradient runs from 0.6 of the picture's size towards the light to the same distance
        // away from it.
        const Pt toward{pw / 2.0 + dx / len * pw * 0.6, ph / 2.0 + dy / len * ph * 0.6};
        const Pt away{pw / 2.0 - dx / len * pw * 0.6, ph / 2.0 - dy / len * ph * 0.6};
        // ATOP paints only where the picture has alpha and keeps that alpha, so the silhouette is
        // unchanged.
        cairo_set_operator(lp, CAIRO_OPERATOR_ATOP);
        cairo_pattern_t* g = cairo_pattern_create_linear(toward.x, toward.y, away.x, away.y);
        const uint32_t lc = s.lightColour;
        const double shade = Num(op, "shade", 0.45), warm = Num(op, "warm", 0.18);
        // Light colour at `warm` alpha on the lit side, clear by 45%, dark at `shade` alpha on the
        // far side.
        cairo_pattern_add_color_stop_rgba(g, 0, Red(lc), Green(lc), Blue(lc), warm);
        cairo_pattern_add_color_stop_rgba(g, 0.45, 0.1, 0.05, 0.02, 0);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.08, 0.04, 0.02, shade);
        cairo_set_source(lp, g);
        cairo_paint(lp);
        cairo_pattern_destroy(g);
        // The tint is also painted ATOP, as the operator is still set.
        if (op.contains("tint")) {
            SetColour(lp, Colour(op, "tint", "#000000"), Num(op, "tintamount", 0.2));
            cairo_paint(lp);
        }
        picture = std::move(lit);
    }
    const bool wall = op.value("wall", false);
    // Shadows are on unless "shadow" is false.
    if (op.value("shadow", true)) {
        if (wall) {
            // Wall shadow: the silhouette offset away from the light by 6% of the size and rotated
            // like the picture, drawn five times between -2.4% and +2.4% of the size at 12% alpha
            // each for a soft edge.
            const double dx = at.x - s.light.x, dy = at.y - s.light.y;
            const double len = std::max(1.0, std::hypot(dx, dy)), off = size * 0.06;
            cairo_save(cr);
            cairo_translate(cr, at.x + dx / len * off, at.y + dy / len * off);
            cairo_rotate(cr, angle);
            for (int i = 0; i < 5; ++i) {
                const double blur = (i - 2) * size * 0.012;
                SetColour(cr, 0x0a0502, 0.12);
                cairo_mask_surface(cr, picture.Surface(), -pw / 2.0 + blur, -ph + blur);
            }
            cairo_restore(cr);
        } else {
            // Cast: the silhouette laid on the floor towards the viewer (the
            // light stands behind, as the windows, lamps and suns of these
            // pictures do) and away from the light's side, blurred by
            // drawing it a few times.
            const double dx = at.x - s.light.x;
            // lean is the horizontal over the vertical distance to the light, clamped to ±2.5.
            const double lean =
                std::clamp(dx / std::max(1.0, std::abs(at.y - s.light.y)), -2.5, 2.5);
            const double flat = Num(op, "castlength", 0.35);
            // Six copies spread across 6% of the size and ±1 pixel vertically, each with a sixth
            // of `castalpha`.
            for (int i = 0; i < 6; ++i) {
                cairo_save(cr);
                cairo_translate(cr, at.x + (i - 2.5) * size * 0.012, at.y + (i % 3 - 1) * 1.0);
                cairo_matrix_t m;
                // Maps picture x unchanged and picture y to -flat × y, with a shear of -lean ×
                // flat × y on x. The picture lies above its foot at negative y, so the shadow
                // falls downwards, flat × its height long. Example: castlength 0.35 and a picture
                // 200 high give a shadow 70 long; a light 100 to the left and 200 above gives lean
                // 0.5, shifting its tip 35 to the right.
                cairo_matrix_init(&m, 1, 0, -lean * flat, -flat, 0, 0);
                cairo_transform(cr, &m);
                SetColour(cr, 0x0a0502, Num(op, "castalpha", 0.4) / 6);
                cairo_mask_surface(cr, picture.Surface(), -pw / 2.0, -ph);
                cairo_restore(cr);
            }
            // A contact shadow under the foot: a Soft of radius `foot` squashed to 22% of its
            // height.
            const double foot = Num(op, "foot", pw * 0.42);
            cairo_save(cr);
            cairo_translate(cr, at.x, at.y - 1);
            cairo_scale(cr, 1, 0.22);
            Soft(cr, 0, 0, foot, 0x0a0502, 0.75);
            cairo_restore(cr);
        }
    }
    // The picture goes on last, over its shadows, with its bottom centre at `at` and rotated about
    // that point.
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    cairo_rotate(cr, angle);
    cairo_set_source_surface(cr, picture.Surface(), -pw / 2.0, -ph);
    cairo_paint_with_alpha(cr, Num(op, "alpha", 1));
    cairo_restore(cr);
}

// A gilt frame round the picture's edge, for pictures shown on a page.
void PaintFrame(cairo_t* cr, double w, double h, uint32_t wood, uint32_t gold) {
    // The frame is 3.5% of the shorter side thick, at least 6. Example: 800 × 600 gives 21.
    const double t = std::max(6.0, std::min(w, h) * 0.035);
    // Even-odd turns the two rectangles into a ring; the rule is set back to winding afterwards
    // for later fills.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_rectangle(cr, t, t, w - 2 * t, h - 2 * t);
    LinearFill(cr, {0, 0}, {w, h}, Mix(wood, 0xffffff, 0.15), Mix(wood, 0x000000, 0.4));
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // A gold line along the middle of the wood band.
    cairo_rectangle(cr, t * 0.45, t * 0.45, w - t * 0.9, h - t * 0.9);
    LinearFill(cr, {0, 0}, {w, h}, Mix(gold, 0xffffff, 0.45), Mix(gold, 0x000000, 0.35));
    cairo_set_line_width(cr, t * 0.3);
    cairo_stroke(cr);
    // The inner shadow the frame throws on the picture.
    for (int i = 0; i < 4; ++i) {
        cairo_rectangle(cr, t + i + 0.5, t + i + 0.5, w - 2 * t - 2 * i - 1, h - 2 * t - 2 * i - 1);
        SetColour(cr, 0x000000, 0.3 - i * 0.07);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// The name of a map place on a dark band across the bottom of its picture,
// and the padlock dimming of a locked one.
void PaintPlaceLabel(cairo_t* cr, const std::string& text, double w, double h, uint32_t wood,
                     uint32_t gold) {
    // The band is 17% of the height, at least 22.
    const double band = std::max(22.0, h * 0.17);
    cairo_rectangle(cr, 0, h - band, w, band);
    LinearFill(cr, {0, h - band}, {0, h}, Mix(wood, 0x000000, 0.25), Mix(wood, 0x000000, 0.6), 0.82,
               0.92);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - band, w, 1.2);
    SetColour(cr, gold, 0.85);
    cairo_fill(cr);
    cairo_select_font_face(cr, "EB Garamond", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, band * 0.74);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // Centres the text's ink box horizontally and vertically in the band, one pixel high.
    const double x = (w - e.width) / 2 - e.x_bearing;
    const double y = h - band / 2 - e.height / 2 - e.y_bearing - 1;
    // A drop shadow offset by (1, 1.5) first, then the text over it with a gradient from pale at
    // its top to gold at the baseline.
    cairo_move_to(cr, x + 1, y + 1.5);
    cairo_text_path(cr, text.c_str());
    SetColour(cr, 0x000000, 0.7);
    cairo_fill(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    LinearFill(cr, {0, y + e.y_bearing}, {0, y}, 0xfff6d8, gold);
    cairo_fill(cr);
}

// The shackle arc and its two legs, then the body 0.72 s wide below the centre, then the keyhole;
// (x, y) is near the top of the body.
void PaintPadlock(cairo_t* cr, double x, double y, double s, uint32_t wood, uint32_t gold) {
    Soft(cr, x, y, s * 0.95, 0x000000, 0.55);
    cairo_arc(cr, x, y - s * 0.12, s * 0.24, M_PI, 2 * M_PI);
    cairo_line_to(cr, x + s * 0.24, y + s * 0.05);
    cairo_move_to(cr, x - s * 0.24, y + s * 0.05);
    cairo_line_to(cr, x - s * 0.24, y - s * 0.12);
    SetColour(cr, Mix(gold, 0xffffff, 0.2));
    cairo_set_line_width(cr, s * 0.1);
    cairo_stroke(cr);
    cairo_rectangle(cr, x - s * 0.36, y - s * 0.05, s * 0.72, s * 0.52);
    LinearFill(cr, {0, y - s * 0.05}, {0, y + s * 0.47}, Mix(gold, 0xffffff, 0.3),
               Mix(gold, 0x000000, 0.35));
    cairo_fill_preserve(cr);
    SetColour(cr, Mix(wood, 0x000000, 0.3));
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    Ellipse(cr, x, y + s * 0.14, s * 0.07, s * 0.07);
    cairo_rectangle(cr, x - s * 0.025, y + s * 0.16, s * 0.05, s * 0.16);
    SetColour(cr, Mix(wood, 0x000000, 0.4));
    cairo_fill(cr);
}

void PaintOps(Raster& canvas, const Json& ops, Scene& s, const std::string& where) {
    // The size of the canvas the ops paint on, which PaintStory may scale afterwards.
    const int w = canvas.Width(), h = canvas.Height();
    for (size_t i = 0; i < ops.size(); ++i) {
        const Json& op = ops[i];
        // The op's place for error messages, such as "<where>/ops/3".
        const std::string at = where + "/ops/" + std::to_string(i);
        // A missing kind gives the empty string, which none of the kinds below match, so the op
        // goes to PaintBackdrop.
        const std::string kind = op.value("kind", "");
        bool mine = true;
        {
            // The painter's scope ends before PaintBackdrop is given the canvas itself.
            Painter pt(canvas);
            cairo_t* cr = pt;
            if (kind == "attic") {
                PaintAttic(cr, op, s, at);
            } else if (kind == "roundwindow") {
                PaintRoundWindow(cr, op, s, at);
            } else if (kind == "shaft") {
                PaintShaft(cr, op, s, at);
            } else if (kind == "trunk") {
                PaintTrunk(cr, op, s, at);
            } else if (kind == "box") {
                PaintBox(cr, op, s, at);
            } else if (kind == "rockinghorse") {
                PaintRockingHorse(cr, op, s, at);
            } else if (kind == "lamp") {
                PaintLamp(cr, op, at);
            } else if (kind == "sheet") {
                PaintSheet(cr, op, s, at);
            } else if (kind == "cobweb") {
                PaintCobweb(cr, op, s, at);
            } else if (kind == "books") {
                PaintBooks(cr, op, s, at);
            } else if (kind == "glowlight") {
                PaintGlowLight(cr, op, at);
            } else if (kind == "shade") {
                PaintShade(cr, op, s, w, h);
            } else if (kind == "grade") {
                PaintGrade(cr, op, w, h);
            } else if (kind == "stamp") {
                PaintStamp(cr, op, s, at);
            } else {
                mine = false;
            }
        }
        if (!mine) {
            // The level kinds read their keys with the JSON library's own
            // checks; report what they miss with the op's place.
            try {
                // The op is wrapped in a one-element array for PaintBackdrop, which also shares
                // the scene's generator. Only JSON library errors from that call are rewrapped
                // with the op's place; a ContentError passes through unchanged.
                PaintBackdrop(canvas, Json::array({op}), at, s.rng);
            } catch (const Json::exception& e) {
                throw ContentError(at + ": " + e.what());
            }
        }
    }
}

} // namespace

Raster PaintStory(const Json& item, int w, int h, const std::filesystem::path& assetFolder,
                  const std::string& where) {
    // w and h are the size of the returned picture.
    if (w <= 0 || h <= 0) {
        throw ContentError(where + ": a story picture needs a size");
    }
    // "canvas" paints at another resolution (truncated to whole pixels) and the result is scaled
    // to w × h afterwards.
    int cw = w, ch = h;
    if (item.contains("canvas")) {
        const Pt c = PointOf(item, "canvas", where);
        cw = int(c.x), ch = int(c.y);
        if (cw <= 0 || ch <= 0 || cw > 4096 || ch > 4096) {
            throw ContentError(where + ": \"canvas\" must be between 1 and 4096 pixels a side");
        }
    }
    Scene s{assetFolder};
    // The seed defaults to 1, so an item without one still paints the same way each time from the
    // same generator.
    s.rng = Rng(item.value("seed", 1u));
    if (item.contains("light")) {
        s.light = PointOf(item, "light", where);
    }
    s.lightColour = Colour(item, "lightcolour", "#ffe2a8");
    Raster canvas(cw, ch);
    PaintOps(canvas, item.value("ops", Json::array()), s, where);
    // Moved when no scaling is needed, otherwise scaled to the output size.
    Raster out = cw == w && ch == h ? std::move(canvas) : canvas.Scaled(w, h);
    // Wood and gold are shared by the label, the padlock and the frame.
    const uint32_t wood = Colour(item, "wood", "#4e3220"), gold = Colour(item, "gold", "#d9b25c");
    // The label, lock and frame are drawn in output pixels, so their size does not depend on
    // "canvas".
    Painter pt(out);
    if (item.contains("label")) {
        PaintPlaceLabel(pt, item["label"].get<std::string>(), w, h, wood, gold);
    }
    // A locked place: a recoloured copy replaces every pixel through SOURCE, then 40% black goes
    // over it and a padlock at 40% of the height, 36% of the shorter side in size. The label drawn
    // before is dimmed with the picture.
    if (item.value("locked", false)) {
        Raster grey = out.Recoloured(0x8a8070, 0.85);
        cairo_set_operator(pt, CAIRO_OPERATOR_SOURCE);
        pt.Draw(grey, 0, 0);
        cairo_set_operator(pt, CAIRO_OPERATOR_OVER);
        SetColour(pt, 0x000000, 0.4);
        cairo_paint(pt);
        PaintPadlock(pt, w / 2.0, h * 0.4, std::min(w, h) * 0.36, wood, gold);
    }
    // The frame goes on last, so it stays in full colour even on a locked picture.
    if (item.value("frame", false)) {
        PaintFrame(pt, w, h, wood, gold);
    }
    return out;
}

} // namespace Tovo::Content
