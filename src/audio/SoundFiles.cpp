/*
 * Reads sound files through the pack layer and reports their last-write times as FILETIME values,
 * preferring a pack entry's time over the disk file's.
 */
#include "audio/SoundFiles.h"

#include "platform/Paths.h"
#include "resources/PakInterface.h"

#include <chrono>
#include <filesystem>

namespace Tovo {

std::optional<std::vector<uint8_t>> ReadSoundFile(const std::string& path) {
    return PakReadWholeFile(path);
}

uint64_t SoundFileTime(const std::string& path) {
    // A file found in the pack returns the entry's stored time; only names the pack lacks fall
    // through to the disk.
    if (auto* pak = dynamic_cast<PakInterface*>(GetPakInterface())) {
        const auto& entries = pak->Entries();
        const auto it = entries.find(PakInterface::NormalizeName(path));
        if (it != entries.end())
            return it->second.fileTime;
    }
    // Errors go to ec, so a missing or unreadable file yields 0 instead of throwing.
    std::error_code ec;
    const std::filesystem::path file = ResolvePathCaseInsensitive(path);
    if (!std::filesystem::is_regular_file(file, ec))
        return 0;
    const auto time = std::filesystem::last_write_time(file, ec);
    if (ec)
        return 0;
    const auto sys = std::chrono::file_clock::to_sys(time);
    // Nanoseconds divided by 100 give FILETIME units; adding the 1601-to-1970 offset turns Unix
    // time into FILETIME.
    const long long units =
        std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch()).count() / 100;
    constexpr long long kUnixEpochAsFileTime = 116444736000000000LL;
    return static_cast<uint64_t>(units + kUnixEpochAsFileTime);
}

} // namespace Tovo
