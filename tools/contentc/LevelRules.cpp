/*
 * Measures and checks hidden-object levels. LevelReport scores how much each object to find is
 * covered and splits its recorded problems into failures and warnings, using the rule names the
 * level may only be warned about. CheckLevelRules fills those problems with the cover, decoy and
 * size rules, and it also fills warnOnly, so it must run before Failures or Warnings are read. The
 * size rule compares each drawn side with a real size times a scale that DepthScale interpolates
 * from y. ReportRecord condenses a report into a JSON record, and CheckLevels compares all the
 * records for objects to find reused within a chapter and for overused props.
 */
#include "LevelRules.h"

#include "Raster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

namespace Tovo::Content {

namespace {

constexpr double kCoveredAtLeast = 0.15; // an object counts as tucked away
// Allowed relative deviation of a drawn size: an expected 40 px accepts 34 to 46 px.
constexpr double kSizeTolerance = 0.15;
// Each object to find needs this many decoys, so 4 objects need 12.
constexpr int kDecoysPerObject = 3;
// A prop is reported once it appears in more scenes than this.
constexpr int kScenesPerProp = 2;

// Unused arguments go in as 0 and are ignored by formats with fewer conversions; the result is cut
// at 159 characters.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The cast to unsigned char keeps tolower defined for bytes above 127; CheckLevels uses this to
// compare texts without regard to case.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

// Counts objects whose covered share reaches kCoveredAtLeast, so 0.15 counts and 0.149 does not.
int LevelReport::Covered() const {
    return int(std::count_if(objects.begin(), objects.end(),
                             [](const Visibility& v) { return v.Covered() >= kCoveredAtLeast; }));
}

// Shares 0.1, 0.3, 0.5, 0.9 give (0.3 + 0.5) / 2 = 0.4; an odd count takes the middle share; no
// objects gives 0.
double LevelReport::MedianCovered() const {
    if (objects.empty()) {
        return 0.0;
    }
    std::vector<double> shares;
    for (const Visibility& v : objects) {
        shares.push_back(v.Covered());
    }
    std::sort(shares.begin(), shares.end());
    const size_t n = shares.size();
    return n % 2 ? shares[n / 2] : (shares[n / 2 - 1] + shares[n / 2]) / 2;
}

std::string LevelReport::Summary() const {
    // Both ratios fall back to 0 when there are no objects, so the summary never divides by zero.
    std::string text =
        scene + ": " + std::to_string(objects.size()) + " objects, " + std::to_string(Covered()) +
        " covered 15 %+ (" +
        Format("%.0f %%", objects.empty() ? 0.0 : 100.0 * Covered() / objects.size()) +
        "), median covered " + Format("%.0f %%", 100 * MedianCovered()) + ", decoys per object " +
        Format("%.1f", objects.empty() ? 0.0 : double(decoys) / objects.size());
    // Fewest visible pixels wins, and on a tie the earliest object is kept; with no objects this
    // part is left out.
    const auto smallest = std::min_element(
        objects.begin(), objects.end(),
        [](const Visibility& a, const Visibility& b) { return a.pixels < b.pixels; });
    if (smallest != objects.end()) {
        text += ", smallest " + smallest->name + " (" + std::to_string(smallest->side) + " px, " +
                std::to_string(smallest->pixels) + " pixels)";
    }
    return text;
}

// Keeps the problems whose rule is not warn-only, in the order they were recorded.
std::vector<std::string> LevelReport::Failures() const {
    std::vector<std::string> out;
    for (const auto& [rule, message] : problems) {
        if (!warnOnly.count(rule)) {
            out.push_back(message);
        }
    }
    return out;
}

std::vector<std::string> LevelReport::Warnings() const {
    std::vector<std::string> out;
    for (const auto& [rule, message] : problems) {
        if (warnOnly.count(rule)) {
            out.push_back(message);
        }
    }
    return out;
}

// An explicit "chapter" wins. Otherwise only the single digit after the prefix is read:
// "LevelBonus3" gives 3, "Level12" gives 1, and any other scene gives 0.
int ChapterOf(const Json& level) {
    if (level.contains("chapter")) {
        return level["chapter"].get<int>();
    }
    const std::string scene = level.value("scene", "");
    for (const std::string prefix : {"LevelBonus", "Level"}) {
        if (scene.rfind(prefix, 0) == 0 && scene.size() > prefix.size() &&
            std::isdigit(static_cast<unsigned char>(scene[prefix.size()]))) {
            return scene[prefix.size()] - '0';
        }
    }
    return 0;
}

// Every row is validated before any lookup, so a bad table throws even when `base` lies before the
// faulty row.
double DepthScale(const Json& depth, double base) {
    if (!depth.is_array() || depth.empty()) {
        throw ContentError("\"depth\" lists [y, pixels per cm] rows");
    }
    for (size_t i = 0; i < depth.size(); ++i) {
        const Json& row = depth[i];
        if (!row.is_array() || row.size() != 2 || !row[0].is_number() || !row[1].is_number() ||
            row[1].get<double>() <= 0) {
            throw ContentError("\"depth\": each row is [y, pixels per cm] with a positive scale");
        }
        if (i > 0 && row[0].get<double>() < depth[i - 1][0].get<double>()) {
            throw ContentError("\"depth\": rows must be sorted by y");
        }
    }
    // A y above the first row or below the last row is clamped to that row's scale.
    if (base <= depth.front()[0].get<double>()) {
        return depth.front()[1].get<double>();
    }
    for (size_t i = 1; i < depth.size(); ++i) {
        const double y0 = depth[i - 1][0].get<double>(), y1 = depth[i][0].get<double>();
        if (base <= y1) {
            // Rows [100, 2] and [300, 4] with base 200 give t = 0.5 and a scale of 3. Rows with
            // equal y give t = 1, which takes the later row.
            const double t = y1 > y0 ? (base - y0) / (y1 - y0) : 1.0;
            return depth[i - 1][1].get<double>() * (1 - t) + depth[i][1].get<double>() * t;
        }
    }
    return depth.back()[1].get<double>();
}

// Rule names used here are "cover", "decoys" and "size". The warn-only names for this scene come
// from ruleData["warn"][scene].
void CheckLevelRules(LevelReport& report, const Json& level, const Json& ruleData,
                     const std::vector<DrawnThing>& drawn) {
    for (const Json& rule :
         ruleData.value("warn", Json::object()).value(report.scene, Json::array())) {
        report.warnOnly.insert(rule.get<std::string>());
    }
    const Json sizes = ruleData.value("sizes", Json::object());
    const size_t n = report.objects.size();
    // At least half the objects must be covered, so 5 objects need 3.
    if (n > 0 && size_t(report.Covered()) * 2 < n) {
        report.problems.push_back(
            {"cover", report.scene + ": only " + std::to_string(report.Covered()) + " of " +
                          std::to_string(n) +
                          " objects to find are covered 15 % or more by things drawn in front; "
                          "at least half must be (tuck them behind props, decoys or each other)"});
    }
    if (n > 0 && size_t(report.decoys) < kDecoysPerObject * n) {
        report.problems.push_back({"decoys", report.scene + ": " + std::to_string(report.decoys) +
                                                 " decoys for " + std::to_string(n) +
                                                 " objects; at least " +
                                                 std::to_string(kDecoysPerObject * n) + " needed"});
    }
    // Without a depth table, one "size" problem stands for all drawn things, and none of them is
    // checked one by one.
    if (!level.contains("depth")) {
        if (!drawn.empty()) {
            report.problems.push_back(
                {"size", report.scene + ": no \"depth\" scale, so sizes cannot be checked"});
        }
        return;
    }
    for (const DrawnThing& t : drawn) {
        if (!sizes.contains(t.asset)) {
            report.problems.push_back({"size", t.where + ": asset \"" + t.asset +
                                                   "\" has no real size in the size table"});
            continue;
        }
        // An asset 10 cm tall on a 3 px/cm row expects 30 px, and a side from 25.5 to 34.5 px
        // passes.
        const double expected = sizes[t.asset].get<double>() * DepthScale(level["depth"], t.base);
        if (std::abs(t.side - expected) > kSizeTolerance * expected) {
            report.problems.push_back(
                {"size", t.where + " (" + t.asset + "): drawn " + std::to_string(t.side) +
                             " px, its real size at the depth of y " +
                             Format("%.0f is %.0f px (within 15 %%)", t.base, expected)});
        }
    }
}

// A find entry's text falls back to its "name". Props are deduplicated in order of first use, so
// each scene counts once per prop in CheckLevels.
Json ReportRecord(const LevelReport& report, const Json& level) {
    Json find = Json::array();
    for (const Json& item : level.value("find", Json::array())) {
        find.push_back({{"asset", item.value("asset", "")},
                        {"text", item.value("text", item.value("name", ""))}});
    }
    Json props = Json::array();
    for (const Json& item : level.value("props", Json::array())) {
        const std::string asset = item.value("asset", "");
        if (std::find(props.begin(), props.end(), asset) == props.end()) {
            props.push_back(asset);
        }
    }
    return {{"scene", report.scene},
            {"chapter", report.chapter},
            {"summary", report.objects.empty() && find.empty() ? report.scene + ": no objects"
                                                               : report.Summary()},
            {"find", find},
            {"props", props},
            {"warn", Json(report.warnOnly)}};
}

// Returns one summary line per record, followed by the problem lines. `failed` is set when any
// problem is judged an error.
std::vector<std::string> CheckLevels(const std::vector<Json>& records, bool& failed) {
    failed = false;
    std::vector<std::string> lines;
    // Who uses what: chapter -> object key -> scenes; prop -> scenes.
    std::map<int, std::map<std::string, std::vector<std::string>>> objects;
    std::map<std::string, std::vector<std::string>> props;
    std::map<std::string, std::set<std::string>> warn;
    // A text shared by one asset only is reported as that asset.
    std::map<int, std::map<std::string, std::set<std::string>>> textAssets;
    for (const Json& r : records) {
        const std::string scene = r.at("scene").get<std::string>();
        for (const Json& w : r.value("warn", Json::array())) {
            warn[scene].insert(w.get<std::string>());
        }
        for (const Json& f : r.value("find", Json::array())) {
            const std::string asset = f.value("asset", "");
            // Lowercasing lets "Key" in one level and "key" in another count as the same text.
            const std::string text = "text \"" + Lower(f.value("text", "")) + "\"";
            const int chapter = r.value("chapter", 0);
            // Collects the distinct assets behind each text, so a text used only by one asset is
            // left to that asset's own key.
            textAssets[chapter][text].insert(asset);
            for (const std::string& key : {"asset " + asset, text}) {
                auto& scenes = objects[chapter][key];
                // A scene is listed once per key, even when the same object is to be found twice
                // in it.
                if (std::find(scenes.begin(), scenes.end(), scene) == scenes.end()) {
                    scenes.push_back(scene);
                }
            }
        }
        for (const Json& p : r.value("props", Json::array())) {
            props[p.get<std::string>()].push_back(scene);
        }
    }
    // A problem counts only as a warning when every scene it names lists the rule as warn-only;
    // the first scene that does not makes it an error and sets `failed`.
    auto judge = [&](const std::string& rule, const std::vector<std::string>& scenes) {
        for (const std::string& s : scenes) {
            if (!warn[s].count(rule)) {
                failed = true;
                return "error";
            }
        }
        return "warning";
    };
    std::vector<std::string> problems;
    std::map<std::string, std::vector<std::string>> reused; // scene -> keys
    for (const auto& [chapter, keys] : objects) {
        for (const auto& [key, scenes] : keys) {
            // A key used in only one scene is not reuse. A text key whose text belongs to a single
            // asset is skipped, because the asset key already reports it.
            if (scenes.size() < 2 ||
                (key.rfind("text", 0) == 0 && textAssets[chapter][key].size() < 2)) {
                continue;
            }
            std::string list;
            for (const std::string& s : scenes) {
                list += (list.empty() ? "" : ", ") + s;
                // Records each reused key under every scene involved, for the summary lines below.
                reused[s].push_back(key);
            }
            problems.push_back(std::string(judge("names", scenes)) + ": chapter " +
                               std::to_string(chapter) + ": " + key + " is an object to find in " +
                               list);
        }
    }
    for (const auto& [asset, scenes] : props) {
        // Two scenes are allowed; a third triggers the problem.
        if (scenes.size() <= size_t(kScenesPerProp)) {
            continue;
        }
        std::string list;
        for (const std::string& s : scenes) {
            list += (list.empty() ? "" : ", ") + s;
        }
        problems.push_back(std::string(judge("props", scenes)) + ": prop " + asset + " is in " +
                           std::to_string(scenes.size()) + " scenes (" + list + "); at most " +
                           std::to_string(kScenesPerProp));
    }
    for (const Json& r : records) {
        const std::string scene = r.at("scene").get<std::string>();
        std::string line = r.value("summary", scene);
        // "reused names" is added only for levels with objects to find, and it says "none" when
        // nothing was reused.
        if (!r.value("find", Json::array()).empty()) {
            line += ", reused names: ";
            if (reused[scene].empty()) {
                line += "none";
            }
            for (size_t i = 0; i < reused[scene].size(); ++i) {
                line += (i ? ", " : "") + reused[scene][i];
            }
        }
        lines.push_back(line);
    }
    // Problems follow all the summaries, with names before props.
    lines.insert(lines.end(), problems.begin(), problems.end());
    return lines;
}

} // namespace Tovo::Content
