// pak: creates, lists and extracts the game's pack files.
#include "PakTool.h"

#include <cstring>
#include <iostream>

namespace {

// Printed to standard output for --help or -h, and to standard error when the command or argument
// count does not match.
const char kUsage[] =
    "Usage: pak COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  create PACK FOLDER   pack every file below FOLDER into PACK; names are\n"
    "                       stored relative to FOLDER with backslash separators\n"
    "  list PACK            show the size, time and name of every entry\n"
    "  extract PACK FOLDER  write every entry of PACK below FOLDER\n"
    "  --help               show this text\n"
    "\n"
    "Names in a pack are matched without regard to case when the game reads them.\n";

} // namespace

int main(int argc, char** argv) {
    // Help is checked first, so "--help" works whatever follows it.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    std::string error;
    bool ok = false;
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "create" && argc == 4) {
        // The command line gives PACK then FOLDER, while CreatePack takes the folder first.
        ok = Tovo::PakTool::CreatePack(argv[3], argv[2], error);
    } else if (command == "list" && argc == 3) {
        ok = Tovo::PakTool::ListPack(argv[2], std::cout, error);
    } else if (command == "extract" && argc == 4) {
        ok = Tovo::PakTool::ExtractPack(argv[2], argv[3], error);
    } else {
        // Exit status is 2 for misuse, 1 when the command fails and 0 on success.
        std::cerr << kUsage;
        return 2;
    }
    if (!ok) {
        std::cerr << "pak: " << error << '\n';
        return 1;
    }
    return 0;
}
