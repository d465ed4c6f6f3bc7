#pragma once

#include "platform/WindowMessages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Tovo {

// The main window over SDL2: creation in windowed or full-screen-desktop mode,
// translation of SDL events into window messages (platform/WindowMessages.h)
// with classic virtual-key codes and code page 1251 characters, presenting a
// frame of 0xAARRGGBB pixels letterboxed and scaled into the window, cursors
// and mouse capture. Main thread only unless stated otherwise.
class PlatformWindow {
public:
    using MessageSink = std::function<void(WindowHandle, uint32_t, uintptr_t, intptr_t)>;

    struct Options {
        std::string title; // UTF-8
        int width = 640;   // client size in windowed mode
        int height = 480;
        bool fullScreen = false;
        int x = -1; // window position; -1 lets the system place it
        int y = -1;
        bool resizable = true;
        bool hidden = true; // created hidden; Show() makes it visible
    };

    // Starts SDL's video subsystem (once per process). False with a reason
    // when no display is available.
    static bool InitVideo(std::string* error);
    // Usable desktop area (without panels) of the first display.
    static bool DesktopWorkArea(int* x, int* y, int* w, int* h);
    // Lets the system screen saver start while the program runs, or holds it
    // off.
    static void AllowScreenSaver(bool allow);

    static std::unique_ptr<PlatformWindow> Create(const Options& options, std::string* error);
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Switches between windowed (client size w x h at x, y; -1 centres) and
    // full-screen-desktop mode.
    bool SetMode(bool fullScreen, int width, int height, int x, int y);
    bool IsFullScreen() const;

    // Delivers every waiting SDL event as window messages.
    void PumpEvents(const MessageSink& sink);

    // Waits up to `ms` milliseconds for the system to send the window
    // something, returning early when it does. False when the window cannot
    // wait on its connection (not X11): the caller then sleeps. After a wait
    // that ended with nothing sent, PumpEvents skips asking the system again
    // (for up to a fifth of a second, so that SDL's own timed work, such as
    // delayed focus changes, still runs): an idle loop then costs one system
    // call per update instead of several.
    bool WaitForEvents(uint32_t ms);
    // Whether WaitForEvents can wait (the window's connection is known).
    bool CanWaitForEvents() const;

    // Shows `dirty` of a logical frame (width x height, pitch in pixels),
    // letterboxed into the window. False when the rendering surfaces were
    // lost; the next call then recreates them and needs a full frame.
    // Frames go through an SDL renderer, or into the window surface when the
    // only GL is a software one (TOVO_PRESENT=renderer or surface forces
    // either).
    bool Present(const uint32_t* pixels, int width, int height, int pitch, int dx, int dy, int dw,
                 int dh);
    // The letterboxed area of a logical screen inside the window, in window
    // coordinates (the coordinates of mouse messages).
    void PresentationRect(int logicalW, int logicalH, int* x, int* y, int* w, int* h) const;

    void Show(bool activate);
    void Hide();
    void Raise();
    void Restore();
    bool IsMinimised() const;
    bool HasInputFocus() const;
    void GetPosition(int* x, int* y) const;
    void SetTitle(const std::string& title);

    // Pointer position in window coordinates; false when the pointer is not
    // over this window. May be called from any thread.
    bool PointerPosition(int* x, int* y) const;
    void SetCapture(bool on);

    // Cursor numbers: 0 arrow, 1 built-in hand, 2 built-in grabbing hand,
    // 3 I-beam, 4 system hand, 5 "no" sign, 6 four-way arrow, 7 NE-SW arrow,
    // 8 N-S arrow, 9 NW-SE arrow, 10 wait, 11 and 12 no cursor; others arrow.
    void SelectCursor(int number);
    // Hides the system cursor (a software cursor is drawn instead).
    void HideCursor();

    int RefreshRateHz() const;
    void* NativeHandle() const;

private:
    PlatformWindow() = default;
    bool CreateRenderer(int width, int height);
    bool PresentToSurface(const uint32_t* pixels, int width, int height, int pitch, int dx, int dy,
                          int dw, int dh);
    void DestroyRenderer();
    void EmitKey(const MessageSink& sink, bool down, int sdlKey, uint16_t mod);
    void EmitText(const MessageSink& sink, const char* utf8);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Tovo
