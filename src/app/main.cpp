// Entry point: makes the one game application, runs it and deletes it.
#include "app/GameApp.h"
#include "app/Version.h"
#include "autoplay/AutoplayApp.h"
#include "platform/Timings.h"

#include <cstdio>
#include <cstring>

namespace {

// std::puts writes the text to standard output and adds the final newline.
void PrintHelp() {
    std::puts("Usage: tovo [SWITCH]...\n"
              "\n"
              "Switches:\n"
              "  -changedir=FOLDER  use FOLDER as the working folder (the game's data folder)\n"
              "  -level=NAME        start the level NAME (Level21, LevelBonus14 ...) right after\n"
              "                     loading, for the current player or the player Developer;\n"
              "                     progress and best times stay as they were, and the map\n"
              "                     follows the level (exit code 2 for a name that is no level)\n"
              "  -screensaver       run in screensaver mode\n"
              "  -record            record the run into the demo file (demo.dmo)\n"
              "  -recnum=N          record into demo1.dmo, keeping the last N recordings\n"
              "  -play              play the demo file back and check that the run matches\n"
              "                     (exit code 3 when it does not, 2 for an unusable file)\n"
              "  -playnum=K         play the numbered recording K back\n"
              "  -demofile=FILE     the demo file; relative names are in the application-data\n"
              "                     folder\n"
              "  --help             show this text\n"
              "  --version          show the program's version\n"
              "\n"
              "Environment:\n"
              "  TOVO_DATA_DIR=DIR        data folder (as -changedir)\n"
              "  TOVO_HEADLESS=1          run without window and audio device\n"
              "  TOVO_CLOCK=virtual       simulated time (never sleeps)\n"
              "  TOVO_QUIT_AFTER_MS=N     quit after N ms of run time\n"
              "  TOVO_SCREENSHOT=FILE     write the screen image as PNG when quitting\n"
              "  TOVO_AUTOPLAY=1          play the whole game by itself; exit 0 when won\n"
              "                           (with -level: that level; exit 0 at the map after it)\n"
              "  TOVO_AUTOPLAY_SHOTS=DIR  with TOVO_AUTOPLAY: a PNG of every screen and dialog");
}

} // namespace

// --help and --version are found anywhere among the arguments and end the run with 0 before
// anything is started.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintHelp();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tovo %s\n", Tovo::kProgramVersion);
            return 0;
        }
    }
    Tovo::NoteTiming("main entered");
    // The command line is stored before the autoplay check and before the application is made.
    Tovo::SetProcessCommandLine(argc, argv);
    // An autoplay session takes the place of the normal application, and its result becomes the
    // exit code.
    if (Tovo::AutoplayRequested())
        return Tovo::RunAutoplaySession();
    // StartUp must come before Run. The exit code is read only after the application is deleted,
    // so anything set while it runs or shuts down counts.
    auto* app = new Tovo::GameApp();
    Tovo::NoteTiming("application made (scene archive open)");
    app->StartUp();
    Tovo::NoteTiming("start-up done");
    app->Run();
    delete app;
    return Tovo::ProcessExitCode();
}
