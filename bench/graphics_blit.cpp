// Software drawing speed: sprite blits beside pixman, and frames through the
// screen's 3D path.

#include "graphics/Graphics.h"
#include "graphics/SoftwareDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#ifdef TOVO_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

using namespace Tovo;

constexpr int kScreenW = 800, kScreenH = 600;

// A round sprite: opaque inside, a soft rim a few pixels wide, clear outside.
std::vector<uint32_t> SoftSpritePixels(int size) {
    std::vector<uint32_t> px(size_t(size) * size_t(size));
    float r = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            float a = std::clamp((r - d) / 4.0f, 0.0f, 1.0f);
            uint32_t alpha = uint32_t(a * 255.0f + 0.5f);
            px[size_t(y) * size_t(size) + size_t(x)] =
                (alpha << 24) | uint32_t((x * 2) << 16) | uint32_t((y * 2) << 8) | 0x80;
        }
    }
    return px;
}

std::unique_ptr<MemoryImage> MakeImage(int w, int h, const std::vector<uint32_t>& px) {
    auto img = std::make_unique<MemoryImage>();
    img->ReplacePixels(px.data(), w, h, true);
    return img;
}

std::vector<uint32_t> Background(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) {
        px[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
    }
    return px;
}

void BM_SpriteBlitOntoOpaqueScreen(benchmark::State& state) {
    auto screen = MakeImage(kScreenW, kScreenH, Background(kScreenW, kScreenH));
    auto sprite = MakeImage(128, 128, SoftSpritePixels(128));
    int i = 0;
    for (auto _ : state) {
        int x = (i * 37) % (kScreenW - 128), y = (i * 53) % (kScreenH - 128);
        screen->PaintImage(sprite.get(), x, y, Rect(0, 0, 128, 128), Color::White, BlendNormal);
        benchmark::DoNotOptimize(screen->pixels[0]);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpriteBlitOntoOpaqueScreen);

#ifdef TOVO_HAVE_PIXMAN
void BM_PixmanOverSameSprite(benchmark::State& state) {
    std::vector<uint32_t> bg = Background(kScreenW, kScreenH);
    std::vector<uint32_t> sprite = SoftSpritePixels(128);
    // pixman composites premultiplied pixels.
    for (uint32_t& p : sprite) {
        uint32_t a = p >> 24;
        auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
        p = (a << 24) | (pm((p >> 16) & 0xFF) << 16) | (pm((p >> 8) & 0xFF) << 8) | pm(p & 0xFF);
    }
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH, bg.data(), kScreenW * 4);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, 128, 128, sprite.data(), 128 * 4);
    int i = 0;
    for (auto _ : state) {
        int x = (i * 37) % (kScreenW - 128), y = (i * 53) % (kScreenH - 128);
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

void BM_FullScreenQuad3D(benchmark::State& state) {
    SoftwareDisplay display;
    display.Init(kScreenW, kScreenH, true, nullptr);
    auto backdrop = MakeImage(kScreenW, kScreenH, Background(kScreenW, kScreenH));
    const Matrices3D m = Matrices3D::Screen(kScreenW, kScreenH);
    for (auto _ : state) {
        Graphics g(display.GetScreenImage());
        g.SetSmoothTransforms(true);
        g.Begin3D(m);
        g.PutImageOnQuad(backdrop.get(), Quad::FromRect(0, 0, kScreenW, kScreenH));
        g.End3D();
        benchmark::DoNotOptimize(display.GetScreenImage()->pixels[0]);
    }
}
BENCHMARK(BM_FullScreenQuad3D)->Unit(benchmark::kMillisecond);

// A level frame: the backdrop, 60 object sprites (some scaled or turned) and
// 500 small additive particles.
void BM_LevelFrame3D(benchmark::State& state) {
    SoftwareDisplay display;
    display.Init(kScreenW, kScreenH, true, nullptr);
    auto backdrop = MakeImage(kScreenW, kScreenH, Background(kScreenW, kScreenH));
    auto sprite = MakeImage(96, 96, SoftSpritePixels(96));
    auto particle = MakeImage(16, 16, SoftSpritePixels(16));
    const Matrices3D m = Matrices3D::Screen(kScreenW, kScreenH);
    for (auto _ : state) {
        Graphics g(display.GetScreenImage());
        g.SetSmoothTransforms(true);
        g.Begin3D(m);
        g.PutImageOnQuad(backdrop.get(), Quad::FromRect(0, 0, kScreenW, kScreenH));
        for (int i = 0; i < 60; ++i) {
            float x = float((i * 131) % (kScreenW - 96)), y = float((i * 71) % (kScreenH - 96));
            if (i % 4 == 3) {
                // A found object in flight: grown and turned.
                float c = std::cos(0.3f * i), s = std::sin(0.3f * i), r = 60.0f;
                float cx = x + 48, cy = y + 48;
                g.PutImageOnQuad(sprite.get(),
                                 Quad(cx - r * c + r * s, cy - r * s - r * c, cx + r * c + r * s,
                                      cy + r * s - r * c, cx + r * c - r * s, cy + r * s + r * c,
                                      cx - r * c - r * s, cy - r * s + r * c));
            } else {
                g.PutImageOnQuad(sprite.get(), Quad::FromRect(x, y, 96, 96));
            }
        }
        g.SetBlendMode(BlendAdditive);
        for (int i = 0; i < 500; ++i) {
            float x = float((i * 37) % (kScreenW - 16)) + 0.3f;
            float y = float((i * 91) % (kScreenH - 16)) + 0.6f;
            g.PutImageOnQuad(particle.get(), Quad::FromRect(x, y, 16, 16));
        }
        g.SetBlendMode(BlendNormal);
        g.End3D();
        benchmark::DoNotOptimize(display.GetScreenImage()->pixels[0]);
    }
}
BENCHMARK(BM_LevelFrame3D)->Unit(benchmark::kMillisecond);

} // namespace
