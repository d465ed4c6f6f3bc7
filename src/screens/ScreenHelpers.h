#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tovo {

class Widget;
class sObjSprite;

// Small steps every screen and dialog shares.

// Plays "SOUND_BTN_CLK" when an application exists.
void PlayClickSound();
// Spawns one of the game's loaded effects (by file name, e.g. "rotate") at a
// point of the screen; an effect that is not loaded spawns nothing.
void SpawnGameEffect(std::string_view effectName, float x, float y);
// Starts a screen change through the application's fade.
void RequestScreen(int type, int removeType, int param);
// "%s %d": a text of the text table and a number.
std::string NumberedText(std::string_view textKey, int number);
// "%.2d : %.2d": minutes and seconds (truncated) of milliseconds.
std::string MinutesSeconds(uint32_t ms);
// Gives a sprite the archive image of `key`, held under the sprite's own
// image key; false (the sprite unchanged) when the archive has no such image.
bool ShowPicture(sObjSprite* sprite, std::string_view key);

} // namespace Tovo
