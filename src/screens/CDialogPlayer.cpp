/*
 * Lists the players, selects the current one, and opens the name and delete dialogs, which call
 * RefreshList back when they close. Choosing a list entry makes that player current. Buttons other
 * than create, delete and scroll reach the base only while a player exists. On fade-out a current
 * player is chosen if needed and the main menu's welcome is updated.
 */
#include "screens/CDialogPlayer.h"

#include "app/GameApp.h"
#include "gameplay/PlayerFiles.h"
#include "scene/sObjEditBox.h"
#include "screens/CDialogDelete.h"
#include "screens/CDialogName.h"
#include "screens/CMainMenu.h"
#include "screens/DialogIds.h"

namespace Tovo {

void CDialogPlayer::OnAttached(WidgetManager* m) {
    CBaseDialog::OnAttached(m);
    // Looked up after the base attach; RefreshList returns early while it is null.
    playerList = dynamic_cast<sObjListbox*>(Find("listPlayers"));
    RefreshList();
}

void CDialogPlayer::RefreshList() {
    if (playerList == nullptr) {
        return;
    }
    // Cleared first so that repeated refreshes do not duplicate entries.
    playerList->Clear();
    for (const PlayerRecord& player : Players().Records()) {
        playerList->AddItem(std::string(player.Name()));
    }
    if (const PlayerRecord* current = CurrentPlayer()) {
        playerList->SelectByText(std::string(current->Name()));
    }
}

void CDialogPlayer::OnSelect(std::string name, std::string text) {
    if (name == "listPlayers") {
        SelectPlayer(text);
    }
}

void CDialogPlayer::OnClick(std::string name) {
    const bool anyPlayer = Players().Count() > 0;
    if (name == "btnCreate") {
        (new CDialogName("dlgName", DialogId::Name, this))->Show();
    } else if (name == "btnDelete") {
        // Deleting needs a current player to act on.
        if (anyPlayer && CurrentPlayer() != nullptr) {
            (new CDialogDelete("dlgDelete", DialogId::Delete, this))->Show();
        }
    } else if (name == "btnUp") {
        if (playerList != nullptr) {
            playerList->ScrollUp(20);
        }
    } else if (name == "btnDown") {
        if (playerList != nullptr) {
            playerList->ScrollDown(20);
        }
    } else if (anyPlayer) {
        // Without players other buttons do nothing, so the dialog stays open.
        CBaseDialog::OnClick(name);
    }
}

void CDialogPlayer::OnFadeOutDone(std::string name) {
    (void)name;
    // Leaving with players but none chosen would leave the menu without a
    // current player; the first one is taken then.
    if (CurrentPlayer() == nullptr && Players().Count() > 0) {
        SelectPlayer(Players().Records().front().Name());
    }
    if (theGame != nullptr) {
        if (auto* menu = dynamic_cast<CMainMenu*>(theGame->GetScreen(SCREEN_MAIN_MENU))) {
            // The welcome is refreshed because the current player may have changed here.
            menu->UpdateWelcome();
        }
    }
    Close();
}

} // namespace Tovo
