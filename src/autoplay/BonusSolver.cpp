/*
 * Chooses the next click for the three bonus board kinds: sliding tiles, turning tiles and
 * matching cards. Observe, called on every update, remembers each card's face by tile index while
 * it is shown and forgets cards once they are removed or being removed. Next returns nothing while
 * a pair is waiting or any tile is moving or being removed, and otherwise dispatches by the
 * board's kind. The result is a Move with the tile's centre, the mouse button and the tile index.
 */
#include "autoplay/BonusSolver.h"

#include "gameplay/BonusBoard.h"

#include <algorithm>

namespace Tovo {

namespace {

Point Middle(const ObjQuad& q) {
    // The quad holds four corners as x,y pairs, so corners (0,0), (10,0), (10,20) and (0,20) give
    // the point (5,10).
    const float x = (q[0] + q[2] + q[4] + q[6]) / 4.0f;
    const float y = (q[1] + q[3] + q[5] + q[7]) / 4.0f;
    return Point(int(x), int(y));
}

BonusSolver::Move Press(const BonusBoard& board, int tile, bool right) {
    return BonusSolver::Move{Middle(board.tiles[size_t(tile)].quad), right, tile};
}

bool Busy(const BonusBoard& board) {
    return board.PairWaiting() ||
           std::any_of(board.tiles.begin(), board.tiles.end(), [](const BonusTile& t) {
               return t.state == BonusTile::Moving || t.state == BonusTile::Removing;
           });
}

} // namespace

void BonusSolver::Observe(const BonusBoard& board) {
    if (board.kind != BonusKind::Card) {
        return;
    }
    for (size_t i = 0; i < board.tiles.size(); ++i) {
        const BonusTile& card = board.tiles[i];
        // A card that is gone is dropped from memory, so it is never offered again. A face-down
        // card keeps the value it showed last.
        if (card.state == BonusTile::Removed || card.state == BonusTile::Removing) {
            seen_.erase(int(i));
        } else if (card.faceShown) {
            seen_[int(i)] = card.value;
        }
    }
}

std::optional<BonusSolver::Move> BonusSolver::Next(const BonusBoard& board) const {
    if (Busy(board)) {
        return std::nullopt;
    }
    switch (board.kind) {
    case BonusKind::Translate:
        return NextSliding(board);
    case BonusKind::Rotate:
        return NextTurning(board);
    case BonusKind::Card:
        return NextCard(board);
    }
    return std::nullopt;
}

std::optional<BonusSolver::Move> BonusSolver::NextSliding(const BonusBoard& board) const {
    // With a tile already chosen, clicking another tile swaps the two. The tile chosen is the one
    // whose home is the chosen tile's cell, so at least that tile ends up home.
    if (board.selected >= 0) {
        // The tile that belongs in the chosen tile's cell goes home by the
        // swap; without one, the choice is taken back.
        const BonusTile& chosen = board.tiles[size_t(board.selected)];
        for (size_t k = 0; k < board.tiles.size(); ++k) {
            const BonusTile& other = board.tiles[k];
            if (int(k) != board.selected && other.homeColumn == chosen.column &&
                other.homeRow == chosen.row && !other.IsHome()) {
                return Press(board, int(k), false);
            }
        }
        return Press(board, board.selected, false);
    }
    // With nothing chosen, the board's own hint pair supplies the first tile to choose.
    if (const auto pair = board.HintPair()) {
        return Press(board, pair->first, false);
    }
    return std::nullopt;
}

std::optional<BonusSolver::Move> BonusSolver::NextTurning(const BonusBoard& board) const {
    for (size_t i = 0; i < board.tiles.size(); ++i) {
        const int value = board.tiles[i].value;
        // Tiles are turned in index order, one click per decision, until every value is 3; a tile
        // at 1 needs two left clicks across two decisions.
        if (value != 3) {
            // Left turns add one, right turns take one: value 0 is one right
            // turn from upright, 1 and 2 are two and one left turns.
            return Press(board, int(i), value == 0);
        }
    }
    return std::nullopt;
}

std::optional<BonusSolver::Move> BonusSolver::NextCard(const BonusBoard& board) const {
    // A card is closed when it is idle, face down, and not the card already turned this round.
    const auto closed = [&](int i) {
        const BonusTile& card = board.tiles[size_t(i)];
        return card.state == BonusTile::Idle && !card.faceShown && i != board.firstCard;
    };
    // Cards never seen are preferred, since they add knowledge. Only when every closed card is
    // known does it fall back to any closed card.
    const auto firstUnseen = [&]() -> std::optional<Move> {
        for (int i = 0; i < int(board.tiles.size()); ++i) {
            if (closed(i) && seen_.count(i) == 0) {
                return Press(board, i, false);
            }
        }
        for (int i = 0; i < int(board.tiles.size()); ++i) {
            if (closed(i)) {
                return Press(board, i, false);
            }
        }
        return std::nullopt;
    };

    // With two cards up, the board is judging the pair, so no card is clicked.
    if (board.secondCard >= 0) {
        return std::nullopt;
    }
    if (board.firstCard >= 0) {
        const int face = board.tiles[size_t(board.firstCard)].value;
        // For example, if card 2 shows 7 and the remembered 5 is also 7 and still closed, card 5
        // is pressed to complete the pair.
        for (const auto& [index, value] : seen_) {
            if (value == face && closed(index)) {
                return Press(board, index, false);
            }
        }
        return firstUnseen();
    }
    // A pair already known is turned first.
    for (const auto& [a, faceA] : seen_) {
        for (const auto& [b, faceB] : seen_) {
            if (a < b && faceA == faceB && closed(a) && closed(b)) {
                return Press(board, a, false);
            }
        }
    }
    return firstUnseen();
}

} // namespace Tovo
