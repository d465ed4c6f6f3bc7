// Decoders of sound files held in memory: WAV (with the decoded-sound cache
// chunks), Sun AU, Ogg Vorbis, MP3 and tracker modules.
#pragma once

#include "audio/Mixer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tovo {

// Largest decoded sound effect accepted (about six minutes of 44.1 kHz stereo).
inline constexpr size_t kMaxDecodedSoundBytes = 64u << 20;

// What a WAV file held besides its samples: the cache chunks.
struct WavFile {
    PcmData pcm;
    uint8_t key = 0; // every data byte was XORed with it (already undone)
    bool hasDependency = false;
    std::string dependencyPath; // the source a cache file was decoded from
    uint64_t dependencyTime = 0;
};

// Parses a RIFF/WAVE file with PCM data (8 or 16 bits, 1 or 2 channels). The
// "dep " and "xor " chunks of cache files are read; the caller checks the
// dependency. Fails (nullopt, `error` set) on anything else.
std::optional<WavFile> ParseWav(const uint8_t* data, size_t size, std::string* error = nullptr);

// Sun/NeXT ".snd" audio: 8-bit mu-law (expanded to 16 bits) or 8-bit linear PCM.
std::optional<PcmData> ParseAu(const uint8_t* data, size_t size, std::string* error = nullptr);

// Whole-file decoders to 16-bit PCM.
std::optional<PcmData> DecodeOgg(const uint8_t* data, size_t size, std::string* error = nullptr);
std::optional<PcmData> DecodeMp3(const uint8_t* data, size_t size, std::string* error = nullptr);

// Writes a cache file: "RIFF"/"WAVE", "fmt ", "dep " (source path and time),
// "xor " (key) and the data XORed with the key. Written to a temporary file
// and renamed over `path`, so readers never see a half-written cache.
bool WriteCacheWav(const std::string& path, const PcmData& pcm, const std::string& sourcePath,
                   uint64_t sourceTime, uint8_t key);
// The bytes WriteCacheWav writes.
std::vector<uint8_t> BuildCacheWav(const PcmData& pcm, const std::string& sourcePath,
                                   uint64_t sourceTime, uint8_t key);

// A decoder that produces interleaved 16-bit frames on demand (music).
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;
    int Channels() const { return mChannels; }
    int Rate() const { return mRate; }
    // Reads up to `frames` frames; returns the number read, 0 at the end and
    // -1 on a decoding error.
    virtual long Read(int16_t* out, size_t frames) = 0;
    // Moves to `millisecond` from the start; false when not possible.
    virtual bool Seek(uint32_t millisecond) = 0;

protected:
    int mChannels = 2;
    int mRate = 44100;
};

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Each returns null when the data cannot be decoded.
std::unique_ptr<StreamDecoder> OpenOggStream(SharedBytes bytes);
std::unique_ptr<StreamDecoder> OpenWavStream(SharedBytes bytes);
std::unique_ptr<StreamDecoder> OpenMp3Stream(SharedBytes bytes);
// Tracker modules (MOD, XM, S3M, IT, ...), rendered at 44100 Hz stereo.
std::unique_ptr<StreamDecoder> OpenModuleStream(SharedBytes bytes);

} // namespace Tovo
