#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Tovo::DataCheck {

// One problem in a data folder: where it is (a file, a scene and object, a
// manifest id) and what is wrong. A warning names something the game copes
// with but that is likely a mistake in the data.
struct Problem {
    std::string place;
    std::string message;
    bool warning = false;
};

// Checks a data folder against what the game loads: the scene archive and
// text table, every scene and object name the screens look up, the image and
// text keys, the manifest's fonts and sounds (and that they load), the effect
// files, the music, and each level of every location (objects to find exist,
// can be seen and clicked, find counts can be reached, card counts are even
// and within the faces, "_iMinut" is set, tile pictures fit the screen).
// Objects to find that share a name within a level are warned about.
std::vector<Problem> CheckDataFolder(const std::filesystem::path& folder);

} // namespace Tovo::DataCheck
