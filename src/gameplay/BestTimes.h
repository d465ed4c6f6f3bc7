#pragma once

#include "gameplay/PlayerRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace Tovo {

// Best completion time of one level. 32 bytes in "data.dat": i32 article,
// i32 episode, char[20] name of the player who set it, u32 time in ms.
struct BestTime {
    static constexpr size_t kSize = 32;

    int32_t article = 0;
    int32_t episode = 0;
    std::array<char, PlayerRecord::kNameSize> name{};
    uint32_t timeMs = 0;

    std::string_view Name() const { return NameOf(name); }
    static BestTime Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
};

// The table of "data.dat": entries back to back, no header. Bytes after the
// last complete entry are ignored (and dropped at the next save).
class BestTimeTable {
public:
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

    // Replaces the table from the file; false when it cannot be read (the table
    // is then empty, and a file that is there is never overwritten).
    bool LoadBestTimes(const std::filesystem::path& path);
    // Replaces the table from a file's bytes.
    void ParseBestTimes(std::span<const uint8_t> bytes);
    // Writes all entries to the path given to LoadBestTimes (atomically).
    bool SaveBestTimes();
    // The entry of a level, or null.
    BestTime* FindBestTime(int32_t article, int32_t episode);
    const BestTime* FindBestTime(int32_t article, int32_t episode) const;
    void AddBestTime(const BestTime& entry);

    // Records a won level's time: a faster time replaces the entry's time and
    // name (equal or slower times change nothing), a level without entry gets
    // one; then the table is saved. True when the time became the best.
    bool RecordBestTime(int32_t article, int32_t episode, std::string_view playerName,
                        uint32_t timeMs);

    const std::vector<BestTime>& Entries() const { return entries_; }
    const std::filesystem::path& Path() const { return path_; }
    std::vector<uint8_t> Serialise() const;

private:
    std::vector<BestTime> entries_;
    std::filesystem::path path_;
    bool mayOverwrite_ = true;
};

} // namespace Tovo
