// Fuzzes the WAV reader (plain files and decoded-sound cache files).
#include "audio/SoundDecoders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto wav = Tovo::ParseWav(data, size)) {
        // The parsed samples must be whole frames and readable.
        const Tovo::PcmData& pcm = wav->pcm;
        if (pcm.bytes.size() % pcm.BlockAlign() != 0)
            __builtin_trap();
        if (pcm.Frames() > 0)
            (void)pcm.At(pcm.Frames() - 1, pcm.channels - 1);
    }
    return 0;
}
