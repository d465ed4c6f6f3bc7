// Creating, listing and extracting pack files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace Tovo::PakTool {

// Packs every regular file below `folder` (sorted by path) under its relative
// name with backslash separators, keeping the files' modification times.
bool CreatePack(const std::filesystem::path& folder, const std::filesystem::path& pack,
                std::string& error);

// One line per entry: size, modification time (UTC) and stored name.
bool ListPack(const std::filesystem::path& pack, std::ostream& out, std::string& error);

// Writes every entry below `folder`, creating subfolders and restoring the
// modification times. Refuses names that would leave the folder.
bool ExtractPack(const std::filesystem::path& pack, const std::filesystem::path& folder,
                 std::string& error);

// A stored name is safe to extract when it is relative and has no "." or ".."
// component, no drive or stream colon and no control characters.
bool IsSafeEntryName(const std::string& name);

uint64_t ToFileTime(std::filesystem::file_time_type time);
std::filesystem::file_time_type FromFileTime(uint64_t fileTime);

} // namespace Tovo::PakTool
