#pragma once

// Pixels shared by the drawing benchmarks, so that our paths and their peers
// draw exactly the same images.

#include "graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace TovoBench {

constexpr int kScreenW = 800, kScreenH = 600;

// A round sprite: opaque inside, a soft rim a few pixels wide, clear outside.
inline std::vector<uint32_t> SoftSpritePixels(int size) {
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

// An opaque full-screen picture with no flat areas.
inline std::vector<uint32_t> Background(int w, int h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) {
        px[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
    }
    return px;
}

inline std::unique_ptr<Tovo::MemoryImage> MakeImage(int w, int h, const std::vector<uint32_t>& px) {
    auto img = std::make_unique<Tovo::MemoryImage>();
    img->ReplacePixels(px.data(), w, h, true);
    return img;
}

// One quad of a frame: where it goes, its corners (top-left, top-right,
// bottom-right, bottom-left) and which picture it shows.
struct FrameQuad {
    enum Kind { Backdrop, Sprite, Particle } kind;
    float corners[4][2];
    bool additive;
};

inline FrameQuad AxisQuad(FrameQuad::Kind kind, float x, float y, float w, float h, bool add) {
    return {kind, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, add};
}

// The frames the benchmarks draw. Mixed: the backdrop, 60 sprites of
// `spriteSize` (with `turned`, every fourth one grown and turned like an
// object in flight) and 500 additive particles of 16 x 16 at sub-pixel
// positions.
inline std::vector<FrameQuad> MixedFrame(int spriteSize, bool turned) {
    std::vector<FrameQuad> q;
    q.push_back(AxisQuad(FrameQuad::Backdrop, 0, 0, kScreenW, kScreenH, false));
    const float s = float(spriteSize);
    for (int i = 0; i < 60; ++i) {
        float x = float((i * 131) % (kScreenW - spriteSize));
        float y = float((i * 71) % (kScreenH - spriteSize));
        if (turned && i % 4 == 3) {
            float c = std::cos(0.3f * i), n = std::sin(0.3f * i), r = s * 0.625f;
            float cx = x + s / 2, cy = y + s / 2;
            q.push_back({FrameQuad::Sprite,
                         {{cx - r * c + r * n, cy - r * n - r * c},
                          {cx + r * c + r * n, cy + r * n - r * c},
                          {cx + r * c - r * n, cy + r * n + r * c},
                          {cx - r * c - r * n, cy - r * n + r * c}},
                         false});
        } else {
            q.push_back(AxisQuad(FrameQuad::Sprite, x, y, s, s, false));
        }
    }
    for (int i = 0; i < 500; ++i) {
        float x = float((i * 37) % (kScreenW - 16)) + 0.3f;
        float y = float((i * 91) % (kScreenH - 16)) + 0.6f;
        q.push_back(AxisQuad(FrameQuad::Particle, x, y, 16, 16, true));
    }
    return q;
}

} // namespace TovoBench
