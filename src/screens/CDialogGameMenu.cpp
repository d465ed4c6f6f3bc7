#include "screens/CDialogGameMenu.h"

#include "app/GameApp.h"
#include "app/ResourceIds.h"
#include "gameplay/LevelScreen.h"
#include "screens/CDialogOptions.h"

namespace Tovo {

namespace {

// Button names as stored in the scene data (code page 1251).
// "кнВыход" (leave)
constexpr char kLeave[] = "\xEA\xED\xC2\xFB\xF5\xEE\xE4";
// "кнПереигр" (play again)
constexpr char kReplay[] = "\xEA\xED\xCF\xE5\xF0\xE5\xE8\xE3\xF0";
// "кнНастр" (settings)
constexpr char kSettings[] = "\xEA\xED\xCD\xE0\xF1\xF2\xF0";

} // namespace

CDialogGameMenu::CDialogGameMenu(const std::string& sceneName, int dialogId, Widget* opener,
                                 LevelScreen* openingLevel)
    : CBaseDialog(sceneName, dialogId, opener), level(openingLevel) {
    if (level != nullptr) {
        level->SetDialogState(LevelScreen::DialogOpen);
    }
}

void CDialogGameMenu::OnClick(std::string name) {
    // Only the first click of the dialog acts; later ones are ignored by the
    // base as it fades out.
    if (!clickedName.empty()) {
        return;
    }
    if (name == kLeave) {
        if (theGame != nullptr) {
            theGame->ChangeScreen(SCREEN_MAIN_MENU, SCREEN_LEVEL, 0);
            theGame->PlayMenuMusic();
        }
    } else if (name == kReplay) {
        if (theGame != nullptr) {
            theGame->ChangeScreen(SCREEN_LEVEL, SCREEN_LEVEL, 0);
        }
    } else if (name == kSettings) {
        if (gAppBase != nullptr) {
            gAppBase->PlaySoundEffect(SOUND_BTN_CLK);
        }
        (new CDialogOptions("dlgOptions", LevelScreen::kOptionsDialogId, this))->Show();
        return;
    }
    CBaseDialog::OnClick(name);
}

void CDialogGameMenu::OnFadeOutDone(std::string) {
    if (level != nullptr) {
        level->SetDialogState(LevelScreen::DialogClosed);
    }
    Close();
}

} // namespace Tovo
