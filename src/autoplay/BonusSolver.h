#pragma once

#include "graphics/Types.h"

#include <map>
#include <optional>

namespace Tovo {

class BonusBoard;

// Plans the moves of a bonus game from the board's rules and what a player
// can see of it: the sliding picture (swap a tile out of place with the one
// that belongs in its cell), the turning picture (turn each tile upright the
// shorter way) and the memory game (remember every face that was shown, turn
// known pairs, explore unknown cards otherwise).
class BonusSolver {
public:
    struct Move {
        Point at;
        bool rightButton = false;
        // The tile or card the move presses.
        int tile = -1;
    };

    // Call once per update: remembers the faces of the cards lying face up.
    void Observe(const BonusBoard& board);
    // The next press, or nothing while tiles move, a pair waits to turn back,
    // or the game is solved.
    std::optional<Move> Next(const BonusBoard& board) const;
    // Cards whose face has been seen and that are still on the table.
    size_t KnownCards() const { return seen_.size(); }
    // Forgets what was seen (a new board).
    void Reset() { seen_.clear(); }

private:
    std::optional<Move> NextSliding(const BonusBoard& board) const;
    std::optional<Move> NextTurning(const BonusBoard& board) const;
    std::optional<Move> NextCard(const BonusBoard& board) const;

    // Card index -> face value, for cards seen face up.
    std::map<int, int> seen_;
};

} // namespace Tovo
