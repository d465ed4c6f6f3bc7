#pragma once

#include "graphics/MemoryImage.h"
#include "graphics/PresentTarget.h"
#include "graphics/ScreenImage.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tovo {

// Result codes of display initialisation.
enum DisplayResult : int {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7,
};
const char* DisplayResultName(int result);

// The software display back end: owns the screen image every frame is drawn
// into, composes the software cursor over it and hands finished frames to a
// PresentTarget (the window; none when headless).
class SoftwareDisplay : public NativeDisplay {
public:
    SoftwareDisplay();
    ~SoftwareDisplay() override;

    // (Re)creates the screen image for a width x height logical screen. The
    // target may be null (headless); it must outlive the display or be
    // replaced with SetPresentTarget.
    int Init(int width, int height, bool windowed, PresentTarget* target);
    void SetPresentTarget(PresentTarget* target);
    bool IsInitialised() const { return screen != nullptr; }
    bool IsWindowed() const { return windowed; }
    int Width() const { return width; }
    int Height() const { return height; }

    ScreenImage* GetScreenImage() { return screen.get(); }
    // The screen runs the 3D operations; always true for this back end.
    bool Is3D() const { return true; }
    bool IsScreenImage(const Image* image) const { return image && image == screen.get(); }

    // Shows the given area (the whole screen when null) plus everything drawn
    // since the last present, with the cursor on top. Takes the lock. False
    // when the target lost its surfaces.
    bool Present(const Rect* area = nullptr);
    int RefreshIntervalMs() const { return refreshIntervalMs; }
    void SetRefreshIntervalMs(int ms) { refreshIntervalMs = ms > 0 ? ms : 16; }

    // Serialises presents with the cursor thread and shared-image clean-up.
    // Present, DrawCursorAt and SetCursorImage take it themselves.
    std::mutex& Lock() { return lock; }

    Point LastCursorPosition() const { return cursorPos; }
    // Records the position for the next present.
    void SetCursorPosition(const Point& p);
    // Moves the software cursor and presents its old and new areas at once.
    bool DrawCursorAt(const Point& p);
    // The cursor image (not owned; null hides the cursor) and its hot spot.
    // Returns whether anything changed.
    bool SetCursorImage(MemoryImage* image, int hotX = 0, int hotY = 0);
    void SetCursorVisible(bool visible);

    // Writes the screen image (without the cursor) as an 8-bit RGB PNG.
    bool SaveScreenshotPng(const std::string& path, std::string* error = nullptr);

private:
    Rect CursorRect(const Point& p) const;
    // Copies `area` of the screen into the frame and draws the cursor over it.
    void ComposeLocked(const Rect& area);
    bool PresentLocked(const Rect& area);

    std::unique_ptr<ScreenImage> screen;
    std::vector<uint32_t> frame;
    PresentTarget* target = nullptr;
    int width = 0;
    int height = 0;
    bool windowed = true;
    int refreshIntervalMs = 16;
    std::mutex lock;
    MemoryImage* cursorImage = nullptr;
    int32_t cursorImageVersion = -1;
    int cursorHotX = 0;
    int cursorHotY = 0;
    bool cursorVisible = true;
    Point cursorPos{-10000, -10000};
    Rect cursorDrawn; // area the cursor occupied in the last presented frame
};

} // namespace Tovo
