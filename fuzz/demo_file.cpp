// Demo files (".dmo"): any bytes are either refused with a reason or give a
// demo whose records and checkpoints are in order, and what is read writes
// back into a file that reads the same. A player built on the demo hands out
// every record once.
#include "replay/DemoFile.h"
#include "replay/DemoPlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tovo::DemoData demo;
    std::string error;
    if (!Tovo::ReadDemo(std::span<const uint8_t>(data, size), &demo, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (size_t i = 1; i < demo.inputs.size(); ++i) {
        if (demo.inputs[i].update < demo.inputs[i - 1].update)
            std::abort();
    }
    for (const Tovo::DemoStoredFile& file : demo.files) {
        if (Tovo::DemoFileKindName(file.kind).empty())
            std::abort();
    }
    const std::vector<uint8_t> written = Tovo::WriteDemo(demo);
    Tovo::DemoData again;
    if (!Tovo::ReadDemo(written, &again, &error) || !(again == demo))
        std::abort();

    Tovo::DemoPlayer player(demo);
    std::vector<Tovo::DemoInput> handed;
    const uint32_t end =
        demo.finished ? demo.finalUpdate : (demo.inputs.empty() ? 0 : demo.inputs.back().update);
    player.TakeDue(end, &handed);
    if (handed.size() != demo.inputs.size() || player.InputLeft())
        std::abort();
    for (const Tovo::DemoCheckpoint& c : demo.checkpoints)
        player.CompareCheckpoint(c);
    if (player.FirstDivergence() != 0)
        std::abort();
    return 0;
}
