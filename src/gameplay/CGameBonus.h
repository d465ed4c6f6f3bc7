#pragma once

#include "gameplay/BonusBoard.h"
#include "gameplay/LevelScreen.h"

#include <string>

namespace Tovo {

class Image;

// The screen of a bonus level: a sliding picture, a turning picture or a
// memory game on the level scene "LevelBonus%d%d", with the top panel
// "mnTopGameBonus" and the level machinery shared with the hidden-object
// level.
//
// Contract for the application: construct it with the bonus scene's name
// (the scene must exist), attach it as the level screen (type 6) and call
// BeginLevel() once. The scene's root object carries "_sTypeFind"
// ("translate", "rotate" or "card"), "_iNumQuad" (tiles per side, or the card
// count), "_iNumType" (face types, cards only), "_iMinut" and "_keyText". The
// tile games cut the image of the object "sprGame" into tiles; the memory
// game lays its cards on the objects "card0", "card1", ... and hides them.
// Face images come from the application's cardImages, the back from the
// image key "card_back".
class CGameBonus : public LevelScreen, private BonusBoardEvents {
public:
    explicit CGameBonus(const std::string& levelName);
    ~CGameBonus() override;

    void BeginLevel() override;
    void OnAttached(WidgetManager* m) override;
    void Paint(Graphics& g) override;
    // To the win screen after the last level of the last location, otherwise
    // to the map.
    void OnWinDelayDone() override;

    // Whether winning this level finishes the game: its level is the last of
    // its location and the location is the last one.
    static bool FinishesGame(int article, int episode, const std::vector<int>& levelsPerLocation);

    const BonusBoard& Board() const { return board; }
    BonusKind Kind() const { return kind; }

protected:
    void TickPlay() override;
    void OnLevelPress(int x, int y, int clicks) override;
    void UseHint() override;

private:
    // BonusBoardEvents.
    void OnTileHome(float x, float y) override;
    void OnCardSpin(const ObjQuad& quad) override;
    void OnPairMatched() override;
    void OnCardTurned() override;

    void DealCards();
    void PaintCards(Graphics& g);
    void PaintTiles(Graphics& g);
    void PaintTile(Graphics& g, const BonusTile& tile, int brightness);

    BonusKind kind = BonusKind::Translate;
    int tileCount = 0;
    int faceTypes = 0;
    BonusBoard board;
    Image* cardBack = nullptr;
    sObj* pictureObject = nullptr;
    Image* picture = nullptr;
};

// The running bonus screen (set by BeginLevel, cleared when it is destroyed).
extern CGameBonus* CurrentBonus;

} // namespace Tovo
