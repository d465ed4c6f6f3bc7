/*
 * Reads, keeps and writes the table of best level times as fixed 32-byte records. LoadBestTimes
 * remembers the path and whether overwriting it is allowed, and ParseBestTimes decodes the
 * records. RecordBestTime updates or adds an entry and then saves through Serialise to that same
 * path. Saving is refused until a load has set a path, and also after a failed read of an existing
 * file.
 */
#include "gameplay/BestTimes.h"

#include "gameplay/PlayerFileBytes.h"
#include "platform/FileIO.h"

namespace fs = std::filesystem;

namespace Tovo {

BestTime BestTime::Decode(const uint8_t* bytes) {
    BestTime entry;
    entry.article = LoadI32LE(bytes);
    entry.episode = LoadI32LE(bytes + 4);
    std::memcpy(entry.name.data(), bytes + 8, entry.name.size());
    // The last name byte is forced to zero, so a name that fills all 20 bytes still ends.
    entry.name.back() = 0;
    // The time follows the 8 bytes of ids and the 20 name bytes, at offset 28.
    entry.timeMs = LoadU32LE(bytes + 28);
    return entry;
}

void BestTime::Encode(uint8_t* bytes) const {
    StoreI32LE(bytes, article);
    StoreI32LE(bytes + 4, episode);
    std::memcpy(bytes + 8, name.data(), name.size());
    StoreU32LE(bytes + 28, timeMs);
}

bool BestTimeTable::LoadBestTimes(const fs::path& path) {
    path_ = path;
    entries_.clear();
    mayOverwrite_ = true;
    std::vector<uint8_t> bytes;
    const ReadFileResult read = ReadWholeFile(path, kMaxFileSize, bytes);
    if (read != ReadFileResult::Ok) {
        // A file that is there but could not be read keeps its times.
        mayOverwrite_ = read == ReadFileResult::Missing;
        return false;
    }
    ParseBestTimes(bytes);
    return true;
}

void BestTimeTable::ParseBestTimes(std::span<const uint8_t> bytes) {
    entries_.clear();
    // Integer division drops an incomplete tail: 70 bytes give 2 entries and the last 6 bytes are
    // ignored.
    const size_t n = bytes.size() / BestTime::kSize;
    entries_.reserve(n);
    for (size_t i = 0; i < n; ++i)
        entries_.push_back(BestTime::Decode(bytes.data() + i * BestTime::kSize));
}

std::vector<uint8_t> BestTimeTable::Serialise() const {
    std::vector<uint8_t> bytes(entries_.size() * BestTime::kSize);
    for (size_t i = 0; i < entries_.size(); ++i)
        entries_[i].Encode(bytes.data() + i * BestTime::kSize);
    return bytes;
}

bool BestTimeTable::SaveBestTimes() {
    // An empty path means LoadBestTimes never ran, so there is nowhere to write.
    if (path_.empty() || !mayOverwrite_)
        return false;
    return WriteFileAtomically(path_, Serialise());
}

BestTime* BestTimeTable::FindBestTime(int32_t article, int32_t episode) {
    // The first entry with the same article and episode is returned.
    for (BestTime& entry : entries_) {
        if (entry.article == article && entry.episode == episode)
            return &entry;
    }
    return nullptr;
}

const BestTime* BestTimeTable::FindBestTime(int32_t article, int32_t episode) const {
    // The lookup does not modify the table, so the const version reuses the non-const one.
    return const_cast<BestTimeTable*>(this)->FindBestTime(article, episode);
}

void BestTimeTable::AddBestTime(const BestTime& entry) {
    entries_.push_back(entry);
}

bool BestTimeTable::RecordBestTime(int32_t article, int32_t episode, std::string_view playerName,
                                   uint32_t timeMs) {
    bool best = false;
    if (BestTime* entry = FindBestTime(article, episode)) {
        // Only a strictly faster time replaces the entry; a tie keeps the earlier holder's name.
        if (entry->timeMs > timeMs) {
            entry->timeMs = timeMs;
            StoreName(entry->name, playerName);
            best = true;
        }
    } else {
        BestTime added;
        added.article = article;
        added.episode = episode;
        StoreName(added.name, playerName);
        added.timeMs = timeMs;
        AddBestTime(added);
        best = true;
    }
    // The table is saved even when nothing changed, and the save's result is not passed on.
    SaveBestTimes();
    return best;
}

} // namespace Tovo
