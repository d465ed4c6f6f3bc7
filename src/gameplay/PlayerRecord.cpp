/*
 * Converts one player record between its 68-byte little-endian form and the struct, and reads and
 * sets the bit flags packed into gameOptions, storiesSeen and relaxedBests. Decode reads each
 * field from a fixed offset, cleaning volumes and progress on the way in, and Encode writes the
 * same offsets back. StoreName and NameOf keep a name within 19 characters of its 20-byte field.
 * Local helpers map story pages and relaxed-best levels to bit positions and reject out-of-range
 * input, so for those the getters answer false and the setters do nothing.
 */
#include "gameplay/PlayerRecord.h"

#include "gameplay/PlayerFileBytes.h"

#include <algorithm>
#include <cmath>

namespace Tovo {

namespace {

// The NaN test comes first because std::clamp passes NaN through unchanged; infinities clamp to 0
// or 1, and 1.7 becomes 1.0.
float SafeVolume(float v, float fallback) {
    if (std::isnan(v))
        return fallback;
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

void StoreName(std::array<char, PlayerRecord::kNameSize>& field, std::string_view text) {
    field.fill(0);
    // find returns npos without a null, so the minimum of 19 applies: "abc\0def" stores "abc", a
    // 25-character text its first 19, and the last byte stays 0.
    text = text.substr(0, std::min(text.find('\0'), field.size() - 1));
    std::copy(text.begin(), text.end(), field.begin());
}

std::string_view NameOf(const std::array<char, PlayerRecord::kNameSize>& field) {
    const std::string_view all(field.data(), field.size());
    // Stops at 19 characters even when the field has no terminator.
    return all.substr(0, std::min(all.find('\0'), PlayerRecord::kMaxNameLength));
}

std::string_view PlayerRecord::Name() const {
    return NameOf(name);
}

void PlayerRecord::SetName(std::string_view text) {
    StoreName(name, text);
}

PlayerRecord PlayerRecord::Decode(const uint8_t* bytes) {
    PlayerRecord r;
    std::memcpy(r.name.data(), bytes, kNameSize);
    r.name[kNameSize - 1] = 0;
    r.fullScreen = bytes[20];
    r.ownCursors = bytes[21];
    r.gameOptions = bytes[22];
    r.reserved1 = bytes[23];
    r.musicVolume = SafeVolume(LoadF32LE(bytes + 24), 0.5f);
    r.soundVolume = SafeVolume(LoadF32LE(bytes + 28), 0.7f);
    // Negative progress becomes 0; the upper bound is left to callers.
    r.article = std::max(LoadI32LE(bytes + 32), 0);
    r.maxArticle = std::max(LoadI32LE(bytes + 36), 0);
    r.episode = std::max(LoadI32LE(bytes + 40), 0);
    r.maxEpisode = std::max(LoadI32LE(bytes + 44), 0);
    r.storiesSeen = uint16_t(bytes[48] | bytes[49] << 8);
    // relaxedBests fills bytes 50 to 56 and reserved2 bytes 57 to 67, ending the 68-byte record.
    std::memcpy(r.relaxedBests.data(), bytes + 50, r.relaxedBests.size());
    std::memcpy(r.reserved2.data(), bytes + 57, r.reserved2.size());
    return r;
}

void PlayerRecord::Encode(uint8_t* bytes) const {
    std::memcpy(bytes, name.data(), kNameSize);
    bytes[20] = fullScreen;
    bytes[21] = ownCursors;
    bytes[22] = gameOptions;
    bytes[23] = reserved1;
    StoreF32LE(bytes + 24, musicVolume);
    StoreF32LE(bytes + 28, soundVolume);
    StoreI32LE(bytes + 32, article);
    StoreI32LE(bytes + 36, maxArticle);
    StoreI32LE(bytes + 40, episode);
    StoreI32LE(bytes + 44, maxEpisode);
    // Low byte first, matching the read in Decode.
    bytes[48] = uint8_t(storiesSeen);
    bytes[49] = uint8_t(storiesSeen >> 8);
    std::memcpy(bytes + 50, relaxedBests.data(), relaxedBests.size());
    std::memcpy(bytes + 57, reserved2.data(), reserved2.size());
}

void PlayerRecord::SetRelaxed(bool on) {
    // Only bit 0 changes; the other bits keep what was read.
    gameOptions = uint8_t(on ? gameOptions | 1u : gameOptions & ~1u);
}

namespace {

bool IsStoryPage(int page) {
    // Valid pages are 0 to 13 and 15; 14 and all others are rejected.
    return (page >= 0 && page < PlayerRecord::kMarkedChapters) || page == PlayerRecord::kEndingPage;
}

int RelaxedBestBit(int article, int episode) {
    if (article < 0 || article >= PlayerRecord::kMarkedChapters || episode < 0 ||
        episode >= PlayerRecord::kMarkedLevels) {
        return -1;
    }
    // Article 3, episode 2 gives bit 14, byte 1 bit 6; the largest, 13 * 4 + 3 = 55, is byte 6 bit
    // 7, the last of the 7 bytes.
    return article * PlayerRecord::kMarkedLevels + episode;
}

} // namespace

bool PlayerRecord::StorySeen(int page) const {
    // The range check runs before the shift, so the shift never exceeds 15.
    return IsStoryPage(page) && (storiesSeen >> page & 1u) != 0;
}

void PlayerRecord::MarkStorySeen(int page) {
    if (IsStoryPage(page)) {
        storiesSeen = uint16_t(storiesSeen | 1u << page);
    }
}

bool PlayerRecord::RelaxedBest(int article, int episode) const {
    const int bit = RelaxedBestBit(article, episode);
    return bit >= 0 && (relaxedBests[size_t(bit / 8)] >> (bit % 8) & 1u) != 0;
}

void PlayerRecord::SetRelaxedBest(int article, int episode, bool relaxed) {
    const int bit = RelaxedBestBit(article, episode);
    if (bit < 0) {
        return;
    }
    uint8_t& byte = relaxedBests[size_t(bit / 8)];
    const auto mask = uint8_t(1u << (bit % 8));
    byte = uint8_t(relaxed ? byte | mask : byte & ~mask);
}

} // namespace Tovo
