// Software blit speed: a sprite onto an opaque screen beside pixman
// compositing the same sprite.

#include "BenchImages.h"

#include <benchmark/benchmark.h>

#ifdef TOVO_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace Tovo;
using namespace TovoBench;

void BM_SpriteBlitOntoOpaqueScreen(benchmark::State& state) {
    auto screen = MakeImage(kScreenW, kScreenH, Background(kScreenW, kScreenH));
    auto sprite = MakeImage(128, 128, SoftSpritePixels(128));
    int i = 0;
    for (auto _ : state) {
        // The steps of 37 and 53 wrap at 672 and 472, which keeps the sprite fully on screen while
        // it moves around. For example, i = 20 gives x = 740 % 672 = 68 and y = 1060 % 472 = 116.
        int x = (i * 37) % (kScreenW - 128), y = (i * 53) % (kScreenH - 128);
        screen->PaintImage(sprite.get(), x, y, Rect(0, 0, 128, 128), Color::White, BlendNormal);
        benchmark::DoNotOptimize(screen->pixels[0]);
        ++i;
    }
    // One item is one 128 x 128 blit.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpriteBlitOntoOpaqueScreen);

#ifdef TOVO_HAVE_PIXMAN
void BM_PixmanOverSameSprite(benchmark::State& state) {
    std::vector<uint32_t> bg = Background(kScreenW, kScreenH);
    std::vector<uint32_t> sprite = SoftSpritePixels(128);
    // pixman composites premultiplied pixels.
    for (uint32_t& p : sprite) {
        // Each colour channel is scaled by alpha with rounding. For example, a = 128 and c = 128
        // give (16384 + 127) / 255 = 64.
        uint32_t a = p >> 24;
        auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
        p = (a << 24) | (pm((p >> 16) & 0xFF) << 16) | (pm((p >> 8) & 0xFF) << 8) | pm(p & 0xFF);
    }
    // dst draws into bg's memory, so bg must outlive it. The x8r8g8b8 format treats the screen as
    // opaque, like our screen image.
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH, bg.data(), kScreenW * 4);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, 128, 128, sprite.data(), 128 * 4);
    int i = 0;
    for (auto _ : state) {
        int x = (i * 37) % (kScreenW - 128), y = (i * 53) % (kScreenH - 128);
        // Uses the same position sequence as the blit above, so both composite at identical spots.
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, x, y, 128, 128);
        benchmark::DoNotOptimize(bg[0]);
        ++i;
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PixmanOverSameSprite);
#endif

} // namespace
