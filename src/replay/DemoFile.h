#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Tovo {

// The demo file (".dmo"): a recorded run of the program that plays back
// exactly. It holds what the run read from outside (the settings and the
// player files as they were at the start, the random seed, the update at
// which loading finished), every input record the main window dispatched
// with the update number at which it was dispatched, periodic checkpoints and
// the final state (hashes of the screen image and of the player files).
//
// Layout (all numbers little-endian; docs/design.md describes it too):
//
//   header   "TOVODEMO" (8 bytes), u16 format version (kDemoFormatVersion),
//            u16 0 (reserved)
//   chunks   u8[4] tag, u32 payload size, payload; in any order, tags not
//            known to this version are skipped
//     "INFO" (exactly one) str program version, str product name,
//            i32 screen width, i32 screen height, u32 random seed,
//            u32 update at which loading finished (0: not during the run),
//            u32 checkpoint interval in updates (0: none)
//     "FILE" (one per stored file) u8 file kind (DemoFileKind), u32 size,
//            bytes
//     "INPT" (at most one) u32 count, then per record: u32 update,
//            u32 window, u32 message, u64 wParam, i64 lParam, u8 flags
//            (bit 0: lParam holds logical-screen coordinates)
//     "CHCK" (at most one) u32 count, then per checkpoint: u32 update,
//            u32 screen hash, u32 random state
//     "END " (at most one; missing when the recorded run did not end)
//            u32 final update count, u32 screen hash, u32 player files hash
//   trailer  "CRC " tag, u32 size 4, u32 CRC-32 of every byte before this
//            chunk; always the last 12 bytes of the file
//
//   str = u16 length, bytes (no terminator). Hashes are CRC-32 (zlib).
// Input updates and checkpoint updates never decrease.

inline constexpr char kDemoMagic[8] = {'T', 'O', 'V', 'O', 'D', 'E', 'M', 'O'};
inline constexpr uint16_t kDemoFormatVersion = 1;
// Larger files are refused before they are read.
inline constexpr size_t kDemoMaxFileSize = 256u * 1024u * 1024u;

// What a stored file is; the kind, never a name from the file, decides where
// it is restored.
enum class DemoFileKind : uint8_t {
    Settings = 1,   // the settings store ("settings.reg")
    Profile = 2,    // "profile.dat"
    BestTimes = 3,  // "data.dat"
    HighScores = 4, // "highscore.dat"
    GameLog = 5,    // "game.log"
};
inline constexpr int kDemoFileKindCount = 5;
// The file name of a kind; empty for a value outside the enumeration.
std::string DemoFileKindName(DemoFileKind kind);

struct DemoInput {
    uint32_t update = 0;
    uint32_t window = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    bool logical = false;
    bool operator==(const DemoInput&) const = default;
};

struct DemoCheckpoint {
    uint32_t update = 0;
    uint32_t screenHash = 0;
    uint32_t randomState = 0;
    bool operator==(const DemoCheckpoint&) const = default;
};

struct DemoStoredFile {
    DemoFileKind kind = DemoFileKind::Settings;
    std::vector<uint8_t> bytes;
    bool operator==(const DemoStoredFile&) const = default;
};

struct DemoData {
    std::string programVersion;
    std::string productName;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t randomSeed = 0;
    uint32_t loadingFinishedUpdate = 0;
    uint32_t checkpointInterval = 0;
    std::vector<DemoStoredFile> files;
    std::vector<DemoInput> inputs;
    std::vector<DemoCheckpoint> checkpoints;
    bool finished = false;
    uint32_t finalUpdate = 0;
    uint32_t finalScreenHash = 0;
    uint32_t finalFilesHash = 0;
    bool operator==(const DemoData&) const = default;
};

// Serialises a demo in the current format.
std::vector<uint8_t> WriteDemo(const DemoData& demo);

// Reads a demo; on failure returns false with a sentence for the user in
// `error` (not a demo file, made by a newer format, damaged and where).
bool ReadDemo(std::span<const uint8_t> bytes, DemoData* demo, std::string* error);

// CRC-32 of a byte range, continuing from `crc` (0 to start).
uint32_t DemoHash(std::span<const uint8_t> bytes, uint32_t crc = 0);

} // namespace Tovo
