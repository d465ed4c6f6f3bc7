#pragma once

#include "Score.h"

#include <filesystem>
#include <vector>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace Tovo::Content {

// A General MIDI software synthesiser (FluidSynth) playing one sound font at
// 44100 Hz, with its reverb and chorus, rendered offline and deterministically.
class SoundFontSynth {
public:
    static constexpr int kRate = 44100;

    // Loads the sound font; throws ContentError when it is missing or bad.
    explicit SoundFontSynth(const std::filesystem::path& soundFont);
    ~SoundFontSynth();
    SoundFontSynth(const SoundFontSynth&) = delete;
    SoundFontSynth& operator=(const SoundFontSynth&) = delete;

    // Renders `passes` passes of the score back to back plus `tailSeconds`,
    // as interleaved stereo samples; pass p starts at frame p * PassFrames().
    // Every pass sends the channel set-up again. With `maxFrames` set the
    // render stops after that many frames.
    std::vector<float> Render(const Score& score, int passes, double tailSeconds,
                              long maxFrames = -1);

    // Frames of one pass: the score's length rounded to the synthesiser's
    // 64-frame blocks. Events take effect at block starts, so with whole
    // blocks every pass is played exactly alike.
    static long PassFrames(const Score& score);

    // Silences every voice and resets the channels.
    void Reset();

private:
    _fluid_hashtable_t* mSettings = nullptr;
    _fluid_synth_t* mSynth = nullptr;
};

// The default sound font: FluidR3 GM from the Debian package fluid-soundfont-gm.
inline const char* kDefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

} // namespace Tovo::Content
