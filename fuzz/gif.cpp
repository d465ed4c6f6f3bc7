// GIF decoder on arbitrary bytes.
#include "resources/ImageLoader.h"
#include "resources/PakInterface.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tovo::PakFilePtr file(Tovo::PakOpenMemory(data, size));
    Tovo::ImagePtr image = Tovo::DecodeGif(file.get());
    // Any image the decoder accepts must hold exactly one pixel for each position of width times
    // height.
    if (image && image->pixels.size() != size_t(image->width) * size_t(image->height))
        __builtin_trap();
    return 0;
}
