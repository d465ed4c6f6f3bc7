// Font descriptors and widths files: the reader, every command, and then
// measuring and drawing with whatever font the input describes.
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/fonts/FontData.h"
#include "graphics/fonts/ImageFont.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace Tovo;

namespace {

// Built once and kept for the process: the one picture that every glyph image lookup returns, with
// each pixel whose index is a multiple of 7 in a different colour from the rest.
MemoryImage& GlyphImage() {
    static MemoryImage* image = [] {
        auto* img = new MemoryImage(64, 32);
        for (int i = 0; i < 64 * 32; ++i)
            img->Pixels()[i] = (i % 7) ? 0xFFFFFFFFu : 0x80FF0000u;
        img->MarkPixelsChanged();
        return img;
    }();
    return *image;
}

// Measures and renders with per-character rectangles, then changes the tag, scale and point size,
// measures again and renders through a clone, so the clone's copy of the changed state gets drawn
// too.
void Exercise(ImageFont& font, const std::string& text) {
    font.TextWidth(text);
    MemoryImage target(96, 48);
    Graphics g(&target);
    g.SetCurrentColor(Color(200, 100, 50, 255));
    int width = 0;
    std::vector<Rect> rects;
    font.RenderTextDetailed(g, 3, 30, text, g.CurrentColor(), g.ClipRect(), &rects, &width);
    font.EnableTag("bold");
    font.ChangeScale(1.5);
    // The new size is three above the current one, so the change is relative to whatever the input
    // set up.
    font.ChangePointSize(font.CurrentPointSize() + 3);
    font.TextWidth(text);
    std::unique_ptr<Font> copy(font.Clone());
    copy->RenderText(g, 0, 20, text, Color::White, g.ClipRect());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool initialised = [] {
        // Every image a descriptor names is the same in-memory picture; no
        // error goes to the standard error stream.
        SetFontServices({[](const std::string&, bool& isNew) {
                             isNew = false;
                             return SharedImageHandle(&GlyphImage(), false);
                         },
                         [](const std::string&) {}});
        return true;
    }();
    (void)initialised;
    // Empty input has no selector byte, so nothing is done.
    if (size == 0)
        return 0;

    // The first byte only chooses the path and the separator flags; the rest of the input is the
    // font text.
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Fixed sample text with a comma, spaces, quotes and two bytes above 0x7F, so glyph lookup
    // meets punctuation and high characters.
    const std::string text = "Ab, \xC0\xE1 'x'";
    // An odd first byte reads the input as a widths file over the glyph image; an even one reads
    // it as a descriptor, and bit 1 then adds line starts as command ends.
    if (data[0] & 1) {
        std::unique_ptr<ImageFont> font(new ImageFont(MakeWidthsFontData(&GlyphImage(), &input)));
        Exercise(*font, text);
    } else {
        auto* fontData = new FontData();
        fontData->separatorFlags =
            (data[0] & 2) ? (DescParser::SemicolonEndsCommand | DescParser::LineStartEndsCommand)
                          : DescParser::SemicolonEndsCommand;
        fontData->LoadFromText(input, "fuzz/font.txt");
        ImageFont font(fontData);
        Exercise(font, text);
        // A defined value is looked up by name after the font has been measured, rescaled and
        // drawn.
        font.DefinedValueText("Chars");
    }
    return 0;
}
