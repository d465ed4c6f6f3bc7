// Scaled software blits: nearest sampling and the two-pass resampler.

#include "graphics/Blend.h"
#include "graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tovo {

using namespace Blend;

namespace {

// Integer weights of the source samples that make up one destination sample
// along an axis, summing to `total`.
struct Taps {
    // Start of the run of source samples for this destination sample, counted from the grown
    // rectangle's first whole pixel; w[k] weighs sample first + k.
    int32_t first = 0;
    std::vector<uint32_t> w;
};

// Distributes `total` over real-valued weights so that the integer weights sum
// exactly to it (the remainder goes to the largest weight).
void Quantise(const std::vector<double>& real, uint32_t total, Taps& t) {
    double sum = 0;
    for (double r : real) {
        sum += r;
    }
    t.w.assign(real.size(), 0);
    // With no positive weight (all overlaps zero), the whole total goes to the first sample, so
    // the taps still sum to total.
    if (sum <= 0) {
        if (!t.w.empty()) {
            t.w[0] = total;
        }
        return;
    }
    uint32_t given = 0;
    size_t best = 0;
    for (size_t i = 0; i < real.size(); ++i) {
        // Truncation never rounds up, so given never exceeds total. For example, real {0.5, 0.5}
        // and total 257 give 128 each and given 256.
        t.w[i] = uint32_t(real[i] / sum * total);
        given += t.w[i];
        // The strict comparison keeps the earliest of equal weights, so in the example sample 0
        // takes the missing 1 and becomes 129.
        if (real[i] > real[best]) {
            best = i;
        }
    }
    t.w[best] += total - given;
}

// Weights for `dstLen` samples taken from source positions start .. start +
// srcLen (relative to the grown rectangle of n whole pixels).
std::vector<Taps> AxisTaps(double start, double srcLen, int32_t dstLen, int32_t n, uint32_t total) {
    std::vector<Taps> taps(static_cast<size_t>(dstLen));
    std::vector<double> real;
    // Fewer destination samples than source pixels selects area averaging; otherwise each
    // destination sample interpolates.
    if (dstLen < srcLen) {
        // Shrinking: area-weighted sum of covered samples.
        double scale = srcLen / dstLen;
        for (int32_t i = 0; i < dstLen; ++i) {
            // [a, b) is the source span covered by destination sample i. For example, start 0.5,
            // srcLen 3 and dstLen 2 give scale 1.5 and, for i 0, a 0.5 and b 2, so samples 0 and 1
            // are covered by 0.5 and 1.0.
            double a = start + i * scale, b = a + scale;
            int32_t k0 = std::clamp(int32_t(std::floor(a)), 0, n - 1);
            // k1 is at least k0 + 1, so every tap has one sample, and at most n, so no tap reads
            // past the grown rectangle.
            int32_t k1 = std::clamp(int32_t(std::ceil(b)), k0 + 1, n);
            real.clear();
            for (int32_t k = k0; k < k1; ++k) {
                // The floor at zero covers a clamped k0 that lies beyond a; that overlap becomes 0
                // and Quantise then gives the whole total to it.
                real.push_back(std::max(0.0, std::min<double>(b, k + 1) - std::max<double>(a, k)));
            }
            taps[size_t(i)].first = k0;
            Quantise(real, total, taps[size_t(i)]);
        }
    } else {
        // Growing: linear interpolation between the two nearest samples.
        double step = dstLen > 1 ? (srcLen - 1) / (dstLen - 1) : srcLen / dstLen;
        step = std::max(0.0, step);
        for (int32_t i = 0; i < dstLen; ++i) {
            double pos = std::clamp(start + i * step, 0.0, double(n - 1));
            // pos is already clamped to 0 or more, so the cast floors it.
            int32_t k0 = std::min(int32_t(pos), n - 1);
            double f = pos - k0;
            Taps& t = taps[size_t(i)];
            t.first = k0;
            // The second sample is used only when it exists and the position is not on a whole
            // pixel; at the last pixel the tap is one weight of total.
            if (k0 + 1 < n && f > 0) {
                real = {1.0 - f, f};
            } else {
                real = {1.0};
            }
            Quantise(real, total, t);
        }
    }
    return taps;
}

} // namespace

// Source coordinates are first narrowed to the part of sourceRect that maps onto the clipped
// destination. That part is then drawn either by nearest sampling (quick) or by separable
// area/linear resampling, and each result pixel is blended through put.
void MemoryImage::BlitScaled(MemoryImage* src, const Rect& destRect, const Rect& sourceRect,
                             const Rect& clip, const Color& color, bool quick, bool flip) {
    if (destRect.width <= 0 || destRect.height <= 0 || sourceRect.width <= 0 ||
        sourceRect.height <= 0 || src->width <= 0 || src->height <= 0) {
        return;
    }
    // c is the destination area actually written: destRect within the clip and within this image.
    Rect c = destRect.Intersection(clip).Intersection(Rect(0, 0, width, height));
    if (c.IsEmpty()) {
        return;
    }
    double kx = double(sourceRect.width) / destRect.width;
    double ky = double(sourceRect.height) / destRect.height;
    // Example: destRect x 0 and width 10, source width 20 (kx 2), and c spanning 2..7. Unflipped,
    // sx is sourceRect.x + 4 and sw is 10; flipped, the clipped left edge reads from the mirrored
    // side, so sx is sourceRect.x + 6.
    double sx = flip ? sourceRect.x + kx * (destRect.Right() - c.Right())
                     : sourceRect.x + kx * (c.x - destRect.x);
    double sw = sourceRect.width + kx * (c.width - destRect.width);
    double sy = sourceRect.y + ky * (c.y - destRect.y);
    double sh = sourceRect.height + ky * (c.height - destRect.height);
    // Written as negations so that a NaN width or height also returns.
    if (!(sw > 0) || !(sh > 0)) {
        return;
    }
    // Sampling never leaves the source rectangle nor the image.
    Rect limit = sourceRect.Intersection(Rect(0, 0, src->width, src->height));
    if (limit.IsEmpty()) {
        return;
    }
    // Source pixels of the limit rectangle (a palette form is expanded).
    std::vector<uint32_t> scratch;
    const uint32_t* sp;
    size_t sstride;
    // Only the limit rectangle of a palette image is expanded, so both branches let at() index
    // relative to limit.x and limit.y.
    if (!src->pixels && src->palette && src->colorIndices) {
        scratch.resize(size_t(limit.width) * size_t(limit.height));
        for (int32_t y = 0; y < limit.height; ++y) {
            const uint8_t* ix =
                src->colorIndices.get() + size_t(limit.y + y) * size_t(src->width) + limit.x;
            for (int32_t x = 0; x < limit.width; ++x) {
                scratch[size_t(y) * size_t(limit.width) + size_t(x)] = src->palette[ix[x]];
            }
        }
        sp = scratch.data();
        sstride = size_t(limit.width);
    } else {
        sp = src->Pixels() + size_t(limit.y) * size_t(src->width) + size_t(limit.x);
        sstride = size_t(src->width);
    }
    // Reads a pixel by image coordinates inside the limit rectangle.
    auto at = [&](int32_t x, int32_t y) {
        return sp[size_t(y - limit.y) * sstride + size_t(x - limit.x)];
    };
    uint32_t* px = Pixels();
    const bool opaqueTarget = !HasAlpha && !HasTrans;
    // A clear source leaves the pixel alone; a fully opaque source on an opaque target replaces it
    // outright.
    auto put = [&](uint32_t& d, uint32_t s) {
        uint32_t sa = s >> 24;
        if (sa == 0) {
            return;
        }
        if (opaqueTarget) {
            d = sa == 255 ? s : OverOpaque(d, s, sa);
        } else {
            d = OverAlpha(d, s, sa);
        }
    };
    if (quick) {
        // The nearest path draws nothing when the colour is not white.
        if (!color.IsWhite()) {
            return;
        }
        // Column lookups are the same on every row, so they are computed once.
        std::vector<int32_t> cols(size_t(c.width));
        // Clamping before the cast keeps the value inside int32 range.
        auto toInt = [](double v) { return int32_t(std::clamp(v, -2.0e9, 2.0e9)); };
        int32_t lo = std::clamp(toInt(std::floor(sx)), limit.x, limit.Right() - 1);
        // lo and hi confine the columns to the source pixels that the clipped span touches, inside
        // limit.
        int32_t hi = std::clamp(toInt(std::ceil(sx + sw)) - 1, lo, limit.Right() - 1);
        for (int32_t i = 0; i < c.width; ++i) {
            // Example: sx 4, sw 10 and c.width 5 pick columns 4, 6, 8, 10 and 12.
            cols[size_t(i)] = std::clamp(toInt(sx + i * sw / c.width), lo, hi);
        }
        int32_t rlo = std::clamp(toInt(std::floor(sy)), limit.y, limit.Bottom() - 1);
        int32_t rhi = std::clamp(toInt(std::ceil(sy + sh)) - 1, rlo, limit.Bottom() - 1);
        for (int32_t j = 0; j < c.height; ++j) {
            int32_t r = std::clamp(toInt(sy + j * sh / c.height), rlo, rhi);
            uint32_t* drow = px + size_t(c.y + j) * size_t(width) + c.x;
            for (int32_t i = 0; i < c.width; ++i) {
                int32_t col = cols[size_t(flip ? c.width - 1 - i : i)];
                put(drow[i], at(col, r));
            }
        }
        MarkPixelsChanged();
        return;
    }
    // Two-pass resampler over the source rectangle grown to whole pixels.
    auto toInt = [](double v) { return int32_t(std::clamp(v, -2.0e9, 2.0e9)); };
    // The span [sx, sx + sw) is grown outward to whole pixels and cut to limit; the taps index
    // from gx0 and gy0.
    int32_t gx0 = std::max(toInt(std::floor(sx)), limit.x);
    int32_t gx1 = std::min(toInt(std::ceil(sx + sw)), limit.Right());
    int32_t gy0 = std::max(toInt(std::floor(sy)), limit.y);
    int32_t gy1 = std::min(toInt(std::ceil(sy + sh)), limit.Bottom());
    if (gx0 >= gx1 || gy0 >= gy1) {
        return;
    }
    int32_t nx = gx1 - gx0, ny = gy1 - gy0;
    // Horizontal weights sum to 257 and vertical ones to 256, so a channel of 255 accumulates at
    // most 255 * 257 * 256 = 16776960. That fits in 32 bits and shifts down to 255.
    std::vector<Taps> hx = AxisTaps(sx - gx0, sw, c.width, nx, 257);
    std::vector<Taps> vy = AxisTaps(sy - gy0, sh, c.height, ny, 256);
    // Horizontal pass: ny rows of c.width samples, four channels each, every
    // value channel * 257 at most.
    std::vector<uint32_t> hbuf(size_t(ny) * size_t(c.width) * 4);
    for (int32_t r = 0; r < ny; ++r) {
        uint32_t* out = hbuf.data() + size_t(r) * size_t(c.width) * 4;
        for (int32_t i = 0; i < c.width; ++i) {
            const Taps& t = hx[size_t(i)];
            uint32_t acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.w.size(); ++k) {
                // hbuf keeps every row of the grown rectangle, because the vertical taps may read
                // any of them.
                uint32_t s = at(gx0 + t.first + int32_t(k), gy0 + r);
                acc[0] += A(s) * t.w[k];
                acc[1] += R(s) * t.w[k];
                acc[2] += G(s) * t.w[k];
                acc[3] += B(s) * t.w[k];
            }
            std::copy(acc, acc + 4, out + size_t(i) * 4);
        }
    }
    // Vertical pass; the channel is the accumulator's upper 16 bits.
    std::vector<uint32_t> line(size_t(c.width));
    for (int32_t j = 0; j < c.height; ++j) {
        const Taps& t = vy[size_t(j)];
        for (int32_t i = 0; i < c.width; ++i) {
            uint32_t acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.w.size(); ++k) {
                const uint32_t* h =
                    hbuf.data() + (size_t(t.first + int32_t(k)) * size_t(c.width) + i) * 4;
                for (int ch = 0; ch < 4; ++ch) {
                    acc[ch] += h[ch] * t.w[k];
                }
            }
            uint32_t v[4];
            for (int ch = 0; ch < 4; ++ch) {
                v[ch] = std::min<uint32_t>(acc[ch] >> 16, 255);
            }
            // Channels are kept in A, R, G, B order through both passes.
            line[size_t(i)] = Pack(v[0], v[1], v[2], v[3]);
        }
        uint32_t* drow = px + size_t(c.y + j) * size_t(width) + c.x;
        for (int32_t i = 0; i < c.width; ++i) {
            // Flipping reverses only the order in which the finished line is written.
            put(drow[i], line[size_t(flip ? c.width - 1 - i : i)]);
        }
    }
    MarkPixelsChanged();
}

void MemoryImage::PaintImageScaled(Image* source, const Rect& destRect, const Rect& sourceRect,
                                   const Rect& clip, const Color& color, int, bool quick) {
    if (source) {
        // The image is marked drawn even when it is not a MemoryImage, in which case nothing is
        // blitted here.
        source->drawn = true;
    }
    if (MemoryImage* src = dynamic_cast<MemoryImage*>(source)) {
        BlitScaled(src, destRect, sourceRect, clip, color, quick, false);
    }
}

} // namespace Tovo
