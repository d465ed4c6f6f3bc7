#pragma once

#include "graphics/Types.h"

#include <optional>

namespace Tovo {

class CGame;
class sObjGameSprite;

// Looks at a running hidden-object level as a player looks at the picture:
// where the objects still to be found are (in every find mode, the mirrored
// half included) and where a click would find nothing.
class LevelFinder {
public:
    // Sampling step in pixels when looking for a point on an object.
    static constexpr int kStep = 2;

    // The object that the next click should find: the first entry that
    // counts in the level's mode (in the list mode only the names on the
    // list), is not already flying to the panel and can be hit on screen.
    static const sObjGameSprite* NextTarget(const CGame& game);
    // A point on the object: among the points the level's own hit test
    // accepts, the one nearest to their middle, off the panel's buttons and
    // on the screen. Nothing when no such point exists.
    static std::optional<Point> PointOn(const CGame& game, const sObjGameSprite& object);
    // A point below the panel where a click finds nothing (the mirror
    // mode's second look at the other half included); `attempt` walks
    // through different points so that misses land in different places.
    static std::optional<Point> MissPoint(const CGame& game, int attempt);
};

} // namespace Tovo
