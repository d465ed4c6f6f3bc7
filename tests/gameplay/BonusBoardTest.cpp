/*
 * Drives BonusBoard directly; the board holds the logic for three puzzles. Translate tiles slide
 * by swapping, Rotate tiles turn in quarter steps, and memory cards turn over in pairs. Dealing
 * gives each tile a current quad, a target quad and a home cell. Press selects or turns tiles,
 * StartMove and TileTick animate one tile toward its target, and Tick advances all tiles and
 * returns true once nothing is left to solve. Recorder counts the callbacks the board makes
 * through its events pointer, and tests seed the shared generator first because deals are random.
 */
#include "gameplay/BonusBoard.h"
#include "gameplay/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace Tovo;

namespace {

ObjQuad Box(float x, float y, float w, float h) {
    return {x, y, x + w, y, x + w, y + h, x, y + h};
}

// A tile is home when its current column and row equal its home column and row.
bool AllHome(const BonusBoard& board) {
    return std::all_of(board.tiles.begin(), board.tiles.end(),
                       [](const BonusTile& t) { return t.IsHome(); });
}

// Ticks until no tile moves (bounded).
void Settle(BonusBoard& board) {
    // The loop stops after 2000 ticks. FAIL returns only from this helper, so the calling test
    // records the failure and carries on.
    for (int i = 0; i < 2000; ++i) {
        board.Tick();
        const bool moving = std::any_of(board.tiles.begin(), board.tiles.end(), [](const auto& t) {
            return t.state == BonusTile::Moving || t.state == BonusTile::Removing;
        });
        if (!moving) {
            return;
        }
    }
    FAIL() << "tiles never came to rest";
}

struct Recorder : BonusBoardEvents {
    int home = 0;
    int spins = 0;
    int matches = 0;
    int turns = 0;
    void OnTileHome(float, float) override { ++home; }
    void OnCardSpin(const ObjQuad&) override { ++spins; }
    void OnPairMatched() override { ++matches; }
    void OnCardTurned() override { ++turns; }
};

TEST(BonusBoardDealTest, SlidingDealFillsEveryCellOnceAndNeverStartsSolved) {
    // Four tiles often shuffle back into place; such deals are dealt again.
    for (const int side : {1, 2, 3, 4}) {
        for (uint32_t seed = 0; seed < 400; ++seed) {
            SeedRandom(seed);
            BonusBoard board;
            board.DealTiles(BonusKind::Translate, side, 100.0f, 50.0f);
            // The board is side by side tiles filling a 512-pixel square from the given origin;
            // for example, side 3 gives tiles of about 170.67 pixels.
            ASSERT_EQ(board.tiles.size(), size_t(side * side));
            const float s = 512.0f / float(side);
            std::set<std::pair<int, int>> cells;
            for (const BonusTile& t : board.tiles) {
                cells.insert({t.column, t.row});
                EXPECT_EQ(t.quad,
                          Box(100.0f + float(t.column) * s, 50.0f + float(t.row) * s, s, s));
                // A fresh deal leaves every tile at rest, with its target equal to its current
                // quad.
                EXPECT_EQ(t.targetQuad, t.quad);
            }
            // The set has one entry per distinct cell, so a size equal to the tile count means no
            // two tiles share a cell.
            EXPECT_EQ(cells.size(), board.tiles.size());
            if (side > 1) {
                // A single tile is always home, so only boards with more than one tile must start
                // unsolved.
                ASSERT_FALSE(AllHome(board)) << "side " << side << " seed " << seed;
            }
        }
    }
}

TEST(BonusBoardDealTest, TurnedTilesComeUprightAtTheirHomeCorners) {
    SeedRandom(7);
    BonusBoard board;
    board.DealTiles(BonusKind::Rotate, 3, 0.0f, 0.0f);
    std::set<int> values;
    for (BonusTile& t : board.tiles) {
        values.insert(t.value);
        EXPECT_TRUE(t.IsHome());
        EXPECT_FALSE(board.IsSolved(t));
        // Turning clockwise until upright lands on the unturned corners.
        while (t.value != 3) {
            board.TurnTile(t, true);
        }
    }
    // Every dealt value is 0, 1 or 2, so no tile starts upright.
    EXPECT_TRUE(values.count(0) + values.count(1) + values.count(2) == values.size());
    Settle(board);
    for (const BonusTile& t : board.tiles) {
        const float s = 512.0f / 3.0f;
        EXPECT_EQ(t.quad, Box(float(t.column) * s, float(t.row) * s, s, s));
    }
    // With every tile upright and at rest, Tick reports the board solved.
    EXPECT_TRUE(board.Tick());

    // A counter-clockwise turn undoes a clockwise one.
    BonusTile& t = board.tiles[4];
    const ObjQuad upright = t.quad;
    board.TurnTile(t, true);
    board.TurnTile(t, false);
    EXPECT_EQ(t.value, 3);
    Settle(board);
    EXPECT_EQ(t.quad, upright);
}

TEST(BonusBoardDealTest, CardsAreDealtInPairsOfLimitedFaceTypes) {
    struct Case {
        int cards;
        int faceTypes;
        int maxFace; // highest face type that may appear
    };
    // 20 face types on 8 cards still keep faces at 7 or below, and a zero or negative face-type
    // count leaves face 0 as the only face.
    const Case cases[] = {{12, 6, 5}, {16, 8, 7}, {8, 20, 7}, {6, 0, 0}, {4, -3, 0}};
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed < 50; ++seed) {
            SeedRandom(seed);
            BonusBoard board;
            std::vector<ObjQuad> quads;
            for (int i = 0; i < c.cards; ++i) {
                quads.push_back(Box(float(i) * 60.0f, 0.0f, 50.0f, 70.0f));
            }
            board.DealCards(quads, c.faceTypes);
            ASSERT_EQ(board.tiles.size(), size_t(c.cards));
            EXPECT_EQ(board.cardsLeft, c.cards);
            std::map<int, int> perFace;
            for (size_t i = 0; i < board.tiles.size(); ++i) {
                const BonusTile& card = board.tiles[i];
                EXPECT_EQ(card.quad, quads[i]);
                EXPECT_FALSE(card.faceShown);
                EXPECT_GE(card.value, 0);
                EXPECT_LE(card.value, c.maxFace);
                ++perFace[card.value];
            }
            for (const auto& [face, n] : perFace) {
                // Each face appears an even number of times, so every card has a partner.
                EXPECT_EQ(n % 2, 0) << "face " << face << " seed " << seed;
            }
        }
    }
}

TEST(BonusBoardDealTest, HostileSizesAreBounded) {
    BonusBoard board;
    // A huge side is clamped to kMaxSide, a negative side deals nothing, and the card list is
    // clamped to kMaxCards.
    board.DealTiles(BonusKind::Translate, 1 << 30, 0.0f, 0.0f);
    EXPECT_EQ(board.tiles.size(), size_t(BonusBoard::kMaxSide * BonusBoard::kMaxSide));
    board.DealTiles(BonusKind::Rotate, -5, 0.0f, 0.0f);
    EXPECT_TRUE(board.tiles.empty());
    EXPECT_TRUE(board.Tick()); // nothing to solve
    board.DealCards(std::vector<ObjQuad>(100000, Box(0, 0, 10, 10)), 4);
    EXPECT_EQ(board.tiles.size(), size_t(BonusBoard::kMaxCards));
}

TEST(BonusBoardMoveTest, CardTurnsFaceUpHalfWayAndMatchedCardsSpinAway) {
    SeedRandom(3);
    BonusBoard board;
    Recorder events;
    board.events = &events;
    // With one face type the two cards must share a face.
    board.DealCards({Box(0, 0, 60, 90), Box(100, 0, 60, 90)}, 1);
    ASSERT_EQ(board.tiles[0].value, board.tiles[1].value);

    BonusTile& card = board.tiles[0];
    // (30, 45) is the centre of the first card; Press returns true when it hits a card and starts
    // turning it.
    ASSERT_TRUE(board.Press(30, 45, 1));
    EXPECT_EQ(events.turns, 1);
    EXPECT_EQ(card.state, BonusTile::Moving);
    int ticks = 0;
    while (!card.faceShown) {
        board.Tick();
        ++ticks;
        ASSERT_LT(ticks, 1000);
        // Before the switch the card narrows towards its vertical middle.
        EXPECT_LE(std::fabs(card.quad[2] - card.quad[0]), 60.0f);
    }
    // The face switches after about 0.5 / (1.5 / 60) = 20 ticks, within 1.5 ticks either way.
    EXPECT_NEAR(float(ticks), 0.5f / (1.5f / 60.0f), 1.5f);
    Settle(board);
    // After the full flip the left and right x values of the quad are swapped: top-left is at x 60
    // and top-right at x 0.
    EXPECT_EQ(card.quad, (ObjQuad{60, 0, 0, 0, 0, 90, 60, 90})); // mirrored

    ASSERT_TRUE(board.Press(130, 45, 1));
    Settle(board);
    EXPECT_EQ(events.matches, 1);
    EXPECT_EQ(board.cardsLeft, 0);
    // Matched cards spin as they are removed, and each step of the spin is reported through
    // OnCardSpin.
    EXPECT_GT(events.spins, 10);
    for (const BonusTile& c : board.tiles) {
        EXPECT_EQ(c.state, BonusTile::Removed);
        // Removed cards fade below alpha 20, and their quads stay finite throughout the spin.
        EXPECT_LT(c.alpha, 20);
        for (const float v : c.quad) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }
    EXPECT_TRUE(board.Tick());
}

TEST(BonusBoardMoveTest, AMoveOfNoLengthEndsAtOnce) {
    BonusBoard board;
    board.DealTiles(BonusKind::Translate, 2, 0.0f, 0.0f);
    BonusTile& tile = board.tiles[0];
    // Moving a tile to its own quad covers zero distance; its speed must still be finite, and one
    // TileTick must end the move.
    board.StartMove(tile, tile.quad);
    EXPECT_TRUE(std::isfinite(tile.speed));
    board.TileTick(tile);
    EXPECT_EQ(tile.state, BonusTile::Idle);
    for (const float v : tile.quad) {
        EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(BonusBoardMoveTest, HintPointsAtTheTileThatBelongsWhereAnotherStands) {
    SeedRandom(11);
    BonusBoard board;
    board.DealTiles(BonusKind::Translate, 3, 0.0f, 0.0f);
    // The guard is 20 rounds; each followed hint sends at least one tile home, so a 3 by 3 board
    // finishes well within it.
    for (int guard = 0; guard < 20 && !AllHome(board); ++guard) {
        // HintPair names a tile that is not home and the tile whose home is the first tile's cell;
        // pressing the two swaps them.
        const auto pair = board.HintPair();
        ASSERT_TRUE(pair.has_value());
        const BonusTile& off = board.tiles[size_t(pair->first)];
        const BonusTile& other = board.tiles[size_t(pair->second)];
        EXPECT_FALSE(off.IsHome());
        EXPECT_EQ(other.homeColumn, off.column);
        EXPECT_EQ(other.homeRow, off.row);
        // Following the hint puts the second tile home.
        float x = 0, y = 0;
        QuadCentre(off.quad, x, y);
        float x2 = 0, y2 = 0;
        QuadCentre(other.quad, x2, y2);
        board.Press(x, y, 1);
        board.Press(x2, y2, 1);
        Settle(board);
        EXPECT_TRUE(board.tiles[size_t(pair->second)].IsHome());
    }
    EXPECT_TRUE(AllHome(board));
    EXPECT_FALSE(board.HintPair().has_value());
    EXPECT_TRUE(board.Tick());
}

} // namespace
