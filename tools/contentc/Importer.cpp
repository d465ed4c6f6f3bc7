/*
 * Turns the asset recipe into game files and player credits. ImportAssets walks the assets in
 * order. For each one it checks the name, finds the source file through PackageOf, SourceFile and
 * Inside, transforms the picture, saves it and records a credit. LoadAssetSource repeats that
 * lookup for one asset but applies only trimming. CreditsTexts groups a credits list by package
 * into short paragraphs and states each licence through PlainLicence.
 */
#include "Importer.h"

#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace Tovo::Content {

namespace {

// Both a value that is not an object and a missing key throw, with `where` giving the position,
// such as "assets/3".
const Json& Need(const Json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key)) {
        throw ContentError(where + ": missing \"" + key + "\"");
    }
    return object[key];
}

// A path inside `root`, or an error for absolute paths and ".." parts.
std::filesystem::path Inside(const std::filesystem::path& root, const std::string& relative,
                             const std::string& where) {
    // Every path component is compared, so "food/../x.png" is rejected while a name that merely
    // contains dots passes; an empty path is rejected too, because it would name the root itself.
    const std::filesystem::path p(relative);
    bool escapes = relative.empty() || p.is_absolute() || p.has_root_name();
    for (const auto& part : p) {
        escapes = escapes || part == "..";
    }
    if (escapes) {
        throw ContentError(where + ": \"" + relative + "\" must be a path inside " + root.string());
    }
    return root / p;
}

const Json& PackageOf(const Json& packages, const std::string& package, const std::string& where) {
    if (!packages.contains(package)) {
        throw ContentError(where + ": package \"" + package + "\" is not in \"packages\"");
    }
    return packages[package];
}

// The package file an asset is imported from; an error names the package to
// install when it is missing.
std::filesystem::path SourceFile(const Json& pkg, const std::string& package,
                                 const std::string& relative, const std::string& where) {
    // The file is only checked for existence here, so a missing file gives an install hint instead
    // of a failed picture load.
    const std::filesystem::path root = Need(pkg, "root", "packages/" + package).get<std::string>();
    const auto file = Inside(root, relative, where);
    if (!std::filesystem::exists(file)) {
        throw ContentError(where + ": " + file.string() + " is missing; install the package \"" +
                           package + "\" (scripts/install-deps.sh)");
    }
    return file;
}

} // namespace

void ImportAssets(const Json& recipe, const std::filesystem::path& outFolder) {
    // The longest side of the larger copy in full/.
    constexpr double kFullSide = 320;
    const Json& packages = Need(recipe, "packages", "recipe");
    const Json& assets = Need(recipe, "assets", "recipe");
    Json credits = Json::array();
    std::filesystem::create_directories(outFolder);
    for (size_t i = 0; i < assets.size(); ++i) {
        const Json& a = assets[i];
        const std::string where = "assets/" + std::to_string(i);
        const std::string name = Need(a, "name", where).get<std::string>();
        // The name becomes a file name and a credit key, hence the restricted characters.
        if (name.empty() ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            throw ContentError(where + ": asset name \"" + name +
                               "\" must be lower-case letters, digits and '_'");
        }
        const std::string package = Need(a, "package", where).get<std::string>();
        const std::string relative = Need(a, "path", where).get<std::string>();
        const Json& pkg = PackageOf(packages, package, where);
        Raster picture = Raster::Load(SourceFile(pkg, package, relative, where));
        // Trimming is on unless the recipe says false, and it happens before any measuring, so
        // sizes refer to the trimmed picture.
        if (a.value("trim", true)) {
            picture = picture.Trimmed();
        }
        // A larger copy (the source up to kFullSide, never enlarged) for
        // levels that draw the asset larger than its import size.
        if (!a.contains("shadow")) {
            // The larger copy is made from the trimmed source before "size" scaling. A 640x480
            // source gives fit 0.5 and 320x240, while a 200x100 source keeps fit 1 and stays
            // 200x100.
            const double fit =
                std::min(1.0, kFullSide / double(std::max(picture.Width(), picture.Height())));
            Raster full = picture.Scaled(std::max(1, int(std::lround(picture.Width() * fit))),
                                         std::max(1, int(std::lround(picture.Height() * fit))));
            // Mirroring and recolouring are applied here and again below because the two outputs
            // are scaled separately from the same source.
            if (a.value("mirror", false)) {
                full = full.Mirrored();
            }
            if (a.contains("recolour")) {
                const Json& rc = a["recolour"];
                full = full.Recoloured(ParseColour(Need(rc, "colour", where).get<std::string>()),
                                       rc.value("amount", 0.5));
            }
            std::filesystem::create_directories(outFolder / "full");
            full.Save(outFolder / "full" / (name + ".png"));
        }
        if (a.contains("size")) {
            const double size = a["size"].get<double>();
            // The scale can enlarge as well as shrink. A 128x64 picture with size 64 gets scale
            // 0.5 and becomes 64x32, and each side stays at least 1 pixel.
            const double scale = size / std::max(picture.Width(), picture.Height());
            picture = picture.Scaled(std::max(1, int(std::lround(picture.Width() * scale))),
                                     std::max(1, int(std::lround(picture.Height() * scale))));
        }
        if (a.value("mirror", false)) {
            picture = picture.Mirrored();
        }
        if (a.contains("recolour")) {
            const Json& rc = a["recolour"];
            picture = picture.Recoloured(ParseColour(Need(rc, "colour", where).get<std::string>()),
                                         rc.value("amount", 0.5));
        }
        // The shadow is added last, so it is neither mirrored nor recoloured.
        if (a.contains("shadow")) {
            const Json& s = a["shadow"];
            if (!s.is_array() || s.size() != 4) {
                throw ContentError(where + ": \"shadow\" is [dx, dy, blur, opacity]");
            }
            picture = picture.WithShadow(s[0].get<int>(), s[1].get<int>(), s[2].get<int>(),
                                         s[3].get<double>());
        }
        picture.Save(outFolder / (name + ".png"));
        // Licence and authors come from the package, empty when unset, and the title defaults to
        // the name; an asset with a repeated name overwrites the earlier PNG but still gets its
        // own credit.
        credits.push_back({{"name", name},
                           {"title", a.value("title", name)},
                           {"package", package},
                           {"file", relative},
                           {"licence", pkg.value("licence", "")},
                           {"authors", pkg.value("authors", "")}});
    }
    // credits.json is written only after every asset succeeds, so a thrown error leaves the PNGs
    // already made but no credits file; the stream is checked after the write, so a failed open is
    // also reported.
    std::ofstream out(outFolder / "credits.json");
    out << Json{{"assets", credits}}.dump(1) << '\n';
    if (!out) {
        throw ContentError("cannot write " + (outFolder / "credits.json").string());
    }
}

Raster LoadAssetSource(const Json& recipe, const std::string& name) {
    const Json& packages = Need(recipe, "packages", "recipe");
    const Json& assets = Need(recipe, "assets", "recipe");
    for (size_t i = 0; i < assets.size(); ++i) {
        const Json& a = assets[i];
        // The first asset with this name wins; size, mirror, recolour and shadow are ignored, so
        // callers scale the source themselves.
        if (a.value("name", "") != name) {
            continue;
        }
        const std::string where = "assets/" + std::to_string(i);
        const std::string package = Need(a, "package", where).get<std::string>();
        const Json& pkg = PackageOf(packages, package, where);
        Raster picture = Raster::Load(
            SourceFile(pkg, package, Need(a, "path", where).get<std::string>(), where));
        if (a.value("trim", true)) {
            return picture.Trimmed();
        }
        return picture;
    }
    throw ContentError("no asset named \"" + name + "\" in the asset recipe");
}

std::string PlainLicence(const std::string& licence) {
    struct Known {
        const char* id;
        const char* words;
    };
    static const Known known[] = {
        {"GPL-2", "free to share and change under the GNU General Public License, version 2"},
        {"GPL-2+", "free to share and change under the GNU General Public License, version 2 "
                   "or later"},
        {"GPL-3", "free to share and change under the GNU General Public License, version 3"},
        {"MIT", "free to use, share and change under the MIT licence"},
        {"OFL-1.1", "free to use and share under the SIL Open Font License"},
        {"CC0", "given to the public domain"},
        {"CC0-1.0", "given to the public domain"},
        {"public-domain", "in the public domain"},
        {"CC-BY-SA-3.0", "free to share and change, naming the authors, under Creative Commons "
                         "Attribution-ShareAlike 3.0"},
        {"CC-BY-SA-4.0", "free to share and change, naming the authors, under Creative Commons "
                         "Attribution-ShareAlike 4.0"},
    };
    // Matching is exact and case-sensitive; an id not in the table is passed through as it stands.
    for (const Known& k : known) {
        if (licence == k.id) {
            return k.words;
        }
    }
    return licence.empty() ? "licence not stated" : "under the licence " + licence;
}

Json CreditsTexts(const Json& credits) {
    constexpr size_t kMaxText = 1000;
    // The dialog's groups: pictures, and music with the sounds.
    const auto groupOf = [](const std::string& kind) {
        return std::string(kind == "music" || kind == "sounds" ? "credits_music"
                                                               : "credits_pictures");
    };
    // What one asset of a kind is called when they are counted.
    const auto countOf = [](const std::string& kind, size_t n) {
        const std::string word = kind == "music" ? "song" : kind == "sounds" ? "sound" : "picture";
        return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
    };
    Json texts = {{"credits_pictures", ""}, {"credits_music", ""}};
    for (const char* group : {"credits_pictures", "credits_music"}) {
        // Packages in the order of first appearance, each with its kinds
        // counted in the order they appear.
        std::vector<std::string> order;
        // std::map sorts by name, so `order` keeps the packages in order of first appearance; the
        // stored pointers refer into `credits`, which stays unchanged for the whole call.
        std::map<std::string, const Json*> firstOf;
        std::map<std::string, std::vector<std::pair<std::string, size_t>>> counts;
        for (const Json& a : credits.at("assets")) {
            // Entries without "kind" count as pictures, and any kind other than music or sounds
            // falls into the pictures group and is counted as "picture".
            const std::string kind = a.value("kind", "pictures");
            if (groupOf(kind) != group) {
                continue;
            }
            const std::string package = a.at("package").get<std::string>();
            if (!firstOf.count(package)) {
                order.push_back(package);
                firstOf[package] = &a;
            }
            auto& kinds = counts[package];
            auto it = std::find_if(kinds.begin(), kinds.end(),
                                   [&](const auto& k) { return k.first == kind; });
            if (it == kinds.end()) {
                kinds.emplace_back(kind, 1);
            } else {
                ++it->second;
            }
        }
        std::string text;
        for (const std::string& package : order) {
            // Authors and licence come from the package's first asset, with the package name used
            // when authors is missing. A music package with two songs and one sound gives "... : 2
            // songs and 1 sound."
            const Json& first = *firstOf[package];
            std::string paragraph = first.value("authors", package) + " (Debian package " +
                                    package + "), " + PlainLicence(first.value("licence", "")) +
                                    ": ";
            const auto& kinds = counts[package];
            for (size_t i = 0; i < kinds.size(); ++i) {
                paragraph += (i == 0 ? "" : " and ") + countOf(kinds[i].first, kinds[i].second);
            }
            paragraph += ".";
            const std::string joined = text.empty() ? paragraph : text + "\n" + paragraph;
            // The limit of 1000 leaves room for the trailer: at 990 bytes with a 50-byte
            // paragraph, joined is 1041, so the text becomes 990 + 1 + 20 = 1011 bytes, and later
            // packages are left out.
            if (joined.size() > kMaxText) {
                // The text table holds at most 1023 bytes a text.
                text += text.empty() ? "" : "\n";
                text += "More in CREDITS.txt.";
                break;
            }
            text = joined;
        }
        texts[group] = text;
    }
    return texts;
}

} // namespace Tovo::Content
