// datacheck: verifies that a data folder holds everything the game loads.
#include "DataCheck.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Only a lone "--help" or "-h" sends the usage to stdout with exit code 0. Any other argument
    // count sends it to stderr with exit code 2, which keeps 1 free to mean that the data folder
    // has problems.
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(
            "Usage: datacheck DATA-FOLDER\n"
            "\n"
            "Checks a data folder against what the game loads: scenes and their objects,\n"
            "image and text keys, fonts and sounds of the manifest, effects, songs, and\n"
            "every level (objects to find visible and clickable, time limit, card counts,\n"
            "tile pictures). Prints each problem with its place; exits 1 when there is any.\n"
            "Warnings (objects to find of one level sharing a name) are printed as such and\n"
            "do not change the exit code.\n",
            argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const auto problems = Tovo::DataCheck::CheckDataFolder(argv[1]);
    bool failed = false;
    for (const auto& p : problems) {
        std::printf("%s: %s%s\n", p.place.c_str(), p.warning ? "warning: " : "", p.message.c_str());
        // Only a problem that is not a warning fails the run. Warnings are printed with their
        // prefix but leave the exit code at 0.
        failed = failed || !p.warning;
    }
    // The success line is printed even when warnings were listed above it.
    if (!failed) {
        std::printf("%s: no problems found\n", argv[1]);
    }
    return failed ? 1 : 0;
}
