/*
 * Helpers that let scene tests build archive bytes in memory and watch what the archive loads. Rec
 * builds a record tree in a single expression, and ImageRecord builds the property list of one
 * image-table row. BuildArchive encodes the tree entries, an image table and a directory into one
 * buffer, and the text table into a second buffer. FakeImages hooks an image loader and a message
 * sink into a SceneArchive. Both hooks record every call so that tests can check what was asked
 * for.
 */
#pragma once

#include "graphics/MemoryImage.h"
#include "scene/ArchiveFormat.h"
#include "scene/SceneArchive.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tovo::Test {

// A record tree written compactly in tests.
inline ArchiveRecord Rec(std::string name, uint32_t type, std::vector<Property> properties = {},
                         std::vector<ArchiveRecord> children = {},
                         ObjQuad quad = {0, 0, 10, 0, 10, 10, 0, 10}) {
    ArchiveRecord r;
    r.name.name = std::move(name);
    r.typeCode = type;
    r.properties = std::move(properties);
    r.children = std::move(children);
    // The default quad lists four x,y corners of a 10 by 10 square at the origin: top-left,
    // top-right, bottom-right, bottom-left.
    r.quad = quad;
    return r;
}

// The archive and the text table stay apart because OpenFromMemory takes them as two arguments.
struct ArchiveBytes {
    std::vector<uint8_t> archive;
    std::vector<uint8_t> texts;
};

// Header, entries in order, image table, directory; text table separately.
inline ArchiveBytes BuildArchive(const std::vector<ArchiveRecord>& entries,
                                 const std::vector<std::vector<Property>>& images,
                                 const std::vector<Property>& texts) {
    ArchiveBytes out;
    std::vector<uint8_t>& a = out.archive;
    // The header's offsets and counts are known only after the body is written, so its space is
    // zero-filled now and overwritten at the end.
    a.resize(kArchiveHeaderSize);
    std::vector<DirectoryEntry> directory;
    for (const ArchiveRecord& entry : entries) {
        DirectoryEntry d;
        d.name = entry.name;
        // Offsets count from the archive start, header included, so the first entry starts at
        // kArchiveHeaderSize; size is what AppendRecordTree added.
        d.offset = uint32_t(a.size());
        AppendRecordTree(a, entry);
        d.size = uint32_t(a.size() - d.offset);
        directory.push_back(d);
    }
    ArchiveHeader header;
    header.imageTableOffset = uint32_t(a.size());
    ImageTableBlock block;
    block.records = images;
    AppendImageTableBlock(a, block);
    header.imageTableSize = uint32_t(a.size() - header.imageTableOffset);
    header.directoryOffset = uint32_t(a.size());
    header.directoryCount = uint32_t(directory.size());
    // Each directory row is name field, offset, size in this order, right after the image table,
    // matching the header's directoryOffset.
    for (const DirectoryEntry& d : directory) {
        AppendNameField(a, d.name);
        AppendU32(a, d.offset);
        AppendU32(a, d.size);
    }
    std::vector<uint8_t> h;
    AppendArchiveHeader(h, header);
    // The encoded header replaces the placeholder bytes, so h must be exactly kArchiveHeaderSize
    // long or entry bytes would be overwritten.
    std::copy(h.begin(), h.end(), a.begin());
    TextTableFile table;
    table.entries = texts;
    AppendTextTable(out.texts, table);
    return out;
}

inline std::vector<Property> ImageRecord(std::string key, std::string path, std::string preload,
                                         int columns = 1, int rows = 1) {
    // Every property value is a string, so columns and rows become decimal text.
    return {{"key", std::move(key)},
            {"path", std::move(path)},
            {"preload", std::move(preload)},
            {"column", std::to_string(columns)},
            {"row", std::to_string(rows)}};
}

// Image loader for tests: makes a w x h image for every name it is asked for
// (sizes by name, 8 x 8 otherwise) and records the names; names listed in
// `missing` fail.
struct FakeImages {
    std::vector<std::string> requested;
    std::map<std::string, std::pair<int, int>> sizes;
    std::vector<std::string> missing;
    std::vector<std::pair<std::string, std::string>> messages;

    void Install(SceneArchive& archive) {
        // The lambdas capture this, so the FakeImages must outlive the archive's use of both
        // hooks; the tests clear them with nullptr after closing.
        archive.SetImageLoader([this](const std::string& name) -> std::unique_ptr<Image> {
            requested.push_back(name);
            // A name in missing wins over sizes and yields nullptr, yet it is still recorded in
            // requested first.
            for (const auto& m : missing) {
                if (m == name) {
                    return nullptr;
                }
            }
            auto it = sizes.find(name);
            const int w = it == sizes.end() ? 8 : it->second.first;
            const int h = it == sizes.end() ? 8 : it->second.second;
            auto image = std::make_unique<MemoryImage>(w, h);
            // Every pixel gets all bits set, and MarkPixelsChanged then reports the written
            // contents.
            uint32_t* p = image->Pixels();
            for (int i = 0; i < w * h; ++i) {
                p[i] = 0xFFFFFFFFu;
            }
            image->MarkPixelsChanged();
            return image;
        });
        archive.SetMessageSink([this](const std::string& text, const std::string& caption) {
            messages.emplace_back(text, caption);
        });
    }
};

} // namespace Tovo::Test
