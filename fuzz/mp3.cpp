// Fuzzes MP3 decoding (mpg123 glue): whole sound effects and streamed music.
#include "audio/SoundDecoders.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto pcm = Tovo::DecodeMp3(data, size)) {
        // A decoded sound effect must hold whole frames.
        if (pcm->bytes.size() % pcm->BlockAlign() != 0)
            __builtin_trap();
    }
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    if (auto stream = Tovo::OpenMp3Stream(bytes)) {
        std::vector<int16_t> buffer(4096 * 2);
        // Reads up to eight blocks into an 8192-sample buffer and stops early at a zero or
        // negative result; a seek back to the start and one more read follow.
        for (int i = 0; i < 8 && stream->Read(buffer.data(), 4096) > 0; ++i) {
        }
        stream->Seek(0);
        stream->Read(buffer.data(), 4096);
    }
    return 0;
}
