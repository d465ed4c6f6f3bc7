/*
 * Runs the three bonus games on one vector of tiles: the sliding picture, the turning picture and
 * the memory cards. DealTiles or DealCards builds the board. Press feeds clicks to the
 * kind-specific handlers, which start animated moves with StartMove. Tick advances each tile with
 * TileTick, resolves a turned card pair and reports whether the board is solved. A tile's quad
 * runs from startQuad to targetQuad as progress climbs from 0 to 1, and the optional events
 * receiver hears of homes, turns, matches and spins.
 */
#include "gameplay/BonusBoard.h"

#include "gameplay/Random.h"
#include "gameplay/sObjGameSprite.h"
#include "graphics/Geometry.h"

#include <algorithm>

namespace Tovo {

namespace {

// Progress per tick: a tile travels about 8 units and a card turns about 1.5
// units per tick, measured at the bottom-left corner.
constexpr float kTileSpeed = 8.0f;
constexpr float kCardSpeed = 1.5f;
constexpr float kCardWait = 0.5f;
// Per-tick rotation applied to a removed card's start and target quads, so the card spins while it
// shrinks.
constexpr float kSpinAngle = 0.15f;

Vec2 Corner(const ObjQuad& q, int i) {
    return Vec2(q[size_t(i) * 2], q[size_t(i) * 2 + 1]);
}

void SetCorner(ObjQuad& q, int i, Vec2 p) {
    q[size_t(i) * 2] = p.x;
    q[size_t(i) * 2 + 1] = p.y;
}

// k divided by the bottom-left corner's travel; a move of no length ends at
// its first tick.
float SpeedFor(float k, const ObjQuad& from, const ObjQuad& to) {
    const float length = (Corner(to, 3) - Corner(from, 3)).Length();
    // The negated comparison also catches a NaN length, so such a move ends at once instead of
    // never.
    if (!(length > 1e-4f)) {
        return 1.0f;
    }
    // Progress per tick is k over the travel: a tile moving 80 units gets 8 / 80 = 0.1 and arrives
    // in ten ticks.
    return k / length;
}

void RotateAbout(ObjQuad& q, const Transform2D& rotation, float cx, float cy) {
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = rotation.Apply(Corner(q, i) - Vec2(cx, cy));
        SetCorner(q, i, p + Vec2(cx, cy));
    }
}

} // namespace

ObjQuad ShiftCornersBackward(const ObjQuad& q) {
    ObjQuad r;
    for (int i = 0; i < 4; ++i) {
        // Each corner takes the next one's position, so the picture turns by a quarter;
        // ShiftCornersForward is its inverse.
        SetCorner(r, i, Corner(q, (i + 1) & 3));
    }
    return r;
}

ObjQuad ShiftCornersForward(const ObjQuad& q) {
    ObjQuad r;
    for (int i = 0; i < 4; ++i) {
        SetCorner(r, i, Corner(q, (i + 3) & 3));
    }
    return r;
}

// Swapping left and right corners mirrors the quad, which is how a card shows its other side.
ObjQuad MirrorCorners(const ObjQuad& q) {
    ObjQuad r;
    SetCorner(r, 0, Corner(q, 1));
    SetCorner(r, 1, Corner(q, 0));
    SetCorner(r, 2, Corner(q, 3));
    SetCorner(r, 3, Corner(q, 2));
    return r;
}

void BonusBoard::PlaceAtCell(BonusTile& tile) const {
    const float x = originX + float(tile.column) * tileSize;
    const float y = originY + float(tile.row) * tileSize;
    // Corners run top-left, top-right, bottom-right, bottom-left; the target is reset too, so the
    // tile rests there.
    tile.quad = {x, y, x + tileSize, y, x + tileSize, y + tileSize, x, y + tileSize};
    tile.targetQuad = tile.quad;
}

void BonusBoard::ShuffleCells() {
    const int count = int(tiles.size());
    for (int b = 0; b < count; ++b) {
        // Each tile is swapped with a random tile anywhere in the board, possibly itself.
        const int d = RandomInt(count);
        BonusTile& one = tiles[size_t(b)];
        BonusTile& other = tiles[size_t(d)];
        std::swap(one.column, other.column);
        std::swap(one.row, other.row);
        PlaceAtCell(one);
        PlaceAtCell(other);
    }
}

void BonusBoard::DealTiles(BonusKind k, int n, float x, float y) {
    // A request for cards here deals a sliding picture; cards are dealt only through DealCards.
    kind = k == BonusKind::Card ? BonusKind::Translate : k;
    side = std::clamp(n, 0, kMaxSide);
    originX = x;
    originY = y;
    // The picture's size is split evenly among the tiles of a row; a side of 0 gives no tiles and
    // a tile size of 0.
    tileSize = side > 0 ? kPictureSize / float(side) : 0.0f;
    cardsLeft = 0;
    selected = firstCard = secondCard = swappedA = swappedB = -1;
    tiles.assign(size_t(side) * size_t(side), BonusTile{});
    for (size_t i = 0; i < tiles.size(); ++i) {
        BonusTile& tile = tiles[i];
        tile.homeColumn = tile.column = int(i) % side;
        tile.homeRow = tile.row = int(i) / side;
        PlaceAtCell(tile);
    }
    if (kind == BonusKind::Translate) {
        // A deal that leaves every tile home would be won at its first tick.
        const auto allHome = [this] {
            return std::all_of(tiles.begin(), tiles.end(),
                               [](const BonusTile& t) { return t.IsHome(); });
        };
        ShuffleCells();
        for (int attempt = 0; tiles.size() > 1 && allHome() && attempt < kMaxRedeals; ++attempt) {
            ShuffleCells();
        }
        // After kMaxRedeals failed shuffles, swapping the first two tiles makes sure at least two
        // tiles start away from home.
        if (tiles.size() > 1 && allHome()) {
            std::swap(tiles[0].column, tiles[1].column);
            std::swap(tiles[0].row, tiles[1].row);
            PlaceAtCell(tiles[0]);
            PlaceAtCell(tiles[1]);
        }
        return;
    }
    for (BonusTile& tile : tiles) {
        // Value v means the tile still needs 3 - v clockwise turns: value 0 is one quarter off and
        // value 2 is three quarters off, since one forward shift undoes three backward ones.
        tile.value = RandomInt(3);
        if (tile.value == 0) {
            tile.quad = ShiftCornersBackward(tile.quad);
        } else if (tile.value == 1) {
            tile.quad = ShiftCornersBackward(ShiftCornersBackward(tile.quad));
        } else {
            tile.quad = ShiftCornersForward(tile.quad);
        }
        tile.targetQuad = tile.quad;
    }
}

void BonusBoard::DealCards(const std::vector<ObjQuad>& cardQuads, int faceTypes) {
    kind = BonusKind::Card;
    const int count = std::min(int(cardQuads.size()), kMaxCards);
    // At least one face type, so RandomInt always gets a positive range.
    const int types = std::clamp(faceTypes, 1, kFaceTypes);
    side = count;
    cardsLeft = count;
    tileSize = 0.0f;
    selected = firstCard = secondCard = swappedA = swappedB = -1;
    tiles.assign(size_t(count), BonusTile{});
    int face = RandomInt(types);
    for (int i = 0; i < count; ++i) {
        // Faces are handed out two by two (cards 0 and 1 share one, cards 2 and 3 the next), so
        // each face comes in pairs before the shuffle.
        if (i % 2 == 0 && i != 0) {
            face = RandomInt(types);
        }
        BonusTile& card = tiles[size_t(i)];
        card.value = face;
        card.quad = cardQuads[size_t(i)];
        card.targetQuad = card.quad;
        // Each card gets its own wait countdown; CheckPair restarts it to hold a wrong pair face
        // up.
        card.delay = Countdown(kCardWait, 0.0f, 0.01f);
    }
    for (int u = 0; u < count; ++u) {
        const int w = RandomInt(count);
        // Only the faces are shuffled; the cards keep their positions.
        std::swap(tiles[size_t(u)].value, tiles[size_t(w)].value);
    }
}

void BonusBoard::StartMove(BonusTile& tile, const ObjQuad& target) {
    tile.progress = 0.0f;
    tile.halfDone = false;
    tile.targetQuad = target;
    tile.startQuad = tile.quad;
    tile.state = BonusTile::Moving;
    tile.speed =
        SpeedFor(kind == BonusKind::Card ? kCardSpeed : kTileSpeed, tile.startQuad, target);
    // The centre is the middle of the diagonal from corner 0 to corner 2; removed cards spin about
    // it.
    tile.centreX = (tile.quad[0] + tile.quad[4]) * 0.5f;
    tile.centreY = (tile.quad[1] + tile.quad[5]) * 0.5f;
}

void BonusBoard::TileTick(BonusTile& tile) {
    tile.delay.Tick();
    // A tile whose delay is still running stays where it is, which is how a wrong pair stays
    // visible before turning back.
    if ((tile.state != BonusTile::Moving && tile.state != BonusTile::Removing) ||
        tile.delay.Running()) {
        return;
    }
    for (size_t i = 0; i < tile.quad.size(); ++i) {
        tile.quad[i] = tile.startQuad[i] + (tile.targetQuad[i] - tile.startQuad[i]) * tile.progress;
    }
    if (tile.state == BonusTile::Removing) {
        // Fades from 255 to 0 as the removal runs.
        tile.alpha = int(255.0f - tile.progress * 255.0f);
        Transform2D spin;
        spin.Identity();
        spin.SetRotation(kSpinAngle);
        // Both end quads are turned, so the interpolated quad spins as it shrinks.
        RotateAbout(tile.targetQuad, spin, tile.centreX, tile.centreY);
        RotateAbout(tile.startQuad, spin, tile.centreX, tile.centreY);
        if (events) {
            events->OnCardSpin(tile.quad);
        }
    }
    tile.progress += tile.speed;
    // For a card flip, at half progress only the face flag changes and the tick ends; the arrival
    // check runs on later ticks.
    if (kind == BonusKind::Card && tile.progress >= 0.5f && !tile.halfDone &&
        tile.state != BonusTile::Removing) {
        // Half way the card is edge-on: the other side shows from now on.
        tile.halfDone = true;
        tile.faceShown = !tile.faceShown;
        return;
    }
    if (tile.progress >= 1.0f) {
        if (tile.state == BonusTile::Removing) {
            tile.state = BonusTile::Removed;
            // cardsLeft falls only here, when a matched card has fully vanished.
            --cardsLeft;
        } else {
            tile.state = BonusTile::Idle;
        }
        tile.quad = tile.targetQuad;
        if (kind == BonusKind::Translate && tile.IsHome() && events) {
            // The tile's middle: half its width from the top-left x, and half the span to the
            // bottom-left y.
            const float x = tile.quad[0] + (tile.quad[2] - tile.quad[0]) / 2.0f;
            const float y = tile.quad[1] + (tile.quad[7] - tile.quad[1]) / 2.0f;
            events->OnTileHome(x, y);
        }
        tile.halfDone = false;
    }
}

void BonusBoard::TurnTile(BonusTile& tile, bool clockwise) {
    ObjQuad target;
    if (clockwise) {
        // The value wraps after 3, and a value of 3 means upright, as IsSolved checks.
        tile.value = tile.value + 1 > 3 ? 0 : tile.value + 1;
        // The turn builds on targetQuad, not the current quad, so a press during a turn adds a
        // quarter to where the tile is already heading.
        target = ShiftCornersBackward(tile.targetQuad);
    } else {
        tile.value = tile.value - 1 < 0 ? 3 : tile.value - 1;
        target = ShiftCornersForward(tile.targetQuad);
    }
    StartMove(tile, target);
}

void BonusBoard::FlipCard(BonusTile& tile) {
    StartMove(tile, MirrorCorners(tile.quad));
}

void BonusBoard::CheckPair() {
    if (firstCard < 0 || secondCard < 0) {
        return;
    }
    // Only called from Tick once neither card of the pair is moving.
    BonusTile& a = tiles[size_t(firstCard)];
    BonusTile& b = tiles[size_t(secondCard)];
    if (a.value == b.value) {
        if (events) {
            events->OnPairMatched();
        }
        for (BonusTile* card : {&a, &b}) {
            // Shrink to the middle fifth of the card while spinning.
            const Vec2 p0 = Corner(card->quad, 0), p1 = Corner(card->quad, 1);
            const Vec2 p2 = Corner(card->quad, 2), p3 = Corner(card->quad, 3);
            ObjQuad target;
            // Corners 0 and 2 move to 40% and 60% along one diagonal, corners 3 and 1 along the
            // other, leaving a small quad in the card's middle.
            SetCorner(target, 0, p0 + (p2 - p0) * 0.4f);
            SetCorner(target, 1, p3 + (p1 - p3) * 0.6f);
            SetCorner(target, 2, p0 + (p2 - p0) * 0.6f);
            SetCorner(target, 3, p3 + (p1 - p3) * 0.4f);
            StartMove(*card, target);
            card->state = BonusTile::Removing;
            // Overrides StartMove's card speed: with k = 1, progress per tick is one over the
            // bottom-left corner's travel, so the shrink lasts as many ticks as that travel is
            // long.
            card->speed = SpeedFor(1.0f, card->startQuad, target);
        }
    } else {
        for (BonusTile* card : {&a, &b}) {
            // The restarted delay holds both cards face up for kCardWait before TileTick lets them
            // turn back.
            card->delay.Restart();
            FlipCard(*card);
        }
    }
    // The pair is cleared in both cases, so the next press starts a new pair.
    firstCard = secondCard = -1;
}

int BonusBoard::HitTile(float x, float y) const {
    // A card turned face up lies mirrored (its corners run the other way
    // round); it still covers its area.
    for (int i = int(tiles.size()) - 1; i >= 0; --i) {
        const ObjQuad& q = tiles[size_t(i)].quad;
        if (QuadContains(q, x, y) || QuadContains(MirrorCorners(q), x, y)) {
            return i;
        }
    }
    return -1;
}

bool BonusBoard::PairWaiting() const {
    return std::any_of(tiles.begin(), tiles.end(),
                       [](const BonusTile& t) { return t.delay.Running(); });
}

bool BonusBoard::Press(float x, float y, int clicks) {
    const int hit = HitTile(x, y);
    if (hit < 0) {
        return false;
    }
    // Positive clicks are a left press; negative ones only turn a tile back in the turning game
    // and are otherwise ignored; zero does nothing but still reports a hit.
    if (clicks > 0) {
        switch (kind) {
        case BonusKind::Translate:
            PressSliding(hit);
            break;
        case BonusKind::Rotate:
            TurnTile(tiles[size_t(hit)], true);
            break;
        case BonusKind::Card:
            PressCard(hit);
            break;
        }
    } else if (clicks < 0 && kind == BonusKind::Rotate) {
        TurnTile(tiles[size_t(hit)], false);
    }
    return true;
}

void BonusBoard::PressSliding(int hit) {
    BonusTile& tile = tiles[size_t(hit)];
    // Tiles already home or still moving cannot be chosen or swapped, so each swap moves at least
    // one tile that is out of place.
    if (tile.state == BonusTile::Moving || tile.IsHome()) {
        return;
    }
    if (selected < 0) {
        selected = hit;
        return;
    }
    if (selected == hit) {
        selected = -1;
        return;
    }
    BonusTile& chosen = tiles[size_t(selected)];
    std::swap(chosen.column, tile.column);
    std::swap(chosen.row, tile.row);
    // The chosen tile's quad is copied first, because StartMove on chosen changes it before the
    // other tile needs it as a target.
    const ObjQuad chosenQuad = chosen.quad;
    StartMove(chosen, tile.quad);
    StartMove(tile, chosenQuad);
    // The swapped pair is remembered for code that wants to know the last swap.
    swappedA = selected;
    swappedB = hit;
    selected = -1;
}

void BonusBoard::PressCard(int hit) {
    const BonusTile& card = tiles[size_t(hit)];
    // A card pressed again as the second of a pair would match itself; a
    // non-matching pair keeps the other cards shut until it turns back.
    if (card.state != BonusTile::Idle || secondCard >= 0 || hit == firstCard || PairWaiting()) {
        return;
    }
    if (firstCard < 0) {
        firstCard = hit;
    } else {
        secondCard = hit;
    }
    FlipCard(tiles[size_t(hit)]);
    if (events) {
        events->OnCardTurned();
    }
}

bool BonusBoard::IsSolved(const BonusTile& tile) const {
    switch (kind) {
    case BonusKind::Translate:
        return tile.IsHome() && tile.state != BonusTile::Moving;
    case BonusKind::Rotate:
        // A tile only counts once it is upright and its turn has ended.
        return tile.value == 3 && tile.state != BonusTile::Moving;
    case BonusKind::Card:
        return cardsLeft == 0;
    }
    return true;
}

bool BonusBoard::Tick() {
    bool allDone = true;
    for (BonusTile& tile : tiles) {
        TileTick(tile);
        // Every tile is ticked even after one is found unsolved.
        if (!IsSolved(tile)) {
            allDone = false;
        }
    }
    if (kind == BonusKind::Card) {
        if (firstCard >= 0 && secondCard >= 0 &&
            tiles[size_t(firstCard)].state != BonusTile::Moving &&
            tiles[size_t(secondCard)].state != BonusTile::Moving) {
            CheckPair();
        }
        // A memory game without cards is already cleared.
        allDone = allDone && cardsLeft == 0;
    }
    return allDone;
}

std::optional<std::pair<int, int>> BonusBoard::HintPair() const {
    // A hint pairs an idle tile that is out of place with the idle tile whose home is the cell it
    // occupies.
    for (size_t i = 0; i < tiles.size(); ++i) {
        const BonusTile& off = tiles[i];
        if (off.state != BonusTile::Idle || off.IsHome()) {
            continue;
        }
        for (size_t k = 0; k < tiles.size(); ++k) {
            const BonusTile& other = tiles[k];
            if (other.state == BonusTile::Idle && other.homeColumn == off.column &&
                other.homeRow == off.row) {
                return std::make_pair(int(i), int(k));
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace Tovo
