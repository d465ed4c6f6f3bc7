#pragma once

#include "Importer.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Tovo::Content {

// Renders the sound effects a recipe describes as 16-bit mono WAV files at
// 44100 Hz: {"sounds": [{"name": "find", "tones": [{"wave": "sine",
// "from": 660, "to": 990, "start": 0.0, "length": 0.25, "volume": 0.5,
// "attack": 0.01}]}]}. Waves: sine, triangle, square, noise; the pitch glides
// from "from" to "to"; each tone fades out over its length.
void RenderSounds(const Json& recipe, const std::filesystem::path& outFolder);

// The samples of one sound, -1..1 (exposed for tests).
std::vector<float> RenderSound(const Json& sound);

// A PCM WAV file of 16-bit mono samples.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int rate);

} // namespace Tovo::Content
