#include "gameplay/CGameBonus.h"

#include "app/GameApp.h"
#include "app/ResourceIds.h"
#include "gameplay/PlayerFiles.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "scene/Property.h"
#include "scene/SceneArchive.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSprite.h"
#include "screens/ScreenHelpers.h"

#include <algorithm>
#include <cstdio>

namespace Tovo {

CGameBonus* CurrentBonus = nullptr;

namespace {

constexpr int kPauseShadeMax = 128;
constexpr int kHomeBrightness = 255;
constexpr int kAwayBrightness = 150;

// Truncation toward zero that stays defined for corners read from level data
// (not-a-number gives 0, huge values are held to a billion so that the
// frame arithmetic cannot overflow).
int Truncate(float v) {
    if (!(v == v)) {
        return 0;
    }
    return int(std::clamp(v, -1.0e9f, 1.0e9f));
}

Quad ToQuad(const ObjQuad& q) {
    return Quad(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
}

// Cuts an image into a grid of cels for one paint and puts its own grid back
// afterwards: the image is shared through the image table.
class CellGridScope {
public:
    CellGridScope(Image* image, int columns, int rows)
        : image(image), savedColumns(image ? image->columns : 1),
          savedRows(image ? image->rows : 1) {
        if (image) {
            image->columns = columns;
            image->rows = rows;
        }
    }
    ~CellGridScope() {
        if (image) {
            image->columns = savedColumns;
            image->rows = savedRows;
        }
    }
    CellGridScope(const CellGridScope&) = delete;
    CellGridScope& operator=(const CellGridScope&) = delete;

private:
    Image* image;
    int savedColumns;
    int savedRows;
};

} // namespace

CGameBonus::CGameBonus(const std::string& levelName)
    : LevelScreen(levelName, "mnTopGameBonus", kPauseShadeMax) {
    board.events = this;
    const sObj* root = scene.empty() ? nullptr : scene.front().get();
    if (root == nullptr) {
        std::fprintf(stderr, "Bonus level \"%s\" has no objects\n", levelName.c_str());
        return;
    }
    const std::string type = GetProperty(*root, "_sTypeFind");
    if (type == "rotate") {
        kind = BonusKind::Rotate;
    } else if (type == "card") {
        kind = BonusKind::Card;
        cardBack = GetImageByKey("card_back");
        faceTypes = ParseInt(GetProperty(*root, "_iNumType"));
    }
    // The panel says what to do.
    if (auto* howTo = dynamic_cast<sObjText*>(FindObject(panel, "txtHowTo"))) {
        howTo->text = GetText(kind == BonusKind::Card     ? "bonus_card"
                              : kind == BonusKind::Rotate ? "bonus_rotate"
                                                          : "bonus_translate");
    }
    tileCount = ParseInt(GetProperty(*root, "_iNumQuad"));
    if (tileCount <= 0) {
        // Without tiles the level counts as solved at its first running tick.
        std::fprintf(stderr, "Bonus level \"%s\": no \"_iNumQuad\"\n", levelName.c_str());
    }
    if (kind != BonusKind::Card) {
        pictureObject = Find("sprGame");
        if (pictureObject == nullptr) {
            std::fprintf(stderr, "Bonus level \"%s\": no object \"sprGame\"\n", levelName.c_str());
        }
    }
}

CGameBonus::~CGameBonus() {
    if (cardBack) {
        ReleaseImageByKey("card_back");
    }
    if (CurrentBonus == this) {
        CurrentBonus = nullptr;
    }
}

void CGameBonus::OnAttached(WidgetManager* m) {
    LevelScreen::OnAttached(m);
    if (auto* sprite = dynamic_cast<sObjSprite*>(pictureObject)) {
        picture = sprite->image;
    }
}

void CGameBonus::BeginLevel() {
    ResetLevel();
    CurrentBonus = this;
    if (kind == BonusKind::Card) {
        DealCards();
    } else {
        const float x = pictureObject ? pictureObject->quad[0] : 0.0f;
        const float y = pictureObject ? pictureObject->quad[1] : 0.0f;
        board.DealTiles(kind, tileCount, x, y);
    }
    StartLevel();
}

void CGameBonus::DealCards() {
    const int count = std::clamp(tileCount, 0, BonusBoard::kMaxCards);
    std::vector<ObjQuad> quads(size_t(count), ObjQuad{});
    for (int i = 0; i < count; ++i) {
        const std::string name = "card" + std::to_string(i);
        if (sObj* place = Find(name)) {
            quads[size_t(i)] = place->quad;
            place->SetVisible(false);
        } else {
            // A card without its place has no area and cannot be turned.
            std::fprintf(stderr, "Bonus level: no object \"%s\"\n", name.c_str());
        }
    }
    board.DealCards(quads, faceTypes);
}

bool CGameBonus::FinishesGame(int article, int episode, const std::vector<int>& levels) {
    if (article < 0 || size_t(article) >= levels.size()) {
        return false;
    }
    return episode + 1 >= levels[size_t(article)] && size_t(article) + 1 == levels.size();
}

void CGameBonus::OnWinDelayDone() {
    // A level started on its own goes back to the map, which keeps no time
    // of it.
    const bool startLevel = theGame != nullptr && theGame->PlayingStartLevel();
    if (startLevel || !FinishesGame(CurrentArticle(), CurrentEpisode(), levelsPerLocation)) {
        LevelScreen::OnWinDelayDone();
        return;
    }
    SetDialogState(DialogOpen);
    // The last level goes straight to the win screen, past the map that keeps
    // the other levels' times, so its time is kept here.
    RecordBestTime(CurrentArticle(), CurrentEpisode(), GameClock);
    RequestScreen(SCREEN_WIN, SCREEN_LEVEL, 0);
}

void CGameBonus::TickPlay() {
    TickStartDelay();
    CheckHurryBanner();
    if (startDelay.Running()) {
        return;
    }
    FinishTick(board.Tick());
}

void CGameBonus::OnLevelPress(int x, int y, int clicks) {
    board.Press(float(x), float(y), clicks);
}

void CGameBonus::UseHint() {
    BeginHintUse();
    StartHintRecharge();
    if (const auto pair = board.HintPair()) {
        for (const int i : {pair->first, pair->second}) {
            float cx = 0.0f, cy = 0.0f;
            QuadCentre(board.tiles[size_t(i)].quad, cx, cy);
            SpawnEffect("recolor", cx, cy);
        }
    }
}

void CGameBonus::OnTileHome(float x, float y) {
    PlaySound(SOUND_FIND);
    SpawnEffect("platefly", x, y);
}

void CGameBonus::OnCardSpin(const ObjQuad& quad) {
    for (size_t i = 0; i < 4; ++i) {
        SpawnEffect("son", quad[i * 2], quad[i * 2 + 1]);
    }
}

void CGameBonus::OnPairMatched() {
    PlaySound(SOUND_FIND);
}

void CGameBonus::OnCardTurned() {
    PlaySound(SOUND_CARD_FLIP);
}

void CGameBonus::Paint(Graphics& g) {
    // The picture is drawn as side × side cels, "sprGame" itself included
    // (it shows its first cel under the tiles).
    const int side = std::clamp(tileCount, 1, BonusBoard::kMaxSide);
    CellGridScope grid(kind == BonusKind::Card ? nullptr : picture, side, side);
    BeginScreen3D(g);
    for (const auto& object : scene) {
        object->Draw(g);
    }
    DrawPanel(g);
    if (kind == BonusKind::Card) {
        PaintCards(g);
    } else {
        PaintTiles(g);
    }
    g.End3D();
    PaintBanner(g);
    g.SetTintImages(false);
    PaintParticles(g);
    RequestPauseOverlay();
}

void CGameBonus::PaintCards(Graphics& g) {
    for (const BonusTile& card : board.tiles) {
        if (card.state == BonusTile::Removed) {
            continue;
        }
        g.SetCurrentColorARGB(uint8_t(std::clamp(card.alpha, 0, 255)), 255, 255, 255);
        if (card.faceShown) {
            Image* face = card.value >= 0 && card.value < BonusBoard::kFaceTypes
                              ? cardImages[card.value]
                              : nullptr;
            // A card turned face up lies mirrored; the face is drawn on the
            // mirrored corners so that it reads the right way round.
            g.PutImageOnQuad(face, ToQuad(MirrorCorners(card.quad)));
        } else {
            g.PutImageOnQuad(cardBack, ToQuad(card.quad));
        }
    }
}

void CGameBonus::PaintTile(Graphics& g, const BonusTile& tile, int brightness) {
    const auto b = uint8_t(brightness);
    g.SetCurrentColorARGB(255, b, b, b);
    g.PutImageOnQuad(picture, ToQuad(tile.quad), tile.homeColumn + 1, tile.homeRow + 1);
}

void CGameBonus::PaintTiles(Graphics& g) {
    if (picture == nullptr) {
        return;
    }
    for (const BonusTile& tile : board.tiles) {
        int brightness = kHomeBrightness;
        if (kind == BonusKind::Translate && (!tile.IsHome() || tile.state == BonusTile::Moving)) {
            brightness = kAwayBrightness;
        }
        PaintTile(g, tile, brightness);
    }
    if (board.selected >= 0) {
        const BonusTile& tile = board.tiles[size_t(board.selected)];
        const int x0 = Truncate(tile.quad[0]);
        const int y0 = Truncate(tile.quad[1]);
        g.SetCurrentColorARGB(255, 200, 200, 20);
        g.FillArea3D(x0 - 3, y0 - 3, Truncate(tile.quad[2]) - x0 + 8,
                     Truncate(tile.quad[7]) - y0 + 8);
        PaintTile(g, tile, kHomeBrightness);
    }
    for (const int i : {board.swappedA, board.swappedB}) {
        if (i >= 0 && board.tiles[size_t(i)].state == BonusTile::Moving) {
            PaintTile(g, board.tiles[size_t(i)], kAwayBrightness);
        }
    }
}

} // namespace Tovo
