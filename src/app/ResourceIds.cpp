/*
 * Maps the fourteen resource ids to their names and to the global variables that hold the bound
 * fonts and sound ids. Three tables in enum order drive this: kNames gives each id's name, and
 * kFonts and kSounds point at the globals. ResourceById therefore reads each variable's current
 * value, not one copied earlier. The two Bind functions fill the globals from the resource manager
 * by name. Until they run, the fonts stay null and the sounds stay 0.
 */
#include "app/ResourceIds.h"

#include "resources/manager/ResourceManager.h"

#include <array>
#include <map>

namespace Tovo {

Font* FONT_GENERAL = nullptr;
Font* FONT_GENERAL_BLACK = nullptr;
Font* FONT_STAGE = nullptr;
Font* FONT_TUTORIAL = nullptr;
Font* FONT_TEXT = nullptr;
int SOUND_BTN_CLK = 0;
int SOUND_DEFEAT = 0;
int SOUND_FIND = 0;
int SOUND_LEVELUP = 0;
int SOUND_MISS = 0;
int SOUND_TIMEUP = 0;
int SOUND_HINT_FULL = 0;
int SOUND_HINT_USE = 0;
int SOUND_CARD_FLIP = 0;

namespace {

// The row index is the id, so the rows must keep the order of the ResourceId enum.
constexpr std::array<const char*, kNoResourceId> kNames = {
    "FONT_GENERAL",  "FONT_GENERAL_BLACK", "FONT_STAGE",     "FONT_TUTORIAL",  "FONT_TEXT",
    "SOUND_BTN_CLK", "SOUND_DEFEAT",       "SOUND_FIND",     "SOUND_LEVELUP",  "SOUND_MISS",
    "SOUND_TIMEUP",  "SOUND_HINT_FULL",    "SOUND_HINT_USE", "SOUND_CARD_FLIP"};

// Holds addresses, so look-ups see whatever binding stores later. A font's index here equals its
// id (0..4).
const std::array<Font**, 5> kFonts = {&FONT_GENERAL, &FONT_GENERAL_BLACK, &FONT_STAGE,
                                      &FONT_TUTORIAL, &FONT_TEXT};
const std::array<int*, 9> kSounds = {&SOUND_BTN_CLK,   &SOUND_DEFEAT,   &SOUND_FIND,
                                     &SOUND_LEVELUP,   &SOUND_MISS,     &SOUND_TIMEUP,
                                     &SOUND_HINT_FULL, &SOUND_HINT_USE, &SOUND_CARD_FLIP};

bool ValidId(int id) {
    return id >= 0 && id < kNoResourceId;
}

} // namespace

std::string ResourceName(int id) {
    return ValidId(id) ? kNames[size_t(id)] : std::string();
}

std::variant<std::monostate, Font*, int> ResourceById(int id) {
    if (!ValidId(id)) {
        return std::monostate{};
    }
    if (id <= FONT_TEXT_ID) {
        return *kFonts[size_t(id)];
    }
    // Sound ids start after the fonts. For example, SOUND_MISS_ID is 9, and 9 - 5 = 4 selects
    // kSounds[4], which is &SOUND_MISS.
    return *kSounds[size_t(id - SOUND_BTN_CLK_ID)];
}

int ResourceIdByName(std::string_view name) {
    // Built on first use from the names of the table.
    static const std::map<std::string, int, std::less<>> byName = [] {
        std::map<std::string, int, std::less<>> m;
        for (int id = 0; id < kNoResourceId; ++id) {
            m.emplace(kNames[size_t(id)], id);
        }
        return m;
    }();
    // The transparent std::less<> lets the string_view be looked up without building a
    // std::string.
    auto it = byName.find(name);
    return it == byName.end() ? int(kNoResourceId) : it->second;
}

Font* FontByIdName(std::string_view name) {
    const int id = ResourceIdByName(name);
    // An unknown name gives kNoResourceId (14) and a sound name gives 5..13; both fall outside
    // 0..4 and yield null.
    if (id < FONT_GENERAL_ID || id > FONT_TEXT_ID) {
        return nullptr;
    }
    return *kFonts[size_t(id)];
}

bool BindLoadingGroupIds(ResourceManager& resources) {
    try {
        // If a look-up throws, the fonts assigned before it stay bound and the rest keep their
        // earlier values.
        FONT_GENERAL = resources.GetFontOrThrow("FONT_GENERAL");
        FONT_GENERAL_BLACK = resources.GetFontOrThrow("FONT_GENERAL_BLACK");
        FONT_STAGE = resources.GetFontOrThrow("FONT_STAGE");
        FONT_TEXT = resources.GetFontOrThrow("FONT_TEXT");
        FONT_TUTORIAL = resources.GetFontOrThrow("FONT_TUTORIAL");
    } catch (const ResourceManagerException&) {
        return false;
    }
    return true;
}

bool BindGameGroupIds(ResourceManager& resources) {
    try {
        // As with the fonts, a missing sound leaves a partial binding: earlier sounds are set,
        // later ones keep their old ids.
        SOUND_BTN_CLK = resources.GetSoundOrThrow("SOUND_BTN_CLK");
        SOUND_CARD_FLIP = resources.GetSoundOrThrow("SOUND_CARD_FLIP");
        SOUND_DEFEAT = resources.GetSoundOrThrow("SOUND_DEFEAT");
        SOUND_FIND = resources.GetSoundOrThrow("SOUND_FIND");
        SOUND_HINT_FULL = resources.GetSoundOrThrow("SOUND_HINT_FULL");
        SOUND_HINT_USE = resources.GetSoundOrThrow("SOUND_HINT_USE");
        SOUND_LEVELUP = resources.GetSoundOrThrow("SOUND_LEVELUP");
        SOUND_MISS = resources.GetSoundOrThrow("SOUND_MISS");
        SOUND_TIMEUP = resources.GetSoundOrThrow("SOUND_TIMEUP");
    } catch (const ResourceManagerException&) {
        return false;
    }
    return true;
}

} // namespace Tovo
