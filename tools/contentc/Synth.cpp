/*
 * Renders a recipe's sound effects to mono float samples and writes each as a 16-bit WAV file.
 * RenderSounds walks the sounds in order and creates the sound font synth the first time a sound
 * has "notes". It passes that one synth to RenderSound for every later sound, and it is reset
 * before each render. RenderSound mixes the sound font part (RenderNotes, stereo averaged to mono)
 * with the synthesised part (RenderTones), then trims, fades and scales the mix to its peak before
 * EncodeWav packs it.
 */
#include "Synth.h"

#include "Music.h"
#include "Raster.h"
#include "SoundFontSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <tuple>

namespace Tovo::Content {

namespace {

// Sample rate of the tones, of the 30-second limit and of the written WAV headers.
constexpr int kRate = 44100;
// Upper bound on the span of the tones and on the finished mix.
constexpr double kMaxSeconds = 30.0;

// Little-endian, low byte first: 0x1234 is written as 0x34, 0x12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

// The synthesised tones of a sound, mono.
std::vector<float> RenderTones(const Json& sound) {
    const Json tones = sound.value("tones", Json::array());
    if (tones.empty()) {
        return {};
    }
    // The buffer spans to the latest tone end: start 0.1 with length 0.2 ends at 0.3 s, which
    // gives 13230 + 1 samples.
    double end = 0;
    for (const Json& t : tones) {
        end = std::max(end, t.value("start", 0.0) + t.value("length", 0.2));
    }
    if (end <= 0 || end > kMaxSeconds) {
        throw ContentError("sound \"" + sound.value("name", "") +
                           "\" must last between 0 and 30 seconds");
    }
    std::vector<float> samples(size_t(end * kRate) + 1, 0.0f);
    // One generator, seeded by "seed" (default 5), feeds every noise tone of the sound in turn.
    Rng rng(sound.value("seed", 5u));
    for (const Json& t : tones) {
        const std::string wave = t.value("wave", "sine");
        const double start = t.value("start", 0.0), length = t.value("length", 0.2);
        const double from = t.value("from", 440.0), to = t.value("to", from);
        const double volume = t.value("volume", 0.5),
                     attack = std::max(0.001, t.value("attack", 0.005));
        double phase = 0;
        // Filter state is per tone, so each noise tone starts from rest.
        double band = 0, low = 0; // band-pass filter state of the noise
        // Start and length are truncated to whole samples, and the loop stops at the buffer's end.
        const size_t first = size_t(start * kRate), count = size_t(length * kRate);
        for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double time = double(i) / kRate, progress = time / length;
            // Exponential glide from "from" to "to": 440 to 880 Hz is about 622 Hz halfway
            // through.
            const double freq = from * std::pow(to / from, progress);
            // Phase is counted in cycles and wrapped to 0..1, so the waveform stays continuous
            // while the frequency glides.
            phase += freq / kRate;
            phase -= std::floor(phase);
            double v = 0;
            if (wave == "sine") {
                v = std::sin(2 * M_PI * phase);
            } else if (wave == "triangle") {
                // Peaks at 1 at phase 0 and 1, and falls to -1 at phase 0.5.
                v = 4 * std::abs(phase - 0.5) - 1;
            } else if (wave == "square") {
                v = phase < 0.5 ? 0.6 : -0.6;
            } else if (wave == "noise") {
                // White noise through a band-pass (state-variable filter,
                // trapezoidal form, stable at any centre) at the tone's frequency.
                const double g = std::tan(M_PI * std::min(freq, 0.45 * kRate) / kRate);
                // A higher "q" gives a smaller k and so a narrower band around the tone's
                // frequency.
                const double k = 1.0 / t.value("q", 1.2);
                const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
                const double v3 = rng.Real(-1, 1) - low;
                const double v1 = a1 * band + a2 * v3;
                const double v2 = low + a2 * band + a3 * v3;
                band = 2 * v1 - band;
                low = 2 * v2 - low;
                v = v1 * 2.0;
            } else {
                throw ContentError("unknown wave \"" + wave + "\"");
            }
            // Linear rise over the attack, then a squared fall to zero at the tone's end: halfway
            // through a tone the level is 0.25.
            const double envelope = std::min(1.0, time / attack) * std::pow(1.0 - progress, 2.0);
            // Overlapping tones add up and may pass 1; RenderSound scales the mix afterwards.
            samples[first + i] += float(v * envelope * volume);
        }
    }
    return samples;
}

// The sound font notes of a sound, mono: one channel per instrument set-up.
std::vector<float> RenderNotes(const Json& sound, SoundFontSynth& synth) {
    const std::string name = sound.value("name", "");
    Score score;
    score.tempo = 60; // a beat is a second
    std::map<std::tuple<int, bool, int, int>, int> channelOf;
    for (const Json& n : sound.at("notes")) {
        const bool drum = n.contains("drum");
        const int program = std::clamp(n.value("program", 0), 0, 127);
        const int reverb = std::clamp(n.value("reverb", 40), 0, 127);
        // Maps "pan" -1..1 onto 1..127: a pan of 0.5 gives 64 + 32 = 96.
        const int pan = std::clamp(64 + int(std::lround(n.value("pan", 0.0) * 63)), 0, 127);
        const auto setup = std::make_tuple(program, drum, reverb, pan);
        if (!channelOf.count(setup)) {
            Score::Channel c;
            c.part = name;
            c.program = program;
            c.drums = drum;
            c.reverb = reverb;
            c.pan = pan;
            c.volume = 127;
            channelOf[setup] = int(score.channels.size());
            score.channels.push_back(c);
            // The check runs after the push, so the 16th distinct set-up throws.
            if (score.channels.size() > 15) {
                throw ContentError("sound \"" + name + "\" uses more than 15 instrument set-ups");
            }
        }
        // "keys" plays its keys one after the other, every "every" seconds,
        // "repeat" notes in all (default: each key once); "key" or "drum"
        // plays one key "repeat" times.
        std::vector<int> keys;
        if (n.contains("keys")) {
            for (const Json& k : n["keys"]) {
                // Drum keys are given as numbers, melodic keys as pitch names that ParsePitch
                // reads.
                keys.push_back(drum ? k.get<int>() : ParsePitch(k.get<std::string>()));
            }
        } else {
            keys.push_back(drum ? n.at("drum").get<int>() : ParsePitch(n.value("key", "C5")));
        }
        if (keys.empty()) {
            throw ContentError("sound \"" + name + "\": \"keys\" is empty");
        }
        // Keys cycle when "repeat" exceeds their count: keys [a, b] with repeat 5 play a b a b a.
        const int repeat =
            std::clamp(n.value("repeat", n.contains("keys") ? int(keys.size()) : 1), 1, 200);
        const double every = n.value("every", 0.1);
        const double start = n.value("start", 0.0), length = n.value("length", 0.2);
        if (start < 0 || length <= 0 || every <= 0) {
            throw ContentError("sound \"" + name + "\": notes start at 0 or later and last");
        }
        for (int r = 0; r < repeat; ++r) {
            // Repeats fall away in loudness by "decay" each.
            const double scale = std::pow(n.value("decay", 1.0), r);
            const int key = keys[size_t(r) % keys.size()];
            if (drum && (key < 27 || key > 87)) {
                throw ContentError("sound \"" + name + "\": drum keys are 27..87");
            }
            score.notes.push_back(
                {start + r * every, length, channelOf[setup], key,
                 std::clamp(int(std::lround(n.value("velocity", 100) * scale)), 1, 127)});
            // The score's length tracks the latest note end.
            score.lengthBeats = std::max(score.lengthBeats, start + r * every + length);
        }
    }
    // The stable sort keeps recipe order among notes that start on the same beat.
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const Score::Note& a, const Score::Note& b) { return a.beat < b.beat; });
    // The synth is shared by all sounds, so it is reset before each render.
    synth.Reset();
    const std::vector<float> stereo =
        synth.Render(score, 1, std::clamp(sound.value("tail", 0.8), 0.0, 5.0));
    // The stereo output is interleaved left/right; the two are averaged to mono and scaled by
    // "notesVolume".
    std::vector<float> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        mono[i] =
            0.5f * (stereo[2 * i] + stereo[2 * i + 1]) * float(sound.value("notesVolume", 1.0));
    }
    return mono;
}

} // namespace

// Notes and tones are mixed sample by sample, and the mix takes the length of the longer part.
std::vector<float> RenderSound(const Json& sound, SoundFontSynth* synth) {
    const std::string name = sound.value("name", "");
    std::vector<float> samples;
    if (sound.contains("notes")) {
        if (synth == nullptr) {
            throw ContentError("sound \"" + name + "\" plays notes but there is no sound font");
        }
        samples = RenderNotes(sound, *synth);
    }
    const std::vector<float> tones = RenderTones(sound);
    samples.resize(std::max(samples.size(), tones.size()), 0.0f);
    for (size_t i = 0; i < tones.size(); ++i) {
        samples[i] += tones[i];
    }
    if (samples.size() > size_t(kMaxSeconds * kRate)) {
        throw ContentError("sound \"" + name + "\" must last at most 30 seconds");
    }
    float peak = 0;
    for (float s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    if (peak <= 0) {
        throw ContentError("sound \"" + name + "\" is silent");
    }
    // Cut what is below -60 dB of the peak at the end, or at "cut" seconds,
    // and fade the last 10 ms (the last 150 ms of a cut).
    size_t length = samples.size();
    // Trims trailing samples below 0.001 of the peak (-60 dB) and keeps at least one sample: a
    // peak of 0.8 trims below 0.0008.
    while (length > 1 && std::abs(samples[length - 1]) < peak * 0.001f) {
        --length;
    }
    // The default end fade is 441 samples (10 ms).
    size_t fade = kRate / 100;
    if (sound.contains("cut")) {
        const double cut = sound.value("cut", kMaxSeconds);
        if (!(cut > 0.02)) {
            throw ContentError("sound \"" + name + "\": \"cut\" is longer than 20 ms");
        }
        // A cut only applies when it falls before the trimmed end: a cut of 0.5 s keeps 22050
        // samples and fades the last 6615.
        if (size_t(cut * kRate) < length) {
            length = size_t(cut * kRate);
            fade = size_t(0.15 * kRate);
        }
    }
    samples.resize(length);
    // The fade can be no longer than the sound itself.
    fade = std::min(fade, length);
    for (size_t i = 0; i < fade; ++i) {
        // The last sample is multiplied by 0, and the ramp rises toward the fade's start.
        samples[length - 1 - i] *= float(i) / float(fade);
    }
    // A few milliseconds of fade-in keep a sharp attack from ticking.
    const size_t rise =
        std::min(length, size_t(std::clamp(sound.value("fadeIn", 0.004), 0.0, 0.1) * kRate));
    for (size_t i = 0; i < rise; ++i) {
        samples[i] *= float(i) / float(rise);
    }
    peak = 0; // the fades may have lowered it
    for (float s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    if (peak <= 0) {
        throw ContentError("sound \"" + name + "\" is silent");
    }
    // A "peak" above 0 dB is capped at 0. The default -1 dB gives a gain that puts the loudest
    // sample at about 0.891.
    const float gain =
        float(std::pow(10.0, std::min(0.0, sound.value("peak", -1.0)) / 20.0)) / peak;
    for (float& s : samples) {
        s *= gain;
    }
    return samples;
}

// Writes a 44-byte RIFF header, then the data chunk at two bytes per sample.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int rate) {
    std::vector<uint8_t> out;
    const uint32_t data = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: 36 header bytes plus the data.
    Put32(out, 36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, uint32_t(rate));
    // Byte rate and, on the next line, block align both assume two bytes per mono frame.
    Put32(out, uint32_t(rate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, data);
    for (float s : samples) {
        // Samples are clamped to ±1 and scaled by 32767: 0.5 becomes 16384.
        Put16(out, uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    }
    return out;
}

void RenderSounds(const Json& recipe, const std::filesystem::path& outFolder,
                  const std::filesystem::path& workFolder) {
    const Json soundFont = recipe.value("soundfont", Json::object());
    std::unique_ptr<SoundFontSynth> synth;
    Json credits = Json::array();
    for (const Json& sound : recipe.at("sounds")) {
        const std::string name = sound.at("name").get<std::string>();
        // The synth is built only once a sound uses notes, so recipes made only of tones never
        // load a sound font.
        if (sound.contains("notes") && !synth) {
            synth = std::make_unique<SoundFontSynth>(
                soundFont.value("path", std::string(kDefaultSoundFont)));
        }
        const std::vector<float> samples = RenderSound(sound, synth.get());
        WriteNamedFile(outFolder, name, ".wav", EncodeWav(samples, kRate));
        std::printf("sound %s: %.2f s\n", name.c_str(), double(samples.size()) / kRate);
        if (sound.contains("notes")) {
            credits.push_back(SoundFontCredit(soundFont, name, sound.value("title", name)));
        }
    }
    // credits.json is written even when no sound used notes; its "assets" is then empty.
    const std::string text = Json{{"assets", credits}}.dump(1) + "\n";
    WriteNamedFile(workFolder, "credits", ".json", std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace Tovo::Content
