/*
 * Runs the chapter map, where a chapter is chosen in a slide bar and a level with the level
 * buttons, both kept within the current player's unlocked progress. After a win the constructor
 * starts a timed intro with effects and, when a chapter opens, a blinking picture. FinishIntro
 * then records the result, advances and saves progress, and selects the new level. SelectChapter
 * and the level clicks rebuild the buttons, labels, hero picture and title banner. Tick advances
 * the timers and their handlers in a fixed order, and Paint layers images, effects and the banner
 * beneath all texts.
 */
#include "screens/CMapMenu.h"

#include "app/GameApp.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/PlayerFiles.h"
#include "gameplay/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/CFade.h"
#include "scene/MessageBanner.h"
#include "scene/SceneArchive.h"
#include "scene/SceneDraw.h"
#include "scene/sObjButton.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSlideBar.h"
#include "scene/sObjSprite.h"
#include "screens/CDialogStory.h"
#include "screens/ScreenHelpers.h"

#include <algorithm>
#include <cstdio>

namespace Tovo {

namespace {

// Writes at most 63 characters plus the terminator, so a longer result is cut short.
std::string Format(const char* pattern, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// StageKey(3) gives "3stage", the name of the third chapter's item and of its picture key.
std::string StageKey(int number) {
    return std::to_string(number) + "stage";
}

void SetText(sObjText* object, const std::string& text) {
    if (object != nullptr) {
        object->text = text;
    }
}

void Hide(sObjText* object) {
    if (object != nullptr) {
        object->SetVisible(false);
    }
}

} // namespace

CMapMenu::CMapMenu(const std::string& sceneName, bool afterWinValue)
    : CBaseMenu(sceneName), afterWin(afterWinValue) {
    if (afterWin && theGame != nullptr) {
        theGame->PlayMenuMusic();
    }
    // Progress is clamped first, because the locking in the slide bar and every later selection
    // read maxArticle, article and episode.
    ClampProgress();
    FindObjects();
    MoveChapterPicturesIntoSlideBar();
    // The title image must exist before a finished intro reaches ShowTitle through FinishIntro.
    MakeTitleImage();
    // Both timers start stopped; only StartResultIntro restarts them.
    intro.remaining = 0.0f;
    pictureBlink.remaining = 0.0f;
    blink = Blink::Idle;
    introDone = false;
    if (afterWin) {
        StartResultIntro();
    } else {
        StartAtRest();
    }
}

void CMapMenu::FindObjects() {
    const auto text = [&](const char* name) { return dynamic_cast<sObjText*>(Find(name)); };
    chapters = dynamic_cast<sObjSlideBar*>(Find("slideName"));
    chapterSlider = dynamic_cast<sObjProgress*>(Find("progressBar"));
    for (int i = 0; i < kLevelButtons; ++i) {
        // Buttons are named "btnLev1" upward; a missing or differently typed object leaves a null
        // entry, which every user checks.
        levelButtons[size_t(i)] = dynamic_cast<sObjButton*>(Find("btnLev" + std::to_string(i + 1)));
    }
    titleText = text("txtDyn");
    heroPicture = dynamic_cast<sObjSprite*>(Find("sprDynPic"));
    oldHeroPicture = dynamic_cast<sObjSprite*>(Find("sprDynPicOld"));
    txtBest = text("txtBest");
    txtTime1 = text("txtTime1");
    txtName1 = text("txtName1");
    txtTime2 = text("txtTime2");
    txtName2 = text("txtName2");
    txtGlava = text("txtGlava");
    txtEpisode = text("txtEpisode");
    txtGlava1 = text("txtGlava1");
    txtEpisode1 = text("txtEpisode1");
    txtGlava2 = text("txtGlava2");
    txtEpisode2 = text("txtEpisode2");
}

void CMapMenu::MoveChapterPicturesIntoSlideBar() {
    const PlayerRecord& player = Player();
    // Stops at once without a slide bar, which leaves the items in the scene.
    for (int i = 1; i <= kMaxChapters && chapters != nullptr; ++i) {
        const std::string name = StageKey(i);
        auto it = std::find_if(scene.begin(), scene.end(),
                               [&](const auto& object) { return object->name == name; });
        if (it == scene.end()) {
            continue;
        }
        // Taken out of the scene so that the slide bar owns and draws it, not the scene loop.
        std::unique_ptr<sObj> object = std::move(*it);
        scene.erase(it);
        auto* item = dynamic_cast<sObjCheck*>(object.get());
        if (item != nullptr) {
            item->highlightMargin = 4;
            item->highlightColour = Color(255, 255, 0);
            // Chapter index i - 1 beyond maxArticle stays locked; with maxArticle 1, "1stage" and
            // "2stage" get their pictures and "3stage" is disabled.
            if (i - 1 > player.maxArticle) {
                item->state = sObjCheck::Disabled;
            } else {
                SetChapterImage(*item, name);
            }
        }
        chapters->AddItem(std::move(object));
    }
}

void CMapMenu::MakeTitleImage() {
    if (titleText != nullptr) {
        // Sized from the text's corners, X(1) - X(0) by Y(3) - Y(0), and at least 1 by 1.
        titleWidth = std::max(1, int(titleText->X(1) - titleText->X(0)));
        titleHeight = std::max(1, int(titleText->Y(3) - titleText->Y(0)));
        titleImage = std::make_unique<MemoryImage>(titleWidth, titleHeight);
    }
}

void CMapMenu::StartResultIntro() {
    const PlayerRecord& player = Player();
    intro.Restart();
    const int article = player.article;
    const int episode = player.episode;
    // article and episode still name the level just won, because AdvanceProgress runs only later,
    // in FinishIntro.
    if (episode + 1 < LevelsIn(article)) {
        SpawnAtButton(episode + 1, "trismall");
    } else if (article + 1 < LocationCount()) {
        // A finished chapter gets effects over every button, and the next chapter's picture blinks
        // over item article + 1, keyed article + 2 because StageKey counts from 1; winning the
        // last level of chapter 0 blinks "2stage" over item 1.
        for (int i = 0; i < kLevelButtons; ++i) {
            SpawnAtButton(i, "trismall");
        }
        blink = Blink::Brighten;
        pictureBlink.Restart();
        blinkImage = ReplaceHeldImage(blinkKey, StageKey(article + 2));
        blinkIndex = article + 1;
    } else {
        // Nothing is left to win, so the intro is skipped and the result is recorded at once.
        gameComplete = true;
        introDone = true;
        FinishIntro();
    }
    if (!gameComplete) {
        SpawnGameEffect("magicrain", 117.0f, 148.0f);
    }
    if (!introDone) {
        // Paint keeps the title hidden until FinishIntro sets ready.
        ready = false;
    }
}

void CMapMenu::StartAtRest() {
    introDone = true;
    // Without a result to show, the result fields are hidden and the slider can be dragged at
    // once.
    Hide(txtGlava1);
    Hide(txtEpisode1);
    Hide(txtTime1);
    Hide(txtName1);
    if (chapterSlider != nullptr) {
        chapterSlider->SetDraggable(true);
    }
    ready = true;
}

CMapMenu::~CMapMenu() {
    // The banner is shared; it is stopped only while it still shows this map's title image, which
    // is freed with this menu.
    if (MessageBanner::Instance().image == titleImage.get()) {
        MessageBanner::Instance().Stop();
        MessageBanner::Instance().image = nullptr;
    }
    // Only the blink picture is released here.
    ReleaseHeldImages();
}

PlayerRecord& CMapMenu::Player() {
    PlayerRecord* player = CurrentPlayer();
    // Without a current player the map works on noPlayer, so reads and writes stay valid but go to
    // that fallback record.
    return player != nullptr ? *player : noPlayer;
}

int CMapMenu::LocationCount() const {
    return int(levelsPerLocation.size());
}

int CMapMenu::LevelsIn(int chapter) const {
    // Any index outside the list gives 0 levels.
    return chapter >= 0 && chapter < LocationCount() ? levelsPerLocation[size_t(chapter)] : 0;
}

void CMapMenu::ClampProgress() {
    PlayerRecord& player = Player();
    // With no locations last is 0 and every field clamps to 0; with level counts {4, 3}, a
    // maxArticle of 5 becomes 1 and a maxEpisode of 7 becomes 2.
    const int last = std::max(0, LocationCount() - 1);
    player.maxArticle = std::clamp(player.maxArticle, 0, last);
    // The order matters, since each bound uses a field clamped before it.
    player.article = std::clamp(player.article, 0, player.maxArticle);
    player.maxEpisode =
        std::clamp(player.maxEpisode, 0, std::max(0, LevelsIn(player.maxArticle) - 1));
    player.episode = std::clamp(player.episode, 0, std::max(0, OpenLevels(player.article) - 1));
}

int CMapMenu::OpenLevels(int chapter) {
    const PlayerRecord& player = Player();
    if (chapter < 0 || chapter > player.maxArticle) {
        return 0;
    }
    const int levels = LevelsIn(chapter);
    // Earlier chapters are fully open and the furthest one up to maxEpisode + 1; with 4 levels and
    // maxEpisode 1 two are open, and a locked chapter has none.
    return chapter < player.maxArticle ? levels : std::min(levels, player.maxEpisode + 1);
}

bool CMapMenu::LevelOpen(int level) {
    // Also bounded by the button count, since a level without a button cannot be chosen.
    return level >= 0 && level < kLevelButtons && level < OpenLevels(Player().article);
}

bool CMapMenu::IsBonusLevel(int chapter, int level) const {
    const std::string plain = Format("Level%d%d", chapter + 1, level + 1);
    const std::string bonus = Format("LevelBonus%d%d", chapter + 1, level + 1);
    // A level is a bonus only when its plain scene is missing and the bonus scene exists; chapter
    // 0, level 2 checks "Level13" and "LevelBonus13".
    return !SceneExists(plain) && SceneExists(bonus);
}

std::string CMapMenu::LevelLabel(int chapter, int level) const {
    if (IsBonusLevel(chapter, level)) {
        // An empty "episode_bonus" text falls back to the numbered label.
        if (std::string name = GetText("episode_bonus"); !name.empty()) {
            return name;
        }
    }
    return NumberedText("episode", level + 1);
}

void CMapMenu::Remember() {
    // SelectChapter restores this level when this chapter is chosen again.
    rememberedEpisode = Player().episode;
    rememberedArticle = Player().article;
}

void CMapMenu::SlideChaptersTo(int chapter) {
    if (chapters == nullptr) {
        return;
    }
    chapters->SlideTo(chapter);
    if (chapterSlider != nullptr) {
        // Keeps the slider's value in step with the bar's position after every move.
        chapterSlider->SetValue(chapters->GetPosition());
    }
}

sObjCheck* CMapMenu::ChapterItem(int index) const {
    if (chapters == nullptr || index < 0 || index >= int(chapters->items.size())) {
        return nullptr;
    }
    // Null for an index out of range or for an item that is not a check.
    return dynamic_cast<sObjCheck*>(chapters->items[size_t(index)].get());
}

void CMapMenu::SetChapterImage(sObjCheck& item, const std::string& key) {
    item.image = ReplaceHeldImage(item.imageKey, key);
}

void CMapMenu::SetHeroImage(const std::string& key) {
    if (heroPicture == nullptr) {
        return;
    }
    // The old picture stays under the new one while it fades in.
    if (oldHeroPicture != nullptr) {
        // The old sprite takes over the hero's current key before the hero gets the new one; when
        // the hero has no key yet, the old sprite's image is released instead.
        if (heroPicture->imageKey.empty()) {
            ReleaseHeldImage(oldHeroPicture->imageKey);
            oldHeroPicture->image = nullptr;
        } else {
            oldHeroPicture->image =
                ReplaceHeldImage(oldHeroPicture->imageKey, heroPicture->imageKey);
        }
    }
    heroPicture->image = ReplaceHeldImage(heroPicture->imageKey, key);
}

void CMapMenu::ReleaseHeldImages() {
    ReleaseHeldImage(blinkKey);
    blinkImage = nullptr;
}

void CMapMenu::SpawnAtButton(int button, std::string_view effect) {
    if (button < 0 || button >= kLevelButtons || levelButtons[size_t(button)] == nullptr) {
        return;
    }
    float x = 0.0f, y = 0.0f;
    // Effects start at the centre of the button's quad.
    QuadCentre(levelButtons[size_t(button)]->quad, x, y);
    SpawnGameEffect(effect, x, y);
}

void CMapMenu::OnAttached(WidgetManager* m) {
    CBaseMenu::OnAttached(m);
    // Remember comes first, so SelectChapter takes its remembered-chapter branch and keeps the
    // current level.
    Remember();
    if (chapters != nullptr) {
        chapters->JumpTo(Player().article);
        if (chapterSlider != nullptr) {
            chapterSlider->SetValue(chapters->GetPosition());
        }
    }
    SelectChapter(Player().article);
}

void CMapMenu::SelectChapter(int chapter) {
    PlayerRecord& player = Player();
    player.article = chapter;
    // A different chapter that is the furthest selects its highest open level, the remembered
    // chapter gets its remembered level, and any other chapter starts at level 0; with chapter 0,
    // level 2 remembered, choosing furthest chapter 1 with maxEpisode 1 selects 1, and going back
    // to 0 selects 2.
    if (chapter != rememberedArticle && chapter == player.maxArticle) {
        player.episode = player.maxEpisode;
    } else if (chapter == rememberedArticle) {
        player.episode = rememberedEpisode;
    } else {
        player.episode = 0;
    }
    UpdateLevelButtons();
    ShowLevelInfo();
    MarkChapter();
}

void CMapMenu::FinishIntro() {
    PlayerRecord& player = Player();
    ready = true;
    // The won level is shown and its best time recorded before AdvanceProgress moves article and
    // episode on.
    if (afterWin) {
        SetText(txtTime1, MinutesSeconds(GameClock));
        SetText(txtName1, std::string(player.Name()));
        SetText(txtGlava1, NumberedText("article", player.article + 1));
        SetText(txtEpisode1, LevelLabel(player.article, player.episode));
        RecordBestTime(player.article, player.episode, GameClock);
        AdvanceProgress();
        SaveCurrentPlayer();
    } else {
        Hide(txtTime1);
        Hide(txtName1);
        Hide(txtGlava1);
        Hide(txtEpisode1);
    }
    // Remember makes the SelectChapter below keep the advanced level rather than reset it.
    Remember();
    SlideChaptersTo(player.article);
    SelectChapter(player.article);
    if (chapterSlider != nullptr) {
        chapterSlider->SetDraggable(true);
    }
}

void CMapMenu::AdvanceProgress() {
    PlayerRecord& player = Player();
    // In a chapter of 4 levels, episode 1 moves to 2, while episode 3 moves on to level 0 of the
    // next chapter.
    if (player.episode + 1 < LevelsIn(player.article)) {
        ++player.episode;
        if (player.article == player.maxArticle) {
            // Replaying an earlier level of the furthest chapter never locks
            // the levels opened after it.
            player.maxEpisode = std::max(player.maxEpisode, player.episode);
        }
        return;
    }
    player.episode = 0;
    if (player.article < LocationCount() - 1) {
        ++player.article;
        // Entering a chapter for the first time opens only its first level.
        if (player.maxArticle < player.article) {
            player.maxArticle = player.article;
            player.maxEpisode = 0;
        }
    } else {
        // The last level of the game: it stays selected behind the win.
        gameComplete = true;
        player.episode = std::max(0, LevelsIn(player.article) - 1);
    }
}

void CMapMenu::UpdateLevelButtons() {
    const PlayerRecord& player = Player();
    const int levels = LevelsIn(player.article);
    for (int i = 0; i < kLevelButtons; ++i) {
        sObjButton* button = levelButtons[size_t(i)];
        if (button == nullptr) {
            continue;
        }
        // A chapter with fewer levels shows fewer buttons.
        button->SetVisible(i < levels);
        if (i < levels) {
            button->caption = LevelLabel(player.article, i);
        }
        // cels[1] is 1 only on the selected level's button.
        button->cels[1] = i == player.episode ? 1 : 0;
        button->colour = RGB{};
        // Locked buttons are disabled, drawn at alpha 100 and given cel 0.
        if (!LevelOpen(i)) {
            button->state = sObjButton::Disabled;
            button->cels[0] = 0;
            button->alpha = 100;
        } else {
            button->state = sObjButton::Normal;
            button->alpha = 255;
        }
    }
}

void CMapMenu::MarkChapter() {
    if (chapters == nullptr) {
        return;
    }
    for (int i = 0; i < int(chapters->items.size()); ++i) {
        if (sObjCheck* item = ChapterItem(i)) {
            // Highlights only the current chapter's item.
            item->highlighted = i == Player().article;
        }
    }
}

void CMapMenu::ShowLevelInfo() {
    const PlayerRecord& player = Player();
    titleShowing = true;
    // The title and hero keys use the chapter plus 1 but the level as it is: chapter 0, level 2
    // reads "txtLev12" and "hero_12", while the label is numbered level + 1.
    const std::string chapterText = NumberedText("article", player.article + 1);
    const std::string levelText = LevelLabel(player.article, player.episode);
    SetText(txtGlava, chapterText);
    SetText(txtGlava2, chapterText);
    SetText(txtEpisode, levelText);
    SetText(txtEpisode2, levelText);
    // With the game complete the map announces nothing.
    ShowTitle(gameComplete ? std::string()
                           : GetText(Format("txtLev%d%d", player.article + 1, player.episode)));
    SetHeroImage(Format("hero_%d%d", player.article + 1, player.episode));
    ShowBestTime();
}

void CMapMenu::ShowBestTime() {
    const PlayerRecord& player = Player();
    const BestTime* best = FindBestTime(player.article, player.episode);
    if (txtBest != nullptr) {
        const std::string relaxedLabel = GetText("best_time_relaxed");
        // The relaxed label needs a record that counts as relaxed and a non-empty text; otherwise
        // "best_time" is shown.
        txtBest->text = best != nullptr && BestTimeIsRelaxed(*best) && !relaxedLabel.empty()
                            ? relaxedLabel
                            : GetText("best_time");
    }
    if (best != nullptr) {
        SetText(txtTime2, MinutesSeconds(best->timeMs));
        SetText(txtName2, std::string(best->Name()));
    } else {
        // One mark for a level nobody has won yet.
        SetText(txtTime2, GetText("no_record"));
        SetText(txtName2, std::string());
    }
}

void CMapMenu::ShowTitle(const std::string& text) {
    if (titleImage == nullptr || titleText == nullptr) {
        return;
    }
    {
        Graphics g(titleImage.get());
        // Erased even for an empty title, because Paint shows this image once no banner is
        // playing.
        g.EraseArea(0, 0, titleWidth, titleHeight);
        if (!text.empty() && titleText->font != nullptr) {
            g.SetCurrentFont(titleText->font);
            g.SetCurrentColorARGB(ChannelByte(titleText->alpha), ChannelByte(titleText->colour.red),
                                  ChannelByte(titleText->colour.green),
                                  ChannelByte(titleText->colour.blue));
            // Drawn with the text object's font, colour, alpha, line spacing and alignment,
            // wrapped to the image.
            g.PutTextWrapped(Rect(0, 0, titleWidth, titleHeight), text, titleText->lineSpacing,
                             titleText->align);
        }
    }
    titleImage->MarkPixelsChanged();
    MessageBanner& banner = MessageBanner::Instance();
    if (text.empty()) {
        // The previous level's title must not stay on screen.
        if (banner.image == titleImage.get()) {
            banner.Stop();
        }
        return;
    }
    banner.Start(MessageBanner::Vanish, 20, 6.05f, 40.0f, titleImage.get(), titleText->X(0),
                 titleText->Y(0), 1.0f, 5.0f);
}

void CMapMenu::Tick() {
    CBaseMenu::Tick();
    // Timers advance before the handlers that read them.
    TheParticleSystem().Tick();
    intro.Tick();
    pictureBlink.Tick();
    TickIntro();
    TickBlink();
    SpawnIntroSparkles();
    TickTitleBanner();
    OpenStoryPageIfNew();
}

void CMapMenu::TickIntro() {
    // Runs once, on the first tick after the intro timer has stopped.
    if (!intro.Running() && !introDone) {
        FinishIntro();
        introDone = true;
    }
}

// The new chapter's picture brightens and dims over its locked item while
// the result shows, and replaces it at the first full brightness after.
void CMapMenu::TickBlink() {
    if (blink == Blink::Brighten) {
        if (pictureBlink.Running()) {
            // Alpha rises as the timer runs down: with Left() at 0.4 it is int(0.6 * 255) = 153.
            blinkAlpha = int32_t((1.0f - pictureBlink.Left()) * 255.0f);
        } else if (introDone) {
            // The picture is swapped in only at the end of a brighten phase after the intro; a
            // missing item or image just ends the blink.
            if (sObjCheck* item = ChapterItem(blinkIndex); item != nullptr && blinkImage) {
                SetChapterImage(*item, blinkKey);
                // Unchecked lifts the Disabled state set when the chapter items were built.
                item->state = sObjCheck::Unchecked;
            }
            blink = Blink::Idle;
        } else {
            // Until the intro ends the blink alternates, with a dim phase after each brighten
            // phase.
            pictureBlink.Restart();
            blink = Blink::Dim;
        }
    } else if (blink == Blink::Dim) {
        blinkAlpha = int32_t(pictureBlink.Left() * 255.0f);
        if (!pictureBlink.Running()) {
            pictureBlink.Restart();
            blink = Blink::Brighten;
        }
    }
}

void CMapMenu::SpawnIntroSparkles() {
    // Every seventh tick during the intro a sparkle spawns at x = 117 + RandomInt(553) and y = 148
    // + RandomInt(388).
    if (!introDone && tickCount % 7 == 0 && !gameComplete) {
        // x first, then y: the order of the draws is part of a recording.
        const float x = float(117 + RandomInt(670 - 117));
        const float y = float(148 + RandomInt(536 - 148));
        SpawnGameEffect("rotate", x, y);
    }
}

void CMapMenu::TickTitleBanner() {
    MessageBanner& banner = MessageBanner::Instance();
    // The banner is updated on every tick, even when no title is showing.
    banner.Update(int(tickCount));
    if (!titleShowing) {
        return;
    }
    if (!banner.countdown.Running()) {
        titleShowing = false;
        if (heroPicture != nullptr) {
            heroPicture->alpha = 255;
        }
        if (oldHeroPicture != nullptr) {
            ReleaseHeldImage(oldHeroPicture->imageKey);
            oldHeroPicture->image = nullptr;
        }
    } else if (heroPicture != nullptr) {
        // The hero fades in three times faster than the banner runs: with Left() at 0.9 alpha is
        // int(0.1 * 750) = 75, and it reaches 255 once about a third has passed.
        heroPicture->alpha = std::min(255, int((1.0f - banner.countdown.Left()) * 750.0f));
    }
}

void CMapMenu::OpenStoryPageIfNew() {
    // Checked once per map, and only after the intro, the blink and the screen fade have all
    // finished.
    if (storyChecked || !introDone || !ready || blink != Blink::Idle || gameComplete ||
        !CFade::IsFinishedNow()) {
        return;
    }
    storyChecked = true;
    PlayerRecord* player = CurrentPlayer();
    if (player == nullptr || player->StorySeen(player->maxArticle) ||
        !SceneExists(CDialogStory::kSceneName)) {
        return;
    }
    // Marked and saved before the dialog opens, so the story page for the furthest chapter shows
    // once per player.
    player->MarkStorySeen(player->maxArticle);
    SaveCurrentPlayer();
    (new CDialogStory(kStoryDialogId, this, player->maxArticle))->Show();
}

void CMapMenu::Paint(Graphics& g) {
    // The labels come last, so that the effects never cover a text.
    PaintObjects(g, false);
    if (blink != Blink::Idle && blinkImage != nullptr) {
        if (const sObjCheck* item = ChapterItem(blinkIndex)) {
            g.SetTintImages(true);
            // The blink picture is tinted white at blinkAlpha and drawn at the locked item's
            // corner.
            g.SetCurrentColorARGB(ChannelByte(blinkAlpha), 255, 255, 255);
            g.PutImage(blinkImage, int(item->X(0)), int(item->Y(0)));
            g.SetTintImages(false);
        }
    }
    TheParticleSystem().Draw(g);
    // While a title plays the banner is drawn in 3D; after that the finished title image stays in
    // its place.
    if (titleShowing && ready) {
        g.SetTintImages(true);
        g.Begin3D(sharedCamera);
        MessageBanner::Instance().Draw(g);
        g.End3D();
        g.SetTintImages(false);
    } else if (ready && titleImage != nullptr && titleText != nullptr) {
        g.PutImage(titleImage.get(), int(titleText->X(0)), int(titleText->Y(0)) + 1);
    }
    PaintObjects(g, true);
}

void CMapMenu::PaintObjects(Graphics& g, bool labels) {
    int w = 0, h = 0;
    ScreenSize(*this, w, h);
    Matrix4 world, projection, view;
    ScreenMatrices(w, h, world, projection, view);
    g.SetTintImages(true);
    g.Begin3D(world, projection, view);
    for (const auto& object : scene) {
        // The first pass skips texts and draws only button images; the second pass draws texts and
        // button captions.
        if (auto* text = dynamic_cast<sObjText*>(object.get())) {
            if (labels) {
                text->Draw(g);
            }
        } else if (auto* button = dynamic_cast<sObjButton*>(object.get())) {
            if (labels) {
                button->DrawCaption(g);
            } else {
                button->DrawImage(g);
            }
        } else if (!labels) {
            object->Draw(g);
        }
    }
    g.End3D();
    g.SetTintImages(false);
}

void CMapMenu::OnClick(std::string name) {
    PlayClickSound();
    // Clicks during the intro still sound but do nothing else.
    if (!introDone) {
        return;
    }
    PlayerRecord& player = Player();
    // Falls back to the player's chapter when there is no slide bar.
    const int current = chapters != nullptr ? chapters->current : player.article;
    if (name == "btnContinue") {
        SaveCurrentPlayer();
        // Progress is saved before leaving, and a finished game goes to the win screen instead of
        // a level.
        if (gameComplete) {
            RequestScreen(SCREEN_WIN, SCREEN_MAP, 0);
        } else {
            RequestScreen(SCREEN_LEVEL, SCREEN_MAP, 0);
        }
    } else if (name == "btnMenu") {
        SaveCurrentPlayer();
        RequestScreen(SCREEN_MAIN_MENU, SCREEN_MAP, 0);
    } else if (name == "btnLeft" || name == "btnRight") {
        const int target = name == "btnLeft" ? current - 1 : current + 1;
        // The arrows never move below chapter 0 or past the furthest unlocked chapter.
        if (target < 0 || target > player.maxArticle || chapters == nullptr) {
            return;
        }
        SlideChaptersTo(target);
        if (chapters->current != player.article) {
            SelectChapter(chapters->current);
        }
    } else if (name.size() == 7 && name.compare(0, 6, "btnLev") == 0 && name[6] >= '1' &&
               name[6] <= '4') {
        // Only "btnLev1" to "btnLev4" match; "btnLev3" gives level 2.
        const int level = name[6] - '1';
        if (!LevelOpen(level)) {
            return;
        }
        // Clicking the level already selected only remembers it.
        if (player.episode == level) {
            Remember();
            return;
        }
        player.episode = level;
        Remember();
        UpdateLevelButtons();
        ShowLevelInfo();
    }
}

void CMapMenu::OnItemEvent(std::string name, int index) {
    (void)name;
    PlayClickSound();
    // Locked chapters are disabled and send nothing; the bound keeps a stray
    // event from opening one.
    if (!introDone || index == Player().article || index < 0 || index > Player().maxArticle ||
        chapters == nullptr) {
        return;
    }
    SlideChaptersTo(index);
    SelectChapter(chapters->current);
}

void CMapMenu::OnValue(std::string name, float value) {
    if (name != "progressBar" || !introDone || chapters == nullptr || chapterSlider == nullptr ||
        chapters->items.empty()) {
        return;
    }
    const int count = int(chapters->items.size());
    // The slider's range is split into one band per item: with 4 items, a value of 0.6 gives 0.6 /
    // 0.25 = 2.4, which is chapter 2.
    const int n = int(value / (1.0f / float(count)));
    // A locked chapter is refused, and the slider snaps back to the bar's position.
    if (n > Player().maxArticle) {
        chapterSlider->SetValue(chapters->GetPosition());
        return;
    }
    // A value of 1.0 gives n equal to the item count, so n is clamped to the last item.
    chapters->SlideTo(std::min(n, count - 1));
    chapterSlider->SetValue(chapters->GetPosition());
    // The second click sound plays only when the chapter actually changes.
    if (chapters->current != Player().article) {
        PlayClickSound();
        SelectChapter(chapters->current);
    }
}

} // namespace Tovo
