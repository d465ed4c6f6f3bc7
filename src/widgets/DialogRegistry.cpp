/*
 * Keeps the application's dialogs by id in a map and in a list in registration order. Registering
 * attaches a dialog to the manager; a modal one is also pushed on the modal stack and reported to
 * the host. Removing undoes those steps. Closing hands the dialog to the host's deferred deletion,
 * while DestroyAll deletes at once.
 */
#include "widgets/DialogRegistry.h"

#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Tovo {

DialogRegistry::DialogRegistry(WidgetManager& manager, DialogHost& host)
    : manager_(manager), host_(host) {}

DialogRegistry::~DialogRegistry() {
    DestroyAll();
}

Dialog* DialogRegistry::ShowDialog(int id, bool isModal, const std::string& header,
                                   const std::string& lines, const std::string& footer,
                                   int buttonMode) {
    // Frees the id first, so the new dialog replaces any earlier one.
    CloseDialog(id);
    Dialog* dialog = host_.MakeDialog(id, isModal, header, lines, footer, buttonMode);
    RegisterDialog(id, dialog);
    return dialog;
}

Dialog* DialogRegistry::FindDialog(int id) const {
    auto it = byId_.find(id);
    return it != byId_.end() ? it->second : nullptr;
}

void DialogRegistry::RegisterDialog(Dialog* d) {
    if (d != nullptr) {
        RegisterDialog(d->id, d);
    }
}

void DialogRegistry::RegisterDialog(int id, Dialog* d) {
    if (d == nullptr) {
        return;
    }
    // Registering a dialog that is already registered would close (and so
    // destroy) it, or own it twice.
    if (std::find(order_.begin(), order_.end(), d) != order_.end()) {
        return;
    }
    // An older dialog under this id is closed before the new one takes its place.
    CloseDialog(id);
    if (d->width == 0) {
        int w = manager_.width / 2;
        // Example: a manager of 800 × 600 gives width 400, x 200, y 120, and a height from
        // PreferredHeight(400).
        d->SetBounds((manager_.width - w) / 2, manager_.height / 5, w, d->PreferredHeight(w));
    }
    byId_[id] = d;
    order_.push_back(d);
    manager_.Attach(d);
    if (d->IsModal()) {
        manager_.PushModal(d);
        host_.OnModalOpened();
    }
}

bool DialogRegistry::CloseDialog(Dialog* d) {
    return d != nullptr && CloseDialog(d->id);
}

bool DialogRegistry::CloseDialog(int id) {
    return RemoveDialog(id, true, true);
}

bool DialogRegistry::RemoveDialog(int id, bool detach, bool destroy) {
    auto it = byId_.find(id);
    if (it == byId_.end()) {
        return false;
    }
    Dialog* dialog = it->second;
    if (dialog->result == -1) {
        dialog->result = 0;
    }
    // The dialog leaves both lookups before it is detached, so FindDialog and DialogCount no
    // longer see it.
    byId_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), dialog), order_.end());
    // With neither flag the dialog stays attached and the caller owns it; a modal one still leaves
    // the modal stack.
    if (detach || destroy) {
        manager_.Detach(dialog);
    }
    if (dialog->IsModal()) {
        host_.OnModalClosed();
        manager_.PopModal(dialog);
    }
    if (destroy) {
        // The deletion is deferred because code may still be running on the dialog, such as its
        // own button handler.
        host_.DeleteWidgetLater(dialog);
    }
    return true;
}

int DialogRegistry::DialogCount() const {
    return int(order_.size());
}

void DialogRegistry::DestroyAll() {
    std::vector<Dialog*> dialogs;
    // Swapping the list out first leaves the registry empty while the dialogs are torn down.
    dialogs.swap(order_);
    byId_.clear();
    // Newest first, so that each modal dialog is on top of the stack when it
    // is popped.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        Dialog* dialog = *it;
        manager_.Detach(dialog);
        if (dialog->IsModal()) {
            manager_.PopModal(dialog);
        }
        delete dialog;
    }
}

} // namespace Tovo
