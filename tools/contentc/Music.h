#pragma once

#include "Importer.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Tovo::Content {

// Composes the game's songs from a recipe and writes them as Ogg Vorbis:
//   {"songs": [{"name": "menu", "tempo": 84, "root": 57, "scale": "major",
//               "progression": [0, 5, 3, 4], "bars": 32, "seed": 3,
//               "lead": "triangle", "quality": 0.4}]}
// Each song is a chord progression with bass, a soft pad, arpeggios and a
// seeded melody over the scale; it ends where it began, so it loops without
// a seam. "root" is a MIDI note number; "progression" lists scale degrees.
void ComposeSongs(const Json& recipe, const std::filesystem::path& outFolder);

// The stereo samples (interleaved, -1..1) of one song at 44100 Hz.
std::vector<float> ComposeSong(const Json& song);

// Encodes interleaved stereo samples as Ogg Vorbis; throws ContentError.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& stereo, int rate, float quality);

} // namespace Tovo::Content
