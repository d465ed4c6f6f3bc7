#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace Tovo {

// Whole-file reading and crash-safe replacement of small data files.

enum class ReadFileResult {
    Ok,
    Missing,    // no file at the path
    Unreadable, // the file exists but could not be opened or read
    TooLarge,   // larger than the limit given
};

// Reads a whole file into `bytes` (cleared first). Files larger than
// `maxSize` are refused without being read.
ReadFileResult ReadWholeFile(const std::filesystem::path& path, size_t maxSize,
                             std::vector<uint8_t>& bytes);

// Replaces the file's content so that a reader, or the next run after a crash
// or a kill, finds either the old file or the complete new one: the bytes go to
// a temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the old one. False (old file untouched) when
// any step fails; the reason is written to the standard error stream.
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// The temporary file WriteFileAtomically writes before renaming it.
std::filesystem::path AtomicWriteTempPath(const std::filesystem::path& path);

// Fault injection for tests: called with the temporary file after it has
// been written and flushed, just before the rename. Empty by default.
void SetBeforeAtomicRenameHook(std::function<void(const std::filesystem::path& temp)> hook);

} // namespace Tovo
