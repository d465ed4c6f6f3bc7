/*
 * Wraps the steps screens share: the click sound, effect spawning, screen changes and sprite
 * picture swaps, each doing nothing when the application, effect or image is absent, plus two text
 * formatters.
 */
#include "screens/ScreenHelpers.h"

#include "app/GameApp.h"
#include "app/ResourceIds.h"
#include "gameplay/ParticleEffect.h"
#include "scene/SceneArchive.h"
#include "scene/sObjSprite.h"

#include <cstdio>

namespace Tovo {

void PlayClickSound() {
    if (gAppBase != nullptr) {
        gAppBase->PlaySoundEffect(SOUND_BTN_CLK);
    }
}

void SpawnGameEffect(std::string_view effectName, float x, float y) {
    if (const ParticleEffect* effect = GameEffectByName(effectName)) {
        effect->Spawn(Vec2(x, y));
    }
}

void RequestScreen(int type, int removeType, int param) {
    if (theGame != nullptr) {
        theGame->ChangeScreen(type, removeType, param);
    }
}

std::string NumberedText(std::string_view textKey, int number) {
    return GetText(textKey) + " " + std::to_string(number);
}

std::string MinutesSeconds(uint32_t ms) {
    char text[32];
    // For example 125400 ms gives 125400 / 60000 = 2 minutes and 125 % 60 = 5 seconds, printed as
    // "02 : 05".
    std::snprintf(text, sizeof text, "%.2u : %.2u", ms / 60000u, (ms / 1000u) % 60u);
    return text;
}

bool ShowPicture(sObjSprite* sprite, std::string_view key) {
    if (sprite == nullptr) {
        return false;
    }
    Image* image = GetImageByKey(key);
    if (image == nullptr) {
        return false;
    }
    // The old held image is released only after the new one is found, so an unknown key leaves the
    // sprite as it was.
    ReleaseHeldImage(sprite->imageKey);
    sprite->imageKey = std::string(key);
    sprite->image = image;
    return true;
}

} // namespace Tovo
