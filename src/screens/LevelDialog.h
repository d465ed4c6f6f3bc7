#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

class LevelScreen;

// A dialog a level opens (goal, tutorial hint, level menu): the level stays
// paused from the dialog's construction until it closes.
class LevelDialog : public CBaseDialog {
public:
    // `level` is the level screen (hidden-object or bonus) that opens the
    // dialog, or null.
    LevelDialog(const std::string& sceneName, int dialogId, Widget* opener, LevelScreen* level);

    // The level that opened the dialog; null once the level has gone.
    LevelScreen* Level() const { return level_; }
    // A level going away while the dialog still fades out: the dialog no
    // longer reaches it.
    void ForgetLevel(const LevelScreen* level);

protected:
    // Lets the level run on and closes (destroys) the dialog.
    void CloseAndResumeLevel();

private:
    LevelScreen* level_ = nullptr;
};

} // namespace Tovo
