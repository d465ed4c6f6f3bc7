#pragma once

#include "gameplay/Countdown.h"
#include "gameplay/PlayerRecord.h"
#include "scene/CBaseMenu.h"

#include <array>
#include <memory>
#include <vector>

namespace Tovo {

class Image;
class MemoryImage;
class sObjButton;
class sObjCheck;
class sObjProgress;
class sObjSlideBar;
class sObjSprite;
class sObjText;

// The map: chapter pictures in a slide bar with a slider under it, four level
// buttons, the selected level's title as a waving banner beside its hero, and
// its best time. Entered after a won level it shows the result for two
// seconds, records the time, advances the player's progress and announces
// what was opened.
class CMapMenu : public CBaseMenu {
public:
    static constexpr int kMaxChapters = 14;
    static constexpr int kLevelButtons = 4;

    CMapMenu(const std::string& sceneName, bool afterWin);
    ~CMapMenu() override;

    void OnAttached(WidgetManager* m) override;
    void Tick() override;
    void Paint(Graphics& g) override;
    void OnClick(std::string name) override;
    void OnItemEvent(std::string name, int index) override;
    void OnValue(std::string name, float value) override;

    void SelectChapter(int chapter);
    void FinishIntro();
    void UpdateLevelButtons();
    void MarkChapter();
    void ShowLevelInfo();
    void ShowTitle(const std::string& text);

    sObjSlideBar* chapters = nullptr;
    sObjProgress* chapterSlider = nullptr;
    std::array<sObjButton*, kLevelButtons> levelButtons{};
    int32_t rememberedEpisode = 0;
    int32_t rememberedArticle = 0;
    sObjText* titleText = nullptr;
    std::unique_ptr<MemoryImage> titleImage;
    int32_t titleWidth = 0;
    int32_t titleHeight = 0;
    sObjSprite* heroPicture = nullptr;
    sObjSprite* oldHeroPicture = nullptr;
    bool titleShowing = false;
    sObjText* txtTime1 = nullptr;
    sObjText* txtName1 = nullptr;
    sObjText* txtTime2 = nullptr;
    sObjText* txtName2 = nullptr;
    sObjText* txtGlava = nullptr;
    sObjText* txtEpisode = nullptr;
    sObjText* txtGlava1 = nullptr;
    sObjText* txtEpisode1 = nullptr;
    sObjText* txtGlava2 = nullptr;
    sObjText* txtEpisode2 = nullptr;
    Countdown pictureBlink{0.5f, 0.0f, 0.01f};
    int32_t blinkState = 0;
    int32_t blinkAlpha = 0;
    int32_t blinkIndex = 0;
    Image* blinkImage = nullptr;
    Countdown intro{2.0f, 0.0f, 0.01f};
    bool introDone = false;
    bool ready = false;
    bool afterWin = false;
    bool gameComplete = false;

private:
    // The current player's record; a blank one while none is selected (the
    // application never shows the map then).
    PlayerRecord& Player();
    int LocationCount() const;
    int LevelsIn(int chapter) const;
    // Keeps the record's progress inside the game's locations and levels.
    void ClampProgress();
    void Remember();
    void SlideChaptersTo(int chapter);
    sObjCheck* ChapterItem(int index) const;
    // Image swaps hold archive images under the object's own key, so the
    // scene releases them like the images it loaded.
    void SetChapterImage(sObjCheck& item, const std::string& key);
    void SetHeroImage(const std::string& key);
    void ReleaseHeldImages();
    void SpawnAtButton(int button, std::string_view effect);

    PlayerRecord noPlayer;
    // The key under which blinkImage is held.
    std::string blinkKey;
};

} // namespace Tovo
