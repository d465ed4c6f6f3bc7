#include "graphics/fonts/GlyphScaler.h"

#include "graphics/MemoryImage.h"
#include "graphics/fonts/FontData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tovo {

namespace {

// Weights of the source samples covering each destination sample along one
// axis: destination i covers source [i * scale, (i + 1) * scale).
struct AxisWeights {
    std::vector<int> first;
    std::vector<std::vector<float>> weights;
};

AxisWeights ComputeWeights(int sourceSize, int destSize) {
    AxisWeights axis;
    axis.first.resize(destSize);
    axis.weights.resize(destSize);
    const double scale = double(sourceSize) / destSize;
    for (int i = 0; i < destSize; ++i) {
        double start = i * scale;
        double end = (i + 1) * scale;
        if (scale < 1.0) {
            // Enlarging: take the one source sample under the centre, so that
            // edges stay crisp instead of smearing.
            const double centre = (i + 0.5) * scale;
            start = std::floor(centre);
            end = start + 1.0;
        }
        const int a = std::clamp(int(std::floor(start)), 0, sourceSize - 1);
        const int b = std::clamp(int(std::ceil(end)), a + 1, sourceSize);
        axis.first[i] = a;
        float total = 0.0f;
        for (int s = a; s < b; ++s) {
            const double overlap = std::min<double>(end, s + 1) - std::max<double>(start, s);
            const float w = float(std::max(0.0, overlap));
            axis.weights[i].push_back(w);
            total += w;
        }
        if (total <= 0.0f) {
            axis.weights[i].assign(b - a, 0.0f);
            axis.weights[i][0] = 1.0f;
            total = 1.0f;
        }
        for (float& w : axis.weights[i])
            w /= total;
    }
    return axis;
}

} // namespace

void ResampleArea(const uint32_t* pixels, int width, int height, const Rect& source, uint32_t* dest,
                  int destWidth, int destHeight, const Rect& target) {
    if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0)
        return;
    if (source.x < 0 || source.y < 0 || source.Right() > width || source.Bottom() > height)
        return;
    if (target.x < 0 || target.y < 0 || target.Right() > destWidth || target.Bottom() > destHeight)
        return;

    const AxisWeights horizontal = ComputeWeights(source.width, target.width);
    const AxisWeights vertical = ComputeWeights(source.height, target.height);

    // Horizontal pass into premultiplied float rows.
    std::vector<float> rows(size_t(source.height) * target.width * 4);
    for (int sy = 0; sy < source.height; ++sy) {
        const uint32_t* row = pixels + size_t(source.y + sy) * width + source.x;
        float* out = rows.data() + size_t(sy) * target.width * 4;
        for (int tx = 0; tx < target.width; ++tx) {
            float r = 0, g = 0, b = 0, a = 0;
            const auto& weights = horizontal.weights[tx];
            for (size_t j = 0; j < weights.size(); ++j) {
                const uint32_t p = row[horizontal.first[tx] + int(j)];
                const float alpha = float(p >> 24) * weights[j];
                a += alpha;
                r += float((p >> 16) & 0xFF) * alpha;
                g += float((p >> 8) & 0xFF) * alpha;
                b += float(p & 0xFF) * alpha;
            }
            out[tx * 4 + 0] = r;
            out[tx * 4 + 1] = g;
            out[tx * 4 + 2] = b;
            out[tx * 4 + 3] = a;
        }
    }
    // Vertical pass and back to straight alpha.
    for (int ty = 0; ty < target.height; ++ty) {
        uint32_t* out = dest + size_t(target.y + ty) * destWidth + target.x;
        const auto& weights = vertical.weights[ty];
        for (int tx = 0; tx < target.width; ++tx) {
            float r = 0, g = 0, b = 0, a = 0;
            for (size_t j = 0; j < weights.size(); ++j) {
                const float* in =
                    rows.data() + (size_t(vertical.first[ty] + int(j)) * target.width + tx) * 4;
                r += in[0] * weights[j];
                g += in[1] * weights[j];
                b += in[2] * weights[j];
                a += in[3] * weights[j];
            }
            const int alpha = std::clamp(int(a + 0.5f), 0, 255);
            if (alpha == 0) {
                out[tx] = 0;
                continue;
            }
            const auto channel = [&](float premultiplied) {
                return uint32_t(std::clamp(int(premultiplied / a + 0.5f), 0, 255));
            };
            out[tx] = uint32_t(alpha) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
}

void BuildGlyphStrip(const GlyphLayer& layer, const Rect (&rects)[256], MemoryImage& strip,
                     bool white) {
    auto* source = dynamic_cast<MemoryImage*>(layer.GetImage());
    uint32_t* dest = strip.Pixels();
    if (!dest)
        return;
    std::fill(dest, dest + size_t(strip.width) * strip.height, 0u);
    if (source) {
        const uint32_t* pixels = source->Pixels();
        if (pixels) {
            for (int k = 0; k < 256; ++k) {
                const GlyphData& glyph = layer.glyphs[k];
                ResampleArea(pixels, source->width, source->height,
                             Rect(glyph.x, glyph.y, glyph.width, glyph.height), dest, strip.width,
                             strip.height, rects[k]);
            }
        }
    }
    if (white) {
        for (size_t i = 0, n = size_t(strip.width) * strip.height; i < n; ++i)
            dest[i] |= 0x00FFFFFFu;
    }
    strip.MarkPixelsChanged();
}

} // namespace Tovo
