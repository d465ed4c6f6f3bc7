/*
 * Handles paths and rotation for numbered recordings, restoring a demo's stored files into a
 * playback folder, and hashing the player files afterwards. That hash can then be compared with
 * the final files hash a recording holds.
 */
#include "replay/DemoStorage.h"

#include "platform/FileIO.h"

namespace Tovo {

namespace fs = std::filesystem;

// The number goes between stem and extension; for example, "runs/demo.dmo" with 3 gives
// "runs/demo3.dmo".
fs::path NumberedDemoPath(const fs::path& demoFile, int number) {
    fs::path name = demoFile.stem();
    name += std::to_string(number);
    name += demoFile.extension();
    return demoFile.parent_path() / name;
}

// With keep 3: demo3 is removed, demo2 becomes demo3, and demo1 becomes demo2. Working from high
// to low means no rename lands on a file not yet moved. Filesystem errors are ignored.
void RotateNumberedDemos(const fs::path& demoFile, int keep) {
    std::error_code ec;
    fs::remove(NumberedDemoPath(demoFile, keep), ec);
    for (int k = keep - 1; k >= 1; --k) {
        const fs::path from = NumberedDemoPath(demoFile, k);
        if (fs::exists(from, ec))
            fs::rename(from, NumberedDemoPath(demoFile, k + 1), ec);
    }
}

bool RestoreStoredFiles(const DemoData& demo, const fs::path& folder, std::string* error) {
    std::error_code ec;
    // Clearing the folder first leaves only the demo's own files in it. Only the error from
    // creating the folder is checked.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) {
        *error = "the folder " + folder.string() + " cannot be made: " + ec.message();
        return false;
    }
    for (const DemoStoredFile& file : demo.files) {
        const std::string name = DemoFileKindName(file.kind);
        // A kind outside the enumeration has no name and is skipped, so the path never comes from
        // data in the demo.
        if (name.empty())
            continue;
        if (!WriteFileAtomically(folder / name, file.bytes)) {
            *error = "the file " + (folder / name).string() + " cannot be written";
            return false;
        }
    }
    return true;
}

uint32_t HashPlayerFiles(const fs::path& folder) {
    uint32_t hash = 0;
    // The settings store is left out; the kinds are hashed in a fixed order so the result is
    // stable.
    for (DemoFileKind kind : {DemoFileKind::Profile, DemoFileKind::BestTimes,
                              DemoFileKind::HighScores, DemoFileKind::GameLog}) {
        const std::string name = DemoFileKindName(kind);
        std::vector<uint8_t> bytes;
        const bool present =
            ReadWholeFile(folder / name, kDemoMaxFileSize, bytes) == ReadFileResult::Ok;
        // Hashing the kind and a presence flag before the contents makes a missing file and an
        // empty file hash differently.
        const uint8_t tag[2] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(present)};
        hash = DemoHash(tag, hash);
        hash = DemoHash(bytes, hash);
    }
    return hash;
}

} // namespace Tovo
