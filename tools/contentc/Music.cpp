#include "Music.h"

#include "Raster.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace Tovo::Content {

namespace {

constexpr int kRate = 44100;

double NoteFrequency(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Adds one note with a soft attack and an exponential release.
void AddNote(std::vector<float>& out, double start, double length, double frequency, double volume,
             double pan, const std::string& wave) {
    const size_t first = size_t(start * kRate);
    const size_t count = size_t(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = (first + i) % (out.size() / 2); // wraps, so the song loops seamlessly
        const double t = double(i) / kRate;
        phase += frequency / kRate;
        phase -= std::floor(phase);
        double v;
        if (wave == "triangle") {
            v = 4 * std::abs(phase - 0.5) - 1;
        } else if (wave == "pad") {
            v = 0.6 * std::sin(2 * M_PI * phase) + 0.3 * std::sin(4 * M_PI * phase + 0.3) +
                0.1 * std::sin(6 * M_PI * phase);
        } else if (wave == "pluck") {
            v = std::sin(2 * M_PI * phase) * std::exp(-t * 6) +
                0.3 * std::sin(4 * M_PI * phase) * std::exp(-t * 10);
        } else {
            v = std::sin(2 * M_PI * phase);
        }
        const double attack = std::min(1.0, t / 0.02);
        const double release = std::min(1.0, (length - t) / 0.08);
        const double s = v * volume * attack * std::max(0.0, release);
        out[2 * at] += float(s * (1 - pan));
        out[2 * at + 1] += float(s * (1 + pan));
    }
}

const std::vector<int>& Scale(const std::string& name) {
    static const std::vector<int> major = {0, 2, 4, 5, 7, 9, 11};
    static const std::vector<int> minor = {0, 2, 3, 5, 7, 8, 10};
    static const std::vector<int> dorian = {0, 2, 3, 5, 7, 9, 10};
    if (name == "minor") {
        return minor;
    }
    if (name == "dorian") {
        return dorian;
    }
    return major;
}

int Degree(const std::vector<int>& scale, int root, int degree) {
    const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
    const int step = degree - octave * 7;
    return root + 12 * octave + scale[size_t(step)];
}

} // namespace

std::vector<float> ComposeSong(const Json& song) {
    const double tempo = std::clamp(song.value("tempo", 90.0), 40.0, 200.0);
    const int bars = std::clamp(song.value("bars", 32), 4, 128);
    const int root = std::clamp(song.value("root", 57), 24, 96);
    const std::vector<int>& scale = Scale(song.value("scale", "major"));
    const Json progression = song.value("progression", Json::array({0, 5, 3, 4}));
    if (!progression.is_array() || progression.empty()) {
        throw ContentError("song \"" + song.value("name", "") +
                           "\": \"progression\" is a list of degrees");
    }
    const std::string lead = song.value("lead", "triangle");
    const double beat = 60.0 / tempo;
    const double bar = 4 * beat;
    std::vector<float> out(size_t(bars * bar * kRate) * 2, 0.0f);
    Rng rng(song.value("seed", 1u));
    int melody = 7; // scale degree of the melody, an octave above the root
    for (int b = 0; b < bars; ++b) {
        const int chord = progression[size_t(b) % progression.size()].get<int>();
        const double t0 = b * bar;
        // Bass on beats 1 and 3, the pad holds the chord, arpeggio in eighths.
        AddNote(out, t0, 2 * beat, NoteFrequency(Degree(scale, root - 12, chord)), 0.22, 0, "sine");
        AddNote(out, t0 + 2 * beat, 2 * beat, NoteFrequency(Degree(scale, root - 12, chord + 4)),
                0.18, 0, "sine");
        for (int n : {0, 2, 4}) {
            AddNote(out, t0, bar, NoteFrequency(Degree(scale, root, chord + n)), 0.045,
                    n == 2 ? -0.3 : 0.3, "pad");
        }
        for (int e = 0; e < 8; ++e) {
            static const int pattern[] = {0, 2, 4, 7, 4, 2, 4, 2};
            AddNote(out, t0 + e * beat / 2, beat / 2,
                    NoteFrequency(Degree(scale, root, chord + pattern[e])), 0.05,
                    e % 2 ? 0.4 : -0.4, "pluck");
        }
        // Melody: a phrase of quarter and half notes leaning to chord tones;
        // every fourth bar rests for a breath.
        if (b % 4 == 3) {
            continue;
        }
        double t = 0;
        while (t < 4 - 1e-9) {
            const double length = rng.Int(0, 3) == 0 ? 2 : 1;
            const int target = chord + 7 + 2 * rng.Int(0, 2);
            melody += std::clamp(target - melody, -2, 2) + rng.Int(-1, 1);
            melody = std::clamp(melody, 4, 13);
            AddNote(out, t0 + t * beat, std::min(length, 4 - t) * beat * 0.95,
                    NoteFrequency(Degree(scale, root, melody)), 0.1, 0.1, lead);
            t += length;
        }
    }
    for (float& s : out) {
        s = float(std::tanh(s * 1.2));
    }
    return out;
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& stereo, int rate, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, rate, quality) != 0) {
        vorbis_info_clear(&info);
        throw ContentError("the Vorbis encoder refused the settings");
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "contentc");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::vector<uint8_t> out;
    ogg_page page;
    auto writePage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0) {
        writePage();
    }
    const size_t frames = stereo.size() / 2;
    size_t done = 0;
    bool end = false;
    while (!end) {
        const size_t chunk = std::min<size_t>(4096, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp, int(chunk));
        for (size_t i = 0; i < chunk; ++i) {
            buffer[0][i] = stereo[2 * (done + i)];
            buffer[1][i] = stereo[2 * (done + i) + 1];
        }
        vorbis_analysis_wrote(&dsp, int(chunk)); // 0 at the end marks the end of the stream
        done += chunk;
        end = chunk == 0;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage();
                }
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        writePage();
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

void ComposeSongs(const Json& recipe, const std::filesystem::path& outFolder) {
    std::filesystem::create_directories(outFolder);
    for (const Json& song : recipe.at("songs")) {
        const std::string name = song.at("name").get<std::string>();
        if (name.empty() ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            throw ContentError("song name \"" + name +
                               "\" must be lower-case letters, digits and '_'");
        }
        const auto bytes = EncodeOggVorbis(ComposeSong(song), kRate, song.value("quality", 0.3f));
        std::ofstream out(outFolder / (name + ".ogg"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            throw ContentError("cannot write " + (outFolder / (name + ".ogg")).string());
        }
    }
}

} // namespace Tovo::Content
