// Translation of SDL events into window messages, on SDL's display-less
// video driver.
#include "platform/PlatformWindow.h"
#include "platform/VirtualKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Tovo {
namespace {

// One message as PumpEvents hands it to the callback. Comparing field by field lets a whole
// sequence be checked with one EXPECT_EQ.
struct Message {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Message&) const = default;
};

class PlatformWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dummy driver lets SDL create a window with no display; it must be set before Create.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        PlatformWindow::Options options;
        options.title = "test";
        options.width = 320;
        options.height = 240;
        std::string error;
        window = PlatformWindow::Create(options, &error);
        ASSERT_TRUE(window) << error;
        Pump(); // drop the events of the window's creation
    }
    std::vector<Message> Pump() {
        std::vector<Message> out;
        // Every message must name kMainWindow; the handle is checked here rather than kept.
        window->PumpEvents([&](WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
            EXPECT_EQ(w, kMainWindow);
            out.push_back({m, wp, lp});
        });
        return out;
    }
    void Key(bool down, SDL_Keycode key, uint16_t mod) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        e.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window->NativeHandle()));
        SDL_PushEvent(&e);
    }
    void Text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // strncpy stops one byte short of the field, so the zeroed event keeps its terminating
        // zero even for long text.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }
    void Button(bool down, uint8_t button, uint8_t clicks, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    std::unique_ptr<PlatformWindow> window;
};

TEST_F(PlatformWindowTest, KeysBecomeVirtualKeyMessagesWithTheirCharacters) {
    Key(true, SDLK_a, KMOD_NONE);
    Key(false, SDLK_a, KMOD_NONE);
    Key(true, SDLK_RETURN, KMOD_LALT); // Alt+Enter
    Key(true, SDLK_BACKSPACE, KMOD_NONE);
    Key(true, SDLK_RETURN, KMOD_LCTRL);
    Key(true, SDLK_AUDIOPLAY, KMOD_NONE); // no classic code: dropped
    // A letter gives only key-down and key-up with its capital as the code. Alt+Enter becomes
    // WM_SYSKEYDOWN plus WM_SYSCHAR '\r', and Backspace adds WM_CHAR 8. Ctrl+Enter gives a
    // key-down with no character.
    const std::vector<Message> expected = {
        {WM_KEYDOWN, 'A', 0},       {WM_KEYUP, 'A', 0},       {WM_SYSKEYDOWN, VK_RETURN, 0},
        {WM_SYSCHAR, '\r', 0},      {WM_KEYDOWN, VK_BACK, 0}, {WM_CHAR, 8, 0},
        {WM_KEYDOWN, VK_RETURN, 0},
    };
    EXPECT_EQ(Pump(), expected);
}

TEST_F(PlatformWindowTest, TextBecomesCodePageCharacters) {
    Text("a\xD0\x96\xE2\x82\xAC\xE6\x97\xA5"); // a, Ж, €, and a character cp1251 lacks
    const std::vector<Message> expected = {
        {WM_CHAR, 'a', 0}, {WM_CHAR, 0xC6, 0}, {WM_CHAR, 0x88, 0}};
    EXPECT_EQ(Pump(), expected);
}

TEST_F(PlatformWindowTest, ClicksDoubleClicksAndWheel) {
    Button(true, SDL_BUTTON_LEFT, 1, 10, 20);
    Button(false, SDL_BUTTON_LEFT, 1, 10, 20);
    // A down event with clicks = 2 becomes WM_LBUTTONDBLCLK instead of another WM_LBUTTONDOWN.
    Button(true, SDL_BUTTON_LEFT, 2, 10, 20);
    Button(true, SDL_BUTTON_RIGHT, 1, -5, 7);
    Button(true, SDL_BUTTON_MIDDLE, 2, 1, 1);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    SDL_PushEvent(&wheel);
    const std::vector<Message> messages = Pump();
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0], (Message{WM_LBUTTONDOWN, 0, MakeLParam(10, 20)}));
    EXPECT_EQ(messages[1], (Message{WM_LBUTTONUP, 0, MakeLParam(10, 20)}));
    EXPECT_EQ(messages[2], (Message{WM_LBUTTONDBLCLK, 0, MakeLParam(10, 20)}));
    EXPECT_EQ(messages[3].message, WM_RBUTTONDOWN);
    // Coordinates are packed into lParam as signed 16-bit words, so x = -5 reads back negative.
    EXPECT_EQ(LowWordSigned(messages[3].lParam), -5);
    EXPECT_EQ(messages[4].message, WM_MBUTTONDBLCLK);
    EXPECT_EQ(messages[5].message, WM_MOUSEWHEEL);
    // The wheel amount sits in the high word of wParam at 120 per step, so y = -2 gives -240.
    EXPECT_EQ(HighWordSigned(static_cast<intptr_t>(messages[5].wParam)), -240);
}

TEST_F(PlatformWindowTest, QuitBecomesClose) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(Pump(), (std::vector<Message>{{WM_CLOSE, 0, 0}}));
}

// The logical size is scaled to fit the 320x240 window, keeping its aspect, and centred. 160x240
// stays full height, leaving (320-160)/2 = 80 on each side. 640x240 halves to 320x120, leaving
// (240-120)/2 = 60 above.
TEST_F(PlatformWindowTest, TheLogicalScreenIsLetterboxedIntoTheWindow) {
    int x, y, w, h;
    window->PresentationRect(320, 240, &x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 320, 240}));
    window->PresentationRect(160, 240, &x, &y, &w, &h); // taller: bars left and right
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{80, 0, 160, 240}));
    window->PresentationRect(640, 240, &x, &y, &w, &h); // wider: bars above and below
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 60, 320, 120}));
}

} // namespace
} // namespace Tovo
