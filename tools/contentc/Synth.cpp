#include "Synth.h"

#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace Tovo::Content {

namespace {

constexpr int kRate = 44100;
constexpr double kMaxSeconds = 30.0;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}

} // namespace

std::vector<float> RenderSound(const Json& sound) {
    const Json& tones = sound.at("tones");
    double end = 0;
    for (const Json& t : tones) {
        end = std::max(end, t.value("start", 0.0) + t.value("length", 0.2));
    }
    if (end <= 0 || end > kMaxSeconds) {
        throw ContentError("sound \"" + sound.value("name", "") +
                           "\" must last between 0 and 30 seconds");
    }
    std::vector<float> samples(size_t(end * kRate) + 1, 0.0f);
    Rng rng(sound.value("seed", 5u));
    for (const Json& t : tones) {
        const std::string wave = t.value("wave", "sine");
        const double start = t.value("start", 0.0), length = t.value("length", 0.2);
        const double from = t.value("from", 440.0), to = t.value("to", from);
        const double volume = t.value("volume", 0.5),
                     attack = std::max(0.001, t.value("attack", 0.005));
        double phase = 0;
        float lowpass = 0;
        const size_t first = size_t(start * kRate), count = size_t(length * kRate);
        for (size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double time = double(i) / kRate, progress = time / length;
            const double freq = from * std::pow(to / from, progress);
            phase += freq / kRate;
            phase -= std::floor(phase);
            double v = 0;
            if (wave == "sine") {
                v = std::sin(2 * M_PI * phase);
            } else if (wave == "triangle") {
                v = 4 * std::abs(phase - 0.5) - 1;
            } else if (wave == "square") {
                v = phase < 0.5 ? 0.6 : -0.6;
            } else if (wave == "noise") {
                // Noise filtered towards the tone's frequency.
                const float white = float(rng.Real(-1, 1));
                const float k = float(std::min(1.0, freq / kRate * 6));
                lowpass += (white - lowpass) * k;
                v = lowpass * 1.5;
            } else {
                throw ContentError("unknown wave \"" + wave + "\"");
            }
            const double envelope = std::min(1.0, time / attack) * std::pow(1.0 - progress, 2.0);
            samples[first + i] += float(v * envelope * volume);
        }
    }
    for (float& s : samples) {
        s = std::tanh(s); // gentle limiting instead of clipping
    }
    return samples;
}

std::vector<uint8_t> EncodeWav(const std::vector<float>& samples, int rate) {
    std::vector<uint8_t> out;
    const uint32_t data = uint32_t(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + data);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, uint32_t(rate));
    Put32(out, uint32_t(rate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, data);
    for (float s : samples) {
        Put16(out, uint16_t(int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    }
    return out;
}

void RenderSounds(const Json& recipe, const std::filesystem::path& outFolder) {
    std::filesystem::create_directories(outFolder);
    for (const Json& sound : recipe.at("sounds")) {
        const std::string name = sound.at("name").get<std::string>();
        if (name.empty() ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            throw ContentError("sound name \"" + name +
                               "\" must be lower-case letters, digits and '_'");
        }
        const auto bytes = EncodeWav(RenderSound(sound), kRate);
        std::ofstream out(outFolder / (name + ".wav"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            throw ContentError("cannot write " + (outFolder / (name + ".wav")).string());
        }
    }
}

} // namespace Tovo::Content
