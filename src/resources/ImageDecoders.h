// Helpers shared by the image decoders.
#pragma once

#include "resources/ImageLoader.h"

#include <cstdint>

namespace Tovo {

// Largest image any decoder allocates (256 MiB of pixels); larger headers are
// refused instead of attempting a huge allocation.
inline constexpr uint64_t kMaxImagePixels = uint64_t(1) << 26;

// A zero-filled image, or null for an empty or oversized one.
ImagePtr AllocateImage(uint64_t width, uint64_t height);

} // namespace Tovo
