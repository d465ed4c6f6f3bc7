/*
 * Keeps its own copy of the display's last frame and shows it in the window only on the main
 * thread. Present copies just the rows of the dirty rectangle that differ from the kept copy and
 * grows a pending rectangle around them. A call from another thread stops there, and the next
 * Flush on the main thread shows the pending area. Every member is read and written under lock_,
 * and lost_ records whether the last show failed.
 */
#include "app/WindowPresentTarget.h"

#include "platform/PlatformWindow.h"

#include <algorithm>
#include <cstring>

namespace Tovo {

namespace {

// A rectangle with zero or negative width or height counts as empty, so the union is the other
// one; for example {0,0,10,10} and {5,5,10,10} give {0,0,15,15}.
Rect Union(const Rect& a, const Rect& b) {
    if (a.width <= 0 || a.height <= 0)
        return b;
    if (b.width <= 0 || b.height <= 0)
        return a;
    const int x0 = std::min(a.x, b.x);
    const int y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width);
    const int y1 = std::max(a.y + a.height, b.y + b.height);
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

} // namespace

bool WindowPresentTarget::Present(const uint32_t* pixels, int width, int height, int pitchInPixels,
                                  const Rect& dirty) {
    // Input that cannot be read is ignored and reported as success.
    if (!pixels || width <= 0 || height <= 0 || pitchInPixels < width)
        return true;
    std::lock_guard<std::mutex> guard(lock_);
    // A new size resets the kept frame to black and marks all of it pending, so the next show
    // draws the whole window.
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        frame_.assign(static_cast<size_t>(width) * height, 0);
        pending_ = Rect{0, 0, width, height};
        hasPending_ = true;
    }
    // The dirty rectangle is clipped to the frame; with width 100, a dirty x of -5 and width 20
    // gives columns 0 to 15.
    const int x0 = std::clamp(dirty.x, 0, width);
    const int y0 = std::clamp(dirty.y, 0, height);
    const int x1 = std::clamp(dirty.x + dirty.width, x0, width);
    const int y1 = std::clamp(dirty.y + dirty.height, y0, height);
    // Only rows that really changed are uploaded: the loop presents the whole
    // screen once a second even when nothing was drawn.
    int changedTop = y1;
    // Starting with top at y1 and bottom at y0 means that, when no row differs, bottom stays at or
    // below top and nothing is added to the pending rectangle.
    int changedBottom = y0;
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * sizeof(uint32_t);
    for (int y = y0; y < y1; ++y) {
        uint32_t* dst = &frame_[static_cast<size_t>(y) * width + x0];
        const uint32_t* src = pixels + static_cast<size_t>(y) * pitchInPixels + x0;
        if (std::memcmp(dst, src, rowBytes) == 0)
            continue;
        std::memcpy(dst, src, rowBytes);
        changedTop = std::min(changedTop, y);
        changedBottom = y + 1;
    }
    if (changedBottom > changedTop) {
        // The pending area only grows until a show succeeds, so several presents from the cursor
        // thread before one Flush are all shown.
        pending_ = Union(pending_, Rect{x0, changedTop, x1 - x0, changedBottom - changedTop});
        hasPending_ = true;
    }
    // Another thread only learns whether the last show on the main thread worked.
    if (std::this_thread::get_id() != mainThread_)
        return !lost_;
    return ShowLocked();
}

bool WindowPresentTarget::Flush() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!hasPending_)
        return true;
    return ShowLocked();
}

// Callers hold lock_. When the show fails, the whole frame becomes pending and hasPending_ stays
// set, so the next Flush redraws everything.
bool WindowPresentTarget::ShowLocked() {
    if (!window_)
        return true;
    const bool ok = window_->Present(frame_.data(), width_, height_, width_, pending_.x, pending_.y,
                                     pending_.width, pending_.height);
    if (ok) {
        hasPending_ = false;
        pending_ = Rect{};
        lost_ = false;
    } else {
        // The renderer was recreated: everything must be shown again.
        pending_ = Rect{0, 0, width_, height_};
        lost_ = true;
    }
    return ok;
}

} // namespace Tovo
