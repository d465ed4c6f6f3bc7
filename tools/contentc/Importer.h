#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace Tovo::Content {

using Json = nlohmann::ordered_json;

// Imports pictures from installed Debian packages as the recipe says:
//   {"packages": {"<package>": {"root": "/usr/share/...", "licence": "GPL-2",
//                               "authors": "..."}},
//    "assets": [{"name": "apple", "package": "<package>", "path": "food/apple.png",
//                "size": 64, "trim": true, "mirror": false,
//                "recolour": {"colour": "#RRGGBB", "amount": 0.4},
//                "shadow": [dx, dy, blur, opacity]}]}
// "size" is the longest side after trimming. Writes <out>/<name>.png for each
// asset and <out>/credits.json listing every asset with its package, file and
// licence. Paths must stay inside the package root. Throws ContentError.
void ImportAssets(const Json& recipe, const std::filesystem::path& outFolder);

// The source picture of the recipe's asset `name`, trimmed as the import
// trims it but at the package file's own size, for pictures drawn larger than
// the game shows the asset. Throws ContentError.
class Raster;
Raster LoadAssetSource(const Json& recipe, const std::string& name);

// The credits as texts of at most 1023 bytes each ("credits1", "credits2",
// ...): one paragraph per package naming its assets, or counting them when
// there are more than sixteen.
Json CreditsTexts(const Json& credits);

} // namespace Tovo::Content
