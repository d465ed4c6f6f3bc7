#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

class sObjListbox;

// The list of players with create, delete and scroll buttons. It cannot be
// closed before a player exists.
class CDialogPlayer : public CBaseDialog {
public:
    using CBaseDialog::CBaseDialog;

    void OnAttached(WidgetManager* m) override;
    void OnClick(std::string name) override;
    void OnSelect(std::string name, std::string text) override;
    void OnFadeOutDone(std::string name) override;

    // Lists every player and selects the current one.
    void RefreshList();

    sObjListbox* playerList = nullptr;
};

} // namespace Tovo
