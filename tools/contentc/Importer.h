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
// asset, <out>/full/<name>.png at the source's size up to 320 pixels (not for
// assets with a baked "shadow"), and <out>/credits.json listing every asset
// with its package, file and licence. Paths must stay inside the package root. Throws ContentError.
void ImportAssets(const Json& recipe, const std::filesystem::path& outFolder);

// The source picture of the recipe's asset `name`, trimmed as the import
// trims it but at the package file's own size, for pictures drawn larger than
// the game shows the asset. Throws ContentError.
class Raster;
Raster LoadAssetSource(const Json& recipe, const std::string& name);

// The players' credits as two texts of at most 1023 bytes: "credits_pictures"
// (assets of kind "pictures", the default) and "credits_music" (kinds "music"
// and "sounds"). One paragraph per package: its authors, the package, the
// licence in plain words and how many pictures, songs and sounds it gave
// (CREDITS.txt names every file).
Json CreditsTexts(const Json& credits);
// A licence id ("GPL-2", "MIT", "OFL-1.1", "CC0" ...) in plain words.
std::string PlainLicence(const std::string& licence);

} // namespace Tovo::Content
