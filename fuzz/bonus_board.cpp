// Fuzzes the bonus games with values that come from level data: the kind,
// the tile or card count, the face types and the card corners (any floats,
// not-a-number included), then plays presses and ticks from the input. The
// board must stay within its limits and keep its tiles on distinct cells.
#include "gameplay/BonusBoard.h"
#include "gameplay/Random.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Empty() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(Byte()) << (8 * i);
        return int32_t(v);
    }
    float Float() {
        const int32_t bits = Int();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Tovo;
    Reader in{data, size};
    SeedRandom(uint32_t(in.Int()));
    BonusBoard board;
    const uint8_t kind = in.Byte() % 3;
    const int count = in.Int();
    if (kind == 2) {
        std::vector<ObjQuad> quads(size_t(in.Byte()));
        for (ObjQuad& q : quads)
            for (float& v : q)
                v = in.Float();
        board.DealCards(quads, in.Int());
    } else {
        board.DealTiles(kind == 0 ? BonusKind::Translate : BonusKind::Rotate, count, in.Float(),
                        in.Float());
    }
    const int total = int(board.tiles.size());
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        if (op < 128) {
            const int ticks = op % 32;
            for (int i = 0; i < ticks; ++i)
                board.Tick();
        } else {
            board.Press(in.Float(), in.Float(), (op & 1) ? 1 : -1);
        }
        if (board.cardsLeft < 0 || board.cardsLeft > total)
            __builtin_trap();
    }
    if (board.kind != BonusKind::Card) {
        std::set<std::pair<int, int>> cells;
        for (const BonusTile& t : board.tiles) {
            if (t.column < 0 || t.row < 0 || t.column >= board.side || t.row >= board.side)
                __builtin_trap();
            cells.insert({t.column, t.row});
        }
        if (int(cells.size()) != total)
            __builtin_trap();
    }
    return 0;
}
