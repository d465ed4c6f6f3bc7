#pragma once

#include "screens/LevelDialog.h"

namespace Tovo {

// The level's goal ("dlgGame"): shows the goal text and pauses the level while
// open. At the start of one of the first four levels of the first location it
// hands over to the matching tutorial dialog when it closes.
class CDialogGame : public LevelDialog {
public:
    CDialogGame(const std::string& sceneName, int dialogId, Widget* opener, LevelScreen* level,
                const std::string& goalText);

    void OnFadeOutDone(std::string name) override;

    // The tutorial scene for a location and level, or null when none is shown.
    static const char* TutorialScene(int article, int episode);

    // Set by the level at its start, never when the player asks for the goal.
    bool offerTutorial = false;
};

} // namespace Tovo
