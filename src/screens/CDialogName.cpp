/*
 * Reads a new player's name; Enter acts as a click on btnYes. An accepted name adds the player and
 * lets the base fade the dialog out, while a refused one opens the duplicate notice on top. After
 * fading out, the dialog refreshes its opener's list, or the main menu's welcome when it has no
 * opener.
 */
#include "screens/CDialogName.h"

#include "app/GameApp.h"
#include "gameplay/PlayerFiles.h"
#include "scene/sObjEditBox.h"
#include "screens/CDialogDublicate.h"
#include "screens/CDialogPlayer.h"
#include "screens/CMainMenu.h"
#include "screens/DialogIds.h"

namespace Tovo {

void CDialogName::OnAttached(WidgetManager* m) {
    CBaseDialog::OnAttached(m);
    editBox = dynamic_cast<sObjEditBox*>(Find("editBox"));
    if (editBox != nullptr) {
        // Cleared on each attach so the box starts empty.
        editBox->SetText("");
    }
}

void CDialogName::OnChar(char ch) {
    CBaseDialog::OnChar(ch);
    // 13 is the carriage return sent by Enter.
    if (ch == 13) {
        OnClick("btnYes");
    }
}

void CDialogName::OnClick(std::string name) {
    // Once a name was accepted the dialog is fading out: a second Enter must
    // not try to add the same name again.
    if (!clickedName.empty() || editBox == nullptr) {
        return;
    }
    const std::string text = editBox->GetText();
    if (text.empty()) {
        return;
    }
    // When AddPlayer fails, the name is treated as taken.
    if (AddPlayer(text)) {
        CBaseDialog::OnClick(name);
    } else {
        (new CDialogDublicate("dlgDublicate", DialogId::Duplicate, this))->Show();
    }
}

void CDialogName::OnFadeOutDone(std::string name) {
    (void)name;
    if (opener == nullptr && theGame != nullptr) {
        if (auto* menu = dynamic_cast<CMainMenu*>(theGame->GetScreen(SCREEN_MAIN_MENU))) {
            menu->UpdateWelcome();
        }
    }
    if (auto* players = dynamic_cast<CDialogPlayer*>(opener)) {
        players->RefreshList();
    }
    Close();
}

} // namespace Tovo
