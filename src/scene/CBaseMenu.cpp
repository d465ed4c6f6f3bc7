/*
 * Implements the full-screen base class and three helpers that dialogs also use. BindSceneObjects
 * hooks each scene object to its listener when the screen is attached. ScreenMatrices and
 * ScreenSize supply the drawing transform and the screen size, falling back to the widget or an
 * orthographic projection when there is no application. Each Tick updates the objects and, for the
 * focused screen, replays the last mouse position, so hover states follow objects that move under
 * a still pointer. Presses that the first object's hot object does not take fall through to
 * overridable hooks.
 */
#include "scene/CBaseMenu.h"

#include "app/GameApp.h"
#include "app/TovoAppBase.h"
#include "graphics/Geometry.h"
#include "graphics/Graphics.h"
#include "scene/CFade.h"
#include "scene/SceneArchive.h"
#include "widgets/WidgetManager.h"

namespace Tovo {

// Objects are bound in scene order, so a later object's TakeHot runs after an earlier one's.
void BindSceneObjects(Scene& scene, sListener* listener) {
    for (size_t i = 0; i < scene.size(); ++i) {
        sObj& o = *scene[i];
        o.SetIndex(int(i));
        o.SetListener(listener);
        o.TakeHot();
    }
}

void ScreenMatrices(int w, int h, Matrix4& world, Matrix4& projection, Matrix4& view) {
    if (theGame != nullptr) {
        world = theGame->screenMatrices[0];
        projection = theGame->screenMatrices[1];
        view = theGame->screenMatrices[2];
        return;
    }
    world.Identity();
    // A width or height of 0 or less becomes 1, so the projection is never zero-sized; for example
    // 0 x 600 gives 1 x 600.
    projection.Ortho(float(w > 0 ? w : 1), float(h > 0 ? h : 1), 0.0f, 1.0f);
    view.Identity();
}

void ScreenSize(const Widget& fallback, int& w, int& h) {
    if (gAppBase != nullptr) {
        w = gAppBase->width;
        h = gAppBase->height;
    } else {
        w = fallback.width;
        h = fallback.height;
    }
}

CBaseMenu::CBaseMenu(const std::string& sceneName) {
    tracksDrawing = true;
    LoadScene(sceneName, scene);
}

CBaseMenu::~CBaseMenu() {
    FreeScene(scene);
}

// The defaults ignore unhandled presses and releases; screens that need them override these.
void CBaseMenu::OnUnhandledPointerDown(int, int, int) {}
void CBaseMenu::OnUnhandledPointerUp(int, int, int) {}

void CBaseMenu::OnAttached(WidgetManager* m) {
    Widget::OnAttached(m);
    BindSceneObjects(scene, this);
}

void CBaseMenu::OnDetached(WidgetManager* m) {
    Widget::OnDetached(m);
}

void CBaseMenu::Tick() {
    Widget::Tick();
    // Only the focused screen replays the pointer. Others would otherwise act on a pointer that is
    // not over them.
    const bool focusedScreen = manager != nullptr && manager->focusWidget == this;
    for (auto& object : scene) {
        object->Update(int(tickCount));
        if (focusedScreen) {
            object->OnPointerMove(manager->lastMouseX, manager->lastMouseY);
        }
    }
    // During a fade a screen redraws on every step. At rest it redraws on
    // every second step, but only when that would change the screen: a
    // screen where nothing moves is not drawn again (and the loop then
    // presents once a second and otherwise sleeps).
    if (!CFade::IsFinishedNow()) {
        Invalidate();
    } else if ((tickCount & 1) == 0 && !dirty && DrawingChanged()) {
        Invalidate();
    }
}

void CBaseMenu::Paint(Graphics& g) {
    int w = 0, h = 0;
    ScreenSize(*this, w, h);
    Matrix4 world, projection, view;
    ScreenMatrices(w, h, world, projection, view);
    g.SetTintImages(true);
    g.Begin3D(world, projection, view);
    for (auto& object : scene) {
        object->Draw(g);
    }
    g.End3D();
    g.SetTintImages(false);
}

// Unlike the dialog, each object also runs a leave check here, so hover ends when the pointer
// moves off.
void CBaseMenu::OnMouseMove(int mx, int my) {
    Invalidate();
    for (auto& object : scene) {
        object->OnPointerMove(mx, my);
        object->OnPointerLeaveCheck(mx, my);
    }
}

void CBaseMenu::OnMouseDrag(int mx, int my) {
    OnMouseMove(mx, my);
}

void CBaseMenu::OnMouseDown(int mx, int my, int code) {
    Invalidate();
    // OnPointerDown returns whether the press was taken. With an empty scene, no hot object or a
    // false result, the press goes to OnUnhandledPointerDown.
    if (!scene.empty() && scene[0]->hot != nullptr && scene[0]->hot->OnPointerDown(mx, my, code)) {
        return;
    }
    OnUnhandledPointerDown(mx, my, code);
}

void CBaseMenu::OnMouseUp(int mx, int my, int code) {
    Invalidate();
    // Releases follow the same rule as presses.
    if (!scene.empty() && scene[0]->hot != nullptr && scene[0]->hot->OnPointerUp(mx, my, code)) {
        return;
    }
    OnUnhandledPointerUp(mx, my, code);
}

void CBaseMenu::OnMouseWheel(int delta) {
    if (!scene.empty() && scene[0]->hot != nullptr) {
        scene[0]->hot->OnWheel(0, 0, delta);
    }
    Invalidate();
}

void CBaseMenu::OnChar(char ch) {
    for (auto& object : scene) {
        object->OnCharacter(static_cast<unsigned char>(ch));
    }
    Invalidate();
}

void CBaseMenu::OnKeyDown(int key) {
    for (auto& object : scene) {
        object->OnKeyDown(key);
    }
    Invalidate();
}

void CBaseMenu::OnKeyUp(int key) {
    for (auto& object : scene) {
        object->OnKeyUp(key);
    }
    Invalidate();
}

} // namespace Tovo
