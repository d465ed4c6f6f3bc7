// PNG, JPEG and JPEG 2000 decoders (library glue, limits, error recovery) on
// arbitrary bytes; the first byte chooses the decoder.
#include "resources/ImageLoader.h"
#include "resources/PakInterface.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    Tovo::PakFilePtr file(Tovo::PakOpenMemory(data + 1, size - 1));
    Tovo::ImagePtr image;
    switch (data[0] % 3) {
    case 0:
        image = Tovo::DecodePng(file.get());
        break;
    case 1:
        image = Tovo::DecodeJpeg(file.get());
        break;
    default:
        image = Tovo::DecodeJpeg2000(file.get());
        break;
    }
    if (image && image->pixels.size() != size_t(image->width) * size_t(image->height))
        __builtin_trap();
    return 0;
}
