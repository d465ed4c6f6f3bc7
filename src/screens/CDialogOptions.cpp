/*
 * Sets up the options dialog from the current player, or from the app's levels when there is no
 * player. Each change goes to both the running app and the player's record. Check boxes save the
 * player at once; slider changes only update values, and the save happens in OnFadeOutDone.
 */
#include "screens/CDialogOptions.h"

#include "app/GameApp.h"
#include "gameplay/PlayerFiles.h"
#include "scene/sObjButton.h"
#include "scene/sObjProgress.h"

namespace Tovo {

CDialogOptions::CDialogOptions(const std::string& sceneName, int dialogId, Widget* opener)
    : CBaseDialog(sceneName, dialogId, opener) {
    PlayerRecord* player = CurrentPlayer();
    // The flag follows the mode actually running (a switch may have failed or
    // been made with Alt+Enter).
    if (gAppBase != nullptr) {
        // The running mode wins over the stored flag; the flag and the record are changed only
        // when they differ from it.
        const bool fullScreen = !gAppBase->isWindowed;
        if (fullScreen != fullScreenOption) {
            fullScreenOption = fullScreen;
            if (player != nullptr) {
                player->fullScreen = fullScreen ? 1 : 0;
            }
        }
    }
    soundBar = dynamic_cast<sObjProgress*>(Find("progSound"));
    musicBar = dynamic_cast<sObjProgress*>(Find("progMusic"));
    // Falls back to the app's level, or 0 when there is no app.
    const float soundVolume = player != nullptr
                                  ? player->soundVolume
                                  : float(gAppBase != nullptr ? gAppBase->GetSoundLevel() : 0.0);
    const float musicVolume = player != nullptr
                                  ? player->musicVolume
                                  : float(gAppBase != nullptr ? gAppBase->GetMusicLevel() : 0.0);
    if (soundBar != nullptr) {
        // Made draggable so that moving the slider sends OnValue.
        soundBar->SetDraggable(true);
        soundBar->SetValue(soundVolume);
    }
    if (musicBar != nullptr) {
        musicBar->SetDraggable(true);
        musicBar->SetValue(musicVolume);
    }
    if (auto* check = dynamic_cast<sObjCheck*>(Find(kWindowModeCheck))) {
        check->SetChecked(fullScreenOption);
    }
    if (auto* check = dynamic_cast<sObjCheck*>(Find(kOwnCursorsCheck))) {
        check->SetChecked(customCursorsOption);
    }
    if (auto* check = dynamic_cast<sObjCheck*>(Find(kRelaxedCheck))) {
        check->SetChecked(player != nullptr && player->Relaxed());
    }
}

// Unknown names return before SaveCurrentPlayer, so only the three boxes cause a save.
void CDialogOptions::OnCheck(std::string name, bool checked) {
    PlayerRecord* player = CurrentPlayer();
    if (name == kWindowModeCheck) {
        fullScreenOption = checked;
        if (player != nullptr) {
            player->fullScreen = checked ? 1 : 0;
        }
        if (gAppBase != nullptr) {
            // The box is checked for full screen, so the display mode gets its negation; the
            // current acceleration option is passed on unchanged.
            gAppBase->ChangeDisplayMode(!checked, accelerationOption, false);
        }
    } else if (name == kOwnCursorsCheck) {
        customCursorsOption = checked;
        if (player != nullptr) {
            player->ownCursors = checked ? 1 : 0;
        }
        if (gAppBase != nullptr) {
            gAppBase->SetCustomCursorsEnabled(checked);
        }
    } else if (name == kRelaxedCheck) {
        // Kept per player only; a running level reads it on every update.
        if (player != nullptr) {
            // With no current player the relaxed choice is not kept anywhere.
            player->SetRelaxed(checked);
        }
    } else {
        return;
    }
    SaveCurrentPlayer();
}

// The level is read back from the slider rather than taken from the argument.
void CDialogOptions::OnValue(std::string name, float value) {
    (void)value;
    PlayerRecord* player = CurrentPlayer();
    // A slider name whose bar was not found is ignored.
    if (name == "progSound" && soundBar != nullptr) {
        const float level = soundBar->GetValue();
        if (player != nullptr) {
            player->soundVolume = level;
        }
        if (gAppBase != nullptr) {
            gAppBase->SetSoundLevel(level);
        }
    } else if (name == "progMusic" && musicBar != nullptr) {
        const float level = musicBar->GetValue();
        if (player != nullptr) {
            player->musicVolume = level;
        }
        if (gAppBase != nullptr) {
            gAppBase->SetMusicLevel(level);
        }
    }
}

void CDialogOptions::OnFadeOutDone(std::string name) {
    // Volumes change continuously while dragging; they are written once, when
    // the dialog closes.
    SaveCurrentPlayer();
    // The base's fade-out handling runs only after the save.
    CBaseDialog::OnFadeOutDone(name);
}

} // namespace Tovo
