#include "screens/CDialogGameMenu.h"

#include "app/GameApp.h"
#include "app/ResourceIds.h"
#include "gameplay/LevelScreen.h"
#include "screens/CDialogOptions.h"
#include "screens/DialogIds.h"
#include "screens/ScreenHelpers.h"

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
    : LevelDialog(sceneName, dialogId, opener, openingLevel) {}

void CDialogGameMenu::OnClick(std::string name) {
    // Only the first click of the dialog acts; later ones are ignored by the
    // base as it fades out.
    if (!clickedName.empty()) {
        return;
    }
    if (name == kLeave) {
        RequestScreen(SCREEN_MAIN_MENU, SCREEN_LEVEL, 0);
        if (theGame != nullptr) {
            theGame->PlayMenuMusic();
        }
    } else if (name == kReplay) {
        RequestScreen(SCREEN_LEVEL, SCREEN_LEVEL, 0);
    } else if (name == kSettings) {
        PlayClickSound();
        (new CDialogOptions("dlgOptions", DialogId::Options, this))->Show();
        return;
    }
    CBaseDialog::OnClick(name);
}

void CDialogGameMenu::OnFadeOutDone(std::string) {
    CloseAndResumeLevel();
}

} // namespace Tovo
