/*
 * Serializes entries into the layout PakInterface maps: little-endian magic and version, then one
 * directory record per entry, a 0x80 end byte, and then the data of every entry back to back in
 * the same order. Every byte, header included, is XORed with the scramble key at the end.
 * WritePack builds the whole image in memory first, so no file is created when an entry is
 * invalid.
 */
#include "resources/PakWriter.h"

#include "resources/PakInterface.h"

#include <cstdio>
#include <memory>

namespace Tovo {

namespace {

// Writes the lowest byte first, so 0x01020304 is appended as 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

bool SetError(std::string* error, const std::string& message) {
    if (error)
        *error = message;
    return false;
}

} // namespace

bool BuildPack(const std::vector<PakWriteEntry>& entries, std::vector<uint8_t>& out,
               std::string* error) {
    out.clear();
    Put32(out, kPakMagic);
    Put32(out, kPakVersion);
    for (const PakWriteEntry& entry : entries) {
        // The limit of 255 exists because the name length is stored in one byte.
        if (entry.name.empty() || entry.name.size() > 255)
            return SetError(error, "Invalid entry name length: '" + entry.name + "'");
        if (entry.data.size() > 0xFFFFFFFFull)
            return SetError(error, "Entry too large: '" + entry.name + "'");
        // Record: a zero byte, the name length, the name, a 32-bit size and a 64-bit time. No
        // offsets are stored, so positions follow from the record order and sizes.
        out.push_back(0);
        out.push_back(uint8_t(entry.name.size()));
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        Put32(out, uint32_t(entry.data.size()));
        Put64(out, entry.fileTime);
    }
    out.push_back(0x80);
    for (const PakWriteEntry& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    // Scrambling runs last so that it also covers the magic and directory.
    for (uint8_t& b : out)
        b ^= kPakScrambleKey;
    return true;
}

bool WritePack(const std::string& path, const std::vector<PakWriteEntry>& entries,
               std::string* error) {
    std::vector<uint8_t> bytes;
    if (!BuildPack(entries, bytes, error))
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    if (!file)
        return SetError(error, "Cannot create " + path);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return SetError(error, "Cannot write " + path);
    // The stream is released before fclose so that a failed final flush is reported, not lost in
    // the deleter.
    if (std::fclose(file.release()) != 0)
        return SetError(error, "Cannot write " + path);
    return true;
}

} // namespace Tovo
