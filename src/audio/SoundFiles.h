// Reading sound files through the pack layer, and their modification times.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Tovo {

// The whole file from a pack or the disk; nullopt when it cannot be opened.
std::optional<std::vector<uint8_t>> ReadSoundFile(const std::string& path);

// Last-write time of a file as a Windows FILETIME value (100 ns units since
// 1601): the pack entry's time for a file inside a pack, else the disk file's.
// 0 when the file does not exist.
uint64_t SoundFileTime(const std::string& path);

} // namespace Tovo
