/*
 * Keeps the players of one file in memory, tracks which one is current, and writes the whole file
 * back after each change. LoadPlayers reads the bytes and passes them to ParsePlayers, which
 * checks the 28-byte header and decodes the complete 68-byte records. A file that fails is renamed
 * aside; if the rename fails, mayOverwrite_ stops all writes for this run. current_ (an index) and
 * currentName_ (the header's name bytes) are paired by SetCurrent, and Serialise writes
 * currentName_ back into the header. Edits save through SaveIfBacked, which writes only while a
 * path is set, so ClearPlayers clears the path to make later edits stay in memory.
 */
#include "gameplay/PlayerList.h"

#include "gameplay/PlayerFileBytes.h"
#include "platform/FileIO.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace Tovo {

bool PlayerList::LoadPlayers(const fs::path& path) {
    // Set before reading, so that after a missing file (a first start) the later saves still
    // create the file here.
    path_ = path;
    records_.clear();
    current_.reset();
    currentName_.fill(0);
    // Each load grants writing again; only a failed set-aside below takes it away.
    mayOverwrite_ = true;
    lastError_.clear();

    std::vector<uint8_t> bytes;
    const ReadFileResult read = ReadWholeFile(path, kMaxFileSize, bytes);
    if (read == ReadFileResult::Missing) {
        outcome_ = LoadOutcome::NoFile;
        return false;
    }
    // Unreadable and TooLarge leave read != Ok, so such files also reach the set-aside path below
    // with this reason.
    if (read == ReadFileResult::Unreadable)
        lastError_ = "cannot be read";
    else if (read == ReadFileResult::TooLarge)
        lastError_ = "too large for a player list";
    // ParsePlayers clears lastError_ first, so the read errors above survive only when the read
    // itself failed.
    if (read == ReadFileResult::Ok && ParsePlayers(bytes)) {
        // A successful parse can still leave a warning (fewer complete records than the count),
        // which gets the path prefix.
        if (!lastError_.empty())
            lastError_ = path.string() + ": " + lastError_;
        // A valid file with count 0 returns false as Empty but keeps mayOverwrite_, so later saves
        // replace it.
        outcome_ = records_.empty() ? LoadOutcome::Empty : LoadOutcome::Loaded;
        return !records_.empty();
    }

    // Not a player list: keep it for the player (or support) instead of
    // writing the defaults over it.
    lastError_ = path.string() + ": " + lastError_;
    // For example "profile.dat" becomes "profile.dat.bad"; the error_code overload of rename
    // reports failure in ec instead of throwing.
    fs::path aside = path;
    aside += ".bad";
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) {
        // SavePlayers refuses from now until the next LoadPlayers.
        mayOverwrite_ = false;
        outcome_ = LoadOutcome::Unreadable;
        lastError_ += "; could not be set aside, it will not be overwritten";
    } else {
        outcome_ = LoadOutcome::SetAside;
        lastError_ += "; kept as " + aside.string();
    }
    return false;
}

bool PlayerList::ParsePlayers(std::span<const uint8_t> bytes) {
    records_.clear();
    current_.reset();
    currentName_.fill(0);
    lastError_.clear();
    // Header: count at offset 0, current name in bytes 4 to 23, record size at 24.
    if (bytes.size() < kHeaderSize) {
        lastError_ = "shorter than its header";
        return false;
    }
    const int32_t count = LoadI32LE(bytes.data());
    const int32_t recordSize = LoadI32LE(bytes.data() + 24);
    // Trailing bytes that do not fill a record are ignored: 28 + 2 * 68 + 10 = 174 bytes give (174
    // - 28) / 68 = 2.
    size_t complete = (bytes.size() - kHeaderSize) / PlayerRecord::kSize;
    if (recordSize != static_cast<int32_t>(PlayerRecord::kSize)) {
        lastError_ = "record size " + std::to_string(recordSize) + ", not 68";
        return false;
    }
    if (count < 0) {
        lastError_ = "negative player count";
        return false;
    }
    // The count and the records must agree on whether the list is empty.
    if (count > 0 && complete == 0) {
        lastError_ = "player count " + std::to_string(count) + " but no complete record";
        return false;
    }
    if (count == 0 && complete > 0) {
        lastError_ = "player count 0 but " + std::to_string(complete) + " records after it";
        return false;
    }
    // An empty list leaves current_ unset and currentName_ zeroed.
    if (count == 0)
        return true;

    // The last of the 20 bytes is forced to 0, so NameOf never runs past the field.
    std::copy_n(bytes.begin() + 4, currentName_.size(), currentName_.begin());
    currentName_.back() = 0;
    // A short file is still accepted; the warning stays in lastError_.
    if (complete < static_cast<size_t>(count))
        lastError_ = "player count " + std::to_string(count) + ", only " +
                     std::to_string(complete) + " complete records read";
    // Count 5 with 3 complete records reads 3; count 2 with 3 records reads 2 and ignores the
    // third.
    complete = std::min(complete, static_cast<size_t>(count));
    records_.reserve(complete);
    for (size_t i = 0; i < complete; ++i)
        records_.push_back(
            PlayerRecord::Decode(bytes.data() + kHeaderSize + i * PlayerRecord::kSize));

    // A header naming nobody in the file selects the first player.
    current_ = FindPlayer(NameOf(currentName_));
    // Count and complete are both at least 1 here, so index 0 exists; SetCurrent also rewrites
    // currentName_, so the next save names a real player.
    if (!current_)
        SetCurrent(0);
    return true;
}

// Zero-filled, with the same layout ParsePlayers reads.
std::vector<uint8_t> PlayerList::Serialise() const {
    std::vector<uint8_t> bytes(kHeaderSize + records_.size() * PlayerRecord::kSize, 0);
    StoreI32LE(bytes.data(), static_cast<int32_t>(records_.size()));
    // Written as stored, which after SelectPlayer of an unknown name names nobody.
    std::copy(currentName_.begin(), currentName_.end(), bytes.begin() + 4);
    StoreI32LE(bytes.data() + 24, static_cast<int32_t>(PlayerRecord::kSize));
    for (size_t i = 0; i < records_.size(); ++i)
        records_[i].Encode(bytes.data() + kHeaderSize + i * PlayerRecord::kSize);
    return bytes;
}

bool PlayerList::SavePlayers() {
    // path_ is empty before any load and after ClearPlayers.
    if (path_.empty() || !mayOverwrite_)
        return false;
    return WriteFileAtomically(path_, Serialise());
}

void PlayerList::ClearPlayers() {
    // Saves before emptying, since the save after the path is cleared would be skipped.
    SavePlayers();
    records_.clear();
    current_.reset();
    // The file keeps the players: nothing done after this (a screen released
    // late at shutdown) may write the emptied list over it.
    path_.clear();
}

// The result of SavePlayers is dropped; callers needing it use SaveCurrentPlayer.
void PlayerList::SaveIfBacked() {
    if (!path_.empty())
        SavePlayers();
}

// Linear scan; when the file holds duplicate names only the first is ever found.
std::optional<size_t> PlayerList::FindPlayer(std::string_view name) const {
    for (size_t i = 0; i < records_.size(); ++i) {
        if (records_[i].Name() == name)
            return i;
    }
    return std::nullopt;
}

// An index must be valid: records_[*index] is read unchecked.
void PlayerList::SetCurrent(std::optional<size_t> index) {
    current_ = index;
    if (index)
        currentName_ = records_[*index].name;
    else
        currentName_.fill(0);
}

// The name is stored even when no record matches, cut to 19 characters by StoreName.
void PlayerList::SelectPlayer(std::string_view name) {
    current_ = FindPlayer(name);
    StoreName(currentName_, name);
    SaveIfBacked();
}

bool PlayerList::AddPlayer(std::string_view name, bool fullScreen, bool ownCursors) {
    PlayerRecord record;
    // The duplicate check below uses the cut name, so a 25-character name clashes with an existing
    // player having its first 19.
    record.SetName(name);
    if (FindPlayer(record.Name()))
        return false;
    record.fullScreen = fullScreen ? 1 : 0;
    record.ownCursors = ownCursors ? 1 : 0;
    record.musicVolume = 0.5f;
    record.soundVolume = 0.7f;
    records_.push_back(record);
    // Called after push_back, so the last index is valid.
    SetCurrent(records_.size() - 1);
    SaveIfBacked();
    return true;
}

void PlayerList::DeletePlayer(std::string_view name) {
    const std::optional<size_t> found = FindPlayer(name);
    if (!found)
        return;
    const size_t p = *found;
    // The neighbour becomes current: the next player when the first is
    // deleted, otherwise the one before.
    const std::optional<size_t> neighbour =
        p == 0 ? (records_.size() > 1 ? std::optional<size_t>(1) : std::nullopt)
               : std::optional<size_t>(p - 1);
    // Runs before the erase because SetCurrent reads the neighbour's name while its index is still
    // valid. Deleting A from A, B, C picks index 1 (B), which the erase shifts to 0, hence the
    // decrement below; deleting C picks B at 1 and keeps it.
    SetCurrent(neighbour);
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(p));
    if (current_ && *current_ > p)
        --*current_;
    SaveIfBacked();
}

PlayerRecord* PlayerList::CurrentPlayer() {
    // The bounds check returns null even if current_ were left past the end.
    return current_ && *current_ < records_.size() ? &records_[*current_] : nullptr;
}

const PlayerRecord* PlayerList::CurrentPlayer() const {
    return current_ && *current_ < records_.size() ? &records_[*current_] : nullptr;
}

bool PlayerList::SaveCurrentPlayer() {
    // Writes the whole list, not only the current record.
    return SavePlayers();
}

} // namespace Tovo
