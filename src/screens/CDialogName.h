#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

class sObjEditBox;

// Name entry for a new player. Enter or any button accepts the name; empty
// names are ignored and a name that exists opens the duplicate notice.
class CDialogName : public CBaseDialog {
public:
    using CBaseDialog::CBaseDialog;

    void OnAttached(WidgetManager* m) override;
    void OnChar(char ch) override;
    void OnClick(std::string name) override;
    void OnFadeOutDone(std::string name) override;

    sObjEditBox* editBox = nullptr;
};

} // namespace Tovo
