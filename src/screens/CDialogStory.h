#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

// A chapter's story page ("dlgStory"): the chapter's picture ("story%d", or
// its map picture "%dstage" while there is none), its name ("chapter%d") and
// its story ("story%d"). Any click closes it.
class CDialogStory : public CBaseDialog {
public:
    static constexpr const char* kSceneName = "dlgStory";

    // `chapter` is 0-based.
    CDialogStory(int dialogId, Widget* opener, int chapter);
};

} // namespace Tovo
