#pragma once

#include "Importer.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Tovo::Content {

class SoundFontSynth;

// Renders the sound effects a recipe describes as 16-bit mono WAV files at
// 44100 Hz (content/README.md, "Sounds"). A sound layers notes of General
// MIDI instruments played by the sound font ("notes": program or drum key,
// start, length, velocity, repeats) with synthesised tones ("tones": sine,
// triangle, square or filtered noise with a pitch glide and an envelope);
// it is cut after its last audible sample and its peak set to "peak" dBFS
// (default -1). `workFolder` gets credits.json naming the sound font for the
// sounds that use it.
void RenderSounds(const Json& recipe, const std::filesystem::path& outFolder,
                  const std::filesystem::path& workFolder);

// The samples of one sound, -1..1 (exposed for tests). `synth` may be null
// for sounds made of tones only.
std::vector<float> RenderSound(const Json& sound, SoundFontSynth* synth);

// A PCM WAV file of 16-bit mono samples.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int rate);

} // namespace Tovo::Content
