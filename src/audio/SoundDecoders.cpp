/*
 * Turns sound files held in memory into PCM, and into pull-style streams for music. WAV and AU are
 * parsed directly. Ogg Vorbis, MP3 and tracker modules go through libvorbisfile, libmpg123 and
 * libxmp, each wrapped in a StreamDecoder whose library callbacks read from a MemoryReader over
 * shared bytes that the stream keeps alive. Whole-file decoding runs such a stream to its end
 * through DecodeAll. Cache files are WAVs with extra "dep " and "xor " chunks: BuildCacheWav and
 * WriteCacheWav write them, and ParseWav reads them back.
 */
#include "audio/SoundDecoders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <mpg123.h>
#include <vorbis/vorbisfile.h>
#include <xmp.h>

namespace Tovo {

namespace {

// Sets the message only when the caller passed a place for it; returning false lets it serve as a
// failing result.
bool Fail(std::string* error, const char* message) {
    if (error)
        *error = message;
    return false;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// AU headers store their fields big-endian, unlike RIFF.
uint32_t Be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Any printable ASCII byte qualifies; only the odd-chunk padding check in ParseWav uses this.
bool LooksLikeChunkId(const uint8_t* p) {
    for (int i = 0; i < 4; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7e)
            return false;
    }
    return true;
}

// The single gate on layout for every decoder: one or two channels, 8 or 16 bits, and 100 ...
// 200000 Hz.
bool ValidFormat(int channels, int rate, int bits) {
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= 100 &&
           rate <= 200000;
}

// The code is complemented, then split into a sign, a 3-bit exponent and a 4-bit mantissa; the
// bias added before the shift is taken off after it. For example, 0xFF gives exponent 0 and
// mantissa 0, so 0x84 - 0x84 = 0. And 0x00 gives a set sign, exponent 7 and mantissa 15, so (120 +
// 132) << 7 = 32256, minus 132 is 32124, and the result is -32124.
int16_t MuLawToLinear(uint8_t code) {
    code = static_cast<uint8_t>(~code);
    const int sign = code & 0x80;
    const int exponent = (code >> 4) & 0x07;
    const int mantissa = code & 0x0F;
    int sample = ((mantissa << 3) + 0x84) << exponent;
    sample -= 0x84;
    return static_cast<int16_t>(sign ? -sample : sample);
}

// Writes little-endian, the order RIFF readers expect.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

// A read position over shared bytes, for the decoders' callbacks.
struct MemoryReader {
    SharedBytes bytes;
    size_t pos = 0;

    // Never copies past the end: a request larger than what is left is shortened, and a request at
    // the end returns 0.
    size_t Read(void* out, size_t n) {
        const size_t left = bytes->size() - pos;
        n = std::min(n, left);
        if (n)
            std::memcpy(out, bytes->data() + pos, n);
        pos += n;
        return n;
    }
    // Any whence other than SEEK_SET and SEEK_CUR counts from the end. A target outside 0 ... size
    // returns -1 and leaves the position unchanged; otherwise the new position is returned.
    long Seek(long long offset, int whence) {
        long long base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<long long>(pos)
                                              : static_cast<long long>(bytes->size());
        const long long target = base + offset;
        if (target < 0 || target > static_cast<long long>(bytes->size()))
            return -1;
        pos = static_cast<size_t>(target);
        return static_cast<long>(pos);
    }
};

// The whole-file decoders copy the caller's buffer, because the streams hold their bytes as shared
// data.
SharedBytes CopyBytes(const uint8_t* data, size_t size) {
    return std::make_shared<const std::vector<uint8_t>>(data, data + size);
}

// Reads a whole stream into 16-bit PCM; `expectedFrames` (when known) must be met exactly.
std::optional<PcmData> DecodeAll(StreamDecoder& decoder, std::optional<uint64_t> expectedFrames,
                                 std::string* error) {
    PcmData pcm;
    pcm.channels = decoder.Channels();
    pcm.rate = decoder.Rate();
    pcm.bits = 16;
    // A decoder whose layout fails the check is refused before any PCM is read.
    if (!ValidFormat(pcm.channels, pcm.rate, pcm.bits)) {
        Fail(error, "unsupported channel count or rate");
        return std::nullopt;
    }
    const size_t block = static_cast<size_t>(pcm.BlockAlign());
    if (expectedFrames) {
        // A stated length of zero, or one whose bytes would exceed kMaxDecodedSoundBytes, is
        // refused before the buffer is reserved.
        if (*expectedFrames == 0 || *expectedFrames > kMaxDecodedSoundBytes / block) {
            Fail(error, "sound length out of range");
            return std::nullopt;
        }
        pcm.bytes.reserve(static_cast<size_t>(*expectedFrames) * block);
    }
    std::vector<int16_t> chunk(4096 * static_cast<size_t>(pcm.channels));
    for (;;) {
        // Reads at most 4096 frames per call into an interleaved chunk. A result of 0 or less ends
        // the loop, whether the stream is done or failed.
        const long got = decoder.Read(chunk.data(), 4096);
        if (got <= 0)
            break;
        const size_t bytes = static_cast<size_t>(got) * block;
        // The limit is checked before each chunk is appended, so the buffer never grows past
        // kMaxDecodedSoundBytes.
        if (pcm.bytes.size() + bytes > kMaxDecodedSoundBytes) {
            Fail(error, "sound too long");
            return std::nullopt;
        }
        // Each signed sample is stored as two little-endian bytes.
        for (size_t i = 0; i < static_cast<size_t>(got) * pcm.channels; ++i) {
            const uint16_t v = static_cast<uint16_t>(chunk[i]);
            pcm.bytes.push_back(static_cast<uint8_t>(v));
            pcm.bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
        if (expectedFrames && pcm.Frames() >= *expectedFrames)
            break;
    }
    if (expectedFrames) {
        // The buffer is sized from the stream's stated length and must be filled completely.
        if (pcm.Frames() < *expectedFrames) {
            Fail(error, "stream ended before its stated length");
            return std::nullopt;
        }
        // The last chunk may overshoot. For example, with 10000 frames expected and full reads of
        // 4096, reading stops at 12288 frames and is cut back to 10000.
        pcm.bytes.resize(static_cast<size_t>(*expectedFrames) * block);
    } else if (pcm.bytes.empty()) {
        Fail(error, "no audio data");
        return std::nullopt;
    }
    return pcm;
}

// --- Ogg Vorbis ---

class OggStream : public StreamDecoder {
public:
    explicit OggStream(SharedBytes bytes) { mReader.bytes = std::move(bytes); }
    ~OggStream() override {
        if (mOpen)
            ov_clear(&mFile);
    }

    bool Open() {
        ov_callbacks callbacks{};
        // Libvorbisfile counts in items of `size` bytes, so the byte count is converted back into
        // whole items.
        callbacks.read_func = [](void* out, size_t size, size_t count, void* src) -> size_t {
            if (size == 0)
                return 0;
            return static_cast<MemoryReader*>(src)->Read(out, size * count) / size;
        };
        callbacks.seek_func = [](void* src, ogg_int64_t offset, int whence) -> int {
            return static_cast<MemoryReader*>(src)->Seek(offset, whence) < 0 ? -1 : 0;
        };
        callbacks.close_func = nullptr;
        callbacks.tell_func = [](void* src) -> long {
            return static_cast<long>(static_cast<MemoryReader*>(src)->pos);
        };
        // On failure nothing was opened, so the destructor must not clear the file.
        if (ov_open_callbacks(&mReader, &mFile, nullptr, 0, callbacks) != 0)
            return false;
        // Set before the layout checks, so a file that fails them is still cleared by the
        // destructor.
        mOpen = true;
        const vorbis_info* info = ov_info(&mFile, -1);
        if (!info)
            return false;
        mChannels = info->channels;
        mRate = static_cast<int>(info->rate);
        // Every chained section must share the first one's layout.
        const long links = ov_streams(&mFile);
        for (long i = 0; i < links; ++i) {
            const vorbis_info* link = ov_info(&mFile, static_cast<int>(i));
            if (!link || link->channels != mChannels || link->rate != info->rate)
                return false;
        }
        // Whatever the library accepted, only mono and stereo are allowed through.
        return mChannels >= 1 && mChannels <= 2;
    }

    std::optional<uint64_t> TotalFrames() {
        const ogg_int64_t total = ov_pcm_total(&mFile, -1);
        if (total < 0)
            return std::nullopt;
        return static_cast<uint64_t>(total);
    }

    long Read(int16_t* out, size_t frames) override {
        size_t done = 0;
        const size_t block = static_cast<size_t>(mChannels) * 2;
        while (done < frames) {
            int section = 0;
            const long got =
                ov_read(&mFile, reinterpret_cast<char*>(out + done * mChannels),
                        static_cast<int>(std::min<size_t>((frames - done) * block, 1 << 16)), 0, 2,
                        1, &section);
            if (got == OV_HOLE)
                continue; // a gap in the data; decoding goes on
            // An error after some frames were read returns those frames; -1 is only for an error
            // on the first call.
            if (got < 0)
                return done ? static_cast<long>(done) : -1;
            if (got == 0)
                break;
            // The byte count is turned back into frames.
            done += static_cast<size_t>(got) / block;
        }
        return static_cast<long>(done);
    }

    bool Seek(uint32_t millisecond) override {
        // Converts milliseconds to frames. For example, 1500 ms at 44100 Hz is 66150.
        return ov_pcm_seek(&mFile, static_cast<ogg_int64_t>(millisecond) * mRate / 1000) == 0;
    }

private:
    MemoryReader mReader;
    OggVorbis_File mFile{};
    bool mOpen = false;
};

// --- WAV stream (music) ---

class WavStream : public StreamDecoder {
public:
    WavStream(SharedBytes bytes, PcmData pcm) : mBytes(std::move(bytes)), mPcm(std::move(pcm)) {
        mChannels = mPcm.channels;
        mRate = mPcm.rate;
    }
    long Read(int16_t* out, size_t frames) override {
        const size_t total = mPcm.Frames();
        // Returns 0 once the position has reached the end.
        const size_t n = std::min(frames, total - mFrame);
        for (size_t f = 0; f < n; ++f) {
            for (int c = 0; c < mChannels; ++c) {
                const float v = mPcm.At(mFrame + f, c);
                // The value is scaled by 32768 and clamped to the int16 range, so exactly 1.0
                // becomes 32767.
                out[f * mChannels + c] =
                    static_cast<int16_t>(std::clamp(v * 32768.0f, -32768.0f, 32767.0f));
            }
        }
        mFrame += n;
        return static_cast<long>(n);
    }
    bool Seek(uint32_t millisecond) override {
        // A time past the end clamps to the end, so the next Read returns 0. The call always
        // succeeds.
        mFrame = std::min<size_t>(static_cast<uint64_t>(millisecond) * mRate / 1000, mPcm.Frames());
        return true;
    }

private:
    SharedBytes mBytes;
    PcmData mPcm;
    size_t mFrame = 0;
};

// --- MP3 ---

class Mp3Stream : public StreamDecoder {
public:
    explicit Mp3Stream(SharedBytes bytes) { mReader.bytes = std::move(bytes); }
    ~Mp3Stream() override {
        if (mHandle) {
            mpg123_close(mHandle);
            mpg123_delete(mHandle);
        }
    }

    bool Open() {
        // Thread-safe one-time setup; the library's global init is called only for API versions
        // that still need it.
        static const bool initialised = [] {
#if MPG123_API_VERSION < 46
            mpg123_init();
#endif
            return true;
        }();
        (void)initialised;
        int err = MPG123_OK;
        mHandle = mpg123_new(nullptr, &err);
        if (!mHandle)
            return false;
        // ID3v2 tags are skipped, not parsed: their size field alone would
        // make the library allocate and fill up to 256 MB for a damaged tag.
        mpg123_param(mHandle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
        // Only 16-bit output, at whatever rate and channel count the file has.
        mpg123_format_none(mHandle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(mHandle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(
                mHandle,
                [](void* src, void* out, size_t n) -> ssize_t {
                    return static_cast<ssize_t>(static_cast<MemoryReader*>(src)->Read(out, n));
                },
                [](void* src, off_t offset, int whence) -> off_t {
                    return static_cast<off_t>(
                        static_cast<MemoryReader*>(src)->Seek(offset, whence));
                },
                nullptr) != MPG123_OK)
            return false;
        if (mpg123_open_handle(mHandle, &mReader) != MPG123_OK)
            return false;
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(mHandle, &rate, &channels, &encoding) != MPG123_OK)
            return false;
        // Refuses a stream whose first format is not signed 16-bit.
        if (encoding != MPG123_ENC_SIGNED_16)
            return false;
        // Narrows the allowed output to the format just found, which fixes mRate and mChannels for
        // Read and Seek.
        mpg123_format_none(mHandle);
        mpg123_format(mHandle, rate, channels, MPG123_ENC_SIGNED_16);
        mRate = static_cast<int>(rate);
        mChannels = channels;
        return channels >= 1 && channels <= 2;
    }

    long Read(int16_t* out, size_t frames) override {
        const size_t block = static_cast<size_t>(mChannels) * 2;
        size_t done = 0;
        while (done < frames) {
            size_t got = 0;
            const int rc =
                mpg123_read(mHandle, reinterpret_cast<unsigned char*>(out + done * mChannels),
                            (frames - done) * block, &got);
            done += got / block;
            // A successful read that yields no bytes also ends the loop, so a stalled stream
            // cannot spin here.
            if (rc == MPG123_DONE || (rc == MPG123_OK && got == 0))
                break;
            // A format change notice carries no error, so reading goes on.
            if (rc == MPG123_NEW_FORMAT)
                continue;
            if (rc != MPG123_OK)
                return done ? static_cast<long>(done) : -1;
        }
        return static_cast<long>(done);
    }

    bool Seek(uint32_t millisecond) override {
        // The target is given in frames from the start. It succeeds when the library returns a
        // non-negative offset.
        return mpg123_seek(mHandle,
                           static_cast<off_t>(static_cast<uint64_t>(millisecond) * mRate / 1000),
                           SEEK_SET) >= 0;
    }

private:
    MemoryReader mReader;
    mpg123_handle* mHandle = nullptr;
};

// --- Tracker modules ---

class ModuleStream : public StreamDecoder {
public:
    // Modules always render as stereo at 44100 Hz, which is what Start passes to the player.
    explicit ModuleStream(SharedBytes bytes) : mBytes(std::move(bytes)) {
        mChannels = 2;
        mRate = 44100;
    }
    ~ModuleStream() override {
        // Teardown runs in the reverse order of setup, and each step only if its setup step
        // succeeded.
        if (mContext) {
            if (mPlaying)
                xmp_end_player(mContext);
            if (mLoaded)
                xmp_release_module(mContext);
            xmp_free_context(mContext);
        }
    }

    bool Open() {
        mContext = xmp_create_context();
        // An empty buffer is refused before the library sees it.
        if (!mContext || mBytes->empty())
            return false;
        if (xmp_load_module_from_memory(mContext, mBytes->data(),
                                        static_cast<long>(mBytes->size())) != 0)
            return false;
        mLoaded = true;
        return Start();
    }

    long Read(int16_t* out, size_t frames) override {
        if (mEnded)
            return 0;
        // The module plays once; looping is the caller's (it seeks back to 0).
        const int rc = xmp_play_buffer(mContext, out, static_cast<int>(frames * 4), 1);
        // The end is sticky: every later Read returns 0 until Seek restarts the player.
        if (rc == -XMP_END) {
            mEnded = true;
            return 0;
        }
        if (rc != 0)
            return -1;
        // On success the whole buffer counts as filled.
        return static_cast<long>(frames);
    }

    // Seeking restarts the player from the beginning and then jumps forward. The jump is skipped
    // for 0 and capped at the int range.
    bool Seek(uint32_t millisecond) override {
        if (mPlaying)
            xmp_end_player(mContext);
        mPlaying = false;
        if (!Start())
            return false;
        if (millisecond > 0)
            xmp_seek_time(mContext, static_cast<int>(std::min<uint32_t>(millisecond, 0x7fffffff)));
        return true;
    }

private:
    bool Start() {
        if (xmp_start_player(mContext, 44100, 0) != 0)
            return false;
        mPlaying = true;
        mEnded = false;
        xmp_play_buffer(mContext, nullptr, 0, 0); // reset the loop counter
        return true;
    }

    SharedBytes mBytes;
    xmp_context mContext = nullptr;
    bool mLoaded = false;
    bool mPlaying = false;
    bool mEnded = false;
};

} // namespace

// --- WAV ---

std::optional<WavFile> ParseWav(const uint8_t* data, size_t size, std::string* error) {
    // Anything shorter than the 12-byte RIFF header, or with the wrong tags, is refused before the
    // chunk walk.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        Fail(error, "not a RIFF/WAVE file");
        return std::nullopt;
    }
    WavFile wav;
    // These values hold when no "fmt " chunk comes before "data".
    wav.pcm.channels = 1;
    wav.pcm.rate = 22050;
    wav.pcm.bits = 16;
    size_t pos = 12;
    // Walks the chunks while a full 8-byte header remains. Every step keeps pos within the buffer,
    // because a chunk that claims more than is left stops the walk.
    while (size - pos >= 8) {
        const uint8_t* header = data + pos;
        const uint32_t length = Le32(header + 4);
        const size_t start = pos + 8;
        const size_t left = size - start;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (length < 16 || left < 16) {
                Fail(error, "short fmt chunk");
                return std::nullopt;
            }
            // Only format tag 1 is accepted. Channels, rate and bits are read from offsets 2, 4
            // and 14 of the chunk.
            if (Le16(data + start) != 1) {
                Fail(error, "not PCM");
                return std::nullopt;
            }
            wav.pcm.channels = Le16(data + start + 2);
            // The rate is capped at the int range so the cast stays positive; ValidFormat then
            // refuses it.
            wav.pcm.rate = static_cast<int>(std::min<uint32_t>(Le32(data + start + 4), 0x7fffffff));
            wav.pcm.bits = Le16(data + start + 14);
        } else if (std::memcmp(header, "dep ", 4) == 0) {
            if (left < 2) {
                Fail(error, "short dep chunk");
                return std::nullopt;
            }
            // A 2-byte path length, then the path, then the source time as two little-endian
            // 32-bit halves. A stated length of 300 is read as 255, the cap that BuildCacheWav
            // also applies.
            size_t n = Le16(data + start);
            if (n >= 256)
                n = 255;
            if (left < 2 + n + 8) {
                Fail(error, "short dep chunk");
                return std::nullopt;
            }
            wav.hasDependency = true;
            wav.dependencyPath.assign(reinterpret_cast<const char*>(data + start + 2), n);
            wav.dependencyTime = static_cast<uint64_t>(Le32(data + start + 2 + n)) |
                                 (static_cast<uint64_t>(Le32(data + start + 6 + n)) << 32);
        } else if (std::memcmp(header, "xor ", 4) == 0) {
            if (left < 1) {
                Fail(error, "short xor chunk");
                return std::nullopt;
            }
            // One key byte, which every data byte is XORed with below.
            wav.key = data[start];
        } else if (std::memcmp(header, "data", 4) == 0) {
            // The format is checked here, when the samples are reached, so a "fmt " chunk placed
            // after "data" is never used.
            if (!ValidFormat(wav.pcm.channels, wav.pcm.rate, wav.pcm.bits)) {
                Fail(error, "unsupported sample format");
                return std::nullopt;
            }
            // A data chunk longer than the rest of the file is refused rather than trimmed.
            if (length > left) {
                Fail(error, "truncated data chunk");
                return std::nullopt;
            }
            wav.pcm.bytes.assign(data + start, data + start + length);
            for (uint8_t& b : wav.pcm.bytes)
                b ^= wav.key;
            // A partial last frame is not playable.
            wav.pcm.bytes.resize(wav.pcm.Frames() * wav.pcm.BlockAlign());
            return wav;
        }
        if (length > left)
            break;
        size_t next = start + length;
        // RIFF pads odd chunks to even sizes, but cache files are written
        // without padding: take the pad byte only when the unpadded position
        // does not hold a chunk id and the padded one does.
        if ((length & 1) && size - next >= 9 && !LooksLikeChunkId(data + next) &&
            LooksLikeChunkId(data + next + 1))
            ++next;
        pos = next;
    }
    Fail(error, "no data chunk");
    return std::nullopt;
}

std::vector<uint8_t> BuildCacheWav(const PcmData& pcm, const std::string& sourcePath,
                                   uint64_t sourceTime, uint8_t key) {
    // The path is cut to 255 bytes, the most ParseWav reads back.
    const std::string path = sourcePath.substr(0, std::min<size_t>(sourcePath.size(), 255));
    const uint32_t dataLength = static_cast<uint32_t>(pcm.bytes.size());
    std::vector<uint8_t> out;
    out.reserve(pcm.bytes.size() + path.size() + 80);
    PutId(out, "RIFF");
    Put32(out, dataLength + 36);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(pcm.channels));
    Put32(out, static_cast<uint32_t>(pcm.rate));
    Put32(out, static_cast<uint32_t>(pcm.rate * pcm.BlockAlign()));
    Put16(out, static_cast<uint16_t>(pcm.BlockAlign()));
    Put16(out, static_cast<uint16_t>(pcm.bits));
    PutId(out, "dep ");
    // The chunk holds the 2-byte length, the path and 8 bytes of time. Odd lengths get no pad
    // byte, which is why ParseWav tests for one.
    Put32(out, static_cast<uint32_t>(path.size() + 10));
    Put16(out, static_cast<uint16_t>(path.size()));
    for (char c : path)
        out.push_back(static_cast<uint8_t>(c));
    Put32(out, static_cast<uint32_t>(sourceTime));
    Put32(out, static_cast<uint32_t>(sourceTime >> 32));
    PutId(out, "xor ");
    // A one-byte chunk, written without padding. The "data" id right after it is what ParseWav's
    // padding test finds.
    Put32(out, 1);
    out.push_back(key);
    PutId(out, "data");
    Put32(out, dataLength);
    for (uint8_t b : pcm.bytes)
        out.push_back(b ^ key);
    return out;
}

bool WriteCacheWav(const std::string& path, const PcmData& pcm, const std::string& sourcePath,
                   uint64_t sourceTime, uint8_t key) {
    const std::vector<uint8_t> bytes = BuildCacheWav(pcm, sourcePath, sourceTime, key);
    // Writes to a ".tmp" name and renames it into place. A partly written file is left only under
    // the temporary name, and it is removed on failure.
    const std::string temp = path + ".tmp";
    {
        // The stream is closed at the end of this block, before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        // Removes the temporary file after a failed rename, and still reports failure.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// --- AU ---

std::optional<PcmData> ParseAu(const uint8_t* data, size_t size, std::string* error) {
    if (size < 24 || std::memcmp(data, ".snd", 4) != 0) {
        Fail(error, "not an AU file");
        return std::nullopt;
    }
    // The header fields are big-endian words at offsets 4 to 20: data offset, length, encoding,
    // rate and channels.
    const uint32_t offset = Be32(data + 4);
    uint32_t length = Be32(data + 8);
    const uint32_t encoding = Be32(data + 12);
    const uint32_t rate = Be32(data + 16);
    const uint32_t channels = Be32(data + 20);
    // The data may not start inside the 24-byte header, nor past the end of the file.
    if (offset < 24 || offset > size) {
        Fail(error, "bad data offset");
        return std::nullopt;
    }
    const size_t available = size - offset;
    // An all-ones length means the length is unknown.
    if (length == 0xFFFFFFFFu) // unknown length: up to the end of the file
        length = static_cast<uint32_t>(std::min<size_t>(available, 0xFFFFFFFEu));
    if (length > available) {
        Fail(error, "truncated data");
        return std::nullopt;
    }
    // Encoding 1 is 8-bit mu-law and encoding 2 is 8-bit linear; all others are refused.
    if (encoding != 1 && encoding != 2) {
        Fail(error, "unsupported encoding");
        return std::nullopt;
    }
    PcmData pcm;
    // The channel count is capped at 3 so the cast cannot overflow, and ValidFormat then refuses
    // anything above 2.
    pcm.channels = static_cast<int>(std::min<uint32_t>(channels, 3));
    pcm.rate = static_cast<int>(std::min<uint32_t>(rate, 0x7fffffff));
    pcm.bits = encoding == 1 ? 16 : 8;
    if (!ValidFormat(pcm.channels, pcm.rate, pcm.bits)) {
        Fail(error, "unsupported channel count or rate");
        return std::nullopt;
    }
    // Rounded down to whole frames. For example, 7 bytes in stereo give 6 samples.
    const size_t samples = (length / pcm.channels) * pcm.channels;
    if (samples == 0) {
        Fail(error, "no audio data");
        return std::nullopt;
    }
    const uint8_t* in = data + offset;
    // Each mu-law byte expands to one little-endian 16-bit sample, so the PCM is twice the input
    // length.
    if (encoding == 1) {
        pcm.bytes.resize(samples * 2);
        for (size_t i = 0; i < samples; ++i) {
            const uint16_t v = static_cast<uint16_t>(MuLawToLinear(in[i]));
            pcm.bytes[2 * i] = static_cast<uint8_t>(v);
            pcm.bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    } else {
        // AU linear 8-bit samples are signed; buffers hold unsigned 8-bit samples.
        pcm.bytes.resize(samples);
        for (size_t i = 0; i < samples; ++i)
            pcm.bytes[i] = static_cast<uint8_t>(in[i] ^ 0x80);
    }
    return pcm;
}

// --- whole-file decoders ---

std::optional<PcmData> DecodeOgg(const uint8_t* data, size_t size, std::string* error) {
    OggStream stream(CopyBytes(data, size));
    if (!stream.Open()) {
        Fail(error, "not a playable Ogg Vorbis stream");
        return std::nullopt;
    }
    const std::optional<uint64_t> total = stream.TotalFrames();
    // Vorbis data is decoded against its stated total, so a stream without one is refused.
    if (!total) {
        Fail(error, "Ogg Vorbis stream without a length");
        return std::nullopt;
    }
    return DecodeAll(stream, total, error);
}

std::optional<PcmData> DecodeMp3(const uint8_t* data, size_t size, std::string* error) {
    Mp3Stream stream(CopyBytes(data, size));
    if (!stream.Open()) {
        Fail(error, "not a playable MP3 stream");
        return std::nullopt;
    }
    // MP3 gives no trusted length up front, so decoding runs until the stream ends.
    return DecodeAll(stream, std::nullopt, error);
}

// --- stream factories ---

std::unique_ptr<StreamDecoder> OpenOggStream(SharedBytes bytes) {
    auto stream = std::make_unique<OggStream>(std::move(bytes));
    if (!stream->Open())
        return nullptr;
    return stream;
}

std::unique_ptr<StreamDecoder> OpenWavStream(SharedBytes bytes) {
    // The whole file is parsed up front, including any cache-file XOR, and the stream then serves
    // frames from that PCM.
    std::optional<WavFile> wav = ParseWav(bytes->data(), bytes->size());
    if (!wav || wav->pcm.Frames() == 0)
        return nullptr;
    return std::make_unique<WavStream>(std::move(bytes), std::move(wav->pcm));
}

std::unique_ptr<StreamDecoder> OpenMp3Stream(SharedBytes bytes) {
    auto stream = std::make_unique<Mp3Stream>(std::move(bytes));
    if (!stream->Open())
        return nullptr;
    return stream;
}

std::unique_ptr<StreamDecoder> OpenModuleStream(SharedBytes bytes) {
    auto stream = std::make_unique<ModuleStream>(std::move(bytes));
    if (!stream->Open())
        return nullptr;
    return stream;
}

} // namespace Tovo
