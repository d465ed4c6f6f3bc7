#include "screens/CDialogOptions.h"

#include "app/GameApp.h"
#include "scene/sObjButton.h"
#include "scene/sObjProgress.h"

namespace Tovo {

CDialogOptions::CDialogOptions(const std::string& sceneName, int dialogId, Widget* opener)
    : CBaseDialog(sceneName, dialogId, opener) {
    soundBar = dynamic_cast<sObjProgress*>(Find("progSound"));
    musicBar = dynamic_cast<sObjProgress*>(Find("progMusic"));
    GameApp* app = theGame;
    if (soundBar) {
        soundBar->SetDraggable(true);
        if (app) soundBar->SetValue(static_cast<float>(app->GetSoundLevel()));
    }
    if (musicBar) {
        musicBar->SetDraggable(true);
        if (app) musicBar->SetValue(static_cast<float>(app->GetMusicLevel()));
    }
}

void CDialogOptions::OnCheck(std::string name, bool checked) {
    (void)name;
    (void)checked;
}

void CDialogOptions::OnValue(std::string name, float value) {
    (void)value;
    GameApp* app = theGame;
    if (!app) return;
    if (name == "progSound" && soundBar) app->SetSoundLevel(soundBar->GetValue());
    else if (name == "progMusic" && musicBar) app->SetMusicLevel(musicBar->GetValue());
}

} // namespace Tovo
