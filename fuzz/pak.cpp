// Pack reader on arbitrary bytes: the input is scrambled and written as a pack
// file, added, and every entry is read through each stream operation.
#include "resources/PakInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The pack goes to /dev/shm when it exists, else the temp folder, and is named by a hash of the
// working folder, so runs in different folders write different files.
std::string PackPath() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::exists("/dev/shm", ec)
                                    ? std::filesystem::path("/dev/shm")
                                    : std::filesystem::temp_directory_path();
    return (dir /
            ("tovo-fuzz-" +
             std::to_string(std::hash<std::string>()(std::filesystem::current_path(ec).string())) +
             ".pak"))
        .string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = PackPath();
    std::vector<uint8_t> bytes(data, data + size);
    // Each byte is XORed with the pack scramble key, and XOR with the same key again gives back
    // the input.
    for (uint8_t& b : bytes)
        b ^= Tovo::kPakScrambleKey;
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    } else {
        // Without a written pack there is nothing to add, so the run ends.
        return 0;
    }

    Tovo::PakInterface pak;
    pak.AddPack(path);
    std::vector<char> buffer(256);
    for (const auto& [key, entry] : pak.Entries()) {
        Tovo::PakFile* file = pak.OpenFile(entry.name, "rb");
        if (!file)
            continue;
        // Reads 3×50 bytes at a time, which fits in the 256-byte buffer, until nothing more is
        // read.
        while (pak.ReadFile(buffer.data(), 3, 50, file) > 0) {
        }
        pak.SeekFile(file, -7, 2);
        while (pak.ReadLine(buffer.data(), int(buffer.size()), file)) {
        }
        pak.SeekFile(file, 0, 0);
        // Each character read is pushed back and read again, so unread and re-read run at every
        // position until -1.
        for (int c; (c = pak.ReadChar(file)) != -1;)
            pak.UnreadChar(c, file), pak.ReadChar(file);
        pak.AtEnd(file);
        pak.CloseFile(file);
    }
    Tovo::PakFindData found;
    // A pattern without folders, so that the disk part of the search only
    // looks at the current folder.
    std::string pattern(reinterpret_cast<const char*>(data), std::min<size_t>(size, 16));
    for (char& c : pattern)
        if (c == '/' || c == '\\' || c == ':')
            c = '_';
    // The Q prefix and trailing * make a wildcard search, and at most 64 further matches are taken
    // so a large pack cannot make the run long.
    Tovo::PakFindHandle h = pak.FindFirst("Q" + pattern + "*", &found);
    for (int n = 0; h != Tovo::kPakInvalidFind && n < 64 && pak.FindNext(h, &found); ++n) {
    }
    if (h != Tovo::kPakInvalidFind)
        pak.FindClose(h);
    // Name normalisation sees the whole raw input, slashes and colons included.
    Tovo::PakInterface::NormalizeName(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
