#pragma once

namespace Tovo {

// Receives the events of a ButtonWidget. Every operation does nothing by
// default except the two-argument press, which forwards to the one-argument
// form so that listeners not interested in click counts override only that.
class ButtonListener {
public:
    virtual ~ButtonListener() = default;

    virtual void OnButtonPressed(int id, int clickCount) {
        (void)clickCount;
        OnButtonPressed(id);
    }
    virtual void OnButtonPressed(int id) { (void)id; }
    // The button was clicked: released while the pointer was still over it.
    virtual void OnButtonReleased(int id) { (void)id; }
    // Once per update while the button is held with the pointer over it.
    virtual void OnButtonHeld(int id) { (void)id; }
    virtual void OnButtonEnter(int id) { (void)id; }
    virtual void OnButtonLeave(int id) { (void)id; }
    virtual void OnButtonPointerMove(int id, int x, int y) {
        (void)id;
        (void)x;
        (void)y;
    }
};

} // namespace Tovo
