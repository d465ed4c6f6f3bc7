#pragma once

#include <map>
#include <string>
#include <vector>

namespace Tovo {

class Dialog;
class Widget;
class WidgetManager;

// What the registry needs from the application. TovoAppBase implements it
// (its virtuals of the same names override these).
class DialogHost {
public:
    virtual ~DialogHost() = default;
    // A new dialog (the game may return its own kinds); the caller owns it.
    virtual Dialog* MakeDialog(int id, bool isModal, const std::string& header,
                               const std::string& lines, const std::string& footer,
                               int buttonMode) = 0;
    virtual void OnModalOpened() = 0;
    virtual void OnModalClosed() = 0;
    // Deletes w once the code that may still be running on it has returned.
    virtual void DeleteWidgetLater(Widget* w) = 0;
};

// The application's dialogs by id: owns every registered dialog, attaches it
// to the manager and pushes modal ones on the manager's modal stack.
class DialogRegistry {
public:
    DialogRegistry(WidgetManager& manager, DialogHost& host);
    ~DialogRegistry();
    DialogRegistry(const DialogRegistry&) = delete;
    DialogRegistry& operator=(const DialogRegistry&) = delete;

    // Closes any dialog under id, then makes and registers a new one.
    Dialog* ShowDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                       const std::string& footer, int buttonMode);
    Dialog* FindDialog(int id) const;
    void RegisterDialog(Dialog* d);
    // Takes ownership of d, replacing (and destroying) a dialog under the
    // same id. A dialog without width is centred at half the screen width.
    void RegisterDialog(int id, Dialog* d);
    bool CloseDialog(Dialog* d);
    bool CloseDialog(int id);
    // Unregisters the dialog; detaches it when detach or destroy, and hands
    // it to deferred deletion when destroy (otherwise the caller owns it).
    bool RemoveDialog(int id, bool detach, bool destroy);
    int DialogCount() const;
    // Dialogs in the order of registration.
    const std::vector<Dialog*>& Dialogs() const { return order_; }
    // Application shutdown: detaches and deletes every dialog at once.
    void DestroyAll();

private:
    WidgetManager& manager_;
    DialogHost& host_;
    std::map<int, Dialog*> byId_;
    std::vector<Dialog*> order_;
};

} // namespace Tovo
