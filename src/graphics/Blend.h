#pragma once

// Integer pixel arithmetic shared by the software blits and the 3D path.
// Internal to the graphics library.

#include "graphics/Types.h"

#include <cstdint>

namespace Tovo::Blend {

// x / 255 truncated, exact for every 32-bit x.
inline uint32_t Div255(uint32_t x) {
    return uint32_t((uint64_t(x) * 0x80808081u) >> 39);
}

// Reciprocals for n / d with 1 <= d <= 255 and n <= 65535, exact truncation.
struct ReciprocalTable {
    uint64_t r[256];
    constexpr ReciprocalTable() : r() {
        r[0] = 0;
        for (int d = 1; d < 256; ++d) {
            r[d] = (uint64_t(1) << 32) / uint64_t(d) + 1;
        }
    }
};
inline constexpr ReciprocalTable kReciprocal{};
inline uint32_t DivSmall(uint32_t n, uint32_t d) {
    return uint32_t((n * kReciprocal.r[d]) >> 32);
}

inline uint32_t A(uint32_t p) {
    return p >> 24;
}
inline uint32_t R(uint32_t p) {
    return (p >> 16) & 0xFF;
}
inline uint32_t G(uint32_t p) {
    return (p >> 8) & 0xFF;
}
inline uint32_t B(uint32_t p) {
    return p & 0xFF;
}
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Opaque target, source alpha sa in 1..254:
// out = ((d (256 - sa)) >> 8) + ((s sa) >> 8) per channel, alpha 255.
inline uint32_t OverOpaque(uint32_t d, uint32_t s, uint32_t sa) {
    uint32_t ia = 256 - sa;
    uint32_t rb = (((d & 0xFF00FF) * ia) >> 8) & 0xFF00FF;
    uint32_t g = (((d & 0x00FF00) * ia) >> 8) & 0x00FF00;
    rb += (((s & 0xFF00FF) * sa) >> 8) & 0xFF00FF;
    g += (((s & 0x00FF00) * sa) >> 8) & 0x00FF00;
    return 0xFF000000u | rb | g;
}

// Target with alpha: A = da + ((255 - da) sa) / 255, w = (sa 255) / A,
// out = ((d (256 - w)) >> 8) + ((s w) >> 8), alpha A. Colour bits of s are
// taken as they are (callers pre-modulate).
inline uint32_t OverAlpha(uint32_t d, uint32_t s, uint32_t sa) {
    uint32_t da = d >> 24;
    uint32_t a = da + Div255((255 - da) * sa);
    if (a == 0) {
        return d;
    }
    uint32_t w = DivSmall(sa * 255, a);
    uint32_t iw = 256 - w;
    uint32_t rb = (((d & 0xFF00FF) * iw) >> 8) & 0xFF00FF;
    uint32_t g = (((d & 0x00FF00) * iw) >> 8) & 0x00FF00;
    rb += (((s & 0xFF00FF) * w) >> 8) & 0xFF00FF;
    g += (((s & 0x00FF00) * w) >> 8) & 0x00FF00;
    return (a << 24) | rb | g;
}

// Saturating add of the colour bits, keeping the target's alpha.
inline uint32_t AddSat(uint32_t d, uint32_t r, uint32_t g, uint32_t b) {
    return (d & 0xFF000000u) | (uint32_t(kClampTable[R(d) + r]) << 16) |
           (uint32_t(kClampTable[G(d) + g]) << 8) | kClampTable[B(d) + b];
}

// How a source pixel is put onto a target: the PaintImage rules for one
// pixel, for a given modulation colour and mode.
struct PixelOp {
    int mode = BlendNormal;
    bool white = true;
    bool targetOpaque = true;
    bool sourceHasAlpha = true; // additive: scale colour by source alpha
    uint32_t ma = 255, mr = 255, mg = 255, mb = 255;
    uint32_t kr = 255, kg = 255, kb = 255; // additive tint factors (ma m) / 255

    PixelOp() = default;
    PixelOp(const Color& c, int blendMode, bool opaqueTarget, bool srcHasAlpha)
        : mode(blendMode), white(c.IsWhite()), targetOpaque(opaqueTarget),
          sourceHasAlpha(srcHasAlpha) {
        ma = uint32_t(c.alpha) & 0xFF;
        mr = uint32_t(c.red) & 0xFF;
        mg = uint32_t(c.green) & 0xFF;
        mb = uint32_t(c.blue) & 0xFF;
        kr = Div255(ma * mr);
        kg = Div255(ma * mg);
        kb = Div255(ma * mb);
    }

    inline uint32_t Apply(uint32_t d, uint32_t s) const {
        uint32_t sa = s >> 24;
        if (mode == BlendAdditive) {
            // The tint scales the source channel first, then its alpha does.
            uint32_t r = R(s), g = G(s), b = B(s);
            if (!white) {
                r = (r * kr) >> 8;
                g = (g * kg) >> 8;
                b = (b * kb) >> 8;
            }
            if (sourceHasAlpha) {
                r = (r * sa) >> 8;
                g = (g * sa) >> 8;
                b = (b * sa) >> 8;
            }
            return AddSat(d, r, g, b);
        }
        if (white) {
            if (sa == 0) {
                return d;
            }
            if (targetOpaque) {
                return sa == 255 ? s : OverOpaque(d, s, sa);
            }
            return OverAlpha(d, s, sa);
        }
        uint32_t a = Div255(ma * sa);
        if (a == 0) {
            return d;
        }
        uint32_t t = Pack(0, (R(s) * mr) >> 8, (G(s) * mg) >> 8, (B(s) * mb) >> 8);
        return OverAlpha(d, t, a);
    }
};

} // namespace Tovo::Blend
