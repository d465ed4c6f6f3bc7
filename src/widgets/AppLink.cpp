/*
 * Forwards cursor, loop-step and dialog-close requests to the global application, doing nothing
 * while none exists.
 */
#include "widgets/AppLink.h"

#include "app/TovoAppBase.h"

namespace Tovo::AppLink {

void SelectCursor(int number) {
    if (gAppBase != nullptr) {
        gAppBase->SelectCursor(number);
    }
}

bool AdvanceStep() {
    if (gAppBase == nullptr) {
        return false;
    }
    // The step's update flag is dropped; only its continue-or-stop answer is passed on.
    bool updated = false;
    return gAppBase->AdvanceStep(&updated);
}

void CloseDialog(int id) {
    if (gAppBase != nullptr) {
        gAppBase->CloseDialog(id);
    }
}

DialogListener* Listener() {
    return gAppBase;
}

} // namespace Tovo::AppLink
