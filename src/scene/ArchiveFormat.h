#pragma once

#include "scene/Property.h"
#include "scene/sObj.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tovo {

// Binary layout of the scene archive ("data.dtm") and its text table
// ("data.dtt"): plain little-endian records. These functions only parse and
// build byte buffers; they never read outside the buffer they are given.

constexpr size_t kArchiveHeaderSize = 28;
constexpr size_t kDirectoryEntrySize = 32;
constexpr size_t kRecordHeaderSize = 64;
constexpr size_t kNameFieldSize = 24;
constexpr size_t kTextTableHeaderSize = 16;
// Longest name that fits a name field with its terminator.
constexpr size_t kMaxNameLength = kNameFieldSize - 1;
// Longest keys and values the game's data uses.
constexpr size_t kMaxPropertyLength = 127;
constexpr size_t kMaxTextLength = 1023;

struct ArchiveHeader {
    std::array<uint32_t, 3> reserved{};
    uint32_t directoryOffset = 0;
    uint32_t directoryCount = 0;
    uint32_t imageTableOffset = 0;
    uint32_t imageTableSize = 0;
};

// A 24-byte name field: the text up to the first NUL. `field` keeps the raw
// bytes when anything other than zeros follows the name (or there is no
// terminator), so that such fields can be written back unchanged; it is empty
// for a plain field.
struct NameField {
    std::string name;
    std::string field;
};

struct DirectoryEntry {
    NameField name;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// One object record with its descendants, as stored.
struct ArchiveRecord {
    NameField name;
    ObjQuad quad{};
    uint32_t typeCode = 0;
    std::vector<Property> properties;
    std::vector<ArchiveRecord> children;
};

// The image table block: a record header of which only the property count
// per image and the image count matter, then one property block per image.
struct ImageTableBlock {
    // The 60 header bytes before the two counts, kept for rewriting.
    std::array<uint8_t, 60> headerBytes{};
    std::vector<std::vector<Property>> records;
    // Bytes of the block after the last record.
    std::vector<uint8_t> trailing;
};

struct TextTableFile {
    std::array<uint32_t, 2> reserved{};
    std::vector<Property> entries;
    // Bytes after the last record.
    std::vector<uint8_t> trailing;
};

uint16_t ReadU16(const uint8_t* p);
uint32_t ReadU32(const uint8_t* p);
void AppendU16(std::vector<uint8_t>& out, uint16_t v);
void AppendU32(std::vector<uint8_t>& out, uint32_t v);

NameField ReadNameField(const uint8_t* p);
// Appends a 24-byte field: the raw `field` when set, otherwise the name padded
// with zeros. Returns false when the name does not fit.
bool AppendNameField(std::vector<uint8_t>& out, const NameField& name);

bool ParseArchiveHeader(const uint8_t* data, size_t size, ArchiveHeader& header);
void AppendArchiveHeader(std::vector<uint8_t>& out, const ArchiveHeader& header);

// `count` consecutive directory entries.
bool ParseDirectory(const uint8_t* data, size_t size, uint32_t count,
                    std::vector<DirectoryEntry>& entries);

// Reads `count` properties starting at `pos`, advancing it. False when a
// property runs past `size`.
bool ParsePropertyBlock(const uint8_t* data, size_t size, size_t& pos, size_t count,
                        std::vector<Property>& out);
// Returns false when a key or value is longer than 65535 bytes.
bool AppendPropertyBlock(std::vector<uint8_t>& out, const std::vector<Property>& properties);

// Parses the object record at the start of `data` and, unless `topOnly`, all
// its descendants. `consumed` receives the bytes the record occupies (header
// included). Fails, with a message in `error`, when a record runs past `size`.
// Works without recursion, so deep trees cannot exhaust the stack.
bool ParseRecordTree(const uint8_t* data, size_t size, bool topOnly, ArchiveRecord& out,
                     size_t& consumed, std::string* error = nullptr);
bool AppendRecordTree(std::vector<uint8_t>& out, const ArchiveRecord& record,
                      std::string* error = nullptr);

bool ParseImageTableBlock(const uint8_t* data, size_t size, ImageTableBlock& block,
                          std::string* error = nullptr);
bool AppendImageTableBlock(std::vector<uint8_t>& out, const ImageTableBlock& block,
                           std::string* error = nullptr);

// The in-memory image table entry settings derived from a block: missing keys
// keep the previous record's value.
struct ImageRecordValues {
    std::string key;
    std::string path;
    bool preload = false;
    int32_t columns = 0;
    int32_t rows = 0;
};
std::vector<ImageRecordValues> ResolveImageRecords(const ImageTableBlock& block);

bool ParseTextTable(const uint8_t* data, size_t size, TextTableFile& table,
                    std::string* error = nullptr);
bool AppendTextTable(std::vector<uint8_t>& out, const TextTableFile& table,
                     std::string* error = nullptr);

} // namespace Tovo
