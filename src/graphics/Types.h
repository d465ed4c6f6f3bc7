#pragma once

#include <algorithm>
#include <cstdint>

namespace Tovo {

struct Point {
    int32_t x = 0;
    int32_t y = 0;

    constexpr Point() = default;
    constexpr Point(int32_t px, int32_t py) : x(px), y(py) {}
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    constexpr Rect() = default;
    constexpr Rect(int32_t rx, int32_t ry, int32_t rw, int32_t rh)
        : x(rx), y(ry), width(rw), height(rh) {}

    constexpr int32_t Right() const { return x + width; }
    constexpr int32_t Bottom() const { return y + height; }
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
    constexpr bool Contains(int32_t px, int32_t py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
    // True when `inner` lies wholly inside this rectangle (edges may touch).
    constexpr bool Encloses(const Rect& inner) const {
        return inner.x >= x && inner.y >= y && inner.Right() <= Right() &&
               inner.Bottom() <= Bottom();
    }

    // Overlap of two rectangles; (0, 0, 0, 0) when they do not overlap. A
    // width or height of 0 is a valid, empty result.
    constexpr Rect Intersection(const Rect& o) const {
        int32_t left = std::max(x, o.x);
        int32_t top = std::max(y, o.y);
        int32_t right = std::min(Right(), o.Right());
        int32_t bottom = std::min(Bottom(), o.Bottom());
        if (right - left < 0 || bottom - top < 0) {
            return Rect();
        }
        return Rect(left, top, right - left, bottom - top);
    }
    // Smallest rectangle holding both; an empty operand is ignored.
    constexpr Rect Union(const Rect& o) const {
        if (o.IsEmpty()) {
            return *this;
        }
        if (IsEmpty()) {
            return o;
        }
        int32_t left = std::min(x, o.x);
        int32_t top = std::min(y, o.y);
        return Rect(left, top, std::max(Right(), o.Right()) - left,
                    std::max(Bottom(), o.Bottom()) - top);
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

struct Insets {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr Insets() = default;
    constexpr Insets(int32_t l, int32_t t, int32_t r, int32_t b)
        : left(l), top(t), right(r), bottom(b) {}
    friend constexpr bool operator==(const Insets&, const Insets&) = default;
};

// Four channels 0-255; default opaque black. Packed form is 0xAARRGGBB; a
// packed value whose alpha byte is 0 reads as opaque, so 24-bit colour
// constants mean opaque colours.
struct Color {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t alpha = 255;

    constexpr Color() = default;
    constexpr Color(int32_t r, int32_t g, int32_t b) : red(r), green(g), blue(b), alpha(255) {}
    constexpr Color(int32_t r, int32_t g, int32_t b, int32_t a)
        : red(r), green(g), blue(b), alpha(a) {}
    constexpr explicit Color(uint32_t packed)
        : red(int32_t((packed >> 16) & 0xFF)), green(int32_t((packed >> 8) & 0xFF)),
          blue(int32_t(packed & 0xFF)),
          alpha((packed >> 24) == 0 ? 255 : int32_t((packed >> 24) & 0xFF)) {}

    constexpr uint32_t ToPacked() const {
        return (uint32_t(alpha & 0xFF) << 24) | (uint32_t(red & 0xFF) << 16) |
               (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
    }
    constexpr bool IsWhite() const {
        return red == 255 && green == 255 && blue == 255 && alpha == 255;
    }
    friend constexpr bool operator==(const Color&, const Color&) = default;

    static const Color White;
    static const Color Black;
};

inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};

// Draw modes.
enum : int32_t {
    BlendNormal = 0,   // alpha blending
    BlendAdditive = 1, // colour added, saturating
};

// One horizontal run of pixels: row y, from x, width pixels.
struct Span {
    int32_t y = 0;
    int32_t x = 0;
    int32_t width = 0;
};

// Saturating table for additive blending: t[i] = min(i, 255) for 0 <= i < 512.
struct ClampTable {
    uint8_t t[512];
    constexpr ClampTable() : t() {
        for (int i = 0; i < 512; ++i) {
            t[i] = uint8_t(i < 256 ? i : 255);
        }
    }
    constexpr uint8_t operator[](int i) const { return t[i]; }
};
inline constexpr ClampTable kClampTable{};

} // namespace Tovo
