#pragma once

#include "Importer.h"

#include <filesystem>
#include <vector>

namespace Tovo::Content {

// Writes one scene-compiler source folder from the hand-written sources
// (archive.json, images.json, texts.json and their scenes) and the fragments
// the other steps wrote ({"scene": tree, "images": [...], "texts": {...}},
// each part optional). Fragment scenes become entries named after their root
// object. A key defined twice with different values is an error naming both
// files. Throws ContentError.
void AssembleSources(const std::filesystem::path& handWritten,
                     const std::vector<std::filesystem::path>& fragments,
                     const std::filesystem::path& outFolder);

} // namespace Tovo::Content
