/*
 * Checks compiled sources by reading back the bytes Compile produced rather than the JSON, so
 * lengths and references are judged in code page 1251 as stored. A Checker first parses the image
 * table and the text table out of the binary and collects their keys, then walks each directory
 * entry's record tree and checks every property against the known key list and those collected
 * keys. Findings carry the source file and a JSON-pointer place, and text is turned into UTF-8
 * only for messages and places. A header, table or directory that does not parse is skipped
 * without any finding.
 */
#include "SourceChecks.h"

#include "platform/Cp1251.h"
#include "scene/ArchiveFormat.h"

#include <map>
#include <set>

namespace Tovo::SceneCompiler {

namespace {

// Every property key a scene object, a screen or a level reads.
const std::set<std::string>& KnownKeys() {
    // Built once on first use and shared by every check; a key missing here produces a warning,
    // not an error.
    static const std::set<std::string> keys = {
        // scene objects
        "_keyImg", "_colObj", "_iAlph", "_sModeDraw", "_keyText", "_sFont", "_iDeltaX", "_iDeltaY",
        "_intNumChar", "_colObjNorm", "_colObjSel", "_colObjPress", "_keyImgBack", "_keyImgCenter",
        "_fSpeed", "_iGap", "_fDamp", "_fVelSlide", "_iAlign", "_iLineSpacing", "_iGroup",
        "_iVertex", "_fXVel", "_fYVel", "_keyImgMask", "_keyImgTexture", "_fXScale", "_fYScale",
        "_fAltitudeMax", "_fVelMax", "_fCenterX", "_fCenterY", "_iLeft_up", "_iLeft_down",
        "_iRight_down", "_iRight_up", "_fTimeOne", "_iPanel",
        // the settings object
        "_sNameGame", "_sCompany", "_sVersion", "_sPathData", "_iXRes", "_iYRes", "_iNumLocations",
        // levels and bonus levels
        "_sTypeFind", "_sDirection", "_iDark", "_iNumRnd", "_iGroupToFind", "_iMinut", "_iNumQuad",
        "_iNumType"};
    return keys;
}

// Accepts the fixed keys plus any "_iNumLev" followed by one or more digits: "_iNumLev12" passes,
// while "_iNumLev" (nothing after the prefix) and "_iNumLev1a" (a non-digit) fail.
bool IsKnownKey(const std::string& key) {
    if (KnownKeys().count(key)) {
        return true;
    }
    // "_iNumLev1", "_iNumLev2", ...: levels per location.
    const std::string prefix = "_iNumLev";
    return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
           key.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// Compared byte for byte with the stored value, so case matters: "font_text" is reported.
const std::set<std::string>& FontIds() {
    static const std::set<std::string> ids = {"FONT_GENERAL", "FONT_GENERAL_BLACK", "FONT_STAGE",
                                              "FONT_TUTORIAL", "FONT_TEXT"};
    return ids;
}

// Holds references to the caller's sources and binary, so it must not outlive them; it is used
// once, through Run.
class Checker {
public:
    Checker(const Sources& s, const Binary& b) : sources(s), binary(b) {}

    // ReadTables must run first: CheckRecord looks references up in imageKeys and textKeys, which
    // only ReadTables fills.
    std::vector<Finding> Run() {
        ReadTables();
        CheckEntries();
        return std::move(findings);
    }

private:
    // An empty place becomes "/", the JSON pointer of the whole file, so every finding names some
    // place.
    void Add(Finding::Severity severity, const std::string& file, const std::string& place,
             const std::string& message) {
        findings.push_back({severity, file, place.empty() ? "/" : place, message});
    }
    void Warn(const std::string& file, const std::string& place, const std::string& message) {
        Add(Finding::Severity::Warning, file, place, message);
    }
    void Error(const std::string& file, const std::string& place, const std::string& message) {
        Add(Finding::Severity::Error, file, place, message);
    }

    static std::string Quote(const std::string& cp1251) {
        return "\"" + Cp1251ToUtf8(cp1251) + "\"";
    }

    // Measures the stored code page 1251 bytes, one per character, not the UTF-8 source: a
    // 128-byte key against a limit of 127 is an error.
    void CheckLength(const std::string& file, const std::string& place, const std::string& what,
                     const std::string& text, size_t limit) {
        if (text.size() > limit) {
            Error(file, place,
                  what + " is " + std::to_string(text.size()) + " bytes long; at most " +
                      std::to_string(limit) + " are allowed");
        }
    }

    // Only here does the parse write imageKeys and textKeys; if the header does not parse, both
    // stay empty.
    void ReadTables() {
        ArchiveHeader header;
        if (!ParseArchiveHeader(binary.archive.data(), binary.archive.size(), header)) {
            return;
        }
        ImageTableBlock block;
        // The offset is checked first, then the size against the bytes left after it, so the check
        // itself cannot wrap around the way offset + size could.
        if (header.imageTableOffset <= binary.archive.size() &&
            header.imageTableSize <= binary.archive.size() - header.imageTableOffset &&
            ParseImageTableBlock(binary.archive.data() + header.imageTableOffset,
                                 header.imageTableSize, block)) {
            for (size_t i = 0; i < block.records.size(); ++i) {
                const std::string place = "/records/" + std::to_string(i);
                for (const Property& p : block.records[i]) {
                    CheckLength("images.json", place, "key " + Quote(p.key), p.key,
                                kMaxPropertyLength);
                    CheckLength("images.json", place, "the value of " + Quote(p.key), p.value,
                                kMaxPropertyLength);
                }
            }
            // Duplicates are detected on the resolved records, so the place index refers to the
            // position in that resolved list.
            const auto resolved = ResolveImageRecords(block);
            for (size_t i = 0; i < resolved.size(); ++i) {
                if (!imageKeys.insert(resolved[i].key).second) {
                    Warn("images.json", "/records/" + std::to_string(i),
                         "image key " + Quote(resolved[i].key) +
                             " is listed more than once; the first record wins");
                }
            }
        }
        TextTableFile table;
        // Text keys are placed by key rather than index, e.g. "/texts/title", matching the object
        // form of texts.json.
        if (ParseTextTable(binary.texts.data(), binary.texts.size(), table)) {
            for (const Property& t : table.entries) {
                const std::string place = "/texts/" + Cp1251ToUtf8(t.key);
                CheckLength("texts.json", place, "text key", t.key, kMaxTextLength);
                CheckLength("texts.json", place, "text", t.value, kMaxTextLength);
                if (!textKeys.insert(t.key).second) {
                    Warn("texts.json", place,
                         "text key " + Quote(t.key) + " is listed more than once; the first wins");
                }
            }
        }
    }

    // Parses the header a second time rather than sharing it with ReadTables, so each pass can
    // bail out on its own.
    void CheckEntries() {
        ArchiveHeader header;
        if (!ParseArchiveHeader(binary.archive.data(), binary.archive.size(), header)) {
            return;
        }
        std::vector<DirectoryEntry> directory;
        // Widened to 64 bits before multiplying so a large directory count cannot overflow the
        // byte count before it is compared with the archive size.
        const uint64_t bytes = uint64_t(header.directoryCount) * kDirectoryEntrySize;
        if (header.directoryOffset > binary.archive.size() ||
            bytes > binary.archive.size() - header.directoryOffset ||
            !ParseDirectory(binary.archive.data() + header.directoryOffset, size_t(bytes),
                            header.directoryCount, directory)) {
            return;
        }
        // Reads archive.json's entries by the same index as the compiled directory, relying on the
        // two listing entries in the same order.
        const Json& archive = sources.files.at("archive.json");
        std::set<std::string> names;
        for (size_t i = 0; i < directory.size(); ++i) {
            const DirectoryEntry& d = directory[i];
            const std::string place = "/entries/" + std::to_string(i);
            if (!names.insert(d.name.name).second) {
                Warn("archive.json", place,
                     "entry name " + Quote(d.name.name) +
                         " is used more than once; the game only ever loads the first");
            }
            const Json& entry = archive["entries"][i];
            // Entries with no file string, such as ones kept as raw hex, and entries whose bytes
            // lie outside the archive are not walked.
            if (!entry.contains("file") || !entry["file"].is_string() ||
                d.offset > binary.archive.size() || d.size > binary.archive.size() - d.offset) {
                continue;
            }
            ArchiveRecord root;
            size_t consumed = 0;
            if (ParseRecordTree(binary.archive.data() + d.offset, d.size, false, root, consumed)) {
                CheckRecord(entry["file"].get<std::string>(), "", root);
            }
        }
    }

    // Recurses through children. The place passed down stays a pure pointer such as
    // "/children/0/children/2", while only the message's where adds the name, e.g. "/ (\"root\")"
    // for the root.
    void CheckRecord(const std::string& file, const std::string& place,
                     const ArchiveRecord& record) {
        const std::string where =
            (place.empty() ? "/" : place) + " (" + Quote(record.name.name) + ")";
        for (const Property& p : record.properties) {
            CheckLength(file, where, "property key " + Quote(p.key), p.key, kMaxPropertyLength);
            CheckLength(file, where, "the value of " + Quote(p.key), p.value, kMaxPropertyLength);
            // Checks run in order and stop at the first that applies: an unknown key is never
            // checked as a reference, and an empty value is never reported as unresolved.
            if (!IsKnownKey(p.key)) {
                Warn(file, where, "property key " + Quote(p.key) + " is not read by the game");
            } else if (p.value.empty()) {
                // An empty reference names nothing on purpose.
            } else if (p.key.rfind("_keyImg", 0) == 0 && !imageKeys.count(p.value)) {
                Warn(file, where,
                     Quote(p.key) + " names image " + Quote(p.value) +
                         ", which is not in the image table");
            } else if (p.key == "_keyText" && !textKeys.count(p.value)) {
                Warn(file, where,
                     "\"_keyText\" names text " + Quote(p.value) +
                         ", which is not in the text table");
            } else if (p.key == "_sFont" && !FontIds().count(p.value)) {
                Warn(file, where,
                     "\"_sFont\" " + Quote(p.value) +
                         " is not one of FONT_GENERAL, FONT_GENERAL_BLACK, FONT_STAGE, "
                         "FONT_TUTORIAL, FONT_TEXT");
            }
        }
        for (size_t i = 0; i < record.children.size(); ++i) {
            CheckRecord(file, place + "/children/" + std::to_string(i), record.children[i]);
        }
    }

    const Sources& sources;
    const Binary& binary;
    std::set<std::string> imageKeys;
    std::set<std::string> textKeys;
    std::vector<Finding> findings;
};

} // namespace

// Example: "scenes/a.json: /children/1 (\"btn\"): warning: ...".
std::string Finding::Text() const {
    return file + ": " + place + ": " + (IsError() ? "error: " : "warning: ") + message;
}

std::vector<Finding> CheckSources(const Sources& sources, const Binary& compiled) {
    return Checker(sources, compiled).Run();
}

} // namespace Tovo::SceneCompiler
