// "data.dat": any bytes give whole entries only, and writing them back gives
// the input without its incomplete tail.
#include "gameplay/BestTimes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tovo::BestTimeTable table;
    table.ParseBestTimes(std::span<const uint8_t>(data, size));
    const size_t whole = size / Tovo::BestTime::kSize;
    if (table.Entries().size() != whole)
        std::abort();
    const std::vector<uint8_t> written = table.Serialise();
    if (written.size() != whole * Tovo::BestTime::kSize)
        std::abort();
    // Names are always terminated; everything else is kept byte for byte.
    for (size_t i = 0; i < whole; ++i) {
        const size_t at = i * Tovo::BestTime::kSize;
        if (std::memcmp(written.data() + at, data + at, 27) != 0 ||
            std::memcmp(written.data() + at + 28, data + at + 28, 4) != 0 || written[at + 27] != 0)
            std::abort();
    }
    if (whole > 0) {
        const Tovo::BestTime first = table.Entries().front();
        table.RecordBestTime(first.article, first.episode, "fuzz", first.timeMs / 2);
        if (table.FindBestTime(first.article, first.episode)->timeMs > first.timeMs)
            std::abort();
    }
    return 0;
}
