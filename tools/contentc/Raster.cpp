/*
 * Wraps cairo ARGB32 image surfaces as pictures and provides a Painter that draws onto them. Most
 * transforms make a new Raster and draw the source into it through a Painter, while alpha reads,
 * tinting and shadows work on surface memory directly, flushing before reading and marking the
 * surface dirty after writing so cairo stays in step. Pixels are premultiplied 32-bit words with
 * alpha in the top byte. Colours outside pictures are packed 0xRRGGBB integers, parsed from
 * #RRGGBB text and blended per channel.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tovo::Content {

namespace {

// Rows are `stride` bytes apart, which can exceed 4 × width, so rows are addressed through the
// stride.
uint32_t* Row(cairo_surface_t* s, int y) {
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                       size_t(y) * size_t(cairo_image_surface_get_stride(s)));
}

// One horizontal and one vertical box blur pass over an alpha plane.
void BoxBlur(std::vector<float>& plane, int w, int h, int radius) {
    if (radius <= 0) {
        return;
    }
    std::vector<float> tmp(plane.size());
    const float scale = 1.0f / float(2 * radius + 1);
    for (int y = 0; y < h; ++y) {
        float sum = 0;
        // Primes the window with the 2·radius+1 values centred on x = 0.
        for (int x = -radius; x <= radius; ++x) {
            sum += plane[size_t(y) * w + std::clamp(x, 0, w - 1)];
        }
        for (int x = 0; x < w; ++x) {
            tmp[size_t(y) * w + x] = sum * scale;
            // Slides the window one step: adds the value entering on the right, drops the one
            // leaving on the left.
            sum += plane[size_t(y) * w + std::min(x + radius + 1, w - 1)] -
                   plane[size_t(y) * w + std::max(x - radius, 0)];
        }
    }
    // The vertical pass reads the horizontal result and writes back into `plane`.
    for (int x = 0; x < w; ++x) {
        float sum = 0;
        for (int y = -radius; y <= radius; ++y) {
            sum += tmp[size_t(std::clamp(y, 0, h - 1)) * w + x];
        }
        for (int y = 0; y < h; ++y) {
            plane[size_t(y) * w + x] = sum * scale;
            sum += tmp[size_t(std::min(y + radius + 1, h - 1)) * w + x] -
                   tmp[size_t(std::max(y - radius, 0)) * w + x];
        }
    }
}

} // namespace

Raster::Raster(int width, int height) {
    // Only sizes from 1 to 8192 per side are accepted; others throw before any surface is made.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        throw ContentError("picture size " + std::to_string(width) + " x " +
                           std::to_string(height) + " is out of range");
    }
    surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

Raster Raster::Load(const std::filesystem::path& png) {
    Raster r;
    r.surface.reset(cairo_image_surface_create_from_png(png.c_str()));
    // cairo reports a failed read through the status of the surface it returns, so the status is
    // checked.
    if (cairo_surface_status(r.surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw ContentError(png.string() + ": cannot read the PNG picture (" +
                           cairo_status_to_string(cairo_surface_status(r.surface.get())) + ")");
    }
    // Drawing into a new ARGB32 picture gives an opaque picture full alpha.
    if (cairo_image_surface_get_format(r.surface.get()) != CAIRO_FORMAT_ARGB32) {
        // Opaque and paletted pictures are drawn into a picture with alpha.
        Raster converted(r.Width(), r.Height());
        Painter(converted).Draw(r, 0, 0);
        return converted;
    }
    return r;
}

int Raster::Width() const {
    return surface ? cairo_image_surface_get_width(surface.get()) : 0;
}

int Raster::Height() const {
    return surface ? cairo_image_surface_get_height(surface.get()) : 0;
}

// Outside coordinates and a raster with no surface read as transparent; the flush makes pending
// cairo drawing visible in memory.
uint8_t Raster::AlphaAt(int x, int y) const {
    if (!surface || x < 0 || y < 0 || x >= Width() || y >= Height()) {
        return 0;
    }
    cairo_surface_flush(surface.get());
    return uint8_t(Row(surface.get(), y)[x] >> 24);
}

// Counts pixels whose alpha is strictly above `threshold`; 0 counts every pixel with any coverage.
int64_t Raster::CountOpaque(uint8_t threshold) const {
    int64_t n = 0;
    cairo_surface_flush(surface.get());
    for (int y = 0; y < Height(); ++y) {
        const uint32_t* row = Row(surface.get(), y);
        for (int x = 0; x < Width(); ++x) {
            n += (row[x] >> 24) > threshold;
        }
    }
    return n;
}

void Raster::Save(const std::filesystem::path& png) const {
    std::filesystem::create_directories(png.parent_path());
    if (cairo_surface_write_to_png(surface.get(), png.c_str()) != CAIRO_STATUS_SUCCESS) {
        throw ContentError("cannot write " + png.string());
    }
}

Raster Raster::Scaled(int width, int height) const {
    Raster out(width, height);
    // Shrinking by more than half at once skips pixels; halve in steps.
    Raster step;
    const Raster* source = this;
    // Halves only while both sides exceed twice the target. Example, 1000×800 to 100×100: 500×400,
    // then 250×200, which stops the loop since 200 is not above 200; the final pass scales 250×200
    // to 100×100.
    while (source->Width() > 2 * width && source->Height() > 2 * height) {
        Raster half(std::max(1, source->Width() / 2), std::max(1, source->Height() / 2));
        {
            Painter p(half);
            cairo_scale(p, double(half.Width()) / source->Width(),
                        double(half.Height()) / source->Height());
            cairo_set_source_surface(p, source->Surface(), 0, 0);
            cairo_pattern_set_filter(cairo_get_source(p), CAIRO_FILTER_GOOD);
            cairo_paint(p);
        }
        step = std::move(half);
        source = &step;
    }
    Painter p(out);
    cairo_scale(p, double(width) / source->Width(), double(height) / source->Height());
    cairo_set_source_surface(p, source->Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(p), CAIRO_FILTER_BEST);
    // PAD repeats edge pixels so filtering does not fade the borders against transparency.
    cairo_pattern_set_extend(cairo_get_source(p), CAIRO_EXTEND_PAD);
    cairo_paint(p);
    return out;
}

Raster Raster::Trimmed() const {
    int left = Width(), top = Height(), right = -1, bottom = -1;
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            // Alpha above 8 counts as content, so a faint fringe is cut off.
            if (AlphaAt(x, y) > 8) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        throw ContentError("the picture is fully transparent");
    }
    Raster out(right - left + 1, bottom - top + 1);
    // Drawing at (−left, −top) moves the kept box to the origin.
    Painter(out).Draw(*this, -left, -top);
    return out;
}

Raster Raster::Recoloured(uint32_t rgb, double amount) const {
    Raster out(Width(), Height());
    Painter(out).Draw(*this, 0, 0);
    cairo_surface_flush(out.Surface());
    const double t = std::clamp(amount, 0.0, 1.0);
    for (int y = 0; y < out.Height(); ++y) {
        uint32_t* row = Row(out.Surface(), y);
        for (int x = 0; x < out.Width(); ++x) {
            const uint32_t a = row[x] >> 24;
            // Transparent pixels are skipped, which also avoids dividing by zero alpha.
            if (a == 0) {
                continue;
            }
            // Work on straight colour, keep the light of the pixel.
            const double r = ((row[x] >> 16) & 255) * 255.0 / a;
            const double g = ((row[x] >> 8) & 255) * 255.0 / a;
            const double b = (row[x] & 255) * 255.0 / a;
            // Brightness from weighted red, green and blue.
            const double light = (0.299 * r + 0.587 * g + 0.114 * b) / 255.0;
            auto channel = [&](double c, double target) {
                // Example: opaque grey 128 has light ≈ 0.502; tinted red gives 255 × 0.502 × 1.25
                // ≈ 160, so amount 1 yields (160, 0, 0) and amount 0.5 yields (144, 64, 64); the
                // result is premultiplied again by alpha.
                const double tinted = target * 255.0 * light * 1.25;
                const double v = std::clamp(c + (tinted - c) * t, 0.0, 255.0);
                return uint32_t(std::lround(v * a / 255.0));
            };
            row[x] = a << 24 | channel(r, Red(rgb)) << 16 | channel(g, Green(rgb)) << 8 |
                     channel(b, Blue(rgb));
        }
    }
    cairo_surface_mark_dirty(out.Surface());
    return out;
}

Raster Raster::WithShadow(int dx, int dy, int blur, double opacity) const {
    // Pad twice the blur per side so the blurred edge is not clipped.
    const int pad = std::max(0, blur) * 2;
    const int w = Width() + std::abs(dx) + 2 * pad;
    const int h = Height() + std::abs(dy) + 2 * pad;
    std::vector<float> plane(size_t(w) * h, 0.0f);
    // The shadow sits (dx, dy) from the picture. Example dx = 4, dy = −2, blur = 6: pad 12, shadow
    // at (16, 12), picture at (12, 14).
    const int sx = pad + std::max(dx, 0), sy = pad + std::max(dy, 0);
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            plane[size_t(y + sy) * w + (x + sx)] = AlphaAt(x, y) / 255.0f;
        }
    }
    // Three box passes approximate a smooth, bell-shaped blur.
    for (int pass = 0; pass < 3; ++pass) {
        BoxBlur(plane, w, h, std::max(1, blur / 2));
    }
    Raster out(w, h);
    cairo_surface_flush(out.Surface());
    for (int y = 0; y < h; ++y) {
        uint32_t* row = Row(out.Surface(), y);
        for (int x = 0; x < w; ++x) {
            // Only the alpha byte is set, so the shadow is premultiplied black.
            row[x] = uint32_t(std::lround(std::clamp(plane[size_t(y) * w + x] * opacity, 0.0, 1.0) *
                                          255.0))
                     << 24;
        }
    }
    cairo_surface_mark_dirty(out.Surface());
    Painter(out).Draw(*this, pad + std::max(-dx, 0), pad + std::max(-dy, 0));
    return out;
}

Raster Raster::Mirrored() const {
    Raster out(Width(), Height());
    Painter p(out);
    // Translating by the width and then scaling x by −1 flips the picture left to right within the
    // same box.
    cairo_translate(p, Width(), 0);
    cairo_scale(p, -1, 1);
    p.Draw(*this, 0, 0);
    return out;
}

Raster Raster::Copy() const {
    Raster out(Width(), Height());
    Painter p(out);
    // SOURCE copies pixels as they are, alpha included, instead of blending.
    cairo_set_operator(p, CAIRO_OPERATOR_SOURCE);
    p.Draw(*this, 0, 0);
    return out;
}

Raster Raster::Rotated(double degrees) const {
    const double a = degrees * M_PI / 180, c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    // Output is the bounding box of the turned picture. Example: 100×50 at 30° gives ceil(86.6 +
    // 25) = 112 by ceil(50 + 43.3) = 94.
    const int w = std::max(1, int(std::ceil(Width() * c + Height() * s)));
    const int h = std::max(1, int(std::ceil(Width() * s + Height() * c)));
    Raster out(w, h);
    Painter p(out);
    // Moves the origin to the output's centre, turns about it, then steps back by half the source
    // size so both centres meet; positive degrees turn clockwise on screen.
    cairo_translate(p, w / 2.0, h / 2.0);
    cairo_rotate(p, a);
    cairo_translate(p, -Width() / 2.0, -Height() / 2.0);
    cairo_set_source_surface(p, Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(p), CAIRO_FILTER_BILINEAR);
    cairo_paint(p);
    return out;
}

Painter::Painter(Raster& target) : cr(cairo_create(target.Surface())) {}

Painter::~Painter() {
    cairo_destroy(cr);
}

// The save and restore keep the source set here from leaking to later drawing, while any transform
// the caller set still applies to x and y.
void Painter::Draw(const Raster& picture, double x, double y, double alpha) {
    cairo_save(cr);
    cairo_set_source_surface(cr, picture.Surface(), x, y);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void SetColour(cairo_t* cr, uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, Red(rgb), Green(rgb), Blue(rgb), alpha);
}

uint32_t ParseColour(const std::string& text) {
    // Accepts exactly '#' followed by six hex digits in either case; with that checked, stoul
    // cannot fail.
    if (text.size() != 7 || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
        throw ContentError("colour \"" + text + "\" is not #RRGGBB");
    }
    return uint32_t(std::stoul(text.substr(1), nullptr, 16));
}

// t = 0 gives a, t = 1 gives b; each channel is rounded and clamped. Example: Mix(0x000000,
// 0xffffff, 0.25) gives 63.75 → 64 per channel, 0x404040.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto mix = [t](uint32_t x, uint32_t y) {
        return uint32_t(std::lround(std::clamp(x + (double(y) - double(x)) * t, 0.0, 255.0)));
    };
    return mix((a >> 16) & 255, (b >> 16) & 255) << 16 | mix((a >> 8) & 255, (b >> 8) & 255) << 8 |
           mix(a & 255, b & 255);
}

} // namespace Tovo::Content
