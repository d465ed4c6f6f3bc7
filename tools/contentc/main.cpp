// contentc: turns the demo game's sources in content/ into a data folder.
#include "Assemble.h"
#include "Icons.h"
#include "Importer.h"
#include "LevelBuilder.h"
#include "Music.h"
#include "Raster.h"
#include "Synth.h"
#include "UiArt.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace Tovo::Content;

namespace {

// Printed to stdout for --help or -h with status 0, and to stderr with status 2 when the command
// or its argument count matches no branch in main.
const char* kHelp =
    "Usage:\n"
    "  contentc import RECIPE.json ASSET-FOLDER\n"
    "      imports pictures from Debian packages (trim, scale, mirror, recolour,\n"
    "      shadow) into ASSET-FOLDER/<name>.png and writes ASSET-FOLDER/credits.json\n"
    "  contentc credits [KIND=]CREDITS.json... FRAGMENT.json\n"
    "      writes the players' credits texts (\"credits_pictures\", \"credits_music\")\n"
    "      of the credits lists, KIND being pictures (the default), music or sounds,\n"
    "      and the full list CREDITS.txt with the licence notices beside the fragment\n"
    "  contentc ui RECIPE.json ASSET-FOLDER DATA-FOLDER FRAGMENT.json\n"
    "      draws the interface pictures into DATA-FOLDER/data/img/ui/\n"
    "  contentc level LEVEL.json ASSET-FOLDER DATA-FOLDER FRAGMENT.json [RULES.json]\n"
    "      builds a hidden-object level: background, decoys, props, objects to find\n"
    "      placed and checked for visibility; pictures into DATA-FOLDER/data/img/<scene>/;\n"
    "      prints the level's figures (objects, share covered 15 %+, median covered\n"
    "      share, decoys per object, smallest object) and fails when the level breaks\n"
    "      a hiding, decoy or size rule (RULES.json: real sizes in cm per asset and\n"
    "      the rules a level only warns about for now)\n"
    "  contentc levels-check STAMP FRAGMENT.json...\n"
    "      checks the rules across the built levels (no object to find twice in a\n"
    "      chapter, no prop in more than two scenes), prints every level's figures\n"
    "      with its reused names, and writes STAMP when nothing fails\n"
    "  contentc sounds RECIPE.json OUT-FOLDER WORK-FOLDER\n"
    "      renders the sound effects (sound font notes and synthesised tones) as WAV\n"
    "      files; WORK-FOLDER/credits.json names the sound font\n"
    "  contentc music RECIPE.json OUT-FOLDER WORK-FOLDER\n"
    "      composes the songs, writes them as MIDI files into WORK-FOLDER, renders\n"
    "      them with the sound font as seamless loops in Ogg Vorbis, and writes the\n"
    "      modules as XM files; WORK-FOLDER/credits.json names the sound font\n"
    "  contentc assemble SOURCE-FOLDER OUT-FOLDER FRAGMENT.json...\n"
    "      merges hand-written scene sources and fragments into one scenec source folder\n"
    "  contentc icons RECIPE.json ASSET-RECIPE.json NAME OUT-FOLDER\n"
    "      draws the application icon from an asset's package picture in every size\n"
    "      of the recipe into OUT-FOLDER/<size>x<size>/apps/NAME.png\n"
    "  contentc --help\n"
    "\n"
    "Every step is deterministic: the same sources give the same bytes.\n"
    "content/README.md describes the recipe and level formats.\n";

// Both failures, a file that can't be opened and JSON that doesn't parse, become a ContentError
// naming the path. main then prints it as "contentc: <path>: ..." and returns 1.
Json Read(const char* path) {
    std::ifstream in(path);
    if (!in) {
        throw ContentError(std::string("cannot open ") + path);
    }
    try {
        return Json::parse(in);
    } catch (const Json::exception& e) {
        throw ContentError(std::string(path) + ": " + e.what());
    }
}

} // namespace

// Dispatches on argv[1], and each branch needs an exact argument count (or a minimum for the
// list-taking commands). A known command with the wrong count falls through to the help text on
// stderr and status 2. Any std::exception thrown by a step gives status 1, so the statuses are 0
// for done, 1 for failed and 2 for usage.
int main(int argc, char** argv) {
    // With no arguments the command is empty, matches nothing and ends in the help text with
    // status 2.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    try {
        if (command == "import" && argc == 4) {
            ImportAssets(Read(argv[2]), argv[3]);
            return 0;
        }
        // Every argument between the command and the last one is a credits list. The last argument
        // is the fragment to write.
        if (command == "credits" && argc >= 4) {
            Json credits = Json{{"assets", Json::array()}};
            for (int i = 2; i < argc - 1; ++i) {
                std::string arg = argv[i];
                std::string kind = "pictures";
                // Strips a kind prefix and records the kind. Example: "music=work/credits.json"
                // gives kind music and path work/credits.json, while an unprefixed path keeps the
                // default, pictures.
                for (const char* k : {"pictures", "music", "sounds"}) {
                    const std::string prefix = std::string(k) + "=";
                    if (arg.rfind(prefix, 0) == 0) {
                        kind = k;
                        arg = arg.substr(prefix.size());
                    }
                }
                const Json list = Read(arg.c_str());
                // Each asset is copied, so tagging it with its kind leaves the parsed list
                // unchanged before it joins the merged list.
                for (Json a : list.at("assets")) {
                    a["kind"] = kind;
                    credits["assets"].push_back(a);
                }
            }
            std::ofstream out(argv[argc - 1]);
            out << Json{{"texts", CreditsTexts(credits)}}.dump(1) << '\n';
            // CREDITS.txt goes in the fragment's folder. It has one line per asset in argument
            // order, then each distinct non-empty notice once, in first-seen order. Two assets
            // sharing a licence notice print it once.
            std::ofstream list(std::filesystem::path(argv[argc - 1]).parent_path() / "CREDITS.txt");
            std::vector<std::string> notices;
            for (const Json& a : credits.at("assets")) {
                list << a.value("name", "") << ": " << a.value("file", "")
                     << " from the Debian package " << a.value("package", "") << " ("
                     << a.value("licence", "") << ")\n";
                const std::string notice = a.value("notice", "");
                if (!notice.empty() &&
                    std::find(notices.begin(), notices.end(), notice) == notices.end()) {
                    notices.push_back(notice);
                }
            }
            for (const std::string& notice : notices) {
                list << '\n' << notice << '\n';
            }
            // The streams are tested only after everything is written, so a failed open or write
            // gives status 1 even if part of a file was written.
            return out && list ? 0 : 1;
        }
        if (command == "ui" && argc == 6) {
            DrawInterface(Read(argv[2]), argv[3], argv[4], argv[5]);
            return 0;
        }
        // The optional seventh argument is the rules file; without it an empty object is passed.
        // This branch always returns 0, so a level that breaks a rule can only fail through an
        // exception from BuildLevel.
        if (command == "level" && (argc == 6 || argc == 7)) {
            const LevelReport report = BuildLevel(Read(argv[2]), argv[3], argv[4], argv[5],
                                                  argc == 7 ? Read(argv[6]) : Json::object());
            // A report with no objects prints no figures line, but its warnings are still printed.
            if (!report.objects.empty()) {
                std::printf("%s\n", report.Summary().c_str());
            }
            for (const std::string& w : report.Warnings()) {
                std::printf("warning: %s\n", w.c_str());
            }
            return 0;
        }
        // argv[2] is the stamp file. Every later argument is a fragment, and fragments without a
        // "report" member are skipped, so no levels at all gives "0 levels checked".
        if (command == "levels-check" && argc >= 3) {
            std::vector<Json> records;
            for (int i = 3; i < argc; ++i) {
                const Json fragment = Read(argv[i]);
                if (fragment.contains("report")) {
                    records.push_back(fragment["report"]);
                }
            }
            bool failed = false;
            for (const std::string& line : CheckLevels(records, failed)) {
                std::printf("%s\n", line.c_str());
            }
            if (failed) {
                // stdout is flushed first so the checked lines come out before the failure message
                // when both streams go to one terminal.
                std::fflush(stdout);
                std::fputs("contentc: levels-check: a rule across levels is broken (above)\n",
                           stderr);
                return 1;
            }
            // The stamp is written only when no rule across levels failed, so a failed check
            // leaves the stamp unwritten.
            std::ofstream stamp(argv[2]);
            stamp << records.size() << " levels checked\n";
            return stamp ? 0 : 1;
        }
        if (command == "sounds" && argc == 5) {
            RenderSounds(Read(argv[2]), argv[3], argv[4]);
            return 0;
        }
        if (command == "music" && argc == 5) {
            BuildMusic(Read(argv[2]), argv[3], argv[4]);
            return 0;
        }
        if (command == "icons" && argc == 6) {
            DrawIcons(Read(argv[2]), Read(argv[3]), argv[4], argv[5]);
            return 0;
        }
        // argv[2] is the source folder, argv[3] the output folder, and the rest are fragments.
        // With exactly four arguments the fragment list is empty.
        if (command == "assemble" && argc >= 4) {
            AssembleSources(argv[2], std::vector<std::filesystem::path>(argv + 4, argv + argc),
                            argv[3]);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "contentc: %s\n", e.what());
        return 1;
    }
    std::fputs(kHelp, stderr);
    return 2;
}
