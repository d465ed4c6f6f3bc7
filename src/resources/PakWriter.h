// Writes pack files that PakInterface reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tovo {

struct PakWriteEntry {
    // Name as stored, folders separated by backslashes; at most 255 bytes.
    std::string name;
    std::vector<uint8_t> data;
    // Windows FILETIME (100 ns units since 1601).
    uint64_t fileTime = 0;
};

// Builds the scrambled bytes of a pack holding the entries in the given order.
// False (with a message) when a name is empty or longer than 255 bytes or an
// entry is 4 GiB or larger.
bool BuildPack(const std::vector<PakWriteEntry>& entries, std::vector<uint8_t>& out,
               std::string* error = nullptr);

// BuildPack, then writes the result to a plain file.
bool WritePack(const std::string& path, const std::vector<PakWriteEntry>& entries,
               std::string* error = nullptr);

} // namespace Tovo
