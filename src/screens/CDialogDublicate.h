#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

// Notice that a name is taken: any click closes it and the name dialog that
// opened it gets the keyboard back.
class CDialogDublicate : public CBaseDialog {
public:
    using CBaseDialog::CBaseDialog;
};

} // namespace Tovo
