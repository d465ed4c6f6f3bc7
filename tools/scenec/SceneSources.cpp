#include "SceneSources.h"

#include "platform/Cp1251.h"
#include "scene/ArchiveFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace Tovo::SceneCompiler {

namespace {

// The three fixed source files; ReadSources loads them before any scene file they name.
constexpr const char* kArchiveFile = "archive.json";
constexpr const char* kImagesFile = "images.json";
constexpr const char* kTextsFile = "texts.json";
// Object trees nested deeper than this are kept as raw bytes by the
// decompiler and rejected by the compiler, so that neither can run out of
// stack on hostile data.
constexpr int kMaxDepth = 256;

// Two lowercase digits per byte, high nibble first. Example: byte 0x3C gives "3c", so the output
// is always twice the input length.
std::string ToHex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// Treats the string's bytes as raw data, so text that does not survive conversion to UTF-8 can
// still be kept exactly.
std::string ToHex(const std::string& s) {
    return ToHex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Context for error messages: the file and the JSON pointer of a value.
struct Where {
    std::string file;
    std::string place;

    // Each / appends one pointer segment. Example: (where / "quad" / 2) has place "/quad/2".
    Where operator/(const std::string& key) const { return {file, place + "/" + key}; }
    Where operator/(size_t index) const { return {file, place + "/" + std::to_string(index)}; }
    // An empty place stands for the whole document and is reported as "/".
    [[noreturn]] void Fail(const std::string& message) const {
        throw SourceError(file, place.empty() ? "/" : place, message);
    }
};

// Accepts upper and lower case digits; an empty string gives an empty vector. Odd length or any
// other character throws through where.
std::vector<uint8_t> FromHex(const std::string& hex, const Where& where) {
    if (hex.size() % 2 != 0) {
        where.Fail("hex text has an odd number of digits");
    }
    // Fail never returns, so the lambda has no path that ends without a value.
    auto nibble = [&](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        where.Fail(std::string("'") + c + "' is not a hex digit");
    };
    std::vector<uint8_t> out(hex.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        // Example: "3C" gives 3 << 4 | 12 = 0x3C.
        out[i] = uint8_t(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    }
    return out;
}

// ---- strings and numbers ----

bool RoundTrips(const std::string& cp1251) {
    std::string back;
    return Utf8ToCp1251Checked(Cp1251ToUtf8(cp1251), back) && back == cp1251;
}

// Readable UTF-8 text when the bytes round-trip, otherwise {"hex": ...}.
Json StringToJson(const std::string& cp1251) {
    if (RoundTrips(cp1251)) {
        return Cp1251ToUtf8(cp1251);
    }
    return Json{{"hex", ToHex(cp1251)}};
}

// Accepts a UTF-8 string, converted to CP1251, or an object with "hex" as its only key. When
// numbersAllowed is set, an integer or float is also accepted and stored as its decimal text.
// Anything else throws.
std::string JsonToString(const Json& j, const Where& where, bool numbersAllowed = false) {
    if (j.is_string()) {
        const std::string& utf8 = j.get_ref<const std::string&>();
        std::string out;
        size_t bad = 0;
        if (!Utf8ToCp1251Checked(utf8, out, &bad)) {
            size_t pos = bad;
            // Decodes the character at the failing byte so the message can name it; a negative
            // result, meaning bad UTF-8, is shown as U+FFFD.
            const int32_t cp = DecodeUtf8(utf8, pos);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(cp < 0 ? 0xFFFD : cp));
            where.Fail("character " + std::string(code) + " at byte " + std::to_string(bad) +
                       " cannot be stored in code page 1251");
        }
        return out;
    }
    // Exactly one member, so an object with "hex" and other keys is rejected.
    if (j.is_object() && j.size() == 1 && j.contains("hex") && j["hex"].is_string()) {
        const auto bytes = FromHex(j["hex"].get<std::string>(), where / "hex");
        return std::string(bytes.begin(), bytes.end());
    }
    if (numbersAllowed && j.is_number_integer()) {
        // Example: the JSON integer 12 becomes the text "12".
        return std::to_string(j.get<int64_t>());
    }
    if (numbersAllowed && j.is_number_float()) {
        // The shortest text that reads back as the same number.
        return j.dump();
    }
    where.Fail(numbersAllowed ? "expected a text, a number or {\"hex\": ...}"
                              : "expected a text or {\"hex\": ...}");
}

// A finite float is written as a number, since a double holds every float exactly. NaN and
// infinities have no JSON number form, so their IEEE bit pattern is written as eight hex digits.
Json FloatToJson(float f) {
    if (std::isfinite(f)) {
        return double(f);
    }
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", bits);
    return Json{{"bits", text}};
}

// A number is narrowed to float. {"bits": ...} is read with its first hex byte as the most
// significant, matching the "%08x" text FloatToJson writes.
float JsonToFloat(const Json& j, const Where& where) {
    if (j.is_number()) {
        return float(j.get<double>());
    }
    if (j.is_object() && j.contains("bits") && j["bits"].is_string()) {
        const auto bytes = FromHex(j["bits"].get<std::string>(), where / "bits");
        if (bytes.size() != 4) {
            where.Fail("\"bits\" must be eight hex digits");
        }
        const uint32_t bits = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                              uint32_t(bytes[2]) << 8 | bytes[3];
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    where.Fail("expected a number or {\"bits\": \"xxxxxxxx\"}");
}

// Unsigned values above INT64_MAX are clamped to INT64_MAX so they fail the range check instead of
// wrapping to a negative number.
int64_t JsonToInteger(const Json& j, const Where& where, int64_t low, int64_t high) {
    if (!j.is_number_integer()) {
        where.Fail("expected an integer");
    }
    const int64_t v = j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(INT64_MAX)
                          ? INT64_MAX
                          : j.get<int64_t>();
    if (v < low || v > high) {
        where.Fail("integer " + std::to_string(v) + " is outside " + std::to_string(low) + ".." +
                   std::to_string(high));
    }
    return v;
}

// The range INT32_MIN..UINT32_MAX takes both the signed and unsigned spelling of a word. Example:
// -1 and 4294967295 both become 0xFFFFFFFF.
uint32_t JsonToWord(const Json& j, const Where& where) {
    return uint32_t(JsonToInteger(j, where, INT32_MIN, UINT32_MAX));
}

// Also fails when object is not an object, so callers can pass any value.
const Json& Require(const Json& object, const char* key, const Where& where) {
    if (!object.is_object() || !object.contains(key)) {
        where.Fail(std::string("missing \"") + key + "\"");
    }
    return object[key];
}

// ---- colours ----

// Colour keys ("_col...") hold the decimal value red | green << 8 | blue << 16.
// Sources may write them as "#RRGGBB"; "_colObj" also takes "#RRGGBBAA",
// whose alpha becomes an "_iAlph" pair right after it.
bool IsColourKey(const std::string& key) {
    // rfind at position 0 is a starts-with test.
    return key.rfind("_col", 0) == 0;
}

// Whether each property value of a source list was written as plain text
// (the only form a colour is read from; {"hex": ...} keeps its bytes).
std::vector<bool> PlainTextValues(const Json& j) {
    // One flag per source member, in the same order JsonToProperties reads them, so ExpandColours
    // can match flags to properties by position. Other JSON kinds give an empty list.
    std::vector<bool> plain;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            plain.push_back(it.value().is_string());
        }
    } else if (j.is_array()) {
        for (const Json& pair : j) {
            plain.push_back(pair.is_array() && pair.size() == 2 && pair[1].is_string());
        }
    }
    return plain;
}

// Rewrites "#RRGGBB" values of colour keys as decimal. Example: "#FF8000" gives 255 | 128 << 8 | 0
// << 16 = 33023. "#RRGGBBAA" is allowed only on "_colObj" and inserts an "_iAlph" pair with the
// alpha right after it. Only values that were plain text in the source are touched.
void ExpandColours(std::vector<Property>& properties, const std::vector<bool>& plain,
                   const Where& where) {
    // source counts source members separately from i, because an inserted "_iAlph" pair has no
    // source member of its own.
    size_t source = 0;
    for (size_t i = 0; i < properties.size(); ++i, ++source) {
        // A copy, not a reference: the insert below can reallocate the vector.
        const std::string value = properties[i].value;
        if (source >= plain.size() || !plain[source] || !IsColourKey(properties[i].key) ||
            value.empty() || value[0] != '#') {
            continue;
        }
        const Where at = where / properties[i].key;
        // The digit check starts after '#', and the length check allows only 6 or 8 digits.
        if ((value.size() != 7 && value.size() != 9) ||
            value.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
            at.Fail("colour \"" + value + "\" is not #RRGGBB or #RRGGBBAA");
        }
        const auto bytes = FromHex(value.substr(1), at);
        properties[i].value = std::to_string(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
        if (bytes.size() == 4) {
            if (properties[i].key != "_colObj") {
                at.Fail("only \"_colObj\" takes an alpha (#RRGGBBAA)");
            }
            properties.insert(properties.begin() + std::ptrdiff_t(i) + 1,
                              Property{"_iAlph", std::to_string(bytes[3])});
            // Skips the inserted "_iAlph" so it is not examined as a source property.
            ++i;
        }
    }
}

// ---- names ----

void NameToJson(const NameField& name, Json& out) {
    // The raw name field bytes are written only when there are any. JsonToName then uses them as
    // given instead of checking the name's length.
    out["name"] = StringToJson(name.name);
    if (!name.field.empty()) {
        out["nameField"] = ToHex(name.field);
    }
}

// With "nameField", the raw field must be exactly kNameFieldSize bytes. Without it, the name must
// be at most kMaxNameLength bytes and contain no NUL.
NameField JsonToName(const Json& object, const Where& where) {
    NameField name;
    name.name = JsonToString(Require(object, "name", where), where / "name");
    if (object.contains("nameField")) {
        const auto bytes =
            FromHex(JsonToString(object["nameField"], where / "nameField"), where / "nameField");
        if (bytes.size() != kNameFieldSize) {
            (where / "nameField").Fail("a name field is 24 bytes");
        }
        name.field.assign(bytes.begin(), bytes.end());
    } else if (name.name.size() > kMaxNameLength) {
        (where / "name")
            .Fail("name is " + std::to_string(name.name.size()) + " bytes long; at most " +
                  std::to_string(kMaxNameLength) + " fit");
    } else if (name.name.find('\0') != std::string::npos) {
        (where / "name").Fail("name contains a NUL character");
    }
    return name;
}

// ---- property lists ----

// Ordered object when the keys are unique and readable, list of pairs
// otherwise.
Json PropertiesToJson(const std::vector<Property>& properties) {
    std::set<std::string> seen;
    bool asObject = true;
    for (const Property& p : properties) {
        if (!seen.insert(p.key).second || !RoundTrips(p.key)) {
            asObject = false;
            break;
        }
    }
    if (asObject) {
        Json object = Json::object();
        for (const Property& p : properties) {
            object[Cp1251ToUtf8(p.key)] = StringToJson(p.value);
        }
        return object;
    }
    Json list = Json::array();
    for (const Property& p : properties) {
        list.push_back(Json::array({StringToJson(p.key), StringToJson(p.value)}));
    }
    return list;
}

// Keys never take numbers. Values take numbers only when numbersAllowed is set. Object members are
// read in the order the Json type iterates them.
std::vector<Property> JsonToProperties(const Json& j, const Where& where, bool numbersAllowed) {
    std::vector<Property> out;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            Property p;
            // The key is wrapped in a Json string so it passes the same UTF-8 to CP1251 check and
            // error path as a value.
            p.key = JsonToString(Json(it.key()), where / it.key());
            p.value = JsonToString(it.value(), where / it.key(), numbersAllowed);
            out.push_back(std::move(p));
        }
        return out;
    }
    if (!j.is_array()) {
        where.Fail("expected an object of key: value or a list of [key, value]");
    }
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& pair = j[i];
        if (!pair.is_array() || pair.size() != 2) {
            (where / i).Fail("expected [key, value]");
        }
        Property p;
        p.key = JsonToString(pair[0], where / i / 0);
        p.value = JsonToString(pair[1], where / i / 1, numbersAllowed);
        out.push_back(std::move(p));
    }
    return out;
}

// ---- object trees ----

bool RecordToJson(const ArchiveRecord& r, Json& out, int depth) {
    if (depth > kMaxDepth) {
        return false;
    }
    out = Json::object();
    NameToJson(r.name, out);
    // Written as a signed 32-bit value, so a code above INT32_MAX appears negative. JsonToWord
    // reads it back to the same word.
    out["type"] = int64_t(int32_t(r.typeCode));
    Json quad = Json::array();
    for (float f : r.quad) {
        quad.push_back(FloatToJson(f));
    }
    out["quad"] = std::move(quad);
    if (!r.properties.empty()) {
        Json list = Json::array();
        for (const Property& p : r.properties) {
            // A colour value that starts with '#' would be read back as a
            // colour written for people; hex keeps its bytes.
            const bool hashColour = IsColourKey(p.key) && !p.value.empty() && p.value[0] == '#';
            // Properties are always written here as a list of pairs, keeping duplicate keys and
            // order exactly.
            list.push_back(Json::array({StringToJson(p.key), hashColour
                                                                 ? Json{{"hex", ToHex(p.value)}}
                                                                 : StringToJson(p.value)}));
        }
        out["properties"] = std::move(list);
    }
    if (!r.children.empty()) {
        Json children = Json::array();
        for (const ArchiveRecord& child : r.children) {
            Json c;
            if (!RecordToJson(child, c, depth + 1)) {
                return false;
            }
            children.push_back(std::move(c));
        }
        out["children"] = std::move(children);
    }
    return true;
}

const std::map<std::string, uint32_t>& TypeNames() {
    static const std::map<std::string, uint32_t> names = {
        {"main", 0},     {"group", 1},     {"sprite", 3},  {"button", 4}, {"text", 5},
        {"progress", 6}, {"findable", 7},  {"editbox", 8}, {"water", 9},  {"listbox", 10},
        {"check", 11},   {"slidebar", 12}, {"cloud", 13},  {"leaf", 14},
    };
    return names;
}

// Throws on depth beyond kMaxDepth, which keeps recursion bounded. "quad" takes precedence over
// "rect"; with neither, the quad stays as ArchiveRecord sets it.
ArchiveRecord JsonToRecord(const Json& j, const Where& where, int depth) {
    if (depth > kMaxDepth) {
        where.Fail("objects are nested deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    if (!j.is_object()) {
        where.Fail("expected an object");
    }
    ArchiveRecord r;
    r.name = JsonToName(j, where);
    const Json& type = Require(j, "type", where);
    if (type.is_string()) {
        auto it = TypeNames().find(type.get<std::string>());
        if (it == TypeNames().end()) {
            (where / "type").Fail("unknown type name \"" + type.get<std::string>() + "\"");
        }
        r.typeCode = it->second;
    } else {
        r.typeCode = JsonToWord(type, where / "type");
    }
    if (j.contains("quad")) {
        const Json& quad = j["quad"];
        if (!quad.is_array() || quad.size() != 8) {
            (where / "quad").Fail("a quad is eight numbers x0, y0, x1, y1, x2, y2, x3, y3");
        }
        for (size_t i = 0; i < 8; ++i) {
            r.quad[i] = JsonToFloat(quad[i], where / "quad" / i);
        }
    } else if (j.contains("rect")) {
        const Json& rect = j["rect"];
        if (!rect.is_array() || rect.size() != 4) {
            (where / "rect").Fail("a rect is four numbers x, y, width, height");
        }
        const float x = JsonToFloat(rect[0], where / "rect" / 0);
        const float y = JsonToFloat(rect[1], where / "rect" / 1);
        const float w = JsonToFloat(rect[2], where / "rect" / 2);
        const float h = JsonToFloat(rect[3], where / "rect" / 3);
        // Corners go clockwise from top-left. Example: rect [10, 20, 30, 40] gives 10,20 40,20
        // 40,60 10,60.
        r.quad = {x, y, x + w, y, x + w, y + h, x, y + h};
    }
    if (j.contains("properties")) {
        r.properties = JsonToProperties(j["properties"], where / "properties", true);
        // The flags come from the same JSON value that was just parsed, so they line up with the
        // properties before any "_iAlph" is inserted.
        ExpandColours(r.properties, PlainTextValues(j["properties"]), where / "properties");
    }
    for (const Property& p : r.properties) {
        // Each key and value must fit a 16-bit length; this is checked after colour expansion, on
        // the final bytes.
        if (p.key.size() > 0xFFFF || p.value.size() > 0xFFFF) {
            (where / "properties").Fail("a key or value is longer than 65535 bytes");
        }
    }
    if (j.contains("children")) {
        const Json& children = j["children"];
        if (!children.is_array()) {
            (where / "children").Fail("expected a list of objects");
        }
        if (children.size() > 0xFFFF) {
            (where / "children").Fail("more than 65535 children");
        }
        for (size_t i = 0; i < children.size(); ++i) {
            r.children.push_back(JsonToRecord(children[i], where / "children" / i, depth + 1));
        }
    }
    return r;
}

// ---- whole files ----

const Json& SourceFile(const Sources& sources, const std::string& path) {
    auto it = sources.files.find(path);
    if (it == sources.files.end()) {
        throw SourceError(path, "/", "file is missing");
    }
    return it->second;
}

// The check is written as a subtraction so offset + size cannot overflow. Data that ends exactly
// at out.size() is allowed.
void Put(std::vector<uint8_t>& out, size_t offset, const std::vector<uint8_t>& bytes,
         const Where& where) {
    if (offset > out.size() || bytes.size() > out.size() - offset) {
        where.Fail("data at offset " + std::to_string(offset) + " runs past the file size " +
                   std::to_string(out.size()));
    }
    std::copy(bytes.begin(), bytes.end(), out.begin() + std::ptrdiff_t(offset));
}

// missing marks a directory line with no data to place; it is allowed only with an explicit
// layout.
struct CompiledEntry {
    NameField name;
    std::vector<uint8_t> data;
    bool missing = false;
};

// Builds the header words, the image table block and every entry's bytes first, so all sizes are
// known. It then either lays the parts out back to back or takes offsets from "layout", writes
// header, directory, image table and entry data into a buffer of the final size, and applies
// "fill" patches last so they override everything else.
std::vector<uint8_t> CompileArchive(const Sources& sources) {
    const Json& archive = SourceFile(sources, kArchiveFile);
    const Where top{kArchiveFile, ""};
    if (!archive.is_object()) {
        top.Fail("expected an object");
    }
    ArchiveHeader header;
    if (archive.contains("header")) {
        const Json& words = archive["header"];
        if (!words.is_array() || words.size() != 3) {
            (top / "header").Fail("expected the three leading header words");
        }
        for (size_t i = 0; i < 3; ++i) {
            header.reserved[i] = JsonToWord(words[i], top / "header" / i);
        }
    }

    // Image table.
    const Json& imagesJson = SourceFile(sources, kImagesFile);
    const Where imagesWhere{kImagesFile, ""};
    ImageTableBlock block;
    if (imagesJson.contains("header")) {
        const auto bytes = FromHex(JsonToString(imagesJson["header"], imagesWhere / "header"),
                                   imagesWhere / "header");
        if (bytes.size() != block.headerBytes.size()) {
            (imagesWhere / "header").Fail("the image table header is 60 bytes");
        }
        std::copy(bytes.begin(), bytes.end(), block.headerBytes.begin());
    }
    const Json& records = Require(imagesJson, "records", imagesWhere);
    if (!records.is_array()) {
        (imagesWhere / "records").Fail("expected a list of image records");
    }
    for (size_t i = 0; i < records.size(); ++i) {
        block.records.push_back(JsonToProperties(records[i], imagesWhere / "records" / i, true));
        // Every record is compared with the first, so all records must have the same property
        // count.
        if (block.records.back().size() != block.records.front().size()) {
            (imagesWhere / "records" / i)
                .Fail("has " + std::to_string(block.records.back().size()) +
                      " properties; every image record needs the same number (" +
                      std::to_string(block.records.front().size()) + ")");
        }
    }
    if (imagesJson.contains("trailing")) {
        block.trailing = FromHex(JsonToString(imagesJson["trailing"], imagesWhere / "trailing"),
                                 imagesWhere / "trailing");
    }
    std::vector<uint8_t> imageBlock;
    std::string error;
    // AppendImageTableBlock's error text is reported against the records list.
    if (!AppendImageTableBlock(imageBlock, block, &error)) {
        (imagesWhere / "records").Fail(error);
    }

    // Entries.
    const Json& entries = Require(archive, "entries", top);
    if (!entries.is_array()) {
        (top / "entries").Fail("expected a list of entries");
    }
    std::vector<CompiledEntry> compiled;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Where at = top / "entries" / i;
        const Json& e = entries[i];
        CompiledEntry c;
        c.name = JsonToName(e, at);
        if (e.contains("raw")) {
            c.data = FromHex(JsonToString(e["raw"], at / "raw"), at / "raw");
        } else if (e.contains("missing")) {
            c.missing = true;
        } else {
            const std::string file = JsonToString(Require(e, "file", at), at / "file");
            // Each entry's scene file is compiled to its own record tree; errors from the writer
            // are reported against that file.
            const ArchiveRecord root = JsonToRecord(SourceFile(sources, file), {file, ""}, 0);
            if (!AppendRecordTree(c.data, root, &error)) {
                Where{file, ""}.Fail(error);
            }
        }
        compiled.push_back(std::move(c));
    }
    header.directoryCount = uint32_t(compiled.size());

    std::vector<uint8_t> out;
    std::vector<std::pair<uint32_t, uint32_t>> placed; // offset, size per entry
    if (!archive.contains("layout")) {
        // Default order: header, then directory, then image table, then entry data in entry order.
        // Example: with three entries the image table starts at kArchiveHeaderSize + 3 *
        // kDirectoryEntrySize.
        header.directoryOffset = uint32_t(kArchiveHeaderSize);
        header.imageTableOffset =
            uint32_t(kArchiveHeaderSize + compiled.size() * kDirectoryEntrySize);
        header.imageTableSize = uint32_t(imageBlock.size());
        size_t offset = header.imageTableOffset + imageBlock.size();
        for (const CompiledEntry& c : compiled) {
            if (c.missing) {
                top.Fail("an entry without data needs an explicit layout");
            }
            placed.emplace_back(uint32_t(offset), uint32_t(c.data.size()));
            offset += c.data.size();
        }
        // Offsets are stored as 32-bit words, so the whole file must fit that range.
        if (offset > UINT32_MAX) {
            top.Fail("the archive would be larger than 4 GiB");
        }
        out.resize(offset);
    } else {
        const Json& layout = archive["layout"];
        const Where lw = top / "layout";
        const int64_t fileSize =
            JsonToInteger(Require(layout, "fileSize", lw), lw / "fileSize", 0, int64_t(1) << 31);
        header.directoryOffset =
            JsonToWord(Require(layout, "directoryOffset", lw), lw / "directoryOffset");
        header.imageTableOffset =
            JsonToWord(Require(layout, "imageTableOffset", lw), lw / "imageTableOffset");
        // Without "imageTableSize", the header takes the size of the block actually built.
        header.imageTableSize = layout.contains("imageTableSize")
                                    ? JsonToWord(layout["imageTableSize"], lw / "imageTableSize")
                                    : uint32_t(imageBlock.size());
        const Json& offsets = Require(layout, "entries", lw);
        if (!offsets.is_array() || offsets.size() != compiled.size()) {
            (lw / "entries").Fail("expected one [offset, size] per directory entry");
        }
        for (size_t i = 0; i < offsets.size(); ++i) {
            const Json& pair = offsets[i];
            if (!pair.is_array() || pair.size() != 2) {
                (lw / "entries" / i).Fail("expected [offset, size]");
            }
            placed.emplace_back(JsonToWord(pair[0], lw / "entries" / i / 0),
                                JsonToWord(pair[1], lw / "entries" / i / 1));
        }
        // The buffer starts zeroed, so bytes no part covers stay zero unless "fill" sets them.
        out.assign(size_t(fileSize), 0);
    }

    std::vector<uint8_t> bytes;
    AppendArchiveHeader(bytes, header);
    Put(out, 0, bytes, top / "header");
    bytes.clear();
    for (size_t i = 0; i < compiled.size(); ++i) {
        AppendNameField(bytes, compiled[i].name);
        AppendU32(bytes, placed[i].first);
        AppendU32(bytes, placed[i].second);
    }
    // With no entries nothing is written, so directoryOffset is not checked against the file size.
    if (!bytes.empty()) {
        Put(out, header.directoryOffset, bytes, top / "layout" / "directoryOffset");
    }
    Put(out, header.imageTableOffset, imageBlock, top / "layout" / "imageTableOffset");
    for (size_t i = 0; i < compiled.size(); ++i) {
        if (!compiled[i].missing) {
            Put(out, placed[i].first, compiled[i].data, top / "entries" / i);
        }
    }
    // Patches are applied in list order, so a later patch overrides an earlier one on the same
    // bytes.
    if (archive.contains("layout") && archive["layout"].contains("fill")) {
        const Json& fill = archive["layout"]["fill"];
        const Where fw = top / "layout" / "fill";
        if (!fill.is_array()) {
            fw.Fail("expected a list of [offset, hex]");
        }
        for (size_t i = 0; i < fill.size(); ++i) {
            if (!fill[i].is_array() || fill[i].size() != 2) {
                (fw / i).Fail("expected [offset, hex]");
            }
            const uint32_t offset = JsonToWord(fill[i][0], fw / i / 0);
            Put(out, offset, FromHex(JsonToString(fill[i][1], fw / i / 1), fw / i / 1), fw / i);
        }
    }
    return out;
}

// Texts take no numbers, unlike property values in scenes and image records. The two header words
// are optional; the texts list is required.
std::vector<uint8_t> CompileTexts(const Sources& sources) {
    const Json& texts = SourceFile(sources, kTextsFile);
    const Where top{kTextsFile, ""};
    TextTableFile table;
    if (texts.contains("header")) {
        const Json& words = texts["header"];
        if (!words.is_array() || words.size() != 2) {
            (top / "header").Fail("expected the two leading header words");
        }
        table.reserved[0] = JsonToWord(words[0], top / "header" / 0);
        table.reserved[1] = JsonToWord(words[1], top / "header" / 1);
    }
    table.entries = JsonToProperties(Require(texts, "texts", top), top / "texts", false);
    if (texts.contains("trailing")) {
        table.trailing =
            FromHex(JsonToString(texts["trailing"], top / "trailing"), top / "trailing");
    }
    std::vector<uint8_t> out;
    std::string error;
    if (!AppendTextTable(out, table, &error)) {
        (top / "texts").Fail(error);
    }
    return out;
}

// A file name for an entry: readable, safe in any folder, unique ignoring case.
std::string EntryFileName(const std::string& name, std::set<std::string>& used) {
    std::string base;
    for (char c : name) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        base.push_back(safe ? c : '_');
    }
    if (base.empty()) {
        base = "entry";
    }
    std::string candidate = base;
    for (int n = 2;; ++n) {
        std::string lower = candidate;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (used.insert(lower).second) {
            return "scenes/" + candidate + ".json";
        }
        candidate = base + "~" + std::to_string(n);
    }
}

// No bounds check here; callers test InFile first.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& data, uint64_t offset, uint64_t size) {
    return std::vector<uint8_t>(data.begin() + std::ptrdiff_t(offset),
                                data.begin() + std::ptrdiff_t(offset + size));
}

// Written so offset + size cannot overflow. Example: an offset equal to data.size() with size 0 is
// in the file.
bool InFile(const std::vector<uint8_t>& data, uint64_t offset, uint64_t size) {
    return offset <= data.size() && size <= data.size() - offset;
}

// ---- writing JSON readably ----

bool IsScalar(const Json& j) {
    return !j.is_object() && !j.is_array();
}

// A number as short as it can be while reading back to the same float (the
// sources hold 32-bit floats); other values as nlohmann writes them.
std::string ScalarText(const Json& j) {
    if (j.is_number_float()) {
        const double d = j.get<double>();
        const float f = float(d);
        if (f == 0.0f && std::signbit(f)) {
            return "-0.0"; // "-0" would read back as the integer 0
        }
        if (double(f) == d && std::isfinite(f)) {
            char text[32];
            auto result = std::to_chars(text, text + sizeof text, f);
            const std::string shortest(text, result.ptr);
            if (float(std::strtod(shortest.c_str(), nullptr)) == f) {
                return shortest;
            }
        }
    }
    return j.dump();
}

// Objects one member per line; lists of plain values, and lists of such
// lists (property pairs), kept on one line each.
void WriteJson(const Json& j, std::string& out, int indent) {
    // pad indents the closing bracket; inner indents members one level deeper.
    const std::string pad(size_t(indent) * 2, ' ');
    const std::string inner(size_t(indent + 1) * 2, ' ');
    auto inlineList = [](const Json& list) {
        std::string text = "[";
        for (size_t i = 0; i < list.size(); ++i) {
            text += (i ? ", " : "") + ScalarText(list[i]);
        }
        return text + "]";
    };
    auto allScalars = [](const Json& list) {
        for (const Json& e : list) {
            if (!IsScalar(e)) {
                return false;
            }
        }
        return true;
    };
    if (j.is_object()) {
        if (j.empty()) {
            out += "{}";
            return;
        }
        // Small flat objects (image records) fit on one line.
        std::string flat = "{";
        bool scalars = true;
        // The loop stops at the first non-scalar member, so flat is only used when every member is
        // a scalar.
        for (auto it = j.begin(); it != j.end() && scalars; ++it) {
            scalars = IsScalar(it.value());
            flat += (it == j.begin() ? "" : ", ") + Json(it.key()).dump() + ": " +
                    (scalars ? ScalarText(it.value()) : "");
        }
        flat += "}";
        // The top level is never written flat, and a flat object must fit in 120 columns including
        // its indent.
        if (scalars && indent > 0 && flat.size() + size_t(indent) * 2 <= 120) {
            out += flat;
            return;
        }
        out += "{\n";
        size_t n = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++n) {
            out += inner + Json(it.key()).dump() + ": ";
            WriteJson(it.value(), out, indent + 1);
            out += n + 1 < j.size() ? ",\n" : "\n";
        }
        out += pad + "}";
    } else if (j.is_array()) {
        if (allScalars(j)) {
            out += inlineList(j);
            return;
        }
        out += "[\n";
        for (size_t i = 0; i < j.size(); ++i) {
            out += inner;
            // Lists of scalars inside a list, such as property pairs, stay on one line each.
            if (j[i].is_array() && allScalars(j[i])) {
                out += inlineList(j[i]);
            } else {
                WriteJson(j[i], out, indent + 1);
            }
            out += i + 1 < j.size() ? ",\n" : "\n";
        }
        out += pad + "]";
    } else {
        out += ScalarText(j);
    }
}

} // namespace

// The message reads "file: place: message"; file and place are also kept separately.
SourceError::SourceError(const std::string& f, const std::string& p, const std::string& message)
    : std::runtime_error(f + ": " + p + ": " + message), file(f), place(p) {}

// The archive is compiled before the texts, so an archive error is thrown before the texts are
// read.
Binary Compile(const Sources& sources) {
    Binary out;
    out.archive = CompileArchive(sources);
    out.texts = CompileTexts(sources);
    return out;
}

// Structural failures in the header, directory, image table or text table throw runtime_error. A
// single bad entry only adds a warning: an entry outside the file is marked missing, and an
// unreadable tree is kept as raw hex.
Sources Decompile(const std::vector<uint8_t>& archive, const std::vector<uint8_t>& texts) {
    Sources sources;
    ArchiveHeader header;
    if (!ParseArchiveHeader(archive.data(), archive.size(), header)) {
        throw std::runtime_error("the archive is shorter than its 28-byte header");
    }
    // Computed in 64 bits so count times entry size cannot overflow before the bounds check.
    const uint64_t directoryBytes = uint64_t(header.directoryCount) * kDirectoryEntrySize;
    if (!InFile(archive, header.directoryOffset, directoryBytes)) {
        throw std::runtime_error("the archive's directory lies outside the file");
    }
    std::vector<DirectoryEntry> directory;
    ParseDirectory(archive.data() + header.directoryOffset, size_t(directoryBytes),
                   header.directoryCount, directory);
    if (!InFile(archive, header.imageTableOffset, header.imageTableSize)) {
        throw std::runtime_error("the archive's image table lies outside the file");
    }
    ImageTableBlock block;
    std::string error;
    if (!ParseImageTableBlock(archive.data() + header.imageTableOffset, header.imageTableSize,
                              block, &error)) {
        throw std::runtime_error(error);
    }
    TextTableFile table;
    if (!ParseTextTable(texts.data(), texts.size(), table, &error)) {
        throw std::runtime_error(error);
    }

    // archive.json and the scenes.
    Json archiveJson = Json::object();
    archiveJson["header"] =
        Json::array({header.reserved[0], header.reserved[1], header.reserved[2]});
    Json entries = Json::array();
    std::set<std::string> usedNames;
    for (const DirectoryEntry& d : directory) {
        Json e = Json::object();
        NameToJson(d.name, e);
        const std::string entryName = "entry \"" + Cp1251ToUtf8(d.name.name) + "\"";
        if (!InFile(archive, d.offset, d.size)) {
            e["missing"] = true;
            sources.warnings.push_back(entryName + " lies outside the archive; kept as missing");
        } else {
            const std::vector<uint8_t> data = Slice(archive, d.offset, d.size);
            ArchiveRecord root;
            size_t consumed = 0;
            Json tree;
            std::string error;
            if (ParseRecordTree(data.data(), data.size(), false, root, consumed, &error) &&
                RecordToJson(root, tree, 0)) {
                const std::string file = EntryFileName(Cp1251ToUtf8(d.name.name), usedNames);
                e["file"] = file;
                sources.files[file] = std::move(tree);
            } else {
                // An empty error means parsing succeeded and RecordToJson stopped at the depth
                // limit.
                if (error.empty()) {
                    error = "objects nested deeper than " + std::to_string(kMaxDepth) + " levels";
                }
                sources.warnings.push_back(entryName + " cannot be read (" + error +
                                           "); kept as raw bytes");
                e["raw"] = ToHex(data.data(), data.size());
            }
        }
        entries.push_back(std::move(e));
    }
    archiveJson["entries"] = std::move(entries);

    Json imagesJson = Json::object();
    // The image table header is written only when some byte is non-zero.
    if (std::any_of(block.headerBytes.begin(), block.headerBytes.end(),
                    [](uint8_t b) { return b != 0; })) {
        imagesJson["header"] = ToHex(block.headerBytes.data(), block.headerBytes.size());
    }
    Json records = Json::array();
    for (const auto& record : block.records) {
        records.push_back(PropertiesToJson(record));
    }
    imagesJson["records"] = std::move(records);
    if (!block.trailing.empty()) {
        imagesJson["trailing"] = ToHex(block.trailing.data(), block.trailing.size());
    }

    Json textsJson = Json::object();
    textsJson["header"] = Json::array({table.reserved[0], table.reserved[1]});
    textsJson["texts"] = PropertiesToJson(table.entries);
    if (!table.trailing.empty()) {
        textsJson["trailing"] = ToHex(table.trailing.data(), table.trailing.size());
    }

    sources.files[kArchiveFile] = archiveJson;
    sources.files[kImagesFile] = std::move(imagesJson);
    sources.files[kTextsFile] = std::move(textsJson);

    // Archives laid out differently from ours keep their exact layout, with
    // every byte the structures do not reproduce (gaps, padding, overlaps).
    std::vector<uint8_t> rebuilt;
    bool same = false;
    // The first compile has no layout. It throws SourceError when an entry is marked missing, and
    // any mismatch also counts as different.
    try {
        rebuilt = CompileArchive(sources);
        same = rebuilt == archive;
    } catch (const SourceError&) {
        same = false;
    }
    if (!same) {
        // The layout repeats the parsed offsets and sizes, so the second compile places every part
        // where the original had it.
        Json layout = Json::object();
        layout["fileSize"] = archive.size();
        layout["directoryOffset"] = header.directoryOffset;
        layout["imageTableOffset"] = header.imageTableOffset;
        layout["imageTableSize"] = header.imageTableSize;
        Json offsets = Json::array();
        for (const DirectoryEntry& d : directory) {
            offsets.push_back(Json::array({d.offset, d.size}));
        }
        layout["entries"] = std::move(offsets);
        sources.files[kArchiveFile]["layout"] = layout;
        rebuilt = CompileArchive(sources);
        Json fill = Json::array();
        size_t i = 0;
        // Scans for bytes where the rebuilt archive differs from the original and records each run
        // as [offset, hex]. Example: differences at 100 and 110 and next at 140 give one piece
        // covering 100..110, then a new piece from 140, since the scan stops once 17 bytes pass
        // without a difference.
        while (i < archive.size()) {
            if (rebuilt[i] == archive[i]) {
                ++i;
                continue;
            }
            // Runs closer than 16 bytes are merged into one piece.
            size_t end = i + 1;
            size_t lastDiff = i;
            while (end < archive.size() && end - lastDiff <= 16) {
                if (rebuilt[end] != archive[end]) {
                    lastDiff = end;
                }
                ++end;
            }
            fill.push_back(Json::array({i, ToHex(archive.data() + i, lastDiff + 1 - i)}));
            i = lastDiff + 1;
        }
        if (!fill.empty()) {
            sources.files[kArchiveFile]["layout"]["fill"] = std::move(fill);
        }
    }
    return sources;
}

// Loads the three fixed files, then each scene file named by an entry's "file", once per distinct
// name. A name is stored under the same text it has in archive.json, so SourceFile finds it when
// compiling. Absolute, rooted, empty or ".." paths are rejected before opening.
Sources ReadSources(const std::filesystem::path& folder) {
    Sources sources;
    auto load = [&](const std::string& relative) {
        const std::filesystem::path path = folder / relative;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw SourceError(relative, "/", "cannot open " + path.string());
        }
        try {
            sources.files[relative] = Json::parse(in);
        } catch (const Json::parse_error& e) {
            throw SourceError(relative, "/", e.what());
        }
    };
    load(kArchiveFile);
    load(kImagesFile);
    load(kTextsFile);
    const Json& archive = sources.files[kArchiveFile];
    if (archive.is_object() && archive.contains("entries") && archive["entries"].is_array()) {
        const Json& entries = archive["entries"];
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].is_object() || !entries[i].contains("file")) {
                continue;
            }
            const Where at{kArchiveFile, "/entries/" + std::to_string(i) + "/file"};
            if (!entries[i]["file"].is_string()) {
                at.Fail("expected a file name");
            }
            const std::string file = entries[i]["file"].get<std::string>();
            const std::filesystem::path p(file);
            bool escapes = p.is_absolute() || p.has_root_name() || file.empty();
            for (const auto& part : p) {
                escapes = escapes || part == "..";
            }
            if (escapes) {
                at.Fail("\"" + file + "\" must be a path inside the source folder");
            }
            if (!sources.files.count(file)) {
                load(file);
            }
        }
    }
    return sources;
}

// Writes every file in the map under folder, creating subfolders as needed, formatted by WriteJson
// and ending with a newline. Any open or write failure throws.
void WriteSources(const Sources& sources, const std::filesystem::path& folder) {
    for (const auto& [relative, json] : sources.files) {
        const std::filesystem::path path = folder / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) {
            throw std::runtime_error("cannot write " + path.string());
        }
        std::string text;
        WriteJson(json, text, 0);
        out << text << '\n';
        if (!out) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }
}

} // namespace Tovo::SceneCompiler
