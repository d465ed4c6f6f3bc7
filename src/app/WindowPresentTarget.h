#pragma once

#include "graphics/PresentTarget.h"

#include <mutex>
#include <thread>
#include <vector>

namespace Tovo {

class PlatformWindow;

// Presents the display's frames in the main window. The window's renderer
// may only be used on the main thread, so frames presented from another
// thread (the cursor thread) are kept and shown by the next Flush() on the
// main thread.
class WindowPresentTarget : public PresentTarget {
public:
    WindowPresentTarget(PlatformWindow* window, std::thread::id mainThread)
        : window_(window), mainThread_(mainThread) {}

    bool Present(const uint32_t* pixels, int width, int height, int pitchInPixels,
                 const Rect& dirty) override;
    // Shows a frame kept from another thread, if any. Main thread only.
    bool Flush();
    void SetMainThread(std::thread::id id) { mainThread_ = id; }

private:
    bool ShowLocked();

    PlatformWindow* window_;
    std::thread::id mainThread_;
    std::mutex lock_;
    std::vector<uint32_t> frame_;
    int width_ = 0;
    int height_ = 0;
    Rect pending_{};
    bool hasPending_ = false;
    bool lost_ = false;
};

} // namespace Tovo
