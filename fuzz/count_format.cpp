// Fuzzes the count text of the hidden-object level, whose format comes from
// scene data: any bytes must give at most the allowed length and never reach
// printf as anything but one integer conversion.
#include "gameplay/CGame.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    const int count = int(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                          uint32_t(data[3]) << 24);
    const std::string format(reinterpret_cast<const char*>(data + 4), size - 4);
    if (Tovo::FormatCount(format, count, 24).size() > 24)
        __builtin_trap();
    return 0;
}
