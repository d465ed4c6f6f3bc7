#pragma once

#include "Importer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tovo::Content {

// How well one object to find can be seen in the built scene.
struct Visibility {
    std::string name;
    int64_t pixels = 0;  // opaque pixels of its picture
    int64_t visible = 0; // of those, not covered by anything drawn over it
    double Ratio() const { return pixels ? double(visible) / double(pixels) : 0.0; }
};

// Builds one hidden-object level from its description (see content/README.md):
// paints the background recipe, places decoys and props, places every object
// to find (fixed "at" or seeded random placement inside "area"), checks that
// each is visible enough to be found, and writes
//   <dataFolder>/data/img/<scene>/*.png     the pictures,
//   <fragment>                              {"scene": tree, "images": [...],
//                                            "texts": {...}} for the assembler.
// Objects to find are stored at their drawn size, so the game's pixel hit
// test uses exactly the pixels shown. Throws ContentError naming the level
// and the object when something does not fit.
std::vector<Visibility> BuildLevel(const Json& description,
                                   const std::filesystem::path& assetFolder,
                                   const std::filesystem::path& dataFolder,
                                   const std::filesystem::path& fragment);

} // namespace Tovo::Content
