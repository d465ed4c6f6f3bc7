/*
 * Runs the software display. Init creates the screen image that drawing goes into, plus a separate
 * frame buffer of the same size filled with opaque black. Present copies the requested area from
 * the screen into the frame, draws the cursor there and passes the frame to the present target.
 * Each present also recomposes the cursor's previous and current rectangles, so moving the cursor
 * restores the pixels it covered. The public methods that read or change display state take the
 * mutex, and the Locked helpers expect it to be held already. Screenshots read the screen image
 * rather than the frame, so they never show the cursor.
 */
#include "graphics/SoftwareDisplay.h"

#include "graphics/Blend.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace Tovo {

const char* DisplayResultName(int result) {
    switch (result) {
    case RESULT_OK:
        return "RESULT_OK";
    case RESULT_FAIL:
        return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL:
        return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL:
        return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL:
        return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL:
        return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH:
        return "RESULT_INVALID_COLORDEPTH";
    default:
        return "RESULT_UNKNOWN";
    }
}

SoftwareDisplay::SoftwareDisplay() {
    SetArgb32Layout();
}

SoftwareDisplay::~SoftwareDisplay() = default;

int SoftwareDisplay::Init(int w, int h, bool isWindowed, PresentTarget* presentTarget) {
    // Logical screens beyond 16384 pixels a side are not a display.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        return RESULT_SURFACE_FAIL;
    }
    std::lock_guard<std::mutex> guard(lock);
    // The screen and frame are rebuilt only on first use or a size change; re-initialising at the
    // same size keeps what was drawn.
    if (!screen || w != width || h != height) {
        screen = std::make_unique<ScreenImage>(this, w, h);
        frame.assign(size_t(w) * size_t(h), 0xFF000000u);
    }
    width = w;
    height = h;
    windowed = isWindowed;
    target = presentTarget;
    // Forgets the cursor's last area, so the next present does not recompose it.
    cursorDrawn = Rect();
    return RESULT_OK;
}

void SoftwareDisplay::SetPresentTarget(PresentTarget* presentTarget) {
    std::lock_guard<std::mutex> guard(lock);
    target = presentTarget;
}

// Example: position (100,50), hot spot (4,4) and a 16x16 image give Rect(96,46,16,16), clipped to
// the screen; the rectangle is empty when there is no image or the cursor is hidden.
Rect SoftwareDisplay::CursorRect(const Point& p) const {
    if (!cursorImage || !cursorVisible) {
        return Rect();
    }
    return Rect(p.x - cursorHotX, p.y - cursorHotY, cursorImage->width, cursorImage->height)
        .Intersection(Rect(0, 0, width, height));
}

void SoftwareDisplay::ComposeLocked(const Rect& area) {
    Rect a = area.Intersection(Rect(0, 0, width, height));
    if (a.IsEmpty()) {
        return;
    }
    const uint32_t* src = screen->Pixels();
    for (int32_t y = a.y; y < a.Bottom(); ++y) {
        // Screen and frame share the same row stride of width pixels, so each row is one memcpy of
        // 4 bytes per pixel.
        size_t off = size_t(y) * size_t(width) + size_t(a.x);
        std::memcpy(frame.data() + off, src + off, size_t(a.width) * 4);
    }
    Rect c = CursorRect(cursorPos).Intersection(a);
    if (c.IsEmpty()) {
        return;
    }
    const int ox = cursorPos.x - cursorHotX, oy = cursorPos.y - cursorHotY;
    for (int32_t y = c.y; y < c.Bottom(); ++y) {
        uint32_t* row = frame.data() + size_t(y) * size_t(width);
        for (int32_t x = c.x; x < c.Right(); ++x) {
            // Screen coordinates are mapped back to the cursor image by subtracting the image's
            // top-left corner.
            uint32_t s = cursorImage->PixelAt(x - ox, y - oy);
            uint32_t sa = s >> 24;
            // Alpha 255 replaces the pixel, alpha 0 leaves it, and any other alpha blends over the
            // opaque frame pixel.
            if (sa == 255) {
                row[x] = s;
            } else if (sa != 0) {
                row[x] = Blend::OverOpaque(row[x], s, sa);
            }
        }
    }
}

bool SoftwareDisplay::PresentLocked(const Rect& area) {
    Rect now = CursorRect(cursorPos);
    // The area is widened by the rectangle the cursor covered last time and the one it covers now,
    // so stale cursor pixels are replaced from the screen.
    Rect a = area.Union(cursorDrawn).Union(now).Intersection(Rect(0, 0, width, height));
    ComposeLocked(a);
    cursorDrawn = now;
    // Headless, or with nothing to show, the frame is still composed and the call reports success.
    if (!target || a.IsEmpty()) {
        return true;
    }
    return target->Present(frame.data(), width, height, width, a);
}

bool SoftwareDisplay::Present(const Rect* area) {
    std::lock_guard<std::mutex> guard(lock);
    if (!screen) {
        return false;
    }
    Rect full(0, 0, width, height);
    return PresentLocked(area ? area->Intersection(full) : full);
}

void SoftwareDisplay::SetCursorPosition(const Point& p) {
    std::lock_guard<std::mutex> guard(lock);
    cursorPos = p;
}

bool SoftwareDisplay::DrawCursorAt(const Point& p) {
    std::lock_guard<std::mutex> guard(lock);
    cursorPos = p;
    if (!screen) {
        return false;
    }
    return PresentLocked(Rect());
}

bool SoftwareDisplay::SetCursorImage(MemoryImage* image, int hotX, int hotY) {
    std::lock_guard<std::mutex> guard(lock);
    // Keying on pixelsChangedCount means an edit to the same image counts as a change; a null
    // image uses -1.
    int32_t version = image ? image->pixelsChangedCount : -1;
    bool changed = image != cursorImage || version != cursorImageVersion || hotX != cursorHotX ||
                   hotY != cursorHotY;
    cursorImage = image;
    cursorImageVersion = version;
    cursorHotX = hotX;
    cursorHotY = hotY;
    return changed;
}

void SoftwareDisplay::SetCursorVisible(bool visible) {
    std::lock_guard<std::mutex> guard(lock);
    cursorVisible = visible;
}

bool SoftwareDisplay::SaveScreenshotPng(const std::string& path, std::string* error) {
    auto fail = [error](const std::string& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    if (!screen) {
        return fail("the display is not initialised");
    }
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    {
        std::lock_guard<std::mutex> guard(lock);
        const uint32_t* p = screen->Pixels();
        // Takes bits 16-23, 8-15 and 0-7 of each pixel in that order and drops the top byte, e.g.
        // 0xFF336699 becomes 0x33, 0x66, 0x99.
        for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
            rgb[i * 3] = uint8_t(p[i] >> 16);
            rgb[i * 3 + 1] = uint8_t(p[i] >> 8);
            rgb[i * 3 + 2] = uint8_t(p[i]);
        }
    }
    // Writing to a temporary file and renaming it leaves any existing file at path untouched when
    // writing fails.
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        return fail("cannot open " + path + " for writing");
    }
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(width);
    img.height = png_uint_32(height);
    img.format = PNG_FORMAT_RGB;
    bool ok = png_image_write_to_stdio(&img, f, 0, rgb.data(), width * 3, nullptr) != 0;
    // The library's message is copied before png_image_free.
    std::string message = ok ? std::string() : std::string(img.message);
    png_image_free(&img);
    // fclose is checked as well because buffered data can fail to write at close.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return fail("cannot write " + path + (message.empty() ? "" : ": " + message));
    }
    return true;
}

} // namespace Tovo
