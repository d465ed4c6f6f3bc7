#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace Tovo {

class Font;
class ResourceManager;

// The game's resource-id table: fonts bound after the "Loading" group and
// sound ids bound after the "Game" group. Ids are the row numbers 0..13;
// kNoResourceId stands for a name that is not in the table.
enum ResourceId {
    FONT_GENERAL_ID = 0,
    FONT_GENERAL_BLACK_ID,
    FONT_STAGE_ID,
    FONT_TUTORIAL_ID,
    FONT_TEXT_ID,
    SOUND_BTN_CLK_ID,
    SOUND_DEFEAT_ID,
    SOUND_FIND_ID,
    SOUND_LEVELUP_ID,
    SOUND_MISS_ID,
    SOUND_TIMEUP_ID,
    SOUND_HINT_FULL_ID,
    SOUND_HINT_USE_ID,
    SOUND_CARD_FLIP_ID,
    kNoResourceId
};

// The bound resources, used directly by screens and scene objects. Fonts are
// owned by the resource manager.
extern Font* FONT_GENERAL;
extern Font* FONT_GENERAL_BLACK;
extern Font* FONT_STAGE;
extern Font* FONT_TUTORIAL;
extern Font* FONT_TEXT;
extern int SOUND_BTN_CLK;
extern int SOUND_DEFEAT;
extern int SOUND_FIND;
extern int SOUND_LEVELUP;
extern int SOUND_MISS;
extern int SOUND_TIMEUP;
extern int SOUND_HINT_FULL;
extern int SOUND_HINT_USE;
extern int SOUND_CARD_FLIP;

// Name of an id; empty for ids outside 0..13.
std::string ResourceName(int id);
// Current value of the variable bound to an id: a font pointer for ids 0..4,
// a sound id for 5..13; std::monostate outside the table.
std::variant<std::monostate, Font*, int> ResourceById(int id);
// Id of a name, or kNoResourceId when the name is not in the table.
int ResourceIdByName(std::string_view name);

// The font bound to one of the five FONT_* names; null for any other name.
Font* FontByIdName(std::string_view name);

// Bind the fonts, respectively the sounds, through the resource manager's
// throwing look-ups; false when any of them is missing.
bool BindLoadingGroupIds(ResourceManager& resources);
bool BindGameGroupIds(ResourceManager& resources);

} // namespace Tovo
