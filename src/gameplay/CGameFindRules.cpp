// The find rules of the hidden-object level: which objects must be found,
// the name list, judging each click and handling found objects.
#include "gameplay/CGame.h"

#include "app/ResourceIds.h"
#include "gameplay/Random.h"
#include "gameplay/sObjGameSprite.h"
#include "scene/MessageBanner.h"
#include "scene/SceneArchive.h"
#include "scene/sObjProgress.h"

#include <algorithm>
#include <cstdio>

namespace Tovo {

namespace {

// Distance a list line climbs on each SlideListLines call.
constexpr float kLineSlideStep = 1.1f;
// Smallest distance a sliding line keeps below the line above it, so lines moving up together do
// not overlap.
constexpr float kLineGap = 40.0f;

// Gives (0, 0) for a missing object, so a flight still gets a target.
Vec2 Centre(const sObj* object) {
    return object != nullptr ? Vec2(object->cx, object->cy) : Vec2();
}

} // namespace

// Puts count into the first %d, %i or %u, where flags and at most two width digits are allowed;
// "%%" gives "%", and any other '%' stays as text together with what follows it. For example
// "Left: %3d of %d" with count 7 gives "Left:   7 of %d". The result is cut to maxLength
// characters.
std::string FormatCount(const std::string& format, int count, size_t maxLength) {
    std::string out;
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // Flags and width, then the conversion letter.
        size_t j = i + 1;
        while (j < format.size() &&
               std::string_view("-+ 0#").find(format[j]) != std::string::npos) {
            ++j;
        }
        size_t widthDigits = 0;
        // A third width digit fails the letter test below, so the whole spec stays as text and the
        // printed number always fits the 64-byte buffer.
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && widthDigits < 2) {
            ++j;
            ++widthDigits;
        }
        const bool integer =
            j < format.size() && (format[j] == 'd' || format[j] == 'i' || format[j] == 'u');
        if (used || !integer) {
            out.push_back('%');
            continue;
        }
        // Only flags, at most two width digits and the letter reach snprintf.
        const std::string spec = format.substr(i, j - i) + 'd';
        char number[64];
        std::snprintf(number, sizeof number, spec.c_str(), count);
        out += number;
        used = true;
        i = j;
    }
    if (out.size() > maxLength) {
        out.resize(maxLength);
    }
    return out;
}

void CGame::ChooseObjectsToFind() {
    const std::string groupText =
        scene.empty() ? std::string() : GetProperty(*scene[0], "_iGroupToFind");
    // A missing or empty "_iGroupToFind" means group 1.
    const int groupToFind = groupText.empty() ? 1 : ParseInt(groupText);

    // Walking backwards puts the last scene object first in the list.
    for (auto it = scene.rbegin(); it != scene.rend(); ++it) {
        auto* findable = dynamic_cast<sObjGameSprite*>(it->get());
        if (findable == nullptr) {
            continue;
        }
        if (mode == FindMode::ByType && findable->group != groupToFind) {
            continue;
        }
        objectsToFind.push_back(findable);
    }

    // A positive randomKeep below the scene size minus one drops random entries until only
    // randomKeep remain.
    if (mode == FindMode::ByList && randomKeep > 0 && randomKeep < int(scene.size()) - 1) {
        while (objectsToFind.size() > size_t(randomKeep)) {
            const int index = RandomInt(int(objectsToFind.size()) - 1);
            objectsToFind.erase(objectsToFind.begin() + index);
        }
    }
    if (mode == FindMode::ByList) {
        FillListLines(0, false);
    } else if (mode == FindMode::ByMirror) {
        for (sObjGameSprite* entry : objectsToFind) {
            if (RandomInt(2) != 1) {
                continue;
            }
            // A mirrored entry moves along x by mirrorOffset, its four corners and its centre
            // together.
            entry->mirrored = true;
            for (size_t i = 0; i < 4; ++i) {
                entry->quad[i * 2] += mirrorOffset;
            }
            entry->cx += mirrorOffset;
        }
    }
    UpdateCountText();
}

// Writes the names from line first on and clears the lines past the end of the list. With animate,
// each filled line takes the place and flight of the line below, so the names move up a row and
// SlideListLines brings them home. streakGlow then heads for current × 3.75 + 30, capped at 255: a
// current of 0 gives 30, and 100 gives 255.
void CGame::FillListLines(int first, bool animate) {
    if (mode != FindMode::ByList) {
        return;
    }
    for (int i = std::max(first, 0); i < kListLines; ++i) {
        sObjText* line = listLines[size_t(i)];
        if (i < int(objectsToFind.size())) {
            if (line != nullptr) {
                line->text = objectsToFind[size_t(i)]->displayName;
            }
            if (animate) {
                streakState = 1;
                streakGlow.step = 5.0f;
                streakGlow.target = std::min(streakGlow.current * 0.125f * 30.0f + 30.0f, 255.0f);
                // The line starts one row lower and slides up.
                const sObjText* below = listLines[size_t(i) + 1];
                if (line != nullptr && below != nullptr) {
                    line->quad = below->quad;
                }
                lineFlights[size_t(i)] = lineFlights[size_t(i) + 1];
                continue;
            }
        } else if (line != nullptr) {
            line->text.clear();
        }
        lineFlights[size_t(i)] = nullptr;
    }
    lineFlights[kListLines - 1] = nullptr;
}

void CGame::SlideListLines() {
    for (size_t i = 0; i < size_t(kListLines); ++i) {
        sObjText* line = listLines[i];
        if (line == nullptr || line->quad[1] == lineHomes[i][1]) {
            continue;
        }
        if (i > 0 && listLines[i - 1] != nullptr &&
            line->quad[1] - listLines[i - 1]->quad[1] < kLineGap) {
            continue;
        }
        if (lineHomes[i][1] < line->quad[1] - kLineSlideStep) {
            for (size_t c = 0; c < 4; ++c) {
                line->quad[c * 2 + 1] -= kLineSlideStep;
            }
        } else {
            line->quad = lineHomes[i];
        }
        line->UpdateCentre();
        // The flight follows the moving line, so the object lands on the line's current place.
        if (lineFlights[i] != nullptr) {
            lineFlights[i]->SetTarget(Centre(line));
        }
    }
}

void CGame::UpdateCountText() {
    countText = FormatCount(countFormat, int(objectsToFind.size()), 24);
    if (countLabel != nullptr) {
        countLabel->text = countText;
    }
}

bool CGame::InFlight(const sObj* object) const {
    return std::any_of(flights.begin(), flights.end(), [object](const FoundFlight& flight) {
        return flight.InUse() && flight.source == object;
    });
}

// Takes the first hit; clicks are ignored while the level is won, lost or in its start delay. In
// list mode only the kListLines entries shown by name can be hit. A hit resets the misclick count,
// and a miss is counted.
bool CGame::TryFindAt(float x, float y) {
    if (won || lost || startDelay.Running()) {
        return false;
    }
    const size_t n = mode == FindMode::ByList ? size_t(kListLines) : objectsToFind.size();
    for (size_t i = 0; i < n && i < objectsToFind.size(); ++i) {
        sObjGameSprite* entry = objectsToFind[i];
        // An object already on its way to the panel cannot be found twice.
        if (InFlight(entry)) {
            continue;
        }
        const bool hit = entry->Hit(x, y);
        if (hit) {
            OnObjectFound(i);
            misclickWindow.remaining = 0.0f;
            misclicks = 0;
            return true;
        }
    }
    CountMisclick();
    return false;
}

// Wrong clicks that come within misclickWindow of each other add up, and each one restarts the
// window. The fourth (the eighth in mirror mode) starts the penalty with the "straf" banner and
// resets the count.
void CGame::CountMisclick() {
    if (!misclickWindow.Running()) {
        misclicks = 1;
        misclickWindow.Restart();
        return;
    }
    misclickWindow.Restart();
    ++misclicks;
    // A wrong click in the mirror mode is judged twice, so it counts 2.
    if ((misclicks == 4 && mode != FindMode::ByMirror) || misclicks == 8) {
        misclickWindow.remaining = 0.0f;
        misclicks = 0;
        penalty.Restart();
        ShowSmallBanner(GetText("straf"), std::string(), MessageBanner::FadeOut, 50);
    }
}

// The entry stays in objectsToFind, where InFlight keeps it from being found again, until
// RemoveFoundObject takes it out. In list mode the flight aims at the entry's line, otherwise at
// the count label.
void CGame::OnObjectFound(size_t index) {
    sObjGameSprite* entry = objectsToFind[index];
    FoundFlight* flight = nullptr;
    for (FoundFlight& slot : flights) {
        if (!slot.InUse()) {
            flight = &slot;
            break;
        }
    }
    const Vec2 target = mode == FindMode::ByList && index < size_t(kListLines)
                            ? Centre(listLines[index])
                            : Centre(countLabel);
    if (flight != nullptr) {
        flight->Start(*entry, target);
        if (mode == FindMode::ByList && index < size_t(kListLines)) {
            // Lets SlideListLines retarget the flight as the line moves.
            lineFlights[index] = flight;
        }
    }
    entry->SetVisible(false);
    SpawnEffect("platefly", entry->cx, entry->cy);
    if (flight == nullptr) {
        // Every slot is busy: the object counts as found at once, so that the
        // level can still be won.
        RemoveEntryAt(index);
    }
}

void CGame::RemoveFoundObject(const sObj* object) {
    const auto it = std::find_if(objectsToFind.begin(), objectsToFind.end(),
                                 [&](const sObjGameSprite* entry) { return entry == object; });
    if (it != objectsToFind.end()) {
        RemoveEntryAt(size_t(it - objectsToFind.begin()));
    }
}

// In list mode the lines from index on are refilled with the slide, which moves the later names
// up.
void CGame::RemoveEntryAt(size_t index) {
    objectsToFind.erase(objectsToFind.begin() + std::ptrdiff_t(index));
    if (objectsToFind.empty()) {
        allFound = true;
    }
    if (mode == FindMode::ByList) {
        FillListLines(int(index), true);
    }
    UpdateCountText();
}

} // namespace Tovo
