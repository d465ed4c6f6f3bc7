// Fuzzes the Sun/NeXT AU reader.
#include "audio/SoundDecoders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto pcm = Tovo::ParseAu(data, size)) {
        // Accepted audio must hold whole frames and at least one, so reading the last channel of
        // the last frame stays in bounds.
        if (pcm->bytes.size() % pcm->BlockAlign() != 0 || pcm->Frames() == 0)
            __builtin_trap();
        (void)pcm->At(pcm->Frames() - 1, pcm->channels - 1);
    }
    return 0;
}
