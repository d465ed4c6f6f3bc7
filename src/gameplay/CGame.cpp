/*
 * Runs the hidden-object level screen on top of LevelScreen. The constructor reads the first scene
 * object's properties ("_sTypeFind", "_sDirection", "_iDark", "_iNumRnd") and each object's
 * "_iPanel", and finds the panel widgets. BeginLevel resets timers and flights and picks the
 * objects to find. TickPlay advances the streak glow, the penalty, the flights and the list each
 * tick, and Paint draws the scene, the darkness, the panel, the flights and the overlays in a
 * fixed order. A left press is tested at the point and, in the mirror mode, also at the point 400
 * pixels over in the other half; a miss leaves a fading cross.
 */
#include "gameplay/CGame.h"

#include "app/ResourceIds.h"
#include "app/TovoAppBase.h"
#include "gameplay/sObjGameSprite.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "scene/MessageBanner.h"
#include "scene/SceneArchive.h"
#include "scene/sObjProgress.h"

#include <algorithm>
#include <cstdio>

namespace Tovo {

// Set only by BeginLevel; the destructor clears it only while it still points at that game.
CGame* CurrentGame = nullptr;

namespace {

// Values of "_sTypeFind".
constexpr char kByList[] = "by list";
constexpr char kByType[] = "by type";
constexpr char kByMirror[] = "by mirror";

} // namespace

CGame::CGame(const std::string& levelName) : LevelScreen(levelName, "mnTopGame", 160) {
    // The label's authored text is kept as the count format.
    countLabel = dynamic_cast<sObjText*>(FindObject(panel, "txtNumLeft"));
    if (countLabel != nullptr) {
        countFormat = countLabel->text;
        countLabel->UpdateCentre();
    }

    // An empty scene gives an empty string, which matches no mode and leads to All, so the later
    // scene[0] reads in the mirror branch only run on a non-empty scene.
    const std::string findText =
        scene.empty() ? std::string() : GetProperty(*scene[0], "_sTypeFind");
    // k runs 1..6: five list lines plus the sixth cheat line; only the first five store their
    // centred quad in lineHomes.
    for (int k = 1; k <= kListLines + 1; ++k) {
        char lineName[16];
        std::snprintf(lineName, sizeof lineName, "txtLine%d", k);
        sObjText* line = dynamic_cast<sObjText*>(FindObject(panel, lineName));
        listLines[size_t(k - 1)] = line;
        if (line == nullptr) {
            continue;
        }
        line->UpdateCentre();
        if (k <= kListLines) {
            lineHomes[size_t(k - 1)] = line->quad;
        }
    }
    if (sObjText* sixth = listLines[kListLines]) {
        sixth->SetVisible(false);
    }
    streakGlowSprite = dynamic_cast<sObjSprite*>(FindObject(panel, "raduga"));
    if (streakGlowSprite != nullptr) {
        // Starts transparent; UpdateStreak copies streakGlow.current into this alpha every tick.
        streakGlowSprite->alpha = 0;
    }
    listBack = dynamic_cast<sObjSprite*>(FindObject(panel, "sprListBack"));

    auto hideLines = [this] {
        for (sObjText* line : listLines) {
            if (line != nullptr) {
                line->SetVisible(false);
            }
        }
    };
    if (findText == kByList) {
        mode = FindMode::ByList;
    } else if (findText == kByType) {
        mode = FindMode::ByType;
        hideLines();
        if (listBack != nullptr) {
            listBack->SetVisible(false);
        }
        if (streakGlowSprite != nullptr) {
            streakGlowSprite->SetVisible(false);
        }
    } else if (findText == kByMirror) {
        mode = FindMode::ByMirror;
        hideLines();
        const std::string direction = GetProperty(*scene[0], "_sDirection");
        // "left" gives +400, any other value −400; the offset is added to x coordinates, so +400
        // shifts right.
        mirrorOffset = direction == "left" ? kMirrorOffset : -kMirrorOffset;
        if (listBack != nullptr) {
            listBack->SetVisible(false);
        }
    } else {
        mode = FindMode::All;
    }

    if (!scene.empty()) {
        const std::string darkText = GetProperty(*scene[0], "_iDark");
        // Empty properties leave dark and randomKeep at 0.
        if (!darkText.empty()) {
            dark = ParseInt(darkText);
        }
        const std::string keepText = GetProperty(*scene[0], "_iNumRnd");
        if (!keepText.empty()) {
            randomKeep = ParseInt(keepText);
        }
    }
    // The level's own panel content (the picture and words of what to find)
    // is drawn over the panel instead of under it.
    for (auto& object : scene) {
        // The first object carries the level properties and findable sprites stay in the scene, so
        // neither is moved to the panel list.
        if (object.get() != scene.front().get() &&
            dynamic_cast<sObjGameSprite*>(object.get()) == nullptr &&
            ParseInt(GetProperty(*object, "_iPanel")) != 0) {
            panelObjects.push_back(object.get());
        }
    }
    crossImage = GetImageByKey("cross");
    pointerImage = GetImageByKey("custom_pointer");
}

CGame::~CGame() {
    if (CurrentGame == this) {
        CurrentGame = nullptr;
    }
    for (FoundFlight& flight : flights) {
        flight.state = FoundFlight::Free;
    }
    // Each image is released only if it was acquired; the darkness image is acquired lazily in
    // PaintDarkness.
    if (crossImage != nullptr) {
        ReleaseImageByKey("cross");
    }
    if (pointerImage != nullptr) {
        ReleaseImageByKey("custom_pointer");
    }
    if (darknessImage != nullptr) {
        ReleaseImageByKey("invglow_spot");
    }
}

void CGame::BeginLevel() {
    ResetLevel();
    // Fresh countdowns replace any state left from an earlier run of this screen.
    streakHold = Countdown(2.0f, 0.0f, 0.01f);
    penalty = Countdown(2.0f, 0.0f, 0.01f);
    misclickWindow = Countdown(9.0f, 0.0f, 0.01f);
    misclicks = 0;
    streakState = 0;
    streakGlow.step = 5.0f;
    CurrentGame = this;

    markAlpha = 0;
    objectsToFind.clear();
    nameDisplay = false;
    listCheat = false;
    listCheatCursor = 0;
    for (FoundFlight& flight : flights) {
        flight.state = FoundFlight::Free;
    }
    // These entries point into flights, so they are cleared together with the freed slots.
    lineFlights.fill(nullptr);

    ChooseObjectsToFind();
    StartLevel();
}

// ---- Tick -------------------------------------------------------------------

void CGame::TickPlay() {
    TickStartDelay();
    streakHold.Tick();
    UpdateStreak();

    misclickWindow.Tick();
    penalty.Tick();
    // With the penalty running, one update advances levelClock ten times (one normal tick plus
    // nine extra). In relaxed mode the extra ticks are skipped, but GameClock still gains 90.
    if (penalty.Running()) {
        // The clock runs ten times as fast while the penalty lasts.
        for (int i = 0; i < 9 && !RelaxedMode(); ++i) {
            levelClock.Tick();
        }
        GameClock += 90;
    }
    CheckHurryBanner();
    // During the start delay the timers and streak still update, but the flights, list slides,
    // mark fade and FinishTick wait.
    if (startDelay.Running()) {
        return;
    }

    for (FoundFlight& flight : flights) {
        if (flight.InUse()) {
            flight.Update(int(tickCount));
        }
    }
    if (mode == FindMode::ByList) {
        SlideListLines();
    }
    if (markAlpha > 0) {
        // From 255 the miss mark fades out over 51 ticks.
        markAlpha -= 5;
    }
    FinishTick(allFound);
}

void CGame::UpdateStreak() {
    streakGlow.Update();
    // Rising (1) lasts until the glow reaches its target; holding (2) lasts for streakHold;
    // falling (3) sinks towards 0 at step 2. This method never sets the state back to 0.
    if (streakState == 1 && !streakGlow.IsMoving() && !streakHold.Running()) {
        streakHold.Restart();
        streakState = 2;
    } else if (streakState == 2 && !streakHold.Running()) {
        streakState = 3;
        streakGlow.step = 2.0f;
        streakGlow.target = 0.0f;
    }
    if (streakGlowSprite != nullptr) {
        streakGlowSprite->alpha = int32_t(streakGlow.current);
    }
    // A strong streak recharges the hint twice as fast.
    if (streakGlow.current >= 200.0f) {
        // This is an extra tick on top of the recharge's normal one.
        hintRecharge.Tick();
    }
}

// ---- Input ------------------------------------------------------------------

void CGame::OnLevelPress(int x, int y, int clicks) {
    // Right presses and zero clicks are ignored and leave no mark.
    if (clicks <= 0) {
        return;
    }
    if (TryFindAt(float(x), float(y))) {
        PlaySound(SOUND_FIND);
        return;
    }
    if (mode == FindMode::ByMirror) {
        // The other half is reached by a shift, not a reflection: x=150 tries 550 and x=620 tries
        // 220.
        const int other = x > 400 ? x - 400 : x + 400;
        if (TryFindAt(float(other), float(y))) {
            PlaySound(SOUND_FIND);
            return;
        }
    }
    PlaySound(SOUND_MISS);
    markX = float(x);
    markY = float(y);
    markAlpha = 255;
}

void CGame::UseHint() {
    // BeginHintUse runs even when nothing is left. The recharge starts whenever something remains,
    // even if no entry is visible for the effect.
    BeginHintUse();
    if (objectsToFind.empty()) {
        return;
    }
    StartHintRecharge();
    for (sObjGameSprite* entry : objectsToFind) {
        if (entry->visible) {
            SpawnEffect("recolor", entry->cx, entry->cy);
            break;
        }
    }
}

void CGame::OnTypedChar(char c) {
    // The name toggle is tested first, so a character that ends both words only toggles the names.
    if (TypedWordEnds("vrubkelz")) {
        nameDisplay = !nameDisplay;
    } else if (mode == FindMode::ByList && TypedWordEnds("jadmifyo")) {
        listCheat = !listCheat;
    }
    if (c == ' ' && listCheat) {
        listCheatCursor = ShowNamesFrom(listCheatCursor);
    }
}

// The early return for a level without findable objects keeps the while loop from spinning
// forever. Trace: with three objects, findable at 1 and 2, and cursor 0, the six lines get
// 1,2,1,2,1,2 and 0 is returned. A null line still uses up a name.
int CGame::ShowNamesFrom(int cursor) {
    const int count = int(scene.size());
    bool anyFindable = false;
    for (const auto& object : scene) {
        anyFindable = anyFindable || dynamic_cast<sObjGameSprite*>(object.get()) != nullptr;
    }
    if (!anyFindable) {
        return cursor;
    }
    if (cursor < 0 || cursor >= count) {
        cursor = 0;
    }
    for (sObjText* line : listLines) {
        while (dynamic_cast<sObjGameSprite*>(scene[size_t(cursor)].get()) == nullptr) {
            cursor = (cursor + 1) % count;
        }
        const auto* findable = static_cast<sObjGameSprite*>(scene[size_t(cursor)].get());
        if (line != nullptr) {
            line->text = findable->displayName;
        }
        cursor = (cursor + 1) % count;
    }
    return cursor;
}

// ---- Painting -------------------------------------------------------------

void CGame::Paint(Graphics& g) {
    BeginScreen3D(g);
    PaintLevelObjects(g);
    // Painting the darkness needs 3D mode ended and tinting off; 3D is restarted so the panel
    // draws as usual.
    if (dark != 0) {
        // The darkness hides the scene, not the panel over it.
        g.End3D();
        g.SetTintImages(false);
        PaintDarkness(g);
        BeginScreen3D(g);
    }
    DrawPanel(g);
    for (sObj* object : panelObjects) {
        object->Draw(g);
    }
    for (FoundFlight& flight : flights) {
        if (flight.InUse()) {
            flight.Draw(g);
        }
    }
    g.End3D();
    // The mirror aids and the later overlays are drawn after End3D, in screen space.
    if (mode == FindMode::ByMirror) {
        PaintMirrorAids(g);
    }
    PaintBanner(g);
    PaintMark(g);
    g.SetTintImages(false);
    PaintParticles(g);
    if (nameDisplay) {
        PaintNames(g);
    }
    RequestPauseOverlay();
}

void CGame::PaintLevelObjects(Graphics& g) {
    auto onPanel = [this](const sObj* object) {
        return std::find(panelObjects.begin(), panelObjects.end(), object) != panelObjects.end();
    };
    if (mode != FindMode::ByMirror) {
        for (auto& object : scene) {
            if (!onPanel(object.get())) {
                object->Draw(g);
            }
        }
        return;
    }
    // First pass: the scene as it is, without the objects moved to the other
    // half; second pass: those objects and the rest of the scene shifted.
    for (auto& object : scene) {
        auto* findable = dynamic_cast<sObjGameSprite*>(object.get());
        if ((findable == nullptr || !findable->mirrored) && !onPanel(object.get())) {
            object->Draw(g);
        }
    }
    for (auto& object : scene) {
        if (onPanel(object.get())) {
            continue;
        }
        auto* findable = dynamic_cast<sObjGameSprite*>(object.get());
        if (findable != nullptr) {
            if (findable->mirrored) {
                findable->Draw(g);
            }
            continue;
        }
        // The quad stores x,y pairs, so even indices are x. The shift is undone right after
        // drawing, so the stored positions never change.
        for (size_t i = 0; i < 4; ++i) {
            object->quad[i * 2] += mirrorOffset;
        }
        object->Draw(g);
        for (size_t i = 0; i < 4; ++i) {
            object->quad[i * 2] -= mirrorOffset;
        }
    }
}

void CGame::PaintMirrorAids(Graphics& g) {
    g.SetCurrentColorARGB(200, 0, 255, 0);
    // A 4-pixel green bar centred on x=400, from y=30 down 570 pixels, marks the split between the
    // halves.
    g.FillArea(398, 30, 4, 570);
    if (pointerImage == nullptr) {
        return;
    }
    const int px = int(pointerX);
    const int py = int(pointerY);
    const int w = pointerImage->width;
    const int h = pointerImage->height;
    // The pointer copy is centred 400 pixels over: a pointer at x=100 with a 32-pixel-wide image
    // puts the copy's left edge at 484.
    const int x = px > 400 ? px - 400 - w / 2 : px + 400 - w / 2;
    g.PutImage(pointerImage, x, py - h / 2);
}

void CGame::PaintMark(Graphics& g) {
    if (markAlpha <= 0 || crossImage == nullptr) {
        return;
    }
    g.SetCurrentColorARGB(uint8_t(markAlpha > 255 ? 255 : markAlpha), 255, 255, 255);
    ImageTransform transform;
    transform.Reset();
    // The cross shrinks as it fades: alpha 255 gives 315×0.0039 ≈ 1.23, and alpha 0 gives about
    // 0.23.
    const float scale = float(markAlpha + 60) * 0.0039f;
    transform.Scale(scale, scale);
    g.PutImageTransformed(crossImage, transform, markX, markY);
}

void CGame::PaintDarkness(Graphics& g) {
    if (darknessImage == nullptr) {
        darknessImage = GetImageByKey("invglow_spot");
        if (darknessImage == nullptr) {
            return;
        }
    }
    const int px = int(pointerX);
    const int py = int(pointerY);
    // The 80×60 source region is stretched 20 times into a 1600×1200 rectangle centred on the
    // pointer, so the spot follows the pointer.
    g.PutImageStretched(darknessImage, Rect(px - 800, py - 600, 1600, 1200), Rect(0, 0, 80, 60));
}

void CGame::PaintNames(Graphics& g) {
    if (FONT_TEXT == nullptr) {
        return;
    }
    g.SetCurrentFont(FONT_TEXT);
    g.SetCurrentColorARGB(255, 255, 255, 0);
    for (auto& object : scene) {
        auto* findable = dynamic_cast<sObjGameSprite*>(object.get());
        if (findable != nullptr && !findable->displayName.empty()) {
            // Each name is drawn at its quad's first corner (quad[0], quad[1]).
            g.PutText(findable->displayName, int(findable->quad[0]), int(findable->quad[1]));
        }
    }
}

} // namespace Tovo
