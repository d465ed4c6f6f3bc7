#include "graphics/Rasterizer.h"

#include "graphics/MemoryImage.h"
#include "graphics/PaletteExpansions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TOVO_RASTER_SSE2 1
#endif

#if defined(__GNUC__)
#define TOVO_RASTER_INLINE inline __attribute__((always_inline))
#else
#define TOVO_RASTER_INLINE inline
#endif

namespace Tovo::Raster {

bool BindTexture(MemoryImage* image, Texture& tex, PaletteExpansions& expansions) {
    if (!image || image->width <= 0 || image->height <= 0) {
        return false;
    }
    const uint32_t* p = nullptr;
    if (image->pixels) {
        p = image->pixels.get();
    } else if (image->palette && image->colorIndices) {
        p = expansions.Expand(*image);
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

#ifdef TOVO_RASTER_SSE2
// Blend::OverOpaque on four pixels: the same channel sums in 16-bit lanes.
inline void OverOpaque4(uint32_t* d, const uint32_t* s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i k256 = _mm_set1_epi16(256);
    auto over = [&](__m128i s16, __m128i d16) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(k256, a)), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(s16, a), 8));
    };
    const __m128i lo = over(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
    const __m128i hi = over(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(0xFF000000u))));
}
#endif

// Copies n pixels. A plain loop of 16-byte moves: the compiler would
// otherwise inline memcpy of these short runs as a string move, which is slow
// to start.
inline void CopyPixels(uint32_t* d, const uint32_t* s, int32_t n) {
    int32_t k = 0;
#ifdef TOVO_RASTER_SSE2
    for (; k + 4 <= n; k += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
    }
#endif
    for (; k < n; ++k) {
        d[k] = s[k];
    }
}

// Draws n texels onto an opaque target with the image's alpha run table:
// opaque runs are copied, clear runs skipped, the rest blended (four at a
// time unless `portable`).
void OverByAlphaRuns(uint32_t* d, const uint32_t* src, const uint8_t* runs, int32_t n,
                     bool portable) {
    static_cast<void>(portable);
    for (int32_t k = 0; k < n;) {
        int32_t len = std::min<int32_t>(runs[k], n - k);
        uint32_t a = src[k] >> 24;
        if (a == 255) {
            CopyPixels(d + k, src + k, len);
        } else if (a != 0) {
            int32_t q = k;
#ifdef TOVO_RASTER_SSE2
            for (; !portable && q + 4 <= k + len; q += 4) {
                OverOpaque4(d + q, src + q);
            }
#endif
            for (; q < k + len; ++q) {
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
// Over: normal blend, white, opaque target. Add: additive scaled by the
// source alpha, white. AddTint: the same with a tint, which scales each
// colour channel before the alpha does.
enum class VectorOp { Over, Add, AddTint };

// The additive tint factors as 16-bit lanes b, g, r, 0 for two pixels.
inline __m128i TintLanes(const Blend::PixelOp& op) {
    return _mm_set_epi16(0, short(op.kr), short(op.kg), short(op.kb), 0, short(op.kr), short(op.kg),
                         short(op.kb));
}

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
template <VectorOp Op>
inline void BlendSample(uint32_t* dst, __m128i s, __m128i zero, __m128i tint) {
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
        static_cast<void>(tint);
        if constexpr (Op == VectorOp::AddTint) {
            s = _mm_srli_epi16(_mm_mullo_epi16(s, tint), 8);
        }
        const __m128i colourLanes = _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1);
        __m128i add = _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(s, vsa), 8), colourLanes);
        add = _mm_packus_epi16(add, add);
        *dst = uint32_t(_mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(*dst)), add)));
    }
}

// Bilinear samples of four unit-step pixels from texels t0 (x), t1 (x + 1)
// on the top row and b0, b1 on the bottom row, as 16-bit lanes b, g, r, a:
// lo holds pixels 0 and 1, hi pixels 2 and 3. The same sums as Bilinear.
inline void SmoothUnitStep4Samples(__m128i t0, __m128i t1, __m128i b0, __m128i b1, __m128i wTop,
                                   __m128i wBottom, __m128i zero, __m128i& lo, __m128i& hi) {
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
    lo = mix(_mm_unpacklo_epi8(t0, zero), _mm_unpacklo_epi8(t1, zero), _mm_unpacklo_epi8(b0, zero),
             _mm_unpacklo_epi8(b1, zero));
    hi = mix(_mm_unpackhi_epi8(t0, zero), _mm_unpackhi_epi8(t1, zero), _mm_unpackhi_epi8(b0, zero),
             _mm_unpackhi_epi8(b1, zero));
}

// Four samples (16-bit lanes, two pixels per register) blended onto the
// target pixels d, with the sums of BlendSample.
template <VectorOp Op>
inline __m128i Blend4(__m128i d, __m128i sLo, __m128i sHi, __m128i zero, __m128i tint) {
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    auto alphas = [](__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); };
    const __m128i aLo = alphas(sLo), aHi = alphas(sHi);
    if constexpr (Op != VectorOp::Over) {
        static_cast<void>(tint);
        __m128i cLo = sLo, cHi = sHi;
        if constexpr (Op == VectorOp::AddTint) {
            cLo = _mm_srli_epi16(_mm_mullo_epi16(cLo, tint), 8);
            cHi = _mm_srli_epi16(_mm_mullo_epi16(cHi, tint), 8);
        }
        const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        const __m128i addLo =
            _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(cLo, aLo), 8), colourLanes);
        const __m128i addHi =
            _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(cHi, aHi), 8), colourLanes);
        return _mm_adds_epu8(d, _mm_packus_epi16(addLo, addHi));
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
        return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, r));
    }
}

// Four unit-step bilinear pixels: texels top[0..4] and bottom[0..4] with
// fixed weights. The same sums and blends as BlendSample, two pixels per
// register. The four target pixels d become out; false (out untouched) when
// all the texels are clear, which leaves the target as it is.
template <VectorOp Op>
inline bool SmoothUnitStep4Value(const uint32_t* top, const uint32_t* bottom, __m128i d,
                                 __m128i wTop, __m128i wBottom, __m128i zero, __m128i tint,
                                 __m128i& out) {
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 1));
    const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
    const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 1));
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(
            _mm_and_si128(_mm_or_si128(_mm_or_si128(t0, t1), _mm_or_si128(b0, b1)), alphaMask),
            zero)) == 0xFFFF) {
        return false;
    }
    __m128i sLo, sHi;
    SmoothUnitStep4Samples(t0, t1, b0, b1, wTop, wBottom, zero, sLo, sHi);
    out = Blend4<Op>(d, sLo, sHi, zero, tint);
    return true;
}

template <VectorOp Op>
inline void SmoothUnitStep4(const uint32_t* top, const uint32_t* bottom, uint32_t* dst,
                            __m128i wTop, __m128i wBottom, __m128i zero, __m128i tint) {
    __m128i* p = reinterpret_cast<__m128i*>(dst);
    __m128i out;
    if (SmoothUnitStep4Value<Op>(top, bottom, _mm_loadu_si128(p), wTop, wBottom, zero, tint, out)) {
        _mm_storeu_si128(p, out);
    }
}

// Two texels of a bilinear sample (16-bit lanes) mixed with their weights.
inline __m128i MixPair(uint64_t top, uint64_t bottom, __m128i wTop, __m128i wBottom, __m128i zero) {
    const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(top)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(bottom)), zero);
    __m128i s = _mm_add_epi16(_mm_mullo_epi16(a, wTop), _mm_mullo_epi16(b, wBottom));
    return _mm_srli_epi16(_mm_add_epi16(s, _mm_srli_si128(s, 8)), 8);
}

// A bilinear span at unit steps along u with no change of v (an unscaled
// quad at a sub-pixel offset): pixel i0 + k samples texels ix + k and
// ix + k + 1 with fraction fx, on rows iy and iy + 1 with fraction fy, so the
// rows and weights stay fixed.
template <VectorOp Op>
void SmoothUnitStepRowSse2(const Texture& t, uint32_t* dst, int32_t i0, int32_t i1, int64_t ix,
                           uint32_t fx, int64_t iy, uint32_t fy, __m128i tint) {
    const __m128i zero = _mm_setzero_si128();
    const size_t stride = size_t(t.stride);
    auto cx = [&t](int64_t x) { return int32_t(std::clamp<int64_t>(x, t.minX, t.maxX)); };
    auto cy = [&t](int64_t y) { return int32_t(std::clamp<int64_t>(y, t.minY, t.maxY)); };
    auto mix = [zero](uint64_t top, uint64_t bottom, __m128i wTop, __m128i wBottom) {
        return MixPair(top, bottom, wTop, wBottom, zero);
    };
    __m128i wTop, wBottom;
    BilinearWeights(fx, fy, wTop, wBottom);
    const uint32_t* row0 = t.pixels + size_t(cy(iy)) * stride;
    const uint32_t* row1 = t.pixels + size_t(cy(iy + 1)) * stride;
    // One pixel at a time where a texel pair is clamped; in between four
    // at a time, reading the texels in place.
    auto onePixel = [&](int32_t i) {
        const int64_t x = ix + (i - i0);
        const int32_t x0 = cx(x), x1 = cx(x + 1);
        const uint64_t top = row0[x0] | uint64_t(row0[x1]) << 32;
        const uint64_t bottom = row1[x0] | uint64_t(row1[x1]) << 32;
        // Four clear texels mix to alpha 0, which leaves the target as it is.
        if (((top | bottom) & 0xFF000000FF000000ull) != 0) {
            BlendSample<Op>(dst + i, mix(top, bottom, wTop, wBottom), zero, tint);
        }
    };
    int32_t i = i0;
    for (; i < i1 && ix + (i - i0) < t.minX; ++i) {
        onePixel(i);
    }
    // Pixels whose texel pair (x, x + 1) lies inside the limits.
    const int64_t interior = std::min<int64_t>(i1 - i, int64_t(t.maxX) - (ix + (i - i0)));
    if (interior >= 4) {
        const int32_t end = i + int32_t(interior);
        // Where the groups of four do not fill the interior, the last one
        // ends at its end and overlaps the one before it. It is worked
        // out from the target as it was before any group was drawn, so
        // the pixels it overlaps get again the values they were given.
        const int32_t last = end - 4;
        const bool overlap = (end - i) % 4 != 0;
        __m128i lastOut = zero;
        bool lastDraws = false;
        if (overlap) {
            const int64_t x = ix + (last - i0);
            lastDraws = SmoothUnitStep4Value<Op>(
                row0 + x, row1 + x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + last)),
                wTop, wBottom, zero, tint, lastOut);
        }
        for (; i + 4 <= end; i += 4) {
            const int64_t x = ix + (i - i0);
            SmoothUnitStep4<Op>(row0 + x, row1 + x, dst + i, wTop, wBottom, zero, tint);
        }
        if (lastDraws) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + last), lastOut);
        }
        i = end;
    }
    for (; i < i1; ++i) {
        onePixel(i);
    }
}

// Bilinear affine span without depth test, one pixel per step with the four
// texels as 16-bit lanes. Gives the same pixels as Bilinear followed by the
// scalar blend: every weighted channel sum stays below 2^16, so the lanes
// never carry into each other. Unit steps along u with no change of v (an
// unscaled quad at a sub-pixel offset) keep the rows and weights fixed.
template <VectorOp Op, bool UnitStep>
void SmoothAffineSpanSse2(const Texture& t, uint32_t* dst, int32_t i0, int32_t i1, int64_t fu0,
                          int64_t fv0, int64_t du, int64_t dv, __m128i tint) {
    const __m128i zero = _mm_setzero_si128();
    const size_t stride = size_t(t.stride);
    // Texel pairs (x, x + 1) on rows (y, y + 1) lie inside the limits for
    // x in [minX, maxX) and y in [minY, maxY): no clamping needed.
    const uint64_t spanX = t.maxX > t.minX ? uint64_t(int64_t(t.maxX) - t.minX) : 0;
    const uint64_t spanY = t.maxY > t.minY ? uint64_t(int64_t(t.maxY) - t.minY) : 0;
    auto cx = [&t](int64_t x) { return int32_t(std::clamp<int64_t>(x, t.minX, t.maxX)); };
    auto cy = [&t](int64_t y) { return int32_t(std::clamp<int64_t>(y, t.minY, t.maxY)); };
    auto mix = [zero](uint64_t top, uint64_t bottom, __m128i wTop, __m128i wBottom) {
        return MixPair(top, bottom, wTop, wBottom, zero);
    };
    if constexpr (UnitStep) {
        const int64_t su = fu0 >> 8, sv = fv0 >> 8;
        SmoothUnitStepRowSse2<Op>(t, dst, i0, i1, su >> 8, uint32_t(su & 255), sv >> 8,
                                  uint32_t(sv & 255), tint);
        return;
    }
    // The texel pairs of a sample on its two rows.
    auto fetch = [&](int64_t ix, int64_t iy, uint64_t& top, uint64_t& bottom) {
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
    };
    constexpr uint64_t kAlphas = 0xFF000000FF000000ull;
    int64_t fu = fu0, fv = fv0;
    int32_t i = i0;
    // Two pixels a step: their samples share one register and one blend.
    for (; i + 2 <= i1; i += 2, fu += 2 * du, fv += 2 * dv) {
        const int64_t suA = fu >> 8, svA = fv >> 8;
        const int64_t suB = (fu + du) >> 8, svB = (fv + dv) >> 8;
        uint64_t topA, bottomA, topB, bottomB;
        fetch(suA >> 8, svA >> 8, topA, bottomA);
        fetch(suB >> 8, svB >> 8, topB, bottomB);
        if (((topA | bottomA | topB | bottomB) & kAlphas) == 0) {
            continue;
        }
        __m128i wTopA, wBottomA, wTopB, wBottomB;
        BilinearWeights(uint32_t(suA & 255), uint32_t(svA & 255), wTopA, wBottomA);
        BilinearWeights(uint32_t(suB & 255), uint32_t(svB & 255), wTopB, wBottomB);
        // Lanes 0..3 texel x, 4..7 texel x + 1: the sums of MixPair.
        const __m128i top = _mm_set_epi64x(int64_t(topB), int64_t(topA));
        const __m128i bottom = _mm_set_epi64x(int64_t(bottomB), int64_t(bottomA));
        const __m128i a = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), wTopA),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), wBottomA));
        const __m128i b = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(top, zero), wTopB),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, zero), wBottomB));
        const __m128i samples =
            _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), 8);
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        _mm_storel_epi64(d, Blend4<Op>(_mm_loadl_epi64(d), samples, zero, zero, tint));
    }
    if (i < i1) {
        const int64_t su = fu >> 8, sv = fv >> 8;
        uint64_t top, bottom;
        fetch(su >> 8, sv >> 8, top, bottom);
        if (((top | bottom) & kAlphas) != 0) {
            __m128i wTop, wBottom;
            BilinearWeights(uint32_t(su & 255), uint32_t(sv & 255), wTop, wBottom);
            BlendSample<Op>(dst + i, mix(top, bottom, wTop, wBottom), zero, tint);
        }
    }
}
#endif

// Rounds half away from zero (like std::round) for |x| < 2^51 without
// leaving the floating-point unit: adding and taking away 1.5 * 2^52 rounds
// to the nearest integer, ties to even; ties are then moved away from zero.
// x - r is exact, so a tie shows as a difference of exactly 0.5.
TOVO_RASTER_INLINE double RoundHalfAway(double x) {
    constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52
    const double r = (x + kRound) - kRound;
    return std::fabs(x - r) == 0.5 ? x + std::copysign(0.5, x) : r;
}

// Texel coordinate in 16.16 fixed point, rounded half away from zero like
// llround, without a library call.
TOVO_RASTER_INLINE int64_t Fixed16(double v) {
    return int64_t(RoundHalfAway(std::clamp(v, -8.0e6, 8.0e6) * 65536.0));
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
            OverByAlphaRuns(dst + i0, t.pixels + at, t.runs + at, i1 - i0, false);
            return;
        }
    }
#ifdef TOVO_RASTER_SSE2
    if (Smooth && !dep && !p.portable) {
        const bool unit = du == 65536 && dv == 0;
        const __m128i tint = TintLanes(p.op);
        if (p.op.white && p.op.mode == BlendNormal && p.op.targetOpaque) {
            (unit ? SmoothAffineSpanSse2<VectorOp::Over, true>
                  : SmoothAffineSpanSse2<VectorOp::Over, false>)(t, dst, i0, i1, fu0, fv0, du, dv,
                                                                 tint);
            return;
        }
        if (p.op.mode == BlendAdditive && p.op.sourceHasAlpha) {
            if (p.op.white) {
                (unit ? SmoothAffineSpanSse2<VectorOp::Add, true>
                      : SmoothAffineSpanSse2<VectorOp::Add, false>)(t, dst, i0, i1, fu0, fv0, du,
                                                                    dv, tint);
            } else {
                (unit ? SmoothAffineSpanSse2<VectorOp::AddTint, true>
                      : SmoothAffineSpanSse2<VectorOp::AddTint, false>)(t, dst, i0, i1, fu0, fv0,
                                                                        du, dv, tint);
            }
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

// Non-horizontal edge of a triangle with what each row needs to cross it.
struct Edge {
    double x0, y0, dx, dy, lo, hi;
};

// What a triangle derives from its vertices before drawing its rows.
struct Setup {
    Plane pw, pu, pv, pz, psu, psv;
    bool persp = false;
    bool two = false;
    bool oneToOne = false; // texels map 1:1 onto pixels
    bool affine = false;   // fixed-point spans with the same steps on every row
    int64_t du = 0, dv = 0;
    Edge edges[3];
    int edgeCount = 0;
    int32_t rowStart = 0, rowEnd = 0;
};

// False when the triangle draws nothing. Without `depthAndW` the z and 1/w
// planes are left zero, for drawing affine without a depth buffer.
bool SetUp(const Params& p, const Vertex& a, const Vertex& b, const Vertex& c, Setup& s,
           bool depthAndW = true) {
    if (!p.target || !p.tex.pixels || p.clip.IsEmpty() || !Finite(a) || !Finite(b) || !Finite(c)) {
        return false;
    }
    double area =
        (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
    if (std::fabs(area) < 1e-9) {
        return false;
    }
    const double pc = p.pixelCentre;
    double minY = std::min({double(a.y), double(b.y), double(c.y)});
    double maxY = std::max({double(a.y), double(b.y), double(c.y)});
    double rowStart = std::max(std::ceil(minY - pc), double(p.clip.y));
    double rowEnd = std::min(std::ceil(maxY - pc), double(p.clip.Bottom()));
    if (rowStart >= rowEnd) {
        return false;
    }
    s.rowStart = int32_t(rowStart);
    s.rowEnd = int32_t(rowEnd);
    s.persp = p.perspective;
    auto attr = [&](auto get) { return MakePlane(a, b, c, get(a), get(b), get(c), area); };
    if (depthAndW) {
        s.pw = attr([](const Vertex& v) { return double(v.invW); });
        s.pz = attr([](const Vertex& v) { return double(v.z); });
    }
    s.pu = attr([](const Vertex& v) { return double(v.u); });
    s.pv = attr([](const Vertex& v) { return double(v.v); });
    s.two = p.tex2.pixels != nullptr;
    if (s.two) {
        s.psu = attr([](const Vertex& v) { return double(v.su); });
        s.psv = attr([](const Vertex& v) { return double(v.sv); });
    }
    // Texels map 1:1 onto pixels: rows can be copied without filtering.
    s.oneToOne = !s.persp && !s.two && std::fabs(s.pu.dx * p.tex.width - 1.0) < 1e-7 &&
                 std::fabs(s.pu.dy) < 1e-9 && std::fabs(s.pv.dx) < 1e-9 &&
                 std::fabs(s.pv.dy * p.tex.height - 1.0) < 1e-7;

    // Steps along an affine span in 16.16 fixed point, the same for every row.
    s.affine = !s.persp && !s.two && !p.wrap;
    s.du = s.affine ? Fixed16(s.pu.dx * p.tex.width) : 0;
    s.dv = s.affine ? Fixed16(s.pv.dx * p.tex.height) : 0;

    const Vertex* vs[3] = {&a, &b, &c};
    for (int e = 0; e < 3; ++e) {
        const Vertex& v0 = *vs[e];
        const Vertex& v1 = *vs[(e + 1) % 3];
        double y0 = v0.y, y1 = v1.y;
        if (y0 != y1) {
            s.edges[s.edgeCount++] = {
                v0.x, y0, double(v1.x) - v0.x, y1 - y0, std::min(y0, y1), std::max(y0, y1)};
        }
    }
    return true;
}

// The pixels [i0, i1) that the triangle covers on row j; false when none.
inline bool RowSpan(const Params& p, const Setup& s, int32_t j, int32_t& i0, int32_t& i1) {
    const double pc = p.pixelCentre;
    double yc = j + pc;
    double xs[2];
    int n = 0;
    for (int e = 0; e < s.edgeCount && n < 2; ++e) {
        const Edge& g = s.edges[e];
        if (yc < g.lo || yc >= g.hi) {
            continue;
        }
        xs[n++] = g.x0 + (yc - g.y0) * g.dx / g.dy;
    }
    if (n < 2) {
        return false;
    }
    double xl = std::min(xs[0], xs[1]), xr = std::max(xs[0], xs[1]);
    double fi0 = std::max(std::ceil(xl - pc), double(p.clip.x));
    double fi1 = std::min(std::ceil(xr - pc), double(p.clip.Right()));
    if (fi0 >= fi1) {
        return false;
    }
    i0 = int32_t(fi0);
    i1 = int32_t(fi1);
    return true;
}

// Whole texel nearest to t, and whether t lies within 1/512 of it.
TOVO_RASTER_INLINE int32_t NearestTexel(double t, bool& aligned) {
    const double r = RoundHalfAway(std::clamp(t, -1e9, 1e9));
    aligned = std::fabs(t - r) < 1.0 / 512;
    return int32_t(std::clamp(r, -1e9, 1e9));
}

// Copies texels (iu, iv) onwards onto pixels [i0, i1) of a row without a
// depth buffer; the texels lie inside the sampling limits.
inline void CopyRow(const Params& p, uint32_t* dst, int32_t i0, int32_t i1, int32_t iu,
                    int32_t iv) {
    if (p.tex.runs && p.op.mode == BlendNormal && p.op.white && p.op.targetOpaque) {
        // Copy opaque runs, skip transparent ones, blend the rest.
        size_t at = size_t(iv) * size_t(p.tex.stride) + size_t(iu);
        OverByAlphaRuns(dst + i0, p.tex.pixels + at, p.tex.runs + at, i1 - i0, p.portable);
        return;
    }
    const uint32_t* src = p.tex.pixels + size_t(iv) * size_t(p.tex.stride) + iu - i0;
    RunSpan(p, dst, nullptr, i0, i1, 0.0f, 0.0f, [src](int32_t i) { return src[i]; });
}

// A plane's value at the first pixel of a row; the per-pixel loops then add
// dx once a pixel.
TOVO_RASTER_INLINE double PlaneAt(const Plane& q, double x, double y) {
    return q.dx * x + q.dy * y + q.c;
}

// Texel addressing along one axis, as Address gives it, with the remainder
// of wrapped coordinates taken without a division.
class AxisAddress {
public:
    // Sizes up to this wrap by multiplication; coordinates lie within
    // +-(8e6 + 1) texels (Sample clamps them there), below 2^23.
    static constexpr int32_t kMaxSize = 1 << 20;

    AxisAddress(int32_t lo, int32_t hi, int32_t size, bool wrap)
        : lo_(lo), hi_(hi), size_(uint32_t(size)), wrap_(wrap),
          pow2_(size > 0 && (size & (size - 1)) == 0) {
        if (wrap && size > 0) {
            offset_ = ((uint32_t(1) << 24) / size_ + 1) * size_;
#ifdef __SIZEOF_INT128__
            inverse_ = ~uint64_t(0) / size_ + 1;
#endif
        }
    }

    TOVO_RASTER_INLINE int32_t operator()(int32_t i) const {
        if (!wrap_) {
            return i < lo_ ? lo_ : (i > hi_ ? hi_ : i);
        }
        if (pow2_) {
            return int32_t(uint32_t(i) & (size_ - 1));
        }
        const uint32_t a = uint32_t(i) + offset_; // i + offset_ >= 0
#ifdef __SIZEOF_INT128__
        // Lemire's remainder by multiplication, exact for 32-bit a.
        return int32_t((static_cast<unsigned __int128>(inverse_ * a) * size_) >> 64);
#else
        return int32_t(a % size_);
#endif
    }

    // How many texel pairs (i + k, i + k + 1) from k = 0 on lie one after
    // another in place (neither clamped nor wrapped).
    int32_t PairsInPlace(int32_t i) const {
        if (!wrap_) {
            return i < lo_ || i >= hi_ ? 0 : hi_ - i;
        }
        return int32_t(size_) - 1 - (*this)(i);
    }

    // The texel after x (itself addressed).
    TOVO_RASTER_INLINE int32_t Next(int32_t x, int32_t i) const {
        if (!wrap_) {
            return (*this)(i + 1);
        }
        return uint32_t(x) + 1 == size_ ? 0 : x + 1;
    }

private:
    int32_t lo_, hi_;
    uint32_t size_;
    bool wrap_, pow2_;
    uint32_t offset_ = 0;
    uint64_t inverse_ = 0;
};

#ifdef TOVO_RASTER_SSE2
// Sampling of one texture along an affine row, step by step the same
// arithmetic as Sample on coordinates that grow by repeated addition, so
// that every texel and fraction comes out the same.
class RowSampler {
public:
    RowSampler(const Texture& t, bool wrap, double u, double v, double du, double dv)
        : t_(t), ax_(t.minX, t.maxX, t.width, wrap), ay_(t.minY, t.maxY, t.height, wrap),
          uv_(_mm_set_pd(v, u)), duv_(_mm_set_pd(dv, du)),
          size_(_mm_set_pd(double(t.height), double(t.width))) {}

    // The bilinear coordinates (1/256 texel, before addressing) of the next
    // n pixels, u and v in turn; with `other`, those of another sampler into
    // g in the same loop (the two chains of additions run side by side).
    void Coordinates(int32_t n, int32_t* f, RowSampler* other = nullptr, int32_t* g = nullptr) {
        const __m128d half = _mm_set1_pd(0.5), lo = _mm_set1_pd(-8.0e6), hi = _mm_set1_pd(8.0e6);
        const __m128d scale = _mm_set1_pd(256.0);
        auto fixed = [&](__m128d uv, __m128d size) {
            __m128d c = _mm_sub_pd(_mm_mul_pd(uv, size), half);
            c = _mm_min_pd(_mm_max_pd(c, lo), hi);
            // Rounds to nearest under the current rounding mode, as lrint does.
            return _mm_cvtpd_epi32(_mm_mul_pd(c, scale));
        };
        __m128d uv = uv_;
        if (!other) {
            for (int32_t k = 0; k < n; ++k) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(f + 2 * k), fixed(uv, size_));
                uv = _mm_add_pd(uv, duv_);
            }
            uv_ = uv;
            return;
        }
        __m128d uv2 = other->uv_;
        for (int32_t k = 0; k < n; ++k) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(f + 2 * k), fixed(uv, size_));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(g + 2 * k), fixed(uv2, other->size_));
            uv = _mm_add_pd(uv, duv_);
            uv2 = _mm_add_pd(uv2, other->duv_);
        }
        uv_ = uv;
        other->uv_ = uv2;
    }

    // The bilinear sample at coordinates from Coordinates as 16-bit lanes
    // b, g, r, a (lanes 4..7 undefined).
    TOVO_RASTER_INLINE __m128i Smooth(int32_t fu, int32_t fv, __m128i zero) const {
        const int32_t ix = fu >> 8, iy = fv >> 8;
        const int32_t x0 = ax_(ix), x1 = ax_.Next(x0, ix);
        const int32_t y0 = ay_(iy), y1 = ay_.Next(y0, iy);
        const uint32_t* row0 = t_.pixels + size_t(y0) * size_t(t_.stride);
        const uint32_t* row1 = t_.pixels + size_t(y1) * size_t(t_.stride);
        const uint64_t top = row0[x0] | uint64_t(row0[x1]) << 32;
        const uint64_t bottom = row1[x0] | uint64_t(row1[x1]) << 32;
        __m128i wTop, wBottom;
        BilinearWeights(uint32_t(fu & 255), uint32_t(fv & 255), wTop, wBottom);
        return MixPair(top, bottom, wTop, wBottom, zero);
    }

    // Unit steps along u from (fu, fv): how many read their texel pairs
    // x, x + 1 in place, and the first pair's top and bottom texels.
    int32_t UnitRun(int32_t fu, int32_t fv, const uint32_t*& top, const uint32_t*& bottom) const {
        const int32_t ix = fu >> 8, iy = fv >> 8;
        const int32_t y0 = ay_(iy), y1 = ay_.Next(y0, iy);
        top = t_.pixels + size_t(y0) * size_t(t_.stride) + size_t(ax_(ix));
        bottom = t_.pixels + size_t(y1) * size_t(t_.stride) + size_t(ax_(ix));
        return ax_.PairsInPlace(ix);
    }

    // The nearest texel at the current coordinates; then steps on.
    TOVO_RASTER_INLINE uint32_t Nearest() {
        __m128d c = _mm_mul_pd(uv_, size_);
        // Clamping before the floor gives the same: the limits are whole.
        c = _mm_min_pd(_mm_max_pd(c, _mm_set1_pd(-8.0e6)), _mm_set1_pd(8.0e6));
        uv_ = _mm_add_pd(uv_, duv_);
        const double cu = _mm_cvtsd_f64(c), cv = _mm_cvtsd_f64(_mm_unpackhi_pd(c, c));
        int32_t iu = int32_t(cu), iv = int32_t(cv);
        iu -= double(iu) > cu;
        iv -= double(iv) > cv;
        return t_.pixels[size_t(ay_(iv)) * size_t(t_.stride) + size_t(ax_(iu))];
    }

private:
    const Texture& t_;
    AxisAddress ax_, ay_;
    __m128d uv_, duv_, size_;
};

// Whether an affine row can be sampled by RowSampler: coordinates that stay
// far from overflow along the row (so the clamps see no infinity or NaN),
// and textures small enough for AxisAddress.
inline bool RowSamplerFits(const Texture& t, double u, double v, double du, double dv, int32_t n) {
    auto small = [n](double c, double d) { return std::fabs(c) < 1e15 && std::fabs(d) * n < 1e15; };
    return small(u, du) && small(v, dv) && t.width <= AxisAddress::kMaxSize &&
           t.height <= AxisAddress::kMaxSize;
}

// Whether coordinates f (u and v in turn) step by exactly one texel along
// u and stay on one row with the same fractions.
inline bool UnitSteps(const int32_t* f, int32_t n) {
    __m128i expect = _mm_set_epi32(f[1], f[0] + 256, f[1], f[0]);
    const __m128i step = _mm_set_epi32(0, 512, 0, 512);
    __m128i differ = _mm_setzero_si128();
    int32_t k = 0;
    for (; k + 2 <= n; k += 2, expect = _mm_add_epi32(expect, step)) {
        const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 2 * k));
        differ = _mm_or_si128(differ, _mm_xor_si128(got, expect));
    }
    const bool last = k == n || (f[2 * k] == f[0] + 256 * k && f[2 * k + 1] == f[1]);
    return last && _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF;
}

// Four pixels of a unit-step run: the samples of the first texture, times
// those of the second when there is one, blended onto dst.
template <VectorOp Op, bool Two>
TOVO_RASTER_INLINE void UnitRun4(uint32_t* dst, const uint32_t* top, const uint32_t* bottom,
                                 __m128i wTop, __m128i wBottom, const uint32_t* top2,
                                 const uint32_t* bottom2, __m128i wTop2, __m128i wBottom2,
                                 __m128i zero, __m128i tint) {
    auto load = [](const uint32_t* q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    };
    __m128i lo, hi;
    SmoothUnitStep4Samples(load(top), load(top + 1), load(bottom), load(bottom + 1), wTop, wBottom,
                           zero, lo, hi);
    if constexpr (Two) {
        // Modulate: (a (b + 1)) >> 8 per channel, below 2^16.
        __m128i lo2, hi2;
        SmoothUnitStep4Samples(load(top2), load(top2 + 1), load(bottom2), load(bottom2 + 1), wTop2,
                               wBottom2, zero, lo2, hi2);
        const __m128i one = _mm_set1_epi16(1);
        lo = _mm_srli_epi16(_mm_mullo_epi16(lo, _mm_add_epi16(lo2, one)), 8);
        hi = _mm_srli_epi16(_mm_mullo_epi16(hi, _mm_add_epi16(hi2, one)), 8);
    }
    __m128i* d = reinterpret_cast<__m128i*>(dst);
    _mm_storeu_si128(d, Blend4<Op>(_mm_loadu_si128(d), lo, hi, zero, tint));
}

// An affine row without depth test through a repeated texture or two
// textures (the second always repeated), which the fixed-point spans do not
// take: the same pixels as the general loop in DrawRow. The coordinates of
// a chunk of pixels are worked out first; where they step by whole texels
// with fixed fractions and the texels lie in place, four pixels are drawn
// at a time, otherwise the samples go through a buffer to RunSpan. False,
// having drawn nothing, when the row does not fit RowSampler.
bool WrappedOrTwoTextureRow(const Params& p, const Setup& s, uint32_t* dst, int32_t i0, int32_t i1,
                            double x0, double yc) {
    const int32_t n = i1 - i0;
    const double u = PlaneAt(s.pu, x0, yc), v = PlaneAt(s.pv, x0, yc);
    if (!RowSamplerFits(p.tex, u, v, s.pu.dx, s.pv.dx, n)) {
        return false;
    }
    const bool two = s.two;
    const double su = two ? PlaneAt(s.psu, x0, yc) : 0.0;
    const double sv = two ? PlaneAt(s.psv, x0, yc) : 0.0;
    if (two && !RowSamplerFits(p.tex2, su, sv, s.psu.dx, s.psv.dx, n)) {
        return false;
    }
    RowSampler first(p.tex, p.wrap, u, v, s.pu.dx, s.pv.dx);
    RowSampler second(two ? p.tex2 : p.tex, true, su, sv, s.psu.dx, s.psv.dx);
    const __m128i zero = _mm_setzero_si128(), tint = TintLanes(p.op);
    const bool over = p.op.white && p.op.mode == BlendNormal && p.op.targetOpaque;
    const bool add = p.op.mode == BlendAdditive && p.op.sourceHasAlpha;
    constexpr int32_t kChunk = 64;
    uint32_t samples[kChunk];
    int32_t f[2 * kChunk], g[2 * kChunk]; // u and v in turn
    for (int32_t at = i0; at < i1; at += kChunk) {
        const int32_t end = std::min(i1, at + kChunk), m = end - at;
        int32_t k = 0; // pixels drawn directly
        if (!p.smooth) {
            for (int32_t q = 0; q < m; ++q) {
                const uint32_t c = first.Nearest();
                samples[q] = two ? Modulate(c, second.Nearest()) : c;
            }
        } else {
            if (two) {
                first.Coordinates(m, f, &second, g);
            } else {
                first.Coordinates(m, f);
            }
            if ((over || add) && UnitSteps(f, m) && (!two || UnitSteps(g, m))) {
                // Runs of four pixels at a time up to where a texture's
                // addressing steps in; pixels there are drawn one by one.
                __m128i wTop, wBottom, wTop2 = zero, wBottom2 = zero;
                BilinearWeights(uint32_t(f[0] & 255), uint32_t(f[1] & 255), wTop, wBottom);
                if (two) {
                    BilinearWeights(uint32_t(g[0] & 255), uint32_t(g[1] & 255), wTop2, wBottom2);
                }
                auto run =
                    over ? (two ? UnitRun4<VectorOp::Over, true> : UnitRun4<VectorOp::Over, false>)
                    : p.op.white
                        ? (two ? UnitRun4<VectorOp::Add, true> : UnitRun4<VectorOp::Add, false>)
                        : (two ? UnitRun4<VectorOp::AddTint, true>
                               : UnitRun4<VectorOp::AddTint, false>);
                auto one = over         ? BlendSample<VectorOp::Over>
                           : p.op.white ? BlendSample<VectorOp::Add>
                                        : BlendSample<VectorOp::AddTint>;
                while (k < m) {
                    const uint32_t *top, *bottom, *top2 = nullptr, *bottom2 = nullptr;
                    int32_t len =
                        std::min(m - k, first.UnitRun(f[2 * k], f[2 * k + 1], top, bottom));
                    if (two) {
                        len = std::min(len, second.UnitRun(g[2 * k], g[2 * k + 1], top2, bottom2));
                    } else {
                        top2 = top;
                        bottom2 = bottom;
                    }
                    len &= ~3;
                    if (len == 0) {
                        __m128i c = first.Smooth(f[2 * k], f[2 * k + 1], zero);
                        if (two) {
                            const __m128i b = _mm_add_epi16(
                                second.Smooth(g[2 * k], g[2 * k + 1], zero), _mm_set1_epi16(1));
                            c = _mm_srli_epi16(_mm_mullo_epi16(c, b), 8);
                        }
                        one(dst + at + k, c, zero, tint);
                        ++k;
                        continue;
                    }
                    for (int32_t q = 0; q < len; q += 4) {
                        run(dst + at + k + q, top + q, bottom + q, wTop, wBottom, top2 + q,
                            bottom2 + q, wTop2, wBottom2, zero, tint);
                    }
                    k += len;
                }
            }
            for (int32_t q = k; q < m; ++q) {
                __m128i c = first.Smooth(f[2 * q], f[2 * q + 1], zero);
                if (two) {
                    // Modulate: (a (b + 1)) >> 8 per channel, below 2^16.
                    const __m128i b = _mm_add_epi16(second.Smooth(g[2 * q], g[2 * q + 1], zero),
                                                    _mm_set1_epi16(1));
                    c = _mm_srli_epi16(_mm_mullo_epi16(c, b), 8);
                }
                samples[q] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(c, c)));
            }
        }
        if (k < m) {
            RunSpan(p, dst, nullptr, at + k, end, 0.0f, 0.0f,
                    [&samples, at](int32_t i) { return samples[i - at]; });
        }
    }
    return true;
}
#endif

// Draws the pixels [i0, i1) of row j of a triangle.
void DrawRow(const Params& p, const Setup& s, int32_t j, int32_t i0, int32_t i1) {
    const double pc = p.pixelCentre;
    const double yc = j + pc;
    double x0 = i0 + pc;
    uint32_t* dst = p.target + size_t(j) * size_t(p.stride);
    float* dep = p.depth ? p.depth + size_t(j) * size_t(p.stride) : nullptr;
    const Plane &pw = s.pw, &pu = s.pu, &pv = s.pv, &pz = s.pz, &psu = s.psu, &psv = s.psv;
    double z = pz.dx * x0 + pz.dy * yc + pz.c;
    if (p.depthDirty) {
        *p.depthDirty = p.depthDirty->Union(Rect(i0, j, i1 - i0, 1));
    }
    const double tu = (pu.dx * x0 + pu.dy * yc + pu.c) * p.tex.width - 0.5;
    const double tv = (pv.dx * x0 + pv.dy * yc + pv.c) * p.tex.height - 0.5;
    if (s.oneToOne) {
        bool alignedU, alignedV;
        const int32_t iu = NearestTexel(tu, alignedU), iv = NearestTexel(tv, alignedV);
        bool aligned = alignedU && alignedV;
        bool inside = !p.wrap && iv >= p.tex.minY && iv <= p.tex.maxY && iu >= p.tex.minX &&
                      iu + (i1 - i0) - 1 <= p.tex.maxX;
        if (aligned && inside && !dep) {
            CopyRow(p, dst, i0, i1, iu, iv);
            return;
        }
        if (aligned && inside) {
            const uint32_t* src = p.tex.pixels + size_t(iv) * size_t(p.tex.stride) + iu - i0;
            RunSpan(p, dst, dep, i0, i1, float(z), float(pz.dx),
                    [src](int32_t i) { return src[i]; });
            return;
        }
    }
    if (s.affine) {
        if (p.smooth) {
            AffineSpan<true>(p, dst, dep, i0, i1, float(z), float(pz.dx), tu, tv, s.du, s.dv);
        } else {
            AffineSpan<false>(p, dst, dep, i0, i1, float(z), float(pz.dx), tu, tv, s.du, s.dv);
        }
        return;
    }
    const bool persp = s.persp, two = s.two;
#ifdef TOVO_RASTER_SSE2
    if (!persp && !dep && !p.portable && WrappedOrTwoTextureRow(p, s, dst, i0, i1, x0, yc)) {
        return;
    }
#endif
    double w = PlaneAt(pw, x0, yc);
    double u = PlaneAt(pu, x0, yc);
    double v = PlaneAt(pv, x0, yc);
    double su = two ? PlaneAt(psu, x0, yc) : 0.0;
    double sv = two ? PlaneAt(psv, x0, yc) : 0.0;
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

void DrawTriangle(const Params& p, const Setup& s) {
    for (int32_t j = s.rowStart; j < s.rowEnd; ++j) {
        int32_t i0, i1;
        if (RowSpan(p, s, j, i0, i1)) {
#ifdef TOVO_RASTER_SSE2
            // The target two rows on (and the next one from the first row)
            // over this row's columns, which they mostly share: short rows
            // of small triangles scattered over a large target miss the
            // cache.
            if (i1 - i0 <= 64) {
                for (int32_t ahead = j == s.rowStart ? 1 : 2; ahead <= 2 && j + ahead < s.rowEnd;
                     ++ahead) {
                    const uint32_t* next = p.target + size_t(j + ahead) * size_t(p.stride);
                    _mm_prefetch(reinterpret_cast<const char*>(next + i0), _MM_HINT_T0);
                    _mm_prefetch(reinterpret_cast<const char*>(next + i1 - 1), _MM_HINT_T0);
                }
            }
#endif
            DrawRow(p, s, j, i0, i1);
        }
    }
}

inline bool FinitePlane(const Plane& q) {
    return std::isfinite(q.dx) && std::isfinite(q.dy) && std::isfinite(q.c);
}

// Significant bits of a finite double: 0 for zero, 64 for the tiny
// (subnormal) ones, which are not worth the bother.
inline int SignificantBits(double v) {
    const uint64_t raw = std::bit_cast<uint64_t>(v);
    const uint64_t exponent = (raw >> 52) & 0x7FF;
    const uint64_t mantissa = raw & ((uint64_t(1) << 52) - 1);
    if (exponent == 0) {
        return mantissa == 0 ? 0 : 64;
    }
    return 53 - std::countr_zero(mantissa | (uint64_t(1) << 52));
}

// Whether c - b is exact in doubles (Knuth's two-sum leaves no error).
inline bool DifferenceExact(double c, double b) {
    const double s = c - b;
    const double bb = s - c;
    return (c - (s - bb)) + (-b - bb) == 0.0;
}

// The strip triangles (a, b, c) and (b, c, d) when they make a rectangle with
// sides along the axes and texture coordinates that follow them, drawn row by
// row as one span where that gives the pixels of the two triangles. False,
// having drawn nothing, when the quad needs the triangles.
//
// Why the pixels stay the same: the shared edge b -> c is crossed by the same
// sum in both triangles, so on every row the first triangle's span ends where
// the second one's begins, both between the rectangle's sides. The u plane of
// each triangle has no y term and the v plane no x term, so each triangle's
// texel coordinate along a row depends only on the pixel's column and across
// rows only on the row. The rectangle's columns are checked once: wherever
// the split falls, the second triangle's span must sample the texels (and
// fractions) that the first one's fixed-point steps would, or copy on from
// where the first one's whole-texel copy has got to; each row checks that
// both triangles take the same kind of span on the same texel row. Rows
// where that fails are drawn triangle by triangle.
bool FillAxisQuad(const Params& p, const Vertex& a, const Vertex& b, const Vertex& c,
                  const Vertex& d) {
    if (p.depth || p.perspective || p.wrap || p.tex2.pixels) {
        return false;
    }
    // b and c opposite corners, a and d the other two.
    const bool corners = b.x != c.x && b.y != c.y &&
                         ((a.x == b.x && a.y == c.y && d.x == c.x && d.y == b.y) ||
                          (a.x == c.x && a.y == b.y && d.x == b.x && d.y == c.y));
    if (!corners) {
        return false;
    }
    // Every row crosses the shared edge between the rectangle's sides when
    // the edge's differences and their product are exact: then each rounding
    // in x0 + (y - y0) dx / dy can only move the sum towards the corners'
    // own values, which it never passes.
    const double edgeDx = double(c.x) - b.x, edgeDy = double(c.y) - b.y;
    if (!DifferenceExact(c.x, b.x) || !DifferenceExact(c.y, b.y) ||
        SignificantBits(edgeDx) + SignificantBits(edgeDy) > 53) {
        return false;
    }
    Setup s0, s1;
    // Affine without a depth buffer: neither z nor 1/w is needed.
    const bool draws0 = SetUp(p, a, b, c, s0, false);
    const bool draws1 = SetUp(p, b, c, d, s1, false);
    if (!draws0 || !draws1) {
        // Nothing to draw, or a triangle too thin to count: leave it to them.
        return false;
    }
    // The vertical side of each triangle: a's for the first, d's for the second.
    const bool firstLeft = a.x < d.x;
    const Setup& sl = firstLeft ? s0 : s1;
    const Setup& sr = firstLeft ? s1 : s0;
    const double xLeft = firstLeft ? a.x : d.x, xRight = firstLeft ? d.x : a.x;
    for (const Setup* s : {&sl, &sr}) {
        if (!s->affine || s->pu.dy != 0.0 || s->pv.dx != 0.0 || !FinitePlane(s->pu) ||
            !FinitePlane(s->pv)) {
            return false;
        }
    }
    if (sl.rowStart != sr.rowStart || sl.rowEnd != sr.rowEnd) {
        return false; // cannot happen with the same corners; kept as a guard
    }
    const double pc = p.pixelCentre;
    const int32_t iA = int32_t(std::max(std::ceil(xLeft - pc), double(p.clip.x)));
    const int32_t iC = int32_t(std::min(std::ceil(xRight - pc), double(p.clip.Right())));
    if (iA >= iC) {
        return true; // no row has a pixel inside the clip
    }
    const Texture& t = p.tex;
    const double tw = t.width, th = t.height;
    // Columns: the texel coordinate along u of each triangle's first pixel
    // for every place the split can fall. The y term is zero, so any row's
    // centre gives the same sums.
    const double yc0 = sl.rowStart + pc;
    auto tuOf = [&](const Setup& s, int32_t i) {
        return (s.pu.dx * (i + pc) + s.pu.dy * yc0 + s.pu.c) * tw - 0.5;
    };
    const double tuL = tuOf(sl, iA);
    const int64_t fuL = Fixed16(tuL);
    bool alignedUL = false;
    const int32_t iuL = NearestTexel(tuL, alignedUL);
    // Spans sample by the whole texels (nearest) or the 1/256 texels
    // (bilinear) of Fixed16(t) + bias. The merged span's coordinate at column
    // i is x(i) = fuL + bias + du (i - iA); where the split falls on column s
    // the second triangle's is x(i) + delta(s) for i >= s, which samples the
    // same wherever the remainder of x(i) by the unit plus delta stays within
    // one unit. Walking the columns from the right keeps the lowest and
    // highest remainder from s onwards.
    const int shift = p.smooth ? 8 : 16;
    const int64_t unit = int64_t(1) << shift;
    const int64_t bias = p.smooth ? 128 : 32768;
    bool affineSame = sl.du == sr.du && sl.dv == sr.dv;
    int64_t lowest = unit, highest = -1;
    bool anyAlignedUR = false, allAlignedUR = true, copyContiguous = true;
    for (int32_t i = iC - 1; i >= iA; --i) {
        const int64_t along = sl.du * (i - iA);
        const int64_t remainder = (fuL + bias + along) & (unit - 1);
        lowest = std::min(lowest, remainder);
        highest = std::max(highest, remainder);
        const double tu = tuOf(sr, i);
        const int64_t delta = Fixed16(tu) - fuL - along;
        affineSame = affineSame && lowest + delta >= 0 && highest + delta < unit;
        if (sr.oneToOne) {
            // NearestTexel without the conversion to an integer.
            const double r = RoundHalfAway(std::clamp(tu, -1e9, 1e9));
            const bool aligned = std::fabs(tu - r) < 1.0 / 512;
            anyAlignedUR = anyAlignedUR || aligned;
            allAlignedUR = allAlignedUR && aligned;
            copyContiguous = copyContiguous && r == double(iuL) + double(i - iA);
        }
        if (!affineSame && (!sr.oneToOne || (!allAlignedUR && anyAlignedUR))) {
            break; // neither form can be shared
        }
    }
    const bool copyColumnsL = sl.oneToOne && alignedUL;
    const bool copyColumnsR = sr.oneToOne && allAlignedUR && copyContiguous;
    const bool noCopyR = !sr.oneToOne || !anyAlignedUR;
    const bool copyInsideU = iuL >= t.minX && int64_t(iuL) + (iC - iA) - 1 <= int64_t(t.maxX);
    if (!affineSame && !(copyColumnsL && copyColumnsR && copyInsideU)) {
        // No row can be one span: draw the triangles with what is set up.
        if (p.quadRows) {
            p.quadRows->byTriangles += sl.rowEnd - sl.rowStart;
        }
        DrawTriangle(p, s0);
        DrawTriangle(p, s1);
        return true;
    }
    const bool samePv = sl.pv.dx == sr.pv.dx && sl.pv.dy == sr.pv.dy && sl.pv.c == sr.pv.c;
    const double xl0 = iA + pc;
#ifdef TOVO_RASTER_SSE2
    // Unit steps at a fraction of a texel: the span AffineSpan would pick,
    // called directly with the columns worked out once.
    const int64_t su0 = (fuL + 128) >> 8;
    const bool unitRows =
        p.smooth && !p.portable && sl.du == 65536 && sl.dv == 0 && (su0 & 255) != 0;
    const bool unitOver = p.op.white && p.op.mode == BlendNormal && p.op.targetOpaque;
    const bool unitAdd = p.op.mode == BlendAdditive && p.op.sourceHasAlpha;
    const __m128i tint = TintLanes(p.op);
#endif

    for (int32_t j = sl.rowStart; j < sl.rowEnd; ++j) {
        const double yc = j + pc;
        uint32_t* dst = p.target + size_t(j) * size_t(p.stride);
#ifdef TOVO_RASTER_SSE2
        // The target two rows on (and the next one from the first row):
        // short rows far apart in a large target miss the cache, which the
        // hardware prefetcher does not foresee, and one row ahead is too
        // short a time for the memory to answer.
        if (iC - iA <= 256) {
            for (int32_t ahead = j == sl.rowStart ? 1 : 2; ahead <= 2 && j + ahead < sl.rowEnd;
                 ++ahead) {
                uint32_t* row = dst + size_t(ahead) * size_t(p.stride);
                const char* next = reinterpret_cast<const char*>(row + iA);
                const char* end = reinterpret_cast<const char*>(row + iC);
                for (; next < end; next += 64) {
                    _mm_prefetch(next, _MM_HINT_T0);
                }
                _mm_prefetch(end - 1, _MM_HINT_T0);
            }
        }
#endif
        const double tvL = (sl.pv.dx * xl0 + sl.pv.dy * yc + sl.pv.c) * th - 0.5;
        const double tvR = samePv ? tvL : (sr.pv.dx * xl0 + sr.pv.dy * yc + sr.pv.c) * th - 0.5;
        bool copyLAny = false, copyRAny = false;
        if (copyColumnsL || !noCopyR) {
            bool alignedVL = false, alignedVR = false;
            const int32_t ivL = NearestTexel(tvL, alignedVL);
            const int32_t ivR = samePv ? ivL : NearestTexel(tvR, alignedVR);
            if (samePv) {
                alignedVR = alignedVL;
            }
            // A triangle copies its row where the row is on the texel grid
            // and inside the sampling limits: the left one wherever the split
            // falls (all) or for some split (any); the right one likewise.
            const bool insideVL = ivL >= t.minY && ivL <= t.maxY;
            const bool insideVR = ivR >= t.minY && ivR <= t.maxY;
            copyLAny = copyColumnsL && alignedVL && insideVL && iuL >= t.minX && iuL <= t.maxX;
            copyRAny = !noCopyR && alignedVR && insideVR;
            const bool copyLAll = copyLAny && copyInsideU;
            const bool copyRAll = copyColumnsR && alignedVR && insideVR && copyInsideU;
            if (copyLAll && copyRAll && ivL == ivR) {
                CopyRow(p, dst, iA, iC, iuL, ivL);
                if (p.quadRows) {
                    ++p.quadRows->oneSpan;
                }
                continue;
            }
        }
        if (!copyLAny && !copyRAny && affineSame &&
            (samePv || (Fixed16(tvL) + bias) >> shift == (Fixed16(tvR) + bias) >> shift)) {
            if (p.smooth) {
#ifdef TOVO_RASTER_SSE2
                if (unitRows && (unitOver || unitAdd)) {
                    const int64_t sv = (Fixed16(tvL) + 128) >> 8;
                    (unitOver ? SmoothUnitStepRowSse2<VectorOp::Over>
                     : p.op.white
                         ? SmoothUnitStepRowSse2<VectorOp::Add>
                         : SmoothUnitStepRowSse2<VectorOp::AddTint>)(t, dst, iA, iC, su0 >> 8,
                                                                     uint32_t(su0 & 255), sv >> 8,
                                                                     uint32_t(sv & 255), tint);
                } else
#endif
                    AffineSpan<true>(p, dst, nullptr, iA, iC, 0.0f, 0.0f, tuL, tvL, sl.du, sl.dv);
            } else {
                AffineSpan<false>(p, dst, nullptr, iA, iC, 0.0f, 0.0f, tuL, tvL, sl.du, sl.dv);
            }
            if (p.quadRows) {
                ++p.quadRows->oneSpan;
            }
            continue;
        }
        if (p.quadRows) {
            ++p.quadRows->byTriangles;
        }
        for (const Setup* s : {&s0, &s1}) {
            int32_t i0, i1;
            if (RowSpan(p, *s, j, i0, i1)) {
                DrawRow(p, *s, j, i0, i1);
            }
        }
    }
    return true;
}

} // namespace

void FillTriangle(const Params& p, const Vertex& a, const Vertex& b, const Vertex& c) {
    Setup s;
    if (SetUp(p, a, b, c, s)) {
        DrawTriangle(p, s);
    }
}

void FillStripQuad(const Params& p, const Vertex& a, const Vertex& b, const Vertex& c,
                   const Vertex& d) {
    if (FillAxisQuad(p, a, b, c, d)) {
        return;
    }
    FillTriangle(p, a, b, c);
    FillTriangle(p, b, c, d);
}

} // namespace Tovo::Raster
