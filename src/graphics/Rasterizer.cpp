#include "graphics/Rasterizer.h"

#include "graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TOVO_RASTER_SSE2 1
#endif

namespace Tovo::Raster {

bool BindTexture(MemoryImage* image, Texture& tex, std::vector<uint32_t>& scratch) {
    if (!image || image->width <= 0 || image->height <= 0) {
        return false;
    }
    const uint32_t* p = nullptr;
    if (image->pixels) {
        p = image->pixels.get();
    } else if (image->palette && image->colorIndices) {
        size_t n = size_t(image->width) * size_t(image->height);
        scratch.resize(n);
        for (size_t i = 0; i < n; ++i) {
            scratch[i] = image->palette[image->colorIndices[i]];
        }
        p = scratch.data();
    } else {
        p = image->Pixels();
    }
    tex.pixels = p;
    tex.runs = image->AlphaRuns();
    tex.width = image->width;
    tex.height = image->height;
    tex.stride = image->width;
    tex.minX = 0;
    tex.minY = 0;
    tex.maxX = image->width - 1;
    tex.maxY = image->height - 1;
    return true;
}

namespace {

inline int32_t Address(int32_t i, int32_t lo, int32_t hi, int32_t size, bool wrap) {
    if (wrap) {
        i %= size;
        return i < 0 ? i + size : i;
    }
    return i < lo ? lo : (i > hi ? hi : i);
}

inline int32_t ToFixed8(double t) {
    t = std::clamp(t, -8.0e6, 8.0e6);
    return int32_t(std::lrint(t * 256.0));
}

// Bilinear mix of four texels with 8-bit fractions; weights sum to 256.
inline uint32_t Bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                         uint32_t fy) {
    uint32_t w00 = ((256 - fx) * (256 - fy)) >> 8;
    uint32_t w10 = (fx * (256 - fy)) >> 8;
    uint32_t w01 = ((256 - fx) * fy) >> 8;
    uint32_t w11 = 256 - w00 - w10 - w01;
    // Two channels at a time: each lane stays below 2^16.
    uint32_t rb = ((p00 & 0xFF00FF) * w00 + (p10 & 0xFF00FF) * w10 + (p01 & 0xFF00FF) * w01 +
                   (p11 & 0xFF00FF) * w11);
    uint32_t ag = (((p00 >> 8) & 0xFF00FF) * w00 + ((p10 >> 8) & 0xFF00FF) * w10 +
                   ((p01 >> 8) & 0xFF00FF) * w01 + ((p11 >> 8) & 0xFF00FF) * w11);
    return ((rb >> 8) & 0xFF00FF) | (ag & 0xFF00FF00u);
}

// One sample at normalised coordinates (u, v).
inline uint32_t Sample(const Texture& t, double u, double v, bool smooth, bool wrap) {
    if (!smooth) {
        double fu = std::clamp(std::floor(u * t.width), -8.0e6, 8.0e6);
        double fv = std::clamp(std::floor(v * t.height), -8.0e6, 8.0e6);
        int32_t x = Address(int32_t(fu), t.minX, t.maxX, t.width, wrap);
        int32_t y = Address(int32_t(fv), t.minY, t.maxY, t.height, wrap);
        return t.pixels[size_t(y) * size_t(t.stride) + size_t(x)];
    }
    int32_t fxp = ToFixed8(u * t.width - 0.5);
    int32_t fyp = ToFixed8(v * t.height - 0.5);
    int32_t ix = fxp >> 8, iy = fyp >> 8;
    uint32_t fx = uint32_t(fxp & 255), fy = uint32_t(fyp & 255);
    int32_t x0 = Address(ix, t.minX, t.maxX, t.width, wrap);
    int32_t y0 = Address(iy, t.minY, t.maxY, t.height, wrap);
    const uint32_t* row0 = t.pixels + size_t(y0) * size_t(t.stride);
    if (fx == 0 && fy == 0) {
        return row0[x0];
    }
    int32_t x1 = Address(ix + 1, t.minX, t.maxX, t.width, wrap);
    int32_t y1 = Address(iy + 1, t.minY, t.maxY, t.height, wrap);
    const uint32_t* row1 = t.pixels + size_t(y1) * size_t(t.stride);
    return Bilinear(row0[x0], row0[x1], row1[x0], row1[x1], fx, fy);
}

// Depths within this distance count as equal, so that later draws at the
// same depth cover earlier ones despite rounding between triangles.
constexpr float kDepthEpsilon = 1e-5f;

// Draws n texels onto an opaque target with the image's alpha run table:
// opaque runs are copied, clear runs skipped, the rest blended.
void OverByAlphaRuns(uint32_t* d, const uint32_t* src, const uint8_t* runs, int32_t n) {
    for (int32_t k = 0; k < n;) {
        int32_t len = std::min<int32_t>(runs[k], n - k);
        uint32_t a = src[k] >> 24;
        if (a == 255) {
            std::memcpy(d + k, src + k, size_t(len) * 4);
        } else if (a != 0) {
            for (int32_t q = k; q < k + len; ++q) {
                d[q] = Blend::OverOpaque(d[q], src[q], src[q] >> 24);
            }
        }
        k += len;
    }
}

// One span: depth test, texel fetch, blend. Fetch maps a pixel index to a
// source pixel; Op blends it onto the target pixel.
template <typename Fetch, typename Op>
inline void Span(uint32_t* dst, float* dep, int32_t i0, int32_t i1, float z0, float dz, Fetch fetch,
                 Op op) {
    if (!dep) {
        for (int32_t i = i0; i < i1; ++i) {
            dst[i] = op(dst[i], fetch(i));
        }
        return;
    }
    for (int32_t i = i0; i < i1; ++i) {
        float z = z0 + dz * float(i - i0);
        if (!(z <= dep[i] + kDepthEpsilon)) {
            continue;
        }
        uint32_t s = fetch(i);
        if (s >> 24) {
            dep[i] = z;
        }
        dst[i] = op(dst[i], s);
    }
}

// Picks a specialised blend for the common cases.
template <typename Fetch>
inline void RunSpan(const Params& p, uint32_t* dst, float* dep, int32_t i0, int32_t i1, float z0,
                    float dz, Fetch fetch) {
    const Blend::PixelOp& op = p.op;
    if (op.mode == BlendNormal && op.white && op.targetOpaque) {
        Span(dst, dep, i0, i1, z0, dz, fetch, [](uint32_t d, uint32_t s) {
            uint32_t sa = s >> 24;
            return sa == 255 ? s : (sa == 0 ? d : Blend::OverOpaque(d, s, sa));
        });
    } else if (op.mode == BlendAdditive && op.white && op.sourceHasAlpha) {
        Span(dst, dep, i0, i1, z0, dz, fetch, [](uint32_t d, uint32_t s) {
            uint32_t sa = s >> 24;
            if (sa == 0) {
                return d;
            }
            return Blend::AddSat(d, (Blend::R(s) * sa) >> 8, (Blend::G(s) * sa) >> 8,
                                 (Blend::B(s) * sa) >> 8);
        });
    } else {
        Span(dst, dep, i0, i1, z0, dz, fetch,
             [&op](uint32_t d, uint32_t s) { return op.Apply(d, s); });
    }
}

#ifdef TOVO_RASTER_SSE2
enum class VectorOp { Over, Add };

// Bilinear affine span without depth test, one pixel per step with the four
// texels as 16-bit lanes. Gives the same pixels as Bilinear followed by the
// scalar blend: every weighted channel sum stays below 2^16, so the lanes
// never carry into each other.
// Weights of the top and bottom texel pairs, each repeated over the four
// channel lanes of its texel.
inline void BilinearWeights(uint32_t fx, uint32_t fy, __m128i& top, __m128i& bottom) {
    const uint32_t w00 = ((256 - fx) * (256 - fy)) >> 8;
    const uint32_t w10 = (fx * (256 - fy)) >> 8;
    const uint32_t w01 = ((256 - fx) * fy) >> 8;
    const uint32_t w11 = 256 - w00 - w10 - w01;
    top = _mm_cvtsi32_si128(int(w00 | w10 << 16));
    top = _mm_unpacklo_epi16(top, top);
    top = _mm_unpacklo_epi32(top, top);
    bottom = _mm_cvtsi32_si128(int(w01 | w11 << 16));
    bottom = _mm_unpacklo_epi16(bottom, bottom);
    bottom = _mm_unpacklo_epi32(bottom, bottom);
}

// Blends one bilinear sample (16-bit lanes b, g, r, a) onto *dst.
template <VectorOp Op> inline void BlendSample(uint32_t* dst, __m128i s, __m128i zero) {
    const uint32_t sa = uint32_t(_mm_extract_epi16(s, 3));
    if (sa == 0) {
        return;
    }
    const __m128i vsa = _mm_shufflelo_epi16(s, 0xFF);
    if constexpr (Op == VectorOp::Over) {
        if (sa == 255) {
            *dst = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(s, s)));
            return;
        }
        const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(*dst)), zero);
        const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(256), vsa);
        const __m128i o = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(d, ia), 8),
                                        _mm_srli_epi16(_mm_mullo_epi16(s, vsa), 8));
        *dst = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(o, o))) | 0xFF000000u;
    } else {
        const __m128i colourLanes = _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1);
        __m128i add = _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(s, vsa), 8), colourLanes);
        add = _mm_packus_epi16(add, add);
        *dst = uint32_t(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(*dst)), add)));
    }
}

// Four unit-step bilinear pixels: texels top[0..4] and bottom[0..4] with
// fixed weights. The same sums and blends as BlendSample, two pixels per
// register.
template <VectorOp Op>
inline void SmoothUnitStep4(const uint32_t* top, const uint32_t* bottom, uint32_t* dst,
                            __m128i wTop, __m128i wBottom, __m128i zero) {
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 1));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 1));
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(
            _mm_and_si128(_mm_or_si128(_mm_or_si128(t0, t1), _mm_or_si128(b0, b1)), alphaMask),
            zero)) == 0xFFFF) {
        return;
    }
    // Weights per texel, repeated over its channel lanes (wTop holds w00 then
    // w10, wBottom w01 then w11).
    const __m128i w00 = _mm_unpacklo_epi64(wTop, wTop), w10 = _mm_unpackhi_epi64(wTop, wTop);
    const __m128i w01 = _mm_unpacklo_epi64(wBottom, wBottom);
    const __m128i w11 = _mm_unpackhi_epi64(wBottom, wBottom);
    auto mix = [&](__m128i p00, __m128i p10, __m128i p01, __m128i p11) {
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(p00, w00), _mm_mullo_epi16(p10, w10));
        v = _mm_add_epi16(v, _mm_add_epi16(_mm_mullo_epi16(p01, w01), _mm_mullo_epi16(p11, w11)));
        return _mm_srli_epi16(v, 8);
    };
    const __m128i sLo = mix(_mm_unpacklo_epi8(t0, zero), _mm_unpacklo_epi8(t1, zero),
                            _mm_unpacklo_epi8(b0, zero), _mm_unpacklo_epi8(b1, zero));
    const __m128i sHi = mix(_mm_unpackhi_epi8(t0, zero), _mm_unpackhi_epi8(t1, zero),
                            _mm_unpackhi_epi8(b0, zero), _mm_unpackhi_epi8(b1, zero));
    auto alphas = [](__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); };
    const __m128i aLo = alphas(sLo), aHi = alphas(sHi);
    __m128i* out = reinterpret_cast<__m128i*>(dst);
    const __m128i d = _mm_loadu_si128(out);
    if constexpr (Op == VectorOp::Add) {
        const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        const __m128i addLo =
            _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(sLo, aLo), 8), colourLanes);
        const __m128i addHi =
            _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(sHi, aHi), 8), colourLanes);
        _mm_storeu_si128(out, _mm_adds_epu8(d, _mm_packus_epi16(addLo, addHi)));
    } else {
        const __m128i k256 = _mm_set1_epi16(256);
        auto over = [&](__m128i dd, __m128i ss, __m128i aa) {
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(dd, _mm_sub_epi16(k256, aa)), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(ss, aa), 8));
        };
        const __m128i blended =
            _mm_or_si128(_mm_packus_epi16(over(_mm_unpacklo_epi8(d, zero), sLo, aLo),
                                          over(_mm_unpackhi_epi8(d, zero), sHi, aHi)),
                         alphaMask);
        // Alpha 255 takes the sample as it is, alpha 0 keeps the target.
        const __m128i s8 = _mm_packus_epi16(sLo, sHi);
        const __m128i sa = _mm_and_si128(s8, alphaMask);
        const __m128i opaque = _mm_cmpeq_epi32(sa, alphaMask);
        const __m128i clear = _mm_cmpeq_epi32(sa, zero);
        __m128i r = _mm_or_si128(_mm_and_si128(opaque, s8), _mm_andnot_si128(opaque, blended));
        r = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, r));
        _mm_storeu_si128(out, r);
    }
}

// Bilinear affine span without depth test, one pixel per step with the four
// texels as 16-bit lanes. Gives the same pixels as Bilinear followed by the
// scalar blend: every weighted channel sum stays below 2^16, so the lanes
// never carry into each other. Unit steps along u with no change of v (an
// unscaled quad at a sub-pixel offset) keep the rows and weights fixed.
template <VectorOp Op, bool UnitStep>
void SmoothAffineSpanSse2(const Texture& t, uint32_t* dst, int32_t i0, int32_t i1, int64_t fu0,
                          int64_t fv0, int64_t du, int64_t dv) {
    const __m128i zero = _mm_setzero_si128();
    const size_t stride = size_t(t.stride);
    // Texel pairs (x, x + 1) on rows (y, y + 1) lie inside the limits for
    // x in [minX, maxX) and y in [minY, maxY): no clamping needed.
    const uint64_t spanX = t.maxX > t.minX ? uint64_t(int64_t(t.maxX) - t.minX) : 0;
    const uint64_t spanY = t.maxY > t.minY ? uint64_t(int64_t(t.maxY) - t.minY) : 0;
    auto cx = [&t](int64_t x) { return int32_t(std::clamp<int64_t>(x, t.minX, t.maxX)); };
    auto cy = [&t](int64_t y) { return int32_t(std::clamp<int64_t>(y, t.minY, t.maxY)); };
    auto mix = [zero](uint64_t top, uint64_t bottom, __m128i wTop, __m128i wBottom) {
        const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(top)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(bottom)), zero);
        __m128i s = _mm_add_epi16(_mm_mullo_epi16(a, wTop), _mm_mullo_epi16(b, wBottom));
        return _mm_srli_epi16(_mm_add_epi16(s, _mm_srli_si128(s, 8)), 8);
    };
    if constexpr (UnitStep) {
        const int64_t su = fu0 >> 8, sv = fv0 >> 8;
        __m128i wTop, wBottom;
        BilinearWeights(uint32_t(su & 255), uint32_t(sv & 255), wTop, wBottom);
        const int64_t ix = su >> 8, iy = sv >> 8;
        const uint32_t* row0 = t.pixels + size_t(cy(iy)) * stride;
        const uint32_t* row1 = t.pixels + size_t(cy(iy + 1)) * stride;
        // One pixel at a time where a texel pair is clamped; in between four
        // at a time, reading the texels in place (the last group's spare
        // lanes read texels that are dropped, so only the buffer's end
        // limits them) with its target pixels through a small buffer.
        const uint32_t* texelsEnd = t.pixels + size_t(t.stride) * size_t(t.height);
        const uint32_t* lowRow = std::max(row0, row1);
        auto onePixel = [&](int32_t i) {
            const int64_t x = ix + (i - i0);
            const int32_t x0 = cx(x), x1 = cx(x + 1);
            const uint64_t top = row0[x0] | uint64_t(row0[x1]) << 32;
            const uint64_t bottom = row1[x0] | uint64_t(row1[x1]) << 32;
            // Four clear texels mix to alpha 0, which leaves the target as it is.
            if (((top | bottom) & 0xFF000000FF000000ull) != 0) {
                BlendSample<Op>(dst + i, mix(top, bottom, wTop, wBottom), zero);
            }
        };
        int32_t i = i0;
        for (; i < i1 && ix + (i - i0) < t.minX; ++i) {
            onePixel(i);
        }
        for (; i < i1; i += 4) {
            const int64_t x = ix + (i - i0);
            const int32_t n = std::min(4, i1 - i);
            if (x + n > t.maxX || lowRow + x + 5 > texelsEnd) {
                break;
            }
            if (n == 4) {
                SmoothUnitStep4<Op>(row0 + x, row1 + x, dst + i, wTop, wBottom, zero);
            } else {
                uint32_t out[4] = {};
                std::memcpy(out, dst + i, size_t(n) * 4);
                SmoothUnitStep4<Op>(row0 + x, row1 + x, out, wTop, wBottom, zero);
                std::memcpy(dst + i, out, size_t(n) * 4);
            }
        }
        for (; i < i1; ++i) {
            onePixel(i);
        }
        return;
    }
    int64_t fu = fu0, fv = fv0;
    for (int32_t i = i0; i < i1; ++i, fu += du, fv += dv) {
        const int64_t su = fu >> 8, sv = fv >> 8;
        const int64_t ix = su >> 8, iy = sv >> 8;
        uint64_t top, bottom;
        if (uint64_t(ix - t.minX) < spanX && uint64_t(iy - t.minY) < spanY) {
            const uint32_t* row0 = t.pixels + size_t(iy) * stride + size_t(ix);
            std::memcpy(&top, row0, 8);
            std::memcpy(&bottom, row0 + stride, 8);
        } else {
            const int32_t x0 = cx(ix), x1 = cx(ix + 1);
            const uint32_t* row0 = t.pixels + size_t(cy(iy)) * stride;
            const uint32_t* row1 = t.pixels + size_t(cy(iy + 1)) * stride;
            top = row0[x0] | uint64_t(row0[x1]) << 32;
            bottom = row1[x0] | uint64_t(row1[x1]) << 32;
        }
        if (((top | bottom) & 0xFF000000FF000000ull) == 0) {
            continue;
        }
        __m128i wTop, wBottom;
        BilinearWeights(uint32_t(su & 255), uint32_t(sv & 255), wTop, wBottom);
        BlendSample<Op>(dst + i, mix(top, bottom, wTop, wBottom), zero);
    }
}
#endif

// Texel coordinate in 16.16 fixed point, rounded half away from zero like
// llround, without a library call: the value is far below 2^52, so the
// fraction is exact.
inline int64_t Fixed16(double v) {
    const double x = std::clamp(v, -8.0e6, 8.0e6) * 65536.0;
    int64_t n = int64_t(x);
    const double f = x - double(n);
    n += f >= 0.5 ? 1 : (f <= -0.5 ? -1 : 0);
    return n;
}

// std::round without the library call, for |t| <= 1e9.
inline double RoundHalfAway(double t) {
    const double r = double(int64_t(t));
    const double f = t - r;
    return f >= 0.5 ? r + 1.0 : (f <= -0.5 ? r - 1.0 : r);
}

// Sampling along an affine span in 16.16 fixed point with clamp addressing.
template <bool Smooth>
void AffineSpan(const Params& p, uint32_t* dst, float* dep, int32_t i0, int32_t i1, float z0,
                float dz, double tu, double tv, int64_t du, int64_t dv) {
    const Texture& t = p.tex;
    // Nearest: floor(t + 0.5); bilinear: round to 1/256 of a texel.
    const int64_t bias = Smooth ? 128 : 32768;
    const int64_t fu0 = Fixed16(tu) + bias, fv0 = Fixed16(tv) + bias;
    if (Smooth && !dep && !p.portable && du == 65536 && dv == 0 && ((fu0 | fv0) & 0xFF00) == 0 &&
        t.runs && p.op.mode == BlendNormal && p.op.white && p.op.targetOpaque) {
        // Whole texels at unit steps: each sample is a single texel, so the
        // span is drawn by runs as long as it stays inside the limits.
        const int64_t ix = fu0 >> 16, iy = fv0 >> 16;
        if (iy >= t.minY && iy <= t.maxY && ix >= t.minX && ix + (i1 - i0) - 1 <= t.maxX) {
            const size_t at = size_t(iy) * size_t(t.stride) + size_t(ix);
            OverByAlphaRuns(dst + i0, t.pixels + at, t.runs + at, i1 - i0);
            return;
        }
    }
#ifdef TOVO_RASTER_SSE2
    if (Smooth && !dep && !p.portable && p.op.white) {
        const bool unit = du == 65536 && dv == 0;
        if (p.op.mode == BlendNormal && p.op.targetOpaque) {
            (unit ? SmoothAffineSpanSse2<VectorOp::Over, true>
                  : SmoothAffineSpanSse2<VectorOp::Over, false>)(t, dst, i0, i1, fu0, fv0, du, dv);
            return;
        }
        if (p.op.mode == BlendAdditive && p.op.sourceHasAlpha) {
            (unit ? SmoothAffineSpanSse2<VectorOp::Add, true>
                  : SmoothAffineSpanSse2<VectorOp::Add, false>)(t, dst, i0, i1, fu0, fv0, du, dv);
            return;
        }
    }
#endif
    auto cx = [&t](int64_t x) { return int32_t(std::clamp<int64_t>(x, t.minX, t.maxX)); };
    auto cy = [&t](int64_t y) { return int32_t(std::clamp<int64_t>(y, t.minY, t.maxY)); };
    if (Smooth && du == 65536 && dv == 0) {
        // Unscaled and unrotated at a sub-pixel offset: the rows and the
        // fractions stay the same along the span.
        const int64_t su = fu0 >> 8, sv = fv0 >> 8;
        const uint32_t fx = uint32_t(su & 255), fy = uint32_t(sv & 255);
        const int64_t ix = su >> 8, iy = sv >> 8;
        const uint32_t* row0 = t.pixels + size_t(cy(iy)) * size_t(t.stride);
        const uint32_t* row1 = t.pixels + size_t(cy(iy + 1)) * size_t(t.stride);
        RunSpan(p, dst, dep, i0, i1, z0, dz, [&](int32_t i) -> uint32_t {
            int64_t x = ix + (i - i0);
            int32_t x0 = cx(x), x1 = cx(x + 1);
            return Bilinear(row0[x0], row0[x1], row1[x0], row1[x1], fx, fy);
        });
        return;
    }
    RunSpan(p, dst, dep, i0, i1, z0, dz, [&](int32_t i) -> uint32_t {
        int64_t k = i - i0;
        int64_t fu = fu0 + du * k, fv = fv0 + dv * k;
        if (!Smooth) {
            return t.pixels[size_t(cy(fv >> 16)) * size_t(t.stride) + size_t(cx(fu >> 16))];
        }
        int64_t su = fu >> 8, sv = fv >> 8;
        uint32_t fx = uint32_t(su & 255), fy = uint32_t(sv & 255);
        int64_t ix = su >> 8, iy = sv >> 8;
        const uint32_t* row0 = t.pixels + size_t(cy(iy)) * size_t(t.stride);
        int32_t x0 = cx(ix);
        if ((fx | fy) == 0) {
            return row0[x0];
        }
        const uint32_t* row1 = t.pixels + size_t(cy(iy + 1)) * size_t(t.stride);
        int32_t x1 = cx(ix + 1);
        return Bilinear(row0[x0], row0[x1], row1[x0], row1[x1], fx, fy);
    });
}

inline uint32_t Modulate(uint32_t a, uint32_t b) {
    using namespace Blend;
    return Pack((A(a) * (A(b) + 1)) >> 8, (R(a) * (R(b) + 1)) >> 8, (G(a) * (G(b) + 1)) >> 8,
                (B(a) * (B(b) + 1)) >> 8);
}

struct Plane {
    double dx = 0, dy = 0, c = 0; // value = dx * x + dy * y + c
};

Plane MakePlane(const Vertex& a, const Vertex& b, const Vertex& c, double fa, double fb, double fc,
                double area) {
    Plane p;
    double bx = double(b.x) - a.x, by = double(b.y) - a.y;
    double cx = double(c.x) - a.x, cy = double(c.y) - a.y;
    p.dx = ((fb - fa) * cy - (fc - fa) * by) / area;
    p.dy = ((fc - fa) * bx - (fb - fa) * cx) / area;
    p.c = fa - p.dx * a.x - p.dy * a.y;
    return p;
}

inline bool Finite(const Vertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
           std::isfinite(v.invW) && std::isfinite(v.u) && std::isfinite(v.v) &&
           std::isfinite(v.su) && std::isfinite(v.sv);
}

} // namespace

void FillTriangle(const Params& p, const Vertex& a, const Vertex& b, const Vertex& c) {
    if (!p.target || !p.tex.pixels || p.clip.IsEmpty() || !Finite(a) || !Finite(b) || !Finite(c)) {
        return;
    }
    double area =
        (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
    if (std::fabs(area) < 1e-9) {
        return;
    }
    const double pc = p.pixelCentre;
    double minY = std::min({double(a.y), double(b.y), double(c.y)});
    double maxY = std::max({double(a.y), double(b.y), double(c.y)});
    double rowStart = std::max(std::ceil(minY - pc), double(p.clip.y));
    double rowEnd = std::min(std::ceil(maxY - pc), double(p.clip.Bottom()));
    if (rowStart >= rowEnd) {
        return;
    }
    const bool persp = p.perspective;
    auto attr = [&](auto get) { return MakePlane(a, b, c, get(a), get(b), get(c), area); };
    Plane pw = attr([](const Vertex& v) { return double(v.invW); });
    Plane pu = attr([](const Vertex& v) { return double(v.u); });
    Plane pv = attr([](const Vertex& v) { return double(v.v); });
    Plane pz = attr([](const Vertex& v) { return double(v.z); });
    const bool two = p.tex2.pixels != nullptr;
    Plane psu, psv;
    if (two) {
        psu = attr([](const Vertex& v) { return double(v.su); });
        psv = attr([](const Vertex& v) { return double(v.sv); });
    }
    // Texels map 1:1 onto pixels: rows can be copied without filtering.
    const bool oneToOne = !persp && !two && std::fabs(pu.dx * p.tex.width - 1.0) < 1e-7 &&
                          std::fabs(pu.dy) < 1e-9 && std::fabs(pv.dx) < 1e-9 &&
                          std::fabs(pv.dy * p.tex.height - 1.0) < 1e-7;

    // Steps along an affine span in 16.16 fixed point, the same for every row.
    const bool affine = !persp && !two && !p.wrap;
    const int64_t du = affine ? Fixed16(pu.dx * p.tex.width) : 0;
    const int64_t dv = affine ? Fixed16(pv.dx * p.tex.height) : 0;

    // Non-horizontal edges with what each row needs to cross them.
    struct Edge {
        double x0, y0, dx, dy, lo, hi;
    };
    Edge edges[3];
    int edgeCount = 0;
    const Vertex* vs[3] = {&a, &b, &c};
    for (int e = 0; e < 3; ++e) {
        const Vertex& v0 = *vs[e];
        const Vertex& v1 = *vs[(e + 1) % 3];
        double y0 = v0.y, y1 = v1.y;
        if (y0 != y1) {
            edges[edgeCount++] = {
                v0.x, y0, double(v1.x) - v0.x, y1 - y0, std::min(y0, y1), std::max(y0, y1)};
        }
    }
    const int32_t clipL = p.clip.x, clipR = p.clip.Right();
    for (int32_t j = int32_t(rowStart); j < int32_t(rowEnd); ++j) {
        double yc = j + pc;
        double xs[2];
        int n = 0;
        for (int e = 0; e < edgeCount && n < 2; ++e) {
            const Edge& g = edges[e];
            if (yc < g.lo || yc >= g.hi) {
                continue;
            }
            xs[n++] = g.x0 + (yc - g.y0) * g.dx / g.dy;
        }
        if (n < 2) {
            continue;
        }
        double xl = std::min(xs[0], xs[1]), xr = std::max(xs[0], xs[1]);
        double fi0 = std::max(std::ceil(xl - pc), double(clipL));
        double fi1 = std::min(std::ceil(xr - pc), double(clipR));
        if (fi0 >= fi1) {
            continue;
        }
        int32_t i0 = int32_t(fi0), i1 = int32_t(fi1);
        double x0 = i0 + pc;
        uint32_t* dst = p.target + size_t(j) * size_t(p.stride);
        float* dep = p.depth ? p.depth + size_t(j) * size_t(p.stride) : nullptr;
        double z = pz.dx * x0 + pz.dy * yc + pz.c;
        if (p.depthDirty) {
            *p.depthDirty = p.depthDirty->Union(Rect(i0, j, i1 - i0, 1));
        }
        const double tu = (pu.dx * x0 + pu.dy * yc + pu.c) * p.tex.width - 0.5;
        const double tv = (pv.dx * x0 + pv.dy * yc + pv.c) * p.tex.height - 0.5;
        if (oneToOne) {
            const double ctu = std::clamp(tu, -1e9, 1e9), ctv = std::clamp(tv, -1e9, 1e9);
            double ru = RoundHalfAway(ctu), rv = RoundHalfAway(ctv);
            int32_t iu = int32_t(std::clamp(ru, -1e9, 1e9));
            int32_t iv = int32_t(std::clamp(rv, -1e9, 1e9));
            bool aligned = std::fabs(tu - ru) < 1.0 / 512 && std::fabs(tv - rv) < 1.0 / 512;
            bool inside = !p.wrap && iv >= p.tex.minY && iv <= p.tex.maxY && iu >= p.tex.minX &&
                          iu + (i1 - i0) - 1 <= p.tex.maxX;
            if (aligned && inside && !dep && p.tex.runs && p.op.mode == BlendNormal && p.op.white &&
                p.op.targetOpaque) {
                // Copy opaque runs, skip transparent ones, blend the rest.
                size_t at = size_t(iv) * size_t(p.tex.stride) + size_t(iu);
                OverByAlphaRuns(dst + i0, p.tex.pixels + at, p.tex.runs + at, i1 - i0);
                continue;
            }
            if (aligned && inside) {
                const uint32_t* src = p.tex.pixels + size_t(iv) * size_t(p.tex.stride) + iu - i0;
                RunSpan(p, dst, dep, i0, i1, float(z), float(pz.dx),
                        [src](int32_t i) { return src[i]; });
                continue;
            }
        }
        if (affine) {
            if (p.smooth) {
                AffineSpan<true>(p, dst, dep, i0, i1, float(z), float(pz.dx), tu, tv, du, dv);
            } else {
                AffineSpan<false>(p, dst, dep, i0, i1, float(z), float(pz.dx), tu, tv, du, dv);
            }
            continue;
        }
        double w = pw.dx * x0 + pw.dy * yc + pw.c;
        double u = pu.dx * x0 + pu.dy * yc + pu.c;
        double v = pv.dx * x0 + pv.dy * yc + pv.c;
        double su = two ? psu.dx * x0 + psu.dy * yc + psu.c : 0.0;
        double sv = two ? psv.dx * x0 + psv.dy * yc + psv.c : 0.0;
        for (int32_t i = i0; i < i1;
             ++i, z += pz.dx, w += pw.dx, u += pu.dx, v += pv.dx, su += psu.dx, sv += psv.dx) {
            if (dep && !(float(z) <= dep[i] + kDepthEpsilon)) {
                continue;
            }
            double tu = u, tv = v;
            if (persp) {
                double inv = w != 0.0 ? 1.0 / w : 0.0;
                tu *= inv;
                tv *= inv;
            }
            uint32_t s = Sample(p.tex, tu, tv, p.smooth, p.wrap);
            if (two) {
                double tsu = su, tsv = sv;
                if (persp) {
                    double inv = w != 0.0 ? 1.0 / w : 0.0;
                    tsu *= inv;
                    tsv *= inv;
                }
                // The second texture always repeats: water scrolls it by
                // offsets that grow past 1.
                s = Modulate(s, Sample(p.tex2, tsu, tsv, p.smooth, true));
            }
            if (dep && (s >> 24)) {
                dep[i] = float(z);
            }
            dst[i] = p.op.Apply(dst[i], s);
        }
    }
}

} // namespace Tovo::Raster
