#pragma once

#include "Importer.h"
#include "Score.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Tovo::Content {

class SoundFontSynth;

// Builds the game's music from content/music.json (content/README.md,
// "Songs"): every song is composed into a score, written as a MIDI file
// into `workFolder`, played by the sound font and written as Ogg Vorbis
// into `outFolder`; every module becomes an XM tracker module whose
// instruments are notes of the same sound font. `workFolder` also gets
// credits.json naming the sound font for the credits.
void BuildMusic(const Json& recipe, const std::filesystem::path& outFolder,
                const std::filesystem::path& workFolder);

// One pass of a song from the synthesiser, as a seamless loop: the second
// of passes rendered back to back, so that its start holds the tails of the
// notes that end the song. It starts up to kLoopLead frames before the
// song's first beat, where the sound moves least, so that the seam falls
// before the notes struck there (`leadFrames` gets how many), and its first
// kLoopFade frames ease into what the next pass plays. Interleaved stereo
// at 44100 Hz.
std::vector<float> RenderLoop(const Score& score, SoundFontSynth& synth,
                              long* leadFrames = nullptr);
inline constexpr long kLoopLead = 2048;
inline constexpr long kLoopFade = 2048;

// Peak and RMS level, linear (1.0 = full scale).
struct Level {
    double peak = 0;
    double rms = 0;
};
Level MeasureLevel(const std::vector<float>& samples);

// Scales the samples to the RMS level `rmsDb` (dBFS), but no further than
// puts the peak at `peakDb`; returns the gain applied.
double Normalise(std::vector<float>& samples, double rmsDb, double peakDb);

// Encodes interleaved stereo samples as Ogg Vorbis; throws ContentError.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& stereo, int rate, float quality);

// Checks a song or sound name (lower-case letters, digits, '_') and writes
// the bytes to outFolder/<name><extension>; throws ContentError.
void WriteNamedFile(const std::filesystem::path& outFolder, const std::string& name,
                    const std::string& extension, const std::vector<uint8_t>& bytes);

// The credits entry of a sound font source as the recipe's "soundfont" names
// it: {"path", "package", "licence", "authors", "notice"}.
Json SoundFontCredit(const Json& soundFont, const std::string& name, const std::string& title);

} // namespace Tovo::Content
