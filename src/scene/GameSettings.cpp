/*
 * Loads the "Main" scene, passes ownership of its objects to the caller and keeps the first one as
 * the settings object. It then copies the settings into the application and reads the number of
 * levels per location from the settings' properties.
 */
#include "scene/GameSettings.h"

#include "app/TovoAppBase.h"
#include "scene/SceneArchive.h"
#include "scene/sObjSprite.h"

#include <string>

namespace Tovo {

sObjMain* gameSettingsObject = nullptr;

sObjMain* ReadGameSettings(std::vector<sObj*>& objects) {
    // The global is reset first, so every failed read leaves it null.
    gameSettingsObject = nullptr;
    const bool openedHere = !TheSceneArchive().IsOpen();
    // The archive is closed on failure only if this call opened it; after a successful read it
    // stays open.
    if (openedHere && !OpenSceneArchive()) {
        CloseSceneArchive(); // a failed open may leave tables partly filled
        return nullptr;
    }
    Scene scene;
    if (!LoadScene("Main", scene) || scene.empty() ||
        dynamic_cast<sObjMain*>(scene.front().get()) == nullptr) {
        FreeScene(scene);
        if (openedHere) {
            CloseSceneArchive();
        }
        return nullptr;
    }
    // The caller's list may already hold objects, so the settings object's position is recorded
    // before appending.
    const size_t first = objects.size();
    for (auto& object : scene) {
        // release() hands each object to the raw list; the emptied scene then owns nothing.
        objects.push_back(object.release());
    }
    gameSettingsObject = dynamic_cast<sObjMain*>(objects[first]);
    return gameSettingsObject;
}

void ApplyGameSettings(TovoAppBase& app, const sObjMain& settings) {
    // Both sizes must be positive, otherwise the application keeps its width and height.
    if (settings.xRes > 0 && settings.yRes > 0) {
        app.width = settings.xRes;
        app.height = settings.yRes;
    }
    app.productName = settings.gameName;
    app.productVersion = settings.version;
    app.windowTitle = settings.gameName + " - " + settings.version;
    app.registryKey = settings.gameName;
}

std::vector<int> ReadLevelsPerLocation(const sObj& settings) {
    int count = ParseInt(GetProperty(settings, "_iNumLocations"));
    // The count is clamped to 0 … 1000; for example -3 gives 0 and 5000 gives 1000.
    count = count < 0 ? 0 : (count > 1000 ? 1000 : count);
    std::vector<int> levels(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const std::string value = GetProperty(settings, "_iNumLev" + std::to_string(i + 1));
        // A missing value leaves that location's count at 0.
        if (!value.empty()) {
            levels[size_t(i)] = ParseInt(value);
        }
    }
    return levels;
}

} // namespace Tovo
