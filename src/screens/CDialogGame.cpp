/*
 * Builds the goal dialog with its text. When it closes, it resumes the level and may open the
 * tutorial dialog for the current location and level.
 */
#include "screens/CDialogGame.h"

#include "gameplay/LevelScreen.h"
#include "scene/SceneArchive.h"
#include "scene/sObjProgress.h"
#include "screens/CDialogTutor.h"

namespace Tovo {

CDialogGame::CDialogGame(const std::string& sceneName, int dialogId, Widget* opener,
                         LevelScreen* openingLevel, const std::string& goalText)
    : LevelDialog(sceneName, dialogId, opener, openingLevel) {
    if (auto* text = dynamic_cast<sObjText*>(Find("txtDlg"))) {
        text->text = goalText;
    }
}

// Only location 0, levels 0 to 3, have a tutorial scene.
const char* CDialogGame::TutorialScene(int article, int episode) {
    if (article != 0) {
        return nullptr;
    }
    switch (episode) {
    case 0:
        return "dlgTutHint";
    case 1:
        return "dlgTutPurpose";
    case 2:
        return "dlgTutStay";
    case 3:
        return "dlgTutTime";
    default:
        return nullptr;
    }
}

void CDialogGame::OnFadeOutDone(std::string) {
    // Closing destroys this dialog: keep what the tutorial needs.
    LevelScreen* openingLevel = Level();
    const bool tutorial = offerTutorial;
    CloseAndResumeLevel();
    if (!tutorial) {
        return;
    }
    const char* scene = TutorialScene(LevelScreen::CurrentArticle(), LevelScreen::CurrentEpisode());
    // A tutorial whose scene is missing from the data is skipped, not shown.
    if (scene == nullptr || !SceneExists(scene)) {
        return;
    }
    // The level serves as both opener and owning level of the tutorial dialog.
    auto* tutor =
        new CDialogTutor(scene, LevelScreen::kTutorialDialogId, openingLevel, openingLevel);
    tutor->backdropMax = 0;
    tutor->Show();
}

} // namespace Tovo
