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
// what was opened. A chapter's story page opens over the map the first time
// the player reaches that chapter.
//
// The map reaches at most kMaxChapters chapters and kLevelButtons levels in
// each; datacheck refuses a game with more.
class CMapMenu : public CBaseMenu {
public:
    static constexpr int kMaxChapters = 14;
    static constexpr int kLevelButtons = 4;
    static constexpr int kStoryDialogId = 110;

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
    // Draws a level's title into the banner; an empty text clears it.
    void ShowTitle(const std::string& text);

    // Levels of a chapter the player may start: all of an earlier chapter,
    // those up to maxEpisode of the furthest one, none of a later one.
    int OpenLevels(int chapter);
    bool LevelOpen(int level);
    // A level of the current chapter that is a bonus level (its scene is
    // "LevelBonus%d%d" and there is no "Level%d%d").
    bool IsBonusLevel(int chapter, int level) const;
    // "Scene 2", or the bonus level's name.
    std::string LevelLabel(int chapter, int level) const;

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
    sObjText* txtBest = nullptr;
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
    // The newly opened chapter's picture over its locked item: brightening,
    // dimming, or none.
    enum class Blink : uint8_t { Idle, Brighten, Dim };
    Countdown pictureBlink{0.5f, 0.0f, 0.01f};
    Blink blink = Blink::Idle;
    int32_t blinkAlpha = 0;
    int32_t blinkIndex = 0;
    Image* blinkImage = nullptr;
    Countdown intro{2.0f, 0.0f, 0.01f};
    bool introDone = false;
    bool ready = false;
    bool afterWin = false;
    bool gameComplete = false;
    // The story page has been asked for (once per map screen).
    bool storyChecked = false;

private:
    // Construction steps.
    void FindObjects();
    void MoveChapterPicturesIntoSlideBar();
    void MakeTitleImage();
    // Entered after a won level: effects, blinking picture, result intro.
    void StartResultIntro();
    // Entered from the menu or a level left: ready at once.
    void StartAtRest();

    // Update steps.
    void TickIntro();
    void TickBlink();
    void SpawnIntroSparkles();
    void TickTitleBanner();
    // Opens the story page of the furthest chapter when this player has not
    // seen it and the map is at rest.
    void OpenStoryPageIfNew();

    void ShowBestTime();
    // The scene's objects as the base screen draws them, either without the
    // labels (texts and button captions) or the labels alone.
    void PaintObjects(Graphics& g, bool labels);
    // Advances article/episode past the won level; maxArticle and
    // maxEpisode only grow.
    void AdvanceProgress();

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
