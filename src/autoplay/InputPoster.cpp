#include "autoplay/InputPoster.h"

#include "app/TovoAppBase.h"
#include "platform/WindowMessages.h"
#include "widgets/WidgetManager.h"

namespace Tovo {

namespace {

// Rounds a / b up for positive b.
int64_t DivideUp(int64_t a, int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

} // namespace

Point InputPoster::ToWindow(Point logical) const {
    const WidgetManager* manager = app_.widgetManager;
    if (manager == nullptr) {
        return logical;
    }
    const Rect& shown = manager->presentationRect;
    const Rect& screen = manager->logicalRect;
    if (shown.width <= 0 || shown.height <= 0 || screen.width <= 0 || screen.height <= 0) {
        return logical;
    }
    // The inverse of the widget manager's mapping, rounded up so that its
    // truncating division lands on the same logical pixel.
    const int x =
        int(shown.x + DivideUp(int64_t(logical.x - screen.x) * shown.width, screen.width));
    const int y =
        int(shown.y + DivideUp(int64_t(logical.y - screen.y) * shown.height, screen.height));
    return Point(x, y);
}

void InputPoster::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    app_.WindowProc(kMainWindow, message, wParam, lParam);
}

void InputPoster::PostMouse(uint32_t message, Point at) {
    const Point window = ToWindow(at);
    Post(message, held_, MakeLParam(window.x, window.y));
}

void InputPoster::MoveTo(Point at) {
    PostMouse(WM_MOUSEMOVE, at);
}

void InputPoster::Press(Point at, Button button) {
    held_ |= button == Button::Left ? MK_LBUTTON : MK_RBUTTON;
    PostMouse(button == Button::Left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, at);
}

void InputPoster::Release(Point at, Button button) {
    held_ &= ~(button == Button::Left ? MK_LBUTTON : MK_RBUTTON);
    PostMouse(button == Button::Left ? WM_LBUTTONUP : WM_RBUTTONUP, at);
}

void InputPoster::KeyDown(int virtualKey) {
    Post(WM_KEYDOWN, uintptr_t(virtualKey), 1);
}

void InputPoster::Character(char ch) {
    Post(WM_CHAR, uintptr_t(static_cast<unsigned char>(ch)), 1);
}

void InputPoster::KeyUp(int virtualKey) {
    Post(WM_KEYUP, uintptr_t(virtualKey), intptr_t(0xC0000001));
}

} // namespace Tovo
