/*
 * Sets the opening level's dialog state to open on construction and back to closed on close;
 * ForgetLevel nulls the pointer so neither step reaches a level that is gone.
 */
#include "screens/LevelDialog.h"

#include "gameplay/LevelScreen.h"

namespace Tovo {

LevelDialog::LevelDialog(const std::string& sceneName, int dialogId, Widget* opener,
                         LevelScreen* level)
    : CBaseDialog(sceneName, dialogId, opener), level_(level) {
    if (level_ != nullptr) {
        level_->SetDialogState(LevelScreen::DialogOpen);
    }
}

void LevelDialog::ForgetLevel(const LevelScreen* level) {
    if (level_ == level) {
        level_ = nullptr;
    }
}

void LevelDialog::CloseAndResumeLevel() {
    // The level is told first because Close destroys the dialog and this pointer with it.
    if (level_ != nullptr) {
        level_->SetDialogState(LevelScreen::DialogClosed);
    }
    Close();
}

} // namespace Tovo
