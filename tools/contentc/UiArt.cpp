/*
 * Renders a recipe's interface art with cairo into PNG files and writes a JSON fragment listing
 * the image records the game loads. DrawInterface resolves the palette, then walks the items in
 * order and, by each item's kind, draws into a Raster through a Painter using the shared path and
 * gradient helpers (RoundedRect, VerticalGradient, DrawPanel and the cel painters). Buttons and
 * check boxes become strips of state cels side by side, and their record carries the column count.
 * A miniature reads a level fragment built earlier, composes its scene with ComposeLevel and crops
 * it around the objects to find. Paintings are remembered by name so that later items can start
 * from them with "like", which makes the order of items significant.
 */
#include "UiArt.h"

#include "Raster.h"
#include "StoryArt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

namespace Tovo::Content {

namespace {

// Colours as 0xRRGGBB; DrawInterface overwrites every field from the recipe's "palette", falling
// back to the same values as strings.
struct Palette {
    uint32_t wood = 0x5a3a22;   // frame
    uint32_t gold = 0xd8b25a;   // trim
    uint32_t paper = 0xf3e6c4;  // panel face
    uint32_t ink = 0x3b2413;    // dark details
    uint32_t accent = 0x2f6f5e; // buttons
    uint32_t glow = 0xfff0b0;
};

// Adds a closed rounded outline as a new sub-path, so no line joins it to the current point, and
// leaves filling or stroking to the caller. The radius is clamped to half the width and height: w
// = 20, h = 10, r = 22 gives r = 5, a pill.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Makes a linear gradient from y0 to y1 the current source. cairo_set_source keeps its own
// reference, so destroying the pattern at once leaves the source usable for the next fill or
// stroke.
void VerticalGradient(cairo_t* cr, double y0, double y1, uint32_t top, uint32_t bottom,
                      double alpha = 1) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, Red(top), Green(top), Blue(top), alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, Red(bottom), Green(bottom), Blue(bottom), alpha);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}

// A framed panel: dark wooden frame, gold trim, parchment face, corner studs.
void DrawPanel(cairo_t* cr, double x, double y, double w, double h, const Palette& pal, bool dark) {
    // Soft outer shadow.
    for (int i = 8; i > 0; --i) {
        // Eight nested rectangles, each 5% black: i = 8 gives (x+4, y+6) at full size and i = 1
        // gives (x+11, y+13) at 14 px smaller, so the overlaps darken towards the middle and the
        // shadow falls down and right.
        RoundedRect(cr, x + 4 - i + 8, y + 6 - i + 8, w + 2 * i - 16, h + 2 * i - 16, 22);
        SetColour(cr, 0x000000, 0.05);
        cairo_fill(cr);
    }
    // The wooden frame body, inset 4 px, shaded from lighter wood at the top to darker wood at the
    // bottom.
    RoundedRect(cr, x + 4, y + 4, w - 8, h - 8, 18);
    VerticalGradient(cr, y, y + h, Mix(pal.wood, 0xffffff, 0.15), Mix(pal.wood, 0x000000, 0.35));
    cairo_fill(cr);
    // Gold trim is stroked, not filled, at inset 11, so wood shows on both sides of it.
    RoundedRect(cr, x + 11, y + 11, w - 22, h - 22, 12);
    SetColour(cr, pal.gold);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The face at inset 16; `dark` swaps the parchment for darkened wood, which the "darkpanel"
    // kind and the "picture" background use.
    RoundedRect(cr, x + 16, y + 16, w - 32, h - 32, 9);
    if (dark) {
        VerticalGradient(cr, y, y + h, Mix(pal.wood, 0x000000, 0.2), Mix(pal.wood, 0x000000, 0.55));
    } else {
        VerticalGradient(cr, y, y + h, Mix(pal.paper, 0xffffff, 0.35),
                         Mix(pal.paper, pal.wood, 0.18));
    }
    // fill_preserve keeps the face outline so the same path also gets a thin dark edge.
    cairo_fill_preserve(cr);
    SetColour(cr, 0x000000, 0.35);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // Four studs, each centred 14 px in from a corner; the radial highlight's focus sits 2 px up
    // and left of the centre.
    for (double cx : {x + 14, x + w - 14}) {
        for (double cy : {y + 14, y + h - 14}) {
            cairo_arc(cr, cx, cy, 6, 0, 2 * M_PI);
            cairo_pattern_t* g = cairo_pattern_create_radial(cx - 2, cy - 2, 1, cx, cy, 6);
            cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.97, 0.8);
            cairo_pattern_add_color_stop_rgb(g, 1, Red(pal.gold) * 0.7, Green(pal.gold) * 0.7,
                                             Blue(pal.gold) * 0.7);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
    }
}

// One button cel: state 0 disabled, 1 normal, 2 hover, 3 pressed.
void DrawButtonCel(cairo_t* cr, double x, double w, double h, int state, uint32_t base,
                   const Palette& pal) {
    // A pressed cel moves its rim, face and gloss 2 px down while the drop shadow stays put, so
    // the button looks pushed in.
    const double press = state == 3 ? 2 : 0;
    uint32_t face = base;
    if (state == 0) {
        face = Mix(base, 0x808080, 0.75);
    } else if (state == 2) {
        face = Mix(base, 0xffffff, 0.2);
    } else if (state == 3) {
        face = Mix(base, 0x000000, 0.2);
    }
    // Corner radius relative to height; the inner shapes use r - 3 and r - 6 so they keep the
    // curve of the rim.
    const double r = h / 2.4;
    // Shadow shape offset down from the rim, at a fixed y since each cel fills the strip's full
    // height.
    RoundedRect(cr, x + 3, 5, w - 6, h - 7, r);
    SetColour(cr, 0x000000, 0.35);
    cairo_fill(cr);
    // Rim in gold, or in a flat grey for the disabled state.
    RoundedRect(cr, x + 2, 1 + press, w - 4, h - 6, r);
    SetColour(cr, state == 0 ? 0x9a9080 : pal.gold);
    cairo_fill(cr);
    RoundedRect(cr, x + 5, 4 + press, w - 10, h - 12, r - 3);
    VerticalGradient(cr, 4 + press, h - 8 + press, Mix(face, 0xffffff, 0.35),
                     Mix(face, 0x000000, 0.3));
    cairo_fill(cr);
    // Gloss on the upper half.
    RoundedRect(cr, x + 9, 6 + press, w - 18, (h - 12) * 0.45, r - 6);
    SetColour(cr, 0xffffff, state == 0 ? 0.08 : 0.22);
    cairo_fill(cr);
    // Hover adds a glow outline on the unpressed rim position.
    if (state == 2) {
        RoundedRect(cr, x + 2, 1, w - 4, h - 6, r);
        SetColour(cr, pal.glow, 0.9);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
}

// `s` is the cel's width and also its height; DrawInterface passes the item width, so cels are
// square on it. State 0 has a grey rim, 1 an empty box and 2 a check mark.
void DrawCheckCel(cairo_t* cr, double x, double s, int state, const Palette& pal) {
    RoundedRect(cr, x + 3, 3, s - 6, s - 6, 6);
    SetColour(cr, state == 0 ? 0x9a9080 : pal.gold);
    cairo_fill(cr);
    RoundedRect(cr, x + 6, 6, s - 12, s - 12, 4);
    VerticalGradient(cr, 6, s - 6, Mix(pal.paper, 0x000000, 0.15), pal.paper);
    cairo_fill(cr);
    if (state == 2) {
        cairo_move_to(cr, x + s * 0.25, s * 0.52);
        cairo_line_to(cr, x + s * 0.43, s * 0.72);
        cairo_line_to(cr, x + s * 0.78, s * 0.26);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, s * 0.14);
        SetColour(cr, pal.accent);
        cairo_stroke(cr);
    }
}

// `fill` true draws the coloured filling with a gloss strip; false draws the empty track, a gold
// rim around a dark wood inset. Radius h/2 gives fully rounded ends.
void DrawBar(cairo_t* cr, double w, double h, bool fill, uint32_t colour, const Palette& pal) {
    RoundedRect(cr, 0, 0, w, h, h / 2);
    if (fill) {
        VerticalGradient(cr, 0, h, Mix(colour, 0xffffff, 0.45), Mix(colour, 0x000000, 0.25));
        cairo_fill(cr);
        RoundedRect(cr, 3, 2, w - 6, h * 0.4, h / 3);
        SetColour(cr, 0xffffff, 0.3);
        cairo_fill(cr);
    } else {
        SetColour(cr, pal.gold);
        cairo_fill(cr);
        RoundedRect(cr, 2, 2, w - 4, h - 4, h / 2 - 2);
        VerticalGradient(cr, 0, h, Mix(pal.wood, 0x000000, 0.6), Mix(pal.wood, 0x000000, 0.2));
        cairo_fill(cr);
    }
}

// Centres the text on its ink extents: x = (w - width)/2 - x_bearing, so w = 200, width = 120 and
// x_bearing = 2 give x = 38. Font size defaults to 0.7 of the height.
void DrawText(cairo_t* cr, const Json& item, double w, double h, const Palette& pal) {
    const std::string text = item.at("text").get<std::string>();
    const std::string family = item.value("family", "EB Garamond");
    cairo_select_font_face(cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL,
                           item.value("bold", true) ? CAIRO_FONT_WEIGHT_BOLD
                                                    : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, item.value("fontSize", h * 0.7));
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    const double x = (w - e.width) / 2 - e.x_bearing, y = (h - e.height) / 2 - e.y_bearing;
    // Six strokes of 8% black at widths 12 down to 2, offset (3, 4), pile up where they overlap
    // into a soft shadow that is darkest near the glyphs.
    for (int i = 6; i > 0; --i) {
        cairo_move_to(cr, x + 3, y + 4);
        cairo_text_path(cr, text.c_str());
        SetColour(cr, 0x000000, 0.08);
        cairo_set_line_width(cr, i * 2.0);
        cairo_stroke(cr);
    }
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text.c_str());
    SetColour(cr, pal.wood);
    cairo_set_line_width(cr, 5);
    // Strokes a 5 px wood outline and keeps the path; the gradient fill then covers its inner
    // half, leaving 2.5 px of outline, and runs from the glyph tops (y + y_bearing) to the
    // baseline.
    cairo_stroke_preserve(cr);
    VerticalGradient(cr, y + e.y_bearing, y, 0xfff6d0, pal.gold);
    cairo_fill(cr);
}

// A square picture frame: dark wood edge, gold band and a thin shadow line
// inside. The corners stay square so that the map's selection outline
// around a chapter picture follows the frame exactly.
void DrawPictureFrame(cairo_t* cr, double w, double h, const Palette& pal) {
    // Miter joins keep the three stroked rectangles' corners sharp, which the square frame needs.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(cr, 1.5, 1.5, w - 3, h - 3);
    SetColour(cr, Mix(pal.wood, 0x000000, 0.3));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_rectangle(cr, 4, 4, w - 8, h - 8);
    VerticalGradient(cr, 0, h, Mix(pal.gold, 0xffffff, 0.35), Mix(pal.gold, 0x000000, 0.25));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_rectangle(cr, 6, 6, w - 12, h - 12);
    SetColour(cr, 0x000000, 0.45);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void Disc(cairo_t* cr, double x, double y, double r, uint32_t rgb, double alpha = 1) {
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    SetColour(cr, rgb, alpha);
    cairo_fill(cr);
}

// Properties may be an object or an array of [key, value] pairs. Strings come back as they are and
// other values as JSON text (1 becomes "1"); a missing key or missing "properties" gives an empty
// string.
std::string PropertyOf(const Json& object, const std::string& key) {
    const Json props = object.value("properties", Json());
    if (props.is_object() && props.contains(key)) {
        const Json& v = props[key];
        return v.is_string() ? v.get<std::string>() : v.dump();
    }
    if (props.is_array()) {
        for (const Json& p : props) {
            if (p.is_array() && p.size() == 2 && p[0] == key) {
                return p[1].is_string() ? p[1].get<std::string>() : p[1].dump();
            }
        }
    }
    return "";
}

// The scene of a built level as the player first sees it, 800 × 600:
// every sprite and object to find at its place, the cards of a card game
// face down with two pairs turned up, a dark level in its lamp light.
Raster ComposeLevel(const Json& fragment, const std::filesystem::path& dataFolder,
                    const std::string& where) {
    // Builds the image key to file map; backslashes are turned into slashes, and empty, absolute
    // or ".."-containing paths throw. A repeated key keeps the last path.
    const Json& scene = fragment.at("scene");
    std::map<std::string, std::filesystem::path> paths;
    for (const Json& image : fragment.value("images", Json::array())) {
        std::string path = image.at("path").get<std::string>();
        std::replace(path.begin(), path.end(), '\\', '/');
        if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos) {
            throw ContentError(where + ": image path \"" + path + "\" leaves the data folder");
        }
        paths[image.at("key").get<std::string>()] = dataFolder / path;
    }
    // Reads a child's "rect" as [x, y, width, height].
    const auto rect = [&](const Json& object) {
        const Json& r = object.at("rect");
        return std::array<double, 4>{r[0].get<double>(), r[1].get<double>(), r[2].get<double>(),
                                     r[3].get<double>()};
    };
    Raster canvas(800, 600);
    Painter pt(canvas);
    // Card mode is chosen only by the scene's "_sTypeFind" property being "card".
    const bool cards = PropertyOf(scene, "_sTypeFind") == "card";
    int card = 0;
    // Children are drawn in order, so later ones cover earlier ones.
    for (const Json& child : scene.value("children", Json::array())) {
        const std::string key = PropertyOf(child, "_keyImg");
        std::filesystem::path file;
        // A child naming an image key takes that picture, even in card mode; a key without a
        // record throws.
        if (!key.empty()) {
            const auto it = paths.find(key);
            if (it == paths.end()) {
                throw ContentError(where + ": no image record for \"" + key + "\"");
            }
            file = it->second;
        } else if (cards && child.value("name", "").rfind("card", 0) == 0) {
            // Two pairs shown face up, the rest face down.
            const int face = card % 6 == 1 || card % 6 == 4 ? 1 + (card / 6) % 2 : 0;
            file = dataFolder / "data/img/ui" /
                   (face ? "card" + std::to_string(face) + ".png" : std::string("card_back.png"));
            ++card;
        } else {
            // Children with neither an image key nor a card name are not drawn.
            continue;
        }
        const Raster picture = Raster::Load(file);
        const auto [x, y, w, h] = rect(child);
        // A rect equal to the picture's size in whole pixels draws it as is; otherwise it is
        // scaled to the truncated rect size, and a rect under 1 px in either direction is skipped.
        if (int(w) == picture.Width() && int(h) == picture.Height()) {
            pt.Draw(picture, x, y);
        } else if (w >= 1 && h >= 1) {
            pt.Draw(picture.Scaled(int(w), int(h)), x, y);
        }
    }
    // Any "_iDark" that atoi reads as nonzero darkens the scene; empty or non-numeric text reads
    // as 0.
    if (std::atoi(PropertyOf(scene, "_iDark").c_str()) != 0) {
        // Bluish black rising from 10% alpha at 60 px from the screen centre to 78% at 420 px,
        // painted over everything.
        cairo_pattern_t* g = cairo_pattern_create_radial(400, 300, 60, 400, 300, 420);
        cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0.05, 0.1);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0.05, 0.78);
        cairo_set_source(pt, g);
        cairo_paint(pt);
        cairo_pattern_destroy(g);
    }
    return canvas;
}

// A map picture of a level: its built scene, cropped around the objects to
// find (at least half the screen, in the picture's shape) and framed.
Raster DrawMiniature(const Json& item, int w, int h, const std::filesystem::path& fragmentFolder,
                     const std::filesystem::path& dataFolder, const Palette& pal,
                     const std::string& where) {
    const std::string level = item.at("level").get<std::string>();
    // Only ASCII letters, digits and underscores are accepted, so the name cannot reach outside
    // the fragment folder.
    if (level.empty() || level.find_first_not_of(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                             std::string::npos) {
        throw ContentError(where + ": \"" + level + "\" is not a level name");
    }
    // The level's fragment must already be built beside the fragment this run writes.
    const std::filesystem::path path = fragmentFolder / (level + ".json");
    std::ifstream in(path);
    if (!in) {
        throw ContentError(where + ": level \"" + level + "\" is not built (" + path.string() +
                           ")");
    }
    Json fragment;
    try {
        fragment = Json::parse(in);
    } catch (const Json::exception& e) {
        throw ContentError(path.string() + ": " + e.what());
    }
    const Raster scene = ComposeLevel(fragment, dataFolder, where);
    // The crop: the box of the objects to find, grown to the picture's shape.
    double x0 = 800, y0 = 600, x1 = 0, y1 = 0;
    for (const Json& child : fragment["scene"].value("children", Json::array())) {
        if (child.value("type", "") == "findable") {
            const Json& r = child.at("rect");
            x0 = std::min(x0, r[0].get<double>());
            y0 = std::min(y0, r[1].get<double>());
            x1 = std::max(x1, r[0].get<double>() + r[2].get<double>());
            y1 = std::max(y1, r[1].get<double>() + r[3].get<double>());
        }
    }
    if (x1 <= x0 || y1 <= y0) {
        x0 = 0, y0 = 0, x1 = 800, y1 = 600;
    }
    // The crop is at least 400 px wide, covers the box plus 40 px margin in both directions at the
    // picture's shape, and is capped to the 800 × 600 screen. For w = 200, h = 150 and a box from
    // (300, 200) to (420, 260): cw = max(160, 400, 133) = 400, ch = 300, cx = 360 - 200 = 160, cy
    // = 230 - 150 = 80.
    const double aspect = double(w) / h;
    double cw = std::max({x1 - x0 + 40, 400.0, (y1 - y0 + 40) * aspect});
    cw = std::min(cw, std::min(800.0, 600.0 * aspect));
    const double ch = cw / aspect;
    // Clamping slides the crop back inside the screen instead of shrinking it.
    const double cx = std::clamp((x0 + x1) / 2 - cw / 2, 0.0, 800 - cw);
    const double cy = std::clamp((y0 + y1) / 2 - ch / 2, 0.0, 600 - ch);
    Raster crop(int(std::lround(cw)), int(std::lround(ch)));
    // Drawing the scene shifted by (-cx, -cy) lands only the crop window on the smaller raster.
    Painter(crop).Draw(scene, -cx, -cy);
    Raster out(w, h);
    Painter pt(out);
    pt.Draw(crop.Scaled(w, h), 0, 0);
    // The frame is drawn over the scaled picture's edges, not around them.
    DrawPictureFrame(pt, w, h, pal);
    return out;
}

} // namespace

// Each item needs "name" and "kind", and its size defaults to 64 × 64. Each picture is saved as it
// is made, and the fragment at fragmentPath is written only after all items succeed. Unknown
// kinds, bad paths, a missing earlier painting or a failed write throw ContentError.
void DrawInterface(const Json& recipe, const std::filesystem::path& assetFolder,
                   const std::filesystem::path& dataFolder,
                   const std::filesystem::path& fragmentPath) {
    Palette pal;
    const Json p = recipe.value("palette", Json::object());
    pal.wood = ParseColour(p.value("wood", "#5a3a22"));
    pal.gold = ParseColour(p.value("gold", "#d8b25a"));
    pal.paper = ParseColour(p.value("paper", "#f3e6c4"));
    pal.ink = ParseColour(p.value("ink", "#3b2413"));
    pal.accent = ParseColour(p.value("accent", "#2f6f5e"));
    pal.glow = ParseColour(p.value("glow", "#fff0b0"));
    // `images` gathers the table records; `paintings` holds each painting's resolved recipe by
    // name for later "like" items.
    Json images = Json::array();
    std::map<std::string, Json> paintings;
    const Json& items = recipe.at("items");
    for (size_t i = 0; i < items.size(); ++i) {
        const Json& item = items[i];
        // Location prefix for error messages, such as "items/3".
        const std::string where = "items/" + std::to_string(i);
        const std::string name = item.at("name").get<std::string>();
        const std::string kind = item.at("kind").get<std::string>();
        const std::string folder = item.value("folder", "ui");
        const int w = item.contains("size") ? item["size"][0].get<int>() : 64;
        const int h = item.contains("size") ? item["size"][1].get<int>() : 64;
        // Written into the record's "column" so the game can split strips of state cels.
        int columns = 1;
        Raster out;
        if (kind == "button") {
            columns = 4;
            // Four cels, each w wide: disabled, normal, hover, pressed.
            out = Raster(w * 4, h);
            Painter pt(out);
            const uint32_t base = ParseColour(item.value("colour", "#2f6f5e"));
            // A "marker" button (the map's level buttons) shows its first
            // cel on the selected one: drawn lit instead of greyed out.
            const bool marker = item.value("marker", false);
            for (int s = 0; s < 4; ++s) {
                // A marker draws its first cel with the hover look.
                DrawButtonCel(pt, s * w, w, h, marker && s == 0 ? 2 : s, base, pal);
            }
        } else if (kind == "check") {
            // Three cels of width w: disabled, empty, checked.
            columns = 3;
            out = Raster(w * 3, h);
            Painter pt(out);
            for (int s = 0; s < 3; ++s) {
                DrawCheckCel(pt, s * w, w, s, pal);
            }
        } else if (kind == "panel" || kind == "darkpanel") {
            out = Raster(w, h);
            DrawPanel(Painter(out), 0, 0, w, h, pal, kind == "darkpanel");
        } else if (kind == "bar" || kind == "fill") {
            out = Raster(w, h);
            DrawBar(Painter(out), w, h, kind == "fill",
                    ParseColour(item.value("colour", "#e0a030")), pal);
        } else if (kind == "field") {
            // Edit box and list box face: a sunken parchment field.
            out = Raster(w, h);
            Painter pt(out);
            RoundedRect(pt, 0, 0, w, h, 8);
            SetColour(pt, pal.gold);
            cairo_fill(pt);
            RoundedRect(pt, 2, 2, w - 4, h - 4, 6);
            VerticalGradient(pt, 0, h, Mix(pal.paper, 0x000000, 0.22),
                             Mix(pal.paper, 0xffffff, 0.3));
            cairo_fill(pt);
        } else if (kind == "title") {
            out = Raster(w, h);
            DrawText(Painter(out), item, w, h, pal);
        } else if (kind == "backdrop") {
            // A full-screen painted backdrop: sky, hills and a warm vignette.
            out = Raster(w, h);
            Painter pt(out);
            const uint32_t top = ParseColour(item.value("top", "#20324f")),
                           bottom = ParseColour(item.value("bottom", "#e9b872"));
            VerticalGradient(pt, 0, h, top, bottom);
            cairo_paint(pt);
            // The seed (default 7) fixes the hills, so the same recipe redraws the same picture.
            Rng rng(item.value("seed", 7u));
            for (int layer = 0; layer < 3; ++layer) {
                // Three ridges, each lower (62%, 72%, 82% of the height), flatter (peaks up to 60,
                // 45, 30 px) and 20% darker than the one before, drawn front-most last; points
                // fall every 40 px, then the outline closes along the bottom edge.
                const double base = h * (0.62 + 0.1 * layer);
                cairo_move_to(pt, 0, h);
                for (int x = 0; x <= w; x += 40) {
                    cairo_line_to(pt, x, base - rng.Real(0, 60 - 15 * layer));
                }
                cairo_line_to(pt, w, h);
                cairo_close_path(pt);
                SetColour(
                    pt, Mix(ParseColour(item.value("land", "#2d4a3a")), 0x000000, 0.2 * layer), 1);
                cairo_fill(pt);
            }
            // A vignette from clear at 0.3 of the height to 60% black at 0.75 of the width around
            // the centre.
            cairo_pattern_t* g =
                cairo_pattern_create_radial(w / 2.0, h / 2.0, h * 0.3, w / 2.0, h / 2.0, w * 0.75);
            cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0);
            cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.6);
            cairo_set_source(pt, g);
            cairo_paint(pt);
            cairo_pattern_destroy(g);
        } else if (kind == "glow") {
            out = Raster(w, h);
            Painter pt(out);
            const uint32_t c = ParseColour(item.value("colour", "#fff0b0"));
            // Fades from the full colour at the centre to transparent at half the smaller side;
            // the last stop carries on past that radius, so the corners stay clear.
            cairo_pattern_t* g = cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0,
                                                             std::min(w, h) / 2.0);
            cairo_pattern_add_color_stop_rgba(g, 0, Red(c), Green(c), Blue(c), 1);
            cairo_pattern_add_color_stop_rgba(g, 1, Red(c), Green(c), Blue(c), 0);
            cairo_set_source(pt, g);
            cairo_paint(pt);
            cairo_pattern_destroy(g);
        } else if (kind == "darkness") {
            // Dark everywhere but a soft transparent spot of `radius` in
            // the middle, clear over its inner `clear` share. The game
            // stretches the whole picture twentyfold around the pointer.
            out = Raster(w, h);
            Painter pt(out);
            const double radius = item.value("radius", std::min(w, h) / 2.0);
            // Clamping keeps the middle stop between the centre and the outer stop at 1. Past
            // `radius` the 94% darkness carries on to the edges.
            const double clear = std::clamp(item.value("clear", 0.3), 0.0, 0.95);
            cairo_pattern_t* g =
                cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, radius);
            cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0);
            cairo_pattern_add_color_stop_rgba(g, clear, 0, 0, 0, 0.05);
            cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.94);
            cairo_set_source(pt, g);
            cairo_paint(pt);
            cairo_pattern_destroy(g);
        } else if (kind == "cross") {
            out = Raster(w, h);
            Painter pt(out);
            cairo_set_line_cap(pt, CAIRO_LINE_CAP_ROUND);
            // Pass 0 strokes a wide, translucent dark red outline; pass 1 strokes the narrower
            // bright red cross on top. The path is rebuilt because stroking clears it.
            for (int pass = 0; pass < 2; ++pass) {
                cairo_move_to(pt, w * 0.2, h * 0.2);
                cairo_line_to(pt, w * 0.8, h * 0.8);
                cairo_move_to(pt, w * 0.8, h * 0.2);
                cairo_line_to(pt, w * 0.2, h * 0.8);
                cairo_set_line_width(pt, pass ? w * 0.12 : w * 0.2);
                SetColour(pt, pass ? 0xd8261c : 0x3a0000, pass ? 1 : 0.6);
                cairo_stroke(pt);
            }
        } else if (kind == "cursor" || kind == "pointer") {
            out = Raster(w, h);
            Painter pt(out);
            // The arrow is drawn in 32-unit design space scaled by w/32 in both directions, so its
            // shape ignores h and the line width scales too.
            const double s = w / 32.0;
            cairo_scale(pt, s, s);
            cairo_move_to(pt, 2, 2);
            cairo_line_to(pt, 2, 26);
            cairo_line_to(pt, 8.5, 20);
            cairo_line_to(pt, 13, 29);
            cairo_line_to(pt, 17, 27);
            cairo_line_to(pt, 12.5, 18.5);
            cairo_line_to(pt, 21, 18.5);
            cairo_close_path(pt);
            // "pointer" gets a half-transparent white body and "cursor" a gold gradient; both get
            // the ink outline.
            if (kind == "pointer") {
                SetColour(pt, 0xffffff, 0.5);
            } else {
                VerticalGradient(pt, 2, 29, 0xfff3c0, pal.gold);
            }
            cairo_fill_preserve(pt);
            SetColour(pt, pal.ink);
            cairo_set_line_width(pt, 1.6);
            cairo_stroke(pt);
        } else if (kind == "card" || kind == "cardback") {
            out = Raster(w, h);
            Painter pt(out);
            RoundedRect(pt, 1, 1, w - 2, h - 2, 10);
            SetColour(pt, pal.gold);
            cairo_fill(pt);
            RoundedRect(pt, 5, 5, w - 10, h - 10, 7);
            if (kind == "cardback") {
                VerticalGradient(pt, 0, h, Mix(pal.accent, 0xffffff, 0.2),
                                 Mix(pal.accent, 0x000000, 0.4));
                cairo_fill(pt);
                // Diagonal stripes 12 px apart; starting at -h lets the first stripes cover the
                // lower left corner.
                for (int d = -h; d < w; d += 12) {
                    cairo_move_to(pt, d, 0);
                    cairo_line_to(pt, d + h, h);
                }
                SetColour(pt, pal.gold, 0.25);
                cairo_set_line_width(pt, 2);
                cairo_stroke(pt);
            } else {
                VerticalGradient(pt, 0, h, Mix(pal.paper, 0xffffff, 0.4), pal.paper);
                cairo_fill(pt);
                const Raster face =
                    Raster::Load(assetFolder / (item.at("asset").get<std::string>() + ".png"));
                // The face asset is fitted inside a 10 px margin on each side, keeping its shape,
                // never below 1 px, and centred.
                const double scale =
                    std::min((w - 20.0) / face.Width(), (h - 20.0) / face.Height());
                const Raster fitted = face.Scaled(std::max(1, int(face.Width() * scale)),
                                                  std::max(1, int(face.Height() * scale)));
                pt.Draw(fitted, (w - fitted.Width()) / 2, (h - fitted.Height()) / 2);
            }
        } else if (kind == "knob") {
            // A round gold slider knob.
            out = Raster(w, h);
            Painter pt(out);
            // Leaves 1.5 px for the outline; the shadow disc sits slightly down and right.
            const double r = std::min(w, h) / 2.0 - 1.5;
            Disc(pt, w / 2.0 + 0.8, h / 2.0 + 1.2, r, 0x000000, 0.35);
            cairo_arc(pt, w / 2.0, h / 2.0, r, 0, 2 * M_PI);
            cairo_pattern_t* g = cairo_pattern_create_radial(w / 2.0 - r * 0.35, h / 2.0 - r * 0.35,
                                                             1, w / 2.0, h / 2.0, r);
            cairo_pattern_add_color_stop_rgb(g, 0, 1, 0.97, 0.85);
            cairo_pattern_add_color_stop_rgb(g, 1, Red(pal.gold) * 0.75, Green(pal.gold) * 0.75,
                                             Blue(pal.gold) * 0.75);
            cairo_set_source(pt, g);
            cairo_fill_preserve(pt);
            cairo_pattern_destroy(g);
            SetColour(pt, pal.wood);
            cairo_set_line_width(pt, 1.2);
            cairo_stroke(pt);
        } else if (kind == "rule") {
            // A gold divider line with a diamond in the middle.
            out = Raster(w, h);
            Painter pt(out);
            cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
            cairo_pattern_add_color_stop_rgba(g, 0, Red(pal.gold), Green(pal.gold), Blue(pal.gold),
                                              0);
            cairo_pattern_add_color_stop_rgba(g, 0.5, Red(pal.gold), Green(pal.gold),
                                              Blue(pal.gold), 1);
            cairo_pattern_add_color_stop_rgba(g, 1, Red(pal.gold), Green(pal.gold), Blue(pal.gold),
                                              0);
            cairo_rectangle(pt, 0, h / 2.0 - 0.75, w, 1.5);
            cairo_set_source(pt, g);
            cairo_fill(pt);
            cairo_pattern_destroy(g);
            cairo_move_to(pt, w / 2.0, 0.5);
            cairo_line_to(pt, w / 2.0 + h / 2.0, h / 2.0);
            cairo_line_to(pt, w / 2.0, h - 0.5);
            cairo_line_to(pt, w / 2.0 - h / 2.0, h / 2.0);
            cairo_close_path(pt);
            SetColour(pt, pal.gold);
            cairo_fill_preserve(pt);
            SetColour(pt, pal.wood, 0.6);
            cairo_set_line_width(pt, 1);
            cairo_stroke(pt);
        } else if (kind == "painting") {
            // A story picture; "like" starts from an earlier painting's
            // recipe (the map places repeat the chapter pictures).
            Json recipeItem = item;
            // "like" copies the named earlier painting's resolved recipe without its "file", so
            // the copy does not save over the same file, then lays this item's own keys over it.
            if (item.contains("like")) {
                const auto it = paintings.find(item["like"].get<std::string>());
                if (it == paintings.end()) {
                    throw ContentError(where + ": no earlier painting \"" +
                                       item["like"].get<std::string>() + "\"");
                }
                recipeItem = it->second;
                recipeItem.erase("file");
                for (const auto& [key, value] : item.items()) {
                    if (key != "like") {
                        recipeItem[key] = value;
                    }
                }
            }
            // Stored after resolving, so a later "like" can build on this one in turn.
            paintings[name] = recipeItem;
            // The resolved recipe's size, inherited through "like" if this item has none, else the
            // item size or 64 × 64.
            const Json size = recipeItem.value("size", Json::array({w, h}));
            if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() ||
                !size[1].is_number_integer()) {
                throw ContentError(where + ": \"size\" must be [width, height]");
            }
            out =
                PaintStory(recipeItem, size[0].get<int>(), size[1].get<int>(), assetFolder, where);
        } else if (kind == "miniature") {
            // Level fragments are looked up in the folder of the fragment being written.
            out = DrawMiniature(item, w, h, fragmentPath.parent_path(), dataFolder, pal, where);
        } else if (kind == "picture") {
            // An imported asset fitted into the given size, for chapter and
            // hero pictures.
            out = Raster(w, h);
            Painter pt(out);
            DrawPanel(pt, 0, 0, w, h, pal, true);
            const Raster face =
                Raster::Load(assetFolder / (item.at("asset").get<std::string>() + ".png"));
            // A 20 px margin on each side keeps the picture inside the dark panel's frame and
            // face.
            const double scale = std::min((w - 40.0) / face.Width(), (h - 40.0) / face.Height());
            const Raster fitted = face.Scaled(std::max(1, int(face.Width() * scale)),
                                              std::max(1, int(face.Height() * scale)));
            if (item.value("locked", false)) {
                pt.Draw(fitted.Recoloured(0x606060, 0.9), (w - fitted.Width()) / 2,
                        (h - fitted.Height()) / 2, 0.6);
            } else {
                pt.Draw(fitted, (w - fitted.Width()) / 2, (h - fitted.Height()) / 2);
            }
        } else {
            throw ContentError(where + ": unknown interface kind \"" + kind + "\"");
        }
        if (item.contains("file")) {
            // Pictures the game opens by file name (the splashes) get no
            // image-table record.
            const std::string file = item["file"].get<std::string>();
            // Same rule as the image paths: non-empty, not absolute and without "..".
            if (file.empty() || file.find("..") != std::string::npos || file[0] == '/') {
                throw ContentError(where + ": \"file\" must be a path inside the data folder");
            }
            out.Save(dataFolder / (file + ".png"));
            continue;
        }
        out.Save(dataFolder / "data" / "img" / folder / (name + ".png"));
        // The record uses backslash paths and string values throughout; the key defaults to the
        // item name and "preload" to "1".
        images.push_back({{"key", item.value("key", name)},
                          {"path", "data\\img\\" + folder + "\\" + name + ".png"},
                          {"preload", item.value("preload", "1")},
                          {"column", std::to_string(columns)},
                          {"row", "1"}});
    }
    std::filesystem::create_directories(fragmentPath.parent_path());
    std::ofstream out(fragmentPath);
    // Written with an indent of 1; the stream is checked afterwards, so a failure anywhere in the
    // write throws.
    out << Json{{"images", images}}.dump(1) << '\n';
    if (!out) {
        throw ContentError("cannot write " + fragmentPath.string());
    }
}

} // namespace Tovo::Content
