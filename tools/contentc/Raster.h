#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace Tovo::Content {

// A problem with a content source, reported with the file and place.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An RGBA picture in a Cairo image surface (premultiplied ARGB32), owned.
class Raster {
public:
    Raster() = default;
    Raster(int width, int height);
    static Raster Load(const std::filesystem::path& png);

    bool Empty() const { return !surface; }
    int Width() const;
    int Height() const;
    cairo_surface_t* Surface() const { return surface.get(); }
    // Alpha 0..255 of a pixel; 0 outside.
    uint8_t AlphaAt(int x, int y) const;
    // Pixels with alpha above `threshold`.
    int64_t CountOpaque(uint8_t threshold) const;

    void Save(const std::filesystem::path& png) const;

    // A copy resampled to width × height (good filtering when shrinking).
    Raster Scaled(int width, int height) const;
    // The smallest copy that keeps every pixel with alpha.
    Raster Trimmed() const;
    // Mixes every pixel's colour towards `rgb` by `amount` (0..1), keeping
    // its light and dark: a tint that keeps the picture readable.
    Raster Recoloured(uint32_t rgb, double amount) const;
    // A copy with a soft shadow under it, grown so that the shadow fits.
    // The picture keeps its place at (left, top) of the result.
    Raster WithShadow(int dx, int dy, int blur, double opacity) const;
    // Mirrored left to right.
    Raster Mirrored() const;
    // An exact copy.
    Raster Copy() const;
    // Turned clockwise by `degrees` about its centre, in a picture just
    // large enough to hold it.
    Raster Rotated(double degrees) const;

private:
    struct SurfaceDeleter {
        void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
    };
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
};

// A Cairo drawing context on a raster, destroyed with this object.
class Painter {
public:
    explicit Painter(Raster& target);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    cairo_t* operator*() const { return cr; }
    operator cairo_t*() const { return cr; }

    // Draws `picture` with its top-left corner at (x, y).
    void Draw(const Raster& picture, double x, double y, double alpha = 1.0);

private:
    cairo_t* cr;
};

// Colour helpers: 0xRRGGBB parts as 0..1.
inline double Red(uint32_t rgb) {
    return ((rgb >> 16) & 255) / 255.0;
}
inline double Green(uint32_t rgb) {
    return ((rgb >> 8) & 255) / 255.0;
}
inline double Blue(uint32_t rgb) {
    return (rgb & 255) / 255.0;
}
void SetColour(cairo_t* cr, uint32_t rgb, double alpha = 1.0);
// "#RRGGBB" to 0xRRGGBB; throws ContentError.
uint32_t ParseColour(const std::string& text);
// Mixes two colours: t = 0 gives a, 1 gives b.
uint32_t Mix(uint32_t a, uint32_t b, double t);

// A small deterministic generator, the same on every platform and standard
// library, so that seeded builds give the same bytes everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 16);
    }
    // Uniform in [low, high].
    int Int(int low, int high) {
        return high <= low ? low : low + int(Next() % uint32_t(high - low + 1));
    }
    double Real(double low, double high) { return low + (high - low) * (Next() / 4294967296.0); }

private:
    uint64_t state;
};

} // namespace Tovo::Content
