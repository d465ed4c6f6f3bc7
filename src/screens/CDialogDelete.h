#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

// Confirms deleting the current player; "btnYes" deletes it once the dialog
// has faded out.
class CDialogDelete : public CBaseDialog {
public:
    using CBaseDialog::CBaseDialog;

    void OnFadeOutDone(std::string name) override;
};

} // namespace Tovo
