/*
 * Turns a resource manifest into records and loads them group by group. ParseManifestWith reads a
 * ResourceManifest root holding Resources groups. Each Image, Sound or Font element becomes a
 * record in its per-type map keyed by id and is appended to its group's list in document order.
 * SetDefaults changes the path and id prefixes used by later elements. Loading walks one group's
 * list through StartLoading and repeated LoadNextInGroup calls, one resource per call, and lookups
 * fetch loaded data by id. Fail keeps only the first error and, while a manifest is read, adds the
 * parser's line and document name.
 */
#include "resources/manager/ResourceManager.h"

#include "app/TovoAppBase.h"
#include "audio/SoundManager.h"
#include "graphics/fonts/FontLoader.h"
#include "resources/ImageLoader.h"
#include "resources/XMLParser.h"

#include <algorithm>
#include <cstdio>

namespace Tovo {

namespace {

// Case folding covers only ASCII, and both strings must end together: "Loop" matches "loop" but
// "loo" does not.
bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

const std::string* Attribute(const XmlItem& element, const char* name) {
    auto it = element.attributes.find(name);
    return it == element.attributes.end() ? nullptr : &it->second;
}

// Only presence counts, so nopal="0" still switches palettizing off.
bool Has(const XmlItem& element, const char* name) {
    return element.attributes.count(name) > 0;
}

// sscanf leaves the result untouched when no number starts the text, so "abc" returns the fallback
// and "12px" returns 12.
int IntAttribute(const XmlItem& element, const char* name, int fallback) {
    const std::string* value = Attribute(element, name);
    int result = fallback;
    if (value)
        std::sscanf(value->c_str(), "%d", &result);
    return result;
}

// Splits on commas and keeps each part that starts with a number: "1,,x,3" gives {1, 3}, and empty
// text gives an empty list.
std::vector<int32_t> IntList(const std::string& text) {
    std::vector<int32_t> out;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string part =
            text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int value = 0;
        if (std::sscanf(part.c_str(), "%d", &value) == 1)
            out.push_back(value);
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return out;
}

// Only one separator is removed: "gfx//" becomes "gfx/".
std::string WithoutTrailingSeparator(const std::string& text) {
    if (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        return text.substr(0, text.size() - 1);
    return text;
}

// File name of a path without its folder and extension.
std::string BaseName(const std::string& path) {
    // Example: "gfx\\ball.big.png" yields "ball.big", since only the last dot is cut.
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Reports false when no image host exists.
bool DisplayIs3D() {
    ImageHost* host = GetImageHost();
    return host && host->DisplayIs3D();
}

} // namespace

ResourceManager::BaseRes::~BaseRes() = default;

// The handle is cleared before the standalone record it may have been built over is destroyed.
void ResourceManager::ImageRes::Release() {
    image = SharedImageHandle();
    standalone.reset();
}

// soundId is reset even when no sound manager is reachable, so the record reads as unloaded and
// the next load of its group fetches it again.
void ResourceManager::SoundRes::Release() {
    if (soundId >= 0) {
        if (SoundManager* sounds = manager ? manager->GetSoundManager() : nullptr)
            sounds->FreeSample(soundId);
    }
    soundId = -1;
}

ResourceManager::FontRes::~FontRes() = default;

void ResourceManager::FontRes::Release() {
    font.reset();
    image = nullptr;
}

ResourceManager::ResourceManager(TovoAppBase* app) : mApp(app) {}

ResourceManager::~ResourceManager() {
    // Samples belong to the sound manager, which frees them itself; images and
    // fonts are released with their records.
    for (auto& [id, res] : mSounds)
        static_cast<SoundRes*>(res.get())->soundId = -1;
}

SoundManager* ResourceManager::GetSoundManager() const {
    if (mSoundManager)
        return mSoundManager;
    return mApp ? mApp->soundManager.get() : nullptr;
}

// Later calls change nothing once a failure is recorded. It always returns false, so callers can
// return its result.
bool ResourceManager::Fail(const std::string& message) {
    if (mFailed)
        return false;
    mFailed = true;
    mError = message;
    if (mParser) {
        if (mParser->LineNumber() > 0)
            mError += " on Line " + std::to_string(mParser->LineNumber());
        if (!mParser->DocumentName().empty())
            mError += " in File '" + mParser->DocumentName() + "'";
    }
    return false;
}

// Paths starting with "!" are kept verbatim, and all others get mDefaultPath in front. A missing
// id becomes the prefix plus the base name of the path. Example: after SetDefaults path="gfx"
// idprefix="IMAGE_", path="ball.png" gives the path gfx/ball.png and the id IMAGE_ball. When a
// repeated id is allowed, the existing record is updated and returned, and the new one is
// discarded.
ResourceManager::BaseRes* ResourceManager::ParseCommonAttributes(const XmlItem& element,
                                                                 std::unique_ptr<BaseRes> res,
                                                                 ResMap& map) {
    mHadRedefinition = false;
    const std::string* path = Attribute(element, "path");
    if (!path || path->empty()) {
        Fail("No path specified.");
        return nullptr;
    }
    if ((*path)[0] == '!') {
        res->path = *path;
        // fromProgram records are skipped by the loader, and when allowMissingProgramResources is
        // set they may be looked up empty.
        res->fromProgram = *path == "!program";
    } else {
        res->path = mDefaultPath + *path;
    }
    if (const std::string* id = Attribute(element, "id"))
        res->id = mIdPrefix + *id;
    else
        res->id = mIdPrefix + BaseName(res->path);
    res->group = mCurrentGroup;
    res->attributes = element.attributes;
    res->manager = this;

    auto it = map.find(res->id);
    if (it != map.end()) {
        if (!allowRedefinition) {
            Fail("Resource already defined.");
            return nullptr;
        }
        // The existing record takes the new path and attributes and stays in
        // the group that defined it first.
        mHadRedefinition = true;
        BaseRes* existing = it->second.get();
        existing->path = res->path;
        existing->fromProgram = res->fromProgram;
        existing->attributes = res->attributes;
        return existing;
    }
    BaseRes* stored = res.get();
    map[stored->id] = std::move(res);
    // The group list holds raw pointers to records owned by the map and fixes the load order.
    mGroups[mCurrentGroup].push_back(stored);
    return stored;
}

// The parser already rejects an end tag whose name differs from the open element, so only the kind
// is checked. A self-closing element passes through the end item the parser synthesises, while
// text or a child element fails.
bool ResourceManager::ExpectEndOfElement(const std::string&) {
    XmlItem item;
    if (!mParser->ReadItem(item)) {
        if (mParser->Failed())
            return Fail(mParser->ErrorText());
        return Fail("Unexpected End of File");
    }
    if (item.kind != ItemEnd)
        return Fail("Unexpected element found.");
    return true;
}

bool ResourceManager::ParseImage(const XmlItem& element) {
    auto* res = static_cast<ImageRes*>(
        ParseCommonAttributes(element, std::make_unique<ImageRes>(), mImages));
    if (!res)
        return false;

    res->palettize = !Has(element, "nopal");
    res->findAlpha = !Has(element, "noalpha");
    res->a4r4g4b4 = Has(element, "a4r4g4b4");
    res->a8r8g8b8 = Has(element, "a8r8g8b8");
    res->minsubdivide = Has(element, "minsubdivide");
    res->ddsurface = Has(element, "ddsurface");
    res->purgePixels = Has(element, "nobits");
    res->purgePixels3D = Has(element, "nobits3d");
    res->purgePixels2D = Has(element, "nobits2d");

    const std::string* alphaImage = Attribute(element, "alphaimage");
    res->alphaImage = alphaImage ? mDefaultPath + *alphaImage : std::string();
    const std::string* alphaGrid = Attribute(element, "alphagrid");
    res->alphaGridImage = alphaGrid ? mDefaultPath + *alphaGrid : std::string();
    const std::string* variant = Attribute(element, "variant");
    res->variant = variant ? *variant : std::string();

    res->alphaColor = 0xFFFFFF;
    // The hex color is masked to 24 bits, and unparsable text keeps white; "FF00FF" sets 0xFF00FF.
    if (const std::string* color = Attribute(element, "alphacolor")) {
        unsigned int value = 0xFFFFFF;
        if (std::sscanf(color->c_str(), "%x", &value) == 1)
            res->alphaColor = value & 0xFFFFFF;
    }

    // A grid needs at least one cell each way; smaller counts would divide by zero.
    res->rows = std::max(1, IntAttribute(element, "rows", 1));
    res->columns = std::max(1, IntAttribute(element, "cols", 1));

    ImageAnimation animation;
    if (const std::string* anim = Attribute(element, "anim")) {
        if (EqualsNoCase(*anim, "none"))
            animation.kind = ImageAnimation::None;
        else if (EqualsNoCase(*anim, "once"))
            animation.kind = ImageAnimation::Once;
        else if (EqualsNoCase(*anim, "loop"))
            animation.kind = ImageAnimation::Loop;
        else if (EqualsNoCase(*anim, "pingpong"))
            animation.kind = ImageAnimation::PingPong;
        else
            return Fail("Invalid animation type.");
    }
    animation.frameDelay = IntAttribute(element, "framedelay", animation.frameDelay);
    const int beginDelay = IntAttribute(element, "begindelay", 0);
    const int endDelay = IntAttribute(element, "enddelay", 0);
    if (const std::string* list = Attribute(element, "perframedelay"))
        animation.perFrameDelay = IntList(*list);
    if (const std::string* list = Attribute(element, "framemap"))
        animation.frameMap = IntList(*list);
    if (animation.kind != ImageAnimation::None) {
        // A strip of 4 rows and 1 column has 4 frames; a longer frame map counts toward the limit
        // instead.
        animation.frameCount = std::max(res->rows, res->columns);
        const size_t frames = std::max(size_t(animation.frameCount), animation.frameMap.size());
        if (frames > size_t(ImageAnimation::kMaxFrameCount))
            return Fail("Too many animation frames: " + std::to_string(frames));
        animation.Finish(beginDelay, endDelay);
    }
    res->animation = animation;

    return ExpectEndOfElement(element.value);
}

bool ResourceManager::ParseSound(const XmlItem& element) {
    auto* res = static_cast<SoundRes*>(
        ParseCommonAttributes(element, std::make_unique<SoundRes>(), mSounds));
    if (!res)
        return false;
    // -1 means no volume was given; loading applies a level only when it is zero or more, and a
    // pan only when nonzero.
    res->volume = -1.0;
    if (const std::string* volume = Attribute(element, "volume"))
        std::sscanf(volume->c_str(), "%lf", &res->volume);
    res->pan = IntAttribute(element, "pan", 0);
    return ExpectEndOfElement(element.value);
}

bool ResourceManager::ParseFont(const XmlItem& element) {
    auto* res =
        static_cast<FontRes*>(ParseCommonAttributes(element, std::make_unique<FontRes>(), mFonts));
    if (!res)
        return false;
    const std::string* image = Attribute(element, "image");
    res->imagePath.clear();
    // An image path starting with "!" is kept verbatim, like resource paths.
    if (image && !image->empty())
        res->imagePath = (*image)[0] == '!' ? *image : mDefaultPath + *image;
    const std::string* tags = Attribute(element, "tags");
    res->tags = tags ? *tags : std::string();
    res->isSystemFont = IsSystemFontPath(res->path);
    res->pointSize = 0;
    // The point size and the style flags are read only for system fonts.
    if (res->isSystemFont) {
        res->pointSize = IntAttribute(element, "size", 0);
        if (res->pointSize < 1)
            return Fail("SysFont needs point size");
        res->bold = Has(element, "bold");
        res->italic = Has(element, "italic");
        res->shadow = Has(element, "shadow");
        res->underline = Has(element, "underline");
    }
    return ExpectEndOfElement(element.value);
}

bool ResourceManager::ParseDefaults(const XmlItem& element) {
    if (const std::string* path = Attribute(element, "path")) {
        // Example: path="gfx\\" gives the prefix "gfx/".
        std::string trimmed = WithoutTrailingSeparator(*path);
        // An empty path resets the prefix instead of making paths absolute.
        mDefaultPath = trimmed.empty() ? std::string() : trimmed + "/";
    }
    if (const std::string* prefix = Attribute(element, "idprefix"))
        mIdPrefix = WithoutTrailingSeparator(*prefix);
    return true;
}

// Ends only at the closing Resources tag. End tags of the elements themselves, including the one
// synthesised for <SetDefaults .../>, fall through and are ignored, as are instructions and
// visible comments.
bool ResourceManager::ParseGroupBody() {
    XmlItem item;
    for (;;) {
        if (!mParser->ReadItem(item)) {
            if (mParser->Failed())
                return Fail(mParser->ErrorText());
            // The document ended inside the group.
            return Fail("Unexpected End of File");
        }
        if (item.kind == ItemStart) {
            bool ok;
            if (item.value == "Image")
                ok = ParseImage(item);
            else if (item.value == "Sound")
                ok = ParseSound(item);
            else if (item.value == "Font")
                ok = ParseFont(item);
            else if (item.value == "SetDefaults")
                ok = ParseDefaults(item);
            else
                ok = Fail("Invalid Section '" + item.value + "'");
            if (!ok)
                return false;
        } else if (item.kind == ItemText) {
            return Fail("Element Not Expected '" + item.value + "'");
        } else if (item.kind == ItemEnd && item.value == "Resources") {
            return true;
        }
    }
}

bool ResourceManager::ParseManifest(const std::string& fileName) {
    XMLParser parser;
    if (!parser.OpenDocument(fileName))
        return Fail("Resource file not found: " + fileName);
    return ParseManifestWith(parser);
}

bool ResourceManager::ParseManifestBuffer(const void* data, size_t size, const std::string& name) {
    XMLParser parser;
    parser.OpenBuffer(data, size, name);
    return ParseManifestWith(parser);
}

bool ResourceManager::ParseManifestWith(XMLParser& parser) {
    // Defaults stay in force to the end of one manifest, not into the next.
    mDefaultPath.clear();
    mIdPrefix.clear();
    // mParser points at the caller's parser only until this returns, letting Fail add the line and
    // file meanwhile.
    mParser = &parser;
    XmlItem item;
    bool started = false;
    // Items before the first start tag, such as a declaration or text, are skipped.
    while (parser.ReadItem(item)) {
        if (item.kind == ItemStart) {
            started = true;
            break;
        }
    }
    if (parser.Failed())
        Fail(parser.ErrorText());
    else if (!started || item.value != "ResourceManifest")
        Fail("Expecting ResourceManifest tag");

    while (!mFailed && parser.ReadItem(item)) {
        if (item.kind == ItemStart) {
            if (item.value != "Resources") {
                Fail("Invalid Section '" + item.value + "'");
                break;
            }
            const std::string* id = Attribute(item, "id");
            if (!id || id->empty()) {
                Fail("No id specified.");
                break;
            }
            mCurrentGroup = *id;
            // Creates the group even when it lists nothing, so it can be found when loaded; a
            // repeated group id appends to the same list.
            mGroups[mCurrentGroup];
            if (!ParseGroupBody())
                break;
        } else if (item.kind == ItemText) {
            Fail("Element Not Expected '" + item.value + "'");
            break;
        }
    }
    // Catches a parse error that ended the loop through ReadItem returning false; Fail ignores it
    // if a failure is already recorded.
    if (parser.Failed())
        Fail(parser.ErrorText());
    mParser = nullptr;
    return !mFailed;
}

// Only loaded data is released, and the records stay in the maps and group lists, so the group can
// be loaded again. An empty group name means every group.
void ResourceManager::DeleteMapGroup(ResMap& map, const std::string& group) {
    for (auto& [id, res] : map)
        if (group.empty() || res->group == group)
            res->Release();
}

void ResourceManager::DeleteGroup(const std::string& group) {
    DeleteMapGroup(mImages, group);
    DeleteMapGroup(mSounds, group);
    DeleteMapGroup(mFonts, group);
    if (group.empty())
        mLoadedGroups.clear();
    else
        mLoadedGroups.erase(group);
}

void ResourceManager::ResourceLoaded(BaseRes*) {}

// Clears any earlier failure and sets the cursor to the start of the group's list. An unknown
// group has no list, so loading it does nothing and LoadGroup still reports success.
void ResourceManager::StartLoading(const std::string& group) {
    mFailed = false;
    mError.clear();
    mCurrentGroup = group;
    auto it = mGroups.find(group);
    mLoadingList = it == mGroups.end() ? nullptr : &it->second;
    if (mLoadingList)
        mLoadingPos = mLoadingList->begin();
}

// Loads at most one resource per call and returns true after each success, so a caller can show
// progress between calls. Program-supplied and already loaded resources are skipped. False means
// the list is done or a load failed, and mFailed tells which; the cursor has already moved past a
// resource whose load fails.
bool ResourceManager::LoadNextInGroup() {
    if (mFailed || !mLoadingList)
        return false;
    while (mLoadingPos != mLoadingList->end()) {
        BaseRes* res = *mLoadingPos++;
        if (res->fromProgram)
            continue;
        switch (res->type) {
        case ResImage: {
            auto* image = static_cast<ImageRes*>(res);
            if (image->image)
                continue;
            return LoadImageResource(image);
        }
        case ResSound: {
            auto* sound = static_cast<SoundRes*>(res);
            if (sound->soundId >= 0)
                continue;
            return LoadSoundResource(sound);
        }
        case ResFont: {
            auto* font = static_cast<FontRes*>(res);
            if (font->font)
                continue;
            return LoadFontResource(font);
        }
        }
    }
    return false;
}

// The group is marked loaded only when no load failed.
bool ResourceManager::LoadGroup(const std::string& group) {
    StartLoading(group);
    while (LoadNextInGroup()) {
    }
    if (mFailed)
        return false;
    mLoadedGroups.insert(group);
    return true;
}

bool ResourceManager::LoadImageResource(ImageRes* res) {
    bool isNew = true;
    std::unique_ptr<SharedImageRecord> standalone; // outlives the handle
    SharedImageHandle handle;
    // The alpha color applies only while this image is acquired and is set back to white
    // afterwards, even when the load failed.
    SetImageAlphaColor(res->alphaColor);
    if (mApp) {
        // Shared images are found by path and variant. isNew tells whether this is the first
        // acquisition, and the alpha masks below are applied only then.
        handle = mApp->AcquireSharedImage(res->path, res->variant, &isNew);
    } else {
        standalone = std::make_unique<SharedImageRecord>();
        // A "!" path gets an empty image instead of a file. The path is never empty here, because
        // ParseCommonAttributes rejects an empty one.
        if (res->path[0] == '!') {
            standalone->image = std::make_unique<MemoryImage>();
        } else if (ImagePtr loaded = LoadImageFile(res->path, true)) {
            auto image = std::make_unique<MemoryImage>();
            image->ReplacePixels(loaded->Bits(), loaded->width, loaded->height, false);
            image->filePath = res->path;
            standalone->image = std::move(image);
        }
        handle = SharedImageHandle(standalone.get());
    }
    SetImageAlphaColor(0xFFFFFF);

    // Fails both when nothing was loaded and when the image is not a MemoryImage.
    auto* image = dynamic_cast<MemoryImage*>(handle.GetImage());
    if (!image)
        return Fail("Failed to load image: " + res->path);

    if (isNew) {
        if (!res->alphaImage.empty()) {
            ImagePtr alpha = LoadImageFile(res->alphaImage, true);
            if (!alpha)
                return Fail("Failed to load image: " + res->alphaImage);
            if (alpha->width != image->width || alpha->height != image->height)
                return Fail("AlphaImage size mismatch between " + res->path + " and " +
                            res->alphaImage);
            // The low byte of each mask pixel becomes the alpha byte while the color bits stay:
            // mask 0xFF808080 over 0xFF112233 gives 0x80112233.
            uint32_t* pixels = image->Pixels();
            const uint32_t* src = alpha->Bits();
            for (size_t i = 0, n = size_t(image->width) * size_t(image->height); i < n; ++i)
                pixels[i] = (pixels[i] & 0x00FFFFFF) | ((src[i] & 0xFF) << 24);
            image->MarkPixelsChanged();
        }
        if (!res->alphaGridImage.empty()) {
            ImagePtr grid = LoadImageFile(res->alphaGridImage, true);
            if (!grid)
                return Fail("Failed to load image: " + res->alphaGridImage);
            // One cell-sized mask is repeated over every cell. Cell sizes use integer division, so
            // an image 100 pixels wide with 3 columns needs a mask 33 wide, and pixel column 99
            // keeps its alpha.
            const int cellWidth = image->width / res->columns;
            const int cellHeight = image->height / res->rows;
            if (grid->width != cellWidth || grid->height != cellHeight)
                return Fail("GridAlphaImage size mismatch between " + res->path + " and " +
                            res->alphaGridImage);
            uint32_t* pixels = image->Pixels();
            for (int row = 0; row < res->rows; ++row)
                for (int col = 0; col < res->columns; ++col)
                    for (int y = 0; y < cellHeight; ++y) {
                        uint32_t* line = pixels +
                                         size_t(row * cellHeight + y) * size_t(image->width) +
                                         size_t(col * cellWidth);
                        const uint32_t* src = grid->Bits() + size_t(y) * size_t(cellWidth);
                        for (int x = 0; x < cellWidth; ++x)
                            line[x] = (line[x] & 0x00FFFFFF) | ((src[x] & 0xFF) << 24);
                    }
            image->MarkPixelsChanged();
        }
    }

    // Analysed after both masks, so HasAlpha below reflects them.
    image->AnalyseAlpha();
    res->image = std::move(handle);
    res->standalone = std::move(standalone);
    const bool is3D = DisplayIs3D();
    // nobits always purges, while nobits3d and nobits2d purge only on a 3D or a non-3D display.
    image->purgePixels =
        res->purgePixels || (is3D && res->purgePixels3D) || (!is3D && res->purgePixels2D);
    // Our display back end keeps no separate surfaces: an image without
    // partial alpha asked to live on the display keeps only its display-side
    // copy.
    if (res->ddsurface && !image->HasAlpha)
        image->purgePixels = true;
    if (res->palettize) {
        // When the display holds a copy, palettizing is requested for later instead of done now.
        if (image->DisplayHoldsCopy())
            image->wantPalette = true;
        else
            image->TryPalette();
    }
    // Hint bits: 0 for minsubdivide, 2 for a4r4g4b4, 3 for a8r8g8b8; bit 1 is never set here.
    uint32_t hints = 0;
    if (res->minsubdivide)
        hints |= 1u << 0;
    if (res->a4r4g4b4)
        hints |= 1u << 2;
    if (res->a8r8g8b8)
        hints |= 1u << 3;
    image->textureHints = hints;
    if (res->animation.kind != ImageAnimation::None)
        image->animation = std::make_unique<ImageAnimation>(res->animation);
    else
        image->animation.reset();
    image->rows = res->rows;
    image->columns = res->columns;
    // Pixels are dropped last, after masking, alpha analysis and palettizing have used them.
    if (image->purgePixels)
        image->DropPixels();

    ResourceLoaded(res);
    return true;
}

bool ResourceManager::LoadSoundResource(SoundRes* res) {
    SoundManager* sounds = GetSoundManager();
    if (!sounds)
        return Fail("Failed to load sound: " + res->path);
    const int id = sounds->FindFreeSampleId();
    if (id < 0)
        return Fail("Out of free sound ids");
    if (!sounds->LoadSampleAt(id, res->path))
        return Fail("Failed to load sound: " + res->path);
    if (res->volume >= 0)
        sounds->SetSampleLevel(id, res->volume);
    if (res->pan != 0)
        sounds->SetSamplePan(id, res->pan);
    res->soundId = id;
    ResourceLoaded(res);
    return true;
}

bool ResourceManager::LoadFontResource(FontRes* res) {
    FontRequest request;
    request.path = res->path;
    request.imagePath = res->imagePath;
    request.tags = res->tags;
    request.pointSize = res->pointSize;
    request.bold = res->bold;
    request.italic = res->italic;
    request.underline = res->underline;
    request.shadow = res->shadow;
    // The callback lets the font loader resolve other font ids among fonts already loaded; it
    // yields null for one not yet loaded.
    FontLoadResult result =
        Tovo::LoadFontResource(request, [this](const std::string& id) { return FindFont(id); });
    // The loader's own message is used, and the generic one only when the loader gave none.
    if (!result.Ok())
        return Fail(result.error.empty() ? "Failed to load font: " + res->path : result.error);
    res->font = std::move(result.font);
    res->image = result.image;
    ResourceLoaded(res);
    return true;
}

// A missing program-supplied image returns an empty handle when allowed. Anything else not loaded
// raises an exception carrying mError, which Fail sets only when no failure is recorded yet; the
// sound and font lookups follow the same pattern with -1 and null.
SharedImageHandle ResourceManager::GetImageOrThrow(const std::string& id) {
    if (ImageRes* res = FindImageRes(id)) {
        if (res->image)
            return res->image;
        if (res->fromProgram && allowMissingProgramResources)
            return SharedImageHandle();
    }
    Fail("Image resource not found: " + id);
    throw ResourceManagerException(mError);
}

int32_t ResourceManager::GetSoundOrThrow(const std::string& id) {
    if (SoundRes* res = FindSoundRes(id)) {
        if (res->soundId >= 0)
            return res->soundId;
        if (res->fromProgram && allowMissingProgramResources)
            return -1;
    }
    Fail("Sound resource not found: " + id);
    throw ResourceManagerException(mError);
}

Font* ResourceManager::GetFontOrThrow(const std::string& id) {
    if (FontRes* res = FindFontRes(id)) {
        if (res->font)
            return res->font.get();
        if (res->fromProgram && allowMissingProgramResources)
            return nullptr;
    }
    Fail("Font resource not found: " + id);
    throw ResourceManagerException(mError);
}

Font* ResourceManager::FindFont(const std::string& id) {
    FontRes* res = FindFontRes(id);
    return res ? res->font.get() : nullptr;
}

// With an empty group every sound counts, program-supplied ones included; with a named group those
// are left out.
int ResourceManager::CountSounds(const std::string& group) {
    int count = 0;
    for (const auto& [id, res] : mSounds) {
        if (group.empty())
            ++count;
        else if (res->group == group && !res->fromProgram)
            ++count;
    }
    return count;
}

// The static_cast relies on each map being filled only with its own record type by the matching
// Parse method.
ResourceManager::ImageRes* ResourceManager::FindImageRes(const std::string& id) {
    auto it = mImages.find(id);
    return it == mImages.end() ? nullptr : static_cast<ImageRes*>(it->second.get());
}

ResourceManager::SoundRes* ResourceManager::FindSoundRes(const std::string& id) {
    auto it = mSounds.find(id);
    return it == mSounds.end() ? nullptr : static_cast<SoundRes*>(it->second.get());
}

ResourceManager::FontRes* ResourceManager::FindFontRes(const std::string& id) {
    auto it = mFonts.find(id);
    return it == mFonts.end() ? nullptr : static_cast<FontRes*>(it->second.get());
}

// The list is in manifest order, and the result is null for a group never declared.
const ResourceManager::ResList* ResourceManager::GroupResources(const std::string& group) const {
    auto it = mGroups.find(group);
    return it == mGroups.end() ? nullptr : &it->second;
}

} // namespace Tovo
