/*
 * Turns mouse and key actions into input records for the main window and hands them to the
 * application's input queue. Every record goes through Post, which marks it as logical. Mouse
 * records carry the buttons held so far in wParam, so presses and releases must pass through Press
 * and Release to keep that state right.
 */
#include "autoplay/InputPoster.h"

#include "app/TovoAppBase.h"
#include "platform/WindowMessages.h"

namespace Tovo {

void InputPoster::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    InputRecord record;
    record.window = kMainWindow;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    record.logical = true;
    app_.PostInputRecord(record);
}

void InputPoster::PostMouse(uint32_t message, Point at) {
    Post(message, held_, MakeLParam(at.x, at.y));
}

void InputPoster::MoveTo(Point at) {
    PostMouse(WM_MOUSEMOVE, at);
}

void InputPoster::Press(Point at, Button button) {
    // The bit is set before posting, so the down message already reports its own button as held.
    held_ |= button == Button::Left ? MK_LBUTTON : MK_RBUTTON;
    PostMouse(button == Button::Left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, at);
}

void InputPoster::Release(Point at, Button button) {
    // The bit is cleared before posting, so the up message no longer lists the released button.
    held_ &= ~(button == Button::Left ? MK_LBUTTON : MK_RBUTTON);
    PostMouse(button == Button::Left ? WM_LBUTTONUP : WM_RBUTTONUP, at);
}

void InputPoster::KeyDown(int virtualKey) {
    Post(WM_KEYDOWN, uintptr_t(virtualKey), 1);
}

void InputPoster::Character(char ch) {
    // Going through unsigned char keeps characters above 127 from sign-extending into a huge
    // wParam.
    Post(WM_CHAR, uintptr_t(static_cast<unsigned char>(ch)), 1);
}

void InputPoster::KeyUp(int virtualKey) {
    Post(WM_KEYUP, uintptr_t(virtualKey), intptr_t(0xC0000001));
}

} // namespace Tovo
