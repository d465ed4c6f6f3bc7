/*
 * Runs the first screen as a small state machine driven by Tick: the constructor loads two splash
 * pictures and puts one on the logo sprite, and each tick moves through hold, fade-out and fade-in
 * phases by setting that sprite's colour channels between 255 and 0. NextSplash swaps pictures at
 * the end of each fade-out, and when none is left a last fade-out lowers the sprite's alpha
 * instead of its colour. Separately, once loadingComplete reads 1 the bar jumps to its target and
 * the click button appears. Clicking that button leaves for the main menu only after the splashes
 * are done.
 */
#include "screens/CLoadingMenuGame.h"

#include "app/GameApp.h"
#include "app/ResourceIds.h"
#include "graphics/Image.h"
#include "platform/Timings.h"
#include "scene/SceneArchive.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSprite.h"
#include "screens/ScreenHelpers.h"

namespace Tovo {

namespace {

// Returns null without an app object; otherwise it takes ownership of the loaded image, so splash1
// and splash2 free it unless NextSplash hands it to the sprite.
std::unique_ptr<Image> LoadSplash(const char* path) {
    if (gAppBase == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<Image>(gAppBase->LoadDisplayImage(path, true));
}

} // namespace

CLoadingMenuGame::CLoadingMenuGame(const std::string& sceneName) : CBaseMenu(sceneName) {
    loadingBar = dynamic_cast<sObjProgress*>(Find("loadingBar"));
    clickHere = Find("btnClickHere");
    splashSprite = dynamic_cast<sObjSprite*>(Find("logo_izdatel"));
    // The loading progress is routed to this bar; the destructor undoes this only while the
    // archive still holds this same bar.
    SetPreloadProgressBar(loadingBar);
    splash1 = LoadSplash("data/splash/splash1");
    splash2 = LoadSplash("data/splash/splash2");
    // splash2 goes up first because NextSplash prefers it, and splash1 follows after the first
    // fade-out.
    NextSplash();
}

CLoadingMenuGame::~CLoadingMenuGame() {
    if (TheSceneArchive().ProgressBar() == loadingBar) {
        SetPreloadProgressBar(nullptr);
    }
    // Only a picture taken from splash1 or splash2 is deleted; while showingSplash is false the
    // sprite still holds its archive image, which is left alone.
    if (splashSprite != nullptr && showingSplash) {
        delete splashSprite->image;
        splashSprite->image = nullptr;
    }
}

void CLoadingMenuGame::OnAttached(WidgetManager* m) {
    CBaseMenu::OnAttached(m);
    if (clickHere != nullptr) {
        // Kept hidden until Tick sees the loading finished.
        clickHere->SetVisible(false);
    }
}

void CLoadingMenuGame::NextSplash() {
    // Without the sprite there is nothing to show, so both pictures are dropped and the sequence
    // counts as done at once.
    if (splashSprite == nullptr) {
        splash1.reset();
        splash2.reset();
        splashesDone = true;
        return;
    }
    if (splash2) {
        // The archive picture gives way to the splash.
        splashSprite->ReleaseImage();
        splashSprite->image = splash2.release();
        showingSplash = true;
    } else if (splash1) {
        // When showingSplash is set the sprite holds the released splash2, which is owned here, so
        // it is deleted rather than handed back through ReleaseImage.
        if (showingSplash) {
            delete splashSprite->image;
        } else {
            splashSprite->ReleaseImage();
        }
        splashSprite->image = splash1.release();
        showingSplash = true;
    } else {
        splashesDone = true;
    }
}

void CLoadingMenuGame::Tick() {
    CBaseMenu::Tick();
    if (!splashesDone) {
        if (hold.Running()) {
            hold.Tick();
            if (!hold.Running()) {
                fadeOut.Restart();
            }
        } else if (fadeOut.Running()) {
            fadeOut.Tick();
            // Falls from 255 toward 0; with half the duration left the channels get int(0.5 * 255)
            // = 127.
            splashLevel = int32_t(fadeOut.remaining / fadeOut.duration * 255.0f);
            if (!fadeOut.Running()) {
                NextSplash();
                // After the last picture a fresh fade-out starts, and the branch below spends it
                // on alpha rather than colour.
                if (splashesDone) {
                    fadeOut.Restart();
                } else {
                    fadeIn.Restart();
                }
            }
        } else if (fadeIn.Running()) {
            fadeIn.Tick();
            // Rises from 0 toward 255; with a quarter of the duration left it gives int(0.75 *
            // 255) = 191.
            splashLevel = int32_t((1.0f - fadeIn.remaining / fadeIn.duration) * 255.0f);
            if (!fadeIn.Running()) {
                hold.Restart();
            }
        }
        if (splashSprite != nullptr) {
            splashSprite->colour.red = splashLevel;
            splashSprite->colour.green = splashLevel;
            splashSprite->colour.blue = splashLevel;
        }
    } else if (fadeOut.Running()) {
        // The black sprite clears to uncover the screen behind it.
        fadeOut.Tick();
        if (splashSprite != nullptr) {
            splashSprite->alpha = int32_t(fadeOut.remaining / fadeOut.duration * 255.0f);
        }
    }
    if (loadingComplete == 1) {
        // The bar has followed the loading thread, as fast as the machine
        // loaded; from here on nothing on the screen may depend on that, or
        // a recorded run would not play back the same.
        if (loadingBar != nullptr) {
            loadingBar->ShowTarget();
        }
        if (sObj* caption = Find("txtLoading")) {
            caption->SetVisible(false);
        }
        if (clickHere != nullptr) {
            clickHere->SetVisible(true);
        }
        // Moving to 2 makes this block run only once.
        loadingComplete = 2;
        NoteTiming("start button shown");
    }
    if (splashesDone && !splashesNoted) {
        splashesNoted = true;
        NoteTiming("splashes done");
    }
}

void CLoadingMenuGame::OnClick(std::string name) {
    PlayClickSound();
    // Every click sounds, but the start click is ignored until the splashes end, even if the
    // button is already visible.
    if (name == "btnClickHere" && splashesDone) {
        RequestScreen(SCREEN_MAIN_MENU, SCREEN_LOADING, 0);
    }
}

} // namespace Tovo
