#pragma once
// What the tests of the content tool's painters share: comparing two pictures
// pixel for pixel, and a table row naming the smallest op of a kind.

#include "Raster.h"

#include <cairo.h>

#include <cstddef>
#include <cstring>

namespace Tovo::Content {

inline bool SamePixels(const Raster& a, const Raster& b) {
    cairo_surface_flush(a.Surface());
    cairo_surface_flush(b.Surface());
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    const int stride = cairo_image_surface_get_stride(a.Surface());
    return std::memcmp(cairo_image_surface_get_data(a.Surface()),
                       cairo_image_surface_get_data(b.Surface()),
                       size_t(stride) * size_t(a.Height())) == 0;
}

// The smallest op of a kind, and the key without which it cannot paint
// (empty when every key has a default).
struct KindCase {
    const char* op;
    const char* required;
};

} // namespace Tovo::Content
