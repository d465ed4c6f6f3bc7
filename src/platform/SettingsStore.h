#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Tovo {

// Value types of the settings store (the numbers of the registry types).
enum SettingType : uint32_t {
    SETTING_STRING = 1,
    SETTING_BINARY = 3,
    SETTING_DWORD = 4,
};

// A per-user key/value store organised like the registry: key paths with
// backslash separators (compared without regard to ASCII case), typed values
// under each key. Backed by one text file that is rewritten atomically after
// every change, so a crash never leaves a half-written file.
//
// File format, one entry per line:
//   [SOFTWARE\Game\Sub]               a key
//   "Name"=dword:0000002a             a 32-bit integer
//   "Name"="text"                     a string (\\, \" and \xHH escapes)
//   "Name"=hex:01,ff                  bytes
// Lines starting with ';' and empty lines are ignored.
class SettingsStore {
public:
    // Largest value and largest file accepted; bigger ones are refused.
    static constexpr size_t kMaxValueSize = 64 * 1024;
    static constexpr size_t kMaxFileSize = 4 * 1024 * 1024;

    // A store kept only in memory when `file` is empty.
    explicit SettingsStore(std::filesystem::path file = {});

    // Reads the file. A missing file gives an empty store and true. Damaged
    // lines are skipped (the rest is kept) and false is returned with the first
    // problem in LastError().
    bool Load();
    // Parses text into the store (what Load does with the file's content).
    bool Parse(std::string_view text);
    std::string Serialise() const;
    const std::string& LastError() const { return lastError_; }
    const std::filesystem::path& File() const { return file_; }

    bool Read(std::string_view key, std::string_view name, uint32_t* type,
              std::vector<uint8_t>* data) const;
    // Stores a value and saves the file; false when the value is too large,
    // the key path holds a control character or the file cannot be written.
    bool Write(std::string_view key, std::string_view name, uint32_t type, const uint8_t* data,
               size_t size);
    bool Delete(std::string_view key, std::string_view name);
    bool HasKey(std::string_view key) const;

private:
    struct Value {
        std::string name;
        uint32_t type = SETTING_STRING;
        std::vector<uint8_t> data;
    };
    struct Key {
        std::string path;
        std::map<std::string, Value> values; // by upper-cased name
    };
    bool Save();
    void SetError(size_t line, const std::string& text);

    std::filesystem::path file_;
    std::map<std::string, Key> keys_; // by upper-cased path
    std::string lastError_;
};

// Upper-cases ASCII letters (registry names ignore case).
std::string UpperAscii(std::string_view text);

} // namespace Tovo
