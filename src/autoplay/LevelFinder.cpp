/*
 * Reads a running hidden-object level the way a click would see it. NextTarget walks the entries
 * that count in the current mode and uses PointOn to find a clickable point on each. PointOn
 * samples the object's bounding box against the object's own hit test and the panel's cover.
 * MissPoint walks a coarse grid for a point that neither the panel nor any entry (the mirrored
 * half included) would take. The screen size comes from theGame, or 800 by 600 when there is none.
 */
#include "autoplay/LevelFinder.h"

#include "app/GameApp.h"
#include "gameplay/CGame.h"
#include "gameplay/sObjGameSprite.h"
#include "scene/sObjButton.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tovo {

namespace {

void ScreenSize(int& w, int& h) {
    // Without a running game the default screen of 800 by 600 is assumed, so the sampling still
    // has bounds.
    w = theGame != nullptr ? theGame->width : 800;
    h = theGame != nullptr ? theGame->height : 600;
}

bool InsideQuad(const sObj& object, Point at) {
    return object.visible && PointInQuad(object.quad, float(at.x), float(at.y));
}

// Whether any visible panel object covers the point (buttonsOnly: only the
// objects that take presses).
bool UnderPanel(const CGame& game, Point at, bool buttonsOnly) {
    for (const auto& object : game.panel) {
        // Only buttons and check boxes count as taking presses; other panel pictures block a point
        // only in the first, stricter pass.
        const bool takesPresses = dynamic_cast<const sObjButton*>(object.get()) != nullptr ||
                                  dynamic_cast<const sObjCheck*>(object.get()) != nullptr;
        if ((takesPresses || !buttonsOnly) && InsideQuad(*object, at)) {
            return true;
        }
    }
    return false;
}

size_t CountingEntries(const CGame& game) {
    // In the list mode only the first kListLines names are shown, so entries beyond them do not
    // count yet; other modes count every entry.
    return game.mode == FindMode::ByList
               ? std::min(game.objectsToFind.size(), size_t(CGame::kListLines))
               : game.objectsToFind.size();
}

bool Flying(const CGame& game, const sObj* object) {
    return std::any_of(game.flights.begin(), game.flights.end(),
                       [object](const FoundFlight& f) { return f.InUse() && f.source == object; });
}

// Whether a press at the point finds something, judged as the level judges
// it (the mirror mode also looks at the other half).
bool FindsSomething(const CGame& game, Point at) {
    const auto hits = [&](float x, float y) {
        return std::any_of(game.objectsToFind.begin(), game.objectsToFind.end(),
                           [&](const sObjGameSprite* entry) { return entry->Hit(x, y); });
    };
    if (hits(float(at.x), float(at.y))) {
        return true;
    }
    if (game.mode == FindMode::ByMirror) {
        // The picture is split at x = 400: a press at x = 550 also tests x = 150, and one at x =
        // 150 also tests x = 550.
        const int other = at.x > 400 ? at.x - 400 : at.x + 400;
        return hits(float(other), float(at.y));
    }
    return false;
}

} // namespace

const sObjGameSprite* LevelFinder::NextTarget(const CGame& game) {
    const size_t n = CountingEntries(game);
    for (size_t i = 0; i < n; ++i) {
        const sObjGameSprite* entry = game.objectsToFind[i];
        // An entry with no reachable point is skipped rather than ending the search, so a later
        // entry can still be chosen.
        if (!Flying(game, entry) && PointOn(game, *entry)) {
            return entry;
        }
    }
    return nullptr;
}

std::optional<Point> LevelFinder::PointOn(const CGame& game, const sObjGameSprite& object) {
    int w = 0;
    int h = 0;
    ScreenSize(w, h);
    float x0 = object.quad[0];
    float x1 = x0;
    float y0 = object.quad[1];
    float y1 = y0;
    // Bounding box of the four corners: quad holds x and y pairs, so corner c sits at c*2 and
    // c*2+1.
    for (size_t c = 1; c < 4; ++c) {
        x0 = std::min(x0, object.quad[c * 2]);
        x1 = std::max(x1, object.quad[c * 2]);
        y0 = std::min(y0, object.quad[c * 2 + 1]);
        y1 = std::max(y1, object.quad[c * 2 + 1]);
    }
    // The box is clipped to the screen, so sampling never proposes a point off screen even for
    // objects that stick out.
    const int left = std::max(0, int(std::floor(x0)));
    const int top = std::max(0, int(std::floor(y0)));
    const int right = std::min(w - 1, int(std::ceil(x1)));
    const int bottom = std::min(h - 1, int(std::ceil(y1)));

    // Points clear of the whole panel first; an object reaching under the
    // panel may still be clicked where no panel button is.
    for (const bool buttonsOnly : {false, true}) {
        std::vector<Point> hits;
        for (int y = top; y <= bottom; y += kStep) {
            for (int x = left; x <= right; x += kStep) {
                const Point at(x, y);
                if (object.Hit(float(x), float(y)) && !UnderPanel(game, at, buttonsOnly)) {
                    hits.push_back(at);
                }
            }
        }
        if (hits.empty()) {
            continue;
        }
        double mx = 0.0;
        double my = 0.0;
        for (const Point& p : hits) {
            mx += p.x;
            my += p.y;
        }
        mx /= double(hits.size());
        my /= double(hits.size());
        // The mean of the accepted points may lie outside the object (a ring, an L shape), so the
        // accepted point nearest to it is taken instead of the mean itself.
        return *std::min_element(hits.begin(), hits.end(), [&](const Point& a, const Point& b) {
            return std::hypot(a.x - mx, a.y - my) < std::hypot(b.x - mx, b.y - my);
        });
    }
    // Reached when neither pass found a hit point, for example when the object is hidden or lies
    // wholly under panel buttons.
    return std::nullopt;
}

std::optional<Point> LevelFinder::MissPoint(const CGame& game, int attempt) {
    int w = 0;
    int h = 0;
    ScreenSize(w, h);
    // A coarse grid walked with a stride coprime to its size, so that
    // successive attempts spread over the picture.
    constexpr int kCell = 37;
    // At 800 by 600 this gives 21 columns and 15 rows, 315 cells, with points from (10, 10) in
    // steps of 37; the max with 1 keeps a tiny screen from giving zero cells.
    const int columns = std::max(1, (w - 20) / kCell);
    const int rows = std::max(1, (h - 20) / kCell);
    const int cells = columns * rows;
    for (int k = 0; k < cells; ++k) {
        // The 64-bit product keeps a large attempt from overflowing; each attempt starts at a
        // different cell, and k then walks onward from it until a free cell is found.
        const int index = int((int64_t(attempt) * 7919 + k) % cells);
        const Point at(10 + (index % columns) * kCell, 10 + (index / columns) * kCell);
        if (!UnderPanel(game, at, false) && !FindsSomething(game, at)) {
            return at;
        }
    }
    return std::nullopt;
}

} // namespace Tovo
