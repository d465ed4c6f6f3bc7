// MP3 files with ID3v2 tags: the tag is skipped, never parsed, so a damaged
// size field costs nothing while tagged files decode like untagged ones.
#include "audio/SoundDecoders.h"

#include "AudioFixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tovo;
using Tovo::AudioTest::MakeSilentMp3;

namespace {

// An ID3v2.3 tag with one title frame; `claimedSize` replaces the tag's real
// size (syncsafe, at most 2^28 - 1) when not zero.
std::vector<uint8_t> Id3Tag(uint32_t claimedSize = 0) {
    const std::string title = "A tagged sound";
    std::vector<uint8_t> frame = {'T', 'I', 'T', '2', 0, 0, 0, uint8_t(title.size() + 1), 0, 0, 0};
    frame.insert(frame.end(), title.begin(), title.end());
    const uint32_t size = claimedSize ? claimedSize : uint32_t(frame.size());
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
    for (int shift : {21, 14, 7, 0})
        tag.push_back(uint8_t(size >> shift & 0x7F));
    tag.insert(tag.end(), frame.begin(), frame.end());
    return tag;
}

TEST(DecodeMp3Tags, TaggedFilesDecodeLikeUntaggedOnesAndHugeTagsAreNotRead) {
    const std::vector<uint8_t> plain = MakeSilentMp3(20);
    const std::optional<PcmData> expected = DecodeMp3(plain.data(), plain.size());
    ASSERT_TRUE(expected);

    std::vector<uint8_t> tagged = Id3Tag();
    tagged.insert(tagged.end(), plain.begin(), plain.end());
    const std::optional<PcmData> pcm = DecodeMp3(tagged.data(), tagged.size());
    ASSERT_TRUE(pcm);
    EXPECT_EQ(pcm->Frames(), expected->Frames());
    EXPECT_EQ(pcm->rate, expected->rate);

    // A tag claiming 256 MB in a short file (found by fuzzing): the skip runs
    // past the end, and the file is refused.
    std::vector<uint8_t> damaged = Id3Tag(0x0FFFFFFF);
    damaged.insert(damaged.end(), plain.begin(), plain.begin() + 600);
    EXPECT_FALSE(DecodeMp3(damaged.data(), damaged.size()));
    auto bytes = std::make_shared<const std::vector<uint8_t>>(damaged);
    EXPECT_FALSE(OpenMp3Stream(bytes));
}

} // namespace
