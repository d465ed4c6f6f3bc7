/*
 * Loads the legacy table by reading the whole file, capped at kMaxFileSize, and parsing it.
 * Parsing keeps only the record bytes that follow the 4-byte little-endian count.
 */
#include "gameplay/LegacyScoreTable.h"

#include "gameplay/PlayerFileBytes.h"
#include "platform/FileIO.h"

#include <algorithm>

namespace Tovo {

bool LegacyScoreTable::LoadLegacyTable(const std::filesystem::path& path) {
    path_ = path;
    records_.clear();
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path, kMaxFileSize, bytes) != ReadFileResult::Ok)
        return false;
    return ParseLegacyTable(bytes);
}

bool LegacyScoreTable::ParseLegacyTable(std::span<const uint8_t> bytes) {
    records_.clear();
    if (bytes.size() < 4)
        return false;
    const int32_t count = LoadI32LE(bytes.data());
    if (count <= 0)
        return true;
    const size_t present = (bytes.size() - 4) / kRecordSize;
    // A count of 3 with 50 bytes after it gives 50 / 24 = 2 present records, so min(2, 3) = 2
    // records, 48 bytes, are kept.
    const size_t kept = std::min(present, static_cast<size_t>(count));
    records_.assign(bytes.begin() + 4,
                    bytes.begin() + 4 + static_cast<std::ptrdiff_t>(kept * kRecordSize));
    return true;
}

} // namespace Tovo
