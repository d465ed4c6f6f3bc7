#pragma once

#include "screens/LevelDialog.h"

namespace Tovo {

// The pause menu of a level ("dlgGameMenu") and the menu after a lost level
// ("dlgDefeatMenu"): leave to the main menu, play the level again, open the
// options over the menu, or continue. The level stays paused while it is open.
class CDialogGameMenu : public LevelDialog {
public:
    CDialogGameMenu(const std::string& sceneName, int dialogId, Widget* opener, LevelScreen* level);

    void OnClick(std::string name) override;
    void OnFadeOutDone(std::string name) override;
};

} // namespace Tovo
