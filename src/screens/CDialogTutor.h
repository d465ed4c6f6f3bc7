#pragma once

#include "screens/LevelDialog.h"

namespace Tovo {

// A tutorial hint shown after the goal of one of the first levels; the level
// stays paused until it closes.
class CDialogTutor : public LevelDialog {
public:
    CDialogTutor(const std::string& sceneName, int dialogId, Widget* opener, LevelScreen* level);

    void OnFadeOutDone(std::string name) override;
};

} // namespace Tovo
