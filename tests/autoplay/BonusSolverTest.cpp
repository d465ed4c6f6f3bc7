// The bonus solver plays dealt boards through the board's own rules: every
// game is solved, within the presses a careful player needs.
#include "autoplay/BonusSolver.h"

#include "gameplay/BonusBoard.h"
#include "gameplay/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tovo {
namespace {

// Presses the solver's moves into the board, letting the board run until it
// is idle again after each, as the game's updates would. Returns the number
// of presses, or -1 when the solver stopped before the game was solved.
int Play(BonusBoard& board, int maxPresses) {
    BonusSolver solver;
    int presses = 0;
    bool solved = board.Tick();
    solver.Observe(board);
    for (int update = 0; update < 100000 && !solved; ++update) {
        if (const auto move = solver.Next(board)) {
            if (presses == maxPresses) {
                return presses + 1;
            }
            EXPECT_TRUE(
                board.Press(float(move->at.x), float(move->at.y), move->rightButton ? -1 : 1))
                << "the press missed tile " << move->tile;
            ++presses;
        }
        solved = board.Tick();
        solver.Observe(board);
    }
    return solved ? presses : -1;
}

std::vector<ObjQuad> CardRow(int count) {
    std::vector<ObjQuad> quads;
    for (int i = 0; i < count; ++i) {
        const float x = 20.0f + float(i % 8) * 90.0f;
        const float y = 100.0f + float(i / 8) * 120.0f;
        quads.push_back({x, y, x + 80, y, x + 80, y + 110, x, y + 110});
    }
    return quads;
}

TEST(BonusSolver, SolvesTilePicturesWithFewPresses) {
    struct Case {
        BonusKind kind;
        int side;
        // Sliding: one swap (two presses) per tile, the last one comes home
        // for free. Turning: at most two presses per tile.
        int presses;
    };
    const Case cases[] = {
        {BonusKind::Translate, 2, 2 * 3},  {BonusKind::Translate, 4, 2 * 15},
        {BonusKind::Translate, 6, 2 * 35}, {BonusKind::Rotate, 2, 2 * 4},
        {BonusKind::Rotate, 5, 2 * 25},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            SeedRandom(seed * 7919u);
            BonusBoard board;
            board.DealTiles(c.kind, c.side, 144.0f, 64.0f);
            const int presses = Play(board, c.presses);
            EXPECT_GE(presses, 0) << "side " << c.side << " seed " << seed;
            EXPECT_LE(presses, c.presses) << "side " << c.side << " seed " << seed;
        }
    }
}

TEST(BonusSolver, ClearsMemoryGamesByRememberingFaces) {
    struct Case {
        int cards;
        int faceTypes;
    };
    // One face type makes every pair match; eight types over sixteen cards
    // need exploring.
    const Case cases[] = {{2, 1}, {8, 4}, {16, 8}, {16, 1}, {24, 8}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            SeedRandom(seed * 104729u);
            BonusBoard board;
            board.DealCards(CardRow(c.cards), c.faceTypes);
            // Each card is turned once while unknown and at most once more
            // with its partner known.
            const int presses = Play(board, 2 * c.cards);
            EXPECT_GE(presses, 0) << c.cards << " cards, seed " << seed;
            EXPECT_LE(presses, 2 * c.cards) << c.cards << " cards, seed " << seed;
        }
    }
}

TEST(BonusSolver, WaitsWhileTilesMoveOrAPairTurnsBack) {
    // A deal with two different faces among the first cards.
    BonusBoard board;
    const int first = 0;
    const int second = 1;
    for (uint32_t seed = 1; seed < 100; ++seed) {
        SeedRandom(seed);
        board.DealCards(CardRow(4), 8);
        if (board.tiles[0].value != board.tiles[1].value) {
            break;
        }
    }
    ASSERT_NE(board.tiles[size_t(first)].value, board.tiles[size_t(second)].value);
    BonusSolver solver;
    // Turn both: they do not match and wait to turn back.
    board.Press(float(board.tiles[size_t(first)].quad[0] + 5), 105.0f, 1);
    EXPECT_FALSE(solver.Next(board)) << "a card is turning";
    while (board.tiles[size_t(first)].state == BonusTile::Moving) {
        board.Tick();
    }
    board.Press(float(board.tiles[size_t(second)].quad[0] + 5), 105.0f, 1);
    // Once the second card is up the pair is judged and waits to turn back.
    for (int update = 0; update < 1000 && !board.PairWaiting(); ++update) {
        board.Tick();
    }
    ASSERT_TRUE(board.PairWaiting());
    EXPECT_FALSE(solver.Next(board)) << "the pair waits to turn back";
}

} // namespace
} // namespace Tovo
