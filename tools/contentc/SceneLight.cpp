/*
 * Reads the one light of a level and uses it to restyle pictures. Direction gives the unit vector
 * from the light to a scene point, and both Shaded and WithSceneShadow call it first. Shaded
 * paints a highlight-to-shade gradient along that vector across a copy of the picture.
 * WithSceneShadow offsets a soft drop shadow along the same vector and, for resting things, puts
 * an elliptical contact shadow under the lowest opaque rows.
 */
#include "SceneLight.h"

#include <algorithm>
#include <cmath>

namespace Tovo::Content {

// With no "light" key the default is returned: on is false and the place is (0, 0). A present key
// must hold exactly two numbers, and the error names the level's "scene", or "level" when it has
// none.
SceneLight SceneLight::Of(const Json& level) {
    SceneLight light;
    if (!level.contains("light")) {
        return light;
    }
    const Json& at = level["light"];
    if (!at.is_array() || at.size() != 2 || !at[0].is_number() || !at[1].is_number()) {
        throw ContentError(level.value("scene", "level") +
                           ": \"light\" is the light's place [x, y] in the scene");
    }
    light.on = true;
    light.x = at[0].get<double>();
    light.y = at[1].get<double>();
    return light;
}

// The result points away from the light. For example, a light at (0, 0) and a point (3, 4) give
// length 5 and a direction of (0.6, 0.8).
void SceneLight::Direction(double px, double py, double& dx, double& dy) const {
    dx = px - x;
    dy = py - y;
    const double length = std::hypot(dx, dy);
    if (length < 1e-6) {
        // Right under the light: the shadow falls straight down.
        dx = 0;
        dy = 1;
        return;
    }
    dx /= length;
    dy /= length;
}

// The gradient runs through the picture's centre along the light direction. It reaches half the
// picture's extent along that direction, plus 1 px, so it covers the whole picture. For a 40×20
// picture and direction (0.6, 0.8), reach = 0.5·(24 + 16) + 1 = 21.
Raster Shaded(const Raster& picture, const SceneLight& light, double cx, double cy) {
    Raster out = picture.Copy();
    double dx = 0, dy = 0;
    light.Direction(cx, cy, dx, dy);
    const double w = picture.Width(), h = picture.Height();
    const double reach = 0.5 * (std::abs(dx) * w + std::abs(dy) * h) + 1;
    const double mx = w / 2, my = h / 2;
    Painter p(out);
    // From the lit side (towards the light) to the far side.
    cairo_pattern_t* g = cairo_pattern_create_linear(mx - dx * reach, my - dy * reach,
                                                     mx + dx * reach, my + dy * reach);
    // A pale warm tint at 16% on the lit end clears by 0.45. It stays clear to 0.55, then darkens
    // to 28% at the far end.
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.97, 0.9, 0.16);
    cairo_pattern_add_color_stop_rgba(g, 0.45, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(g, 0.55, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.05, 0.03, 0.08, 0.28);
    // ATOP paints only where the copy already has alpha, so the outline and transparent pixels are
    // unchanged.
    cairo_set_operator(p, CAIRO_OPERATOR_ATOP);
    cairo_set_source(p, g);
    cairo_paint(p);
    cairo_pattern_destroy(g);
    return out;
}

Raster WithSceneShadow(const Raster& picture, const SceneLight& light, double cx, double cy,
                       bool rests, int& left, int& top) {
    double dx = 0, dy = 0;
    light.Direction(cx, cy, dx, dy);
    const int h = picture.Height();
    // For a picture 50 px tall lit along (0.6, 0.8), length = 5.5, the offset is (3, 4) and blur =
    // 4.
    const double length = std::clamp(2.0 + 0.07 * h, 3.0, 9.0);
    const int sx = int(std::lround(dx * length)), sy = int(std::lround(dy * length));
    const int blur = std::clamp(h / 12, 4, 8);
    const Raster cast = picture.WithShadow(sx, sy, blur, 0.38);
    const int pad = 2 * blur;
    // left and top are the margin of 2·blur, plus the shadow offset when it points left or up. For
    // example, sx = −3 and blur 4 give left = 11.
    left = pad + std::max(-sx, 0);
    top = pad + std::max(-sy, 0);
    if (!rests) {
        // Raster holds a unique_ptr and cast is const, so it cannot be moved out and is copied
        // instead.
        return cast.Copy();
    }
    // The foot: the opaque pixels of the lowest rows.
    int bottom = -1;
    // The scan goes upward from the last row and stops at the first row with a pixel above alpha
    // 128.
    for (int y = h - 1; y >= 0 && bottom < 0; --y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (picture.AlphaAt(x, y) > 128) {
                bottom = y;
                break;
            }
        }
    }
    // A picture with no pixel above alpha 128 gets no contact shadow.
    if (bottom < 0) {
        return cast.Copy();
    }
    // The foot is the opaque span across the band + 1 rows ending at the bottom row.
    const int band = std::max(3, h / 8);
    int minX = picture.Width(), maxX = -1;
    for (int y = std::max(0, bottom - band); y <= bottom; ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (picture.AlphaAt(x, y) > 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    }
    // The ellipse is 0.55 of the foot width plus 2 px wide, and 0.22 of that tall. Its height is
    // held between 2 and pad − 1, so it stays in the margin below. A 20 px foot gives rx = 13 and
    // ry ≈ 2.9.
    const double rx = 0.55 * (maxX - minX + 1) + 2;
    const double ry = std::clamp(rx * 0.22, 2.0, double(pad - 1));
    // The ellipse goes onto a blank raster first, and the shadowed picture is drawn over it. The
    // contact shadow therefore lies beneath both the picture and its cast shadow.
    Raster out(cast.Width(), cast.Height());
    {
        Painter p(out);
        // The ellipse is centred on the foot, nudged along the light by 0.8·ry, on the row just
        // below the foot.
        const double ex = left + (minX + maxX + 1) / 2.0 + dx * ry * 0.8, ey = top + bottom + 1;
        cairo_save(p);
        cairo_translate(p, ex, ey);
        // Scaling turns the unit circle and the radial pattern into the ellipse.
        cairo_scale(p, rx, ry);
        cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
        cairo_pattern_add_color_stop_rgba(g, 0, 0.03, 0.02, 0.02, 0.5);
        cairo_pattern_add_color_stop_rgba(g, 0.6, 0.03, 0.02, 0.02, 0.3);
        cairo_pattern_add_color_stop_rgba(g, 1, 0.03, 0.02, 0.02, 0);
        cairo_arc(p, 0, 0, 1, 0, 2 * M_PI);
        cairo_set_source(p, g);
        cairo_fill(p);
        cairo_pattern_destroy(g);
        // Restoring before Draw keeps the scale from applying to the picture.
        cairo_restore(p);
        p.Draw(cast, 0, 0);
    }
    return out;
}

} // namespace Tovo::Content
