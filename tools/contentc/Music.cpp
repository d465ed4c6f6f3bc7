/*
 * Turns song recipes into finished audio files and tracker modules. BuildMusic drives each song in
 * order: compose a score, write it as MIDI, render a seamless loop with RenderLoop, shape its tone
 * and loudness with the mastering functions, encode it with libvorbis and write it through
 * WriteNamedFile, which checks the name. Modules skip the rendering and mastering and are built as
 * XM from the same score and synthesiser. Every song and module adds a credits entry, and these
 * are written to credits.json at the end.
 */
#include "Music.h"

#include "Mastering.h"
#include "Raster.h"
#include "SoundFontSynth.h"
#include "Tracker.h"
#include "platform/FileIO.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tovo::Content {

namespace {

constexpr int kRate = SoundFontSynth::kRate;

double FromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

} // namespace

std::vector<float> RenderLoop(const Score& score, SoundFontSynth& synth, long* leadFrames) {
    synth.Reset();
    const long pass = SoundFontSynth::PassFrames(score);
    // Lead and fade are capped at a quarter of a pass, so in a short song the loop's start and its
    // crossfade stay well inside one pass.
    const long most = std::min(kLoopLead, pass / 4);
    const long fade = std::min(kLoopFade, pass / 4);
    // Two passes plus `fade` frames are rendered, so the crossfade can read what follows the
    // second pass.
    const std::vector<float> all = synth.Render(score, 3, 0.0, 2 * pass + fade);
    // The seam joins frame first + pass - 1 to first + pass: put it where
    // the sound moves least.
    long lead = most;
    double least = -1;
    // Tries leads from most/8 (at least 1) up to most; with the default 2048 that is 256 to 2048.
    // `at` is frame 2*pass - l, the first frame after the loop, and `step` is its jump from the
    // frame before, summed over both channels. On a tie the smaller lead is kept, because the
    // comparison is strict.
    for (long l = std::max(1L, most / 8); l <= most; ++l) {
        const size_t at = size_t(2 * (2 * pass - l));
        const double step = std::abs(all[at] - all[at - 2]) + std::abs(all[at + 1] - all[at - 1]);
        if (least < 0 || step < least) {
            least = step;
            lead = l;
        }
    }
    if (leadFrames != nullptr) {
        *leadFrames = lead;
    }
    // The loop is exactly `pass` frames long and starts `lead` frames before the second pass's
    // first beat.
    const long first = pass - lead; // the loop's first frame
    std::vector<float> loop(all.begin() + 2 * first, all.begin() + 2 * (first + pass));
    // Chorus and other slow modulations differ from pass to pass: ease the
    // loop's start into what follows its end, so that the seam is no seam.
    for (long i = 0; i < fade; ++i) {
        // A raised cosine that falls from 1 at i = 0 towards 0 at i = fade; halfway through the
        // fade, next = 0.5.
        const float next = float(0.5 + 0.5 * std::cos(M_PI * double(i) / double(fade)));
        for (long c = 0; c < 2; ++c) {
            const size_t at = size_t(2 * i + c);
            // Frame first + pass + i follows the loop's end in the render, so the loop's start
            // picks up exactly where its end leaves off. Its highest index, 2*pass - lead + fade -
            // 1, stays inside the rendered length.
            loop[at] = next * all[size_t(2 * (first + pass)) + at] + (1 - next) * loop[at];
        }
    }
    return loop;
}

Level MeasureLevel(const std::vector<float>& samples) {
    Level level;
    double sum = 0;
    for (float s : samples) {
        level.peak = std::max(level.peak, double(std::abs(s)));
        sum += double(s) * s;
    }
    // Empty input gives an RMS of 0 and a peak of 0.
    level.rms = samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
    return level;
}

double Normalise(std::vector<float>& samples, double rmsDb, double peakDb) {
    const Level level = MeasureLevel(samples);
    // Silent or empty input is left unchanged with a gain of 1.
    if (level.peak <= 0) {
        return 1.0;
    }
    double gain = level.rms > 0 ? FromDb(rmsDb) / level.rms : 1.0;
    // The peak limit wins when it is lower. For example, with an RMS of 0.1 at a target of -20 dB
    // the gain would be 1.0, but a peak of 0.95 with a -1 dBFS limit gives 0.891/0.95 ≈ 0.94.
    gain = std::min(gain, FromDb(peakDb) / level.peak);
    for (float& s : samples) {
        s = float(s * gain);
    }
    return gain;
}

void WriteNamedFile(const std::filesystem::path& outFolder, const std::string& name,
                    const std::string& extension, const std::vector<uint8_t>& bytes) {
    // Only lower-case ASCII letters, digits and '_' are allowed, so a name can hold no path
    // separator or dot.
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
        throw ContentError("name \"" + name + "\" must be lower-case letters, digits and '_'");
    }
    std::filesystem::create_directories(outFolder);
    const auto path = outFolder / (name + extension);
    if (!WriteFileAtomically(path, bytes)) {
        throw ContentError("cannot write " + path.string());
    }
}

Json SoundFontCredit(const Json& soundFont, const std::string& name, const std::string& title) {
    // Only the file name of the sound font path goes into the credit.
    const std::filesystem::path path = soundFont.value("path", std::string(kDefaultSoundFont));
    return {{"name", name},
            {"title", title},
            {"package", soundFont.value("package", "fluid-soundfont-gm")},
            {"file", path.filename().string()},
            {"licence", soundFont.value("licence", "")},
            {"authors", soundFont.value("authors", "")},
            {"notice", soundFont.value("notice", "")}};
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& stereo, int rate, float quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    // A nonzero result means the settings were refused; only `info` has been set up at that point,
    // so only it is cleared.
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
    // The three header packets are flushed onto pages of their own before any audio is added.
    while (ogg_stream_flush(&stream, &page) != 0) {
        writePage();
    }
    const size_t frames = stereo.size() / 2;
    size_t done = 0;
    bool end = false;
    while (!end) {
        // Chunks hold up to 4096 frames. Once all frames are written the chunk is 0, and writing 0
        // frames signals the end of the stream. The drain below still runs once more to emit the
        // final packets, and then the loop stops.
        const size_t chunk = std::min<size_t>(4096, frames - done);
        // The encoder takes separate channel buffers, so the interleaved samples are split into
        // left and right.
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
                // pageout returns only full pages; the final flush after the loop writes any
                // partial page that remains.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage();
                }
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        writePage();
    }
    // Everything is released in the reverse order of its setup.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

void BuildMusic(const Json& recipe, const std::filesystem::path& outFolder,
                const std::filesystem::path& workFolder) {
    const Json soundFont = recipe.value("soundfont", Json::object());
    // One synthesiser serves every song and module; RenderLoop resets it before each render.
    SoundFontSynth synth(soundFont.value("path", std::string(kDefaultSoundFont)));
    Json credits = Json::array();
    std::filesystem::create_directories(workFolder);
    for (const Json& song : recipe.value("songs", Json::array())) {
        const std::string name = song.value("name", "");
        const Score score = ComposeScore(song);
        WriteNamedFile(workFolder, name, ".mid", EncodeMidiFile(score));
        std::vector<float> loop = RenderLoop(score, synth);
        const Json tone = song.value("tone", Json::object());
        // Tone gains are clamped to ±12 dB, the loudness target to -40 to -6 LUFS (default -16),
        // and the peak ceiling is fixed at -1 dBFS.
        ShapeTone(loop, kRate, std::clamp(tone.value("low", 0.0), -12.0, 12.0),
                  std::clamp(tone.value("high", 0.0), -12.0, 12.0));
        const double gain = MatchLoudness(
            loop, kRate, std::clamp(song.value("loudness", -16.0), -40.0, -6.0), -1.0);
        const Level level = MeasureLevel(loop);
        // Prints the loudness measured again after mastering, so it shows how close MatchLoudness
        // came to the target.
        std::printf("song %s: %.1f s, %.1f LUFS, peak %.1f dBFS (gain %.2f)\n", name.c_str(),
                    double(loop.size() / 2) / kRate, IntegratedLoudness(loop, kRate),
                    20 * std::log10(level.peak), gain);
        WriteNamedFile(outFolder, name, ".ogg",
                       EncodeOggVorbis(loop, kRate, song.value("quality", 0.4f)));
        credits.push_back(SoundFontCredit(soundFont, name, song.value("title", name)));
    }
    for (const Json& module : recipe.value("modules", Json::array())) {
        const std::string name = module.value("name", "");
        const Score score = ComposeScore(module);
        WriteNamedFile(workFolder, name, ".mid", EncodeMidiFile(score));
        WriteNamedFile(outFolder, name, ".xm", BuildModule(module, score, synth));
        std::printf("module %s: %.1f s\n", name.c_str(),
                    score.lengthBeats * score.SecondsPerBeat());
        credits.push_back(SoundFontCredit(soundFont, name, module.value("title", name)));
    }
    // The credits are dumped with an indent of 1 and a trailing newline.
    const std::string text = Json{{"assets", credits}}.dump(1) + "\n";
    WriteNamedFile(workFolder, "credits", ".json", std::vector<uint8_t>(text.begin(), text.end()));
}

} // namespace Tovo::Content
