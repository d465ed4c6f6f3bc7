#include "Importer.h"

#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

namespace Tovo::Content {

namespace {

const Json& Need(const Json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key)) {
        throw ContentError(where + ": missing \"" + key + "\"");
    }
    return object[key];
}

// A path inside `root`, or an error for absolute paths and ".." parts.
std::filesystem::path Inside(const std::filesystem::path& root, const std::string& relative,
                             const std::string& where) {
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
    const Json& packages = Need(recipe, "packages", "recipe");
    const Json& assets = Need(recipe, "assets", "recipe");
    Json credits = Json::array();
    std::filesystem::create_directories(outFolder);
    for (size_t i = 0; i < assets.size(); ++i) {
        const Json& a = assets[i];
        const std::string where = "assets/" + std::to_string(i);
        const std::string name = Need(a, "name", where).get<std::string>();
        if (name.empty() ||
            name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
            throw ContentError(where + ": asset name \"" + name +
                               "\" must be lower-case letters, digits and '_'");
        }
        const std::string package = Need(a, "package", where).get<std::string>();
        const std::string relative = Need(a, "path", where).get<std::string>();
        const Json& pkg = PackageOf(packages, package, where);
        Raster picture = Raster::Load(SourceFile(pkg, package, relative, where));
        if (a.value("trim", true)) {
            picture = picture.Trimmed();
        }
        if (a.contains("size")) {
            const double size = a["size"].get<double>();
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
        if (a.contains("shadow")) {
            const Json& s = a["shadow"];
            if (!s.is_array() || s.size() != 4) {
                throw ContentError(where + ": \"shadow\" is [dx, dy, blur, opacity]");
            }
            picture = picture.WithShadow(s[0].get<int>(), s[1].get<int>(), s[2].get<int>(),
                                         s[3].get<double>());
        }
        picture.Save(outFolder / (name + ".png"));
        credits.push_back({{"name", name},
                           {"title", a.value("title", name)},
                           {"package", package},
                           {"file", relative},
                           {"licence", pkg.value("licence", "")},
                           {"authors", pkg.value("authors", "")}});
    }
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

Json CreditsTexts(const Json& credits) {
    constexpr size_t kNamedInDialog = 16;
    // Group by package, keeping the order of first appearance.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const Json*>> byPackage;
    for (const Json& a : credits.at("assets")) {
        const std::string package = a.at("package").get<std::string>();
        if (!byPackage.count(package)) {
            order.push_back(package);
        }
        byPackage[package].push_back(&a);
    }
    std::vector<std::string> paragraphs;
    for (const std::string& package : order) {
        const Json& first = *byPackage[package].front();
        std::string text = first.value("authors", package) + " (Debian package " + package +
                           ", licence " + first.value("licence", "unknown") + "): ";
        // A long list would not fit the credits dialog: it gives the count,
        // and CREDITS.txt names every file.
        const auto& entries = byPackage[package];
        std::string names;
        if (entries.size() > kNamedInDialog) {
            names = std::to_string(entries.size()) + " files, each named in CREDITS.txt";
        }
        for (size_t i = 0; i < entries.size() && entries.size() <= kNamedInDialog; ++i) {
            std::string title = entries[i]->value("title", entries[i]->value("name", ""));
            std::replace(title.begin(), title.end(), '_', ' ');
            names += (names.empty() ? "" : ", ") + title;
        }
        paragraphs.push_back(text + names + ".");
    }
    Json texts = Json::object();
    std::string current;
    int n = 0;
    auto flush = [&] {
        if (!current.empty()) {
            texts["credits" + std::to_string(++n)] = current;
            current.clear();
        }
    };
    for (std::string p : paragraphs) {
        // Paragraphs longer than a text entry are cut at a comma.
        while (p.size() > 1000) {
            size_t cut = p.rfind(", ", 990);
            cut = cut == std::string::npos ? 990 : cut + 1;
            flush();
            current = p.substr(0, cut);
            flush();
            p = p.substr(cut + (p[cut] == ' ' ? 1 : 0));
        }
        if (current.size() + p.size() + 1 > 1000) {
            flush();
        }
        current += (current.empty() ? "" : "\n") + p;
    }
    flush();
    // A fixed set of keys, so that the credits dialog can name them all.
    while (n < 3) {
        texts["credits" + std::to_string(++n)] = "";
    }
    return texts;
}

} // namespace Tovo::Content
