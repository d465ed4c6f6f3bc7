/*
 * Turns one manifest font request into a Font, choosing by path prefix. "!sys:" builds a SysFont
 * from the face name after the prefix, "!ref:" clones a font found through the caller's finder,
 * and any other path builds an ImageFont, either from a descriptor or from a separately loaded
 * image plus a widths file. Each failure returns early with the resource manager's message in
 * error and no font. For image fonts, the tags attribute is split and each tag is enabled before
 * the active layers are built once, so the returned font can be measured at once.
 */
#include "graphics/fonts/FontLoader.h"

#include "graphics/MemoryImage.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/fonts/SysFont.h"
#include "resources/ImageLoader.h"

namespace Tovo {

namespace {

const char kSysPrefix[] = "!sys:";
const char kRefPrefix[] = "!ref:";

bool StartsWith(const std::string& text, const char* prefix) {
    // compare on a text shorter than the prefix compares the whole text, which cannot match, so
    // "!sy" is not taken for a system path.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

FontLoadResult::FontLoadResult() = default;
FontLoadResult::FontLoadResult(FontLoadResult&&) noexcept = default;
FontLoadResult& FontLoadResult::operator=(FontLoadResult&&) noexcept = default;
FontLoadResult::~FontLoadResult() = default;

bool IsSystemFontPath(const std::string& path) {
    return StartsWith(path, kSysPrefix);
}

FontLoadResult LoadFontResource(const FontRequest& request, const FontFinder& findFont) {
    FontLoadResult result;

    if (IsSystemFontPath(request.path)) {
        if (request.pointSize < 1) {
            result.error = "SysFont needs point size";
            return result;
        }
        const std::string face = request.path.substr(std::char_traits<char>::length(kSysPrefix));
        // Bold reaches the face only when it is not simulated. With simulateBold the face stays
        // regular and simulatedBold is set instead, so the two never apply together.
        auto font = std::make_unique<SysFont>(request.pointSize, face,
                                              request.bold && !request.simulateBold, request.italic,
                                              request.underline);
        font->shadow = request.shadow;
        font->simulatedBold = request.bold && request.simulateBold;
        result.font = std::move(font);
        return result;
    }

    if (StartsWith(request.path, kRefPrefix)) {
        const std::string id = request.path.substr(std::char_traits<char>::length(kRefPrefix));
        // With no finder every "!ref:" request fails as not found.
        Font* original = findFont ? findFont(id) : nullptr;
        if (!original) {
            result.error = "Ref font not found: " + id;
            return result;
        }
        // Clone returns a new heap font that the result now owns, so the original stays with its
        // owner.
        result.font.reset(original->Clone());
        return result;
    }

    std::unique_ptr<ImageFont> font;
    if (!request.imagePath.empty()) {
        ImagePtr loaded = LoadImageFile(request.imagePath, true);
        if (!loaded || loaded->width <= 0 || loaded->height <= 0) {
            result.error = "Failed to load image: " + request.imagePath;
            return result;
        }
        auto image = std::make_unique<MemoryImage>();
        image->ReplacePixels(loaded->Bits(), loaded->width, loaded->height, true);
        image->filePath = request.imagePath;
        // Taken before the image is moved into the font. The font's data adopts the image, so this
        // pointer stays valid while the font or any copy of it lives.
        result.image = image.get();
        font = std::make_unique<ImageFont>(std::move(image), request.path);
    } else {
        font = std::make_unique<ImageFont>(request.path);
    }
    if (!font->IsLoaded()) {
        // Cleared because the failed font, and the image its data adopted, are destroyed when the
        // result is returned.
        result.image = nullptr;
        result.error = "Failed to load font: " + request.path;
        return result;
    }

    static const char kSeparators[] = ", \r\n\t";
    size_t pos = 0;
    // Runs of separators produce no empty tags: " bold,, shadow" enables "bold" and then "shadow".
    while (pos < request.tags.size()) {
        const size_t start = request.tags.find_first_not_of(kSeparators, pos);
        if (start == std::string::npos)
            break;
        size_t end = request.tags.find_first_of(kSeparators, start);
        if (end == std::string::npos)
            end = request.tags.size();
        font->EnableTag(request.tags.substr(start, end - start));
        pos = end;
    }
    font->EnsureActiveLayers();
    result.font = std::move(font);
    return result;
}

} // namespace Tovo
