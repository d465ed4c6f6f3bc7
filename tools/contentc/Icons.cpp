/*
 * Makes the application icon at each requested size. DrawIcons loads the asset's picture once
 * through LoadAssetSource and reads the palette, then calls DrawIcon for each size. DrawIcon
 * paints a rounded card and centres the scaled picture on it, using RoundedSquare for both the rim
 * and the face.
 */
#include "Icons.h"

#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace Tovo::Content {

namespace {

// Traces four quarter arcs clockwise from the top-right corner; the new sub-path keeps the outline
// from joining any current path, and r above half of side makes the corners overlap.
void RoundedSquare(cairo_t* cr, double x, double y, double side, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + side - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + side - r, y + side - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + side - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

Raster DrawIcon(const Raster& picture, int size, uint32_t gold, uint32_t paper, uint32_t wood) {
    Raster out(size, size);
    Painter pt(out);
    // The rim keeps at least one pixel so that the card reads at 16 pixels.
    const double rim = std::max(1.0, size / 22.0);
    const double radius = size * 0.18;
    // The outer square is filled first and the inset face is painted over it, so only a band of
    // width rim keeps the rim colour; the face's radius shrinks by rim so the corners stay
    // concentric.
    RoundedSquare(pt, 0, 0, size, radius);
    SetColour(pt, Mix(gold, wood, 0.35));
    cairo_fill(pt);
    RoundedSquare(pt, rim, rim, size - 2 * rim, std::max(0.5, radius - rim));
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, size);
    const uint32_t top = Mix(paper, 0xffffff, 0.4);
    cairo_pattern_add_color_stop_rgb(g, 0, Red(top), Green(top), Blue(top));
    cairo_pattern_add_color_stop_rgb(g, 1, Red(paper), Green(paper), Blue(paper));
    cairo_set_source(pt, g);
    cairo_fill(pt);
    cairo_pattern_destroy(g);
    // The picture fills most of the face; small icons leave a thinner margin.
    const double room = size - 2 * rim - (size >= 48 ? size * 0.12 : 1.0);
    const double scale = std::min(room / picture.Width(), room / picture.Height());
    const Raster fitted = picture.Scaled(std::max(1, int(std::lround(picture.Width() * scale))),
                                         std::max(1, int(std::lround(picture.Height() * scale))));
    pt.Draw(fitted, (size - fitted.Width()) / 2.0, (size - fitted.Height()) / 2.0);
    return out;
}

} // namespace

void DrawIcons(const Json& recipe, const Json& assetRecipe, const std::string& name,
               const std::filesystem::path& outFolder) {
    if (!recipe.contains("asset") || !recipe.contains("sizes")) {
        throw ContentError("icon recipe: \"asset\" and \"sizes\" are needed");
    }
    const Raster picture = LoadAssetSource(assetRecipe, recipe["asset"].get<std::string>());
    const Json palette = recipe.value("palette", Json::object());
    const uint32_t gold = ParseColour(palette.value("gold", "#d8b25a"));
    const uint32_t paper = ParseColour(palette.value("paper", "#f3e6c4"));
    const uint32_t wood = ParseColour(palette.value("wood", "#5a3a22"));
    // Each size is checked only when it is reached, so a bad size throws after the earlier sizes
    // are already written; a repeated size overwrites its own file.
    for (const Json& entry : recipe["sizes"]) {
        const int size = entry.get<int>();
        if (size < 16 || size > 1024) {
            throw ContentError("icon recipe: size " + std::to_string(size) +
                               " is outside 16..1024");
        }
        const std::string edge = std::to_string(size);
        const auto folder = outFolder / (edge + "x" + edge) / "apps";
        std::filesystem::create_directories(folder);
        DrawIcon(picture, size, gold, paper, wood).Save(folder / (name + ".png"));
    }
}

} // namespace Tovo::Content
