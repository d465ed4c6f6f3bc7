// audiodemo: renders a sound effect over a music cross-fade into a WAV file,
// offline and without an audio device, and prints the level of every 100 ms.

#include "audio/Mixer.h"
#include "audio/MixerMusicInterface.h"
#include "audio/MixerSoundManager.h"
#include "audio/SoundInstance.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Tovo;

namespace {

constexpr int kTicksPerSecond = 100;
// Frames rendered per update: one hundredth of a second at the mixer's rate.
constexpr int kFramesPerTick = Mixer::kRate / kTicksPerSecond;

void PrintHelp() {
    std::puts("usage: audiodemo OUTPUT.wav [--menu SONG] [--level SONG] [--effect SOUND]\n"
              "\n"
              "Renders 4 seconds offline: the menu song at full volume, a cross-fade to the\n"
              "level song from 1.0 s (0.02 per 10 ms update), and the sound effect at 2.5 s.\n"
              "SONG is any file the music player reads (.ogg, .wav, .mp3 or a tracker module);\n"
              "SOUND is a sound name without extension (.wav, .ogg or .au is looked up).\n"
              "Without them, generated tones are used. The RMS level of each 100 ms is printed.");
}

// Always 44100 Hz stereo 16-bit little-endian, with the same sample on both channels; e.g. 2.0 s
// gives 88200 frames or 352800 bytes, and amplitude 0.4 peaks near 13106.
PcmData Tone(double hz, double seconds, double amplitude) {
    PcmData pcm;
    pcm.rate = 44100;
    pcm.channels = 2;
    pcm.bits = 16;
    const size_t frames = static_cast<size_t>(seconds * pcm.rate);
    for (size_t i = 0; i < frames; ++i) {
        const auto v =
            static_cast<int16_t>(amplitude * 32767 * std::sin(2 * M_PI * hz * i / pcm.rate));
        for (int c = 0; c < 2; ++c) {
            pcm.bytes.push_back(static_cast<uint8_t>(v));
            pcm.bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
    }
    return pcm;
}

// Truncates any existing file; the result is false if the file could not be opened or written.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A plain PCM WAV file: the generated inputs and the rendered output.
std::vector<uint8_t> PlainWav(const PcmData& pcm) {
    std::vector<uint8_t> out;
    auto id = [&](const char* text) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(text[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const auto length = static_cast<uint32_t>(pcm.bytes.size());
    id("RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 header bytes still to come
    // plus the data, e.g. 352800 data bytes give 352836.
    u32(length + 36);
    id("WAVE");
    id("fmt ");
    // A 16-byte fmt chunk with format tag 1 (integer PCM); the byte rate is the sample rate times
    // BlockAlign.
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(pcm.channels));
    u32(static_cast<uint32_t>(pcm.rate));
    u32(static_cast<uint32_t>(pcm.rate * pcm.BlockAlign()));
    u16(static_cast<uint16_t>(pcm.BlockAlign()));
    u16(static_cast<uint16_t>(pcm.bits));
    id("data");
    u32(length);
    for (uint8_t b : pcm.bytes)
        out.push_back(b);
    return out;
}

// Amplitude of the `hz` component of one channel over [from, to) frames (Goertzel).
double ToneAmplitude(const std::vector<float>& stereo, size_t from, size_t to, double hz) {
    // Runs the recurrence over the left channel only (even indices); 2·sqrt(power)/N turns the
    // final power into the tone's peak amplitude, so a 0.4 tone reads about 0.4, and std::max
    // keeps rounding from putting a negative under the root.
    const double w = 2 * M_PI * hz / Mixer::kRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to; ++i) {
        const double s = stereo[2 * i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(to - from);
}

} // namespace

int main(int argc, char** argv) {
    std::string output, menu, level, effect;
    bool generated = true;
    // Each option takes the next argument as its value and clears `generated`, so giving any one
    // of them drops the measured columns; an option with no value, an unknown flag or a second
    // positional argument exits with 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
        if ((arg == "--menu" || arg == "--level" || arg == "--effect") && i + 1 < argc) {
            (arg == "--menu" ? menu : arg == "--level" ? level : effect) = argv[++i];
            generated = false;
        } else if (!arg.empty() && arg[0] != '-' && output.empty()) {
            output = arg;
        } else {
            std::fprintf(stderr, "audiodemo: unexpected argument '%s' (see --help)\n", arg.c_str());
            return 2;
        }
    }
    if (output.empty()) {
        PrintHelp();
        return 2;
    }

    // Generated inputs go to a fixed folder under the temp directory and are rewritten on each
    // run.
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "tovo_audiodemo";
    std::filesystem::create_directories(work);
    if (menu.empty()) {
        menu = (work / "menu.wav").string();
        WriteBytes(menu, PlainWav(Tone(330, 2.0, 0.4)));
    }
    if (level.empty()) {
        level = (work / "level.wav").string();
        WriteBytes(level, PlainWav(Tone(660, 2.0, 0.4)));
    }
    if (effect.empty()) {
        // The effect is named without extension, as LoadSampleByName looks one up, while the file
        // itself gets .wav; dataFolder below points the sound manager at the same folder.
        effect = (work / "blip").string();
        WriteBytes(effect + ".wav", PlainWav(Tone(1320, 0.3, 0.5)));
    }

    auto mixer = std::make_shared<Mixer>();
    MixerMusicInterface music(mixer, false);
    SoundManagerOptions options;
    options.dataFolder = work.string();
    MixerSoundManager sound(mixer, options);

    if (!music.LoadSong(0, menu) || !music.LoadSong(1, level)) {
        std::fprintf(stderr, "audiodemo: cannot load the songs '%s' and '%s'\n", menu.c_str(),
                     level.c_str());
        return 1;
    }
    const int effectId = sound.LoadSampleByName(effect);
    if (effectId < 0) {
        std::fprintf(stderr, "audiodemo: cannot load the sound '%s'\n", effect.c_str());
        return 1;
    }

    music.FadeInSong(0, 0, 0.02, false); // fresh song: full volume at once
    music.StopSong(1);                   // silent, so its fade-in rises gradually
    std::vector<float> rendered;
    // 400 updates give 4 s. At update 100 (1.0 s) song 0 fades out and song 1 in at 0.02 per
    // update, a 50-update (0.5 s) cross-fade; the effect starts at update 250 (2.5 s). Each update
    // advances the fades, pumps, then renders one update's frames as interleaved stereo.
    for (int tick = 0; tick < 4 * kTicksPerSecond; ++tick) {
        if (tick == 1 * kTicksPerSecond) {
            music.FadeOutSong(0, true, 0.02);
            music.FadeInSong(1, 0, 0.02, false);
        }
        if (tick == 25 * kTicksPerSecond / 10) {
            if (SoundInstance* player = sound.CreatePlayer(effectId))
                player->Play(false, true);
        }
        music.UpdateSongs();
        music.Pump();
        const std::vector<float> block = mixer->RenderOffline(kFramesPerTick);
        rendered.insert(rendered.end(), block.begin(), block.end());
    }

    // With the generated tones each song's own level is measured at its frequency.
    std::printf(generated
                    ? "time   rms     expected menu/level   measured 330 Hz / 660 Hz / 1320 Hz\n"
                    : "time   rms     expected menu/level\n");
    // Tenth-second windows; only whole windows are printed, so a shorter tail at the end is
    // skipped.
    const size_t window = Mixer::kRate / 10;
    for (size_t start = 0; start + window <= rendered.size() / 2; start += window) {
        double sum = 0;
        // The RMS is taken over the left channel only.
        for (size_t i = start; i < start + window; ++i)
            sum += double(rendered[2 * i]) * rendered[2 * i];
        const double t = double(start) / Mixer::kRate;
        // Fades run at 2 per second, measured at mid-window: e.g. the window starting at 1.2 s
        // gives (1.25 - 1.0) × 2 = 0.5; windows starting before 0.95 s give 0 and from 1.45 s give
        // 1.
        const double fade =
            std::clamp((t + 0.05 - 1.0) * 2.0, 0.0, 1.0); // 0.02 per 10 ms, mid-window
        std::printf("%4.1fs  %.4f  %.2f  %.2f", t, std::sqrt(sum / window), 1.0 - fade, fade);
        if (generated)
            std::printf("             %.3f   %.3f   %.3f",
                        ToneAmplitude(rendered, start, start + window, 330) / 0.4,
                        ToneAmplitude(rendered, start, start + window, 660) / 0.4,
                        ToneAmplitude(rendered, start, start + window, 1320) / 0.5);
        std::printf("\n");
    }

    PcmData out;
    out.rate = Mixer::kRate;
    out.channels = 2;
    out.bits = 16;
    out.bytes.reserve(rendered.size() * 2);
    for (float v : rendered) {
        // Clamped to [-1, 1], scaled and rounded, e.g. 0.5 gives 16383.5 and rounds to 16384;
        // stored little-endian like the generated tones.
        const auto s = static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
        out.bytes.push_back(static_cast<uint8_t>(s));
        out.bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    if (!WriteBytes(output, PlainWav(out))) {
        std::fprintf(stderr, "audiodemo: cannot write '%s'\n", output.c_str());
        return 1;
    }
    // Two floats per frame, so half the sample count over the rate gives the seconds, here 4.0.
    std::printf("wrote %s (%.1f s)\n", output.c_str(), double(rendered.size() / 2) / Mixer::kRate);
    return 0;
}
