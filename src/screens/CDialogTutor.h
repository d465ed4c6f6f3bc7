#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

class LevelScreen;

// A tutorial hint shown after the goal of one of the first levels; the level
// stays paused until it closes.
class CDialogTutor : public CBaseDialog {
public:
    CDialogTutor(const std::string& sceneName, int dialogId, Widget* opener, LevelScreen* level);

    void OnFadeOutDone(std::string name) override;

    LevelScreen* level = nullptr;
};

} // namespace Tovo
