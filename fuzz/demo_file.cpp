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
#include <vector>

namespace {

void Check(std::span<const uint8_t> bytes) {
    Tovo::DemoData demo;
    std::string error;
    if (!Tovo::ReadDemo(bytes, &demo, &error)) {
        if (error.empty())
            std::abort();
        return;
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    Check(bytes);
    // The same bytes with a valid checksum, so that mutations reach the
    // chunks behind it instead of stopping at the checksum.
    if (size >= 24) {
        std::vector<uint8_t> sealed(bytes.begin(), bytes.end());
        const size_t trailer = size - 12;
        const uint32_t crc = Tovo::DemoHash(std::span<const uint8_t>(sealed).first(trailer));
        for (int i = 0; i < 4; ++i)
            sealed[trailer + 8 + i] = static_cast<uint8_t>(crc >> (8 * i));
        Check(sealed);
    }
    return 0;
}
