#pragma once

#include "graphics/Types.h"

#include <cstdint>

namespace Tovo {

class TovoAppBase;

// Puts input records into the main window's input queue as a mouse and a
// keyboard produce them, so that they take the same way through dispatch,
// the widget manager and the screens as a player's input (and a demo
// recording records them like it).
class InputPoster {
public:
    enum class Button { Left, Right };

    explicit InputPoster(TovoAppBase& app) : app_(app) {}

    // Positions are logical screen coordinates (the game's screen), the same
    // in a window of any size and headless.
    void MoveTo(Point at);
    void Press(Point at, Button button);
    void Release(Point at, Button button);
    // One key stroke as a keyboard produces it: key down, the character (when
    // not 0), key up.
    void KeyDown(int virtualKey);
    void Character(char ch);
    void KeyUp(int virtualKey);

private:
    void Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void PostMouse(uint32_t message, Point at);

    TovoAppBase& app_;
    // Buttons held, as the MK_* bits mouse messages carry.
    uintptr_t held_ = 0;
};

} // namespace Tovo
