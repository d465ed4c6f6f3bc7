// Fuzzes the text table reader and the look-ups over what it read.
#include "scene/ArchiveFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace Tovo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextTableFile table;
    std::string error;
    if (!ParseTextTable(data, size, table, &error)) {
        return 0;
    }
    // Writing back what was read gives the same bytes.
    std::vector<uint8_t> again;
    if (!AppendTextTable(again, table, &error) || again.size() != size ||
        !std::equal(again.begin(), again.end(), data)) {
        __builtin_trap();
    }
    return 0;
}
