#include "graphics/fonts/GlyphScaler.h"

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/fonts/FontData.h"

#include <algorithm>

namespace Tovo {

void BuildGlyphStrip(const GlyphLayer& layer, const Rect (&rects)[256], MemoryImage& strip,
                     bool white) {
    uint32_t* dest = strip.Pixels();
    if (!dest)
        return;
    std::fill(dest, dest + size_t(strip.width) * strip.height, 0u);
    strip.MarkPixelsChanged();
    if (Image* source = layer.GetImage()) {
        // The same smooth stretch as any other image drawn scaled; the
        // rectangles do not overlap, so each glyph lands on transparent pixels.
        Graphics g(&strip);
        g.SetQuickStretch(false);
        for (int k = 0; k < 256; ++k) {
            const GlyphData& glyph = layer.glyphs[k];
            if (glyph.width > 0 && glyph.height > 0 && !rects[k].IsEmpty())
                g.PutImageStretched(source, rects[k],
                                    Rect(glyph.x, glyph.y, glyph.width, glyph.height));
        }
    }
    if (white) {
        dest = strip.Pixels();
        for (size_t i = 0, n = size_t(strip.width) * strip.height; i < n; ++i)
            dest[i] |= 0x00FFFFFFu;
        strip.MarkPixelsChanged();
    }
}

} // namespace Tovo
