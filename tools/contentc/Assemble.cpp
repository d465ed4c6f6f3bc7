/*
 * Merges hand-written content tables with fragment files into an output folder. AssembleSources
 * reads archive.json, images.json and texts.json, copies each archive entry's file, then takes the
 * fragments in order: a scene becomes a new archive entry with its own file, image records are
 * appended with each key allowed once across all sources, and texts are merged, a repeated key
 * being accepted only with an identical value. The three tables are written last, and every write
 * goes through WriteJson, which leaves a file untouched when its content would not change.
 */
#include "Assemble.h"

#include "Raster.h"

#include <fstream>
#include <map>

namespace Tovo::Content {

namespace {

// A missing file and malformed JSON both become a ContentError naming the path.
Json ReadJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw ContentError("cannot open " + path.string());
    }
    try {
        return Json::parse(in);
    } catch (const Json::parse_error& e) {
        throw ContentError(path.string() + ": " + e.what());
    }
}

void WriteJson(const std::filesystem::path& path, const Json& json) {
    // Creates subfolders such as scenes/ before writing into them.
    std::filesystem::create_directories(path.parent_path());
    // Unchanged files keep their time, so later steps do not run again.
    const std::string text = json.dump(1) + "\n";
    // The old content is compared byte for byte with the one-space-indented text plus newline; the
    // file is rewritten only if they differ.
    std::ifstream old(path, std::ios::binary);
    if (old) {
        const std::string before((std::istreambuf_iterator<char>(old)),
                                 std::istreambuf_iterator<char>());
        if (before == text) {
            return;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw ContentError("cannot write " + path.string());
    }
}

} // namespace

void AssembleSources(const std::filesystem::path& handWritten,
                     const std::vector<std::filesystem::path>& fragments,
                     const std::filesystem::path& outFolder) {
    Json archive = ReadJson(handWritten / "archive.json");
    Json images = ReadJson(handWritten / "images.json");
    Json texts = ReadJson(handWritten / "texts.json");
    // Records which file first defined each image key and text key, so conflict messages can name
    // it.
    std::map<std::string, std::string> imageFrom, textFrom;
    for (const Json& r : images.at("records")) {
        imageFrom[r.at("key").get<std::string>()] = "images.json";
    }
    for (auto it = texts.at("texts").begin(); it != texts.at("texts").end(); ++it) {
        textFrom[it.key()] = "texts.json";
    }
    // Entries are copied before fragments append theirs, so fragment scenes are never looked up in
    // the hand-written folder.
    for (const Json& entry : archive.at("entries")) {
        const std::string file = entry.at("file").get<std::string>();
        WriteJson(outFolder / file, ReadJson(handWritten / file));
    }
    for (const auto& path : fragments) {
        Json f = ReadJson(path);
        const std::string from = path.filename().string();
        if (f.is_array()) {
            // A plain list of image records ({"key", "path"}), such as the
            // particle textures: every record gets the table's full set of keys.
            Json records = Json::array();
            for (const Json& r : f) {
                // Missing preload, column and row default to the string "1", not a number.
                records.push_back({{"key", r.at("key")},
                                   {"path", r.at("path")},
                                   {"preload", r.value("preload", "1")},
                                   {"column", r.value("column", "1")},
                                   {"row", r.value("row", "1")}});
            }
            f = Json{{"images", records}};
        }
        if (f.contains("scene")) {
            const std::string name = f["scene"].at("name").get<std::string>();
            // The scene's name gives its file, e.g. name "intro" is written to scenes/intro.json.
            const std::string file = "scenes/" + name + ".json";
            archive["entries"].push_back({{"name", name}, {"file", file}});
            WriteJson(outFolder / file, f["scene"]);
        }
        for (const Json& r : f.value("images", Json::array())) {
            const std::string key = r.at("key").get<std::string>();
            // A key repeated within one fragment is rejected too, the message then naming that
            // fragment twice.
            if (imageFrom.count(key)) {
                throw ContentError(from + ": image key \"" + key + "\" is also defined in " +
                                   imageFrom[key]);
            }
            imageFrom[key] = from;
            images["records"].push_back(r);
        }
        const Json t = f.value("texts", Json::object());
        for (auto it = t.begin(); it != t.end(); ++it) {
            // An identical repeat is skipped and the first defining file stays recorded.
            if (textFrom.count(it.key())) {
                if (texts["texts"][it.key()] != it.value()) {
                    throw ContentError(from + ": text \"" + it.key() +
                                       "\" differs from the one in " + textFrom[it.key()]);
                }
                continue;
            }
            textFrom[it.key()] = from;
            texts["texts"][it.key()] = it.value();
        }
    }
    // Reached only if no fragment threw, so a conflict leaves all three tables unwritten, though
    // entry and scene files may already have been written.
    WriteJson(outFolder / "archive.json", archive);
    WriteJson(outFolder / "images.json", images);
    WriteJson(outFolder / "texts.json", texts);
}

} // namespace Tovo::Content
