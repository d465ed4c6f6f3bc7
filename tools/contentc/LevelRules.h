#pragma once

#include "Importer.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Tovo::Content {

// How well one object to find can be seen in the built scene.
struct Visibility {
    std::string name;
    int64_t pixels = 0;  // opaque pixels of its picture
    int64_t visible = 0; // of those, not covered by anything drawn over it
    int side = 0;        // longest side of its picture, without its shadow
    double Ratio() const { return pixels ? double(visible) / double(pixels) : 0.0; }
    double Covered() const { return 1.0 - Ratio(); }
};

// One picture drawn in a level at a size the size rule checks.
struct DrawnThing {
    std::string where; // "Level11/props/2" for messages
    std::string asset;
    int side = 0;    // longest side as drawn, in pixels
    double base = 0; // the line it stands on, for the depth scale
};

// What the builder measured in one hidden-object level, and the rules it
// breaks. Rule names: "cover", "decoys", "size" (per level) and "names",
// "props" (across levels, see CheckLevels).
struct LevelReport {
    std::string scene;
    int chapter = 0;
    std::vector<Visibility> objects;
    int decoys = 0;
    std::vector<std::pair<std::string, std::string>> problems; // rule, message
    std::set<std::string> warnOnly;                            // rules this level only warns about

    // Objects with 15 % or more of their pixels covered.
    int Covered() const;
    double MedianCovered() const;
    // A readable summary: objects, covered share, median, decoys per object,
    // smallest object.
    std::string Summary() const;
    // Problems of rules this level does not only warn about.
    std::vector<std::string> Failures() const;
    std::vector<std::string> Warnings() const;
};

// The chapter of a level: the "chapter" field, or the first digit of the
// scene name after "Level" or "LevelBonus" (Level21 and LevelBonus24 are in
// chapter 2); 0 when there is none.
int ChapterOf(const Json& level);

// Pixels per centimetre at the line `base` of a level's "depth" list
// [[y, pixels per cm], ...] (sorted by y; linear between the rows, the
// nearest row's value beyond them).
double DepthScale(const Json& depth, double base);

// Checks the rules of one level and records what breaks in the report.
// `ruleData` is content/rules.json: {"sizes": {asset: real longest side in
// cm}, "warn": {scene: [rules it only warns about for now]}}. The rules:
// at least half of the objects covered 15 % or more ("cover"), at least
// three decoys per object ("decoys"), and every drawn thing within 15 % of
// its real size from the size table at the depth scale of its base line
// ("size"; a level without "depth" or an asset missing from the table
// breaks it too).
void CheckLevelRules(LevelReport& report, const Json& level, const Json& ruleData,
                     const std::vector<DrawnThing>& drawn);

// The part of a level's description the checks across levels need, written
// into the level's fragment as "report".
Json ReportRecord(const LevelReport& report, const Json& level);

// Reads the "report" of every level fragment and checks the rules across
// levels: no object to find (by asset or by its text) in two levels of one
// chapter ("names"), no prop asset in more than two scenes ("props").
// Returns the lines to print: one per level with its figures and reused
// names, then every problem; `failed` tells whether a problem is not only
// a warning for every level it concerns.
std::vector<std::string> CheckLevels(const std::vector<Json>& records, bool& failed);

} // namespace Tovo::Content
