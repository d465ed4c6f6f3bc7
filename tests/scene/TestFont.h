#pragma once

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace Tovo::Test {

// A font whose glyphs are solid boxes `advance` pixels apart, so that text
// placement can be checked pixel by pixel.
class BoxFont : public Font {
public:
    explicit BoxFont(int glyphAdvance = 9) {
        advance = glyphAdvance;
        ascent = 12;
        height = 16;
    }
    int TextWidth(const std::string& text) override { return int(text.size()) * advance; }
    int GlyphWidth(char) override { return advance; }
    void RenderText(Graphics& g, int x, int y, const std::string& text, const Color&,
                    const Rect&) override {
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != ' ') {
                g.FillArea(x + int(i) * advance, y - ascent, advance - 1, ascent);
            }
        }
    }
    Font* Clone() override { return new BoxFont(advance); }

    int advance = 9;
};

} // namespace Tovo::Test
