#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace Tovo {

// "highscore.dat", an older score table that is read and kept but not used:
// i32 count, then count records of 24 bytes whose fields are not interpreted.
class LegacyScoreTable {
public:
    static constexpr size_t kRecordSize = 24;
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

    // Replaces the table from the file; false when it cannot be read. Only
    // complete records are kept when the count claims more; a negative count
    // reads none.
    bool LoadLegacyTable(const std::filesystem::path& path);

    // Replaces the table from a file's bytes; false when they hold no count.
    bool ParseLegacyTable(std::span<const uint8_t> bytes);

    size_t Count() const { return records_.size() / kRecordSize; }
    // The records' bytes back to back.
    const std::vector<uint8_t>& Records() const { return records_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::vector<uint8_t> records_;
    std::filesystem::path path_;
};

} // namespace Tovo
