#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Tovo {

// One player of "profile.dat": name, options and progress. 68 bytes on disk,
// little-endian, in field order (reserved bytes are kept as read).
struct PlayerRecord {
    static constexpr size_t kSize = 68;
    static constexpr size_t kNameSize = 20;
    // Longest name stored; longer names are cut.
    static constexpr size_t kMaxNameLength = kNameSize - 1;

    std::array<char, kNameSize> name{};
    // 1 = full screen, 0 = windowed.
    uint8_t fullScreen = 0;
    // 1 = the game's own cursor images.
    uint8_t ownCursors = 0;
    std::array<uint8_t, 2> reserved1{};
    float musicVolume = 0.5f; // 0.0 ... 1.0
    float soundVolume = 0.7f; // 0.0 ... 1.0
    // Current location (0-based): first number of "Level%d%d" minus 1.
    int32_t article = 0;
    // Highest location reached.
    int32_t maxArticle = 0;
    // Current level within the location (0-based).
    int32_t episode = 0;
    // Level reached within maxArticle.
    int32_t maxEpisode = 0;
    std::array<uint8_t, 20> reserved2{};

    // The name up to its terminator (at most kMaxNameLength characters).
    std::string_view Name() const;
    // Stores `text` cut to kMaxNameLength characters, zero-filled.
    void SetName(std::string_view text);

    // Reads a record from kSize bytes. Hostile values are made safe: the name
    // is terminated, volumes outside 0..1 (or not numbers) are clamped to it,
    // negative progress becomes 0. Callers must still check progress against
    // the game's number of locations and levels.
    static PlayerRecord Decode(const uint8_t* bytes);
    // Writes the record as kSize bytes.
    void Encode(uint8_t* bytes) const;
};

// Copies `text`, cut to size - 1 characters, into a zero-filled name field.
void StoreName(std::array<char, PlayerRecord::kNameSize>& field, std::string_view text);
// The text of a name field up to its terminator (never past the field).
std::string_view NameOf(const std::array<char, PlayerRecord::kNameSize>& field);

} // namespace Tovo
