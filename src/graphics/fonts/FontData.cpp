/*
 * Turns a font descriptor into font data: FontData extends DescParser, and its ExecuteCommand
 * override runs the font commands, which set the character map and default point size, add
 * definitions, create GlyphLayer objects in layers and layerMap, and fill each layer's image,
 * metrics, colours, tags and per-glyph data. Images come from the process-wide FontServices
 * acquireImage callback and are cached per font by upper-cased path. Error messages go both to the
 * parser's first-error record and to the reportError callback. FontData is freed through Release
 * when its count reaches zero, and a copied ActiveFontLayer keeps its own copy of any scaled
 * image.
 */
#include "graphics/fonts/FontData.h"

#include "graphics/MemoryImage.h"
#include "graphics/fonts/FontFiles.h"
#include "platform/Cp1251.h"
#include "resources/ImageLoader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iostream>
#include <mutex>

namespace Tovo {

namespace {

std::string UpperCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Loads the file and copies its pixels into a new MemoryImage that records the path; isNew becomes
// true only on success, and a file that fails to load or has no pixels yields an empty handle.
SharedImageHandle DefaultAcquireImage(const std::string& path, bool& isNew) {
    isNew = false;
    ImagePtr loaded = LoadImageFile(path, true);
    if (!loaded || loaded->width <= 0 || loaded->height <= 0)
        return {};
    auto* image = new MemoryImage();
    image->ReplacePixels(loaded->Bits(), loaded->width, loaded->height, true);
    image->filePath = path;
    isNew = true;
    return SharedImageHandle(image, true);
}

// Default error sink: writes the message to standard error.
void DefaultReportError(const std::string& message) {
    std::cerr << TerminalText(message) << std::endl;
}

// Function-local statics are created on first use, so the services exist before any font loads and
// the defaults apply until SetFontServices is called.
std::mutex& ServicesMutex() {
    static std::mutex mutex;
    return mutex;
}

FontServices& ServicesStorage() {
    static FontServices services{DefaultAcquireImage, DefaultReportError};
    return services;
}

} // namespace

// An empty callback falls back to the default, so after this call both callbacks are set.
void SetFontServices(FontServices services) {
    std::lock_guard<std::mutex> lock(ServicesMutex());
    FontServices& current = ServicesStorage();
    current.acquireImage =
        services.acquireImage ? std::move(services.acquireImage) : DefaultAcquireImage;
    current.reportError =
        services.reportError ? std::move(services.reportError) : DefaultReportError;
}

const FontServices& GetFontServices() {
    return ServicesStorage();
}

// Every byte starts mapped to itself; SetCharMap overrides single entries.
FontData::FontData() {
    for (int i = 0; i < 256; ++i)
        charMap[i] = static_cast<unsigned char>(i);
}

FontData::~FontData() {
    // Layers hold handles to the adopted images; let go of them first.
    layerMap.clear();
    layers.clear();
    // imageCache_ holds the same handles, so it is cleared as well before the owned images go with
    // the members after this body.
    imageCache_.clear();
}

// Deletes the object when the count reaches zero, so it must have been created with new and must
// not be used after the last Release.
void FontData::Release() {
    if (--refCount == 0)
        delete this;
}

void FontData::AdoptImage(std::unique_ptr<Image> image) {
    ownedImages_.push_back(std::move(image));
}

// layerMap keys are upper-cased, so layer names ignore case.
GlyphLayer* FontData::FindLayer(const std::string& name) {
    auto it = layerMap.find(UpperCase(name));
    return it == layerMap.end() ? nullptr : it->second;
}

// The path and error prefix are set before parsing because image paths and every error message
// built during the load use them. A file that cannot be read sets the error without going through
// ReportError below, so reportError is not called for it.
bool FontData::Load(const std::string& path) {
    descriptorPath = path;
    errorPrefix = "Font Descriptor Error in " + path + "\r\n";
    loaded = LoadDescriptorFile(path);
    return loaded;
}

bool FontData::LoadFromText(const std::string& text, const std::string& path) {
    descriptorPath = path;
    errorPrefix = "Font Descriptor Error in " + path + "\r\n";
    loaded = LoadDescriptorText(text);
    return loaded;
}

bool FontData::ReportError(const std::string& message) {
    const std::string text = errorPrefix + message + " on Line " + std::to_string(commandLine_) +
                             ":\r\n\r\n" + currentCommand_;
    DescParser::ReportError(text);
    const FontServices& services = GetFontServices();
    if (services.reportError)
        services.reportError(text);
    return false;
}

// DoCommand resets dereferenceFailed before each command, so only this command's failed lookups
// suppress the report.
bool FontData::ParamError(const std::string& message) {
    // A name that could not be resolved has been reported already.
    if (dereferenceFailed)
        return false;
    return ReportError(message);
}

// parameters excludes the command name: SetDefaultPointSize 12 has one.
bool FontData::CheckCount(const ListDataElement& list, size_t parameters) {
    if (list.values.size() != parameters + 1)
        return ReportError("Invalid Number of Parameters");
    return true;
}

// The element must be the single name of an existing layer; either failure is reported and returns
// null.
GlyphLayer* FontData::LayerParam(const DataElement& element) {
    if (element.isList) {
        ReportError("Invalid Paramater Type");
        return nullptr;
    }
    GlyphLayer* layer = FindLayer(static_cast<const SingleDataElement&>(element).value);
    if (!layer)
        ReportError("Undefined Layer");
    return layer;
}

// Command names are compared upper-cased, so they ignore case; each handler checks its parameter
// count first and then the parameter kinds.
bool FontData::ExecuteCommand(ListDataElement& list) {
    const std::string command = UpperCase(static_cast<SingleDataElement&>(*list.values[0]).value);
    const auto& v = list.values;
    const char* const badType = "Invalid Paramater Type";
    const char* const mismatch = "List Size Mismatch";

    if (command == "DEFINE")
        return DescParser::ExecuteCommand(list);

    // Defines a name as a list of rectangles placed side by side: each gets the given rectangle's
    // y and height, the next width from the list, and an x advanced by the widths before it. For
    // rect (10 20 0 8) and widths (3 5) it stores ((10 20 3 8) (13 20 5 8)); the rectangle's own
    // width is unused. The result can feed LayerSetImageMap.
    if (command == "CREATEHORZSPANRECTLIST") {
        if (!CheckCount(list, 3))
            return false;
        if (v[1]->isList || IsLiteral(static_cast<SingleDataElement&>(*v[1]).value))
            return ReportError(badType);
        int32_t rect[4];
        std::vector<int32_t> widths;
        if (!GetRect(*v[2], rect) || !GetIntegerList(*v[3], widths))
            return ParamError(badType);
        auto rects = std::make_unique<ListDataElement>();
        // x is summed in 64 bits so a long width list cannot overflow the running sum.
        int64_t x = rect[0];
        for (int32_t w : widths) {
            auto r = std::make_unique<ListDataElement>();
            for (int64_t value : {x, int64_t(rect[1]), int64_t(w), int64_t(rect[3])})
                r->values.push_back(
                    std::make_unique<SingleDataElement>(std::to_string(int32_t(value))));
            rects->values.push_back(std::move(r));
            x += w;
        }
        // Stored upper-cased like Define, replacing any definition of that name.
        definitions_[UpperCase(static_cast<SingleDataElement&>(*v[1]).value)] = std::move(rects);
        return true;
    }

    if (command == "SETDEFAULTPOINTSIZE") {
        if (!CheckCount(list, 1))
            return false;
        int32_t size;
        if (!GetInteger(*v[1], size))
            return ParamError(badType);
        defaultPointSize = size;
        return true;
    }

    // from[i] maps to to[i]; a byte listed twice takes its last mapping, and unlisted bytes keep
    // theirs.
    if (command == "SETCHARMAP") {
        if (!CheckCount(list, 2))
            return false;
        std::vector<unsigned char> from, to;
        if (!GetCharList(*v[1], from) || !GetCharList(*v[2], to))
            return ParamError(badType);
        if (from.size() != to.size())
            return ReportError(mismatch);
        for (size_t i = 0; i < from.size(); ++i)
            charMap[from[i]] = to[i];
        return true;
    }

    if (command == "CREATELAYER" || command == "CREATELAYERFROM") {
        const bool copy = command == "CREATELAYERFROM";
        if (!CheckCount(list, copy ? 2 : 1))
            return false;
        if (v[1]->isList)
            return ReportError(badType);
        std::unique_ptr<GlyphLayer> layer;
        if (copy) {
            // The source must already exist; the new layer is copy-constructed from it, not linked
            // to it.
            GlyphLayer* source = LayerParam(*v[2]);
            if (!source)
                return false;
            layer = std::make_unique<GlyphLayer>(*source);
        } else {
            layer = std::make_unique<GlyphLayer>(this);
        }
        const std::string name = UpperCase(static_cast<SingleDataElement&>(*v[1]).value);
        GlyphLayer* raw = layer.get();
        layers.push_back(std::move(layer));
        if (layerMap.count(name)) {
            // The layer stays in the list without a name; reading continues.
            ReportError("Layer Already Exists");
            return true;
        }
        layerMap[name] = raw;
        return true;
    }

    // Every other command works on a layer named by its first parameter.
    static const std::map<std::string, size_t> layerCommands = {
        {"LAYERREQUIRETAGS", 2},  {"LAYEREXCLUDETAGS", 2},      {"LAYERPOINTRANGE", 3},
        {"LAYERSETPOINTSIZE", 2}, {"LAYERSETHEIGHT", 2},        {"LAYERSETIMAGE", 2},
        {"LAYERSETDRAWMODE", 2},  {"LAYERSETCOLORMULT", 2},     {"LAYERSETCOLORADD", 2},
        {"LAYERSETASCENT", 2},    {"LAYERSETASCENTPADDING", 2}, {"LAYERSETLINESPACINGOFFSET", 2},
        {"LAYERSETOFFSET", 2},    {"LAYERSETCHARWIDTHS", 3},    {"LAYERSETSPACING", 2},
        {"LAYERSETIMAGEMAP", 3},  {"LAYERSETCHAROFFSETS", 3},   {"LAYERSETKERNINGPAIRS", 3},
        {"LAYERSETBASEORDER", 2}, {"LAYERSETCHARORDERS", 3},
    };
    // Each count includes the layer name, e.g. LayerSetCharWidths layer chars widths has 3; names
    // not in the table are unknown commands.
    auto found = layerCommands.find(command);
    if (found == layerCommands.end())
        return ReportError("Unknown Command");
    if (!CheckCount(list, found->second))
        return false;
    // The layer is looked up only after the count check, so v[1] exists.
    GlyphLayer* layer = LayerParam(*v[1]);
    if (!layer)
        return false;

    // Tags are upper-cased and appended, so repeated commands add to the list rather than replace
    // it.
    if (command == "LAYERREQUIRETAGS" || command == "LAYEREXCLUDETAGS") {
        std::vector<std::string> tags;
        if (!GetTextList(*v[2], tags))
            return ParamError(badType);
        auto& target = command == "LAYERREQUIRETAGS" ? layer->requiredTags : layer->excludedTags;
        for (auto& tag : tags)
            target.push_back(UpperCase(tag));
        return true;
    }

    // Both bounds are stored as given.
    if (command == "LAYERPOINTRANGE") {
        int32_t low, high;
        if (!GetInteger(*v[2], low) || !GetInteger(*v[3], high))
            return ParamError(badType);
        layer->minPointSize = low;
        layer->maxPointSize = high;
        return true;
    }

    // Commands setting one integer of the layer.
    static const std::map<std::string, int32_t GlyphLayer::*> integerFields = {
        {"LAYERSETPOINTSIZE", &GlyphLayer::pointSize},
        {"LAYERSETHEIGHT", &GlyphLayer::height},
        {"LAYERSETASCENT", &GlyphLayer::ascent},
        {"LAYERSETASCENTPADDING", &GlyphLayer::ascentPadding},
        {"LAYERSETLINESPACINGOFFSET", &GlyphLayer::lineSpacingOffset},
        {"LAYERSETSPACING", &GlyphLayer::spacing},
        {"LAYERSETBASEORDER", &GlyphLayer::baseOrder},
    };
    // Each entry is a pointer to an int32_t member of GlyphLayer, so one branch writes whichever
    // field the command names; any integer is accepted.
    if (auto field = integerFields.find(command); field != integerFields.end()) {
        int32_t value;
        if (!GetInteger(*v[2], value))
            return ParamError(badType);
        layer->*(field->second) = value;
        return true;
    }

    if (command == "LAYERSETDRAWMODE") {
        int32_t mode;
        if (!GetInteger(*v[2], mode))
            return ParamError(badType);
        // Only BlendNormal (0) and BlendAdditive (1) are accepted.
        if (mode != BlendNormal && mode != BlendAdditive)
            return ReportError(badType);
        layer->drawMode = mode;
        return true;
    }

    if (command == "LAYERSETCOLORMULT" || command == "LAYERSETCOLORADD") {
        uint32_t argb;
        if (!GetColor(*v[2], argb))
            return ParamError(badType);
        // Unpacks 0xAARRGGBB; GetColor has already made a zero alpha opaque, so 0xFF0000 gives red
        // 255 with alpha 255.
        const Color color(int32_t((argb >> 16) & 0xFF), int32_t((argb >> 8) & 0xFF),
                          int32_t(argb & 0xFF), int32_t(argb >> 24));
        (command == "LAYERSETCOLORMULT" ? layer->colorMult : layer->colorAdd) = color;
        return true;
    }

    if (command == "LAYERSETIMAGE") {
        std::string file;
        if (!GetText(*v[2], file))
            return ParamError(badType);
        // The file name is taken relative to the descriptor's folder.
        const std::string path = JoinFontPath(FontFileFolder(descriptorPath), file);
        // Layers naming the same file share one image.
        const std::string key = UpperCase(path);
        // A cache hit shares the handle: no new load and no second TryPalette.
        if (auto cached = imageCache_.find(key); cached != imageCache_.end()) {
            layer->image = cached->second;
            return true;
        }
        bool isNew = false;
        const FontServices& services = GetFontServices();
        SharedImageHandle handle =
            services.acquireImage ? services.acquireImage(path, isNew) : SharedImageHandle();
        // An empty handle, from the callback or from a missing callback, is reported as a load
        // failure.
        if (!handle)
            return ReportError("Failed to Load Image");
        if (handle.ownsUnshared) {
            // An image of this font alone: the data keeps it, so that layers
            // and copies of layers can all refer to it.
            handle.ownsUnshared = false;
            AdoptImage(std::unique_ptr<Image>(handle.unsharedImage));
        }
        // TryPalette is tried only on an image this load created; one handed back with isNew false
        // is left as it is.
        if (isNew) {
            if (auto* memory = dynamic_cast<MemoryImage*>(handle.GetImage()))
                memory->TryPalette();
        }
        imageCache_[key] = handle;
        layer->image = std::move(handle);
        return true;
    }

    if (command == "LAYERSETOFFSET") {
        std::vector<int32_t> pair;
        if (!GetIntegerList(*v[2], pair) || pair.size() != 2)
            return ParamError(badType);
        layer->offsetX = pair[0];
        layer->offsetY = pair[1];
        return true;
    }

    if (command == "LAYERSETCHARWIDTHS" || command == "LAYERSETCHARORDERS") {
        std::vector<unsigned char> chars;
        std::vector<int32_t> values;
        if (!GetCharList(*v[2], chars) || !GetIntegerList(*v[3], values))
            return ParamError(badType);
        if (chars.size() != values.size())
            return ReportError(mismatch);
        const bool widths = command == "LAYERSETCHARWIDTHS";
        for (size_t i = 0; i < chars.size(); ++i)
            (widths ? layer->glyphs[chars[i]].advance : layer->glyphs[chars[i]].order) = values[i];
        return true;
    }

    if (command == "LAYERSETIMAGEMAP") {
        std::vector<unsigned char> chars;
        std::vector<std::vector<int32_t>> rects;
        if (!GetCharList(*v[2], chars) || !GetRectList(*v[3], rects))
            return ParamError(badType);
        if (chars.size() != rects.size())
            return ReportError(mismatch);
        // LayerSetImage must run first, since rectangles are checked against the image size.
        Image* image = layer->GetImage();
        if (!image)
            return ReportError("Layer image not set");
        bool ok = true;
        for (size_t i = 0; i < chars.size(); ++i) {
            const auto& r = rects[i];
            // Edges are summed in 64 bits so a large x plus width cannot wrap past the check.
            const int64_t right = int64_t(r[0]) + r[2];
            const int64_t bottom = int64_t(r[1]) + r[3];
            if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || right > image->width ||
                bottom > image->height) {
                // The loop stops at the first bad rectangle; glyphs before it keep their new
                // rectangles, and the height below is still recomputed.
                ok = ReportError("Image rectangle out of bounds");
                break;
            }
            GlyphData& glyph = layer->glyphs[chars[i]];
            glyph.x = r[0];
            glyph.y = r[1];
            glyph.width = r[2];
            glyph.height = r[3];
        }
        // computedHeight is the largest height plus offsetY over all glyphs, never below 0 and
        // clamped to int32; a glyph 12 high with offsetY -2 gives 10. It is computed only here, so
        // LayerSetCharOffsets must come before LayerSetImageMap for its offsets to count.
        int32_t computed = 0;
        for (const GlyphData& glyph : layer->glyphs)
            computed = int32_t(std::clamp<int64_t>(
                std::max<int64_t>(computed, int64_t(glyph.height) + glyph.offsetY), INT32_MIN,
                INT32_MAX));
        layer->computedHeight = computed;
        return ok;
    }

    if (command == "LAYERSETCHAROFFSETS") {
        std::vector<unsigned char> chars;
        std::vector<std::pair<int32_t, int32_t>> offsets;
        if (!GetCharList(*v[2], chars) || !GetPairList(*v[3], offsets))
            return ParamError(badType);
        if (chars.size() != offsets.size())
            return ReportError(mismatch);
        for (size_t i = 0; i < chars.size(); ++i) {
            layer->glyphs[chars[i]].offsetX = offsets[i].first;
            layer->glyphs[chars[i]].offsetY = offsets[i].second;
        }
        return true;
    }

    // Each text must be exactly two characters, first then second; the amount is stored in eight
    // bits under glyphs[first].kerning[second], so ('AV') (-2) sets A followed by V to -2.
    if (command == "LAYERSETKERNINGPAIRS") {
        std::vector<std::string> pairs;
        std::vector<int32_t> amounts;
        if (!GetTextList(*v[2], pairs) || !GetIntegerList(*v[3], amounts))
            return ParamError(badType);
        // Every pair text is checked before the counts are compared.
        for (const auto& pair : pairs)
            if (pair.size() != 2)
                return ReportError(badType);
        if (pairs.size() != amounts.size())
            return ReportError(mismatch);
        for (size_t i = 0; i < pairs.size(); ++i) {
            const auto first = static_cast<unsigned char>(pairs[i][0]);
            const auto second = static_cast<unsigned char>(pairs[i][1]);
            layer->glyphs[first].kerning[second] = static_cast<int8_t>(amounts[i]);
        }
        return true;
    }

    // Reached only by a name listed in layerCommands without a branch above.
    return ReportError("Unknown Command");
}

// Copies the layer, image pointer, factor and glyph rectangles. When the source owns a scaled
// image, the copy gets its own copy and points image at it, so it never refers to pixels that die
// with the source; otherwise both point at the same image.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : layer(other.layer), image(other.image), factor(other.factor) {
    std::copy(std::begin(other.glyphRects), std::end(other.glyphRects), std::begin(glyphRects));
    if (other.scaledImage) {
        scaledImage = std::make_unique<MemoryImage>(*other.scaledImage);
        image = scaledImage.get();
    }
}

ActiveFontLayer::~ActiveFontLayer() = default;

} // namespace Tovo
