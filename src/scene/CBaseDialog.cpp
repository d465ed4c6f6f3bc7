/*
 * Runs a modal dialog that owns a scene loaded by name, together with the fader that shows and
 * hides it. Show registers the dialog, covers the screen and starts the fade-in. Each Tick updates
 * the objects and steps the fader, which raises or lowers the backdrop and alpha and gives that
 * alpha to every object. The first OnClick stores the object name and starts the fade-out. When
 * alpha reaches 0 the fader calls OnFadeOutDone, which closes and destroys the dialog. Presses,
 * releases and wheel go to the first object's hot object; moves, characters and keys go to every
 * object.
 */
#include "scene/CBaseDialog.h"

#include "app/ResourceIds.h"
#include "app/TovoAppBase.h"
#include "graphics/Geometry.h"
#include "graphics/Graphics.h"
#include "scene/CBaseMenu.h"
#include "scene/SceneArchive.h"
#include "widgets/WidgetManager.h"

namespace Tovo {

// ---- fader ----

void DialogFader::StartIn() {
    // Both start at 0 so the fade-in ramps up from fully clear. fadeObjects switches ApplyAlpha on
    // from this point.
    direction = In;
    backdrop = 0;
    alpha = 0;
    fadeObjects = 1;
}

void DialogFader::StartOut() {
    direction = Out;
    backdrop = backdropMax;
    alpha = 255;
    fadeObjects = 1;
}

void DialogFader::ApplyAlpha() {
    // Before either Start call fadeObjects is 0, so objects keep their own alpha.
    if (fadeObjects == 0 || scene == nullptr) {
        return;
    }
    for (auto& object : *scene) {
        object->SetAlpha(alpha);
    }
}

void DialogFader::Step(const std::string& clickedName) {
    if (direction == Idle) {
        return;
    }
    // The backdrop climbs 5 per step to backdropMax; with 100 it gets there after 20 steps. Alpha
    // goes 5, 10 … 250, and the 51st step sets 255 and ends the fade.
    if (direction == In) {
        backdrop = backdrop + 5 < backdropMax ? backdrop + 5 : backdropMax;
        if (alpha + 5 < 255) {
            alpha += 5;
        } else {
            alpha = 255;
            direction = Idle;
        }
        ApplyAlpha();
        return;
    }
    // Alpha goes 250 … 5 in 50 steps, and the 51st step sets 0. The owner is told only after the
    // last ApplyAlpha. The callback may destroy the dialog that holds this fader, so nothing here
    // runs after it. The name is passed as a copy because clickedName belongs to that dialog.
    backdrop = backdrop - 5 > 0 ? backdrop - 5 : 0;
    if (alpha - 5 > 0) {
        alpha -= 5;
        ApplyAlpha();
    } else {
        alpha = 0;
        direction = Idle;
        ApplyAlpha();
        if (owner != nullptr) {
            owner->OnFadeOutDone(std::string(clickedName));
        }
    }
}

// ---- dialog ----

CBaseDialog::CBaseDialog(const std::string& sceneName, int id, Widget* openerWidget)
    : Dialog(nullptr, nullptr, id, true, "", "", "", 2), dialogId(id), opener(openerWidget) {
    // backdropMax is set before the fader copies it. fader.scene points at the member scene, so
    // alpha reaches the objects this dialog draws.
    backdropMax = 100;
    clips = false;
    fader.scene = &scene;
    fader.owner = this;
    fader.backdropMax = backdropMax;
    tracksDrawing = true;
    LoadScene(sceneName, scene);
}

CBaseDialog::~CBaseDialog() {
    FreeScene(scene);
}

// Without an application the dialog keeps its current size.
void CBaseDialog::Show() {
    int w = width, h = height;
    if (gAppBase != nullptr) {
        gAppBase->RegisterDialog(dialogId, this);
        w = gAppBase->width;
        h = gAppBase->height;
    }
    SetBounds(0, 0, w, h);
    self = this;
    // The fader copies backdropMax again here, so any change made after construction takes effect
    // for this fade.
    fader.backdropMax = backdropMax;
    fader.StartIn();
}

void CBaseDialog::Close() {
    // Closing destroys this dialog: keep what is needed afterwards.
    Widget* focusAfter = opener;
    // CloseDialog destroys this object, so the opener and manager are copied into locals first.
    WidgetManager* widgets = manager;
    if (gAppBase != nullptr) {
        gAppBase->CloseDialog(dialogId);
    }
    if (focusAfter != nullptr && widgets != nullptr) {
        widgets->FocusWidget(focusAfter);
    }
}

// Each resize also gives the dialog the focus, so input reaches it.
void CBaseDialog::SetBounds(int nx, int ny, int w, int h) {
    Dialog::SetBounds(nx, ny, w, h);
    if (manager != nullptr) {
        manager->FocusWidget(this);
    }
}

void CBaseDialog::OnAttached(WidgetManager* m) {
    // The framework dialog's own buttons and texts are never added.
    WidgetContainer::OnAttached(m);
    // Every scene object gets this dialog as its listener, so clicks come back to OnClick.
    BindSceneObjects(scene, this);
}

void CBaseDialog::OnDetached(WidgetManager* m) {
    WidgetContainer::OnDetached(m);
}

void CBaseDialog::Tick() {
    for (auto& object : scene) {
        object->Update(int(tickCount));
    }
    // clickedName stays empty until a click. A fade-out started by OnClick ends in the
    // OnFadeOutDone call.
    fader.Step(clickedName);
    Dialog::Tick();
    // A dialog whose drawing changes (its fade, objects that move) redraws
    // on every second step, as the screen under it used to make it do by
    // redrawing at rest; one where nothing moves is not drawn again.
    if ((tickCount & 1) == 0 && !dirty && DrawingChanged()) {
        Invalidate();
    }
}

void CBaseDialog::Paint(Graphics& g) {
    int w = 0, h = 0;
    ScreenSize(*this, w, h);
    // The backdrop is black, and its alpha is the fader's backdrop value (0 … backdropMax), drawn
    // over the whole screen size.
    g.SetCurrentColor(Color(0, 0, 0, fader.backdrop));
    g.FillArea(0, 0, w, h);
    Matrix4 world, projection, view;
    ScreenMatrices(w, h, world, projection, view);
    g.SetTintImages(true);
    g.Begin3D(world, projection, view);
    // Shown but not yet updated, the objects take the fade's first alpha.
    if (fader.direction != DialogFader::Idle) {
        fader.ApplyAlpha();
    }
    for (auto& object : scene) {
        object->Draw(g);
    }
    g.End3D();
    g.SetTintImages(false);
}

void CBaseDialog::OnMouseMove(int mx, int my) {
    for (auto& object : scene) {
        object->OnPointerMove(mx, my);
    }
    Invalidate();
}

void CBaseDialog::OnMouseDrag(int mx, int my) {
    OnMouseMove(mx, my);
}

// Only the hot object held by the first scene object gets the press. With an empty scene or no hot
// object, nothing gets it, but the dialog still redraws.
void CBaseDialog::OnMouseDown(int mx, int my, int code) {
    if (!scene.empty() && scene[0]->hot != nullptr) {
        scene[0]->hot->OnPointerDown(mx, my, code);
    }
    Invalidate();
}

void CBaseDialog::OnMouseUp(int mx, int my, int code) {
    if (!scene.empty() && scene[0]->hot != nullptr) {
        scene[0]->hot->OnPointerUp(mx, my, code);
    }
    Invalidate();
}

void CBaseDialog::OnMouseWheel(int delta) {
    if (!scene.empty() && scene[0]->hot != nullptr) {
        scene[0]->hot->OnWheel(0, 0, delta);
    }
    Invalidate();
}

void CBaseDialog::OnChar(char ch) {
    for (auto& object : scene) {
        object->OnCharacter(static_cast<unsigned char>(ch));
    }
    Invalidate();
}

void CBaseDialog::OnKeyDown(int key) {
    for (auto& object : scene) {
        object->OnKeyDown(key);
    }
    Invalidate();
}

void CBaseDialog::OnKeyUp(int key) {
    for (auto& object : scene) {
        object->OnKeyUp(key);
    }
    Invalidate();
}

void CBaseDialog::OnClick(std::string name) {
    // An empty name leaves clickedName empty, so a later click is still accepted.
    if (!clickedName.empty()) {
        return; // a dialog acts on one click only
    }
    if (gAppBase != nullptr) {
        gAppBase->PlaySoundEffect(SOUND_BTN_CLK);
    }
    clickedName = std::move(name);
    fader.StartOut();
}

// The name is already in clickedName. Close destroys the dialog, so this call must be the last use
// of it.
void CBaseDialog::OnFadeOutDone(std::string) {
    Close();
}

} // namespace Tovo
