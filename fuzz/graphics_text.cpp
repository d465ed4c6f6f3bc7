// Game texts reach the drawing context from data files: colour codes and
// word wrapping must cope with any bytes.

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// A font with fixed metrics whose glyph widths run from 1 to 7 by byte value modulo 7, so
// measuring needs no images; for example 'A' (65) is 65 % 7 + 1 = 3 wide.
class FuzzFont : public Tovo::Font {
public:
    FuzzFont() {
        ascent = 9;
        ascentPadding = 1;
        height = 12;
        lineSpacingOffset = 1;
    }
    int TextWidth(const std::string& text) override {
        int w = 0;
        for (char c : text) {
            w += GlyphWidth(c);
        }
        return w;
    }
    int GlyphWidth(char k) override { return (static_cast<unsigned char>(k) % 7) + 1; }
    Font* Clone() override { return new FuzzFont(*this); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    // The first four bytes give width 0 to 255, start 0 to 15, length -128 to 127 and maximum
    // characters -16 to 239, so negative and oversized values all reach the text calls.
    int width = data[0];
    int start = data[1] % 16;
    int length = int(data[2]) - 128;
    int maxChars = int(data[3]) - 16;
    std::string text(reinterpret_cast<const char*>(data + 4), size - 4);

    Tovo::MemoryImage target(64, 32);
    FuzzFont font;
    Tovo::Graphics g(&target);
    g.SetCurrentFont(&font);
    g.SetColorCodes((data[0] & 1) != 0);
    g.PutTextColored(text, 3, 10, width, data[1] % 3, true, start, length, -1);
    int widest = 0, last = data[2] % 20;
    // data[3] % 3 - 1 is -1, 0 or 1, and last starts between 0 and 19.
    g.PutTextWrapped(Tovo::Rect(0, 0, width, 32), text, -1, data[3] % 3 - 1, &widest, maxChars,
                     &last);
    g.MeasureTextWrapped(width, text);
    return 0;
}
