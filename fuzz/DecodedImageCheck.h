// Shared by the image decoder targets: decodes the input with one decoder and
// traps when an accepted image's pixel count disagrees with its size.
#pragma once

#include "resources/ImageLoader.h"
#include "resources/PakInterface.h"

#include <cstddef>
#include <cstdint>

namespace TovoFuzz {

inline void DecodeAndCheck(Tovo::ImagePtr (*decode)(Tovo::PakFile*), const uint8_t* data,
                           size_t size) {
    Tovo::PakFilePtr file(Tovo::PakOpenMemory(data, size));
    const Tovo::ImagePtr image = decode(file.get());
    if (image && image->pixels.size() != size_t(image->width) * size_t(image->height))
        __builtin_trap();
}

} // namespace TovoFuzz
