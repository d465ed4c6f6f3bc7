#pragma once

#include "gameplay/Countdown.h"
#include "scene/sObj.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Tovo {

// The three tile games of a bonus level.
enum class BonusKind : uint8_t {
    Translate = 1, // sliding picture: swap tiles until each is in its home cell
    Rotate = 2,    // turning picture: turn tiles by quarter turns until upright
    Card = 3,      // memory: turn two cards at a time and remove equal pairs
};

// One tile of a picture or one card.
struct BonusTile {
    enum State : int { Idle = 0, Moving = 1, Removing = 2, Removed = 3 };

    int state = Idle;
    int homeColumn = 0;
    int homeRow = 0;
    int column = 0;
    int row = 0;
    // Turning picture: orientation 0..3, 3 = upright. Memory: face type.
    int value = 0;
    bool faceShown = false;
    // Memory: the face was switched in the current turn.
    bool halfDone = false;
    int alpha = 255;
    float speed = 0.0f;
    float progress = 0.0f;
    ObjQuad quad{};
    ObjQuad targetQuad{};
    ObjQuad startQuad{};
    float centreX = 0.0f;
    float centreY = 0.0f;
    // A move waits while this runs (cards turning back after a miss).
    Countdown delay{0.0f, 0.0f, 0.01f};

    bool IsHome() const { return column == homeColumn && row == homeRow; }
};

// What the board reports to its screen: sounds and effects to play.
class BonusBoardEvents {
public:
    virtual ~BonusBoardEvents() = default;
    // A sliding tile arrived in its home cell; (x, y) is its centre.
    virtual void OnTileHome(float x, float y) {
        (void)x;
        (void)y;
    }
    // A matched card turned a little further on its way out.
    virtual void OnCardSpin(const ObjQuad& quad) { (void)quad; }
    virtual void OnPairMatched() {}
    virtual void OnCardTurned() {}
};

// The rules of the three bonus games without drawing or widgets: dealing,
// tile moves, input, pairs, the solved test and the hint.
class BonusBoard {
public:
    // Side length of the tile grid in screen pixels.
    static constexpr float kPictureSize = 512.0f;
    // Limits that keep hostile level data from allocating without bound.
    static constexpr int kMaxSide = 32;
    static constexpr int kMaxCards = 256;
    static constexpr int kFaceTypes = 8;
    // Retries before a deal that leaves every tile home is forced apart.
    static constexpr int kMaxRedeals = 64;

    // Tile games: side × side tiles on the square grid whose top-left corner
    // is (originX, originY). A sliding deal that leaves every tile at home is
    // dealt again. side is clamped to 0..kMaxSide.
    void DealTiles(BonusKind kind, int side, float originX, float originY);
    // Memory: one card per quad, faces drawn in pairs from faceTypes types
    // (clamped to 1..kFaceTypes), then shuffled.
    void DealCards(const std::vector<ObjQuad>& cardQuads, int faceTypes);

    void StartMove(BonusTile& tile, const ObjQuad& target);
    // One tick of a tile's move; the whole move is skipped while its delay runs.
    void TileTick(BonusTile& tile);
    void TurnTile(BonusTile& tile, bool clockwise);
    void FlipCard(BonusTile& tile);
    // Matches or turns back the two turned cards; clears the choice.
    void CheckPair();

    // A press at (x, y): clicks > 0 left, < 0 right. True when a tile was hit.
    bool Press(float x, float y, int clicks);
    // Ticks every tile and checks a turned pair; true when the game is solved.
    bool Tick();

    // The last tile in array order under the point, or -1.
    int HitTile(float x, float y) const;
    bool IsSolved(const BonusTile& tile) const;
    // Sliding picture: the first idle tile off its cell and the idle tile
    // whose home is that cell (swapping them puts the second home).
    std::optional<std::pair<int, int>> HintPair() const;

    // True while a non-matching pair waits to turn back.
    bool PairWaiting() const;

    BonusKind kind = BonusKind::Translate;
    // Tiles per row and column (tile games).
    int side = 0;
    // Memory: cards not yet removed.
    int cardsLeft = 0;
    float originX = 0.0f;
    float originY = 0.0f;
    float tileSize = 0.0f;
    std::vector<BonusTile> tiles;
    // Sliding picture: the chosen tile.
    int selected = -1;
    // Memory: the turned cards.
    int firstCard = -1;
    int secondCard = -1;
    // Sliding picture: the two tiles of the last swap, drawn on top.
    int swappedA = -1;
    int swappedB = -1;
    BonusBoardEvents* events = nullptr;

private:
    void PlaceAtCell(BonusTile& tile) const;
    void ShuffleCells();
    void PressSliding(int hit);
    void PressCard(int hit);
};

// Corner helpers for quads in ObjQuad order.
// p0 <- p1, p1 <- p2, p2 <- p3, p3 <- p0 (a quarter turn clockwise on screen).
ObjQuad ShiftCornersBackward(const ObjQuad& q);
// p0 <- p3, p3 <- p2, p2 <- p1, p1 <- p0.
ObjQuad ShiftCornersForward(const ObjQuad& q);
// The quad mirrored left-right: p0 <-> p1, p2 <-> p3.
ObjQuad MirrorCorners(const ObjQuad& q);

} // namespace Tovo
