#pragma once

#include "gameplay/BestTimes.h"
#include "gameplay/LegacyScoreTable.h"
#include "gameplay/PlayerList.h"
#include "gameplay/PlayerRecord.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace Tovo {

// The game's player files, process-wide: "profile.dat" (players, options,
// progress), "data.dat" (best times), "highscore.dat" (kept, unused) and
// "game.log" (created empty). Used from the main thread only.
//
// Saving: AddPlayer, DeletePlayer and SelectPlayer write "profile.dat"
// themselves; after changing the current player's options or progress call
// SaveCurrentPlayer(). RecordBestTime writes "data.dat".

PlayerList& Players();
BestTimeTable& BestTimes();
LegacyScoreTable& LegacyScores();

bool LoadPlayers(const std::filesystem::path& path);
bool SavePlayers();
void ClearPlayers();
std::optional<size_t> FindPlayer(std::string_view name);
void SelectPlayer(std::string_view name);
// A new player takes the running screen and cursor options
// (fullScreenOption, customCursorsOption).
bool AddPlayer(std::string_view name);
void DeletePlayer(std::string_view name);
// Null while no player is selected.
PlayerRecord* CurrentPlayer();
bool SaveCurrentPlayer();

bool LoadBestTimes(const std::filesystem::path& path);
bool SaveBestTimes();
BestTime* FindBestTime(int32_t article, int32_t episode);
void AddBestTime(const BestTime& entry);
// The won level's time for the current player (see BestTimeTable); false
// without a current player. A time that becomes the best is marked in the
// player's record as set in relaxed mode or not, and the record is saved.
bool RecordBestTime(int32_t article, int32_t episode, uint32_t timeMs);
// Whether a best time was set in relaxed mode: its holder's record says so.
// A holder no longer in the player list reads as timed.
bool BestTimeIsRelaxed(const BestTime& best);

bool LoadLegacyTable(const std::filesystem::path& path);

// The options the game starts with.
struct StartUpOptions {
    bool fullScreen = true;
    bool ownCursors = true;
    bool acceleration = true;
    float musicVolume = 0.5f;
    float soundVolume = 0.7f;
};

// Start-up: reads "data.dat" and "profile.dat" from `folder` (the working
// folder when empty). With a player, the options are the current player's
// (acceleration off); without one, the first-start defaults (all on, music
// 0.5, sound 0.7).
StartUpOptions LoadPlayerFilesAtStartUp(const std::filesystem::path& folder = {});

// Creates an empty file at `path` unless one can be opened for reading.
// An empty path does nothing.
void EnsureLogFile(const std::filesystem::path& path);

} // namespace Tovo
