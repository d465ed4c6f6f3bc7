// Text measuring and drawing with a two-layer bitmap font (shadow under
// face) and with a system font, onto an opaque 800 x 600 screen image.
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/fonts/FontData.h"
#include "graphics/fonts/ImageFont.h"
#include "graphics/fonts/SysFont.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Tovo;

// The line has 54 characters. The benchmarks report them as items per call.
const std::string kLine = "The quick brown fox jumps over the lazy dog 0123456789";

// A 16-pixel bitmap font whose glyphs are soft-edged blocks.
std::unique_ptr<ImageFont> MakeBitmapFont(double scale) {
    // The glyph image is built on the first call only and shared by every font made here. It holds
    // 96 cells of 10 x 16 pixels side by side, 960 pixels wide.
    static MemoryImage* glyphs = [] {
        auto* image = new MemoryImage(96 * 10, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 96 * 10; ++x) {
                // edge is the distance to the nearest cell border. Alpha is min(255, edge * 80): 0
                // on the border, 80 one pixel in, 160 two in, 255 from three in. The colour is
                // white, so the layers' colour multipliers alone decide the tint.
                const int edge = std::min({x % 10, 9 - x % 10, y, 15 - y});
                image->Pixels()[y * 960 + x] = uint32_t(std::min(255, edge * 80)) << 24 | 0xFFFFFF;
            }
        image->MarkPixelsChanged();
        return image;
    }();
    // The loader ignores the name it is given and always returns the shared glyph image. That is
    // how the script's 'g.png' ends up pointing at these pixels.
    SetFontServices({[](const std::string&, bool& isNew) {
                         isNew = false;
                         return SharedImageHandle(glyphs, false);
                     },
                     {}});
    std::string chars, rects, widths;
    // Covers characters 32 to 127, each in single quotes. The apostrophe and the backslash are
    // written differently so that they parse. Each character's rectangle starts at (c - 32) * 10;
    // for example 'A' (65) maps to (330 0 10 16). Every width is 9.
    for (int c = 32; c < 128; ++c) {
        chars += c == '\'' ? "\"'\" " : c == '\\' ? "'\\\\' " : std::string("'") + char(c) + "' ";
        rects += "(" + std::to_string((c - 32) * 10) + " 0 10 16) ";
        widths += "9 ";
    }
    auto* data = new FontData();
    // Shadow is drawn first (base order -1), offset by (2, 2), in black at half alpha. Face is
    // copied from Shadow, then set to offset 0 and full white.
    data->LoadFromText(
        "Define Chars (" + chars +
            "); CreateLayer Shadow; LayerSetImage Shadow 'g.png';"
            "LayerSetImageMap Shadow Chars (" +
            rects + "); LayerSetCharWidths Shadow Chars (" + widths +
            "); LayerSetAscent Shadow 13; LayerSetOffset Shadow (2 2); LayerSetBaseOrder Shadow -1;"
            "LayerSetColorMult Shadow (0 0 0 0.5); CreateLayerFrom Face Shadow; LayerSetOffset "
            "Face (0 0);"
            "LayerSetBaseOrder Face 0; LayerSetColorMult Face (1 1 1 1);",
        "bench/font.txt");
    auto font = std::make_unique<ImageFont>(data);
    font->ChangeScale(scale);
    // The scaled layers are built here, during setup. The rebuild benchmark below times this same
    // pair of calls.
    font->EnsureActiveLayers();
    return font;
}

void BM_ImageFontTextWidth(benchmark::State& state) {
    auto font = MakeBitmapFont(1.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(font->TextWidth(kLine));
    state.SetItemsProcessed(state.iterations() * int64_t(kLine.size()));
}
BENCHMARK(BM_ImageFontTextWidth);

// One line of 54 characters, two layers: 108 glyph blits per call.
void BM_ImageFontDrawLine(benchmark::State& state) {
    // The argument is the scale in percent: 100 gives 1.0 and 150 gives 1.5.
    auto font = MakeBitmapFont(state.range(0) / 100.0);
    MemoryImage screen(800, 600);
    std::fill(screen.Pixels(), screen.Pixels() + 800 * 600, 0xFF204060u);
    screen.MarkPixelsChanged();
    Graphics g(&screen);
    g.SetCurrentColor(Color(255, 220, 120));
    for (auto _ : state)
        font->RenderText(g, 20, 300, kLine, g.CurrentColor(), g.ClipRect());
    state.SetItemsProcessed(state.iterations() * int64_t(kLine.size()));
}
BENCHMARK(BM_ImageFontDrawLine)->Arg(100)->Arg(150);

// Rebuilding the scaled glyph strips after a scale change.
void BM_ImageFontRebuildScaled(benchmark::State& state) {
    auto font = MakeBitmapFont(1.0);
    double scale = 1.25;
    for (auto _ : state) {
        font->ChangeScale(scale);
        font->EnsureActiveLayers();
        // Alternating between 1.25 and 1.5 means every iteration asks for a scale different from
        // the current one.
        scale = scale == 1.25 ? 1.5 : 1.25;
    }
}
BENCHMARK(BM_ImageFontRebuildScaled);

void BM_SysFontDrawLine(benchmark::State& state) {
    SysFont font(12, "Arial Unicode MS");
    MemoryImage screen(800, 600);
    std::fill(screen.Pixels(), screen.Pixels() + 800 * 600, 0xFF204060u);
    screen.MarkPixelsChanged();
    Graphics g(&screen);
    for (auto _ : state)
        font.RenderText(g, 20, 300, kLine, Color::White, g.ClipRect());
    state.SetItemsProcessed(state.iterations() * int64_t(kLine.size()));
}
BENCHMARK(BM_SysFontDrawLine);

} // namespace
