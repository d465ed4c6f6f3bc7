// Presenting into the window surface (the path taken when the only GL is a
// software one), on SDL's display-less video driver: dirty rectangles reach
// the window, the rest of it keeps what it showed, a smaller logical screen
// is letterboxed.
#include "platform/PlatformWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace Tovo {
namespace {

class WindowSurfacePresentTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        SDL_setenv("TOVO_PRESENT", "surface", 1);
        PlatformWindow::Options options;
        options.title = "test";
        options.width = 64;
        options.height = 48;
        std::string error;
        window = PlatformWindow::Create(options, &error);
        ASSERT_TRUE(window) << error;
        window->PumpEvents([](WindowHandle, uint32_t, uintptr_t, intptr_t) {});
    }
    void TearDown() override { SDL_setenv("TOVO_PRESENT", "", 1); }
    // The pixel the window shows at (x, y), without its unused alpha byte.
    uint32_t Shown(int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(static_cast<SDL_Window*>(window->NativeHandle()));
        EXPECT_NE(s, nullptr);
        const auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
        uint8_t r, g, b;
        SDL_GetRGB(p, s->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    std::unique_ptr<PlatformWindow> window;
};

std::vector<uint32_t> Frame(int w, int h, uint32_t seed) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | ((uint32_t(i) * 2654435761u + seed) >> 8);
    return px;
}

TEST_F(WindowSurfacePresentTest, DirtyRectanglesReachTheWindowAndNothingElse) {
    std::vector<uint32_t> frame = Frame(64, 48, 0);
    ASSERT_TRUE(window->Present(frame.data(), 64, 48, 64, 0, 0, 64, 48));
    EXPECT_EQ(Shown(0, 0), frame[0] & 0xFFFFFF);
    EXPECT_EQ(Shown(63, 47), frame[47 * 64 + 63] & 0xFFFFFF);

    const std::vector<uint32_t> first = frame;
    frame = Frame(64, 48, 12345);
    // Only (10, 5, 20, 8) is dirty: the window shows the new pixels there
    // and keeps the first frame elsewhere.
    ASSERT_TRUE(window->Present(frame.data(), 64, 48, 64, 10, 5, 20, 8));
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool dirty = x >= 10 && x < 30 && y >= 5 && y < 13;
            const uint32_t want = (dirty ? frame : first)[size_t(y) * 64 + x] & 0xFFFFFF;
            ASSERT_EQ(Shown(x, y), want) << x << "," << y;
        }
    }
}

TEST_F(WindowSurfacePresentTest, ANarrowerScreenIsLetterboxedWithBlackBars) {
    // A 32 x 48 screen in the 64 x 48 window: bars of 16 on either side.
    std::vector<uint32_t> frame(32 * 48, 0xFFFFFFFFu);
    ASSERT_TRUE(window->Present(frame.data(), 32, 48, 32, 0, 0, 32, 48));
    EXPECT_EQ(Shown(0, 20), 0u);
    EXPECT_EQ(Shown(15, 20), 0u);
    EXPECT_EQ(Shown(16, 20), 0xFFFFFFu);
    EXPECT_EQ(Shown(47, 20), 0xFFFFFFu);
    EXPECT_EQ(Shown(48, 20), 0u);
}

} // namespace
} // namespace Tovo
