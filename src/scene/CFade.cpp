/*
 * Implements the black fade that screen changes happen behind. Its level lives in a file-level
 * variable shared by all fades and read through Level. The newest fade registers itself as the
 * application's fade, so IsFinishedNow (used by screens' Tick) can tell whether a change is
 * running. Start brings the fade to the front and darkens it by 5 per tick. At 255 it calls the
 * switch function and then brightens. At 0 it moves to the back and focuses the new screen's
 * widget.
 */
#include "scene/CFade.h"

#include "app/GameApp.h"
#include "graphics/Graphics.h"
#include "scene/CBaseMenu.h"
#include "widgets/WidgetManager.h"

namespace Tovo {

namespace {

// The game starts on black.
int gFadeLevel = 255;
// The application's fade, for screens that redraw less often at rest.
CFade* gAppFade = nullptr;

} // namespace

int CFade::Level() {
    return gFadeLevel;
}

void CFade::SetLevel(int level) {
    // Out-of-range levels are clamped: 300 becomes 255 and -4 becomes 0.
    gFadeLevel = level < 0 ? 0 : (level > 255 ? 255 : level);
}

bool CFade::IsFinishedNow() {
    return gAppFade == nullptr || gAppFade->IsFinished();
}

CFade::CFade(SwitchFunction s, ScreenLookup l) : switchScreens(std::move(s)), lookup(std::move(l)) {
    if (!switchScreens) {
        // The defaults do nothing when there is no game application, and the lookup then returns
        // null.
        switchScreens = [](int type, int removeType, int param) {
            if (theGame != nullptr) {
                theGame->ShowScreen(type, removeType, param);
            }
        };
    }
    if (!lookup) {
        lookup = [](int type) -> Widget* {
            return theGame != nullptr ? theGame->GetScreen(type) : nullptr;
        };
    }
    // The last fade constructed is the one IsFinishedNow reports on. The destructor clears the
    // entry only while it still points here, so destroying an older fade keeps a newer one
    // registered.
    gAppFade = this;
}

CFade::~CFade() {
    if (gAppFade == this) {
        gAppFade = nullptr;
    }
}

void CFade::Start(int newScreenType, int oldScreenType, int argumentValue) {
    oldScreen = oldScreenType;
    newScreen = newScreenType;
    argument = argumentValue;
    if (manager != nullptr) {
        manager->MoveToFront(this);
    }
    state = FadingOut;
}

void CFade::StartFadingIn(int newScreenType) {
    // oldScreen -1 and the FadingIn state mean no switch call happens; brightening starts from
    // whatever level is current.
    oldScreen = -1;
    newScreen = newScreenType;
    argument = 0;
    if (manager != nullptr) {
        manager->MoveToFront(this);
    }
    state = FadingIn;
}

void CFade::Tick() {
    // A finished fade skips even Widget::Tick.
    if (state != FadingIn && state != FadingOut) {
        return;
    }
    Widget::Tick();
    if (state == FadingOut) {
        // Starting from 0, the 51st tick reaches 255. The state turns to FadingIn before the
        // switch call, so the switch runs once and the next tick brightens.
        const int level = gFadeLevel + 5;
        if (level >= 255) {
            gFadeLevel = 255;
            state = FadingIn;
            switchScreens(newScreen, oldScreen, argument);
        } else {
            gFadeLevel = level;
        }
    } else {
        // From 255 the fade clears after 51 ticks. Focus moves only when there is a manager and
        // the lookup finds a widget.
        const int level = gFadeLevel - 5;
        if (level <= 0) {
            gFadeLevel = 0;
            state = Finished;
            if (manager != nullptr) {
                manager->MoveToBack(this);
                if (Widget* screen = lookup(newScreen)) {
                    manager->FocusWidget(screen);
                }
            }
        } else {
            gFadeLevel = level;
        }
    }
    Invalidate();
}

void CFade::Paint(Graphics& g) {
    if (state == Finished) {
        return;
    }
    int w = 0, h = 0;
    ScreenSize(*this, w, h);
    g.SetCurrentColor(Color(0, 0, 0, gFadeLevel));
    g.FillArea(0, 0, w, h);
}

} // namespace Tovo
