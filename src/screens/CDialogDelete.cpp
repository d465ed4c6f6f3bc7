/*
 * Once the dialog has faded out, btnYes deletes the current player, if there is one. With any
 * button, the opening player dialog's list is refreshed and this dialog closes.
 */
#include "screens/CDialogDelete.h"

#include "gameplay/PlayerFiles.h"
#include "screens/CDialogPlayer.h"

namespace Tovo {

void CDialogDelete::OnFadeOutDone(std::string name) {
    if (name == "btnYes") {
        if (const PlayerRecord* player = CurrentPlayer()) {
            DeletePlayer(std::string(player->Name()));
        }
    }
    if (auto* players = dynamic_cast<CDialogPlayer*>(opener)) {
        players->RefreshList();
    }
    Close();
}

} // namespace Tovo
