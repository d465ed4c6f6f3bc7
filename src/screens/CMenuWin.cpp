#include "screens/CMenuWin.h"

#include "app/GameApp.h"
#include "gameplay/ParticleSystem.h"
#include "scene/sObjSprite.h"
#include "screens/ScreenHelpers.h"

namespace Tovo {

CMenuWin::CMenuWin(const std::string& sceneName) : CBaseMenu(sceneName) {
    // The ending's picture; the scene's own picture stands in while the data
    // has none.
    ShowPicture(dynamic_cast<sObjSprite*>(Find("sprWin")), "story_win");
    // The last level may lead here straight away, its song still playing.
    if (theGame != nullptr) {
        theGame->PlayMenuMusic();
    }
}

CMenuWin::~CMenuWin() = default;

void CMenuWin::Tick() {
    CBaseMenu::Tick();
    if (tickCount % 100 == 0) {
        SpawnGameEffect("candlefire", 546.0f, 317.0f);
    }
    TheParticleSystem().Tick();
}

void CMenuWin::Paint(Graphics& g) {
    CBaseMenu::Paint(g);
    TheParticleSystem().Draw(g);
}

void CMenuWin::OnClick(std::string name) {
    PlayClickSound();
    if (name == "btnMenu") {
        RequestScreen(SCREEN_MAIN_MENU, SCREEN_WIN, 0);
    }
}

} // namespace Tovo
