/*
 * Opens an installed face through fontconfig and FreeType and turns code page 1251 text into
 * anti-aliased images. Open picks a face with ChooseFace, sizes it from points and dpi, derives
 * ascent and height, and caches the advance of all 256 bytes, which TextWidth sums. RenderToImage
 * rasterises glyphs lazily through Impl::Glyph, stamps text and an optional offset shadow into
 * coverage buffers, and converts them to straight-alpha pixels; RenderText blits that image at the
 * baseline. All FreeType calls share one process-wide mutex and library object, and a copy opens
 * its own face rather than sharing Impl.
 */
#include "graphics/fonts/SysFont.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Cp1251.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace Tovo {

namespace {

// FreeType's library object and faces are not thread-safe; fonts are made on
// the loading thread and drawn on the main thread, so every FreeType call
// goes through this lock.
std::mutex& FreeTypeMutex() {
    static std::mutex mutex;
    return mutex;
}

// Created once, on first use inside Open's lock; if initialisation fails it stays null for the
// whole process and every later Open leaves its font invalid.
FT_Library FreeTypeLibrary() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

// A choice with an empty file means no face was matched; Open then returns with the font invalid.
struct FaceChoice {
    std::string file;
    int index = 0;
    bool embolden = false; // the chosen face is not bold but bold was asked for
    bool oblique = false;  // the chosen face is upright but italic was asked for
};

// Asks fontconfig for the installed face closest to the name and style; a
// name it does not know resolves to its default sans face.
FaceChoice ChooseFace(const std::string& faceName, bool bold, bool italic) {
    FaceChoice choice;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return choice;
    // An empty name asks for sans-serif directly; other names are converted from cp1251 to UTF-8
    // because fontconfig takes UTF-8 strings.
    const std::string family =
        faceName.empty() ? std::string("sans-serif") : Cp1251ToUtf8(faceName);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // A second family entry, so sans-serif ranks right after the requested name.
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match) {
        FcChar8* file = nullptr;
        int index = 0;
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            choice.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            choice.index = index;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Synthesis is asked for only when the style was requested and the match lacks it: a bold
        // request matched by a face lighter than demibold gets emboldened.
        choice.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
        // Only an exactly roman match is slanted; an oblique face already satisfies an italic
        // request.
        choice.oblique = italic && slant == FC_SLANT_ROMAN;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return choice;
}

// Once ready is set the byte is never retried; a glyph that failed to load or render stays ready
// with zero size and draws nothing.
struct GlyphBitmap {
    bool ready = false;
    int left = 0; // from the pen position
    int top = 0;  // above the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;
};

} // namespace

struct SysFont::Impl {
    FT_Face face = nullptr;
    std::string file;
    bool embolden = false;
    bool oblique = false;
    // Advances in whole pixels for each byte, filled by Open; 0 for bytes whose glyph fails to
    // load.
    int advance[256] = {};
    GlyphBitmap glyphs[256];
    int underlinePosition = 0; // below the baseline
    int underlineThickness = 1;

    ~Impl() {
        if (face) {
            std::lock_guard<std::mutex> lock(FreeTypeMutex());
            FT_Done_Face(face);
        }
    }

    // Loads the glyph of a cp1251 byte into the face's slot, styled. Caller
    // holds the FreeType lock.
    bool LoadGlyph(unsigned char byte, bool render) {
        // Outlines are forced with FT_LOAD_NO_BITMAP so the oblique and embolden transforms can
        // apply; both run before Open reads the advance, so measured widths follow the styled
        // glyph.
        const FT_UInt index = FT_Get_Char_Index(face, Cp1251ToUnicode(byte));
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return false;
        if (oblique)
            FT_GlyphSlot_Oblique(face->glyph);
        if (embolden)
            FT_GlyphSlot_Embolden(face->glyph);
        if (render && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return false;
        return true;
    }

    const GlyphBitmap& Glyph(unsigned char byte) {
        GlyphBitmap& glyph = glyphs[byte];
        if (glyph.ready)
            return glyph;
        // Marked before the lock so that every failure path below leaves an empty, cached glyph.
        glyph.ready = true;
        std::lock_guard<std::mutex> lock(FreeTypeMutex());
        if (!LoadGlyph(byte, true))
            return glyph;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Only 8-bit gray bitmaps are copied; any other pixel mode leaves the glyph empty.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return glyph;
        glyph.left = face->glyph->bitmap_left;
        glyph.top = face->glyph->bitmap_top;
        glyph.width = int(bitmap.width);
        glyph.rows = int(bitmap.rows);
        glyph.coverage.resize(size_t(glyph.width) * glyph.rows);
        for (int y = 0; y < glyph.rows; ++y) {
            // The bitmap pitch can exceed its width, so rows are copied one at a time into a
            // tightly packed width-by-rows buffer.
            const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            std::copy(row, row + glyph.width, glyph.coverage.begin() + ptrdiff_t(y) * glyph.width);
        }
        return glyph;
    }
};

SysFont::SysFont(int pointSize, const std::string& faceName, bool bold, bool italic, bool underline)
    : faceName_(faceName), pointSize_(pointSize), dpi_(96), bold_(bold), italic_(italic),
      underline_(underline) {
    Open();
}

// A dpi of 0 or below falls back to 96.
SysFont::SysFont(const std::string& faceName, int pointSize, int characterSet, int dpi)
    : faceName_(faceName), pointSize_(pointSize), dpi_(dpi > 0 ? dpi : 96),
      characterSet_(characterSet) {
    Open();
}

SysFont::SysFont(const SysFont& other)
    : Font(other), shadow(other.shadow), simulatedBold(other.simulatedBold),
      faceName_(other.faceName_), pointSize_(other.pointSize_), dpi_(other.dpi_),
      characterSet_(other.characterSet_), bold_(other.bold_), italic_(other.italic_),
      underline_(other.underline_) {
    // The copy keeps the settings but opens its own face and glyph cache.
    Open();
}

SysFont::~SysFont() = default;

Font* SysFont::Clone() {
    return new SysFont(*this);
}

bool SysFont::IsValid() const {
    return impl_ && impl_->face;
}

std::string SysFont::FaceFile() const {
    return impl_ ? impl_->file : std::string();
}

void SysFont::Open() {
    // A fresh Impl and zeroed metrics mean any early return below leaves IsValid false and a font
    // that measures 0.
    impl_ = std::make_unique<Impl>();
    ascent = height = ascentPadding = lineSpacingOffset = 0;
    // Pixel height is points times dpi over 72, computed in 64 bits and clamped to 0..1000; for
    // example 12 pt at 96 dpi gives 1152 / 72 = 16 pixels.
    pixelHeight_ = int(std::clamp<int64_t>(int64_t(pointSize_) * dpi_ / 72, 0, 1000));
    if (pixelHeight_ <= 0)
        return;
    const FaceChoice choice = ChooseFace(faceName_, bold_, italic_);
    if (choice.file.empty())
        return;

    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    FT_Library library = FreeTypeLibrary();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, choice.file.c_str(), choice.index, &face) != 0)
        return;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight_)) != 0) {
        FT_Done_Face(face);
        return;
    }
    impl_->face = face;
    impl_->file = choice.file;
    impl_->embolden = choice.embolden;
    impl_->oblique = choice.oblique;

    // Vertical metrics as the system reports them: ascent and descent from
    // the face's usWinAscent and usWinDescent when present, else from its ascender and
    // descender, scaled to the pixel size and rounded up.
    const double scale = double(pixelHeight_) / face->units_per_EM;
    // With 16 pixels and 2048 units per em, scale is 0.0078125; an ascent of 1854 units gives
    // 14.48, rounded up to 15.
    int fontAscent = int(std::ceil(face->ascender * scale));
    int fontDescent = int(std::ceil(-face->descender * scale));
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF) {
        fontAscent = int(std::ceil(os2->usWinAscent * scale));
        fontDescent = int(std::ceil(os2->usWinDescent * scale));
    }
    ascent = fontAscent;
    // ascentPadding and lineSpacingOffset stay 0 from the reset above.
    height = fontAscent + fontDescent;
    // Font units put the underline below the baseline as a negative value, hence the negation;
    // both position and thickness are kept at 1 pixel or more.
    impl_->underlinePosition = std::max(1, int(std::lround(-face->underline_position * scale)));
    impl_->underlineThickness = std::max(1, int(std::lround(face->underline_thickness * scale)));

    for (int c = 0; c < 256; ++c) {
        impl_->advance[c] = 0;
        if (impl_->LoadGlyph(static_cast<unsigned char>(c), false))
            impl_->advance[c] = int((face->glyph->advance.x + 32) >> 6);
    }
}

int SysFont::TextWidth(const std::string& text) {
    if (!IsValid())
        return 0;
    int width = 0;
    // Plain sum of cached advances with no kerning, so it matches where stamp places each glyph.
    for (char c : text)
        width += impl_->advance[static_cast<unsigned char>(c)];
    return width;
}

MemoryImage* SysFont::RenderToImage(const std::string& text, const Color& color) {
    const int textWidth = TextWidth(text);
    if (!IsValid() || textWidth <= 0 || height <= 0)
        return nullptr;
    // Room for the shadow and the simulated bold, which draw one pixel
    // further right (and down).
    const int extra = (shadow ? 1 : 0) + (simulatedBold ? 1 : 0);
    // With both shadow and simulated bold a 100-pixel text gives a 102-pixel-wide, height + 1 row
    // image.
    const int width = textWidth + extra;
    const int rows = height + (shadow ? 1 : 0);

    // Coverage of the text (ink) and of its shadow, as 0..255.
    std::vector<uint8_t> ink(size_t(width) * rows, 0);
    std::vector<uint8_t> shade(shadow ? ink.size() : 0, 0);
    // Taking the maximum keeps overlapping glyphs and bold passes from exceeding full coverage.
    auto stamp = [&](std::vector<uint8_t>& target, int dx, int dy) {
        int pen = dx;
        for (char ch : text) {
            const auto byte = static_cast<unsigned char>(ch);
            const GlyphBitmap& glyph = impl_->Glyph(byte);
            for (int boldPass = 0; boldPass < (simulatedBold ? 2 : 1); ++boldPass) {
                const int originX = pen + glyph.left + boldPass;
                // glyph.top is measured up from the baseline, so the glyph's first row lands
                // ascent - top rows below the image's top.
                const int originY = dy + ascent - glyph.top;
                for (int y = 0; y < glyph.rows; ++y) {
                    const int ty = originY + y;
                    if (ty < 0 || ty >= rows)
                        continue;
                    for (int x = 0; x < glyph.width; ++x) {
                        const int tx = originX + x;
                        if (tx < 0 || tx >= width)
                            continue;
                        uint8_t& out = target[size_t(ty) * width + tx];
                        out = std::max(out, glyph.coverage[size_t(y) * glyph.width + x]);
                    }
                }
            }
            pen += impl_->advance[byte];
        }
        if (underline_) {
            // The line is centred on underlinePosition below the baseline; rows outside the image
            // are clipped by the loop bounds.
            const int top = dy + ascent + impl_->underlinePosition - impl_->underlineThickness / 2;
            // The underline spans the text's advance plus the bold pass's extra pixel, at full
            // coverage.
            for (int y = std::max(0, top); y < std::min(rows, top + impl_->underlineThickness); ++y)
                for (int x = std::max(0, dx);
                     x < std::min(width, dx + textWidth + (simulatedBold ? 1 : 0)); ++x)
                    target[size_t(y) * width + x] = 255;
        }
    };
    stamp(ink, 0, 0);
    if (shadow)
        stamp(shade, 1, 1);

    auto* image = new MemoryImage(width, rows);
    uint32_t* pixels = image->Pixels();
    const int colorAlpha = std::clamp(color.alpha, 0, 255);
    for (size_t i = 0; i < ink.size(); ++i) {
        const int t = ink[i];
        const int s = shadow ? shade[i] : 0;
        // The text over its black shadow.
        const int coverage = t + s * (255 - t) / 255;
        if (coverage == 0) {
            pixels[i] = 0;
            continue;
        }
        // Colour is weighted by the text's share of coverage, so pure shadow (text 0) comes out
        // black and half text over full shadow gives half the colour.
        const int r = std::clamp(color.red, 0, 255) * t / coverage;
        const int g = std::clamp(color.green, 0, 255) * t / coverage;
        const int b = std::clamp(color.blue, 0, 255) * t / coverage;
        // The colour's own alpha scales the combined coverage.
        const int a = coverage * colorAlpha / 255;
        pixels[i] = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
    image->MarkPixelsChanged();
    return image;
}

void SysFont::RenderText(Graphics& graphics, int x, int y, const std::string& text,
                         const Color& color, const Rect& clip) {
    (void)clip; // the context's clip applies to the blit
    // A measuring context (no target) and a context clipped to nothing can
    // show no pixel: do not rasterise the text for them.
    const Rect& area = graphics.State().clip;
    // A measuring context (no target) or an empty clip returns before any rasterising.
    if (!graphics.Target() || area.width <= 0 || area.height <= 0)
        return;
    std::unique_ptr<MemoryImage> image(RenderToImage(text, color));
    if (!image)
        return;
    // The colour is in the pixels already; draw them unmodulated.
    const bool tint = graphics.TintImages();
    graphics.SetTintImages(false);
    // y is the baseline, so the image's top sits ascent pixels above it.
    graphics.PutImage(image.get(), x, y - ascent);
    // The previous tint setting is restored so later image draws are unaffected.
    graphics.SetTintImages(tint);
}

} // namespace Tovo
