// Hostile positions, rectangles, transforms and vertices must never make a
// software or screen blit read or write outside its images.

#include "graphics/Graphics.h"
#include "graphics/SoftwareDisplay.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Reads fixed-size values in host byte order; once too few bytes remain it returns zero and marks
// the input used up, so every later read returns zero too.
struct Reader {
    const uint8_t* p;
    size_t n;
    template <typename T> T Get() {
        T v{};
        if (n >= sizeof(T)) {
            std::memcpy(&v, p, sizeof(T));
            p += sizeof(T);
            n -= sizeof(T);
        } else {
            n = 0;
        }
        return v;
    }
    // Four signed 16-bit values allow negative and oversized rectangles; for example values -5, 3,
    // 0, 200 give a zero-width rectangle left of the image.
    Tovo::Rect GetRect() {
        int16_t x = Get<int16_t>(), y = Get<int16_t>(), w = Get<int16_t>(), h = Get<int16_t>();
        return Tovo::Rect(x, y, w, h);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Tovo;
    // One 48×32 software display, created on the first run and kept for the process, provides the
    // screen image target.
    static SoftwareDisplay* display = [] {
        auto* d = new SoftwareDisplay();
        d->Init(48, 32, true, nullptr);
        return d;
    }();
    Reader r{data, size};
    // A 7×5 source whose 35 pixels come straight from the input, so alpha analysis and the
    // optional palette see arbitrary colours.
    MemoryImage source(7, 5);
    uint32_t* px = source.Pixels();
    for (int i = 0; i < 35; ++i) {
        px[i] = r.Get<uint32_t>();
    }
    source.MarkPixelsChanged();
    source.AnalyseAlpha();
    if (r.Get<uint8_t>() & 1) {
        source.TryPalette();
    }
    MemoryImage soft(40, 30);
    // The same calls run first against a 40×30 memory image and then against the display's screen,
    // each pass reading its own values from the input.
    for (Image* target :
         {static_cast<Image*>(&soft), static_cast<Image*>(display->GetScreenImage())}) {
        Graphics g(target);
        g.SetCurrentColor(Color(r.Get<uint32_t>()));
        g.SetBlendMode(r.Get<uint8_t>() & 1);
        g.SetTintImages(r.Get<uint8_t>() & 1);
        g.SetQuickStretch(r.Get<uint8_t>() & 1);
        g.SetSmoothTransforms(r.Get<uint8_t>() & 1);
        // Offsets are raw floats that can be infinite or not-a-number, and they shift every blit
        // below.
        g.State().offsetX = r.Get<float>();
        g.State().offsetY = r.Get<float>();
        // The two rectangles a and b are reused by every call below, as positions, regions and
        // frames.
        Rect a = r.GetRect(), b = r.GetRect();
        g.PutImage(&source, a.x, a.y);
        g.PutImageRegion(&source, a.x, a.y, b);
        g.PutImageStretched(&source, a, b);
        g.PutImageStretchedFlipped(&source, a, b, true);
        g.PutImageFlipped(&source, a.x, a.y, b);
        g.PutImageSubpixel(&source, r.Get<float>(), r.Get<float>());
        g.PutImageRotated(&source, r.Get<float>(), r.Get<float>(), r.Get<float>(), r.Get<float>(),
                          r.Get<float>(), &b);
        ImageTransform t;
        t.Scale(r.Get<float>(), r.Get<float>());
        t.Rotate(r.Get<float>());
        g.PutImageTransformed(&source, t, r.Get<float>(), r.Get<float>());
        g.FrameArea(a);
        g.FillArea(b);
        g.PutImageFramed(&source, a, b);
        // Quad blits run inside a perspective camera sized to the display and are closed by End3D.
        g.Begin3D(Matrices3D::PerspectiveCamera(48, 32));
        Quad q;
        for (auto& c : q.corners) {
            c.x = r.Get<float>();
            c.y = r.Get<float>();
        }
        g.PutImageOnQuad(&source, q, 1, 1);
        g.PutImageOnQuadScrolled(&source, q, r.Get<float>(), r.Get<float>());
        g.PutTwoImagesOnQuad(&source, &source, q, r.Get<float>(), r.Get<float>(), r.Get<float>(),
                             r.Get<float>());
        g.End3D();
        // Lines are painted through the target image itself, not through g.
        target->PaintLine(r.Get<float>(), r.Get<float>(), r.Get<float>(), r.Get<float>(),
                          Color(r.Get<uint32_t>()), r.Get<uint8_t>() & 1);
        target->PaintLineSmooth(r.Get<float>(), r.Get<float>(), r.Get<float>(), r.Get<float>(),
                                Color(r.Get<uint32_t>()), BlendNormal);
    }
    return 0;
}
