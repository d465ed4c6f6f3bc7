/*
 * Reads and writes a little-endian binary archive format: a header with reserved words and the
 * locations of a directory and an image table, a directory of named entries, trees of object
 * records, an image table and a text table. Each Parse function checks lengths against the byte
 * span it is given and reports failure by returning false, some also filling an optional error
 * string. Each Append function adds to the end of a byte vector in the layout its Parse
 * counterpart reads. Raw bytes that the decoded form cannot express (unusual name fields, block
 * headers, trailing data) are kept so they are written back unchanged.
 */
#include "scene/ArchiveFormat.h"

#include <algorithm>
#include <cstring>

namespace Tovo {

namespace {

// Error text is optional: callers passing null learn of a failure only from the false return.
void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Copies the bits with memcpy instead of casting the pointer, which avoids undefined behaviour
// from type punning and from unaligned access.
float ReadF32(const uint8_t* p) {
    const uint32_t bits = ReadU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Writes the float's exact bit pattern, so negative zero and NaN payloads round-trip through
// ReadF32.
void AppendF32(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    AppendU32(out, bits);
}

} // namespace

// Assembles the value byte by byte, so the result does not depend on the host's byte order or on
// the alignment of p; the caller must have checked that the bytes exist.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t(v >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(uint8_t((v >> (8 * i)) & 0xFF));
    }
}

// The name runs up to the first zero byte. For example "abc" followed only by zeros gives name
// "abc" and an empty raw field, while "abc", a zero and then a nonzero byte gives name "abc" plus
// a raw copy of the whole field.
NameField ReadNameField(const uint8_t* p) {
    NameField field;
    size_t length = 0;
    while (length < kNameFieldSize && p[length] != 0) {
        ++length;
    }
    field.name.assign(reinterpret_cast<const char*>(p), length);
    // A field with no zero byte at all, or with bytes after the terminator, is not plain; keeping
    // its raw bytes lets AppendNameField reproduce it exactly.
    bool plain = length < kNameFieldSize;
    for (size_t i = length; plain && i < kNameFieldSize; ++i) {
        plain = p[i] == 0;
    }
    if (!plain) {
        field.field.assign(reinterpret_cast<const char*>(p), kNameFieldSize);
    }
    return field;
}

// A non-empty raw field takes priority over the name and is written verbatim; otherwise the name
// is written and padded with zeros to the field size.
bool AppendNameField(std::vector<uint8_t>& out, const NameField& name) {
    if (!name.field.empty()) {
        if (name.field.size() != kNameFieldSize) {
            return false;
        }
        out.insert(out.end(), name.field.begin(), name.field.end());
        return true;
    }
    // A name containing a zero byte would read back truncated, so it is refused rather than
    // written.
    if (name.name.size() > kMaxNameLength || name.name.find('\0') != std::string::npos) {
        return false;
    }
    out.insert(out.end(), name.name.begin(), name.name.end());
    out.insert(out.end(), kNameFieldSize - name.name.size(), 0);
    return true;
}

// Only the size is checked here; the directory and image table offsets and counts are not compared
// with the data.
bool ParseArchiveHeader(const uint8_t* data, size_t size, ArchiveHeader& header) {
    if (size < kArchiveHeaderSize) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        header.reserved[i] = ReadU32(data + 4 * i);
    }
    header.directoryOffset = ReadU32(data + 12);
    header.directoryCount = ReadU32(data + 16);
    header.imageTableOffset = ReadU32(data + 20);
    header.imageTableSize = ReadU32(data + 24);
    return true;
}

void AppendArchiveHeader(std::vector<uint8_t>& out, const ArchiveHeader& header) {
    for (uint32_t word : header.reserved) {
        AppendU32(out, word);
    }
    AppendU32(out, header.directoryOffset);
    AppendU32(out, header.directoryCount);
    AppendU32(out, header.imageTableOffset);
    AppendU32(out, header.imageTableSize);
}

bool ParseDirectory(const uint8_t* data, size_t size, uint32_t count,
                    std::vector<DirectoryEntry>& entries) {
    // The product is taken in 64 bits so that a large count cannot wrap around and pass the check.
    if (uint64_t(count) * kDirectoryEntrySize > size) {
        return false;
    }
    entries.clear();
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + size_t(i) * kDirectoryEntrySize;
        DirectoryEntry entry;
        entry.name = ReadNameField(p);
        // Entry offsets and sizes are taken as stored and are not checked against the archive.
        entry.offset = ReadU32(p + 24);
        entry.size = ReadU32(p + 28);
        entries.push_back(std::move(entry));
    }
    return true;
}

// Each property is a 16-bit key length, a 16-bit value length, then the key bytes and value bytes.
// Properties are appended to out without clearing it, and pos advances past each one; on failure
// out keeps the properties already read.
bool ParsePropertyBlock(const uint8_t* data, size_t size, size_t& pos, size_t count,
                        std::vector<Property>& out) {
    for (size_t i = 0; i < count; ++i) {
        // The pos > size test comes first so that size - pos cannot underflow.
        if (pos > size || size - pos < 4) {
            return false;
        }
        const size_t keyLength = ReadU16(data + pos);
        const size_t valueLength = ReadU16(data + pos + 2);
        pos += 4;
        // Both lengths are at most 65535, so their sum cannot overflow.
        if (size - pos < keyLength + valueLength) {
            return false;
        }
        Property property;
        property.key.assign(reinterpret_cast<const char*>(data + pos), keyLength);
        pos += keyLength;
        property.value.assign(reinterpret_cast<const char*>(data + pos), valueLength);
        pos += valueLength;
        out.push_back(std::move(property));
    }
    return true;
}

bool AppendPropertyBlock(std::vector<uint8_t>& out, const std::vector<Property>& properties) {
    for (const Property& p : properties) {
        if (p.key.size() > 0xFFFF || p.value.size() > 0xFFFF) {
            return false;
        }
        AppendU16(out, uint16_t(p.key.size()));
        AppendU16(out, uint16_t(p.value.size()));
        out.insert(out.end(), p.key.begin(), p.key.end());
        out.insert(out.end(), p.value.begin(), p.value.end());
    }
    return true;
}

namespace {

// Reads one record header and its properties at `pos`; the child count is
// returned through `childCount`.
bool ParseOneRecord(const uint8_t* data, size_t size, size_t& pos, ArchiveRecord& record,
                    size_t& childCount, std::string* error) {
    // The record header holds the name field, eight floats at byte 24, the type code at 56, and
    // the 16-bit property and child counts at 60 and 62.
    if (pos > size || size - pos < kRecordHeaderSize) {
        SetError(error, "object record header at byte " + std::to_string(pos) +
                            " runs past the end of the entry");
        return false;
    }
    const uint8_t* p = data + pos;
    record.name = ReadNameField(p);
    for (size_t i = 0; i < 8; ++i) {
        record.quad[i] = ReadF32(p + 24 + 4 * i);
    }
    record.typeCode = ReadU32(p + 56);
    const size_t propertyCount = ReadU16(p + 60);
    childCount = ReadU16(p + 62);
    pos += kRecordHeaderSize;
    // Counts are taken as stored: reserve only what the bytes can hold.
    record.properties.reserve(std::min(propertyCount, (size - pos) / 4));
    if (!ParsePropertyBlock(data, size, pos, propertyCount, record.properties)) {
        SetError(error,
                 "properties of object \"" + record.name.name + "\" run past the end of the entry");
        return false;
    }
    return true;
}

} // namespace

// Records are stored depth first: a record's header and properties come first, then each child's
// whole subtree in order. out is reset first; with topOnly only the root's header and properties
// are read and its children are left unread. consumed reports how many bytes were read.
bool ParseRecordTree(const uint8_t* data, size_t size, bool topOnly, ArchiveRecord& out,
                     size_t& consumed, std::string* error) {
    out = ArchiveRecord{};
    size_t pos = 0;
    size_t childCount = 0;
    if (!ParseOneRecord(data, size, pos, out, childCount, error)) {
        return false;
    }
    if (topOnly) {
        consumed = pos;
        return true;
    }
    // Explicit stack of (record, children still to read). Every record takes
    // at least a header's worth of bytes, so the loop ends within the entry.
    struct Frame {
        ArchiveRecord* record;
        size_t remaining;
    };
    std::vector<Frame> stack;
    // The reservation is capped by what the remaining bytes can hold; for example a count of 1000
    // with 640 bytes left reserves 10.
    out.children.reserve(std::min(childCount, (size - pos) / kRecordHeaderSize));
    stack.push_back({&out, childCount});
    while (!stack.empty()) {
        // top is a reference into stack and becomes invalid once push_back reallocates, so it is
        // not used after the push at the end of the iteration.
        Frame& top = stack.back();
        if (top.remaining == 0) {
            stack.pop_back();
            continue;
        }
        --top.remaining;
        ArchiveRecord child;
        size_t grandChildren = 0;
        if (!ParseOneRecord(data, size, pos, child, grandChildren, error)) {
            return false;
        }
        top.record->children.push_back(std::move(child));
        ArchiveRecord* added = &top.record->children.back();
        if (grandChildren > 0) {
            // Stop reserving when the counts cannot fit the entry.
            if (grandChildren <= (size - pos) / kRecordHeaderSize) {
                added->children.reserve(grandChildren);
            }
            // Pointers into `children` stay valid: a parent's vector only
            // grows while it is on top of the stack, and its children are
            // finished before the next sibling is appended.
            stack.push_back({added, grandChildren});
        }
    }
    consumed = pos;
    return true;
}

// Writes the same depth-first layout that ParseRecordTree reads, emitting the root and then each
// child's subtree in order. On failure out keeps the bytes already written.
bool AppendRecordTree(std::vector<uint8_t>& out, const ArchiveRecord& root, std::string* error) {
    struct Frame {
        const ArchiveRecord* record;
        size_t next;
    };
    std::vector<Frame> stack;
    auto emit = [&](const ArchiveRecord& r) {
        if (!AppendNameField(out, r.name)) {
            SetError(error, "object name \"" + r.name.name + "\" is longer than " +
                                std::to_string(kMaxNameLength) + " bytes");
            return false;
        }
        // These limits match the 16-bit count fields in the record header.
        if (r.properties.size() > 0xFFFF || r.children.size() > 0xFFFF) {
            SetError(error,
                     "object \"" + r.name.name + "\" has more than 65535 properties or children");
            return false;
        }
        for (float f : r.quad) {
            AppendF32(out, f);
        }
        AppendU32(out, r.typeCode);
        AppendU16(out, uint16_t(r.properties.size()));
        AppendU16(out, uint16_t(r.children.size()));
        if (!AppendPropertyBlock(out, r.properties)) {
            SetError(error,
                     "a property of object \"" + r.name.name + "\" is longer than 65535 bytes");
            return false;
        }
        return true;
    };
    if (!emit(root)) {
        return false;
    }
    stack.push_back({&root, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.record->children.size()) {
            stack.pop_back();
            continue;
        }
        const ArchiveRecord& child = top.record->children[top.next++];
        if (!emit(child)) {
            return false;
        }
        stack.push_back({&child, 0});
    }
    return true;
}

// The table starts with a 64-byte header whose bytes are kept raw. Its 16-bit fields at 60 and 62
// give the property count shared by every record and the record count. The records follow, and
// whatever comes after them is kept as trailing bytes.
bool ParseImageTableBlock(const uint8_t* data, size_t size, ImageTableBlock& block,
                          std::string* error) {
    if (size < kRecordHeaderSize) {
        SetError(error, "image table is shorter than its 64-byte header");
        return false;
    }
    std::memcpy(block.headerBytes.data(), data, block.headerBytes.size());
    const size_t propertyCount = ReadU16(data + 60);
    const size_t recordCount = ReadU16(data + 62);
    size_t pos = kRecordHeaderSize;
    block.records.clear();
    // Records with no properties take no bytes, so this cap limits only the reservation; the +1
    // keeps it above zero when no bytes remain.
    block.records.reserve(std::min(recordCount, (size - pos) / 4 + 1));
    for (size_t i = 0; i < recordCount; ++i) {
        std::vector<Property> properties;
        if (!ParsePropertyBlock(data, size, pos, propertyCount, properties)) {
            SetError(error,
                     "image record " + std::to_string(i) + " runs past the end of the image table");
            return false;
        }
        block.records.push_back(std::move(properties));
    }
    // Bytes after the last record are kept so that AppendImageTableBlock can write them back
    // unchanged.
    block.trailing.assign(data + pos, data + size);
    return true;
}

bool AppendImageTableBlock(std::vector<uint8_t>& out, const ImageTableBlock& block,
                           std::string* error) {
    // The first record sets the shared property count; an empty table writes zero.
    const size_t propertyCount = block.records.empty() ? 0 : block.records.front().size();
    for (size_t i = 0; i < block.records.size(); ++i) {
        if (block.records[i].size() != propertyCount) {
            SetError(error, "image record " + std::to_string(i) + " has " +
                                std::to_string(block.records[i].size()) +
                                " properties where every record must have " +
                                std::to_string(propertyCount));
            return false;
        }
    }
    if (propertyCount > 0xFFFF || block.records.size() > 0xFFFF) {
        SetError(error, "image table has more than 65535 records or properties");
        return false;
    }
    // The stored header bytes are written as they are, and the two counts after them are
    // recomputed from records.
    out.insert(out.end(), block.headerBytes.begin(), block.headerBytes.end());
    AppendU16(out, uint16_t(propertyCount));
    AppendU16(out, uint16_t(block.records.size()));
    for (const auto& record : block.records) {
        if (!AppendPropertyBlock(out, record)) {
            SetError(error, "an image property is longer than 65535 bytes");
            return false;
        }
    }
    out.insert(out.end(), block.trailing.begin(), block.trailing.end());
    return true;
}

// current is not reset between records, so a key missing from a record keeps the previous record's
// value. For example, if record 0 sets path "a" and record 1 sets only key, record 1 also gets
// path "a". Unknown keys are ignored.
std::vector<ImageRecordValues> ResolveImageRecords(const ImageTableBlock& block) {
    std::vector<ImageRecordValues> result;
    result.reserve(block.records.size());
    ImageRecordValues current;
    for (const auto& record : block.records) {
        for (const Property& p : record) {
            if (p.key == "key") {
                current.key = p.value;
            } else if (p.key == "path") {
                current.path = p.value;
            } else if (p.key == "preload") {
                // Any value other than exactly "0", including an empty one, turns preload on.
                current.preload = p.value != "0";
            } else if (p.key == "column") {
                current.columns = ParseInt(p.value);
            } else if (p.key == "row") {
                current.rows = ParseInt(p.value);
            }
        }
        result.push_back(current);
    }
    return result;
}

// The 16-byte header holds two reserved words, the record offset at 8 and the record count at 12.
// The records are property blocks that start right after the header; any bytes after them are kept
// as trailing.
bool ParseTextTable(const uint8_t* data, size_t size, TextTableFile& table, std::string* error) {
    if (size < kTextTableHeaderSize) {
        SetError(error, "text table is shorter than its 16-byte header");
        return false;
    }
    const uint32_t first = ReadU32(data + 8);
    // Only tables whose records start right after the header are accepted, since AppendTextTable
    // always writes 16 here.
    if (first != kTextTableHeaderSize) {
        SetError(error,
                 "text table's record offset is " + std::to_string(first) + " instead of 16");
        return false;
    }
    table.reserved[0] = ReadU32(data);
    table.reserved[1] = ReadU32(data + 4);
    // For example, a 40-byte file leaves 24 bytes for records, so at most 6 records are accepted.
    const uint32_t count = ReadU32(data + 12);
    // Each record takes at least four bytes; a larger count cannot be right.
    if (count > (size - kTextTableHeaderSize) / 4) {
        SetError(error, "text table claims " + std::to_string(count) +
                            " records, more than the file can hold");
        return false;
    }
    table.entries.clear();
    table.entries.reserve(count);
    size_t pos = kTextTableHeaderSize;
    if (!ParsePropertyBlock(data, size, pos, count, table.entries)) {
        // ParsePropertyBlock keeps the records it read successfully, so the number of entries is
        // the index of the record that failed.
        SetError(error, "text record " + std::to_string(table.entries.size()) +
                            " runs past the end of the text table");
        return false;
    }
    table.trailing.assign(data + pos, data + size);
    return true;
}

bool AppendTextTable(std::vector<uint8_t>& out, const TextTableFile& table, std::string* error) {
    // This can only trigger where size_t is wider than 32 bits; the count is stored in a 32-bit
    // field.
    if (table.entries.size() > 0xFFFFFFFFu) {
        SetError(error, "too many texts");
        return false;
    }
    AppendU32(out, table.reserved[0]);
    AppendU32(out, table.reserved[1]);
    AppendU32(out, uint32_t(kTextTableHeaderSize));
    AppendU32(out, uint32_t(table.entries.size()));
    if (!AppendPropertyBlock(out, table.entries)) {
        SetError(error, "a text key or text is longer than 65535 bytes");
        return false;
    }
    out.insert(out.end(), table.trailing.begin(), table.trailing.end());
    return true;
}

} // namespace Tovo
