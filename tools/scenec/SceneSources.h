#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tovo::SceneCompiler {

using Json = nlohmann::ordered_json;

// Readable sources of a scene archive and its text table, keyed by their path
// relative to the source folder:
//   archive.json  header words, the directory (entry names and files), and
//                 for archives not laid out the way this tool writes them,
//                 the exact layout;
//   images.json   the image table;
//   texts.json    the text table with its header words;
//   scenes/*.json one object tree per archive entry.
// Text is UTF-8 here and code page 1251 in the binary files.
struct Sources {
    std::map<std::string, Json> files;
    // What the decompiler could not turn into sources (entries kept as raw
    // bytes, entries outside the archive); not written to any file.
    std::vector<std::string> warnings;
};

// A problem with the sources, with the file and the place in it (a JSON
// pointer) where it was found.
class SourceError : public std::runtime_error {
public:
    SourceError(const std::string& file, const std::string& place, const std::string& message);
    std::string file;
    std::string place;
};

struct Binary {
    std::vector<uint8_t> archive;
    std::vector<uint8_t> texts;
};

// Compiles sources; throws SourceError.
Binary Compile(const Sources& sources);

// Turns an archive and its text table back into sources that compile to the
// same bytes. Throws std::runtime_error when the files are not a readable
// archive (a header, directory or table outside the file).
Sources Decompile(const std::vector<uint8_t>& archive, const std::vector<uint8_t>& texts);

// Reading and writing a source folder. Files named by archive.json must stay
// inside the folder (no absolute paths, no ".." parts).
Sources ReadSources(const std::filesystem::path& folder);
void WriteSources(const Sources& sources, const std::filesystem::path& folder);

} // namespace Tovo::SceneCompiler
