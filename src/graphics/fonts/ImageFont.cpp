/*
 * Implements the bitmap font. A FontData holds the executed descriptor, or a single layer built
 * from an image and a widths file, and is shared by reference count among copies; each ImageFont
 * keeps its own point size, scale, tags and white-glyph flag. Those settings choose the active
 * layers, which BuildActiveLayers rebuilds lazily, scaling glyphs into an owned strip when a
 * layer's factor is not 1 and recomputing the font metrics. Measuring takes, for each character,
 * the widest advance over the active layers. Rendering queues every layer's glyph into one
 * process-wide pool sorted by order, then draws it under a lock.
 */
#include "graphics/fonts/ImageFont.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/fonts/FontData.h"
#include "graphics/fonts/FontFiles.h"
#include "graphics/fonts/GlyphScaler.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <mutex>

namespace Tovo {

namespace {

std::string UpperCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// trunc(f x value), saturated to the int range.
int Scaled(double f, int64_t value) {
    // Example: f 1.5 and value 7 give 10.5, truncated to 10; f 1.5 and value -7 give -10.5,
    // truncated to -10.
    const double scaled = f == 1.0 ? double(value) : f * double(value);
    if (!(scaled > -2147483648.0))
        return INT32_MIN;
    if (!(scaled < 2147483647.0))
        return scaled != scaled ? 0 : INT32_MAX;
    return int(scaled);
}

// Sums of descriptor values saturate instead of overflowing.
int ClampInt(int64_t value) {
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Keeps a caller's colour channel within 0..255 so the product with the layer multiplier stays in
// byte range.
int Channel(int32_t value) {
    return std::clamp(value, 0, 255);
}

// A scaled glyph strip larger than this is not built (the layer stays
// inactive); it keeps absurd point sizes from exhausting memory.
constexpr int64_t kMaxStripPixels = int64_t(1) << 24;

// The shared glyph draw list: a fixed pool sorted into order buckets, used
// under one process-wide lock so that drawing allocates nothing.
struct GlyphDrawEntry {
    Image* image;
    Rect source;
    int x;
    int y;
    Color color;
    int drawMode;
    // Index of the next entry in the same bucket, -1 at the end of the bucket.
    int next;
};
constexpr int kPoolSize = 4096;
constexpr int kBucketCount = 256;

struct GlyphDrawPool {
    GlyphDrawEntry entries[kPoolSize];
    // First and last entry index of each order bucket. A head of -1 marks an empty bucket; tail is
    // read only after head has been set.
    int head[kBucketCount];
    int tail[kBucketCount];
    // Entries filled during the current render call; reset at the start of each one.
    int used = 0;
};

std::mutex& RenderMutex() {
    static std::mutex mutex;
    return mutex;
}

GlyphDrawPool& DrawPool() {
    static GlyphDrawPool pool;
    return pool;
}

} // namespace

// If Load fails, the data stays unloaded, so BuildActiveLayers leaves no layers and zero metrics.
// The point size starts at the descriptor's default.
ImageFont::ImageFont(const std::string& descriptorPath) : data_(new FontData()) {
    data_->Load(descriptorPath);
    pointSize_ = data_->defaultPointSize;
    BuildActiveLayers();
}

ImageFont::ImageFont(std::unique_ptr<MemoryImage> image, const std::string& widthsPath) {
    std::string text;
    const bool read = ReadFontFile(widthsPath, text);
    // An unreadable widths file passes null, which leaves the data unloaded.
    data_ = MakeWidthsFontData(image.get(), read ? &text : nullptr);
    data_->descriptorPath = widthsPath;
    if (image)
        data_->AdoptImage(std::move(image));
    BuildActiveLayers();
}

// Takes over the caller's reference rather than adding one: the data's count starts at 1 and is
// not raised here.
ImageFont::ImageFont(FontData* data) : data_(data) {
    pointSize_ = data_->defaultPointSize;
    BuildActiveLayers();
}

// Widths text is the space width, the ascent, then each character followed by its width. Glyphs
// lie left to right along one row of the image, each the full image height. Example: "4 10 a5 b3"
// gives space an advance of 4, ascent 10, 'a' at x 0 with width 5, and 'b' at x 5 with width 3.
// Missing input returns unloaded data.
FontData* MakeWidthsFontData(MemoryImage* image, const std::string* widthsText) {
    auto* data = new FontData();
    if (!image || image->width <= 0 || image->height <= 0 || !widthsText)
        return data;
    const std::string& text = *widthsText;
    auto layer = std::make_unique<GlyphLayer>(data);
    layer->image = SharedImageHandle(image, false);
    layer->ascent = image->height;
    layer->computedHeight = image->height;

    size_t pos = 0;
    auto skipSpace = [&]() {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
    };
    auto readInt = [&](int32_t& out) {
        skipSpace();
        std::string token;
        // A leading '-' is kept in the token and a '+' is dropped; only digits follow.
        if (pos < text.size() && text[pos] == '-')
            token += text[pos++];
        else if (pos < text.size() && text[pos] == '+')
            ++pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
            token += text[pos++];
        return DescParser::ParseInteger(token, out);
    };

    int32_t spaceWidth = 0, ascent = 0;
    bool ok = readInt(spaceWidth) && readInt(ascent);
    if (ok) {
        layer->ascent = ascent;
        layer->glyphs[static_cast<unsigned char>(' ')].advance = spaceWidth;
        bool hasWidth[256] = {};
        hasWidth[static_cast<unsigned char>(' ')] = true;
        int64_t x = 0;
        while (ok) {
            skipSpace();
            if (pos >= text.size())
                break;
            const auto c = static_cast<unsigned char>(text[pos++]);
            int32_t width;
            // A character with no readable width after it ends the list, but the font still counts
            // as loaded.
            if (!readInt(width))
                break;
            // x is 64-bit, so many widths cannot overflow before this test. A glyph ending exactly
            // at the image's right edge is allowed.
            if (width < 0 || x + width > image->width) {
                ok = false; // the glyph would reach beyond the image
                break;
            }
            GlyphData& glyph = layer->glyphs[c];
            glyph.x = int32_t(x);
            glyph.y = 0;
            glyph.width = width;
            glyph.height = image->height;
            glyph.advance = width;
            hasWidth[c] = true;
            x += width;
        }
        // A letter given in only one case maps its other case to it, so 'A' draws as 'a' when only
        // 'a' has a width. The space always counts as given.
        for (int upper = 'A'; upper <= 'Z'; ++upper) {
            const int lower = upper - 'A' + 'a';
            if (!hasWidth[upper] && hasWidth[lower])
                data->charMap[upper] = static_cast<unsigned char>(lower);
            else if (!hasWidth[lower] && hasWidth[upper])
                data->charMap[lower] = static_cast<unsigned char>(upper);
        }
    }
    // The layer is kept even when parsing failed; loaded stays false, so BuildActiveLayers ignores
    // it.
    data->layers.push_back(std::move(layer));
    data->loaded = ok;
    return data;
}

ImageFont::ImageFont(const ImageFont& other)
    : Font(other), data_(other.data_), pointSize_(other.pointSize_), tags_(other.tags_),
      scale_(other.scale_), activeLayersValid_(other.activeLayersValid_),
      whiteGlyphs_(other.whiteGlyphs_) {
    // The copy shares the data and holds its own reference. Active layers go through
    // ActiveFontLayer's copy constructor so that each font owns its entries.
    data_->AddRef();
    for (const auto& active : other.activeLayers_)
        activeLayers_.push_back(std::make_unique<ActiveFontLayer>(*active));
}

ImageFont::~ImageFont() {
    // Active layers point into layers owned by the data, so they are dropped before Release, which
    // may delete that data.
    activeLayers_.clear();
    data_->Release();
}

Font* ImageFont::Clone() {
    return new ImageFont(*this);
}

bool ImageFont::IsLoaded() const {
    return data_->loaded;
}

std::string ImageFont::LoadError() const {
    return data_->FirstError();
}

void ImageFont::SetWhiteGlyphs(bool white) {
    if (white != whiteGlyphs_) {
        whiteGlyphs_ = white;
        // Only an actual change marks the layers for rebuilding, so repeated calls cost nothing.
        activeLayersValid_ = false;
    }
}

double ImageFont::LayerFactor(const ActiveFontLayer& active) const {
    return active.factor;
}

// Metrics are reset first so an unloaded font reports zero. A layer is skipped when pointSize_
// lies outside its minimum or maximum (-1 means no bound), when a required tag is not enabled, or
// when an excluded tag is enabled. Tags compare as stored, that is upper-cased.
void ImageFont::BuildActiveLayers() {
    activeLayers_.clear();
    ascent = 0;
    height = 0;
    ascentPadding = 0;
    lineSpacingOffset = 0;
    activeLayersValid_ = true;
    if (!data_->loaded)
        return;

    bool first = true;
    for (const auto& layerPtr : data_->layers) {
        GlyphLayer& layer = *layerPtr;
        if (layer.minPointSize != -1 && pointSize_ < layer.minPointSize)
            continue;
        if (layer.maxPointSize != -1 && pointSize_ > layer.maxPointSize)
            continue;
        bool active = true;
        for (const auto& tag : layer.requiredTags)
            if (std::find(tags_.begin(), tags_.end(), tag) == tags_.end())
                active = false;
        for (const auto& tag : layer.excludedTags)
            if (std::find(tags_.begin(), tags_.end(), tag) != tags_.end())
                active = false;
        if (!active)
            continue;

        auto activeLayer = std::make_unique<ActiveFontLayer>();
        activeLayer->layer = &layer;
        // Example: a font at 24 with scale 1 over a layer drawn at 12 gives f 2. A layer with
        // point size 0 is scaled by scale_ alone.
        const double f = layer.pointSize != 0 ? (pointSize_ * scale_) / layer.pointSize : scale_;
        activeLayer->factor = f;

        if (f != 1.0) {
            int64_t stripWidth = 0;
            int64_t stripHeight = 0;
            for (int k = 0; k < 256; ++k) {
                const GlyphData& glyph = layer.glyphs[k];
                // Scaled glyphs sit side by side at y 0, with negative sizes clamped to 0. Widths
                // 5 and 3 at f 2 give rectangles at x 0 with width 10 and at x 10 with width 6.
                const int w = std::max(0, Scaled(f, glyph.width));
                const int h = std::max(0, Scaled(f, glyph.height));
                activeLayer->glyphRects[k] =
                    Rect(int32_t(std::min<int64_t>(stripWidth, INT32_MAX)), 0, w, h);
                stripWidth += w;
                stripHeight = std::max<int64_t>(stripHeight, h);
            }
            // Past 2^24 pixels the whole layer is left out rather than drawn unscaled.
            if (stripWidth * stripHeight > kMaxStripPixels || stripWidth > INT32_MAX)
                continue;
            // When every scaled glyph is empty, no strip is built; the image stays null, and
            // rendering skips entries without an image.
            if (stripWidth > 0 && stripHeight > 0) {
                activeLayer->scaledImage =
                    std::make_unique<MemoryImage>(int32_t(stripWidth), int32_t(stripHeight));
                BuildGlyphStrip(layer, activeLayer->glyphRects, *activeLayer->scaledImage,
                                whiteGlyphs_);
                activeLayer->scaledImage->TryPalette();
            }
            activeLayer->image = activeLayer->scaledImage.get();
        } else {
            // At factor 1, glyphs are cut straight from the layer's own image with their
            // descriptor rectangles, and no strip is built.
            activeLayer->image = layer.GetImage();
            for (int k = 0; k < 256; ++k) {
                const GlyphData& glyph = layer.glyphs[k];
                activeLayer->glyphRects[k] = Rect(glyph.x, glyph.y, glyph.width, glyph.height);
            }
        }

        const int layerAscent = Scaled(f, layer.ascent);
        // A height of 0 in the descriptor falls back to the computed height.
        const int layerHeight = Scaled(f, layer.height != 0 ? layer.height : layer.computedHeight);
        const int layerPadding = Scaled(f, layer.ascentPadding);
        const int layerLineSpacing = Scaled(f, layer.lineSpacingOffset);
        // Ascent and height take the largest value over the layers, starting from 0. Padding and
        // line spacing start from the first active layer, then keep the smallest padding and the
        // largest line spacing.
        ascent = std::max(ascent, layerAscent);
        height = std::max(height, layerHeight);
        if (first) {
            ascentPadding = layerPadding;
            lineSpacingOffset = layerLineSpacing;
            first = false;
        } else {
            ascentPadding = std::min(ascentPadding, layerPadding);
            lineSpacingOffset = std::max(lineSpacingOffset, layerLineSpacing);
        }
        activeLayers_.push_back(std::move(activeLayer));
    }
}

void ImageFont::EnsureActiveLayers() {
    // Setters only clear the flag, so several changes in a row cost one rebuild, done on the next
    // use.
    if (!activeLayersValid_)
        BuildActiveLayers();
}

int ImageFont::Ascent() {
    // Each metric getter rebuilds first so the base Font fields reflect the current size, scale
    // and tags.
    EnsureActiveLayers();
    return Font::Ascent();
}

int ImageFont::AscentPadding() {
    EnsureActiveLayers();
    return Font::AscentPadding();
}

int ImageFont::Descent() {
    EnsureActiveLayers();
    return Font::Descent();
}

int ImageFont::Height() {
    EnsureActiveLayers();
    return Font::Height();
}

int ImageFont::LineSpacingOffset() {
    EnsureActiveLayers();
    return Font::LineSpacingOffset();
}

int ImageFont::LineSpacing() {
    EnsureActiveLayers();
    return Font::LineSpacing();
}

int ImageFont::GlyphWidth(char k) {
    return GlyphWidthAfter(k, 0);
}

// A previous character of 0 means no kerning. Both characters go through charMap. Each layer gives
// its scaled advance plus the scaled sum of the previous glyph's kerning toward this one and the
// layer spacing; the widest layer wins, or 0 with no active layers. Example: advance 5, kerning -1
// and spacing 1 at f 2 give 10 + 0 = 10.
int ImageFont::GlyphWidthAfter(char k, char previous) {
    EnsureActiveLayers();
    const unsigned char mapped = data_->charMap[static_cast<unsigned char>(k)];
    const bool hasPrevious = previous != 0;
    const unsigned char mappedPrevious = data_->charMap[static_cast<unsigned char>(previous)];
    int widest = 0;
    bool first = true;
    for (const auto& active : activeLayers_) {
        const GlyphLayer& layer = *active->layer;
        const double f = active->factor;
        int64_t sum = Scaled(f, layer.glyphs[mapped].advance);
        if (hasPrevious)
            sum += Scaled(f, int64_t(layer.glyphs[mappedPrevious].kerning[mapped]) + layer.spacing);
        const int width = ClampInt(sum);
        widest = first ? width : std::max(widest, width);
        first = false;
    }
    return widest;
}

int ImageFont::TextWidth(const std::string& text) {
    // A 64-bit sum of the per-character widths, each kerned against the character before it,
    // clamped once at the end.
    int64_t width = 0;
    char previous = 0;
    for (char c : text) {
        width += GlyphWidthAfter(c, previous);
        previous = c;
    }
    return ClampInt(width);
}

void ImageFont::RenderText(Graphics& graphics, int x, int y, const std::string& text,
                           const Color& color, const Rect& clip) {
    RenderTextDetailed(graphics, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::RenderTextDetailed(Graphics& graphics, int x, int y, const std::string& text,
                                   const Color& color, const Rect& clip,
                                   std::vector<Rect>* glyphRectsOut, int* widthOut) {
    (void)clip; // the context's own clip applies to every glyph
    EnsureActiveLayers();

    // The pool is process-wide, so the lock covers both queuing and drawing, and concurrent
    // renders run one after another.
    std::lock_guard<std::mutex> lock(RenderMutex());
    GlyphDrawPool& pool = DrawPool();
    pool.used = 0;
    std::fill(std::begin(pool.head), std::end(pool.head), -1);

    const Color savedColor = graphics.CurrentColor();
    const bool savedTint = graphics.TintImages();
    // With tinting on, the colour set for each entry colours its glyph. Both the tint flag and the
    // colour are restored at the end.
    graphics.SetTintImages(true);

    int penX = x;
    bool poolFull = false;
    // The pool holds 4096 entries, one per character per active layer. When it fills, rendering
    // stops and the pen is not advanced past the partly queued character.
    for (size_t i = 0; i < text.size() && !poolFull; ++i) {
        const unsigned char k = data_->charMap[static_cast<unsigned char>(text[i])];
        const bool hasNext = i + 1 < text.size();
        const unsigned char n =
            hasNext ? data_->charMap[static_cast<unsigned char>(text[i + 1])] : 0;
        int nextPen = penX;
        bool firstLayer = true;
        for (const auto& active : activeLayers_) {
            if (pool.used >= kPoolSize) {
                poolFull = true;
                break;
            }
            const GlyphLayer& layer = *active->layer;
            const GlyphData& glyph = layer.glyphs[k];
            const double f = active->factor;
            const int glyphX =
                ClampInt(int64_t(penX) + Scaled(f, int64_t(glyph.offsetX) + layer.offsetX));
            const int glyphY = ClampInt(
                int64_t(y) - Scaled(f, int64_t(layer.ascent) - glyph.offsetY - layer.offsetY));
            const int advance = Scaled(f, glyph.advance);
            // Kerning comes from this glyph's table for the following character and only applies
            // when one follows; over a whole string this adds up to the same total as TextWidth.
            const int kerning = hasNext ? Scaled(f, int64_t(glyph.kerning[n]) + layer.spacing) : 0;

            GlyphDrawEntry& entry = pool.entries[pool.used];
            entry.image = active->image;
            entry.source = active->glyphRects[k];
            entry.x = glyphX;
            entry.y = glyphY;
            // The layer multiplier scales each requested channel and the layer's additive colour
            // is added, capped at 255. Example: multiplier 128 on a channel of 255 with nothing
            // added gives 128.
            entry.color = Color(
                std::min(255, layer.colorMult.red * Channel(color.red) / 255 + layer.colorAdd.red),
                std::min(255,
                         layer.colorMult.green * Channel(color.green) / 255 + layer.colorAdd.green),
                std::min(255,
                         layer.colorMult.blue * Channel(color.blue) / 255 + layer.colorAdd.blue),
                std::min(255, layer.colorMult.alpha * Channel(color.alpha) / 255 +
                                  layer.colorAdd.alpha));
            entry.drawMode = layer.drawMode;
            entry.next = -1;
            // Orders from -128 to 127 keep their relative position, and lower buckets draw first.
            // Appending at the tail keeps each bucket in text order, then layer order.
            const int bucket = int(std::clamp<int64_t>(int64_t(glyph.order) + layer.baseOrder + 128,
                                                       0, kBucketCount - 1));
            if (pool.head[bucket] < 0)
                pool.head[bucket] = pool.used;
            else
                pool.entries[pool.tail[bucket]].next = pool.used;
            pool.tail[bucket] = pool.used;
            ++pool.used;

            if (glyphRectsOut)
                glyphRectsOut->push_back(
                    Rect(glyphX, glyphY, entry.source.width, entry.source.height));
            const int candidate = ClampInt(int64_t(penX) + advance + kerning);
            // The pen moves by the furthest-reaching layer.
            nextPen = firstLayer ? candidate : std::max(nextPen, candidate);
            firstLayer = false;
        }
        if (!poolFull)
            penX = nextPen;
    }
    if (widthOut)
        *widthOut = ClampInt(int64_t(penX) - x);

    for (int bucket = 0; bucket < kBucketCount; ++bucket) {
        for (int e = pool.head[bucket]; e >= 0; e = pool.entries[e].next) {
            const GlyphDrawEntry& entry = pool.entries[e];
            // Entries with no image or an empty rectangle, such as missing glyphs, queue normally
            // but draw nothing.
            if (!entry.image || entry.source.width <= 0 || entry.source.height <= 0)
                continue;
            const int savedMode = graphics.BlendMode();
            // A draw mode of -1 keeps the context's mode. The mode is restored after each glyph,
            // so one layer's mode never leaks into the next.
            if (entry.drawMode != -1)
                graphics.SetBlendMode(entry.drawMode);
            graphics.SetCurrentColor(entry.color);
            graphics.PutImageRegion(entry.image, entry.x, entry.y, entry.source);
            graphics.SetBlendMode(savedMode);
        }
    }

    graphics.SetTintImages(savedTint);
    graphics.SetCurrentColor(savedColor);
}

void ImageFont::ChangePointSize(int pointSize) {
    pointSize_ = pointSize;
    activeLayersValid_ = false;
}

int ImageFont::CurrentPointSize() {
    return pointSize_;
}

void ImageFont::ChangeScale(double scale) {
    scale_ = scale;
    activeLayersValid_ = false;
}

int ImageFont::DescriptorPointSize() {
    return data_->defaultPointSize;
}

bool ImageFont::EnableTag(const std::string& tag) {
    const std::string upper = UpperCase(tag);
    // Compare the stored (upper-cased) form so that enabling "bold" twice
    // does not store it twice.
    if (TagEnabled(tag) || std::find(tags_.begin(), tags_.end(), upper) != tags_.end())
        return false;
    tags_.push_back(upper);
    activeLayersValid_ = false;
    return true;
}

bool ImageFont::DisableTag(const std::string& tag) {
    const std::string upper = UpperCase(tag);
    auto it = std::remove(tags_.begin(), tags_.end(), upper);
    if (it == tags_.end())
        return false;
    tags_.erase(it, tags_.end());
    activeLayersValid_ = false;
    return true;
}

bool ImageFont::TagEnabled(const std::string& tag) {
    return std::find(tags_.begin(), tags_.end(), tag) != tags_.end();
}

std::string ImageFont::DefinedValueText(const std::string& name) {
    DataElement* element = data_->LookUpDefinition(name);
    if (!element || element->isList)
        return {};
    return DescParser::Unquote(static_cast<SingleDataElement*>(element)->value);
}

} // namespace Tovo
