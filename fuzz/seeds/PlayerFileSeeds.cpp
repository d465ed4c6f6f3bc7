// Writes seed files for the player-file fuzz targets with the game's own
// writers: profile.dat lists of one and several players with progress and
// options, and data.dat tables of best times. Usage: make_player_seeds DIR
#include "gameplay/BestTimes.h"
#include "gameplay/PlayerList.h"
#include "platform/FileIO.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    bool ok = true;

    // Lists without a backing file never save, so the writers are only used
    // for their bytes.
    Tovo::PlayerList players;
    ok &= Tovo::WriteFileAtomically(dir / "profile_empty.dat", players.Serialise());
    players.AddPlayer("Anna", true, true);
    ok &= Tovo::WriteFileAtomically(dir / "profile_one.dat", players.Serialise());
    players.AddPlayer("Boris the Brave Explorer", false, true);
    players.AddPlayer("\xC2\xE5\xF0\xE0", true, false); // a cp1251 name
    if (Tovo::PlayerRecord* current = players.CurrentPlayer()) {
        current->musicVolume = 0.25f;
        current->soundVolume = 1.0f;
        current->article = 2;
        current->maxArticle = 3;
        current->episode = 1;
        current->maxEpisode = 4;
    }
    players.SelectPlayer("Anna");
    ok &= Tovo::WriteFileAtomically(dir / "profile_three.dat", players.Serialise());

    Tovo::BestTimeTable times;
    times.RecordBestTime(0, 0, "Anna", 61000);
    ok &= Tovo::WriteFileAtomically(dir / "data_one.dat", times.Serialise());
    times.RecordBestTime(0, 1, "Boris", 125500);
    times.RecordBestTime(2, 3, "\xC2\xE5\xF0\xE0", 4000000000u);
    std::vector<uint8_t> bytes = times.Serialise();
    ok &= Tovo::WriteFileAtomically(dir / "data_three.dat", bytes);
    bytes.resize(bytes.size() - 5); // a cut last entry
    ok &= Tovo::WriteFileAtomically(dir / "data_cut.dat", bytes);

    if (!ok)
        std::fprintf(stderr, "make_player_seeds: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
