#pragma once

#include "graphics/Types.h"

namespace Tovo {

class GlyphLayer;
class MemoryImage;

// Draws every glyph of the layer, resampled with an area filter, into the
// given rectangles of `strip` (a transparent image large enough for all of
// them). With `white` every pixel's colour becomes white, its alpha kept.
void BuildGlyphStrip(const GlyphLayer& layer, const Rect (&rects)[256], MemoryImage& strip,
                     bool white);

// Resamples the source rectangle of `pixels` (width x height, 0xAARRGGBB,
// straight alpha) into dest (destWidth x destHeight) at (dx, dy) with an
// area filter in premultiplied space.
void ResampleArea(const uint32_t* pixels, int width, int height, const Rect& source, uint32_t* dest,
                  int destWidth, int destHeight, const Rect& target);

} // namespace Tovo
