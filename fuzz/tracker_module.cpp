// Fuzzes tracker modules (MOD, XM, S3M, IT, ...) through the libxmp glue:
// loading, a few buffers of playback, a seek and playback again.
#include "audio/SoundDecoders.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    auto stream = Tovo::OpenModuleStream(bytes);
    if (!stream)
        return 0;
    if (stream->Channels() != 2 || stream->Rate() != 44100)
        __builtin_trap();
    std::vector<int16_t> buffer(2048 * 2);
    for (int i = 0; i < 4 && stream->Read(buffer.data(), 2048) > 0; ++i) {
    }
    stream->Seek(1000);
    stream->Read(buffer.data(), 2048);
    stream->Seek(0);
    stream->Read(buffer.data(), 2048);
    return 0;
}
