#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

// Asks whether to quit; "btnYes" ends the program once the dialog has faded
// out.
class CDialogExit : public CBaseDialog {
public:
    using CBaseDialog::CBaseDialog;

    void OnFadeOutDone(std::string name) override;
};

} // namespace Tovo
