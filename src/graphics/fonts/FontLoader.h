#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Tovo {

class Font;
class MemoryImage;

// What the resource manifest says about one font resource.
struct FontRequest {
    // Descriptor or widths file path after prefixing, or a path beginning
    // with "!sys:" (system font, face name after the prefix) or "!ref:"
    // (copy of the font with the id after the prefix).
    std::string path;
    std::string imagePath; // `image` attribute: font given as image + widths file
    std::string tags;      // `tags` attribute, split at ", \r\n\t"
    int pointSize = 0;     // `size` attribute (system fonts)
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool shadow = false;
    // Ask for simulated bold instead of a bold face.
    bool simulateBold = false;
};

struct FontLoadResult {
    std::unique_ptr<Font> font;
    // The separately loaded image of an image + widths font. The font's data
    // owns it, so the font and every copy of it keep it alive.
    MemoryImage* image = nullptr;
    // Empty on success, otherwise the resource manager's failure text.
    std::string error;

    FontLoadResult();
    FontLoadResult(FontLoadResult&&) noexcept;
    FontLoadResult& operator=(FontLoadResult&&) noexcept;
    ~FontLoadResult();
    bool Ok() const { return font != nullptr && error.empty(); }
};

// Looks up an already loaded font by id for "!ref:" paths (null if absent).
using FontFinder = std::function<Font*(const std::string& id)>;

// True for a path naming a system font ("!sys:" prefix).
bool IsSystemFontPath(const std::string& path);

// Creates the font a manifest entry describes, with the resource manager's
// messages: "SysFont needs point size", "Failed to load image: %s",
// "Ref font not found: " + id, "Failed to load font: %s".
FontLoadResult LoadFontResource(const FontRequest& request, const FontFinder& findFont);

} // namespace Tovo
