#pragma once

#include "Importer.h"
#include "LevelRules.h"
#include "Raster.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tovo::Content {

// Builds one hidden-object level from its description (see content/README.md):
// paints the background recipe, places decoys and props, places every object
// to find (fixed "at" or seeded random placement inside "area"), checks that
// each is visible enough to be found, and writes
//   <dataFolder>/data/img/<scene>/*.png     the pictures,
//   <fragment>                              {"scene": tree, "images": [...],
//                                            "texts": {...}} for the assembler.
// Objects to find are stored at their drawn size, so the game's pixel hit
// test uses exactly the pixels shown. Throws ContentError naming the level
// and the object when something does not fit, or with the level's report
// when it breaks a rule of CheckLevelRules that it does not only warn about
// (`ruleData`: the size table and the rules levels only warn about, see
// CheckLevelRules). The fragment also gets the level's "report" for
// CheckLevels.
LevelReport BuildLevel(const Json& description, const std::filesystem::path& assetFolder,
                       const std::filesystem::path& dataFolder,
                       const std::filesystem::path& fragment,
                       const Json& ruleData = Json::object());

// Paints background ops of the level kinds onto `canvas`, for pictures made
// outside levels (the story pictures); a "layer" op paints on the same canvas.
void PaintBackdrop(Raster& canvas, const Json& ops, const std::string& where, Rng& rng);

} // namespace Tovo::Content
