#pragma once

#include "Importer.h"

#include <filesystem>

namespace Tovo::Content {

// Draws the application icon in the sizes of the hicolor icon theme, as the
// recipe says:
//   {"asset": "bigteddy", "sizes": [16, 32, 48],
//    "palette": {"gold": "#RRGGBB", "paper": "#RRGGBB", "wood": "#RRGGBB"}}
// The icon is a card of the game's interface (gold rim, parchment face) with
// the asset's picture on it, drawn from the package's picture at each size.
// Writes <out>/<size>x<size>/apps/<name>.png. Throws ContentError.
void DrawIcons(const Json& recipe, const Json& assetRecipe, const std::string& name,
               const std::filesystem::path& outFolder);

} // namespace Tovo::Content
