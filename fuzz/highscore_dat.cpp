// "highscore.dat": any bytes give only complete 24-byte records, never more
// than the count claims.
#include "gameplay/LegacyScoreTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tovo::LegacyScoreTable table;
    // Parsing must succeed exactly when the four-byte count is present.
    const bool read = table.ParseLegacyTable(std::span<const uint8_t>(data, size));
    if (read != (size >= 4))
        std::abort();
    if (!read)
        return 0;
    int32_t count;
    std::memcpy(&count, data, 4);
    const size_t present = (size - 4) / Tovo::LegacyScoreTable::kRecordSize;
    // Zero for a non-positive count, else the count capped at the whole records present; for
    // example count 5 with 50 bytes after it and 24-byte records gives min(50 / 24, 5) = 2.
    const size_t expected =
        count <= 0 ? 0 : std::min(present, static_cast<size_t>(static_cast<uint32_t>(count)));
    if (table.Count() != expected ||
        table.Records().size() != expected * Tovo::LegacyScoreTable::kRecordSize)
        std::abort();
    // The kept records must equal the input bytes that follow the count.
    if (expected > 0 && std::memcmp(table.Records().data(), data + 4, table.Records().size()) != 0)
        std::abort();
    return 0;
}
