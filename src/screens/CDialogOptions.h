#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

class sObjProgress;

// Sound and music volume sliders and the full-screen and own-cursor check
// boxes; every change is applied and stored in the current player at once.
class CDialogOptions : public CBaseDialog {
public:
    CDialogOptions(const std::string& sceneName, int dialogId, Widget* opener);

    void OnCheck(std::string name, bool checked) override;
    void OnValue(std::string name, float value) override;

    sObjProgress* soundBar = nullptr;
    sObjProgress* musicBar = nullptr;
};

} // namespace Tovo
