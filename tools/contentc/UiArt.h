#pragma once

#include "Importer.h"

#include <filesystem>

namespace Tovo::Content {

// Draws the interface pictures a recipe lists, all in one look (the recipe's
// "palette"): panels with framed corners, buttons (four cels: disabled,
// normal, hover, pressed), check boxes (three cels), bars, slider tracks,
// title lettering, cursors, marks and glows, story pictures ("painting":
// see StoryArt.h; "like" repeats an earlier painting's recipe with other
// keys, for the map's chapter places) and miniatures of built levels
// ("miniature": read from the level's fragment beside `fragment`, so levels
// are built first). Writes
// <dataFolder>/data/img/ui/<name>.png and the fragment
// {"images": [records with their cel columns]} for the assembler.
// Throws ContentError for unknown kinds or bad sizes.
void DrawInterface(const Json& recipe, const std::filesystem::path& assetFolder,
                   const std::filesystem::path& dataFolder, const std::filesystem::path& fragment);

} // namespace Tovo::Content
