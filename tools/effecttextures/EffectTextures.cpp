#include "EffectTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Tovo::EffectTextures {

namespace {

// Draws a texture from an alpha function of the pixel centre in coordinates
// where the texture spans -1..1 on both axes; `tone` gives the grey level.
Texture Draw(const std::string& key, int w, int h, const std::function<float(float, float)>& alpha,
             const std::function<float(float, float)>& tone = {}) {
    Texture t{key, w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // 4 x 4 supersampling keeps small shapes smooth.
            float a = 0.0f;
            float g = 0.0f;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const float u =
                        ((float(x) + (float(sx) + 0.5f) / 4.0f) / float(w)) * 2.0f - 1.0f;
                    const float v =
                        ((float(y) + (float(sy) + 0.5f) / 4.0f) / float(h)) * 2.0f - 1.0f;
                    a += std::clamp(alpha(u, v), 0.0f, 1.0f);
                    g += tone ? std::clamp(tone(u, v), 0.0f, 1.0f) : 1.0f;
                }
            }
            const uint32_t A = uint32_t(std::lround(a / 16.0f * 255.0f));
            const uint32_t G = uint32_t(std::lround(g / 16.0f * 255.0f));
            t.pixels[size_t(y) * size_t(w) + size_t(x)] = A << 24 | G << 16 | G << 8 | G;
        }
    }
    return t;
}

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Repeatable value noise for the smoke puff.
float Hash(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float(h & 0xFFFF) / 65535.0f;
}

float Noise(float x, float y) {
    const int ix = int(std::floor(x));
    const int iy = int(std::floor(y));
    const float fx = x - float(ix);
    const float fy = y - float(iy);
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float a = Hash(ix, iy) + (Hash(ix + 1, iy) - Hash(ix, iy)) * sx;
    const float b = Hash(ix, iy + 1) + (Hash(ix + 1, iy + 1) - Hash(ix, iy + 1)) * sx;
    return a + (b - a) * sy;
}

} // namespace

std::vector<Texture> DrawAll() {
    std::vector<Texture> all;
    // Soft round dot: the general spark of glitter and rain.
    all.push_back(Draw("fx_dot", 16, 16, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        return std::exp(-r * r * 5.0f) * (1.0f - Smooth(0.8f, 1.0f, r));
    }));
    // Wide glow for light behind bursts and flames.
    all.push_back(Draw("fx_glow", 48, 48, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        return 0.8f * std::pow(std::max(0.0f, 1.0f - r), 2.2f);
    }));
    // Four-pointed star with a bright core: magic sparkles.
    all.push_back(Draw("fx_star", 32, 32, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        const float rays =
            std::exp(-std::fabs(u) * 14.0f) * (1.0f - Smooth(0.2f, 1.0f, std::fabs(v))) +
            std::exp(-std::fabs(v) * 14.0f) * (1.0f - Smooth(0.2f, 1.0f, std::fabs(u)));
        return std::max(rays, std::exp(-r * r * 30.0f)) + 0.25f * std::exp(-r * r * 8.0f);
    }));
    // Small hard point for fireworks trails.
    all.push_back(Draw("fx_spark", 8, 8, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        return 1.0f - Smooth(0.35f, 1.0f, r);
    }));
    // Smoke puff: a soft blob with a ragged edge and darker folds.
    all.push_back(Draw(
        "fx_smoke", 32, 32,
        [](float u, float v) {
            const float r = std::sqrt(u * u + v * v);
            const float edge = 0.75f + 0.25f * Noise(u * 3.0f + 7.0f, v * 3.0f + 3.0f);
            return 0.7f * (1.0f - Smooth(edge * 0.4f, edge, r)) *
                   (0.6f + 0.4f * Noise(u * 5.0f + 11.0f, v * 5.0f + 1.0f));
        },
        [](float u, float v) { return 0.75f + 0.25f * Noise(u * 4.0f + 2.0f, v * 4.0f + 9.0f); }));
    // Flame tongue: round and bright at the bottom, thinning to a soft tip.
    all.push_back(Draw("fx_flame", 24, 32, [](float u, float v) {
        // v runs from -1 (tip) to 1 (base); the half width grows toward the base.
        const float t = (v + 1.0f) / 2.0f;
        const float halfWidth = 0.15f + 0.75f * std::sqrt(t) * (1.0f - 0.5f * t * t);
        const float across = std::exp(-std::pow(u / halfWidth, 2.0f) * 2.5f);
        const float along = Smooth(-1.0f, -0.3f, v) * (1.0f - Smooth(0.6f, 1.0f, v));
        return across * along;
    }));
    // Thin ring for shock waves.
    all.push_back(Draw("fx_ring", 32, 32, [](float u, float v) {
        const float r = std::sqrt(u * u + v * v);
        return std::exp(-std::pow((r - 0.78f) / 0.09f, 2.0f));
    }));
    // Small triangle: the confetti of opened levels.
    all.push_back(Draw("fx_tri", 16, 16, [](float u, float v) {
        // An upright triangle, its edges blurred by a pixel.
        const float e1 = v - 0.8f;
        const float e2 = -v * 0.5f - u * 0.866f - 0.4f;
        const float e3 = -v * 0.5f + u * 0.866f - 0.4f;
        const float d = std::max({e1, e2, e3});
        return 1.0f - Smooth(-0.12f, 0.0f, d);
    }));
    // Diamond: figures and magic-wand glints.
    all.push_back(Draw("fx_diamond", 16, 16, [](float u, float v) {
        const float d = std::fabs(u) * 1.3f + std::fabs(v);
        return 1.0f - Smooth(0.75f, 0.95f, d);
    }));
    // Falling streak: the drops of magic rain.
    all.push_back(Draw("fx_streak", 8, 24, [](float u, float v) {
        const float along = 1.0f - Smooth(0.3f, 1.0f, std::fabs(v + 0.2f));
        return along * std::exp(-u * u * 8.0f) * (0.4f + 0.6f * (v + 1.0f) / 2.0f);
    }));
    return all;
}

} // namespace Tovo::EffectTextures
