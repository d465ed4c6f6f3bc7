/*
 * Turns a font file into a layered bitmap font. Build picks a glyph for each wanted code page 1251
 * byte from the main FreeType face, or else from the fallback faces in order, and reads kerning
 * from the main face only. It derives shadow masks by blurring the glyph coverage and outline
 * masks by dilating it, then shelf-packs every layer's masks into one white RGBA atlas. Descriptor
 * writes the same BuiltFont out as a text script of characters, widths, kerning and per-layer
 * image rectangles and offsets, and WritePng saves the atlas. RunCommandLine parses the arguments
 * into Options, with layers going through ParseLayer, then calls Build, WritePng and Descriptor in
 * that order. Mask positions are relative to the pen on the baseline, with `top` counting upward.
 */
#include "FontBuilder.h"

#include "platform/Cp1251.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace Tovo::FontBuilder {

namespace {

// A coverage mask (0..255) placed relative to the pen position: its top-left
// pixel is at (left, -top) from the pen on the baseline.
struct Mask {
    // Column 0 of the mask lies this many pixels right of the pen (negative means left of it).
    int left = 0;
    // Row 0 lies this many pixels above the baseline, so any filter that grows the mask upward
    // must raise it.
    int top = 0;
    int width = 0;
    int height = 0;
    // Row-major coverage, width * height bytes, with no padding between rows.
    std::vector<uint8_t> a;

    // Reads outside the mask give 0, so Dilate and Blur can sample past the edges without bounds
    // checks of their own.
    uint8_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return a[size_t(y) * width + x];
    }
};

// Owns one FreeType library and one face. The destructor frees the face before the library it
// belongs to, and either may still be null after a failed open.
class FreeTypeFace {
public:
    ~FreeTypeFace() {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Grows coverage outward. Each output pixel takes the largest source coverage times a weight that
// is 1 within `radius` and falls linearly to 0 at radius + 1. With radius 1, reach is 2 and the
// mask gains 2 pixels per side. A source pixel 1.5 away counts half (2 - 1.5), and one at distance
// 2 counts nothing. The cost is width * height * (2r + 3)^2 samples.
Mask Dilate(const Mask& in, int radius) {
    Mask out;
    // The mask grows by `reach` on every side, so left moves left and top moves up by the same
    // amount.
    out.left = in.left - radius - 1;
    out.top = in.top + radius + 1;
    out.width = in.width + 2 * (radius + 1);
    out.height = in.height + 2 * (radius + 1);
    out.a.assign(size_t(out.width) * out.height, 0);
    const int reach = radius + 1;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Output (x, y) corresponds to source (x - reach, y - reach) because of that border.
            const int sx = x - reach;
            const int sy = y - reach;
            double best = 0;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    const uint8_t c = in.At(sx + dx, sy + dy);
                    if (c == 0)
                        continue;
                    // Full weight inside the radius, a one-pixel soft edge
                    // beyond it.
                    const double distance = std::sqrt(double(dx * dx + dy * dy));
                    const double weight = std::clamp(radius + 1.0 - distance, 0.0, 1.0);
                    best = std::max(best, c * weight);
                }
            }
            out.a[size_t(y) * out.width + x] = uint8_t(std::lround(best));
        }
    }
    return out;
}

// Separable Gaussian blur with sigma = radius / 2 over 2r + 1 taps, growing the mask by `radius`
// on each side. With radius 2, sigma is 1 and the raw taps 0.135, 0.607, 1, 0.607, 0.135 sum to
// 2.484. They normalise to about 0.054, 0.244, 0.403, 0.244, 0.054, so a flat region keeps its
// value.
Mask Blur(const Mask& in, int radius) {
    Mask out;
    out.left = in.left - radius;
    out.top = in.top + radius;
    out.width = in.width + 2 * radius;
    out.height = in.height + 2 * radius;
    out.a.assign(size_t(out.width) * out.height, 0);
    // Radius 0 is a plain copy; the dimensions computed above then equal the input's.
    if (radius <= 0) {
        out.a = in.a;
        return out;
    }
    const double sigma = radius / 2.0;
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (double& k : kernel)
        k /= sum;
    // The horizontal pass widens the rows to the output width but keeps the input height; only the
    // vertical pass adds the extra rows.
    std::vector<double> rows(size_t(out.width) * in.height, 0.0);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i)
                v += kernel[i + radius] * in.At(x - radius + i, y);
            rows[size_t(y) * out.width + x] = v;
        }
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            double v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int sy = y - radius + i;
                // `rows` is a plain vector, so the vertical pass checks its own bounds, treating
                // rows outside the input as 0.
                if (sy >= 0 && sy < in.height)
                    v += kernel[i + radius] * rows[size_t(sy) * out.width + x];
            }
            // Rounding and the clamp keep each result a valid byte.
            out.a[size_t(y) * out.width + x] = uint8_t(std::clamp(std::lround(v), 0L, 255L));
        }
    return out;
}

// Shrinks a mask to the bounding box of its non-zero pixels.
Mask Trim(const Mask& in) {
    // The minimums start past the far edge and the maximums at -1, so the first non-zero pixel
    // sets all four bounds.
    int x0 = in.width, y0 = in.height, x1 = -1, y1 = -1;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            if (in.a[size_t(y) * in.width + x]) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    Mask out;
    // With no coverage at all, the result is a zero-sized mask, which the layer loop and the
    // packer skip.
    if (x1 < 0)
        return out;
    out.left = in.left + x0;
    // Dropping y0 rows from the top moves the new top row down, so top decreases.
    out.top = in.top - y0;
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    out.a.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.a[size_t(y) * out.width], &in.a[size_t(y + y0) * in.width + x0],
                    size_t(out.width));
    return out;
}

// The height in pixels of the capital H at `pixelSize`, or the size itself
// for a face without one.
double CapHeight(FT_Face face, int pixelSize) {
    // This also leaves the face set to `pixelSize` and its glyph slot holding H, so a caller has
    // to set the size it wants afterwards.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0)
        return pixelSize;
    const FT_UInt index = FT_Get_Char_Index(face, 'H');
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return pixelSize;
    // Glyph metrics are 26.6 fixed point, hence / 64. The floor of 1 keeps Build's capital-height
    // ratio finite.
    return std::max(1.0, face->glyph->metrics.height / 64.0);
}

// A descriptor text literal holding exactly `text`.
std::string Quote(const std::string& text) {
    // Single quotes are doubled and backslashes doubled, so it's becomes 'it''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "''";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out + "'";
}

std::string FormatNumber(double v) {
    char buffer[32];
    // Always four decimals, for example 0.6 becomes 0.6000.
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    return buffer;
}

bool ParseInt(const std::string& text, int& out) {
    // strtol would accept an empty string as 0 with `end` already at its terminator, so empty text
    // is rejected first.
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Trailing characters after the number, and values outside plus or minus 100000, are rejected.
    if (*end != '\0' || v < -100000 || v > 100000)
        return false;
    out = int(v);
    return true;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    // getline yields no final empty piece, so "1,2," gives two parts while ",1" gives "" and "1".
    // Empty parts then fail ParseInt, and empty text yields no parts.
    while (std::getline(in, part, ','))
        parts.push_back(part);
    return parts;
}

} // namespace

// Parses kind[:comma-separated args] into a layer. Each branch that fails falls through to the
// shared error message at the end.
bool ParseLayer(const std::string& text, LayerStyle& layer, std::string& error) {
    layer = LayerStyle();
    const size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    const std::vector<std::string> args = colon == std::string::npos
                                              ? std::vector<std::string>()
                                              : SplitCommas(text.substr(colon + 1));
    // Writes layer.opacity even when it rejects the text. It fails on empty text, trailing
    // characters, or a value outside 0..1.
    auto parseOpacity = [&](const std::string& s) {
        char* end = nullptr;
        layer.opacity = std::strtod(s.c_str(), &end);
        return !s.empty() && *end == '\0' && layer.opacity >= 0.0 && layer.opacity <= 1.0;
    };
    if (kind == "face" && args.empty()) {
        layer.kind = LayerStyle::Face;
        return true;
    }
    // Shadow takes dx,dy,blur[,opacity], with blur 0..32 and 0 meaning no blur. "shadow:2,2,2"
    // gives offset (2, 2), blur 2 and the default 0.6 opacity.
    if (kind == "shadow" && (args.size() == 3 || args.size() == 4)) {
        layer.kind = LayerStyle::Shadow;
        layer.opacity = 0.6;
        if (ParseInt(args[0], layer.offsetX) && ParseInt(args[1], layer.offsetY) &&
            ParseInt(args[2], layer.radius) && layer.radius >= 0 && layer.radius <= 32 &&
            (args.size() == 3 || parseOpacity(args[3])))
            return true;
    }
    if (kind == "outline" && !args.empty() && args.size() <= 3) {
        layer.kind = LayerStyle::Outline;
        // Outline width 1..32, then an optional colour and opacity.
        bool ok = ParseInt(args[0], layer.radius) && layer.radius >= 1 && layer.radius <= 32;
        if (ok && args.size() >= 2) {
            char* end = nullptr;
            // The colour must be exactly six hex digits. strtoul would also take a sign or a 0x
            // prefix, so the length check matters, and the mask keeps only 24 bits.
            layer.rgb = uint32_t(std::strtoul(args[1].c_str(), &end, 16)) & 0xFFFFFF;
            ok = args[1].size() == 6 && *end == '\0';
        }
        if (ok && args.size() == 3)
            ok = parseOpacity(args[2]);
        if (ok)
            return true;
    }
    error = "invalid layer \"" + text + "\"";
    return false;
}

bool Build(const Options& options, BuiltFont& font, std::string& error) {
    font = BuiltFont();
    // Other sizes are refused here, before any FreeType work.
    if (options.pixelSize < 4 || options.pixelSize > 512) {
        error = "the pixel size must be between 4 and 512";
        return false;
    }
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0) {
        error = "cannot initialise FreeType";
        return false;
    }
    if (FT_New_Face(ft.library, options.fontFile.c_str(), options.faceIndex, &ft.face) != 0) {
        error = "cannot open font \"" + options.fontFile + "\"";
        return false;
    }
    FT_Face face = ft.face;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(options.pixelSize)) != 0) {
        error = "the font has no scalable outlines at that size";
        return false;
    }
    // The part after the last slash or backslash. With neither, npos + 1 wraps to 0 and the whole
    // string is kept.
    font.sourceName = options.fontFile.substr(options.fontFile.find_last_of("/\\") + 1);
    font.pointSize = options.pointSize > 0 ? options.pointSize : options.pixelSize;
    // Size metrics are 26.6, and +63 >> 6 rounds up so glyphs fit. An ascender of 1440 (22.5 px)
    // gives 23. The descender is negative, hence the negation.
    font.ascent = int((face->size->metrics.ascender + 63) >> 6);
    font.descent = int((-face->size->metrics.descender + 63) >> 6);
    // Whatever line height is left beyond ascent plus descent, never below 0.
    font.lineGap = std::max(0, int(face->size->metrics.height >> 6) - font.ascent - font.descent);

    // Characters: every printable cp1251 byte the face can show.
    bool wanted[256] = {};
    if (options.chars.empty()) {
        for (int c = 0x20; c < 256; ++c)
            wanted[c] = c != 0x7F && c != 0x98;
    } else {
        for (unsigned char c : options.chars)
            wanted[c] = c >= 0x20;
        wanted[' '] = true;
    }
    // Fallback faces give the characters the main face lacks, sized so that
    // their capitals stand as tall as the main face's.
    std::vector<std::unique_ptr<FreeTypeFace>> fallbacks;
    for (const std::string& file : options.fallbackFiles) {
        auto fallback = std::make_unique<FreeTypeFace>();
        if (FT_Init_FreeType(&fallback->library) != 0 ||
            FT_New_Face(fallback->library, file.c_str(), 0, &fallback->face) != 0) {
            error = "cannot open fallback font \"" + file + "\"";
            return false;
        }
        // The size is scaled by the ratio of capital heights. At 24 px, a main H of 17 px and a
        // fallback H of 18.5 px give round(24 * 17 / 18.5) = 22, kept within 4..512. Measuring
        // resizes both faces, which is why the fallback is set again below.
        const int size = std::clamp(
            int(std::lround(options.pixelSize * CapHeight(face, options.pixelSize) /
                            std::max(1.0, CapHeight(fallback->face, options.pixelSize)))),
            4, 512);
        if (FT_Set_Pixel_Sizes(fallback->face, 0, FT_UInt(size)) != 0) {
            error = "the fallback font \"" + file + "\" has no scalable outlines";
            return false;
        }
        // Names read like "Main.ttf with A.ttf and B.ttf".
        font.sourceName +=
            (fallbacks.empty() ? " with " : " and ") + file.substr(file.find_last_of("/\\") + 1);
        fallbacks.push_back(std::move(fallback));
    }

    // Everything here is indexed by cp1251 byte. glyphFace remembers which face supplied each
    // glyph, so that kerning is only looked up within the main face.
    Mask masks[256];
    FT_UInt glyphIndex[256] = {};
    FT_Face glyphFace[256] = {};
    // Maps the byte to Unicode, loads the outline while ignoring embedded bitmaps, and renders
    // 8-bit grey coverage. It fills the font's presence and advance entries and the mask only when
    // all of these steps succeed.
    const auto load = [&](FT_Face from, int c) {
        const FT_UInt index = FT_Get_Char_Index(from, Cp1251ToUnicode(uint8_t(c)));
        if (index == 0 || FT_Load_Glyph(from, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 ||
            FT_Render_Glyph(from->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return false;
        const FT_Bitmap& bitmap = from->glyph->bitmap;
        // A blank bitmap, such as a space's, is accepted whatever its pixel mode.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width > 0)
            return false;
        font.present[c] = true;
        glyphIndex[c] = index;
        glyphFace[c] = from;
        // The advance is 26.6, rounded to the nearest pixel.
        font.advance[c] = int((from->glyph->advance.x + 32) >> 6);
        Mask& mask = masks[c];
        mask.left = from->glyph->bitmap_left;
        // bitmap_top counts upward from the baseline, the same convention as Mask::top.
        mask.top = from->glyph->bitmap_top;
        mask.width = int(bitmap.width);
        mask.height = int(bitmap.rows);
        mask.a.resize(size_t(mask.width) * mask.height);
        // The copy goes row by row because the bitmap's pitch may be larger than its width.
        for (int y = 0; y < mask.height; ++y)
            std::memcpy(&mask.a[size_t(y) * mask.width],
                        bitmap.buffer + ptrdiff_t(y) * bitmap.pitch, size_t(mask.width));
        return true;
    };
    for (int c = 0x20; c < 256; ++c) {
        // The main face is tried first, then each fallback in the order given, and the first that
        // loads wins.
        if (!wanted[c] || load(face, c))
            continue;
        for (const auto& fallback : fallbacks)
            if (load(fallback->face, c))
                break;
    }
    // Presence of Latin A, cp1251 0xC0 (Cyrillic capital A) or the digit 0 counts as the font
    // having usable characters.
    if (!font.present['A'] && !font.present[0xC0] && !font.present['0']) {
        error = "the font has none of the requested characters";
        return false;
    }

    if (FT_HAS_KERNING(face)) {
        for (int a = 0x20; a < 256; ++a) {
            if (!font.present[a])
                continue;
            for (int b = 0x20; b < 256; ++b) {
                // Only pairs of the main face have kerning values.
                if (!font.present[b] || glyphFace[a] != face || glyphFace[b] != face)
                    continue;
                FT_Vector delta{};
                if (FT_Get_Kerning(face, glyphIndex[a], glyphIndex[b], FT_KERNING_DEFAULT,
                                   &delta) != 0)
                    continue;
                // 26.6 is rounded half away from zero: 100 gives 2 and -100 gives -2. Zero results
                // are dropped, and the rest are clamped to -128..127.
                const int pixels =
                    int(delta.x >= 0 ? (delta.x + 32) >> 6 : -((-delta.x + 32) >> 6));
                if (pixels != 0)
                    font.kerning[{uint8_t(a), uint8_t(b)}] = std::clamp(pixels, -128, 127);
            }
        }
    }

    // Layers, bottom first, the face always on top.
    std::vector<LayerStyle> styles;
    // Face entries from the options are dropped and one face is appended last, so duplicates
    // cannot arise and the face is always the top layer.
    for (const auto& style : options.layers)
        if (style.kind != LayerStyle::Face)
            styles.push_back(style);
    styles.push_back(LayerStyle());
    int shadows = 0, outlines = 0;
    std::vector<std::vector<Mask>> layerMasks;
    for (const auto& style : styles) {
        BuiltLayer layer;
        layer.style = style;
        switch (style.kind) {
        case LayerStyle::Face:
            layer.name = "Face";
            break;
        case LayerStyle::Shadow:
            // shadows++ yields 0 the first time, so the names run "Shadow", then "Shadow2",
            // "Shadow3"; outlines follow the same pattern.
            layer.name = shadows++ ? "Shadow" + std::to_string(shadows) : "Shadow";
            break;
        case LayerStyle::Outline:
            layer.name = outlines++ ? "Outline" + std::to_string(outlines) : "Outline";
            break;
        }
        // Absent or blank glyphs, such as space, keep empty masks and get no atlas cell.
        std::vector<Mask> effect(256);
        for (int c = 0; c < 256; ++c) {
            if (!font.present[c] || masks[c].width == 0 || masks[c].height == 0)
                continue;
            if (style.kind == LayerStyle::Face)
                effect[c] = masks[c];
            else if (style.kind == LayerStyle::Outline)
                effect[c] = Trim(Dilate(masks[c], style.radius));
            else {
                effect[c] = Trim(Blur(masks[c], style.radius));
                effect[c].left += style.offsetX;
                // Positive offsetY moves the shadow down, so top decreases.
                effect[c].top -= style.offsetY;
            }
        }
        font.layers.push_back(layer);
        layerMasks.push_back(std::move(effect));
    }

    // Shelf packing with one transparent pixel around every glyph.
    const int atlasWidth = std::max(64, options.atlasWidth);
    // Starts one pixel in from the corner to leave a border. `shelf` is the tallest mask on the
    // current row.
    int x = 1, y = 1, shelf = 0;
    // All layers share one packing run, so a layer's glyphs continue on the rows the previous
    // layer left.
    for (size_t l = 0; l < font.layers.size(); ++l) {
        for (int c = 0; c < 256; ++c) {
            const Mask& mask = layerMasks[l][c];
            LayerGlyph& glyph = font.layers[l].glyphs[c];
            glyph.offsetX = mask.left;
            // Offsets are set even for empty masks because the descriptor writes them for every
            // present character. They are measured from the top of the line: with ascent 23 and
            // top 17, offsetY is 6.
            glyph.offsetY = font.ascent - mask.top;
            if (mask.width == 0 || mask.height == 0)
                continue;
            // The mask plus a border pixel on each side must fit, otherwise no shelf could ever
            // hold it.
            if (mask.width + 2 > atlasWidth) {
                error = "a glyph is wider than the atlas";
                return false;
            }
            // Wraps to a new shelf below the tallest glyph so far plus a one-pixel gap.
            if (x + mask.width + 1 > atlasWidth) {
                x = 1;
                y += shelf + 1;
                shelf = 0;
            }
            glyph.x = x;
            glyph.y = y;
            glyph.width = mask.width;
            glyph.height = mask.height;
            x += mask.width + 1;
            shelf = std::max(shelf, mask.height);
        }
    }
    // The image is only as wide as the glyphs need.
    int usedWidth = 1;
    for (const BuiltLayer& layer : font.layers)
        for (const LayerGlyph& glyph : layer.glyphs)
            usedWidth = std::max(usedWidth, glyph.x + glyph.width + 1);
    font.atlasWidth = usedWidth;
    // The bottom of the last shelf plus a border. With nothing placed this is 2.
    font.atlasHeight = y + shelf + 1;
    font.atlas.assign(size_t(font.atlasWidth) * font.atlasHeight, 0);
    for (size_t l = 0; l < font.layers.size(); ++l) {
        for (int c = 0; c < 256; ++c) {
            const Mask& mask = layerMasks[l][c];
            const LayerGlyph& glyph = font.layers[l].glyphs[c];
            for (int my = 0; my < mask.height; ++my)
                for (int mx = 0; mx < mask.width; ++mx)
                    font.atlas[size_t(glyph.y + my) * font.atlasWidth + glyph.x + mx] =
                        uint32_t(mask.a[size_t(my) * mask.width + mx]) << 24 | 0xFFFFFFu;
        }
    }
    return true;
}

std::string Descriptor(const BuiltFont& font, const std::string& imageName) {
    std::ostringstream out;
    out << "# Bitmap font made by fontbuilder from " << font.sourceName << ".\n";
    out << "# Glyph images are white; the drawing colour tints the face layer.\n";
    out << "SetDefaultPointSize " << font.pointSize << ";\n\n";

    std::string chars;
    // Characters go in ascending byte order, and every later per-character list follows this same
    // order.
    for (int c = 0x20; c < 256; ++c)
        if (font.present[c])
            chars += char(c);
    out << "Define Chars (";
    for (size_t i = 0; i < chars.size(); ++i)
        out << (i ? (i % 16 ? " " : "\n  ") : "") << Quote(std::string(1, chars[i]));
    out << ");\n";
    out << "Define Widths (";
    for (size_t i = 0; i < chars.size(); ++i)
        out << (i ? (i % 16 ? " " : "\n  ") : "") << font.advance[uint8_t(chars[i])];
    out << ");\n";
    if (!font.kerning.empty()) {
        out << "Define KerningPairs (";
        size_t i = 0;
        // Both loops walk the same unchanged container, so the Nth pair matches the Nth value.
        for (const auto& [pair, amount] : font.kerning)
            out << (i++ % 16 ? " " : "\n  ")
                << Quote(std::string{char(pair.first), char(pair.second)});
        out << ");\nDefine KerningValues (";
        i = 0;
        for (const auto& [pair, amount] : font.kerning)
            out << (i++ % 16 ? " " : "\n  ") << amount;
        out << ");\n";
    }

    const int count = int(font.layers.size());
    for (int l = 0; l < count; ++l) {
        const BuiltLayer& layer = font.layers[l];
        const std::string& n = layer.name;
        out << "\nCreateLayer " << n << ";\n";
        out << "LayerSetImage " << n << " " << Quote(imageName) << ";\n";
        out << "LayerSetAscent " << n << " " << font.ascent << ";\n";
        out << "LayerSetHeight " << n << " " << font.ascent + font.descent << ";\n";
        out << "LayerSetLineSpacingOffset " << n << " " << font.lineGap << ";\n";
        // The face, being last, gets 0 and the layers beneath it get negative values; three layers
        // give -2, -1 and 0.
        out << "LayerSetBaseOrder " << n << " " << l - (count - 1) << ";\n";
        out << "LayerSetCharWidths " << n << " Chars Widths;\n";
        out << "LayerSetImageMap " << n << " Chars (";
        for (size_t i = 0; i < chars.size(); ++i) {
            const LayerGlyph& g = layer.glyphs[uint8_t(chars[i])];
            out << (i ? (i % 8 ? " " : "\n  ") : "") << "(" << g.x << " " << g.y << " " << g.width
                << " " << g.height << ")";
        }
        out << ");\n";
        out << "LayerSetCharOffsets " << n << " Chars (";
        for (size_t i = 0; i < chars.size(); ++i) {
            const LayerGlyph& g = layer.glyphs[uint8_t(chars[i])];
            out << (i ? (i % 12 ? " " : "\n  ") : "") << "(" << g.offsetX << " " << g.offsetY
                << ")";
        }
        out << ");\n";
        if (!font.kerning.empty())
            out << "LayerSetKerningPairs " << n << " KerningPairs KerningValues;\n";
        // A colour multiplier of 0 removes the drawing colour's RGB and scales its alpha by the
        // opacity, and the added colour supplies the layer's RGB as 0..1 fractions. FF8000, for
        // example, becomes 1.0000 0.5020 0.0000.
        if (layer.style.kind != LayerStyle::Face) {
            // A fixed colour: the drawing colour only contributes its alpha.
            const uint32_t rgb = layer.style.rgb;
            out << "LayerSetColorMult " << n << " (0 0 0 " << FormatNumber(layer.style.opacity)
                << ");\n";
            out << "LayerSetColorAdd " << n << " (" << FormatNumber(((rgb >> 16) & 0xFF) / 255.0)
                << " " << FormatNumber(((rgb >> 8) & 0xFF) / 255.0) << " "
                << FormatNumber((rgb & 0xFF) / 255.0) << " 0);\n";
        }
    }
    return out.str();
}

bool WritePng(const std::string& path, const BuiltFont& font, std::string& error) {
    // 0xAARRGGBB words are B, G, R, A bytes in memory on little-endian
    // machines; write the bytes explicitly so the order never depends on it.
    std::vector<uint8_t> rgba(font.atlas.size() * 4);
    for (size_t i = 0; i < font.atlas.size(); ++i) {
        const uint32_t p = font.atlas[i];
        rgba[i * 4 + 0] = uint8_t(p >> 16);
        rgba[i * 4 + 1] = uint8_t(p >> 8);
        rgba[i * 4 + 2] = uint8_t(p);
        rgba[i * 4 + 3] = uint8_t(p >> 24);
    }
    png_image image;
    // libpng's simplified API requires a zeroed png_image with only the version and the fields
    // below set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(font.atlasWidth);
    image.height = png_uint_32(font.atlasHeight);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng the rows are packed at width * 4 bytes. On failure,
    // image.message holds libpng's reason.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        error = "cannot write \"" + path + "\": " + image.message;
        return false;
    }
    return true;
}

namespace {

const char kUsage[] =
    R"(Usage: fontbuilder --font FILE --size PIXELS --out BASE [options]

Turns a TrueType or OpenType font into a bitmap font: BASE.png holds the
glyph images of every layer and BASE.txt the font descriptor that loads them.
Glyphs are white so that the drawing colour tints them.

Options:
  --font FILE          the font file to rasterise
  --face-index N       face within a font collection (default 0)
  --size PIXELS        em size in pixels (4 to 512)
  --point-size N       default point size written to the descriptor
                       (default: the pixel size)
  --out BASE           output path without extension
  --shadow DX,DY,BLUR[,OPACITY]
                       add a soft black shadow layer under the face, moved by
                       DX,DY pixels and blurred over BLUR pixels (opacity
                       0 to 1, default 0.6)
  --outline WIDTH[,RRGGBB[,OPACITY]]
                       add an outline layer WIDTH pixels wide (default colour
                       000000, opacity 1)
  --chars TEXT         only these characters (UTF-8, converted to code page
                       1251); default every character of code page 1251 that
                       the face has
  --fallback FILE      a font that gives the characters the main face lacks,
                       scaled to the main face's capital height; may be given
                       more than once (tried in order)
  --atlas-width N      width of the image (default 1024)
  --help               show this text

Layers are stacked in the order given, the face always on top.
Example:
  fontbuilder --font DejaVuSans.ttf --size 24 --shadow 2,2,2 --out fonts/general
)";

} // namespace

int RunCommandLine(int argc, char** argv) {
    Options options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument as this option's value, advancing i past it.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::cerr << "fontbuilder: " << arg << " needs a value\n";
                return false;
            }
            into = argv[++i];
            return true;
        };
        auto intValue = [&](int& into) {
            std::string text;
            if (!value(text))
                return false;
            if (!ParseInt(text, into)) {
                std::cerr << "fontbuilder: " << arg << " needs a whole number\n";
                return false;
            }
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Help is printed as soon as it is seen, ignoring the remaining arguments.
            std::cout << kUsage;
            return 0;
        } else if (arg == "--font") {
            if (!value(options.fontFile))
                return 2;
        } else if (arg == "--face-index") {
            if (!intValue(options.faceIndex))
                return 2;
        } else if (arg == "--size") {
            if (!intValue(options.pixelSize))
                return 2;
        } else if (arg == "--point-size") {
            if (!intValue(options.pointSize))
                return 2;
        } else if (arg == "--fallback") {
            if (!value(text))
                return 2;
            options.fallbackFiles.push_back(text);
        } else if (arg == "--atlas-width") {
            if (!intValue(options.atlasWidth))
                return 2;
        } else if (arg == "--out") {
            if (!value(out))
                return 2;
        } else if (arg == "--shadow" || arg == "--outline") {
            if (!value(text))
                return 2;
            LayerStyle layer;
            std::string error;
            // "--shadow" and "--outline" become the "shadow:" and "outline:" kinds. Each may
            // repeat, and the layers keep the command-line order.
            if (!ParseLayer(arg.substr(2) + ":" + text, layer, error)) {
                std::cerr << "fontbuilder: " << error << "\n";
                return 2;
            }
            options.layers.push_back(layer);
        } else if (arg == "--chars") {
            if (!value(text))
                return 2;
            size_t bad = 0;
            if (!Utf8ToCp1251Checked(text, options.chars, &bad)) {
                std::cerr
                    << "fontbuilder: --chars has a character code page 1251 cannot hold (byte "
                    << bad << ")\n";
                return 2;
            }
        } else {
            std::cerr << "fontbuilder: unknown option " << arg << " (see --help)\n";
            return 2;
        }
    }
    // A size of 0 counts as not given; Build rejects other bad sizes. Exit code 2 means a usage
    // error and 1 a build or write failure.
    if (options.fontFile.empty() || options.pixelSize == 0 || out.empty()) {
        std::cerr << "fontbuilder: --font, --size and --out are required (see --help)\n";
        return 2;
    }

    BuiltFont font;
    std::string error;
    if (!Build(options, font, error)) {
        std::cerr << "fontbuilder: " << error << "\n";
        return 1;
    }
    const std::string pngPath = out + ".png";
    const std::string descriptorPath = out + ".txt";
    // The PNG is written first and stays on disk even if the descriptor then fails.
    if (!WritePng(pngPath, font, error)) {
        std::cerr << "fontbuilder: " << error << "\n";
        return 1;
    }
    std::ofstream descriptor(descriptorPath, std::ios::binary);
    // The image is named without its folder, since both files are written side by side under the
    // same base.
    descriptor << Descriptor(font, pngPath.substr(pngPath.find_last_of("/\\") + 1));
    // flush fails if the file could not be opened or written.
    if (!descriptor.flush()) {
        std::cerr << "fontbuilder: cannot write \"" << descriptorPath << "\"\n";
        return 1;
    }
    int count = 0;
    for (bool p : font.present)
        count += p;
    std::cout << "fontbuilder: " << count << " characters, " << font.layers.size() << " layer(s), "
              << font.kerning.size() << " kerning pairs -> " << pngPath << " (" << font.atlasWidth
              << "x" << font.atlasHeight << "), " << descriptorPath << "\n";
    return 0;
}

} // namespace Tovo::FontBuilder
