#include "screens/CDialogTutor.h"

#include "gameplay/LevelScreen.h"

namespace Tovo {

CDialogTutor::CDialogTutor(const std::string& sceneName, int dialogId, Widget* opener,
                           LevelScreen* openingLevel)
    : CBaseDialog(sceneName, dialogId, opener), level(openingLevel) {
    if (level != nullptr) {
        level->SetDialogState(LevelScreen::DialogOpen);
    }
}

void CDialogTutor::OnFadeOutDone(std::string) {
    if (level != nullptr) {
        level->SetDialogState(LevelScreen::DialogClosed);
    }
    Close();
}

} // namespace Tovo
