#pragma once

namespace Tovo {

// Receives the button events of framework dialogs (implemented by the
// application, which maps them to its own button ids).
class DialogListener {
public:
    virtual ~DialogListener() = default;

    virtual void OnDialogButtonPressed(int dialogId, int buttonId) {
        (void)dialogId;
        (void)buttonId;
    }
    virtual void OnDialogButtonReleased(int dialogId, int buttonId) {
        (void)dialogId;
        (void)buttonId;
    }
};

} // namespace Tovo
