#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Tovo {

// One player of "profile.dat": name, options and progress. 68 bytes on disk,
// little-endian, in field order (reserved bytes are kept as read).
//
// Three of the record's once reserved places hold what this game adds; a
// file written without them has zeros there, which reads as the defaults:
//   byte 22, bit 0   relaxed mode (no level clock); the other bits are kept
//   bytes 48-49      story pages seen: bit c for chapter c (0-13), bit 15 for
//                    the ending (u16, little-endian)
//   bytes 50-56      best times this player set in relaxed mode: bit
//                    4 * chapter + level of the 56 levels the map can reach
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
    // Bit 0: relaxed mode. Other bits are kept as read.
    uint8_t gameOptions = 0;
    uint8_t reserved1 = 0;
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
    // Bit c: the story page of chapter c was shown; bit kEndingPage: the
    // ending's.
    uint16_t storiesSeen = 0;
    // Bit 4 * chapter + level: this player's best time there was set in
    // relaxed mode.
    std::array<uint8_t, 7> relaxedBests{};
    std::array<uint8_t, 11> reserved2{};

    static constexpr int kEndingPage = 15;
    // Chapters and levels per chapter the relaxed-best bits can name (the
    // map's chapter pictures and level buttons).
    static constexpr int kMarkedChapters = 14;
    static constexpr int kMarkedLevels = 4;

    bool Relaxed() const { return (gameOptions & 1u) != 0; }
    void SetRelaxed(bool on);
    // Pages are chapters 0..13 and kEndingPage; others are never seen.
    bool StorySeen(int page) const;
    void MarkStorySeen(int page);
    // Levels outside the kMarkedChapters x kMarkedLevels grid are never
    // marked.
    bool RelaxedBest(int article, int episode) const;
    void SetRelaxedBest(int article, int episode, bool relaxed);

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
