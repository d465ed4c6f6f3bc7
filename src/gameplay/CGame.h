#pragma once

#include "gameplay/FoundFlight.h"
#include "gameplay/LevelScreen.h"

#include <array>
#include <string>
#include <vector>

namespace Tovo {

class Image;
class sObjGameSprite;
class sObjSprite;
class sObjText;

// Moves a value towards a target by at most `step` per update.
struct Approach {
    float step = 0.0f;
    float current = 0.0f;
    float target = 0.0f;

    void Update() {
        if (current < target) {
            current = current + step > target ? target : current + step;
        } else if (current > target) {
            current = current - step < target ? target : current - step;
        }
    }
    bool IsMoving() const { return current != target; }
};

// How a hidden-object level presents what must be found ("_sTypeFind").
enum class FindMode : uint8_t { All = 0, ByList = 1, ByType = 2, ByMirror = 3 };

// The hidden-object level: objects to find in a painted scene, by a list of
// names, by group, or in one of two mirrored halves, against the clock.
//
// The game application constructs it with the level scene name
// ("Level%d%d" of the current player's location and level, 1-based), stores
// it as the level screen and calls BeginLevel() once. The level scene must
// exist in the archive; the panel scene "mnTopGame" must provide the panel
// objects (missing ones are skipped). While the level runs, CurrentGame
// points at it. Winning fades to the map screen with value 1; GameClock then
// holds the level's time in milliseconds.
class CGame : public LevelScreen {
public:
    static constexpr int kFlightSlots = 25;
    static constexpr int kListLines = 5;
    static constexpr float kMirrorOffset = 400.0f;

    explicit CGame(const std::string& levelName);
    ~CGame() override;

    void BeginLevel() override;
    void Paint(Graphics& g) override;

    // Find rules.
    void ChooseObjectsToFind();
    void FillListLines(int first, bool animate);
    void SlideListLines();
    void UpdateCountText();
    bool TryFindAt(float x, float y);
    void OnObjectFound(size_t index);
    // A flight arrived: removes the entry of the object that flew.
    void RemoveFoundObject(const sObj* object);
    // List cheat: puts the names of the next findable objects of the level on
    // the six lines, starting at `cursor`; returns the index after the last.
    int ShowNamesFrom(int cursor);

    FindMode mode = FindMode::All;
    float mirrorOffset = 0.0f;
    int32_t dark = 0;
    int32_t randomKeep = 0;
    std::string countFormat;
    std::string countText;

    sObjText* countLabel = nullptr;
    // "txtLine1" .. "txtLine6"; the sixth only shows the list cheat.
    std::array<sObjText*, kListLines + 1> listLines{};
    std::array<ObjQuad, kListLines> lineHomes{};
    // The flight heading for each line; the sixth entry is always empty.
    std::array<FoundFlight*, kListLines + 1> lineFlights{};
    sObjSprite* streakGlowSprite = nullptr;
    sObjSprite* listBack = nullptr;

    std::vector<sObjGameSprite*> objectsToFind;
    // Level objects with "_iPanel" (the level's own panel content, such as
    // pictures of what to find): drawn over the panel and the darkness, never
    // shifted by the mirror.
    std::vector<sObj*> panelObjects;

    Countdown misclickWindow{9.0f, 0.0f, 0.01f};
    Countdown penalty{2.0f, 0.0f, 0.01f};
    Countdown streakHold{2.0f, 0.0f, 0.01f};
    int32_t misclicks = 0;
    Approach streakGlow{5.0f, 0.0f, 0.0f};
    // 0 idle, 1 rising, 2 holding, 3 falling.
    uint8_t streakState = 0;

    bool nameDisplay = false;
    bool listCheat = false;
    int32_t listCheatCursor = 0;

    float markX = 0.0f;
    float markY = 0.0f;
    int32_t markAlpha = 0;

    std::array<FoundFlight, kFlightSlots> flights{};

protected:
    void TickPlay() override;
    void OnLevelPress(int x, int y, int clicks) override;
    void UseHint() override;
    void OnTypedChar(char c) override;

private:
    void UpdateStreak();
    void CountMisclick();
    // Removes entry `index` from the objects to find and updates the list
    // and the counter.
    void RemoveEntryAt(size_t index);
    bool InFlight(const sObj* object) const;
    void PaintLevelObjects(Graphics& g);
    void PaintMirrorAids(Graphics& g);
    void PaintMark(Graphics& g);
    void PaintDarkness(Graphics& g);
    void PaintNames(Graphics& g);

    Image* crossImage = nullptr;
    Image* pointerImage = nullptr;
    Image* darknessImage = nullptr;
};

// The running hidden-object level (set by BeginLevel), or null.
extern CGame* CurrentGame;

// Formats a count with a format taken from scene data: the first integer
// conversion (%d, %i or %u, with flags and width) takes the count, "%%" is a
// percent sign and every other character, another '%' included, is copied.
// The result is cut to `maxLength` bytes.
std::string FormatCount(const std::string& format, int count, size_t maxLength);

} // namespace Tovo
