#pragma once

#include "Importer.h"
#include "Raster.h"

#include <filesystem>
#include <string>

namespace Tovo::Content {

// Paints one picture of the game's story (the attic behind the main menu,
// the loading cover, the chapter and ending pictures, the map's chapter
// places) from its recipe (see content/README.md, "Story pictures"): the ops
// are painted in order on a canvas of `canvas` [w, h] (the picture's size by
// default) and the result is scaled to w × h. Attic kinds ("attic",
// "roundwindow", "shaft", "trunk", "box", "rockinghorse", "lamp", "sheet",
// "cobweb", "books", "dust", "glowlight", "shade", "grade") and photographed
// stamps ("stamp": an imported asset lit by the recipe's one "light", with a
// contact shadow and a shadow cast away from the light) are painted here;
// every other kind is a level background kind. Throws ContentError naming
// `where` and the op on bad values.
Raster PaintStory(const Json& item, int w, int h, const std::filesystem::path& assetFolder,
                  const std::string& where);

} // namespace Tovo::Content
