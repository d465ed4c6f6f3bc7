/*
 * Wraps one SDL window for the game: it creates the window, chooses how frames reach the screen,
 * turns SDL events into window-system style messages and manages cursors and mouse capture. Create
 * runs the once-per-process video start-up, builds the window, attaches to SDL's X11 connection
 * when there is one, sets up presentation and makes the cursor set. WaitForEvents records in
 * Impl::quiet that nothing arrived, which lets the next PumpEvents skip a pump. PumpEvents and the
 * mode calls set needsRedraw and surfacesLost, which Present reads to decide between a partial
 * update, a full redraw or rebuilding the renderer.
 */
#include "platform/PlatformWindow.h"

#include "platform/Cp1251.h"
#include "platform/VirtualKeys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace Tovo {

namespace {

// The two built-in cursors as 32 x 32 pictures: 'X' black, 'o' white, '.'
// transparent. Turned into monochrome AND/XOR planes when the window is made.
constexpr const char* kHandCursor[] = {
    "..........XX....................", ".........XooX...................",
    ".........XooX...................", ".........XooX...................",
    ".........XooX...................", ".........XooXXX.................",
    ".........XooXooXXX..............", ".........XooXooXooXX............",
    "......XX.XooXooXooXoX...........", "......XoXXooooooooXooX..........",
    "......XooXoooooooooooX..........", ".......XoXoooooooooooX..........",
    ".......XooooooooooooX...........", "........XoooooooooooX...........",
    "........XoooooooooooX...........", ".........XooooooooooX...........",
    ".........XoooooooooX............", "..........XooooooooX............",
    "..........XooooooooX............", "..........XXXXXXXXXX............",
};
// Nineteen rows, against twenty for the hand. BuildPlanes leaves the missing rows transparent and
// ignores characters past the 32nd.
constexpr const char* kDragCursor[] = {
    "................................",  "................................",
    "................................",  "................................",
    "................................",  "................................",
    "..........XX.XX.XX..............",  ".........XooXooXooXX.............",
    ".........XooXooXooXoX............", "........XXooooooooXoX............",
    ".......XooXoooooooooX............", ".......XoooooooooooX.............",
    "........XooooooooooX.............", "........XooooooooooX.............",
    ".........XoooooooooX.............", ".........XooooooooX..............",
    "..........XooooooooX.............", "..........XooooooooX.............",
    "..........XXXXXXXXXX.............",
};

// AND plane: 1 where the screen shows through; XOR plane: 1 for white (or
// inverted where AND is also 1).
void BuildPlanes(const char* const* rows, size_t count, uint8_t* andPlane, uint8_t* xorPlane) {
    // Each plane holds 32 rows of 4 bytes. Everything starts transparent (AND set, XOR clear), so
    // short rows and missing rows stay see-through.
    std::memset(andPlane, 0xFF, 128);
    std::memset(xorPlane, 0, 128);
    for (size_t y = 0; y < count && y < 32; ++y) {
        for (int x = 0; x < 32 && rows[y][x]; ++x) {
            // Example: x = 10, y = 2 gives byte 2 * 4 + 1 = 9 and bit 0x80 >> 2 = 0x20, most
            // significant bit first.
            const int byte = static_cast<int>(y) * 4 + x / 8;
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            // Black only clears AND. White clears AND and also sets XOR; any other character stays
            // transparent.
            if (rows[y][x] == 'X') {
                andPlane[byte] &= static_cast<uint8_t>(~bit);
            } else if (rows[y][x] == 'o') {
                andPlane[byte] &= static_cast<uint8_t>(~bit);
                xorPlane[byte] |= bit;
            }
        }
    }
}

// SDL's monochrome cursors use (data, mask) where mask 0 is transparent or
// inverted and data 1 is black: data = NOT (AND xor XOR), mask = NOT AND.
SDL_Cursor* CursorFromPlanes(const uint8_t* andPlane, const uint8_t* xorPlane, int hotX, int hotY) {
    uint8_t data[128];
    uint8_t mask[128];
    for (int i = 0; i < 128; ++i) {
        // Traced per pixel: 'X' (AND 0, XOR 0) gives data 1 and mask 1, which is black. 'o' (0, 1)
        // gives data 0 and mask 1, which is white. '.' (1, 0) gives data 0 and mask 0, which is
        // transparent.
        data[i] = static_cast<uint8_t>(~(andPlane[i] ^ xorPlane[i]));
        mask[i] = static_cast<uint8_t>(~andPlane[i]);
    }
    return SDL_CreateCursor(data, mask, 32, 32, hotX, hotY);
}

// How frames reach the window: an SDL renderer (a texture scaled by the GPU,
// or by a software GL), or the window surface updated in dirty rectangles,
// which loads no GL driver at all.
enum class PresentPath { Auto, Renderer, Surface };

// TOVO_PRESENT=renderer or surface forces a path; otherwise it is chosen.
PresentPath RequestedPresentPath() {
    // An unset variable, or any other value, gives Auto.
    const char* v = std::getenv("TOVO_PRESENT");
    const std::string_view s = v ? v : "";
    if (s == "renderer")
        return PresentPath::Renderer;
    if (s == "surface")
        return PresentPath::Surface;
    return PresentPath::Auto;
}

// Without a render node no hardware GL driver can run: a GL renderer would be
// a software rasteriser.
bool HasGpuRenderNode() {
    std::error_code ec;
    // A missing or unreadable /dev/dri sets ec and yields no entries, so the answer is false.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        // rfind with position 0 is a prefix test on the device name.
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    }
    return false;
}

// True when the renderer draws on the CPU: SDL's own software renderer or a
// GL whose driver is a software rasteriser.
bool RendererIsSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0)
        return false;
    if (info.flags & SDL_RENDERER_SOFTWARE)
        return true;
    // Only OpenGL renderers are examined further. Any other renderer without the software flag
    // counts as hardware.
    if (!info.name || std::string_view(info.name).rfind("opengl", 0) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    // Fetched through SDL, so the program needs no link to a GL library. When it cannot be found
    // the renderer is taken as hardware.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name)
        return false;
    const std::string_view n(reinterpret_cast<const char*>(name));
    // A substring match on the renderer string against common software rasteriser names.
    for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (n.find(soft) != std::string_view::npos)
            return true;
    }
    return false;
}

// Shared by every window. The result and the error text are fixed by the first call.
std::once_flag gVideoOnce;
bool gVideoOk = false;
std::string gVideoError;

} // namespace

namespace {

// What the window needs of Xlib to wait on SDL's connection to the X server.
struct X11Connection {
    // Handle from SDL_LoadObject, unloaded in the window's destructor.
    void* library = nullptr;
    void* display = nullptr;
    // XEventsQueued, called with mode 0 to count only events Xlib has already read.
    int (*eventsQueued)(void*, int) = nullptr;
    // The connection's socket. -1 means there is no X11 connection, the test used by
    // CanWaitForEvents and WaitForEvents.
    int fd = -1;
};

} // namespace

struct PlatformWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0;
    int textureH = 0;
    // Frames go to the window surface instead of a renderer.
    bool useSurface = false;
    // Set by render reset events or a missing window surface. The next Present rebuilds
    // presentation and drops that frame.
    bool surfacesLost = false;
    // The window shows something other than the last presented frame (new,
    // exposed, resized, mode changed): the next present redraws it even when
    // nothing in the frame changed.
    bool needsRedraw = true;
    // Indexed by cursor number. Slots left null make SelectCursor fall back to slot 0.
    std::array<SDL_Cursor*, 13> cursors{};
    // -1 matches no slot, so the first SelectCursor always sets a cursor.
    int currentCursor = -1;
    bool cursorHidden = false;
    bool capture = false;
    uint32_t windowId = 0;

    // The X11 connection, for waiting on it (none on other systems).
    X11Connection x11;
    // The last wait saw nothing arrive, and nothing was read since.
    bool quiet = false;
    // SDL tick count of the last full pump, used to force one at least every 200 ms.
    uint32_t lastRealPump = 0;
};

namespace {

// Looks up the Xlib functions of the connection SDL opened; SDL loads Xlib
// at run time, so the program does not link it.
void OpenX11Connection(SDL_Window* window, X11Connection& x) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // On any other window system `x` stays with fd -1, so waiting is unavailable and PumpEvents
    // always pumps.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
#if defined(SDL_VIDEO_DRIVER_X11)
    void* library = SDL_LoadObject("libX11.so.6");
    if (!library)
        return;
    auto queued = reinterpret_cast<int (*)(void*, int)>(SDL_LoadFunction(library, "XEventsQueued"));
    auto number = reinterpret_cast<int (*)(void*)>(SDL_LoadFunction(library, "XConnectionNumber"));
    void* display = info.info.x11.display;
    // All three are needed. The library is unloaded again so nothing is left half-filled.
    if (!queued || !number || !display) {
        SDL_UnloadObject(library);
        return;
    }
    x.library = library;
    x.display = display;
    x.eventsQueued = queued;
    // Filled last, so fd >= 0 implies display and eventsQueued are set.
    x.fd = number(display);
#else
    (void)x;
#endif
}

} // namespace

bool PlatformWindow::InitVideo(std::string* error) {
    // The hints are set before the subsystem starts, and the start-up runs once even when several
    // windows or threads ask.
    std::call_once(gVideoOnce, [] {
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        gVideoOk = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!gVideoOk)
            gVideoError = SDL_GetError();
    });
    // Every caller after a failed start-up gets the same saved error text.
    if (!gVideoOk && error)
        *error = gVideoError;
    return gVideoOk;
}

bool PlatformWindow::DesktopWorkArea(int* x, int* y, int* w, int* h) {
    if (!InitVideo(nullptr))
        return false;
    SDL_Rect r;
    // Falls back to the full bounds of display 0 when the usable area cannot be had; fails only
    // when both calls fail.
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 && SDL_GetDisplayBounds(0, &r) != 0)
        return false;
    *x = r.x, *y = r.y, *w = r.w, *h = r.h;
    return true;
}

void PlatformWindow::AllowScreenSaver(bool allow) {
    if (!InitVideo(nullptr))
        return;
    if (allow)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

std::unique_ptr<PlatformWindow> PlatformWindow::Create(const Options& options, std::string* error) {
    if (!InitVideo(error))
        return nullptr;
    std::unique_ptr<PlatformWindow> self(new PlatformWindow());
    self->impl_ = std::make_unique<Impl>();
    Uint32 flags = 0;
    if (options.hidden)
        flags |= SDL_WINDOW_HIDDEN;
    if (options.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // -1 asks for a centred position on either axis independently.
    const int x = options.x == -1 ? SDL_WINDOWPOS_CENTERED : options.x;
    const int y = options.y == -1 ? SDL_WINDOWPOS_CENTERED : options.y;
    self->impl_->window =
        SDL_CreateWindow(options.title.c_str(), x, y, options.width, options.height, flags);
    // Returning here destroys `self`, whose destructor frees whatever was already built.
    if (!self->impl_->window) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    self->impl_->windowId = SDL_GetWindowID(self->impl_->window);
    OpenX11Connection(self->impl_->window, self->impl_->x11);
    // The renderer's texture, or the surface path, takes the window's initial size as the frame
    // size.
    if (!self->CreateRenderer(options.width, options.height)) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    uint8_t andPlane[128];
    uint8_t xorPlane[128];
    // Slot 1 gets the hand and slot 2 the drag cursor. The planes are rebuilt for each, since
    // BuildPlanes resets them.
    BuildPlanes(kHandCursor, std::size(kHandCursor), andPlane, xorPlane);
    self->impl_->cursors[1] = CursorFromPlanes(andPlane, xorPlane, 11, 4);
    BuildPlanes(kDragCursor, std::size(kDragCursor), andPlane, xorPlane);
    self->impl_->cursors[2] = CursorFromPlanes(andPlane, xorPlane, 15, 10);
    // Slots 11 and 12 stay null. SelectCursor hides the pointer for those numbers instead of
    // looking them up.
    const std::pair<int, SDL_SystemCursor> system[] = {
        {0, SDL_SYSTEM_CURSOR_ARROW},   {3, SDL_SYSTEM_CURSOR_IBEAM},
        {4, SDL_SYSTEM_CURSOR_HAND},    {5, SDL_SYSTEM_CURSOR_NO},
        {6, SDL_SYSTEM_CURSOR_SIZEALL}, {7, SDL_SYSTEM_CURSOR_SIZENESW},
        {8, SDL_SYSTEM_CURSOR_SIZENS},  {9, SDL_SYSTEM_CURSOR_SIZENWSE},
        {10, SDL_SYSTEM_CURSOR_WAIT},
    };
    for (const auto& [number, id] : system)
        self->impl_->cursors[number] = SDL_CreateSystemCursor(id);
    // Without this SDL sends no SDL_TEXTINPUT events, and EmitText would never run.
    SDL_StartTextInput();
    return self;
}

PlatformWindow::~PlatformWindow() {
    if (!impl_)
        return;
    // Mouse capture is released and the default cursor restored before the custom cursors are
    // freed, so none of them is still active when freed.
    if (impl_->capture)
        SDL_CaptureMouse(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_SetCursor(SDL_GetDefaultCursor());
    for (SDL_Cursor* c : impl_->cursors) {
        if (c)
            SDL_FreeCursor(c);
    }
    // The texture and renderer depend on the window, so they go first. The Xlib library is
    // unloaded only after the window is gone.
    DestroyRenderer();
    if (impl_->window)
        SDL_DestroyWindow(impl_->window);
    if (impl_->x11.library)
        SDL_UnloadObject(impl_->x11.library);
}

bool PlatformWindow::CreateRenderer(int width, int height) {
    // Resets sizes and useSurface, so a failure below leaves the state that makes Present try
    // again.
    DestroyRenderer();
    const PresentPath requested = RequestedPresentPath();
    // Example: with no variable and no /dev/dri/renderD* entry, the surface path is taken without
    // loading any GL driver.
    bool surface = requested == PresentPath::Surface ||
                   (requested == PresentPath::Auto && !HasGpuRenderNode());
    if (!surface) {
        impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_ACCELERATED);
        if (!impl_->renderer)
            impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
        // Scaling on the CPU costs less straight into the window surface.
        if (requested == PresentPath::Auto &&
            (!impl_->renderer || RendererIsSoftware(impl_->renderer))) {
            // Only in Auto mode. With the renderer path forced, a software renderer is kept.
            DestroyRenderer();
            surface = true;
        }
    }
    if (surface) {
        // Otherwise SDL backs the window surface with a GL texture itself.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        impl_->useSurface = SDL_GetWindowSurface(impl_->window) != nullptr;
        if (!impl_->useSurface)
            return false;
        impl_->textureW = width;
        impl_->textureH = height;
        // A new surface holds nothing yet, so the first Present draws the whole frame.
        impl_->needsRedraw = true;
        return true;
    }
    if (!impl_->renderer)
        return false;
    // The scaling quality hint is applied when the texture is created, so it is set first.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!impl_->texture)
        return false;
    impl_->textureW = width;
    impl_->textureH = height;
    return true;
}

void PlatformWindow::DestroyRenderer() {
    if (impl_->texture)
        SDL_DestroyTexture(impl_->texture);
    if (impl_->renderer)
        SDL_DestroyRenderer(impl_->renderer);
    impl_->texture = nullptr;
    impl_->renderer = nullptr;
    // Zero sizes never equal a real frame size, so the next Present rebuilds presentation.
    impl_->textureW = impl_->textureH = 0;
    impl_->useSurface = false;
}

bool PlatformWindow::SetMode(bool fullScreen, int width, int height, int x, int y) {
    SDL_Window* w = impl_->window;
    // Any mode change may leave stale pixels, so the next Present draws everything.
    impl_->needsRedraw = true;
    if (fullScreen) {
        // Full screen uses the desktop's mode, so the size and position arguments are ignored.
        return SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }
    if (SDL_SetWindowFullscreen(w, 0) != 0)
        return false;
    // A maximised window is restored first so that the new size and position take effect.
    SDL_RestoreWindow(w);
    SDL_SetWindowSize(w, width, height);
    SDL_SetWindowPosition(w, x == -1 ? SDL_WINDOWPOS_CENTERED : x,
                          y == -1 ? SDL_WINDOWPOS_CENTERED : y);
    return true;
}

bool PlatformWindow::IsFullScreen() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void PlatformWindow::EmitKey(const MessageSink& sink, bool down, int sdlKey, uint16_t mod) {
    const int vk = VirtualKeyFromSdl(sdlKey);
    if (vk == 0)
        return;
    // Alt held, or the Alt key itself, turns the messages into their system-key forms.
    const bool alt = (mod & KMOD_ALT) != 0 || vk == VK_MENU;
    const uint32_t message =
        down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // The virtual key goes in the first parameter and the second is always 0. SDL keys with no
    // virtual key were dropped above.
    sink(kMainWindow, message, static_cast<uintptr_t>(vk), 0);
    // Keys that type a control character produce no SDL text event; emit the
    // character the way the classic window system does.
    if (down && (mod & KMOD_CTRL) == 0 &&
        (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)) {
        // Only on key-down and only without Ctrl; the character value is the virtual key code
        // itself.
        sink(kMainWindow, alt ? WM_SYSCHAR : WM_CHAR, static_cast<uintptr_t>(vk), 0);
    }
}

void PlatformWindow::EmitText(const MessageSink& sink, const char* utf8) {
    const bool alt = (SDL_GetModState() & KMOD_ALT) != 0;
    // Characters with no cp1251 form are dropped, and each remaining byte becomes one character
    // message.
    const std::string bytes = Utf8ToCp1251(utf8);
    for (char c : bytes)
        sink(kMainWindow, alt ? WM_SYSCHAR : WM_CHAR, static_cast<uint8_t>(c), 0);
}

bool PlatformWindow::CanWaitForEvents() const {
    return impl_->x11.fd >= 0;
}

bool PlatformWindow::WaitForEvents(uint32_t ms) {
    X11Connection& x = impl_->x11;
    // Without an X11 connection it returns false at once and does not wait, so callers must pace
    // the loop another way.
    if (x.fd < 0)
        return false;
    // No flush here: Xlib's flush also reads the connection (system calls
    // on every update); SDL flushes its own requests, and PumpEvents still
    // runs SDL's full pump at least five times a second.
    if (x.eventsQueued(x.display, 0 /* QueuedAlready */) > 0 ||
        SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        // Events already read by Xlib or queued in SDL are waiting, so there is no blocking and no
        // quiet mark.
        impl_->quiet = false;
        return true;
    }
    pollfd p{x.fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(ms));
    // Only a timeout marks quiet. Readable data or a poll error leaves it false, so the next pump
    // runs in full.
    impl_->quiet = ready == 0;
    return true;
}

void PlatformWindow::PumpEvents(const MessageSink& sink) {
    // After a wait that saw nothing arrive there is nothing to read: skip the
    // round of system calls, unless events are queued already or SDL's timed
    // work is due.
    const uint32_t now = SDL_GetTicks();
    X11Connection& x = impl_->x11;
    // quiet is only set true when an X11 connection exists, so eventsQueued is never null here.
    // The unsigned tick difference stays correct across wrap-around.
    if (impl_->quiet && now - impl_->lastRealPump < 200 &&
        x.eventsQueued(x.display, 0 /* QueuedAlready */) == 0 &&
        !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
        return;
    impl_->quiet = false;
    impl_->lastRealPump = now;
    // One read of the system's queue, then drain what arrived: SDL_PollEvent
    // would ask the system again for every event and once more at the end.
    SDL_PumpEvents();
    SDL_Event e;
    // Drains the queue filled by the single SDL_PumpEvents above without asking the system again.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (e.type) {
        case SDL_QUIT:
            sink(kMainWindow, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT:
            // Window events of other windows are skipped before they can mark this one for a
            // redraw.
            if (e.window.windowID != impl_->windowId)
                break;
            // Every window event of this window, focus changes included, forces the next Present
            // to draw the full frame.
            impl_->needsRedraw = true;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                sink(kMainWindow, WM_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                sink(kMainWindow, WM_ACTIVATEAPP, 1, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                sink(kMainWindow, WM_ACTIVATEAPP, 0, 0);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                sink(kMainWindow, WM_SIZE, SIZE_MINIMIZED, 0);
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                sink(kMainWindow, WM_SIZE, SIZE_MAXIMIZED, 0);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // data1 and data2 carry the new width and height, packed with MakeLParam.
                sink(kMainWindow, WM_SIZE, SIZE_RESTORED,
                     MakeLParam(e.window.data1, e.window.data2));
                break;
            case SDL_WINDOWEVENT_MOVED:
                sink(kMainWindow, WM_MOVE, 0, MakeLParam(e.window.data1, e.window.data2));
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                sink(kMainWindow, WM_PAINT, 0, 0);
                break;
            default:
                break;
            }
            break;
        case SDL_DISPLAYEVENT:
            sink(kMainWindow, WM_DISPLAYCHANGE, 0, 0);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // Textures may be gone, so the next Present rebuilds presentation and drops that
            // frame.
            impl_->surfacesLost = true;
            break;
        case SDL_MOUSEMOTION: {
            uintptr_t keys = 0;
            // SDL's button state becomes the MK_ flags in the message's first parameter.
            if (e.motion.state & SDL_BUTTON_LMASK)
                keys |= MK_LBUTTON;
            if (e.motion.state & SDL_BUTTON_RMASK)
                keys |= MK_RBUTTON;
            if (e.motion.state & SDL_BUTTON_MMASK)
                keys |= MK_MBUTTON;
            sink(kMainWindow, WM_MOUSEMOVE, keys, MakeLParam(e.motion.x, e.motion.y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Only even click counts count as double clicks: clicks 1 and 3 send a normal down and
            // click 2 sends a double click.
            const bool dbl = down && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
            uint32_t message = 0;
            switch (e.button.button) {
            case SDL_BUTTON_LEFT:
                message = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
                break;
            case SDL_BUTTON_RIGHT:
                message = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
                break;
            case SDL_BUTTON_MIDDLE:
                message = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
                break;
            default:
                break;
            }
            if (message)
                sink(kMainWindow, message, 0, MakeLParam(e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            int steps = e.wheel.y;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                steps = -steps;
            if (steps == 0)
                break;
            int mx = 0;
            int my = 0;
            // The pointer position is read at pump time and sent as the second parameter.
            SDL_GetMouseState(&mx, &my);
            // Example: 2 steps give 240. The value is clamped to a signed 16-bit range and packed
            // with MakeLParam as its second value.
            const int delta = std::clamp(steps * 120, -32768, 32767);
            sink(kMainWindow, WM_MOUSEWHEEL, static_cast<uintptr_t>(MakeLParam(0, delta)),
                 MakeLParam(mx, my));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            EmitKey(sink, e.type == SDL_KEYDOWN, e.key.keysym.sym, e.key.keysym.mod);
            break;
        case SDL_TEXTINPUT:
            EmitText(sink, e.text.text);
            break;
        default:
            break;
        }
    }
}

void PlatformWindow::PresentationRect(int logicalW, int logicalH, int* x, int* y, int* w,
                                      int* h) const {
    int ww = 0;
    int wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    // A window or frame size of zero or less gives the logical size at the origin.
    if (ww <= 0 || wh <= 0 || logicalW <= 0 || logicalH <= 0) {
        *x = 0, *y = 0, *w = logicalW, *h = logicalH;
        return;
    }
    // Largest size with the logical aspect ratio that fits the window.
    int dw = ww;
    // Example: a 1000 x 600 window with an 800 x 600 frame gives dh = 750 > 600, so dh = 600 and
    // dw = 800. The frame is then centred at x = 100, y = 0.
    int dh = static_cast<int>(static_cast<int64_t>(ww) * logicalH / logicalW);
    if (dh > wh) {
        dh = wh;
        dw = static_cast<int>(static_cast<int64_t>(wh) * logicalW / logicalH);
    }
    *x = (ww - dw) / 2;
    *y = (wh - dh) / 2;
    *w = std::max(dw, 1);
    *h = std::max(dh, 1);
}

bool PlatformWindow::PresentToSurface(const uint32_t* pixels, int width, int height, int pitch,
                                      int dx, int dy, int dw, int dh) {
    // The surface is replaced when the window changes size.
    SDL_Surface* target = SDL_GetWindowSurface(impl_->window);
    // A missing surface is treated like a lost one, so the next Present rebuilds.
    if (!target) {
        impl_->surfacesLost = true;
        return false;
    }
    // A full redraw ignores the dirty rectangle and repaints the whole window.
    const bool full = impl_->needsRedraw;
    // Nothing changed and no redraw is due, so there is nothing to push.
    if (dw <= 0 || dh <= 0) {
        if (!full)
            return true;
    }
    int px, py, pw, ph;
    PresentationRect(width, height, &px, &py, &pw, &ph);
    // Clamped so the scaled frame never exceeds the current surface.
    pw = std::min(pw, target->w);
    ph = std::min(ph, target->h);
    // Our pixels are 0xAARRGGBB; the usual window format keeps the same
    // layout with the alpha byte unused.
    const bool sameLayout =
        target->format->BytesPerPixel == 4 && target->format->Rmask == 0x00FF0000u &&
        target->format->Gmask == 0x0000FF00u && target->format->Bmask == 0x000000FFu;
    // Wraps the caller's pixels without copying them. pitch is in pixels, so it is multiplied by 4
    // to give bytes. With the same layout the blit becomes a plain copy.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(pixels), width, height, 32, pitch * 4,
        sameLayout ? target->format->format : Uint32(SDL_PIXELFORMAT_ARGB8888));
    if (!source)
        return false;
    // Without blending the unused alpha byte cannot make pixels transparent.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_Rect update{};
    if (full) {
        // Black fill for the bars around a frame whose aspect ratio differs from the window's.
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        dx = 0, dy = 0, dw = width, dh = height;
        update = SDL_Rect{0, 0, target->w, target->h};
    }
    bool ok = true;
    // Unscaled: only the dirty rectangle is copied and pushed to the screen.
    if (pw == width && ph == height) {
        SDL_Rect from{dx, dy, dw, dh};
        SDL_Rect to{px + dx, py + dy, dw, dh};
        ok = SDL_BlitSurface(source, &from, target, &to) == 0;
        if (!full)
            update = SDL_Rect{px + dx, py + dy, dw, dh};
    } else {
        // Scaled: the whole frame, smoothed where the formats allow it.
        SDL_Rect to{px, py, pw, ph};
        // Scaled: the whole frame is stretched, with linear filtering only when both surfaces
        // share one layout.
        ok = (sameLayout ? SDL_SoftStretchLinear(source, nullptr, target, &to)
                         : SDL_BlitScaled(source, nullptr, target, &to)) == 0;
        if (!full)
            update = to;
    }
    SDL_FreeSurface(source);
    if (!ok)
        return false;
    // The redraw flag is cleared only after a successful blit, so a failed frame is redrawn in
    // full next time.
    impl_->needsRedraw = false;
    // Only the changed area is sent to the screen, or the whole window after a full redraw.
    SDL_UpdateWindowSurfaceRects(impl_->window, &update, 1);
    return true;
}

bool PlatformWindow::Present(const uint32_t* pixels, int width, int height, int pitch, int dx,
                             int dy, int dw, int dh) {
    // Rebuilds after a lost surface, after a failed earlier build, or when the frame size differs
    // from the one presentation was built for.
    if (impl_->surfacesLost || (!impl_->renderer && !impl_->useSurface) ||
        width != impl_->textureW || height != impl_->textureH) {
        const bool wasLost = impl_->surfacesLost;
        impl_->surfacesLost = false;
        if (!CreateRenderer(width, height))
            return false;
        // After a loss the frame is reported as not shown even though presentation was rebuilt.
        if (wasLost)
            return false;
        // A fresh texture or surface holds nothing, so the whole frame is sent.
        dx = 0, dy = 0, dw = width, dh = height;
    }
    // Example: width 640 with dx = -5 and dw = 700 gives dx = 0 and dw = 640. A rectangle entirely
    // outside the frame ends with zero size.
    dx = std::clamp(dx, 0, width);
    dy = std::clamp(dy, 0, height);
    dw = std::clamp(dw, 0, width - dx);
    dh = std::clamp(dh, 0, height - dy);
    if (impl_->useSurface)
        return PresentToSurface(pixels, width, height, pitch, dx, dy, dw, dh);
    if (dw > 0 && dh > 0) {
        const SDL_Rect r{dx, dy, dw, dh};
        // The start of the dirty rectangle in the caller's buffer, with pitch counted in pixels.
        SDL_UpdateTexture(impl_->texture, &r, pixels + static_cast<size_t>(dy) * pitch + dx,
                          pitch * 4);
    } else if (!impl_->needsRedraw) {
        // Nothing changed and the window still shows the last frame.
        return true;
    }
    // Past this point the whole window is drawn again, so any pending redraw is satisfied.
    impl_->needsRedraw = false;
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &outW, &outH);
    int winW = 0;
    int winH = 0;
    SDL_GetWindowSize(impl_->window, &winW, &winH);
    int px, py, pw, ph;
    PresentationRect(width, height, &px, &py, &pw, &ph);
    // Window coordinates to renderer pixels (they differ on high-density screens).
    const double sx = winW > 0 ? static_cast<double>(outW) / winW : 1.0;
    // Example: an 800-pixel-wide window with a 1600-pixel renderer output gives sx = 2.
    const double sy = winH > 0 ? static_cast<double>(outH) / winH : 1.0;
    const SDL_Rect dest{static_cast<int>(px * sx), static_cast<int>(py * sy),
                        static_cast<int>(pw * sx), static_cast<int>(ph * sy)};
    // Clearing to black draws the bars around the scaled frame.
    SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
    SDL_RenderClear(impl_->renderer);
    SDL_RenderCopy(impl_->renderer, impl_->texture, nullptr, &dest);
    SDL_RenderPresent(impl_->renderer);
    return true;
}

void PlatformWindow::Show(bool activate) {
    SDL_ShowWindow(impl_->window);
    if (activate)
        SDL_RaiseWindow(impl_->window);
}

void PlatformWindow::Hide() {
    SDL_HideWindow(impl_->window);
}

void PlatformWindow::Raise() {
    SDL_RaiseWindow(impl_->window);
}

void PlatformWindow::Restore() {
    SDL_RestoreWindow(impl_->window);
}

bool PlatformWindow::IsMinimised() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool PlatformWindow::HasInputFocus() const {
    return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void PlatformWindow::GetPosition(int* x, int* y) const {
    SDL_GetWindowPosition(impl_->window, x, y);
}

void PlatformWindow::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(impl_->window, title.c_str());
}

bool PlatformWindow::PointerPosition(int* x, int* y) const {
    SDL_GetMouseState(x, y);
    // The coordinates are always written, but true only while this window has the mouse focus.
    return SDL_GetMouseFocus() == impl_->window;
}

void PlatformWindow::SetCapture(bool on) {
    // Repeated calls with the same value make no SDL call.
    if (on == impl_->capture)
        return;
    impl_->capture = on;
    SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void PlatformWindow::SelectCursor(int number) {
    // Numbers 11 and 12 hide the pointer instead of selecting a cursor.
    if (number == 11 || number == 12) {
        HideCursor();
        return;
    }
    // Out-of-range numbers and empty slots fall back to slot 0.
    if (number < 0 || number >= static_cast<int>(impl_->cursors.size()) || !impl_->cursors[number])
        number = 0;
    if (impl_->cursorHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        impl_->cursorHidden = false;
    }
    // Slot 0 itself may be null if its system cursor could not be made, and then nothing is set.
    // currentCursor skips redundant SDL calls.
    if (number != impl_->currentCursor && impl_->cursors[number]) {
        SDL_SetCursor(impl_->cursors[number]);
        impl_->currentCursor = number;
    }
}

void PlatformWindow::HideCursor() {
    if (!impl_->cursorHidden) {
        SDL_ShowCursor(SDL_DISABLE);
        impl_->cursorHidden = true;
    }
}

int PlatformWindow::RefreshRateHz() const {
    SDL_DisplayMode mode;
    const int index = SDL_GetWindowDisplayIndex(impl_->window);
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void* PlatformWindow::NativeHandle() const {
    // The opaque handle is the SDL_Window pointer, the same kind of value MessageBox takes as its
    // window.
    return impl_->window;
}

} // namespace Tovo
