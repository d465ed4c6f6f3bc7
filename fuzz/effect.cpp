// Effect files: the reader, the writer's round trip, and spawning and running
// whatever the reader accepts.
#include "gameplay/EffectFile.h"
#include "gameplay/ParticleEffect.h"
#include "gameplay/ParticleSystem.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <cstdlib>
#include <cstring>

using namespace Tovo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EffectFile file;
    std::string error;
    if (!ParseEffectFile({data, size}, file, error)) {
        return 0;
    }
    const std::vector<uint8_t> written = SerializeEffectFile(file);
    // Anything the parser accepts must serialise back to exactly the input bytes, so the reader
    // and the writer agree on every field.
    if (written.size() != size || std::memcmp(written.data(), data, size) != 0) {
        std::abort();
    }
    // Built once for the process: a 4×4 texture filled with one colour, which every texture name
    // resolves to, so effects draw without loading files.
    static MemoryImage texture = [] {
        MemoryImage image(4, 4);
        std::fill(image.Pixels(), image.Pixels() + 16, 0xFFFFFFFFu);
        image.MarkPixelsChanged();
        return image;
    }();
    static MemoryImage canvas(64, 64);
    static ParticleSystem system;
    // Init runs on each input with the same limits, and Clear at the end empties the static system
    // before the next input.
    system.Init(200, 20);
    ParticleEffect::SetTextureSource(
        {[](std::string_view) -> Image* { return &texture; }, [](std::string_view) {}});
    ParticleEffect effect;
    // These bytes already passed the parser, so the effect loader refusing them would mean the two
    // readers disagree.
    if (!effect.LoadFromMemory({data, size}, "fuzz.eff")) {
        std::abort();
    }
    effect.Spawn(Vec2(32, 32), system);
    Graphics g(&canvas);
    for (int i = 0; i < 30; ++i) {
        system.Tick();
        if (i % 10 == 0) {
            system.Draw(g);
        }
    }
    system.Clear();
    return 0;
}
