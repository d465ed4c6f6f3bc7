#pragma once

#include "graphics/Types.h"

namespace Tovo {

class GlyphLayer;
class MemoryImage;

// Draws every glyph of the layer scaled into the given rectangles of `strip`
// (a transparent image large enough for all of them) with the drawing
// context's smooth stretch. With `white` every pixel's colour becomes white,
// its alpha kept.
void BuildGlyphStrip(const GlyphLayer& layer, const Rect (&rects)[256], MemoryImage& strip,
                     bool white);

} // namespace Tovo
