/*
 * Checks a game data folder against what the game's screens and loaders look up, collecting every
 * finding as a Problem instead of stopping at the first. CheckDataFolder makes the folder absolute
 * and runs a Checker, which moves the working folder there for the game's relative loaders and
 * moves it back on exit. The checker first reads the scene archive and text table into shared maps
 * of text keys, image records and parsed scenes, and only when that works do the scene, key, level
 * and map checks run over them. The manifest, effect, splash and music checks run in every case.
 * Image loads are cached per key, so a picture is decoded once.
 */
#include "DataCheck.h"

#include "audio/SoundDecoders.h"
#include "gameplay/EffectFile.h"
#include "resources/ImageLoader.h"
#include "resources/manager/ResourceManager.h"
#include "scene/ArchiveFormat.h"
#include "scene/SceneArchive.h"
#include "screens/CMapMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace Tovo::DataCheck {

namespace {

// The screen the visibility and tile-grid checks measure against: pixels outside x 0..799 and y
// 0..599 count as off screen.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// Scenes and the objects the screens look up in them by name.
const std::map<std::string, std::vector<std::string>>& RequiredScenes() {
    // Built on first call and returned by reference. Each scene must be in the archive, and each
    // listed name must appear somewhere in its record tree at any depth, because CheckScenes
    // flattens the tree. Scenes with an empty list only need to exist.
    static const std::map<std::string, std::vector<std::string>> scenes = {
        {"mnLoading", {"loadingBar", "btnClickHere", "txtLoading", "logo_izdatel"}},
        {"mnMainMenu",
         {"welcome", "btnStart", "btnOptions", "btnExit", "btnWelcome", "btnCredits",
          "btnVellora"}},
        {"mnMapMenu",
         {"slideName",   "progressBar", "btnLev1",      "btnLev2",   "btnLev3",     "btnLev4",
          "txtDyn",      "sprDynPic",   "sprDynPicOld", "txtTime1",  "txtName1",    "txtTime2",
          "txtName2",    "txtGlava",    "txtEpisode",   "txtGlava1", "txtEpisode1", "txtGlava2",
          "txtEpisode2", "btnContinue", "btnMenu",      "btnLeft",   "btnRight"}},
        {"mnWin", {"btnMenu"}},
        {"mnTopGame",
         {"txtNumLeft", "txtTimeLeft", "progrTime", "btnHint", "progrHint", "txtLine1", "txtLine2",
          "txtLine3", "txtLine4", "txtLine5", "txtLine6", "raduga", "sprListBack", "btnMenu",
          "btnPurpose"}},
        {"mnTopGameBonus",
         {"txtTimeLeft", "progrTime", "btnHint", "progrHint", "btnMenu", "btnPurpose"}},
        {"dlgExit", {"btnYes"}},
        {"dlgPlayer", {"listPlayers", "btnCreate", "btnDelete", "btnUp", "btnDown"}},
        // "ОконРежим" and "своиКурсоры" in code page 1251.
        {"dlgOptions",
         {"progSound", "progMusic", "\xCE\xEA\xEE\xED\xD0\xE5\xE6\xE8\xEC",
          "\xF1\xE2\xEE\xE8\xCA\xF3\xF0\xF1\xEE\xF0\xFB"}},
        {"dlgName", {"editBox", "btnYes"}},
        {"dlgDelete", {"btnYes"}},
        {"dlgDublicate", {}},
        {"dlgGame", {"txtDlg"}},
        // "кнВыход", "кнПереигр", "кнНастр" in code page 1251.
        {"dlgGameMenu",
         {"\xEA\xED\xC2\xFB\xF5\xEE\xE4", "\xEA\xED\xCF\xE5\xF0\xE5\xE8\xE3\xF0",
          "\xEA\xED\xCD\xE0\xF1\xF2\xF0", "continue"}},
        {"dlgDefeatMenu",
         {"\xEA\xED\xC2\xFB\xF5\xEE\xE4", "\xEA\xED\xCF\xE5\xF0\xE5\xE8\xE3\xF0",
          "\xEA\xED\xCD\xE0\xF1\xF2\xF0"}},
        {"dlgCredits", {}},
        {"dlgTutHint", {}},
        {"dlgTutPurpose", {}},
        {"dlgTutStay", {}},
        {"dlgTutTime", {}},
    };
    return scenes;
}

// Text keys looked up by code; CheckKeys reports each one the text table lacks.
const std::vector<std::string>& RequiredTexts() {
    static const std::vector<std::string> texts = {
        "article", "episode",  "no_record", "last_minut", "hurry_up",
        "straf",   "level_up", "congra",    "no_time",    "repeat_game"};
    return texts;
}

// Image keys looked up by code instead of through a scene property. CheckKeys loads these before
// the rest of the table, so a key absent from the table is reported under "image table".
const std::vector<std::string>& RequiredImages() {
    static const std::vector<std::string> images = {
        "card1",       "card2", "card3",          "card4",       "card5",
        "card6",       "card7", "card8",          "card_back",   "glow_spot",
        "cust_cursor", "cross", "custom_pointer", "invglow_spot"};
    return images;
}

// For each name, CheckEffectsAndMusic expects data/effect/<name>.eff and loads every particle
// texture the file names.
const std::vector<std::string>& Effects() {
    static const std::vector<std::string> effects = {
        "smogsmall",  "son",      "bigfire",   "somefire",   "rotate",    "magicwand", "recolor",
        "killhammer", "trismall", "smallfire", "figures",    "platefly",  "fw1",       "magicrain",
        "candlefire", "fw2",      "fw3",       "magicrain2", "magicrain3"};
    return effects;
}

// The game's decimal reading: leading blanks, a sign, digits up to the first
// other character; clamped to the 32-bit range.
int LeadingInt(const std::string& text) {
    // Example: " -12px" gives -12, while "abc" and "" give 0, and a value past the long long range
    // saturates in strtoll before the clamp. Callers that must tell an absent property from 0 test
    // the raw text for emptiness first.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Counts in data beyond these are reported instead of walked through.
constexpr int kMaxLocations = 99;
// Caps _iNumLev per location; a larger count is reported and that location is skipped.
constexpr int kMaxLevels = 99;
// Caps how many card objects a card level has checked.
constexpr int kMaxCards = 256;

// Linear search in which the first property with the key wins. An absent key gives the same empty
// string as an empty value.
std::string Property(const ArchiveRecord& r, const std::string& key) {
    for (const auto& p : r.properties) {
        if (p.key == key) {
            return p.value;
        }
    }
    return {};
}

// Pre-order walk: a parent comes before its children, and CheckHiddenObjectLevel takes this order
// as drawing order. The pointers stay valid only while the tree they point into is left unchanged.
void Flatten(const ArchiveRecord& r, std::vector<const ArchiveRecord*>& out) {
    out.push_back(&r);
    for (const ArchiveRecord& c : r.children) {
        Flatten(c, out);
    }
}

// Reads the whole file as bytes. It returns false only when the file can't be opened, so an empty
// file succeeds with no bytes.
bool ReadAll(const std::filesystem::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Holds everything learned about one data folder. Run is the entry point and fills problems in the
// order the checks run.
class Checker {
public:
    explicit Checker(std::filesystem::path f) : folder(std::move(f)) {}

    std::vector<Problem> Run() {
        // The game's loaders read relative to the data folder.
        struct WorkingFolder {
            std::filesystem::path saved = std::filesystem::current_path();
            ~WorkingFolder() { std::filesystem::current_path(saved); }
        } restore;
        std::error_code ec;
        std::filesystem::current_path(folder, ec);
        if (ec) {
            return {{folder.string(), "the data folder cannot be opened"}};
        }
        // These four checks read the maps ReadArchive fills, so they run only when the archive and
        // text table parsed. The last two read their files directly.
        if (ReadArchive()) {
            CheckScenes();
            CheckKeys();
            CheckLevels();
            CheckMapReach();
        }
        CheckManifest();
        CheckEffectsAndMusic();
        return std::move(problems);
    }

private:
    // Records an error; Warn below marks its Problem as a warning through the third member, and is
    // used only for shared names of objects to find.
    void Report(const std::string& place, const std::string& message) {
        problems.push_back({place, message});
    }
    void Warn(const std::string& place, const std::string& message) {
        problems.push_back({place, message, true});
    }

    // Parses the text table, then the archive header, directory and image table. Any failure there
    // returns false, so the dependent checks are skipped. A single damaged scene entry is reported
    // and skipped, and the result is still true.
    bool ReadArchive() {
        std::vector<uint8_t> texts;
        if (!ReadAll(folder / "data" / "data.dtm", archive)) {
            Report("data/data.dtm", "the scene archive is missing");
            return false;
        }
        if (!ReadAll(folder / "data" / "data.dtt", texts)) {
            Report("data/data.dtt", "the text table is missing");
            return false;
        }
        std::string error;
        TextTableFile table;
        if (!ParseTextTable(texts.data(), texts.size(), table, &error)) {
            Report("data/data.dtt", "the text table cannot be read: " + error);
            return false;
        }
        for (const auto& t : table.entries) {
            textKeys.insert(t.key);
        }
        ArchiveHeader header;
        std::vector<DirectoryEntry> directory;
        // Each offset is compared with the size before it is subtracted, so size minus offset
        // never wraps. The count is widened to 64 bits so count times entry size can't overflow
        // before the comparison.
        if (!ParseArchiveHeader(archive.data(), archive.size(), header) ||
            header.directoryOffset > archive.size() ||
            uint64_t(header.directoryCount) * kDirectoryEntrySize >
                archive.size() - header.directoryOffset ||
            !ParseDirectory(archive.data() + header.directoryOffset,
                            archive.size() - header.directoryOffset, header.directoryCount,
                            directory)) {
            Report("data/data.dtm", "the archive's header or directory is damaged");
            return false;
        }
        ImageTableBlock block;
        if (header.imageTableOffset > archive.size() ||
            header.imageTableSize > archive.size() - header.imageTableOffset ||
            !ParseImageTableBlock(archive.data() + header.imageTableOffset, header.imageTableSize,
                                  block, &error)) {
            Report("data/data.dtm", "the image table is damaged");
            return false;
        }
        // When the image table lists a key twice, the first record is kept.
        for (const auto& r : ResolveImageRecords(block)) {
            if (!images.count(r.key)) {
                images[r.key] = r;
            }
        }
        // A repeated directory name keeps the first entry, and the later one is not parsed.
        for (const DirectoryEntry& d : directory) {
            if (scenes.count(d.name.name)) {
                continue;
            }
            ArchiveRecord root;
            size_t used = 0;
            if (d.offset > archive.size() || d.size > archive.size() - d.offset ||
                !ParseRecordTree(archive.data() + d.offset, d.size, false, root, used, &error)) {
                Report("data/data.dtm: entry \"" + d.name.name + "\"",
                       "the entry's data is damaged");
                continue;
            }
            scenes[d.name.name] = std::move(root);
        }
        return true;
    }

    void CheckScenes() {
        for (const auto& [name, objects] : RequiredScenes()) {
            auto it = scenes.find(name);
            if (it == scenes.end()) {
                Report("scene \"" + name + "\"", "missing from the scene archive");
                continue;
            }
            std::vector<const ArchiveRecord*> all;
            Flatten(it->second, all);
            for (const std::string& object : objects) {
                if (std::none_of(all.begin(), all.end(),
                                 [&](const ArchiveRecord* r) { return r->name.name == object; })) {
                    Report("scene \"" + name + "\"", "has no object \"" + object + "\"");
                }
            }
        }
        // "Main" holds the settings CheckLevels and CheckMapReach read; its root must have type
        // code 0.
        if (!scenes.count("Main") || scenes["Main"].typeCode != 0) {
            Report("scene \"Main\"", "the settings object is missing");
        }
    }

    // Every image key an object uses must be in the table and load.
    bool ImageLoads(const std::string& key, const std::string& place, ImagePtr* keep = nullptr) {
        auto it = images.find(key);
        if (it == images.end()) {
            Report(place, "image key \"" + key + "\" is not in the image table");
            return false;
        }
        auto cached = loaded.find(key);
        if (cached == loaded.end()) {
            // The path comes from the table record and is read relative to the data folder Run
            // made the working folder.
            ImagePtr image = LoadImageFile(ImageLoadName(it->second.path), true);
            if (!image) {
                Report(place, "image \"" + key + "\" (" + it->second.path + ") cannot be loaded");
            }
            cached = loaded.emplace(key, std::move(image)).first;
        }
        if (keep && cached->second) {
            *keep = std::make_unique<ImageLib::Image>(*cached->second);
        }
        return cached->second != nullptr;
    }

    void CheckKeys() {
        for (const std::string& key : RequiredImages()) {
            ImageLoads(key, "image table");
        }
        // Every listed image must load, used by a scene or looked up by code.
        for (const auto& [key, entry] : images) {
            ImageLoads(key, "image table");
        }
        for (const std::string& key : RequiredTexts()) {
            if (!textKeys.count(key)) {
                Report("text table", "text \"" + key + "\" is missing");
            }
        }
        for (const auto& [name, root] : scenes) {
            std::vector<const ArchiveRecord*> all;
            Flatten(root, all);
            for (const ArchiveRecord* r : all) {
                const std::string place = "scene \"" + name + "\", object \"" + r->name.name + "\"";
                for (const auto& p : r->properties) {
                    if (p.value.empty()) {
                        continue;
                    }
                    // Any property whose name starts with "_keyImg" names an image; an empty value
                    // means none is set and was skipped above.
                    if (p.key.rfind("_keyImg", 0) == 0) {
                        ImageLoads(p.value, place);
                    } else if (p.key == "_keyText" && !textKeys.count(p.value)) {
                        Report(place, "text \"" + p.value + "\" is not in the text table");
                    }
                }
            }
        }
    }

    // Walks every level Main declares: locations 1.._iNumLocations and levels 1.._iNumLev<l>.
    // Example for l = 2 and n = 3: the level needs text "txtLev22", map picture "hero_22", and
    // scene "Level23", else "LevelBonus23". When "Level23" exists it is checked as a hidden-object
    // level, otherwise as a bonus level.
    void CheckLevels() {
        auto main = scenes.find("Main");
        if (main == scenes.end()) {
            return;
        }
        const std::string locationsText = Property(main->second, "_iNumLocations");
        // The raw text is tested first because LeadingInt gives 0 both for a missing value and for
        // "0".
        if (locationsText.empty() || LeadingInt(locationsText) <= 0) {
            Report("scene \"Main\"", "\"_iNumLocations\" is missing or not positive");
            return;
        }
        const int locations = LeadingInt(locationsText);
        // An oversized location count stops the whole walk instead of checking that many
        // locations.
        if (locations > kMaxLocations) {
            Report("scene \"Main\"", "\"_iNumLocations\" is " + locationsText + "; at most " +
                                         std::to_string(kMaxLocations) + " are checked");
            return;
        }
        for (int l = 1; l <= locations; ++l) {
            const int levels = LeadingInt(Property(main->second, "_iNumLev" + std::to_string(l)));
            // An oversized level count skips only this location; the others are still checked.
            if (levels > kMaxLevels) {
                Report("scene \"Main\"", "\"_iNumLev" + std::to_string(l) + "\" is too large");
                continue;
            }
            // No continue is needed here: with a count of 0 or less the level loop runs zero
            // times.
            if (levels <= 0) {
                Report("scene \"Main\"",
                       "\"_iNumLev" + std::to_string(l) + "\" is missing or not positive");
            }
            for (int n = 1; n <= levels; ++n) {
                const std::string suffix = std::to_string(l) + std::to_string(n);
                const std::string text = "txtLev" + std::to_string(l) + std::to_string(n - 1);
                if (!textKeys.count(text)) {
                    Report("text table",
                           "text \"" + text + "\" (name of level " + suffix + ") is missing");
                }
                const std::string hero = "hero_" + std::to_string(l) + std::to_string(n - 1);
                ImageLoads(hero, "map picture of level " + suffix);
                if (scenes.count("Level" + suffix)) {
                    CheckHiddenObjectLevel("Level" + suffix);
                } else if (scenes.count("LevelBonus" + suffix)) {
                    CheckBonusLevel("LevelBonus" + suffix);
                } else {
                    Report("location " + std::to_string(l), "neither \"Level" + suffix +
                                                                "\" nor \"LevelBonus" + suffix +
                                                                "\" exists");
                }
            }
        }
    }

    // Every chapter and level must be reachable on the map, and every map
    // button must do something: the map has kMaxChapters chapter pictures
    // ("1stage" ...) and kLevelButtons level buttons ("btnLev1" ...).
    void CheckMapReach() {
        auto main = scenes.find("Main");
        auto map = scenes.find("mnMapMenu");
        if (main == scenes.end() || map == scenes.end()) {
            return;
        }
        const int locations = LeadingInt(Property(main->second, "_iNumLocations"));
        if (locations <= 0 || locations > kMaxLocations) {
            return;
        }
        if (locations > CMapMenu::kMaxChapters) {
            Report("scene \"Main\"", "\"_iNumLocations\" is " + std::to_string(locations) +
                                         "; the map reaches at most " +
                                         std::to_string(CMapMenu::kMaxChapters) + " chapters");
        }
        for (int l = 1; l <= locations; ++l) {
            const int levels = LeadingInt(Property(main->second, "_iNumLev" + std::to_string(l)));
            if (levels > CMapMenu::kLevelButtons) {
                Report("scene \"Main\"",
                       "\"_iNumLev" + std::to_string(l) + "\" is " + std::to_string(levels) +
                           "; the map's level buttons reach at most " +
                           std::to_string(CMapMenu::kLevelButtons) + " levels of a chapter");
            }
        }
        std::vector<const ArchiveRecord*> all;
        Flatten(map->second, all);
        for (const ArchiveRecord* r : all) {
            const std::string& name = r->name.name;
            if (name.rfind("btnLev", 0) == 0) {
                // The text after "btnLev" is read as a number: "btnLev3" gives 3, while "btnLevX"
                // gives 0 and is reported.
                const int n = LeadingInt(name.substr(6));
                if (n < 1 || n > CMapMenu::kLevelButtons) {
                    Report("scene \"mnMapMenu\"",
                           "button \"" + name +
                               "\" does nothing: the map drives btnLev1 to btnLev" +
                               std::to_string(CMapMenu::kLevelButtons));
                }
            }
            // Matches names made only of digits followed by a final "stage". "2stage" is chapter
            // 2, while "stage", "x2stage" and "2stages" are ignored. A chapter above the smaller
            // of the location count and kMaxChapters is reported.
            const size_t stage = name.find("stage");
            if (stage != std::string::npos && stage > 0 && stage + 5 == name.size() &&
                std::all_of(name.begin(), name.begin() + long(stage),
                            [](char c) { return c >= '0' && c <= '9'; })) {
                const int chapter = LeadingInt(name.substr(0, stage));
                if (chapter < 1 || chapter > std::min(locations, CMapMenu::kMaxChapters)) {
                    Report("scene \"mnMapMenu\"", "chapter picture \"" + name +
                                                      "\" belongs to no chapter the map reaches");
                }
            }
        }
    }

    // The time limit must be present and positive, so "0" and "abc" both fail.
    void CheckMinutes(const std::string& name, const ArchiveRecord& root) {
        if (Property(root, "_iMinut").empty() || LeadingInt(Property(root, "_iMinut")) <= 0) {
            Report("level \"" + name + "\"",
                   "\"_iMinut\" (the time limit) is missing or not positive");
        }
    }

    // Checks one hidden-object level: its time limit, its images, that each object the player must
    // find can be clicked and seen, names shared by objects to find, and the count its find mode
    // uses.
    void CheckHiddenObjectLevel(const std::string& name) {
        const ArchiveRecord& root = scenes[name];
        CheckMinutes(name, root);
        std::vector<const ArchiveRecord*> all;
        Flatten(root, all);
        struct Drawn {
            const ArchiveRecord* record;
            ImagePtr image;
        };
        std::vector<Drawn> drawn; // sprites and findables with images, in drawing order
        for (const ArchiveRecord* r : all) {
            const std::string key = Property(*r, "_keyImg");
            // Type codes 3 and 7 are the records kept as drawn, and 7 marks an object to find.
            // Records without an image key are not kept, so they can neither be checked for
            // visibility nor cover others.
            if ((r->typeCode == 3 || r->typeCode == 7) && !key.empty()) {
                Drawn d{r, nullptr};
                ImageLoads(key, "level \"" + name + "\", object \"" + r->name.name + "\"",
                           &d.image);
                drawn.push_back(std::move(d));
            }
        }
        const std::string mode = Property(root, "_sTypeFind");
        // Without "_iGroupToFind" the level's group defaults to 1.
        const int group = Property(root, "_iGroupToFind").empty()
                              ? 1
                              : LeadingInt(Property(root, "_iGroupToFind"));
        int findable = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const ArchiveRecord& r = *drawn[i].record;
            if (r.typeCode != 7) {
                continue;
            }
            // In "by type" mode only objects whose _iGroup equals the level's group count as
            // findable. The others are skipped, their visibility included.
            if (mode == "by type" && LeadingInt(Property(r, "_iGroup")) != group) {
                continue;
            }
            ++findable;
            const std::string place =
                "level \"" + name + "\", object to find \"" + r.name.name + "\"";
            // Any _iVertex other than empty or "0" means the object is hit through its vertex
            // shape, so its picture's visibility isn't checked.
            if (Property(r, "_iVertex") != "" && Property(r, "_iVertex") != "0") {
                continue; // found by its quad, nothing to see needed
            }
            // The object names an image key, but that image failed to load, and ImageLoads has
            // already reported why.
            if (!drawn[i].image) {
                Report(place, "has no picture, so it can never be clicked");
                continue;
            }
            CheckVisible(place, drawn, i);
        }
        // Objects with no image key never entered drawn. This loop reports them in every find mode
        // unless a vertex shape makes them clickable.
        for (const ArchiveRecord* r : all) {
            if (r->typeCode == 7 && Property(*r, "_keyImg").empty() &&
                (Property(*r, "_iVertex").empty() || Property(*r, "_iVertex") == "0")) {
                Report("level \"" + name + "\", object to find \"" + r->name.name + "\"",
                       "has neither a picture nor a vertex hit shape");
            }
        }
        // The game tells objects to find apart by themselves, but lists and
        // scripts name them: a shared name is most likely a copy left as it was.
        std::map<std::string, int> namesToFind;
        for (const ArchiveRecord* r : all) {
            if (r->typeCode == 7) {
                ++namesToFind[r->name.name];
            }
        }
        for (const auto& [objectName, count] : namesToFind) {
            if (count > 1) {
                Warn("level \"" + name + "\", object to find \"" + objectName + "\"",
                     std::to_string(count) + " objects to find have this name");
            }
        }
        // Example: "by type" with group 2 and no object whose _iGroup is 2 reports "no object to
        // find has group 2".
        if (findable == 0) {
            Report("level \"" + name + "\"",
                   mode == "by type" ? "no object to find has group " + std::to_string(group)
                                     : "has no object to find");
        }
        if (mode == "by list") {
            // Only a negative value is reported; 0 and a missing property both pass.
            const int keep = LeadingInt(Property(root, "_iNumRnd"));
            if (keep < 0) {
                Report("level \"" + name + "\"", "\"_iNumRnd\" is negative");
            }
        }
    }

    // The object's opaque pixels must show on screen and not be hidden
    // entirely by what is drawn after it.
    template <typename DrawnList>
    void CheckVisible(const std::string& place, const DrawnList& drawn, size_t index) {
        const auto& self = drawn[index];
        const ObjQuad& q = self.record->quad;
        // Corners far off the screen (or not numbers) show nothing; checking
        // them first keeps the conversions below in range.
        if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || std::abs(q[0]) > 1e6f ||
            std::abs(q[1]) > 1e6f) {
            Report(place, "lies far outside the screen");
            return;
        }
        const int x0 = int(q[0]), y0 = int(q[1]);
        const int w = self.image->width, h = self.image->height;
        int64_t opaque = 0, visible = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if ((self.image->pixels[size_t(y) * w + x] >> 24) == 0) {
                    continue;
                }
                const int sx = x0 + x, sy = y0 + y;
                if (sx < 0 || sy < 0 || sx >= kScreenWidth || sy >= kScreenHeight) {
                    continue;
                }
                ++opaque;
                bool covered = false;
                // Only records after this one are drawn over it, and the scan stops at the first
                // opaque cover.
                for (size_t j = index + 1; j < drawn.size() && !covered; ++j) {
                    const auto& over = drawn[j];
                    if (!over.image) {
                        continue;
                    }
                    const ObjQuad& o = over.record->quad;
                    const float ow = o[2] - o[0], oh = o[5] - o[1];
                    if (ow <= 0 || oh <= 0 || sx < o[0] || sy < o[1] || sx >= o[0] + ow ||
                        sy >= o[1] + oh) {
                        continue;
                    }
                    // Example: a cover quad starting at x 100 with width 200 over a 100-pixel-wide
                    // image samples image x (150 - 100) * 100 / 200 = 25 for screen x 150.
                    const float fx = (sx - o[0]) * over.image->width / ow;
                    const float fy = (sy - o[1]) * over.image->height / oh;
                    if (!(fx >= 0 && fy >= 0 && fx < over.image->width &&
                          fy < over.image->height)) {
                        continue;
                    }
                    const int ix = int(fx), iy = int(fy);
                    if (ix >= 0 && iy >= 0 && ix < over.image->width && iy < over.image->height) {
                        covered =
                            (over.image->pixels[size_t(iy) * over.image->width + ix] >> 24) >= 250;
                    }
                }
                visible += !covered;
            }
        }
        // Only the first true case is reported: nothing on screen, then fully covered, then fewer
        // than 40 visible pixels.
        if (opaque == 0) {
            Report(place, "no pixel of its picture shows on the screen");
        } else if (visible == 0) {
            Report(place, "is fully covered by objects drawn over it");
        } else if (visible < 40) {
            Report(place,
                   "only " + std::to_string(visible) + " pixels can be seen; too few to find it");
        }
    }

    // A "card" level needs an even, positive _iNumQuad, an _iNumType from 1 to 8, and objects
    // "card0" up to "card<n-1>". Any other mode is checked as a tile level that needs "sprGame",
    // with its 512-pixel grid on screen.
    void CheckBonusLevel(const std::string& name) {
        const ArchiveRecord& root = scenes[name];
        CheckMinutes(name, root);
        std::vector<const ArchiveRecord*> all;
        Flatten(root, all);
        auto find = [&](const std::string& object) -> const ArchiveRecord* {
            for (const ArchiveRecord* r : all) {
                if (r->name.name == object) {
                    return r;
                }
            }
            return nullptr;
        };
        const int n = LeadingInt(Property(root, "_iNumQuad"));
        const std::string place = "level \"" + name + "\"";
        if (Property(root, "_sTypeFind") == "card") {
            const int types = LeadingInt(Property(root, "_iNumType"));
            if (n <= 0 || n % 2 != 0) {
                Report(place, "\"_iNumQuad\" is " + std::to_string(n) +
                                  "; a card game needs an even number of cards");
            }
            if (types <= 0 || types > 8) {
                Report(place, "\"_iNumType\" is " + std::to_string(types) +
                                  "; there are 8 card faces (card1 .. card8)");
            }
            // Example: _iNumQuad 6 needs card0 .. card5. The cap limits how many objects are
            // sought, and a non-positive count seeks none.
            for (int i = 0; i < std::min(n, kMaxCards); ++i) {
                if (!find("card" + std::to_string(i))) {
                    Report(place, "has no object \"card" + std::to_string(i) + "\" for card " +
                                      std::to_string(i + 1));
                }
            }
            return;
        }
        if (n <= 0) {
            Report(place, "\"_iNumQuad\" (tiles per side) is missing or not positive");
        }
        const ArchiveRecord* picture = find("sprGame");
        if (!picture) {
            Report(place, "has no \"sprGame\" picture for its tiles");
            return;
        }
        // On an 800 by 600 screen the grid fits only with the quad's left edge in 0..288 and top
        // edge in 0..88.
        if (picture->quad[0] < 0 || picture->quad[1] < 0 || picture->quad[0] + 512 > kScreenWidth ||
            picture->quad[1] + 512 > kScreenHeight) {
            Report(place + ", object \"sprGame\"",
                   "the 512-pixel tile grid does not fit on the screen");
        }
    }

    // Parses data/data.xml and checks that each group lists the resource ids below. Each id must
    // then have an existing file or, for sounds, a file that decodes.
    void CheckManifest() {
        ResourceManager manager(nullptr);
        if (!manager.ParseManifest("data/data.xml")) {
            Report("data/data.xml", manager.ErrorText());
            return;
        }
        const std::map<std::string, std::vector<std::string>> needed = {
            {"Loading",
             {"FONT_GENERAL", "FONT_GENERAL_BLACK", "FONT_STAGE", "FONT_TEXT", "FONT_TUTORIAL"}},
            {"Game",
             {"SOUND_BTN_CLK", "SOUND_CARD_FLIP", "SOUND_DEFEAT", "SOUND_FIND", "SOUND_HINT_FULL",
              "SOUND_HINT_USE", "SOUND_LEVELUP", "SOUND_MISS", "SOUND_TIMEUP"}}};
        for (const auto& [group, ids] : needed) {
            const auto* list = manager.GroupResources(group);
            for (const std::string& id : ids) {
                const ResourceManager::BaseRes* found = nullptr;
                if (list) {
                    for (const auto* res : *list) {
                        // The loop doesn't stop at a match, so when an id repeats within a group
                        // the last one is checked.
                        found = res->id == id ? res : found;
                    }
                }
                if (!found) {
                    Report("data/data.xml", "group \"" + group + "\" has no \"" + id + "\"");
                    continue;
                }
                CheckResourceFile(*found);
            }
        }
    }

    // Non-sound resources only need a readable file at their path; the file's content isn't
    // checked.
    void CheckResourceFile(const ResourceManager::BaseRes& res) {
        const std::string place = "data/data.xml: " + res.id;
        if (res.type != ResourceManager::ResSound) {
            std::vector<uint8_t> bytes;
            if (!ReadAll(res.path, bytes)) {
                Report(place, "file \"" + res.path + "\" is missing");
            }
            return;
        }
        // The sound manager adds the extension itself and takes the first
        // file that decodes, in this order.
        struct Source {
            const char* extension;
            bool (*decodes)(const std::vector<uint8_t>&, std::string*);
        };
        static const Source sources[] = {
            {".wav", [](const std::vector<uint8_t>& b,
                        std::string* e) { return ParseWav(b.data(), b.size(), e).has_value(); }},
            {".mp3", [](const std::vector<uint8_t>& b,
                        std::string* e) { return DecodeMp3(b.data(), b.size(), e).has_value(); }},
            {".ogg", [](const std::vector<uint8_t>& b,
                        std::string* e) { return DecodeOgg(b.data(), b.size(), e).has_value(); }},
            {".au", [](const std::vector<uint8_t>& b,
                       std::string* e) { return ParseAu(b.data(), b.size(), e).has_value(); }},
        };
        std::string problem = "no sound file \"" + res.path + "\" with .wav, .mp3, .ogg or .au";
        // Extensions are tried in the listed order, and the first file that exists and decodes
        // passes. Each existing file that fails replaces the message, so the report names the last
        // such file. When no file exists, the generic message stays.
        for (const Source& source : sources) {
            std::vector<uint8_t> bytes;
            if (!ReadAll(res.path + source.extension, bytes)) {
                continue;
            }
            std::string error;
            if (source.decodes(bytes, &error)) {
                return;
            }
            problem = "sound \"" + res.path + source.extension + "\" cannot be decoded: " + error;
        }
        Report(place, problem);
    }

    // Checks the effect files and their particle textures, the two splash pictures, the four songs
    // and the optional tracker module.
    void CheckEffectsAndMusic() {
        for (const std::string& effect : Effects()) {
            const auto path = folder / "data" / "effect" / (effect + ".eff");
            const std::string place = "data/effect/" + effect + ".eff";
            std::vector<uint8_t> bytes;
            if (!ReadAll(path, bytes) || bytes.empty()) {
                Report(place, "the effect file is missing or empty");
                continue;
            }
            EffectFile file;
            std::string error;
            if (!ParseEffectFile(bytes, file, error)) {
                Report(place, "the effect cannot be read: " + error);
                continue;
            }
            // Particles draw the image-table image named by each texture.
            for (const EmitterDefinition& definition : file.definitions) {
                // Texture paths map to image-table keys. An empty key means the texture names
                // none, and it is skipped.
                const std::string key = TextureKeyFromPath(definition.TexturePath());
                if (!key.empty()) {
                    ImageLoads(key, place + " (particle texture)");
                }
            }
        }
        for (const char* splash : {"splash1", "splash2"}) {
            const std::string name = std::string("data/splash/") + splash;
            // The name is relative, so it resolves inside the data folder Run made the working
            // folder.
            if (!LoadImageFile(name, true)) {
                Report(name, "the splash picture is missing or cannot be loaded");
            }
        }
        for (const char* song : {"menu", "music1", "music2", "music3"}) {
            const std::string relative = std::string("data/sound/") + song + ".ogg";
            std::vector<uint8_t> bytes;
            std::string error;
            if (!ReadAll(folder / relative, bytes)) {
                Report(relative, "the song is missing");
            } else if (!OpenOggStream(
                           std::make_shared<const std::vector<uint8_t>>(std::move(bytes)))) {
                Report(relative, "the song cannot be decoded");
            }
        }
        // The bonus levels' tracker module is optional; when it is there, it must play.
        const std::string module = "data/sound/bonus.xm";
        if (std::filesystem::exists(folder / module)) {
            std::vector<uint8_t> bytes;
            if (!ReadAll(folder / module, bytes) ||
                !OpenModuleStream(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)))) {
                Report(module, "the module cannot be played");
            }
        }
    }

    // Absolute, so the paths built from it stay right after Run changes the working folder.
    std::filesystem::path folder;
    std::vector<Problem> problems;
    // The whole archive's bytes, read by ReadArchive and parsed in place from there.
    std::vector<uint8_t> archive;
    std::set<std::string> textKeys;
    // One record per key, the first the image table lists.
    std::map<std::string, ImageRecordValues> images;
    // The load cache of ImageLoads: a null entry marks a key whose image failed, so its failure is
    // not reported again.
    std::map<std::string, ImagePtr> loaded;
    // The parsed root record of each directory entry, keyed by entry name; the first entry wins
    // for a repeated name.
    std::map<std::string, ArchiveRecord> scenes;
};

} // namespace

std::vector<Problem> CheckDataFolder(const std::filesystem::path& folder) {
    // The folder is made absolute first because Run changes the working folder, and a relative
    // path would then resolve against the new one.
    return Checker(std::filesystem::absolute(folder)).Run();
}

} // namespace Tovo::DataCheck
