#pragma once

#include "gameplay/PlayerRecord.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tovo {

// The players of "profile.dat" and the current player.
//
// File layout (little-endian): i32 count, char[20] current player's name,
// i32 record size (68), then count records of 68 bytes.
//
// Once a path is known (LoadPlayers), every change that matters is written at
// once: AddPlayer, DeletePlayer and SelectPlayer save the file themselves, and
// code that changes the current player's fields (options, progress) calls
// SaveCurrentPlayer. Every save replaces the file atomically.
class PlayerList {
public:
    static constexpr size_t kHeaderSize = 28;
    // Larger files are not read as player lists.
    static constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

    // What the last LoadPlayers found.
    enum class LoadOutcome {
        Loaded,     // players read
        NoFile,     // no file: a first start
        Empty,      // a valid file without players
        SetAside,   // not a player list: kept as "<path>.bad"
        Unreadable, // not a player list and could not be set aside: never overwritten
    };

    // Replaces the list from the file. True only when the file was read, its
    // record size is 68 and it holds at least one complete record. Only
    // complete records are read when the count claims more. The header's
    // player becomes current, or the first record when it names nobody. A file
    // that is there but cannot be read as a player list is renamed to
    // "<path>.bad" (replacing an older one); if that fails, this run never
    // writes over it.
    bool LoadPlayers(const std::filesystem::path& path);
    // Replaces the list from a file's bytes (what LoadPlayers does after
    // reading): false, with the reason in LastError(), when they are not a
    // player list. A count of 0 is a valid, empty list.
    bool ParsePlayers(std::span<const uint8_t> bytes);
    // Writes the whole list to the path given to LoadPlayers (atomically).
    // False when there is no path, writing failed, or the file there must not
    // be overwritten (see LoadPlayers).
    bool SavePlayers();
    // SavePlayers, then empties the list and forgets the path (application
    // shutdown), so that later saves cannot empty the file.
    void ClearPlayers();

    // First record whose name equals `name` byte for byte.
    std::optional<size_t> FindPlayer(std::string_view name) const;
    // Makes the named player current (none when not found) and saves.
    void SelectPlayer(std::string_view name);
    // Appends a new player (name cut to 19 characters) with the given screen
    // and cursor options, volumes 0.5 and 0.7 and no progress, makes it current
    // and saves. False, changing nothing, when the cut name exists.
    bool AddPlayer(std::string_view name, bool fullScreen, bool ownCursors);
    // Removes the named player (nothing when not found); the current player
    // becomes its neighbour: the one after it when it was first, else the one
    // before it; none when it was the only one. Saves.
    void DeletePlayer(std::string_view name);

    // The current player, or null when none is selected.
    PlayerRecord* CurrentPlayer();
    const PlayerRecord* CurrentPlayer() const;
    // The call to make after changing the current player's options or
    // progress: writes the file now. False when nothing could be written.
    bool SaveCurrentPlayer();

    const std::vector<PlayerRecord>& Records() const { return records_; }
    size_t Count() const { return records_.size(); }
    std::optional<size_t> CurrentIndex() const { return current_; }
    const std::filesystem::path& Path() const { return path_; }
    LoadOutcome LastLoadOutcome() const { return outcome_; }
    // Why the last load found no usable list (empty when it did).
    const std::string& LastError() const { return lastError_; }

    // The file's bytes for the list as it is (what SavePlayers writes).
    std::vector<uint8_t> Serialise() const;

private:
    void SaveIfBacked();
    void SetCurrent(std::optional<size_t> index);

    std::vector<PlayerRecord> records_;
    std::optional<size_t> current_;
    std::array<char, PlayerRecord::kNameSize> currentName_{};
    std::filesystem::path path_;
    bool mayOverwrite_ = true;
    LoadOutcome outcome_ = LoadOutcome::NoFile;
    std::string lastError_;
};

} // namespace Tovo
