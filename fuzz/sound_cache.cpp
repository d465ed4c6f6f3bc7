// Fuzzes the decoded-sound cache files: whatever the reader accepts must
// survive being written again by the cache writer and read back unchanged.
#include "audio/SoundDecoders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto wav = Tovo::ParseWav(data, size);
    if (!wav)
        return 0;
    const std::vector<uint8_t> rewritten =
        Tovo::BuildCacheWav(wav->pcm, wav->dependencyPath, wav->dependencyTime, wav->key);
    const auto again = Tovo::ParseWav(rewritten.data(), rewritten.size());
    if (!again || again->pcm.bytes != wav->pcm.bytes || again->pcm.rate != wav->pcm.rate ||
        again->pcm.channels != wav->pcm.channels || again->pcm.bits != wav->pcm.bits ||
        again->key != wav->key || again->dependencyPath != wav->dependencyPath ||
        again->dependencyTime != wav->dependencyTime)
        __builtin_trap();
    return 0;
}
