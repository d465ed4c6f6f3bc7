// Writes seed files for the demo-file fuzz target with the game's own writer:
// a finished recording with stored player files, inputs and checkpoints, and
// one that was cut off before its end. Usage: make_demo_seeds DIR
#include "gameplay/PlayerList.h"
#include "platform/FileIO.h"
#include "replay/DemoFile.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    Tovo::PlayerList players;
    players.AddPlayer("Anna", true, true);
    const std::string settings = "[SOFTWARE\\Tovo\\Demo]\n\"ScreenMode\"=dword:00000001\n";

    Tovo::DemoData demo;
    demo.programVersion = "1.0";
    demo.productName = "Tovo Demo";
    demo.width = 800;
    demo.height = 600;
    demo.randomSeed = 12345;
    demo.loadingFinishedUpdate = 40;
    demo.checkpointInterval = 100;
    demo.files.push_back({Tovo::DemoFileKind::Settings, {settings.begin(), settings.end()}});
    demo.files.push_back({Tovo::DemoFileKind::Profile, players.Serialise()});
    demo.files.push_back({Tovo::DemoFileKind::GameLog, {}});
    // Mouse moves, a press and release, and a key, in update order.
    const uint32_t messages[] = {0x0200, 0x0201, 0x0202, 0x0100, 0x0101};
    for (uint32_t i = 0; i < 12; ++i)
        demo.inputs.push_back({50 + i * 20, 1, messages[i % 5], i % 5 >= 3 ? 0x20u : 1u,
                               int64_t((i * 7) << 16 | i * 5), i % 2 == 0});
    for (uint32_t u = 100; u <= 300; u += 100)
        demo.checkpoints.push_back({u, 0x1234567u * u, 0x9E3779B9u ^ u});
    demo.finished = true;
    demo.finalUpdate = 320;
    demo.finalScreenHash = 0xCAFEF00D;
    demo.finalFilesHash = 0x0BADBEEF;
    bool ok = Tovo::WriteFileAtomically(dir / "finished.dmo", Tovo::WriteDemo(demo));

    demo.finished = false;
    demo.finalUpdate = demo.finalScreenHash = demo.finalFilesHash = 0;
    demo.files.resize(1);
    demo.inputs.resize(3);
    demo.checkpoints.resize(1);
    ok &= Tovo::WriteFileAtomically(dir / "cut_off.dmo", Tovo::WriteDemo(demo));

    if (!ok)
        std::fprintf(stderr, "make_demo_seeds: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
