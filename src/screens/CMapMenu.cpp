#include "screens/CMapMenu.h"

#include "app/GameApp.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/PlayerFiles.h"
#include "gameplay/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/MessageBanner.h"
#include "scene/SceneArchive.h"
#include "scene/SceneDraw.h"
#include "scene/sObjButton.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSlideBar.h"
#include "scene/sObjSprite.h"
#include "screens/ScreenHelpers.h"

#include <algorithm>
#include <cstdio>

namespace Tovo {

namespace {

std::string Format(const char* pattern, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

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
    ClampProgress();

    chapters = dynamic_cast<sObjSlideBar*>(Find("slideName"));
    chapterSlider = dynamic_cast<sObjProgress*>(Find("progressBar"));
    for (int i = 0; i < kLevelButtons; ++i) {
        levelButtons[size_t(i)] = dynamic_cast<sObjButton*>(Find("btnLev" + std::to_string(i + 1)));
    }
    titleText = dynamic_cast<sObjText*>(Find("txtDyn"));
    heroPicture = dynamic_cast<sObjSprite*>(Find("sprDynPic"));
    oldHeroPicture = dynamic_cast<sObjSprite*>(Find("sprDynPicOld"));
    txtTime1 = dynamic_cast<sObjText*>(Find("txtTime1"));
    txtName1 = dynamic_cast<sObjText*>(Find("txtName1"));
    txtTime2 = dynamic_cast<sObjText*>(Find("txtTime2"));
    txtName2 = dynamic_cast<sObjText*>(Find("txtName2"));
    txtGlava = dynamic_cast<sObjText*>(Find("txtGlava"));
    txtEpisode = dynamic_cast<sObjText*>(Find("txtEpisode"));
    txtGlava1 = dynamic_cast<sObjText*>(Find("txtGlava1"));
    txtEpisode1 = dynamic_cast<sObjText*>(Find("txtEpisode1"));
    txtGlava2 = dynamic_cast<sObjText*>(Find("txtGlava2"));
    txtEpisode2 = dynamic_cast<sObjText*>(Find("txtEpisode2"));

    // Chapter pictures move from the scene into the slide bar.
    const PlayerRecord& player = Player();
    for (int i = 1; i <= kMaxChapters && chapters != nullptr; ++i) {
        const std::string name = StageKey(i);
        auto it = std::find_if(scene.begin(), scene.end(),
                               [&](const auto& object) { return object->name == name; });
        if (it == scene.end()) {
            continue;
        }
        std::unique_ptr<sObj> object = std::move(*it);
        scene.erase(it);
        auto* item = dynamic_cast<sObjCheck*>(object.get());
        if (item != nullptr) {
            item->highlightMargin = 4;
            item->highlightColour = Color(255, 255, 0);
            if (i - 1 > player.maxArticle) {
                item->state = sObjCheck::Disabled;
            } else {
                SetChapterImage(*item, name);
            }
        }
        chapters->AddItem(std::move(object));
    }

    if (titleText != nullptr) {
        titleWidth = std::max(1, int(titleText->X(1) - titleText->X(0)));
        titleHeight = std::max(1, int(titleText->Y(3) - titleText->Y(0)));
        titleImage = std::make_unique<MemoryImage>(titleWidth, titleHeight);
    }
    intro.remaining = 0.0f;
    pictureBlink.remaining = 0.0f;
    blinkState = 0;
    introDone = false;

    if (afterWin) {
        intro.Restart();
        const int article = player.article;
        const int episode = player.episode;
        if (episode + 1 < LevelsIn(article)) {
            SpawnAtButton(episode + 1, "trismall");
        } else if (article + 1 < LocationCount()) {
            for (int i = 0; i < kLevelButtons; ++i) {
                SpawnAtButton(i, "trismall");
            }
            blinkState = 1;
            pictureBlink.Restart();
            blinkImage = ReplaceHeldImage(blinkKey, StageKey(article + 2));
            blinkIndex = article + 1;
        } else {
            gameComplete = true;
            introDone = true;
            FinishIntro();
        }
        if (!gameComplete) {
            SpawnGameEffect("magicrain", 117.0f, 148.0f);
        }
        if (!introDone) {
            ready = false;
        }
    } else {
        introDone = true;
        Hide(txtGlava1);
        Hide(txtEpisode1);
        Hide(txtTime1);
        Hide(txtName1);
        if (chapterSlider != nullptr) {
            chapterSlider->SetDraggable(true);
        }
        ready = true;
    }
}

CMapMenu::~CMapMenu() {
    if (MessageBanner::Instance().image == titleImage.get()) {
        MessageBanner::Instance().Stop();
        MessageBanner::Instance().image = nullptr;
    }
    ReleaseHeldImages();
}

PlayerRecord& CMapMenu::Player() {
    PlayerRecord* player = CurrentPlayer();
    return player != nullptr ? *player : noPlayer;
}

int CMapMenu::LocationCount() const {
    return int(levelsPerLocation.size());
}

int CMapMenu::LevelsIn(int chapter) const {
    return chapter >= 0 && chapter < LocationCount() ? levelsPerLocation[size_t(chapter)] : 0;
}

void CMapMenu::ClampProgress() {
    PlayerRecord& player = Player();
    const int last = std::max(0, LocationCount() - 1);
    player.maxArticle = std::clamp(player.maxArticle, 0, last);
    player.article = std::clamp(player.article, 0, player.maxArticle);
    const auto lastLevel = [&](int chapter) { return std::max(0, LevelsIn(chapter) - 1); };
    player.maxEpisode = std::clamp(player.maxEpisode, 0, lastLevel(player.maxArticle));
    const int openInArticle =
        player.article == player.maxArticle ? player.maxEpisode : lastLevel(player.article);
    player.episode = std::clamp(player.episode, 0, openInArticle);
}

void CMapMenu::Remember() {
    rememberedEpisode = Player().episode;
    rememberedArticle = Player().article;
}

void CMapMenu::SlideChaptersTo(int chapter) {
    if (chapters == nullptr) {
        return;
    }
    chapters->SlideTo(chapter);
    if (chapterSlider != nullptr) {
        chapterSlider->SetValue(chapters->GetPosition());
    }
}

sObjCheck* CMapMenu::ChapterItem(int index) const {
    if (chapters == nullptr || index < 0 || index >= int(chapters->items.size())) {
        return nullptr;
    }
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
    QuadCentre(levelButtons[size_t(button)]->quad, x, y);
    SpawnGameEffect(effect, x, y);
}

void CMapMenu::OnAttached(WidgetManager* m) {
    CBaseMenu::OnAttached(m);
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
    if (afterWin) {
        SetText(txtTime1, MinutesSeconds(GameClock));
        SetText(txtName1, std::string(player.Name()));
        SetText(txtGlava1, NumberedText("article", player.article + 1));
        SetText(txtEpisode1, NumberedText("episode", player.episode + 1));
        RecordBestTime(player.article, player.episode, GameClock);

        if (player.episode + 1 < LevelsIn(player.article)) {
            ++player.episode;
            if (player.article == player.maxArticle) {
                player.maxEpisode = player.episode;
            }
        } else {
            player.episode = 0;
            if (player.article < LocationCount() - 1) {
                ++player.article;
                if (player.maxArticle < player.article) {
                    player.maxArticle = player.article;
                    player.maxEpisode = 0;
                }
            } else {
                gameComplete = true;
                player.episode = 3;
            }
        }
        SaveCurrentPlayer();
    } else {
        Hide(txtTime1);
        Hide(txtName1);
        Hide(txtGlava1);
        Hide(txtEpisode1);
    }
    Remember();
    SlideChaptersTo(player.article);
    SelectChapter(player.article);
    if (chapterSlider != nullptr) {
        chapterSlider->SetDraggable(true);
    }
}

void CMapMenu::UpdateLevelButtons() {
    const PlayerRecord& player = Player();
    const int open = player.article != player.maxArticle ? 3 : player.maxEpisode;
    for (int i = 0; i < kLevelButtons; ++i) {
        sObjButton* button = levelButtons[size_t(i)];
        if (button == nullptr) {
            continue;
        }
        button->cels[1] = i == player.episode ? 1 : 0;
        button->colour = RGB{};
        if (i > open) {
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
            item->highlighted = i == Player().article;
        }
    }
}

void CMapMenu::ShowLevelInfo() {
    const PlayerRecord& player = Player();
    titleShowing = true;
    const std::string chapterText = NumberedText("article", player.article + 1);
    const std::string levelText = NumberedText("episode", player.episode + 1);
    SetText(txtGlava, chapterText);
    SetText(txtGlava2, chapterText);
    SetText(txtEpisode, levelText);
    SetText(txtEpisode2, levelText);
    ShowTitle(GetText(Format("txtLev%d%d", player.article + 1, player.episode)));
    SetHeroImage(Format("hero_%d%d", player.article + 1, player.episode));

    if (const BestTime* best = FindBestTime(player.article, player.episode)) {
        SetText(txtTime2, MinutesSeconds(best->timeMs));
        SetText(txtName2, std::string(best->Name()));
    } else {
        const std::string none = GetText("no_record");
        SetText(txtTime2, none);
        SetText(txtName2, none);
    }
}

void CMapMenu::ShowTitle(const std::string& text) {
    if (text.empty() || titleImage == nullptr || titleText == nullptr) {
        return;
    }
    {
        Graphics g(titleImage.get());
        g.EraseArea(0, 0, titleWidth, titleHeight);
        g.SetCurrentFont(titleText->font);
        g.SetCurrentColorARGB(ChannelByte(titleText->alpha), ChannelByte(titleText->colour.red),
                              ChannelByte(titleText->colour.green),
                              ChannelByte(titleText->colour.blue));
        if (titleText->font != nullptr) {
            g.PutTextWrapped(Rect(0, 0, titleWidth, titleHeight), text, titleText->lineSpacing,
                             titleText->align);
        }
    }
    titleImage->MarkPixelsChanged();
    MessageBanner::Instance().Start(MessageBanner::Vanish, 20, 6.05f, 40.0f, titleImage.get(),
                                    titleText->X(0), titleText->Y(0), 1.0f, 5.0f);
}

void CMapMenu::Tick() {
    CBaseMenu::Tick();
    TheParticleSystem().Tick();
    intro.Tick();
    pictureBlink.Tick();
    if (!intro.Running() && !introDone) {
        FinishIntro();
        introDone = true;
    }

    if (blinkState == 1) {
        if (pictureBlink.Running()) {
            blinkAlpha = int32_t((1.0f - pictureBlink.Left()) * 255.0f);
        } else if (introDone) {
            if (sObjCheck* item = ChapterItem(blinkIndex); item != nullptr && blinkImage) {
                // The new location's picture takes the locked item's place.
                SetChapterImage(*item, blinkKey);
                item->state = sObjCheck::Unchecked;
            }
            blinkState = 0;
        } else {
            pictureBlink.Restart();
            blinkState = 2;
        }
    } else if (blinkState == 2) {
        blinkAlpha = int32_t(pictureBlink.Left() * 255.0f);
        if (!pictureBlink.Running()) {
            pictureBlink.Restart();
            blinkState = 1;
        }
    }

    if (!introDone && tickCount % 7 == 0 && !gameComplete) {
        SpawnGameEffect("rotate", float(117 + RandomInt(670 - 117)),
                        float(148 + RandomInt(536 - 148)));
    }
    MessageBanner& banner = MessageBanner::Instance();
    banner.Update(int(tickCount));
    if (titleShowing) {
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
            heroPicture->alpha = std::min(255, int((1.0f - banner.countdown.Left()) * 750.0f));
        }
    }
}

void CMapMenu::Paint(Graphics& g) {
    CBaseMenu::Paint(g);
    if (blinkState != 0 && blinkImage != nullptr) {
        if (const sObjCheck* item = ChapterItem(blinkIndex)) {
            g.SetTintImages(true);
            g.SetCurrentColorARGB(ChannelByte(blinkAlpha), 255, 255, 255);
            g.PutImage(blinkImage, int(item->X(0)), int(item->Y(0)));
            g.SetTintImages(false);
        }
    }
    if (titleShowing && ready) {
        g.SetTintImages(true);
        g.Begin3D(sharedCamera);
        MessageBanner::Instance().Draw(g);
        g.End3D();
        g.SetTintImages(false);
    } else if (ready && titleImage != nullptr && titleText != nullptr) {
        g.PutImage(titleImage.get(), int(titleText->X(0)), int(titleText->Y(0)) + 1);
    }
    TheParticleSystem().Draw(g);
}

void CMapMenu::OnClick(std::string name) {
    PlayClickSound();
    if (!introDone) {
        return;
    }
    PlayerRecord& player = Player();
    const int current = chapters != nullptr ? chapters->current : player.article;
    if (name == "btnContinue") {
        SaveCurrentPlayer();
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
        if (target < 0 || target > player.maxArticle || chapters == nullptr) {
            return;
        }
        SlideChaptersTo(target);
        if (chapters->current != player.article) {
            SelectChapter(chapters->current);
        }
    } else if (name.size() == 7 && name.compare(0, 6, "btnLev") == 0 && name[6] >= '1' &&
               name[6] <= '4') {
        const int level = name[6] - '1';
        const int open = player.article != player.maxArticle ? 3 : player.maxEpisode;
        if (level > open) {
            return;
        }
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
    const int n = int(value / (1.0f / float(count)));
    if (n > Player().maxArticle) {
        chapterSlider->SetValue(chapters->GetPosition());
        return;
    }
    chapters->SlideTo(std::min(n, count - 1));
    chapterSlider->SetValue(chapters->GetPosition());
    if (chapters->current != Player().article) {
        PlayClickSound();
        SelectChapter(chapters->current);
    }
}

} // namespace Tovo
