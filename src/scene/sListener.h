#pragma once

#include <string>

namespace Tovo {

// Receiver of the events a scene object sends to the screen or dialog that
// owns it. Every event carries the sending object's name.
class sListener {
public:
    virtual ~sListener() = default;

    // A button was clicked.
    virtual void OnClick(std::string name) { (void)name; }
    // A dialog's fade-out finished; the name is the one of the click that
    // started it.
    virtual void OnFadeOutDone(std::string name) { (void)name; }
    // A check box changed.
    virtual void OnCheck(std::string name, bool checked) {
        (void)name;
        (void)checked;
    }
    // A progress bar used as a slider was moved.
    virtual void OnValue(std::string name, float value) {
        (void)name;
        (void)value;
    }
    // A list box row was chosen; `text` is the row's text.
    virtual void OnSelect(std::string name, std::string text) {
        (void)name;
        (void)text;
    }
    // An event from an item inside a slide bar; `index` is the item's index.
    virtual void OnItemEvent(std::string name, int index) {
        (void)name;
        (void)index;
    }
};

} // namespace Tovo
