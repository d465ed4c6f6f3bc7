// Whole frames through the screen's 3D path, each beside SDL2's own software
// renderer (SDL_CreateSoftwareRenderer + SDL_RenderGeometry) drawing the same
// quads with the same pictures, smoothing on. The report pairs them by name:
// OurFrame/<frame> against SdlFrame/<frame>.

#include "BenchImages.h"

#include "graphics/Graphics.h"
#include "graphics/SoftwareDisplay.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

namespace {

using namespace Tovo;
using namespace TovoBench;

// FullScreenQuad is the backdrop alone. SpritesAndParticles is the mixed frame with 64-pixel
// sprites, none turned. LevelFrame uses 96-pixel sprites with every fourth one turned.
enum FrameKind { FullScreenQuad, SpritesAndParticles, LevelFrame };

std::vector<FrameQuad> FrameQuads(FrameKind kind) {
    switch (kind) {
    case FullScreenQuad:
        return {AxisQuad(FrameQuad::Backdrop, 0, 0, kScreenW, kScreenH, false)};
    case SpritesAndParticles:
        return MixedFrame(64, false);
    case LevelFrame:
        return MixedFrame(96, true);
    }
    // Reached only for a value outside the enum; it yields an empty frame.
    return {};
}

// This must stay in step with the sprite sizes FrameQuads passes to MixedFrame, so that the sprite
// picture matches its quads.
int SpriteSize(FrameKind kind) {
    return kind == LevelFrame ? 96 : 64;
}

void OurFrame(benchmark::State& state, FrameKind kind) {
    SoftwareDisplay display;
    display.Init(kScreenW, kScreenH, true, nullptr);
    auto backdrop = MakeImage(kScreenW, kScreenH, Background(kScreenW, kScreenH));
    const int size = SpriteSize(kind);
    auto sprite = MakeImage(size, size, SoftSpritePixels(size));
    auto particle = MakeImage(16, 16, SoftSpritePixels(16));
    // The array is indexed by FrameQuad::Kind (Backdrop 0, Sprite 1, Particle 2), so its order
    // must follow the enum.
    MemoryImage* images[] = {backdrop.get(), sprite.get(), particle.get()};
    const std::vector<FrameQuad> quads = FrameQuads(kind);
    const Matrices3D m = Matrices3D::Screen(kScreenW, kScreenH);
    for (auto _ : state) {
        // The whole frame, from Begin3D to End3D, lies inside the timed loop, on a fresh Graphics
        // each time.
        Graphics g(display.GetScreenImage());
        g.SetSmoothTransforms(true);
        g.Begin3D(m);
        for (const FrameQuad& q : quads) {
            // Particles blend additively and everything else normally. The SDL side gets the same
            // split through each texture's blend mode.
            g.SetBlendMode(q.additive ? BlendAdditive : BlendNormal);
            const auto& c = q.corners;
            g.PutImageOnQuad(images[q.kind], Quad(c[0][0], c[0][1], c[1][0], c[1][1], c[2][0],
                                                  c[2][1], c[3][0], c[3][1]));
        }
        g.End3D();
        benchmark::DoNotOptimize(display.GetScreenImage()->pixels[0]);
    }
}

SDL_Texture* SdlTexture(SDL_Renderer* r, int w, int h, const std::vector<uint32_t>& px,
                        SDL_BlendMode mode) {
    // ARGB8888 matches how the pixel vectors pack alpha into the top byte. The pitch is w * 4
    // bytes.
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
    SDL_SetTextureBlendMode(t, mode);
    return t;
}

void SdlFrame(benchmark::State& state, FrameKind kind) {
    // Set before the textures are created, so SDL applies linear filtering to them.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Surface* screen =
        SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(screen);
    if (!screen || !r) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const int size = SpriteSize(kind);
    // Indexed by FrameQuad::Kind like the images array, and only the particle texture adds.
    SDL_Texture* textures[] = {
        SdlTexture(r, kScreenW, kScreenH, Background(kScreenW, kScreenH), SDL_BLENDMODE_BLEND),
        SdlTexture(r, size, size, SoftSpritePixels(size), SDL_BLENDMODE_BLEND),
        SdlTexture(r, 16, 16, SoftSpritePixels(16), SDL_BLENDMODE_ADD)};
    const std::vector<FrameQuad> quads = FrameQuads(kind);
    // The texture coordinates follow the corner order top-left, top-right, bottom-right,
    // bottom-left. The indices split the quad into triangles 0-1-2 and 0-2-3.
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    for (auto _ : state) {
        for (const FrameQuad& q : quads) {
            SDL_Vertex v[4];
            for (int k = 0; k < 4; ++k) {
                v[k].position = {q.corners[k][0], q.corners[k][1]};
                // An opaque white vertex colour leaves the texture unmodulated, as in our path.
                v[k].color = {255, 255, 255, 255};
                v[k].tex_coord = {us[k], vs[k]};
            }
            SDL_RenderGeometry(r, textures[q.kind], v, 4, indices, 6);
        }
        // Flushing makes sure the batched geometry reaches the surface inside the timed iteration.
        SDL_RenderFlush(r);
        benchmark::DoNotOptimize(static_cast<uint32_t*>(screen->pixels)[0]);
    }
    for (SDL_Texture* t : textures) {
        SDL_DestroyTexture(t);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(screen);
}

// Each pair of captures gives the two paths the same frame name, for side-by-side reading.
BENCHMARK_CAPTURE(OurFrame, FullScreenQuad, FullScreenQuad)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlFrame, FullScreenQuad, FullScreenQuad)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OurFrame, SpritesAndParticles, SpritesAndParticles)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlFrame, SpritesAndParticles, SpritesAndParticles)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OurFrame, LevelFrame, LevelFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SdlFrame, LevelFrame, LevelFrame)->Unit(benchmark::kMillisecond);

} // namespace
