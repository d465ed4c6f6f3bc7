#pragma once

#include <climits>
#include <cstdint>
#include <string>

namespace Tovo {

class Graphics;
struct Color;
struct Rect;

// Abstract font: vertical metrics plus measuring and drawing of 8-bit
// (code page 1251) text. Characters are passed as `char`; a previous
// character of 0 means "no predecessor".
class Font {
public:
    Font() = default;
    virtual ~Font() = default;

    virtual int Ascent() { return ascent; }
    virtual int AscentPadding() { return ascentPadding; }
    virtual int Descent() { return Saturate(int64_t(height) - ascent); }
    virtual int Height() { return height; }
    virtual int LineSpacingOffset() { return lineSpacingOffset; }
    virtual int LineSpacing() { return Saturate(int64_t(height) + lineSpacingOffset); }

    // Width in pixels of the text drawn in one line.
    virtual int TextWidth(const std::string& text) {
        (void)text;
        return 0;
    }
    virtual int GlyphWidth(char k) { return TextWidth(std::string(1, k)); }
    // Advance of k when it follows `previous` (kerning aware); previous 0
    // means k starts the text.
    virtual int GlyphWidthAfter(char k, char previous) {
        (void)previous;
        return GlyphWidth(k);
    }

    // Draws the text with its baseline at y through the drawing context; the
    // context's offset is applied by the font. `clip` is the caller's clip
    // rectangle (bitmap fonts rely on the context's own clip instead).
    virtual void RenderText(Graphics& graphics, int x, int y, const std::string& text,
                            const Color& color, const Rect& clip) {
        (void)graphics;
        (void)x;
        (void)y;
        (void)text;
        (void)color;
        (void)clip;
    }

    // A new, independent font of the same kind and configuration; the caller
    // owns it.
    virtual Font* Clone() = 0;

protected:
    Font(const Font&) = default;
    static int Saturate(int64_t value) {
        return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : int(value);
    }
    Font& operator=(const Font&) = default;

public:
    int32_t ascent = 0;
    int32_t ascentPadding = 0;
    int32_t height = 0;
    int32_t lineSpacingOffset = 0;
};

} // namespace Tovo
