// Generated sound files and measurements for the audio tests.
#pragma once

#include "audio/Mixer.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

namespace Tovo::AudioTest {

// A fresh, empty folder removed at the end of the test.
class TempFolder {
public:
    // The random number and a per-process counter give each folder a new name; any leftover folder
    // with that name is removed before the folder is created.
    TempFolder() {
        static int counter = 0;
        mPath = std::filesystem::temp_directory_path() /
                ("tovo_audio_" + std::to_string(std::random_device{}()) + "_" +
                 std::to_string(++counter));
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(mPath, ec);
    }
    const std::filesystem::path& Path() const { return mPath; }
    // Gives the full path of a file inside the folder as a string, for calls that take strings.
    std::string operator/(const std::string& name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

// Changes the working folder for the scope.
class WorkingFolder {
public:
    // Saves the current folder before changing it so that the destructor can go back; the working
    // folder is shared by the whole process.
    explicit WorkingFolder(const std::filesystem::path& path)
        : mOld(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(mOld); }

private:
    std::filesystem::path mOld;
};

// Creates any missing parent folders, then replaces an existing file with exactly these bytes.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// 16-bit sine PCM.
inline PcmData Sine(int rate, int channels, size_t frames, double hz, double amplitude = 0.5) {
    PcmData pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    pcm.bits = 16;
    for (size_t i = 0; i < frames; ++i) {
        // Each sample is written little-endian and repeated in every channel. With amplitude 0.5
        // the peak is lround(0.5 × 32767) = 16384; at 440 Hz and 22050 frames per second one cycle
        // spans about 50 frames.
        const auto v = static_cast<int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) {
            pcm.bytes.push_back(static_cast<uint8_t>(v));
            pcm.bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
    }
    return pcm;
}

// Little-endian writers: Put32(0x01020304) appends 04 03 02 01.
inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Appends exactly four characters of id, with no terminator.
inline void PutId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

// A plain WAV file; `formatTag` other than 1 makes a non-PCM file.
inline std::vector<uint8_t> MakeWav(const PcmData& pcm, uint16_t formatTag = 1) {
    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    // The RIFF size counts everything after its own field: 4 bytes of WAVE, 24 of format chunk and
    // 8 of data chunk header make 36.
    Put32(out, static_cast<uint32_t>(36 + pcm.bytes.size()));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 16);
    Put16(out, formatTag);
    Put16(out, static_cast<uint16_t>(pcm.channels));
    Put32(out, static_cast<uint32_t>(pcm.rate));
    // Bytes per second: mono 16-bit data at 22050 frames has a block of 2 bytes, which gives
    // 44100.
    Put32(out, static_cast<uint32_t>(pcm.rate * pcm.BlockAlign()));
    Put16(out, static_cast<uint16_t>(pcm.BlockAlign()));
    Put16(out, static_cast<uint16_t>(pcm.bits));
    PutId(out, "data");
    Put32(out, static_cast<uint32_t>(pcm.bytes.size()));
    out.insert(out.end(), pcm.bytes.begin(), pcm.bytes.end());
    return out;
}

// Encodes 16-bit PCM as Ogg Vorbis.
inline std::vector<uint8_t> MakeOgg(const PcmData& pcm) {
    // Setup follows the library's order: encoder settings at VBR quality 0.4, comments, analysis
    // state, block, and an Ogg stream with a fixed serial number.
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, 0.4f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    std::vector<uint8_t> out;
    ogg_page og;
    auto emit = [&](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, comment, code;
    // The three header packets are flushed onto pages of their own before any audio is added.
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &og))
        emit(og);
    const size_t frames = pcm.Frames();
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        // At most 1024 frames go in per pass. Once done reaches frames, the pass writes 0, which
        // tells the encoder that the input has ended.
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // Each channel has its own buffer row; At supplies the sample for that frame and
            // channel.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < pcm.channels; ++c)
                    buffer[c][i] = pcm.At(done + i, c);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        }
        // Blocks are analysed and pages emitted as soon as the encoder has them; the outer loop
        // ends only after a page marked end of stream has been emitted.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &og)) {
                    emit(og);
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
    }
    // Resources are released in reverse order of setup.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A four-channel ProTracker module: one looping square-wave sample played as a
// single long note on channel 1.
inline std::vector<uint8_t> MakeMod() {
    // The first 20 bytes are the title, padded with zeros.
    std::vector<uint8_t> out(20, 0);
    const char* title = "tovo test";
    std::copy(title, title + 9, out.begin());
    const uint16_t sampleWords = 64;
    // There are 31 sample headers of 30 bytes each, and only the first is filled. Lengths are
    // big-endian counts of 16-bit words, so 64 words are 128 bytes, looped from 0 over the whole
    // sample.
    for (int s = 0; s < 31; ++s) {
        std::vector<uint8_t> header(30, 0);
        if (s == 0) {
            header[22] = sampleWords >> 8;
            header[23] = sampleWords & 0xFF;
            header[25] = 64; // volume
            header[26] = 0;  // loop start
            header[27] = 0;
            header[28] = sampleWords >> 8; // loop length
            header[29] = sampleWords & 0xFF;
        }
        out.insert(out.end(), header.begin(), header.end());
    }
    out.push_back(1);   // song length
    out.push_back(127); // restart
    // All 128 order slots name pattern 0.
    std::vector<uint8_t> orders(128, 0);
    out.insert(out.end(), orders.begin(), orders.end());
    // M.K. marks the 31-sample, four-channel layout written above.
    PutId(out, "M.K.");
    // One pattern is 64 rows × 4 channels × 4 bytes = 1024 bytes, all empty except the first cell.
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    const uint16_t period = 428; // C-2
    // The cell splits sample number 1 into a high nibble in byte 0 and a low nibble at the top of
    // byte 2; the 12-bit period spans bytes 0 and 1.
    pattern[0] = static_cast<uint8_t>((1 & 0xF0) | (period >> 8));
    pattern[1] = period & 0xFF;
    pattern[2] = static_cast<uint8_t>((1 & 0x0F) << 4);
    out.insert(out.end(), pattern.begin(), pattern.end());
    // The 128 signed 8-bit sample bytes alternate 16 bytes of 100 with 16 bytes of -100, so the
    // loop holds four square-wave cycles.
    for (int i = 0; i < sampleWords * 2; ++i)
        out.push_back(static_cast<uint8_t>(i % 32 < 16 ? 100 : -100));
    return out;
}

// MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, stereo) whose side information
// is all zero: valid MP3 data that decodes to 1152 silent frames each.
inline std::vector<uint8_t> MakeSilentMp3(int frames) {
    std::vector<uint8_t> out;
    for (int i = 0; i < frames; ++i) {
        for (uint8_t b : {0xFF, 0xFB, 0x90, 0x00})
            out.push_back(b);
        // Each frame is the four header bytes plus 413 zero bytes, 417 bytes in all.
        out.resize(out.size() + 413, 0);
    }
    return out;
}

// Root mean square of one channel of interleaved stereo frames [from, to).
inline double Rms(const std::vector<float>& stereo, int channel, size_t from = 0,
                  size_t to = SIZE_MAX) {
    // Clamps the end to the number of stereo frames, so the default end covers the whole buffer;
    // an empty or reversed range gives 0.
    to = std::min(to, stereo.size() / 2);
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
    // A constant 0.5 gives 0.5, and a sine of amplitude A gives about A / √2.
    return std::sqrt(sum / double(to - from));
}

// Upward zero crossings of one channel: twice the count for twice the pitch.
inline int Crossings(const std::vector<float>& stereo, int channel, size_t from = 0,
                     size_t to = SIZE_MAX) {
    to = std::min(to, stereo.size() / 2);
    int count = 0;
    // Each frame is compared with the one before it, so counting starts at from + 1, and a sample
    // of exactly zero counts as crossed from below. A 440 Hz tone over one second gives about 440.
    for (size_t i = from + 1; i < to; ++i) {
        if (stereo[2 * (i - 1) + channel] < 0.0f && stereo[2 * i + channel] >= 0.0f)
            ++count;
    }
    return count;
}

} // namespace Tovo::AudioTest
