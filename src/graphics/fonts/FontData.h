#pragma once

#include "graphics/SharedImage.h"
#include "graphics/Types.h"
#include "graphics/fonts/DescParser.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tovo {

class FontData;
class MemoryImage;

// How fonts reach the application: shared images by file name and the
// user-visible error report. Set once at start-up; the defaults load images
// straight from the pack layer and write errors to the standard error stream.
struct FontServices {
    // The shared image of a file, loading it when new (isNew then true). An
    // empty handle when it cannot be loaded.
    std::function<SharedImageHandle(const std::string& path, bool& isNew)> acquireImage;
    std::function<void(const std::string& message)> reportError;
};
void SetFontServices(FontServices services);
const FontServices& GetFontServices();

// One glyph of a layer.
struct GlyphData {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int8_t kerning[256] = {}; // extra advance when the indexed character follows
    int32_t advance = 0;
    int32_t order = 0;
};

class GlyphLayer {
public:
    explicit GlyphLayer(FontData* owner) : fontData(owner) {}
    GlyphLayer(const GlyphLayer&) = default;
    GlyphLayer& operator=(const GlyphLayer&) = default;

    Image* GetImage() const { return image.GetImage(); }

    FontData* fontData;
    std::vector<std::string> requiredTags;
    std::vector<std::string> excludedTags;
    GlyphData glyphs[256];
    Color colorMult = Color::White;
    Color colorAdd = Color(0, 0, 0, 0);
    SharedImageHandle image;
    int32_t drawMode = -1;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t spacing = 0;
    int32_t minPointSize = -1;
    int32_t maxPointSize = -1;
    int32_t pointSize = 0;
    int32_t ascent = 0;
    int32_t ascentPadding = 0;
    int32_t height = 0;
    int32_t computedHeight = 0;
    int32_t lineSpacingOffset = 0;
    int32_t baseOrder = 0;
};

// The executed descriptor: layers, character map and default point size.
// Shared by reference count between an ImageFont and its copies.
class FontData : public DescParser {
public:
    FontData();
    ~FontData() override;

    bool ReportError(const std::string& message) override;
    bool ExecuteCommand(ListDataElement& list) override;

    // Reads and runs a descriptor file; sets `loaded` on success.
    bool Load(const std::string& descriptorPath);
    // Runs descriptor text as if read from `descriptorPath` (images are
    // looked up relative to its folder).
    bool LoadFromText(const std::string& text, const std::string& descriptorPath);

    void AddRef() { ++refCount; }
    // Drops one reference; deletes the data at zero.
    void Release();

    GlyphLayer* FindLayer(const std::string& name);
    // First error text reported (empty if none).
    const std::string& FirstError() const { return ErrorText(); }

    // Keeps an image alive for as long as the data (for images not shared
    // through the application's registry).
    void AdoptImage(std::unique_ptr<Image> image);

    bool loaded = false;
    std::atomic<int> refCount{1};
    int32_t defaultPointSize = 0;
    unsigned char charMap[256];
    std::vector<std::unique_ptr<GlyphLayer>> layers;
    std::map<std::string, GlyphLayer*> layerMap;
    std::string descriptorPath;
    std::string errorPrefix;

private:
    bool ParamError(const std::string& message);
    GlyphLayer* LayerParam(const DataElement& element);
    bool CheckCount(const ListDataElement& list, size_t parameters);

    std::vector<std::unique_ptr<Image>> ownedImages_;
    std::map<std::string, SharedImageHandle> imageCache_; // upper-cased path -> image
};

// A layer as the font currently shows it: the image glyphs are cut from
// (the layer's own, or a scaled strip it owns) and the glyph rectangles.
class ActiveFontLayer {
public:
    ActiveFontLayer() = default;
    ActiveFontLayer(const ActiveFontLayer& other);
    ~ActiveFontLayer();

    GlyphLayer* layer = nullptr;
    Image* image = nullptr;
    std::unique_ptr<MemoryImage> scaledImage;
    Rect glyphRects[256];
    double factor = 1.0;
};

} // namespace Tovo
