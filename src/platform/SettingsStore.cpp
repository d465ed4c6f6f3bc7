/*
 * Holds keys of named, typed values (strings, 32-bit dwords and binary data) in memory, and loads
 * and saves them as a line-based text file. Load reads the whole file into a string and hands it
 * to Parse. Parse fills keys_ line by line: a bracketed line opens a key, and each following line
 * gives a quoted name, '=', and a value whose prefix picks its type. Keys and values are looked up
 * by the upper-cased, normalised path or name, so matching ignores ASCII case. Write and Delete
 * change the maps and at once rewrite the whole file through Serialise and Save.
 */
#include "platform/SettingsStore.h"

#include "platform/FileIO.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace Tovo {

namespace {

// Returns 0-15 for one hexadecimal digit of either case and -1 for anything else; callers treat
// the -1 as a malformed line.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted string starting at text[pos] == '"'; advances pos past the
// closing quote. False on a missing quote or a bad escape.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& out) {
    if (pos >= text.size() || text[pos] != '"')
        return false;
    ++pos;
    out.clear();
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '"')
            return true;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (pos >= text.size())
            return false;
        const char e = text[pos++];
        if (e == '\\' || e == '"') {
            out.push_back(e);
        } else if (e == 'x') {
            // \x needs exactly two hex digits after it; for example \x0a gives byte 10 (0*16+10).
            if (pos + 2 > text.size())
                return false;
            const int hi = HexDigit(text[pos]);
            const int lo = HexDigit(text[pos + 1]);
            if (hi < 0 || lo < 0)
                return false;
            out.push_back(static_cast<char>(hi * 16 + lo));
            pos += 2;
        } else {
            return false;
        }
        // After each escape the decoded length is checked against kMaxValueSize, and going over it
        // fails the read.
        if (out.size() > SettingsStore::kMaxValueSize)
            return false;
    }
    // The text ran out before a closing quote.
    return false;
}

// Writes text in a form ReadQuoted reads back. Backslash and quote get a backslash, and bytes
// below 0x20 or from 0x7F up become \x with two lowercase digits (a line feed becomes \x0a), so a
// written value never breaks its line.
void WriteQuoted(std::ostringstream& out, std::string_view text) {
    static const char* digits = "0123456789abcdef";
    out << '"';
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out << '\\' << c;
        } else if (u < 0x20 || u >= 0x7F) {
            out << "\\x" << digits[u >> 4] << digits[u & 15];
        } else {
            out << c;
        }
    }
    out << '"';
}

// Turns '/' into '\' and removes trailing separators (a key path never ends
// in one, so "a\" and "a" name the same key).
std::string NormaliseKey(std::string_view key) {
    // For example "Software/App/" becomes "Software\App".
    std::string out(key);
    for (char& c : out) {
        if (c == '/')
            c = '\\';
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

// Key paths are written bare between brackets, one per line; a control
// character (a line break above all) would end the line and lose the values
// that follow, so such paths are refused.
bool KeyPathWritable(std::string_view key) {
    for (char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

} // namespace

// Only a-z are folded and other bytes stay as they are, so non-ASCII letters that differ only in
// case give different keys.
std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return out;
}

SettingsStore::SettingsStore(fs::path file) : file_(std::move(file)) {}

// Keeps only the first error, so messages from later lines do not replace it; Load clears it
// before each load.
void SettingsStore::SetError(size_t line, const std::string& text) {
    if (lastError_.empty())
        lastError_ = file_.string() + ":" + std::to_string(line) + ": " + text;
}

bool SettingsStore::Load() {
    lastError_.clear();
    keys_.clear();
    // An empty path means a store kept only in memory: Load reads nothing and Save writes nothing.
    if (file_.empty())
        return true;
    std::error_code ec;
    // When the file does not exist, or its existence cannot be checked, the store starts empty and
    // Load succeeds.
    if (!fs::exists(file_, ec))
        return true;
    const auto size = fs::file_size(file_, ec);
    // The size is checked before reading, so an oversized file is refused whole instead of being
    // read into memory.
    if (ec || size > kMaxFileSize) {
        lastError_ = file_.string() + ": unreadable or too large, settings ignored";
        return false;
    }
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        lastError_ = file_.string() + ": cannot be opened";
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(text);
}

bool SettingsStore::Parse(std::string_view text) {
    // current is the key opened by the last good bracket line. Values before any key, or after a
    // malformed bracket line, are rejected.
    Key* current = nullptr;
    size_t lineNo = 0;
    size_t start = 0;
    bool ok = true;
    // The <= lets a last line with no trailing newline be handled; the end == text.size() checks
    // then stop the loop after that line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // Accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == ';') {
            if (end == text.size())
                break;
            continue;
        }
        if (line[0] == '[') {
            // On a malformed bracket line current is reset, so the values after it are reported as
            // errors instead of going into the previous key.
            if (line.size() < 2 || line.back() != ']') {
                SetError(lineNo, "malformed key line");
                ok = false;
                current = nullptr;
            } else {
                const std::string path = NormaliseKey(line.substr(1, line.size() - 2));
                // A repeated bracket line reopens the same key; the path spelling from its first
                // appearance is the one written back.
                Key& key = keys_[UpperAscii(path)];
                if (key.path.empty())
                    key.path = path;
                current = &key;
            }
        } else {
            size_t pos = 0;
            std::string name;
            Value value;
            bool good = current != nullptr && ReadQuoted(line, pos, name) && pos < line.size() &&
                        line[pos] == '=';
            if (good) {
                ++pos;
                const std::string_view rest = line.substr(pos);
                if (rest.substr(0, 6) == "dword:") {
                    const std::string_view digits = rest.substr(6);
                    uint32_t v = 0;
                    // At most eight hex digits, so the value fits in 32 bits. For example
                    // dword:0000012c gives 300, stored low byte first as 2c 01 00 00.
                    good = !digits.empty() && digits.size() <= 8;
                    for (char c : digits) {
                        const int d = HexDigit(c);
                        if (d < 0) {
                            good = false;
                            break;
                        }
                        v = v * 16 + static_cast<uint32_t>(d);
                    }
                    value.type = SETTING_DWORD;
                    for (int i = 0; i < 4; ++i)
                        value.data.push_back(static_cast<uint8_t>(v >> (8 * i)));
                } else if (rest.substr(0, 4) == "hex:") {
                    const std::string_view bytes = rest.substr(4);
                    value.type = SETTING_BINARY;
                    size_t i = 0;
                    // Bytes are pairs of hex digits separated by commas, with no trailing comma:
                    // "hex:0a,ff" gives 0a ff, while "hex:0a," fails because nothing follows the
                    // comma. "hex:" alone gives an empty value.
                    while (good && i < bytes.size()) {
                        if (i + 2 > bytes.size() || HexDigit(bytes[i]) < 0 ||
                            HexDigit(bytes[i + 1]) < 0) {
                            good = false;
                            break;
                        }
                        value.data.push_back(
                            static_cast<uint8_t>(HexDigit(bytes[i]) * 16 + HexDigit(bytes[i + 1])));
                        i += 2;
                        if (i < bytes.size()) {
                            good = bytes[i] == ',';
                            ++i;
                            good = good && i < bytes.size();
                        }
                        if (value.data.size() > kMaxValueSize)
                            good = false;
                    }
                } else {
                    std::string s;
                    size_t p = 0;
                    // A string value must be one quoted string that fills the rest of the line.
                    good = ReadQuoted(rest, p, s) && p == rest.size();
                    value.type = SETTING_STRING;
                    value.data.assign(s.begin(), s.end());
                }
            }
            if (good) {
                value.name = name;
                // A repeated name in a key replaces the earlier value and takes the later line's
                // spelling.
                current->values[UpperAscii(name)] = std::move(value);
            } else {
                // A bad line is reported and skipped while the other lines still load; Parse then
                // returns false.
                SetError(lineNo, current ? "malformed value line" : "value outside a key");
                ok = false;
            }
        }
        if (end == text.size())
            break;
    }
    return ok;
}

// Writes the keys and values in the maps' iteration order, in the same line format that Parse
// reads back.
std::string SettingsStore::Serialise() const {
    static const char* digits = "0123456789abcdef";
    std::ostringstream out;
    out << "; Settings, rewritten by the program on every change\n";
    for (const auto& [upper, key] : keys_) {
        out << '[' << key.path << "]\n";
        for (const auto& [vupper, value] : key.values) {
            WriteQuoted(out, value.name);
            out << '=';
            // A dword is rebuilt from its four little-endian bytes and written as eight hex
            // digits; any other type number falls through to the hex form.
            if (value.type == SETTING_DWORD && value.data.size() == 4) {
                uint32_t v = 0;
                for (int i = 3; i >= 0; --i)
                    v = (v << 8) | value.data[i];
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", v);
                out << buf;
            } else if (value.type == SETTING_STRING) {
                WriteQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                                  value.data.size()));
            } else {
                out << "hex:";
                for (size_t i = 0; i < value.data.size(); ++i) {
                    if (i)
                        out << ',';
                    out << digits[value.data[i] >> 4] << digits[value.data[i] & 15];
                }
            }
            out << '\n';
        }
    }
    return out.str();
}

bool SettingsStore::Read(std::string_view key, std::string_view name, uint32_t* type,
                         std::vector<uint8_t>* data) const {
    // Both the path and the name are matched without regard to ASCII case.
    const auto k = keys_.find(UpperAscii(NormaliseKey(key)));
    if (k == keys_.end())
        return false;
    const auto v = k->second.values.find(UpperAscii(name));
    if (v == k->second.values.end())
        return false;
    // type and data may be null when the caller only wants to know whether the value exists.
    if (type)
        *type = v->second.type;
    if (data)
        *data = v->second.data;
    return true;
}

bool SettingsStore::HasKey(std::string_view key) const {
    return keys_.count(UpperAscii(NormaliseKey(key))) != 0;
}

bool SettingsStore::Write(std::string_view key, std::string_view name, uint32_t type,
                          const uint8_t* data, size_t size) {
    // Refuses oversized data, null data with a nonzero size, and key paths with control
    // characters. Names need no such check because WriteQuoted escapes them.
    if (size > kMaxValueSize || (size > 0 && !data) || !KeyPathWritable(key))
        return false;
    // A dword must be exactly four bytes; other sizes are stored as binary so that Serialise
    // writes them in the hex form.
    if (type == SETTING_DWORD && size != 4)
        type = SETTING_BINARY;
    const std::string path = NormaliseKey(key);
    Key& k = keys_[UpperAscii(path)];
    if (k.path.empty())
        k.path = path;
    Value& v = k.values[UpperAscii(name)];
    v.name = std::string(name);
    v.type = type;
    v.data.assign(data, data + size);
    // Every write rewrites the whole file, and the change stays in memory even when the save
    // fails.
    return Save();
}

bool SettingsStore::Delete(std::string_view key, std::string_view name) {
    const auto k = keys_.find(UpperAscii(NormaliseKey(key)));
    if (k == keys_.end())
        return false;
    // Removing the last value leaves the key in place, and it is still written as a bracket line
    // with no values.
    if (k->second.values.erase(UpperAscii(name)) == 0)
        return false;
    return Save();
}

bool SettingsStore::Save() {
    if (file_.empty())
        return true;
    std::error_code ec;
    // An error from creating the folder is not reported here; a missing folder then shows up as a
    // failed write.
    fs::create_directories(file_.parent_path(), ec);
    const std::string text = Serialise();
    return WriteFileAtomically(
        file_, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

} // namespace Tovo
