/*
 * Checks the decoders that turn sound files into PCM: WAV parsing, including the scrambled cache
 * variant with its dependency record, AU files with μ-law and signed 8-bit data, Ogg and MP3
 * decoding, and the stream openers. Small builders (Riff, Fmt, Au, WithByte) assemble inputs in
 * memory byte by byte, so each case controls every header field, while AudioFixtures.h supplies
 * sines and whole encoded files. Table-driven tests pair each input with its expected outcome and
 * print the case name, plus ParseWav's error string, when an assertion fails.
 */
#include "AudioFixtures.h"

#include "audio/SoundDecoders.h"

#include <gtest/gtest.h>

namespace Tovo {
namespace {

using namespace AudioTest;

// Builds a RIFF/WAVE file from raw chunks (id, payload), with optional pad bytes after odd chunks.
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks,
                          bool pad) {
    // The RIFF size field is written as 0 and never patched; the accepted cases below parse
    // anyway, so the parser must not depend on it.
    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    Put32(out, 0);
    PutId(out, "WAVE");
    for (const auto& [id, payload] : chunks) {
        PutId(out, id.c_str());
        // Each chunk header records the unpadded payload size, so with pad set an odd payload is
        // followed by a byte its size does not count.
        Put32(out, static_cast<uint32_t>(payload.size()));
        out.insert(out.end(), payload.begin(), payload.end());
        if (pad && (payload.size() & 1))
            out.push_back(0);
    }
    return out;
}

// Builds a 16-byte fmt payload whose byte rate and block align are derived; for example, 2
// channels at 8000 Hz and 16 bits give 32000 bytes per second and a 4-byte block.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> out;
    Put16(out, tag);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * bits / 8);
    Put16(out, static_cast<uint16_t>(channels * bits / 8));
    Put16(out, bits);
    return out;
}

TEST(ParseWav, AcceptsPcmAndRejectsEverythingElse) {
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    // With data before any fmt chunk the parser falls back to 1 channel, 22050 Hz and 16 bits. Six
    // data bytes with a 4-byte stereo block keep only 4. Both a padded and an unpadded odd chunk
    // must be stepped over. Format tag 3, 24 bits, six channels, a zero rate, a 4-byte fmt chunk
    // and a missing data chunk are all refused.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        bool ok;
        int channels, rate, bits;
        size_t bytes;
    } cases[] = {
        {"mono 16", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", four}}, false), true, 1, 8000, 16,
         4},
        {"stereo 8", Riff({{"fmt ", Fmt(1, 2, 11025, 8)}, {"data", four}}, false), true, 2, 11025,
         8, 4},
        {"data before fmt uses defaults", Riff({{"data", four}}, false), true, 1, 22050, 16, 4},
        {"partial frame dropped",
         Riff({{"fmt ", Fmt(1, 2, 8000, 16)}, {"data", {1, 2, 3, 4, 5, 6}}}, false), true, 2, 8000,
         16, 4},
        {"padded odd chunk",
         Riff({{"LIST", {1, 2, 3}}, {"fmt ", Fmt(1, 1, 8000, 8)}, {"data", four}}, true), true, 1,
         8000, 8, 4},
        {"unpadded odd chunk",
         Riff({{"junk", {1, 2, 3}}, {"fmt ", Fmt(1, 1, 8000, 8)}, {"data", four}}, false), true, 1,
         8000, 8, 4},
        {"float format", Riff({{"fmt ", Fmt(3, 1, 8000, 32)}, {"data", four}}, false), false, 0, 0,
         0, 0},
        {"24 bits", Riff({{"fmt ", Fmt(1, 1, 8000, 24)}, {"data", four}}, false), false, 0, 0, 0,
         0},
        {"six channels", Riff({{"fmt ", Fmt(1, 6, 8000, 16)}, {"data", four}}, false), false, 0, 0,
         0, 0},
        {"zero rate", Riff({{"fmt ", Fmt(1, 1, 0, 16)}, {"data", four}}, false), false, 0, 0, 0, 0},
        {"short fmt", Riff({{"fmt ", {1, 0, 1, 0}}, {"data", four}}, false), false, 0, 0, 0, 0},
        {"no data", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}}, false), false, 0, 0, 0, 0},
        {"not RIFF", std::vector<uint8_t>(64, 'x'), false, 0, 0, 0, 0},
        {"empty", {}, false, 0, 0, 0, 0},
    };
    // ASSERT stops at the first wrong outcome, and rejected cases have no fields to compare, hence
    // the continue.
    for (const auto& c : cases) {
        std::string error;
        const std::optional<WavFile> wav = ParseWav(c.file.data(), c.file.size(), &error);
        ASSERT_EQ(wav.has_value(), c.ok) << c.name << ": " << error;
        if (!wav)
            continue;
        EXPECT_EQ(wav->pcm.channels, c.channels) << c.name;
        EXPECT_EQ(wav->pcm.rate, c.rate) << c.name;
        EXPECT_EQ(wav->pcm.bits, c.bits) << c.name;
        EXPECT_EQ(wav->pcm.bytes.size(), c.bytes) << c.name;
    }
}

// The data chunk now declares one byte more than the file holds, which fails instead of being
// trimmed like a partial frame.
TEST(ParseWav, TruncatedDataFails) {
    std::vector<uint8_t> file = MakeWav(Sine(8000, 1, 100, 440));
    file.resize(file.size() - 1);
    EXPECT_FALSE(ParseWav(file.data(), file.size()));
}

// Path lengths 5, 9 and 300 cover odd and even strings in the dependency record, and the
// 300-character path comes back cut to 255.
TEST(CacheWav, RoundTripsThroughTheReaderForOddAndEvenPathLengths) {
    const PcmData pcm = Sine(22050, 2, 300, 440);
    for (const std::string& source :
         std::vector<std::string>{"a.ogg", "bell2.ogg", std::string(300, 'p')}) {
        // The time and key are arbitrary test values that must come back unchanged from ParseWav.
        const std::vector<uint8_t> file = BuildCacheWav(pcm, source, 0x0123456789ABCDEFull, 0x5C);
        const std::optional<WavFile> wav = ParseWav(file.data(), file.size());
        ASSERT_TRUE(wav) << source.size();
        // ParseWav undoes the scrambling, so the decoded bytes equal the original samples.
        EXPECT_EQ(wav->pcm.bytes, pcm.bytes);
        EXPECT_EQ(wav->key, 0x5C);
        EXPECT_TRUE(wav->hasDependency);
        EXPECT_EQ(wav->dependencyPath, source.substr(0, 255));
        EXPECT_EQ(wav->dependencyTime, 0x0123456789ABCDEFull);
        // The sample bytes are stored scrambled.
        EXPECT_NE(std::vector<uint8_t>(file.end() - pcm.bytes.size(), file.end()), pcm.bytes);
    }
}

// Writes ".snd" and then offset, size, encoding, rate and channels as big-endian 32-bit words,
// zero-filling up to offset before the data; an offset under 24 adds no padding.
std::vector<uint8_t> Au(uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate,
                        uint32_t channels, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {'.', 's', 'n', 'd'};
    for (uint32_t v : {offset, size, encoding, rate, channels})
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    out.resize(std::max<size_t>(out.size(), offset), 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Takes the file by value so the change lands in the returned copy; index 7 is the low byte of the
// offset word.
std::vector<uint8_t> WithByte(std::vector<uint8_t> file, size_t index, uint8_t value) {
    file[index] = value;
    return file;
}

// Reads sample i as little-endian, low byte first.
int16_t Sample16(const PcmData& pcm, size_t i) {
    return static_cast<int16_t>(pcm.bytes[2 * i] | (pcm.bytes[2 * i + 1] << 8));
}

TEST(ParseAu, ExpandsMuLawAndConvertsSignedLinear) {
    // Encoding 1 is μ-law, expanded to 16-bit samples; the length 28 is the 24-byte header plus
    // four data bytes.
    const std::optional<PcmData> mulaw =
        ParseAu(Au(24, 4, 1, 8000, 1, {0xFF, 0x00, 0x80, 0x7F}).data(), 28);
    ASSERT_TRUE(mulaw);
    EXPECT_EQ(mulaw->bits, 16);
    EXPECT_EQ(Sample16(*mulaw, 0), 0);
    EXPECT_EQ(Sample16(*mulaw, 1), -32124);
    EXPECT_EQ(Sample16(*mulaw, 2), 32124);
    EXPECT_EQ(Sample16(*mulaw, 3), 0);

    // A size of 0xFFFFFFFF is accepted, and the four bytes after the 32-byte offset are read. With
    // encoding 2 (signed 8-bit), each expected byte is its input with the top bit flipped, so 0x00
    // becomes 0x80 and 0xFF becomes 0x7F.
    const std::vector<uint8_t> linear = Au(32, 0xFFFFFFFF, 2, 11025, 2, {0x00, 0x7F, 0x80, 0xFF});
    const std::optional<PcmData> pcm = ParseAu(linear.data(), linear.size());
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->bits, 8);
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_EQ(pcm->bytes, (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
}

// Each case changes one thing in a valid μ-law file: 16-bit linear encoding, an offset of 200 past
// the end, an offset of 8 inside the 24-byte header, a size of 100 beyond the 4 data bytes, zero
// channels, zero rate, or a zeroed magic.
TEST(ParseAu, RejectsBadHeaders) {
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"16-bit linear", Au(24, 4, 3, 8000, 1, four)},
        {"offset past end", WithByte(Au(24, 4, 1, 8000, 1, four), 7, 200)},
        {"offset inside header", WithByte(Au(24, 4, 1, 8000, 1, four), 7, 8)},
        {"size past end", Au(24, 100, 1, 8000, 1, four)},
        {"no channels", Au(24, 4, 1, 8000, 0, four)},
        {"no rate", Au(24, 4, 1, 0, 1, four)},
        {"bad magic", std::vector<uint8_t>(40, 0)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParseAu(c.file.data(), c.file.size())) << c.name;
}

TEST(DecodeOgg, DecodesTheWholeStreamAndRejectsDamage) {
    // One second of stereo at 22050 Hz; decoding must keep the channel count, the rate and the
    // exact frame count.
    const PcmData source = Sine(22050, 2, 22050, 441);
    const std::vector<uint8_t> ogg = MakeOgg(source);
    const std::optional<PcmData> pcm = DecodeOgg(ogg.data(), ogg.size());
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_EQ(pcm->rate, 22050);
    EXPECT_EQ(pcm->Frames(), source.Frames());
    double error = 0.0;
    // The codec is lossy, so only frames 1000 to 2000 of channel 0 are compared, with a tolerance
    // of 0.1.
    for (size_t i = 1000; i < 2000; ++i)
        error = std::max<double>(error, std::abs(pcm->At(i, 0) - source.At(i, 0)));
    EXPECT_LT(error, 0.1);

    // A stream cut short cannot fill the buffer its header promises.
    const std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + ogg.size() / 2);
    EXPECT_FALSE(DecodeOgg(cut.data(), cut.size()));
    // Neither uniform filler bytes nor a null, empty buffer may decode.
    const std::vector<uint8_t> garbage(4096, 0x4F);
    EXPECT_FALSE(DecodeOgg(garbage.data(), garbage.size()));
    EXPECT_FALSE(DecodeOgg(nullptr, 0));
}

TEST(DecodeMp3, RejectsDataThatIsNotMp3) {
    // Filler bytes and a null, empty buffer must both be refused.
    const std::vector<uint8_t> garbage(4096, 0x11);
    EXPECT_FALSE(DecodeMp3(garbage.data(), garbage.size()));
    EXPECT_FALSE(DecodeMp3(nullptr, 0));
}

TEST(StreamDecoders, OpenTheirFormatsOnly) {
    // Every opener takes a shared_ptr to const bytes.
    auto wav = std::make_shared<const std::vector<uint8_t>>(MakeWav(Sine(8000, 1, 800, 440)));
    auto ogg = std::make_shared<const std::vector<uint8_t>>(MakeOgg(Sine(8000, 1, 8000, 440)));
    auto mod = std::make_shared<const std::vector<uint8_t>>(MakeMod());
    auto junk = std::make_shared<const std::vector<uint8_t>>(2000, 0x33);
    EXPECT_TRUE(OpenWavStream(wav));
    EXPECT_TRUE(OpenOggStream(ogg));
    EXPECT_TRUE(OpenModuleStream(mod));
    // The valid WAV bytes double as a wrong-format input for the Ogg and module openers.
    for (const auto& bytes : {junk, wav}) {
        EXPECT_FALSE(OpenOggStream(bytes));
        EXPECT_FALSE(OpenModuleStream(bytes));
    }
    EXPECT_FALSE(OpenMp3Stream(junk));
    EXPECT_FALSE(OpenWavStream(junk));
}

} // namespace
} // namespace Tovo
