// Software drawing operations of MemoryImage.

#include "graphics/Blend.h"
#include "graphics/MemoryImage.h"
#include "graphics/PaletteExpansions.h"
#include "graphics/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
// Turns on the SSE2 paths in CopyRun, OverOpaqueRun and TintOverOpaqueRun; without it their scalar
// loops handle every pixel.
#define TOVO_BLIT_SSE2 1
#endif

namespace Tovo {

using namespace Blend;

namespace {

// Source pixels of a rectangle: a pointer to its top-left pixel and a row
// stride, expanding a palette form into `scratch` when needed.
struct SourceView {
    // Top-left pixel of the viewed rectangle, pointing either into the image's own pixels or into
    // scratch.
    const uint32_t* p = nullptr;
    // Distance in words between rows: the source width for the image's own pixels, the rectangle
    // width for scratch.
    int32_t stride = 0;
    // Owns the expanded palette pixels; p points into it, so p is valid only while this view
    // lives.
    std::vector<uint32_t> scratch;

    // x and y are relative to the rectangle's top-left, with no bounds check; callers keep them
    // inside the rectangle.
    uint32_t At(int32_t x, int32_t y) const { return p[size_t(y) * size_t(stride) + size_t(x)]; }
};

// Callers pass a rectangle already clipped to the source. Example with 32-bit pixels: rectangle
// (2, 3, 4, 5) on a 10-wide image gives p at word 3 * 10 + 2 = 32 and stride 10.
bool View(MemoryImage* src, const Rect& r, SourceView& v) {
    if (src->width <= 0 || src->height <= 0 || r.IsEmpty()) {
        return false;
    }
    // A palette image without 32-bit pixels has only the rectangle expanded, so Pixels() is not
    // asked to build the full 32-bit form.
    if (!src->pixels && src->palette && src->colorIndices) {
        v.scratch.resize(size_t(r.width) * size_t(r.height));
        for (int32_t y = 0; y < r.height; ++y) {
            const uint8_t* ix = src->colorIndices.get() + size_t(r.y + y) * src->width + r.x;
            uint32_t* out = v.scratch.data() + size_t(y) * r.width;
            for (int32_t x = 0; x < r.width; ++x) {
                out[x] = src->palette[ix[x]];
            }
        }
        v.p = v.scratch.data();
        v.stride = r.width;
        return true;
    }
    // Pixels() returns the 32-bit form, creating it from the palette form, native table or display
    // copy when needed.
    v.p = src->Pixels() + size_t(r.y) * size_t(src->width) + size_t(r.x);
    v.stride = src->width;
    return true;
}

// Returns null for any image that is not a MemoryImage, and every caller then draws nothing.
MemoryImage* AsMemory(Image* image) {
    return dynamic_cast<MemoryImage*>(image);
}

// Clips a blit of sourceRect at (x, y) to the source and target bounds.
bool ClipBlit(const MemoryImage& target, const Image& source, int& x, int& y, Rect& src) {
    // Worked example: sourceRect (-2, 0, 5, 5) of a 10x10 source at x = 3 on a 6-wide target. The
    // source clip gives (0, 0, 3, 5).
    Rect s = src.Intersection(Rect(0, 0, source.width, source.height));
    // The origin moves by as much as the source rectangle was cut on the left and top: x becomes 3
    // + 2 = 5, so pixels keep their places.
    x += s.x - src.x;
    y += s.y - src.y;
    // In the example the target clip gives (5, 0, 1, 5), since only column 5 is inside the 6-wide
    // target.
    Rect d = Rect(x, y, s.width, s.height).Intersection(Rect(0, 0, target.width, target.height));
    // The cut on the target side is carried back to the source; in the example this gives (0, 0,
    // 1, 5), with x = 5.
    s = Rect(s.x + d.x - x, s.y + d.y - y, d.width, d.height);
    x = d.x;
    y = d.y;
    src = s;
    return !s.IsEmpty();
}

// The target rows of a blit lie a whole image row apart, so the hardware
// prefetcher does not see them coming: each row asks for the one a few rows
// below it, whose pixels it reads (blended pixels) or writes.
constexpr int32_t kPrefetchRows = 2;
// The second argument of __builtin_prefetch asks for the lines with write intent, since blended
// target pixels are both read and written.
inline void PrefetchRow(const uint32_t* row, int32_t n) {
#if defined(__GNUC__) || defined(__clang__)
    const char* p = reinterpret_cast<const char*>(row);
    const char* end = reinterpret_cast<const char*>(row + n);
    // One hint per 64-byte step from the row's start.
    for (; p < end; p += 64) {
        __builtin_prefetch(p, 1);
    }
    // When the row does not start on a 64-byte boundary, the steps can stop short of the line
    // holding its last pixel; this hint covers that line.
    __builtin_prefetch(end - 1, 1);
#else
    (void)row;
    (void)n;
#endif
}

// Copies n pixels between images that do not overlap. Short row pieces are
// the common case (opaque runs of sprites), where the inline string copy a
// memcpy may become costs more than the copy itself.
inline void CopyRun(uint32_t* d, const uint32_t* s, int32_t n) {
#ifdef TOVO_BLIT_SSE2
    // Runs of fewer than four pixels take the scalar loop, since every vector store writes four
    // pixels.
    if (n >= 4) {
        int32_t k = 0;
        // Eight pixels per step in two unaligned 16-byte loads and stores.
        for (; k + 8 <= n; k += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k + 4), b);
        }
        if (k + 4 <= n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
            k += 4;
        }
        // Worked example, n = 7: the first store writes pixels 0..3, then this one writes 3..6.
        // Rewriting pixel 3 with the same value is harmless only because source and target do not
        // overlap.
        if (k < n) {
            // The last four pixels again, ending at the run's end.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 4),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 4)));
        }
        // Every pixel is written by now, so the scalar loop is skipped.
        return;
    }
#endif
    for (int32_t k = 0; k < n; ++k) {
        d[k] = s[k];
    }
}

// OverOpaque(d[k], s[k], alpha of s[k]) for n pixels whose source alpha is
// 1..254 (a partial run of the alpha run table).
inline void OverOpaqueRun(uint32_t* d, const uint32_t* s, int32_t n) {
    // Shared by the vector loop and the scalar tail, so the tail starts where the vector loop
    // stopped.
    int32_t k = 0;
#ifdef TOVO_BLIT_SSE2
    // Four pixels per step in 16-bit lanes: per channel
    // ((d (256 - sa)) >> 8) + ((s sa) >> 8), which stays below 256, so the
    // lanes never carry; the alpha lane is replaced by 255.
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    auto over = [&](__m128i dd, __m128i ss) {
        // Copies each pixel's alpha (its fourth 16-bit lane) into all four of its lanes, giving sa
        // per channel.
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ss, 0xFF), 0xFF);
        // d (256 - sa) is at most 255 * 256, so it fits an unsigned 16-bit lane; the logical shift
        // keeps it unsigned.
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(dd, _mm_sub_epi16(k256, sa)), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(ss, sa), 8));
    };
    for (; k + 4 <= n; k += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
        // The low and high halves of the register each widen two pixels to 16-bit lanes.
        const __m128i lo = over(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero));
        const __m128i hi = over(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero));
        // The alpha lane's computed value is discarded: the OR with the mask writes 255 there.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
    }
#endif
    // Handles the last n % 4 pixels, or the whole run without SSE2.
    for (; k < n; ++k) {
        d[k] = OverOpaque(d[k], s[k], s[k] >> 24);
    }
}

// The PixelOp rule for a tinted normal blend onto an opaque target, for n
// pixels: a = (ma sa) / 255; alpha 0 leaves the target pixel as it is, else
// on a target pixel of alpha 255 each channel becomes
// ((d (256 - a)) >> 8) + ((((s m) >> 8) a) >> 8) and the alpha stays 255
// (what OverAlpha gives there; with a = 0 that is the target pixel itself);
// other target pixels take the rule itself.
inline void TintOverOpaqueRun(uint32_t* d, const uint32_t* s, int32_t n, const PixelOp& op) {
    int32_t k = 0;
#ifdef TOVO_BLIT_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    // Tint alpha in every lane, so that sa ma is formed per channel.
    const __m128i ma = _mm_set1_epi16(int16_t(op.ma));
    // Channel factors in pixel lane order (blue, green, red, alpha).
    const __m128i m = _mm_set_epi16(0, int16_t(op.mr), int16_t(op.mg), int16_t(op.mb), 0,
                                    int16_t(op.mr), int16_t(op.mg), int16_t(op.mb));
    auto blend = [&](__m128i dd, __m128i ss) {
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(ss, 0xFF), 0xFF);
        // x / 255 = (x + 1 + (x >> 8)) >> 8 for every x up to 255 * 255.
        const __m128i x = _mm_mullo_epi16(sa, ma);
        // Worked example: x = 255 * 255 = 65025 gives (65025 + 1 + 254) >> 8 = 255, and x = 255
        // gives 1, so a stays in 0..255.
        const __m128i a =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        // The alpha lane's factor is zero, so t's alpha lane is zero; that lane is overwritten
        // with 255 in any case.
        const __m128i t = _mm_srli_epi16(_mm_mullo_epi16(ss, m), 8);
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(dd, _mm_sub_epi16(k256, a)), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(t, a), 8));
    };
    for (; k + 4 <= n; k += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
        // Every 32-bit lane compares equal, so the 16-bit mask is 0xFFFF, only when all four
        // target alphas are 255.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(dv, alpha), alpha)) != 0xFFFF) {
            // A target pixel that is not opaque after all (an erased area):
            // the rule's general form.
            for (int32_t q = k; q < k + 4; ++q) {
                d[q] = op.Apply(d[q], s[q]);
            }
            continue;
        }
        const __m128i lo = blend(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(sv, zero));
        const __m128i hi = blend(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(sv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), alpha));
    }
#endif
    // Handles the remainder, or all pixels without SSE2, through the rule's general form.
    for (; k < n; ++k) {
        d[k] = op.Apply(d[k], s[k]);
    }
}

} // namespace

// The mode argument is ignored: the colour is always painted over the target.
void MemoryImage::PaintRect(const Rect& rect, const Color& color, int) {
    Rect r = rect.Intersection(Rect(0, 0, width, height));
    if (r.IsEmpty()) {
        return;
    }
    uint32_t* px = Pixels();
    // Only the low byte of the alpha counts, so out-of-range values wrap instead of saturating.
    uint32_t ma = uint32_t(color.alpha) & 0xFF;
    uint32_t c = color.ToPacked();
    for (int32_t y = r.y; y < r.Bottom(); ++y) {
        uint32_t* row = px + size_t(y) * size_t(width) + r.x;
        // A fully opaque colour replaces the pixels, including their alpha, with the packed
        // colour.
        if (ma == 255) {
            std::fill(row, row + r.width, c);
            continue;
        }
        for (int32_t x = 0; x < r.width; ++x) {
            uint32_t d = row[x];
            uint32_t da = d >> 24;
            // New alpha of the colour over the target. Example: on an opaque target (da = 255) the
            // product term is zero, so a = 255.
            uint32_t a = da + Div255((255 - da) * ma);
            // This happens only for a zero colour alpha on a zero target alpha, and skipping it
            // keeps a out of the division.
            if (a == 0) {
                continue;
            }
            // w is the colour's weight out of 256. Example: ma = 128 on an opaque target gives w =
            // 128, so each channel is the average of colour and target.
            uint32_t w = DivSmall(ma * 255, a);
            auto ch = [w](uint32_t m, uint32_t dc) { return (m * w + dc * (256 - w)) >> 8; };
            row[x] = Pack(a, ch(R(c), R(d)), ch(G(c), G(d)), ch(B(c), B(d)));
        }
    }
    // Called after writing the pixels, as Pixels() requires of writers.
    MarkPixelsChanged();
}

// Erased pixels become 0: transparent black.
void MemoryImage::EraseRect(const Rect& rect) {
    Rect r = rect.Intersection(Rect(0, 0, width, height));
    if (r.IsEmpty()) {
        return;
    }
    uint32_t* px = Pixels();
    for (int32_t y = r.y; y < r.Bottom(); ++y) {
        // Four bytes per 32-bit pixel, one row of the clipped rectangle at a time.
        std::memset(px + size_t(y) * size_t(width) + r.x, 0, size_t(r.width) * 4);
    }
    MarkPixelsChanged();
}

void MemoryImage::PaintLine(double x1, double y1, double x2, double y2, const Color& color,
                            int mode) {
    // A non-finite end point draws nothing.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) {
        return;
    }
    // Clamping before the conversion keeps the double within int32_t range. The conversion
    // truncates toward zero.
    auto clampI = [](double v) { return int32_t(std::clamp(v, -1.0e8, 1.0e8)); };
    int32_t ax = clampI(x1), ay = clampI(y1), bx = clampI(x2), by = clampI(y2);
    // Horizontal and vertical lines become a one-pixel-wide rectangle that includes both ends.
    // Example: (2, 5) to (6, 5) paints Rect(2, 5, 5, 1).
    if (ax == bx || ay == by) {
        PaintRect(
            Rect(std::min(ax, bx), std::min(ay, by), std::abs(bx - ax) + 1, std::abs(by - ay) + 1),
            color, mode);
        return;
    }
    uint32_t* px = Pixels();
    uint32_t ma = uint32_t(color.alpha) & 0xFF;
    uint32_t mc[3] = {uint32_t(color.red) & 0xFF, uint32_t(color.green) & 0xFF,
                      uint32_t(color.blue) & 0xFF};
    // plot ignores pixels off the image and always writes alpha 255, whatever the target's alpha.
    auto plot = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        uint32_t& d = px[size_t(y) * size_t(width) + size_t(x)];
        uint32_t dc[3] = {R(d), G(d), B(d)};
        uint32_t out[3];
        for (int k = 0; k < 3; ++k) {
            // Additive: the alpha-weighted colour is added and the sum, up to 510, is clamped
            // through kClampTable.
            if (mode == BlendAdditive) {
                out[k] = kClampTable[dc[k] + Div255(ma * mc[k])];
            } else if (ma == 255) {
                out[k] = (mc[k] * 255 + 127) >> 8;
            } else {
                out[k] = ((dc[k] * (256 - ma) + 127) >> 8) +
                         ((((ma * mc[k] + 128) >> 8) * 255 + 127) >> 8);
                out[k] = std::min<uint32_t>(out[k], 255);
            }
        }
        // The result's alpha is always 255.
        d = Pack(255, out[0], out[1], out[2]);
    };
    // Bresenham along the major axis from the end with the smaller coordinate.
    int32_t dx = std::abs(bx - ax), dy = std::abs(by - ay);
    bool xMajor = dx >= dy;
    // After the swap the major coordinate runs upward from the first point, which the clipping of
    // major steps below relies on.
    if ((xMajor && ax > bx) || (!xMajor && ay > by)) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    int32_t minX = std::min(ax, bx), maxX = std::max(ax, bx);
    int32_t minY = std::min(ay, by), maxY = std::max(ay, by);
    // No axis-aligned line reaches here, so both coordinates change and each step sign is 1 or -1.
    int32_t sx = bx > ax ? 1 : -1, sy = by > ay ? 1 : -1;
    // Steps along the major axis; steps before the image are skipped by
    // computing the minor coordinate and error term they would reach.
    int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    // 64-bit arithmetic because products such as k * minor can reach about 4e16 for clamped
    // coordinates near 1e8.
    int64_t majorStart = xMajor ? ax : ay, majorSize = xMajor ? width : height;
    int64_t k0 = 0, k1 = major;
    int32_t majorStep = xMajor ? sx : sy;
    // Example: width 100, ax = -10, bx = 200 gives k0 = 10 and k1 = min(210, 99 + 10) = 109, so
    // only x = 0..99 are walked.
    if (majorStep > 0) {
        k0 = std::max<int64_t>(0, -majorStart);
        k1 = std::min<int64_t>(major, majorSize - 1 - majorStart);
    } else {
        k0 = std::max<int64_t>(0, majorStart - (majorSize - 1));
        k1 = std::min<int64_t>(major, majorStart);
    }
    int64_t half = major / 2;
    // Minor steps taken after k major steps: the smallest m with
    // half - k minor + m major >= 0.
    auto minorSteps = [&](int64_t k) {
        // Worked example: major 10, minor 3, half 5, k = 4 gives need 7 and one minor step, as
        // four loop iterations give.
        int64_t need = k * minor - half;
        return need <= 0 ? int64_t(0) : (need + major - 1) / major;
    };
    int64_t m = minorSteps(k0);
    // err is the value the step-by-step walk would hold at step k0; in the example it is 5 - 12 +
    // 10 = 3.
    int64_t err = half - k0 * minor + m * major;
    int64_t x = ax, y = ay;
    if (xMajor) {
        x += sx * k0;
        y += sy * m;
    } else {
        y += sy * k0;
        x += sx * m;
    }
    // Each iteration plots, then subtracts minor from err and takes a minor step when it turns
    // negative, adding major back.
    for (int64_t k = k0; k <= k1; ++k) {
        // Stops the walk should the position leave the line's own bounding box.
        if (x < minX || x > maxX || y < minY || y > maxY) {
            break;
        }
        plot(int32_t(x), int32_t(y));
        err -= minor;
        if (xMajor) {
            x += sx;
            if (err < 0) {
                y += sy;
                err += major;
            }
        } else {
            y += sy;
            if (err < 0) {
                x += sx;
                err += major;
            }
        }
    }
    MarkPixelsChanged();
}

void MemoryImage::PaintLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                                  int mode) {
    // Only the normal blend mode is drawn; any other mode, or a non-finite end point, draws
    // nothing.
    if (mode != BlendNormal || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) ||
        !std::isfinite(y2)) {
        return;
    }
    double dx = x2 - x1, dy = y2 - y1;
    bool xMajor = std::fabs(dx) >= std::fabs(dy);
    // Swapping both ends makes the major coordinate increase, so len is never negative.
    if ((xMajor && x1 > x2) || (!xMajor && y1 > y2)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        dx = -dx;
        dy = -dy;
    }
    double len = xMajor ? dx : dy;
    // Since the major extent is the larger one, slope lies in -1..1; a single point (len 0) gets
    // slope 0.
    double slope = len > 0 ? (xMajor ? dy : dx) / len : 0.0;
    // len overflows to infinity when the ends are huge values of opposite sign.
    if (!std::isfinite(len) || !std::isfinite(slope)) {
        return; // end points too far apart to step between
    }
    // The line is stepped in 16.16 fixed point along the minor axis: step i
    // lights major position major0 + i and minor positions m and m + 1, with m
    // the integer part of start + i * step. Clip the steps to the image in
    // double precision first, so that no far-off position is converted.
    const int64_t step = std::llround(slope * 65536.0);
    // The minor coordinate where the line starts.
    const double startMinor = xMajor ? y1 : x1;
    // Below 1e9 the start is rounded to 1/65536 of a pixel, so that start * 65536 is a whole
    // number held exactly by a double.
    const bool exactStart = std::fabs(startMinor) < 1.0e9;
    const double start =
        exactStart ? double(std::llround(startMinor * 65536.0)) / 65536.0 : startMinor;
    const double stepPixels = double(step) / 65536.0;
    const double major0 = std::floor(xMajor ? x1 : y1);
    const double majorSize = xMajor ? width : height, minorSize = xMajor ? height : width;
    // first and last are step numbers, counted from major0, whose major position lies inside the
    // image.
    double first = std::max(0.0, -major0);
    double last = std::min(std::floor(len), majorSize - 1.0 - major0);
    if (step != 0) {
        // One pixel of slack on each side covers m + 1 and rounding.
        double lo = (-2.0 - start) / stepPixels, hi = (minorSize + 1.0 - start) / stepPixels;
        // For a falling line the bounds on the step number swap. Example: step 32768 (0.5 pixel
        // per step), start -10, minorSize 100 gives steps 16..222.
        if (step < 0) {
            std::swap(lo, hi);
        }
        // Steps whose minor position is off the image by more than the slack are dropped.
        first = std::max(first, std::floor(lo));
        last = std::min(last, std::ceil(hi));
    } else if (start < -2.0 || start > minorSize + 1.0) {
        return;
    }
    // Written as a negation so that a NaN bound also draws nothing.
    if (!(first <= last)) {
        return;
    }
    // Lines that start near the image keep the exact fixed-point walk of the
    // whole line; far-off starts are placed as well as a double allows.
    int64_t minor =
        exactStart && first < 1.0e9
            ? std::llround(start * 65536.0) + int64_t(first) * step
            : std::llround(std::clamp(start + first * stepPixels, -4.0, minorSize + 4.0) * 65536.0);
    // Both stay within the image but for rounding at huge magnitudes.
    int32_t major = int32_t(std::clamp(major0 + first, -1.0, majorSize));
    // steps is the count minus one; the loop below runs steps + 1 times.
    const int32_t steps = int32_t(std::clamp(last - first, 0.0, majorSize));
    uint32_t* px = Pixels();
    // blend skips pixels outside the image, because m + 1 and the rounding slack can fall off its
    // edges.
    auto blend = [&](int32_t x, int32_t y, uint32_t coverage) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        // Coverage 0..255 scales the colour alpha. Example: alpha 255 gives 255 at coverage 255
        // and 0 at coverage 0.
        uint32_t ma = (uint32_t(color.alpha & 0xFF) * (coverage + 1)) >> 8;
        if (ma == 0) {
            return;
        }
        uint32_t& d = px[size_t(y) * size_t(width) + size_t(x)];
        // Full coverage of an opaque colour writes the colour directly.
        if (ma == 255) {
            d = Pack(255, uint32_t(color.red) & 0xFF, uint32_t(color.green) & 0xFF,
                     uint32_t(color.blue) & 0xFF);
            return;
        }
        // From here on the same over-blend as PaintRect, with the coverage-scaled alpha.
        uint32_t da = d >> 24;
        uint32_t a = da + Div255((255 - da) * ma);
        if (a == 0) {
            return;
        }
        uint32_t w = DivSmall(ma * 255, a);
        auto ch = [w](uint32_t m, uint32_t dc) { return (m * w + dc * (256 - w)) >> 8; };
        d = Pack(a, ch(uint32_t(color.red) & 0xFF, R(d)), ch(uint32_t(color.green) & 0xFF, G(d)),
                 ch(uint32_t(color.blue) & 0xFF, B(d)));
    };
    // Each step moves one pixel along the major axis and step/65536 pixels along the minor axis.
    for (int32_t i = 0; i <= steps; ++i, minor += step, ++major) {
        // The arithmetic shift floors, so negative fixed-point positions still give the pixel
        // below them.
        int32_t m = int32_t(minor >> 16);
        // The next 8 fraction bits split the coverage. Example: minor 5.25 (0x54000) gives m = 5
        // with coverage 191 and m + 1 with coverage 64.
        uint32_t f = uint32_t((minor >> 8) & 0xFF);
        if (xMajor) {
            blend(major, m, 255 - f);
            blend(major, m + 1, f);
        } else {
            blend(m, major, 255 - f);
            blend(m + 1, major, f);
        }
    }
    MarkPixelsChanged();
}

void MemoryImage::PaintSpansCovered(const Span* spans, int count, const Color& color, int,
                                    const uint8_t* coverage, int coverageX, int coverageY,
                                    int coverageWidth, int coverageHeight) {
    // The mode is ignored; spans are painted with the over-blend.
    if (!spans || !coverage || count <= 0) {
        return;
    }
    uint32_t* px = Pixels();
    uint32_t ma = uint32_t(color.alpha) & 0xFF;
    for (int i = 0; i < count; ++i) {
        const Span& s = spans[i];
        // Spans on rows outside the image are skipped whole.
        if (s.y < 0 || s.y >= height) {
            continue;
        }
        // The coverage grid's (0, 0) sits at (coverageX, coverageY) in image coordinates.
        int32_t cy = s.y - coverageY;
        if (cy < 0 || cy >= coverageHeight) {
            continue;
        }
        // Clips the span's half-open x range to the image.
        int32_t x0 = std::max(s.x, 0), x1 = std::min(s.x + s.width, width);
        for (int32_t x = x0; x < x1; ++x) {
            int32_t cx = x - coverageX;
            if (cx < 0 || cx >= coverageWidth) {
                continue;
            }
            // ma times (coverage + 1), in units of 1/256 of an alpha step.
            uint32_t k = ma * (uint32_t(coverage[size_t(cy) * coverageWidth + cx]) + 1);
            // A product below 256 would give alpha 0, so the pixel is left untouched.
            if (k < 256) {
                continue;
            }
            uint32_t a8 = k >> 8;
            uint32_t& d = px[size_t(s.y) * size_t(width) + size_t(x)];
            // Only an opaque colour at full coverage gives 255, and it writes the colour directly.
            if (a8 == 255) {
                d = Pack(255, uint32_t(color.red) & 0xFF, uint32_t(color.green) & 0xFF,
                         uint32_t(color.blue) & 0xFF);
                continue;
            }
            // a8 is at least 1 here, so a is at least 1 and DivSmall never gets a zero divisor.
            uint32_t da = d >> 24;
            uint32_t a = da + Div255((255 - da) * a8);
            uint32_t w = DivSmall(a8 * 255, a);
            auto ch = [w](uint32_t m, uint32_t dc) { return (m * w + dc * (256 - w)) >> 8; };
            d = Pack(a, ch(uint32_t(color.red) & 0xFF, R(d)),
                     ch(uint32_t(color.green) & 0xFF, G(d)), ch(uint32_t(color.blue) & 0xFF, B(d)));
        }
    }
    MarkPixelsChanged();
}

void MemoryImage::PaintImage(Image* source, int x, int y, const Rect& sourceRect,
                             const Color& color, int mode) {
    // The source is marked drawn even when nothing below gets drawn.
    if (source) {
        source->drawn = true;
    }
    MemoryImage* src = AsMemory(source);
    // Sources that are not MemoryImage, and empty targets, draw nothing.
    if (!src || width <= 0 || height <= 0) {
        return;
    }
    Rect sr = sourceRect;
    // x, y and sr are moved and shrunk together, so later indexing needs no bounds checks.
    if (!ClipBlit(*this, *src, x, y, sr)) {
        return;
    }
    SourceView view;
    if (!View(src, sr, view)) {
        return;
    }
    uint32_t* px = Pixels();
    const bool opaqueTarget = !HasAlpha && !HasTrans;
    // Fast path: untinted normal blend onto a target flagged without alpha or transparency, from
    // another image.
    if (mode == BlendNormal && color.IsWhite() && opaqueTarget && src != this) {
        // Walk the source's alpha runs: copy opaque runs, skip transparent
        // ones, blend only partial pixels.
        const uint8_t* runs = src->AlphaRuns();
        // Hints the first rows; each row below then asks for the row kPrefetchRows below it.
        for (int32_t j = 0; j < kPrefetchRows && j < sr.height; ++j) {
            PrefetchRow(px + size_t(y + j) * size_t(width) + x, sr.width);
        }
        for (int32_t j = 0; j < sr.height; ++j) {
            const uint32_t* s = view.p + size_t(j) * size_t(view.stride);
            // Run entries are indexed in source coordinates. Each pixel's entry counts the rest of
            // its run, so starting mid-run at sr.x is correct.
            const uint8_t* rr = runs + size_t(sr.y + j) * size_t(src->width) + sr.x;
            uint32_t* d = px + size_t(y + j) * size_t(width) + x;
            if (j + kPrefetchRows < sr.height) {
                PrefetchRow(d + size_t(kPrefetchRows) * size_t(width), sr.width);
            }
            int32_t i = 0;
            while (i < sr.width) {
                // Runs are capped at 255. Example: a 600-pixel opaque run is copied as 255, 255
                // and 90 pixels.
                int32_t n = std::min<int32_t>(rr[i], sr.width - i);
                // The alpha of the run's first pixel classifies the whole run as opaque,
                // transparent or partial.
                uint32_t a = s[i] >> 24;
                if (a == 255) {
                    CopyRun(d + i, s + i, n);
                } else if (a != 0) {
                    OverOpaqueRun(d + i, s + i, n);
                }
                i += n;
            }
        }
    } else {
        // Built once for the whole blit; the image flags tell the rule how to treat target and
        // source alpha.
        PixelOp op(color, mode, opaqueTarget, src->HasAlpha);
        // A source pixel of alpha 0 leaves the target as it is, unless its
        // colour is added without regard to alpha (additive, no partial
        // alpha): clear runs are then skipped. A blit of the image onto
        // itself reads pixels it may have written, so it goes pixel by pixel.
        const bool clearKeeps = mode != BlendAdditive || src->HasAlpha;
        // Without a run table every pixel goes through op.Apply.
        const uint8_t* runs = clearKeeps && src != this ? src->AlphaRuns() : nullptr;
        // The vectorised tinted blend is used only for non-additive, tinted blits onto a target
        // flagged opaque.
        const bool tintOver = mode != BlendAdditive && !op.white && opaqueTarget;
        for (int32_t j = 0; j < sr.height; ++j) {
            const uint32_t* s = view.p + size_t(j) * size_t(view.stride);
            uint32_t* d = px + size_t(y + j) * size_t(width) + x;
            // Self-blits and additive blits of sources without alpha take this pixel-by-pixel
            // path.
            if (!runs) {
                for (int32_t i = 0; i < sr.width; ++i) {
                    d[i] = op.Apply(d[i], s[i]);
                }
                continue;
            }
            const uint8_t* rr = runs + size_t(sr.y + j) * size_t(src->width) + sr.x;
            // i always stands at the start of a run.
            for (int32_t i = 0; i < sr.width;) {
                int32_t e = i + std::min<int32_t>(rr[i], sr.width - i);
                // A clear run leaves the target as it is and is skipped whole.
                if ((s[i] >> 24) == 0) {
                    i = e;
                    continue;
                }
                // The pixels up to the next clear run.
                while (e < sr.width && (s[e] >> 24) != 0) {
                    // Example: runs partial 3, opaque 5, clear 4 give e = 3, then 8, where the
                    // clear pixel stops the extension.
                    e += std::min<int32_t>(rr[e], sr.width - e);
                }
                // Opaque and partial runs merge into one range, so the vector loop sees longer
                // stretches.
                if (tintOver) {
                    TintOverOpaqueRun(d + i, s + i, e - i, op);
                } else {
                    for (int32_t k = i; k < e; ++k) {
                        d[k] = op.Apply(d[k], s[k]);
                    }
                }
                i = e;
            }
        }
    }
    MarkPixelsChanged();
}

void MemoryImage::BlitFlipped(MemoryImage* src, int x, int y, const Rect& sourceRect,
                              const Color& color, int mode) {
    // The destination column x + i shows source column right - 1 - i.
    Rect full(0, 0, src->width, src->height);
    // The source rectangle is not clipped: unless it lies wholly inside the source, nothing is
    // drawn.
    if (!full.Encloses(sourceRect) || sourceRect.IsEmpty()) {
        return;
    }
    // Only the target side is clipped; the source column is computed from the target column.
    Rect d =
        Rect(x, y, sourceRect.width, sourceRect.height).Intersection(Rect(0, 0, width, height));
    if (d.IsEmpty()) {
        return;
    }
    SourceView view;
    if (!View(src, sourceRect, view)) {
        return;
    }
    uint32_t* px = Pixels();
    PixelOp op(color, mode, !HasAlpha && !HasTrans, src->HasAlpha);
    for (int32_t j = d.y; j < d.Bottom(); ++j) {
        // Target row j reads row j - y of the viewed rectangle.
        const uint32_t* s = view.p + size_t(j - y) * size_t(view.stride);
        uint32_t* row = px + size_t(j) * size_t(width);
        for (int32_t i = d.x; i < d.Right(); ++i) {
            // Example: width 4, x = 10: target column 10 reads rectangle column 3, and column 13
            // reads column 0.
            row[i] = op.Apply(row[i], s[sourceRect.width - 1 - (i - x)]);
        }
    }
    MarkPixelsChanged();
}

void MemoryImage::PaintImageSubpixel(Image* source, float fx, float fy, const Rect& sourceRect,
                                     const Rect& clip, const Color& color, int mode) {
    // A subpixel blit is a rotation by angle 0 around (0, 0).
    PaintImageRotated(source, fx, fy, sourceRect, clip, color, mode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::PaintImageRotated(Image* source, float fx, float fy, const Rect& sourceRect,
                                    const Rect& clip, const Color& color, int mode, double angle,
                                    float centreX, float centreY) {
    // As in PaintImage, the source is marked drawn before any check.
    if (source) {
        source->drawn = true;
    }
    MemoryImage* src = AsMemory(source);
    // Any non-finite position, angle or centre draws nothing.
    if (!src || !std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(angle) ||
        !std::isfinite(centreX) || !std::isfinite(centreY)) {
        return;
    }
    // Positions are relative to the clipped rectangle's top-left, so a rectangle cut on its left
    // or top shifts the drawing.
    Rect sr = sourceRect.Intersection(Rect(0, 0, src->width, src->height));
    if (sr.IsEmpty()) {
        return;
    }
    SourceView view;
    if (!View(src, sr, view)) {
        return;
    }
    // Forward map: p' = R (p - c) + c + f, with R = (cos, sin; -sin, cos).
    double cs = std::cos(angle), sn = std::sin(angle);
    double cx = centreX, cy = centreY;
    // fx, fy move the image after it is rotated about (centreX, centreY).
    auto forward = [&](double px, double py, double& ox, double& oy) {
        double rx = px - cx, ry = py - cy;
        ox = cs * rx + sn * ry + cx + fx;
        oy = -sn * rx + cs * ry + cy + fy;
    };
    double xs[4], ys[4];
    // The four corners of the source rectangle mapped to the target.
    forward(0, 0, xs[0], ys[0]);
    forward(sr.width, 0, xs[1], ys[1]);
    forward(sr.width, sr.height, xs[2], ys[2]);
    forward(0, sr.height, xs[3], ys[3]);
    // The bounding box of the corners, widened by one pixel on each side for the bilinear
    // footprint.
    double bx0 = std::floor(*std::min_element(xs, xs + 4)) - 1;
    double by0 = std::floor(*std::min_element(ys, ys + 4)) - 1;
    double bx1 = std::ceil(*std::max_element(xs, xs + 4)) + 1;
    double by1 = std::ceil(*std::max_element(ys, ys + 4)) + 1;
    // Only target pixels inside both the clip and the image are visited.
    Rect area = clip.Intersection(Rect(0, 0, width, height));
    double ax0 = std::max(bx0, double(area.x)), ay0 = std::max(by0, double(area.y));
    double ax1 = std::min(bx1, double(area.Right())), ay1 = std::min(by1, double(area.Bottom()));
    // A bounding box wholly off the target draws nothing.
    if (ax0 >= ax1 || ay0 >= ay1) {
        return;
    }
    uint32_t* px = Pixels();
    const bool white = color.IsWhite();
    const uint32_t ma = uint32_t(color.alpha) & 0xFF;
    const uint32_t mc[3] = {uint32_t(color.red) & 0xFF, uint32_t(color.green) & 0xFF,
                            uint32_t(color.blue) & 0xFF};
    // Tint colour premultiplied by tint alpha, for additive blending.
    const uint32_t kc[3] = {Div255(ma * mc[0]), Div255(ma * mc[1]), Div255(ma * mc[2])};
    // Inverse map in 16.16: source = R^T (target - f - c) + c.
    const int64_t dux = int64_t(std::llround(cs * 65536.0));
    const int64_t dvx = int64_t(std::llround(sn * 65536.0));
    // Each row places its first source position exactly, so stepping errors do not build up across
    // rows.
    for (int32_t ty = int32_t(ay0); ty < int32_t(ay1); ++ty) {
        // Pixel centres lie at +0.5 in both images.
        double ry = ty + 0.5 - fy - cy;
        double rx0 = ax0 + 0.5 - fx - cx;
        // Subtracting 0.5 makes the integer part the upper-left of the four neighbouring source
        // pixels and the fraction their weights.
        double su = cs * rx0 - sn * ry + cx - 0.5;
        double sv = sn * rx0 + cs * ry + cy - 0.5;
        // Rounded to 16.16 so the inner loop steps with integer additions.
        int64_t u = int64_t(std::llround(su * 65536.0));
        int64_t v = int64_t(std::llround(sv * 65536.0));
        uint32_t* row = px + size_t(ty) * size_t(width);
        // u and v advance with tx, even for pixels skipped by continue.
        for (int32_t tx = int32_t(ax0); tx < int32_t(ax1); ++tx, u += dux, v += dvx) {
            // Arithmetic shifts floor, so -0.25 gives -1, which still has neighbours at 0.
            int64_t iu = u >> 16, iv = v >> 16;
            // Neighbours outside the source rectangle count as transparent.
            if (iu < -1 || iv < -1 || iu >= sr.width || iv >= sr.height) {
                continue;
            }
            // 8-bit fractions. Example: u = 2.25 gives iu = 2 and fu = 64, weighting column 2 by
            // 192 and column 3 by 64.
            uint32_t fu = uint32_t((u >> 8) & 0xFF), fv = uint32_t((v >> 8) & 0xFF);
            uint32_t bw[4] = {((256 - fu) * (256 - fv)) >> 8, (fu * (256 - fv)) >> 8,
                              ((256 - fu) * fv) >> 8, 0};
            // The last weight takes the rounding remainder, so the four weights always total 256.
            // Example: fu = fv = 128 gives 64 each.
            bw[3] = 256 - bw[0] - bw[1] - bw[2];
            uint32_t a = 0, sum[3] = {0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                // The neighbour is (iu + k & 1, iv + k >> 1).
                int64_t nx = iu + (k & 1), ny = iv + (k >> 1);
                if (bw[k] == 0 || nx < 0 || ny < 0 || nx >= sr.width || ny >= sr.height) {
                    continue;
                }
                uint32_t s = view.At(int32_t(nx), int32_t(ny));
                uint32_t sa = s >> 24;
                // sa + (sa >> 7) maps alpha 255 to 256, so opaque neighbours count with full
                // weight.
                uint32_t w = (bw[k] * (sa + (sa >> 7))) >> 8;
                // The tint alpha scales coverage only in normal mode; the additive path applies it
                // through kc.
                if (!white && mode == BlendNormal) {
                    w = (ma * w) >> 8;
                }
                // a is coverage out of 256, and the sums hold coverage-weighted (premultiplied)
                // colour times 256.
                a += w;
                sum[0] += w * R(s);
                sum[1] += w * G(s);
                sum[2] += w * B(s);
            }
            // Nothing opaque was sampled, so the target stays as it is.
            if (a == 0) {
                continue;
            }
            uint32_t& d = row[tx];
            uint32_t out[3];
            // Additive mode keeps the target's alpha and clamps each channel through kClampTable.
            if (mode == BlendAdditive) {
                uint32_t dc[3] = {R(d), G(d), B(d)};
                for (int k = 0; k < 3; ++k) {
                    // Untinted, the sum is divided by 256; tinted, kc scales it and the shift
                    // removes both factors of 256.
                    uint32_t add = white ? sum[k] >> 8 : (kc[k] * sum[k]) >> 16;
                    out[k] = kClampTable[dc[k] + std::min<uint32_t>(add, 255)];
                }
                // The target's alpha is kept.
                d = Pack(d >> 24, out[0], out[1], out[2]);
                continue;
            }
            uint32_t col[3];
            for (int k = 0; k < 3; ++k) {
                // col is premultiplied colour, tinted by (mc + 1) / 256 per channel and capped at
                // 255.
                col[k] = white ? sum[k] >> 8 : (((sum[k] >> 8) * (mc[k] + 1)) >> 8);
                col[k] = std::min<uint32_t>(col[k], 255);
            }
            // Coverage of 251 or more is written as opaque.
            if (a >= 251) {
                d = Pack(255, col[0], col[1], col[2]);
                continue;
            }
            uint32_t da = d >> 24;
            // Combined coverage out of 256. It is never below a, so the division below never sees
            // zero.
            uint32_t a2 = 256 - (((256 - a) * (256 - da)) >> 8);
            uint32_t dc[3] = {R(d), G(d), B(d)};
            for (int k = 0; k < 3; ++k) {
                // Un-premultiplies the sum by a2. Example: on a transparent target a2 equals a, so
                // out is col * 256 / a and the alpha is a - 1.
                out[k] =
                    std::min<uint32_t>(((col[k] << 8) + (256 - a) * ((da * dc[k]) >> 8)) / a2, 255);
            }
            // Example: a = 128 on an opaque target gives a2 = 256 and alpha 255, with each channel
            // about col plus half the target's.
            d = Pack(std::min<uint32_t>(a2 - 1, 255), out[0], out[1], out[2]);
        }
    }
    MarkPixelsChanged();
}

void MemoryImage::PaintImageByMatrix(Image* source, float fx, float fy, const Matrix3x3& matrix,
                                     const Rect& clip, const Color& color, int mode,
                                     const Rect& sourceRect, bool smooth) {
    if (source) {
        source->drawn = true;
    }
    MemoryImage* src = AsMemory(source);
    if (!src) {
        return;
    }
    Rect sr = sourceRect.Intersection(Rect(0, 0, src->width, src->height));
    if (sr.IsEmpty()) {
        return;
    }
    // The quad is centred on (0, 0), so the matrix acts about the rectangle's centre.
    float hw = sr.width * 0.5f, hh = sr.height * 0.5f;
    const float cx[4] = {-hw, hw, hw, -hw};
    const float cy[4] = {-hh, -hh, hh, hh};
    const float cu[4] = {0, 1, 1, 0};
    const float cv[4] = {0, 0, 1, 1};
    float W = float(src->width), H = float(src->height);
    TriVertex q[4];
    for (int i = 0; i < 4; ++i) {
        // Each corner goes through the matrix, then the offset.
        matrix.Apply(cx[i], cy[i], q[i].x, q[i].y);
        // The half pixel goes with the pixelCentre of 0 that FillTriangles sets for the
        // rasteriser.
        q[i].x += fx - 0.5f;
        q[i].y += fy - 0.5f;
        // Texture coordinates are normalised to the whole source, not to the rectangle.
        q[i].u = (sr.x + cu[i] * sr.width) / W;
        q[i].v = (sr.y + cv[i] * sr.height) / H;
    }
    // Two triangles, (0, 1, 2) and (0, 2, 3), make up the quad.
    TriVertex tris[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
    // The rectangle is passed as the sampling limit.
    FillTriangles(src, tris, 2, clip, color, mode, 0.0f, 0.0f, smooth, &sr);
}

void MemoryImage::PaintImageTriangles(Image* source, const TriVertex* triangles, int count,
                                      const Rect& clip, const Color& color, int mode, float tx,
                                      float ty, bool smooth) {
    if (source) {
        source->drawn = true;
    }
    MemoryImage* src = AsMemory(source);
    // A null list, or a count of zero or less, draws nothing.
    if (!src || !triangles || count <= 0) {
        return;
    }
    // tx, ty shift every vertex; the whole texture may be sampled.
    FillTriangles(src, triangles, count, clip, color, mode, tx, ty, smooth, nullptr);
}

void MemoryImage::FillTriangles(MemoryImage* src, const TriVertex* tris, int count,
                                const Rect& clip, const Color& color, int mode, float tx, float ty,
                                bool smooth, const Rect* limit) {
    Raster::Params p;
    // Palette sources expanded once and kept between draws (rotated and
    // scaled particles draw the same few images many times a frame).
    thread_local PaletteExpansions expansions;
    // With a binding that fails, nothing is drawn.
    if (!Raster::BindTexture(src, p.tex, expansions)) {
        return;
    }
    // The limit becomes inclusive texel bounds, so Right() - 1 and Bottom() - 1 are the last
    // texels.
    if (limit) {
        p.tex.minX = limit->x;
        p.tex.minY = limit->y;
        p.tex.maxX = limit->Right() - 1;
        p.tex.maxY = limit->Bottom() - 1;
    }
    // Triangles are clipped to the clip rectangle within the image.
    p.clip = clip.Intersection(Rect(0, 0, width, height));
    if (p.clip.IsEmpty()) {
        return;
    }
    p.target = Pixels();
    p.stride = width;
    p.smooth = smooth;
    p.pixelCentre = 0.0f;
    // The target counts as having alpha unless its flags are forced and both say no alpha.
    bool targetHasAlpha = !(Forced && !HasAlpha && !HasTrans);
    for (int t = 0; t < count; ++t) {
        const TriVertex* v = tris + size_t(t) * 3;
        Color c = color;
        // A non-zero colour on the first vertex tints the whole triangle; the other two vertices'
        // colours are not read. Example: tint alpha 200 and vertex alpha 128 give 200 * 128 / 255
        // = 100.
        if (v[0].color != 0) {
            Color vc(v[0].color);
            c = Color(color.red * vc.red / 255, color.green * vc.green / 255,
                      color.blue * vc.blue / 255, color.alpha * vc.alpha / 255);
        }
        // The rule is rebuilt per triangle, since the tint may differ.
        p.op = PixelOp(c, mode, !targetHasAlpha, src->HasAlpha);
        Raster::Vertex rv[3];
        for (int k = 0; k < 3; ++k) {
            // The shift is applied here; u and v pass through unchanged.
            rv[k].x = v[k].x + tx;
            rv[k].y = v[k].y + ty;
            rv[k].u = v[k].u;
            rv[k].v = v[k].v;
        }
        // The rasteriser writes into p.target through p.op, within p.clip.
        Raster::FillTriangle(p, rv[0], rv[1], rv[2]);
    }
    // Called once after all triangles, even when none covered a pixel.
    MarkPixelsChanged();
}

} // namespace Tovo
