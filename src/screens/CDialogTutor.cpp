/*
 * A tutorial dialog that passes its construction to LevelDialog and, once it has faded out, closes
 * and lets the paused level resume.
 */
#include "screens/CDialogTutor.h"

#include "gameplay/LevelScreen.h"

namespace Tovo {

CDialogTutor::CDialogTutor(const std::string& sceneName, int dialogId, Widget* opener,
                           LevelScreen* openingLevel)
    : LevelDialog(sceneName, dialogId, opener, openingLevel) {}

void CDialogTutor::OnFadeOutDone(std::string) {
    CloseAndResumeLevel();
}

} // namespace Tovo
