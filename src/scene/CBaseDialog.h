#pragma once

#include "scene/sListener.h"
#include "scene/sObj.h"
#include "widgets/Dialog.h"

#include <string>

namespace Tovo {

// Fades a dialog's objects and its black backdrop in when shown and out after
// the first click, then reports the click's name. Every step, the last one
// included, gives the objects its alpha, so a dialog that has faded in is
// opaque whichever frames were drawn.
struct DialogFader {
    enum Direction : uint8_t { Idle = 0, Out = 1, In = 255 };

    void StartIn();
    void StartOut();
    // One step per dialog update; reports OnFadeOutDone when a fade-out ends.
    void Step(const std::string& clickedName);
    // Gives every object of the scene the fade's alpha.
    void ApplyAlpha();

    Scene* scene = nullptr;
    sListener* owner = nullptr;
    uint8_t direction = Idle;
    int32_t fadeObjects = 0;
    int32_t alpha = 0;
    int32_t backdrop = 0;
    int32_t backdropMax = 0;
};

// Base of every game dialog: a modal, full-screen dialog that owns one scene,
// darkens what lies below it, fades its objects in, and acts on the first
// click only, after fading out.
class CBaseDialog : public Dialog, public sListener {
public:
    CBaseDialog(const std::string& sceneName, int dialogId, Widget* opener);
    ~CBaseDialog() override;

    // Registers the dialog with the application under its id (replacing any
    // dialog registered there), covers the screen and starts the fade-in.
    virtual void Show();
    // Removes and destroys the dialog, then gives the focus back to the
    // opener. The dialog must not be used after this call.
    virtual void Close();

    using Dialog::SetBounds;
    void SetBounds(int nx, int ny, int w, int h) override;
    void OnAttached(WidgetManager* m) override;
    void OnDetached(WidgetManager* m) override;
    void Tick() override;
    void Paint(Graphics& g) override;
    void OnMouseMove(int mx, int my) override;
    void OnMouseDrag(int mx, int my) override;
    void OnMouseDown(int mx, int my, int code) override;
    void OnMouseUp(int mx, int my, int code) override;
    void OnMouseWheel(int delta) override;
    void OnChar(char ch) override;
    void OnKeyDown(int key) override;
    void OnKeyUp(int key) override;

    void OnClick(std::string name) override;
    void OnFadeOutDone(std::string name) override;

    sObj* Find(std::string_view objectName) const { return FindObject(scene, objectName); }

    Scene scene;
    std::string clickedName;
    DialogFader fader;
    int32_t dialogId = 0;
    CBaseDialog* self = nullptr;
    Widget* opener = nullptr;
    int32_t backdropMax = 100;
};

} // namespace Tovo
