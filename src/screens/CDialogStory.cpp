/*
 * Fills the story dialog for a 0-based chapter. For example, chapter 0 uses "1": it tries the
 * picture "story1", then "1stage", and reads the texts "chapter1" and "story1".
 */
#include "screens/CDialogStory.h"

#include "scene/SceneArchive.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSprite.h"
#include "screens/ScreenHelpers.h"

namespace Tovo {

CDialogStory::CDialogStory(int dialogId, Widget* opener, int chapter)
    : CBaseDialog(kSceneName, dialogId, opener) {
    const std::string number = std::to_string(chapter + 1);
    auto* picture = dynamic_cast<sObjSprite*>(Find("sprStory"));
    // The map picture is tried only when the story picture was not shown.
    if (!ShowPicture(picture, "story" + number)) {
        ShowPicture(picture, number + "stage");
    }
    if (auto* title = dynamic_cast<sObjText*>(Find("txtTitle"))) {
        title->text = GetText("chapter" + number);
    }
    if (auto* story = dynamic_cast<sObjText*>(Find("txtStory"))) {
        story->text = GetText("story" + number);
    }
}

} // namespace Tovo
