/*
 * After fading out, btnYes requests the quit screen; every button then closes the dialog.
 */
#include "screens/CDialogExit.h"

#include "app/GameApp.h"
#include "screens/ScreenHelpers.h"

namespace Tovo {

void CDialogExit::OnFadeOutDone(std::string name) {
    if (name == "btnYes") {
        RequestScreen(SCREEN_QUIT, SCREEN_MAIN_MENU, 0);
    }
    Close();
}

} // namespace Tovo
