#include "screens/CDialogExit.h"

#include "app/GameApp.h"

namespace Tovo {

void CDialogExit::OnFadeOutDone(std::string name) {
    if (name == "btnYes" && theGame != nullptr) {
        theGame->ChangeScreen(SCREEN_QUIT, SCREEN_MAIN_MENU, 0);
    }
    Close();
}

} // namespace Tovo
