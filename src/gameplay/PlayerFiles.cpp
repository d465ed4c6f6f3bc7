/*
 * Exposes the process-wide player list, best-time table and legacy score table as free functions
 * that forward to function-local singletons. RecordBestTime joins two of them: the table takes the
 * time, then its mode is stored in the current player's record and that record is saved.
 * LoadPlayerFilesAtStartUp loads both files and derives the start-up options from the current
 * player.
 */
#include "gameplay/PlayerFiles.h"

#include "app/GameApp.h"
#include "platform/FileIO.h"

#include <cstdio>
#include <fstream>

namespace Tovo {

// Built on first use; every later call reaches this same object.
PlayerList& Players() {
    static PlayerList players;
    return players;
}

BestTimeTable& BestTimes() {
    static BestTimeTable table;
    return table;
}

LegacyScoreTable& LegacyScores() {
    static LegacyScoreTable table;
    return table;
}

bool LoadPlayers(const std::filesystem::path& path) {
    return Players().LoadPlayers(path);
}

bool SavePlayers() {
    return Players().SavePlayers();
}

void ClearPlayers() {
    Players().ClearPlayers();
}

std::optional<size_t> FindPlayer(std::string_view name) {
    return Players().FindPlayer(name);
}

void SelectPlayer(std::string_view name) {
    Players().SelectPlayer(name);
}

bool AddPlayer(std::string_view name) {
    // The screen and cursor option values are read at the moment the player is added.
    return Players().AddPlayer(name, fullScreenOption, customCursorsOption);
}

void DeletePlayer(std::string_view name) {
    Players().DeletePlayer(name);
}

PlayerRecord* CurrentPlayer() {
    return Players().CurrentPlayer();
}

bool SaveCurrentPlayer() {
    return Players().SaveCurrentPlayer();
}

bool LoadBestTimes(const std::filesystem::path& path) {
    return BestTimes().LoadBestTimes(path);
}

bool SaveBestTimes() {
    return BestTimes().SaveBestTimes();
}

BestTime* FindBestTime(int32_t article, int32_t episode) {
    return BestTimes().FindBestTime(article, episode);
}

void AddBestTime(const BestTime& entry) {
    BestTimes().AddBestTime(entry);
}

bool RecordBestTime(int32_t article, int32_t episode, uint32_t timeMs) {
    PlayerRecord* player = CurrentPlayer();
    if (!player)
        return false;
    // If the table does not take the time, the player record is left untouched and unsaved.
    if (!BestTimes().RecordBestTime(article, episode, player->Name(), timeMs))
        return false;
    // "data.dat" has no room for the mode: the holder's record keeps it.
    player->SetRelaxedBest(article, episode, player->Relaxed());
    // The return value depends only on the table: true once it took the time.
    SaveCurrentPlayer();
    return true;
}

bool BestTimeIsRelaxed(const BestTime& best) {
    const std::optional<size_t> holder = FindPlayer(best.Name());
    // Matched by holder name. A name no longer in the list reads as not relaxed.
    return holder && Players().Records()[*holder].RelaxedBest(best.article, best.episode);
}

bool LoadLegacyTable(const std::filesystem::path& path) {
    return LegacyScores().LoadLegacyTable(path);
}

StartUpOptions LoadPlayerFilesAtStartUp(const std::filesystem::path& folder) {
    // Best times load before players. Neither result decides the options; only a loaded profile
    // with a current player does.
    LoadBestTimes(folder / "data.dat");
    StartUpOptions options;
    const bool loaded = LoadPlayers(folder / "profile.dat");
    // Load errors are reported on stderr only.
    if (!Players().LastError().empty())
        std::fprintf(stderr, "%s\n", Players().LastError().c_str());
    const PlayerRecord* player = CurrentPlayer();
    // Only a loaded profile with a selected player overrides the defaults, and acceleration is
    // then always off.
    if (loaded && player) {
        options.fullScreen = player->fullScreen != 0;
        options.ownCursors = player->ownCursors != 0;
        options.acceleration = false;
        options.musicVolume = player->musicVolume;
        options.soundVolume = player->soundVolume;
    }
    return options;
}

void EnsureLogFile(const std::filesystem::path& path) {
    if (path.empty())
        return;
    // A file that opens for reading is left as it is. Append mode creates a missing file without
    // truncating anything.
    if (std::ifstream(path, std::ios::binary))
        return;
    std::ofstream(path, std::ios::binary | std::ios::app);
}

} // namespace Tovo
