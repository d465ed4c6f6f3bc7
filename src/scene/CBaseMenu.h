#pragma once

#include "scene/sListener.h"
#include "scene/sObj.h"
#include "widgets/Widget.h"

#include <string>

namespace Tovo {

struct Matrix4;

// Base of every full screen: owns the scene loaded by name, forwards ticks,
// drawing and input to its objects and receives their events.
class CBaseMenu : public Widget, public sListener {
public:
    explicit CBaseMenu(const std::string& sceneName);
    ~CBaseMenu() override;

    // Presses and releases no object took.
    virtual void OnUnhandledPointerDown(int x, int y, int clickCount);
    virtual void OnUnhandledPointerUp(int x, int y, int clickCount);
    virtual void SetAppInactive(bool inactive) { appInactive = inactive; }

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

    sObj* Find(std::string_view objectName) const { return FindObject(scene, objectName); }

    Scene scene;
    bool appInactive = false;
};

// Gives every object of a scene its index and listener and lets it claim its
// parent's hot role, as a screen does when it is added to the widget manager.
void BindSceneObjects(Scene& scene, sListener* listener);

// The three matrices screens draw their objects with: the application's when
// it exists, otherwise identity, an orthographic projection for w x h and
// identity.
void ScreenMatrices(int w, int h, Matrix4& world, Matrix4& projection, Matrix4& view);

// Logical screen size of the application (the widget's own size without one).
void ScreenSize(const Widget& fallback, int& w, int& h);

} // namespace Tovo
