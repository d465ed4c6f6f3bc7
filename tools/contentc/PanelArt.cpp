/*
 * Builds the side-panel card: a rounded paper rectangle with a light-to-dark vertical gradient and
 * a gold rim, then lays the object pictures out on the grid whose square cells come out largest.
 * Each picture is scaled to fit 86% of a cell, optionally flattened to an ink silhouette, and
 * centred in its cell; a short last row is centred as a whole.
 */
#include "PanelArt.h"

#include <algorithm>
#include <cmath>

namespace Tovo::Content {

namespace {

// Colours are packed 0xRRGGBB integers, the form Mix and SetColour take.
constexpr uint32_t kPaper = 0xf4e7c6, kInk = 0x3b2413, kGold = 0xb8893a;

// Traces the outline clockwise as a new sub-path so it does not join any earlier path; r should be
// at most half of w and h or the corner arcs overlap.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The picture as a flat ink shape with the same outline.
Raster Silhouette(const Raster& picture) {
    Raster out = picture.Copy();
    Painter p(out);
    // ATOP keeps the destination's alpha and replaces its colour, so the ink takes exactly the
    // picture's outline; with ink at 0.92, 8% of the original colour shows through.
    cairo_set_operator(p, CAIRO_OPERATOR_ATOP);
    SetColour(p, kInk, 0.92);
    cairo_paint(p);
    return out;
}

} // namespace

Raster PanelCard(const std::vector<const Raster*>& objects, int width, int height, int top,
                 bool silhouettes) {
    Raster card(width, height);
    Painter p(card);
    // Inset by 1.5 so the 3-pixel gold stroke, centred on the path, stays inside the card.
    RoundedRect(p, 1.5, 1.5, width - 3, height - 3, 10);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, height);
    const uint32_t light = Mix(kPaper, 0xffffff, 0.25), dark = Mix(kPaper, 0x8a6a40, 0.18);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(light), Green(light), Blue(light));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(dark), Green(dark), Blue(dark));
    cairo_set_source(p, g);
    // The preserved path is then stroked as the rim.
    cairo_fill_preserve(p);
    cairo_pattern_destroy(g);
    SetColour(p, kGold);
    cairo_set_line_width(p, 3);
    cairo_stroke(p);
    if (objects.empty()) {
        return card;
    }
    // The grid with the largest cells that holds every object.
    const int n = int(objects.size());
    // Margins are 6 pixels at each side, 4 below `top` and 6 at the bottom.
    const double areaW = width - 12, areaH = height - top - 10;
    int columns = 1;
    double cell = 0;
    // Tries every column count, rounding rows up. Example, 5 objects in a 300×200 area: 1 column
    // gives 40, 2 give 66.7, 3 give 100, 4 give 75, 5 give 60, so 3 columns with 100-pixel cells;
    // strict > keeps the fewer columns on a tie.
    for (int c = 1; c <= n; ++c) {
        const int rows = (n + c - 1) / c;
        const double size = std::min(areaW / c, areaH / rows);
        if (size > cell) {
            cell = size;
            columns = c;
        }
    }
    const int rows = (n + columns - 1) / columns;
    const double x0 = 6 + (areaW - columns * cell) / 2, y0 = top + 4 + (areaH - rows * cell) / 2;
    for (int i = 0; i < n; ++i) {
        const Raster& o = *objects[size_t(i)];
        const double fit = std::min(cell * 0.86 / o.Width(), cell * 0.86 / o.Height());
        // At least 1 pixel, since a Raster of size 0 throws.
        const int w = std::max(1, int(std::lround(o.Width() * fit)));
        const int h = std::max(1, int(std::lround(o.Height() * fit)));
        const Raster scaled = o.Scaled(w, h);
        const Raster shown = silhouettes ? Silhouette(scaled) : scaled.Copy();
        // The last row is centred when it is not full.
        const int row = i / columns, column = i % columns;
        const int inRow = std::min(columns, n - row * columns);
        // Example: 5 objects in 3 columns leave 2 in the last row, shifted right by half a cell.
        const double rowX = x0 + (columns - inRow) * cell / 2;
        p.Draw(shown, std::lround(rowX + column * cell + (cell - w) / 2),
               std::lround(y0 + row * cell + (cell - h) / 2));
    }
    return card;
}

} // namespace Tovo::Content
