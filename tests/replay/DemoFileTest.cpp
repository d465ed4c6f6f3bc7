// The demo file format: what is written reads back the same, and every kind
// of damage or foreign file is refused with a sentence that says what is
// wrong.
#include "replay/DemoFile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Tovo {
namespace {

// Every field is filled, with extremes such as INT64_MIN and an all-ones 64-bit value, so a lossy
// round trip shows. The first two inputs share update 3, so equal updates count as in order.
DemoData SampleDemo() {
    DemoData demo;
    demo.programVersion = "1.2.3";
    demo.productName = "Tovo";
    demo.width = 800;
    demo.height = 600;
    demo.randomSeed = 0xDEADBEEF;
    demo.loadingFinishedUpdate = 57;
    demo.checkpointInterval = 100;
    demo.files.push_back({DemoFileKind::Profile, {1, 2, 3, 0, 255}});
    demo.files.push_back({DemoFileKind::Settings, {}});
    demo.inputs.push_back({3, 1, 0x0200, 0, 0x00C80190, true});
    demo.inputs.push_back({3, 1, 0x0201, 1, -1, true});
    demo.inputs.push_back({250, 1, 0x0100, 0xFFFFFFFFFFFFFFFFull, INT64_MIN, false});
    demo.checkpoints.push_back({100, 0x12345678, 42});
    demo.checkpoints.push_back({200, 0x9ABCDEF0, 43});
    demo.finished = true;
    demo.finalUpdate = 300;
    demo.finalScreenHash = 7;
    demo.finalFilesHash = 8;
    return demo;
}

// Little-endian, the same byte order ChunkAt reads sizes in.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Recomputes the trailing checksum so that only the damage made by a test
// case is seen, not a checksum mismatch.
void Reseal(std::vector<uint8_t>& bytes) {
    // The last 12 bytes are the trailer; its last four hold the hash of everything before the
    // trailer.
    const size_t trailer = bytes.size() - 12;
    PutU32(bytes, trailer + 8, DemoHash(std::span<const uint8_t>(bytes).first(trailer)));
}

// Offset of the first chunk with this tag.
size_t ChunkAt(const std::vector<uint8_t>& bytes, const char tag[4]) {
    // Chunks start after a 12-byte header. Each is a 4-byte tag and a 4-byte little-endian size,
    // followed by that many bytes.
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        if (std::memcmp(bytes.data() + pos, tag, 4) == 0)
            return pos;
        const uint32_t size = bytes[pos + 4] | (bytes[pos + 5] << 8) | (bytes[pos + 6] << 16) |
                              (static_cast<uint32_t>(bytes[pos + 7]) << 24);
        pos += 8 + size;
    }
    ADD_FAILURE() << "no chunk " << std::string(tag, 4);
    return 0;
}

TEST(DemoFile, WhatIsWrittenReadsBackTheSame) {
    for (const bool finished : {true, false}) {
        DemoData demo = SampleDemo();
        if (!finished) {
            demo.finished = false;
            // An unfinished demo keeps zeros in its final fields, and those must survive the round
            // trip too.
            demo.finalUpdate = demo.finalScreenHash = demo.finalFilesHash = 0;
        }
        DemoData back;
        std::string error;
        ASSERT_TRUE(ReadDemo(WriteDemo(demo), &back, &error)) << error;
        EXPECT_EQ(back, demo);
    }
}

TEST(DemoFile, ChunksOfALaterVersionAreSkipped) {
    std::vector<uint8_t> bytes = WriteDemo(SampleDemo());
    const uint8_t extra[] = {'N', 'E', 'W', '!', 3, 0, 0, 0, 9, 9, 9};
    // The unknown NEW! chunk, with 3 data bytes, goes just before the 12-byte trailer, so it sits
    // among the real chunks.
    bytes.insert(bytes.end() - 12, std::begin(extra), std::end(extra));
    Reseal(bytes);
    DemoData back;
    std::string error;
    ASSERT_TRUE(ReadDemo(bytes, &back, &error)) << error;
    // The reader skips the chunk and returns the sample unchanged.
    EXPECT_EQ(back, SampleDemo());
}

struct DamageCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
    const char* expected; // part of the message
};

const DamageCase kDamageCases[] = {
    {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, "not a demo file"},
    {"a PNG image",
     [](std::vector<uint8_t>& b) {
         // The signature is 12 bytes, as long as the demo header, so it is refused for its
         // content, not for being short as the 8-byte case is.
         const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
         b.assign(std::begin(png), std::end(png));
     },
     "not a demo file"},
    {"a text file",
     [](std::vector<uint8_t>& b) {
         const char* text = "[HKEY_CURRENT_USER\\SOFTWARE\\Tovo]\n";
         b.assign(text, text + std::strlen(text));
     },
     "not a demo file"},
    {"only the magic", [](std::vector<uint8_t>& b) { b.resize(8); }, "cut short"},
    {"a newer format",
     [](std::vector<uint8_t>& b) {
         // Byte 8 holds the format version; resealing leaves the version as the only fault.
         b[8] = 2;
         Reseal(b);
     },
     "format version 2"},
    {"cut in the middle", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); },
     "end is missing"},
    {"last byte missing", [](std::vector<uint8_t>& b) { b.pop_back(); }, "end is missing"},
    {"one bit flipped in an input record",
     [](std::vector<uint8_t>& b) { b[ChunkAt(b, "INPT") + 20] ^= 0x10; }, "checksum"},
    {"a chunk longer than the file",
     [](std::vector<uint8_t>& b) {
         // The checksum is resealed, so only the oversized length can make the reader fail.
         PutU32(b, ChunkAt(b, "CHCK") + 4, 0x7FFFFFFF);
         Reseal(b);
     },
     "runs past the end"},
    {"input count larger than its chunk",
     [](std::vector<uint8_t>& b) {
         // The count follows the chunk header at +8; a million records cannot fit in the chunk.
         PutU32(b, ChunkAt(b, "INPT") + 8, 1000000);
         Reseal(b);
     },
     "do not fill their chunk"},
    {"input records out of order",
     [](std::vector<uint8_t>& b) {
         // The first record's update (3) becomes later than the second's.
         PutU32(b, ChunkAt(b, "INPT") + 12, 9);
         Reseal(b);
     },
     "out of order"},
    {"a stored file of unknown kind",
     [](std::vector<uint8_t>& b) {
         // The first data byte of a FILE chunk is its kind, and 77 matches no DemoFileKind.
         b[ChunkAt(b, "FILE") + 8] = 77;
         Reseal(b);
     },
     "unknown kind 77"},
    {"no INFO chunk",
     [](std::vector<uint8_t>& b) {
         const size_t at = ChunkAt(b, "INFO");
         // A renamed tag is an unknown chunk, which is skipped, so the reader finds no INFO at
         // all.
         std::memcpy(b.data() + at, "JUNK", 4);
         Reseal(b);
     },
     "no INFO chunk"},
    {"input after the end",
     [](std::vector<uint8_t>& b) {
         // 10 at END +8 lies before the input at update 250.
         PutU32(b, ChunkAt(b, "END ") + 8, 10);
         Reseal(b);
     },
     "after its end"},
};

TEST(DemoFile, DamagedAndForeignFilesAreRefusedWithAReason) {
    // Each case starts from a fresh, valid file, so no damage carries into the next case.
    for (const DamageCase& c : kDamageCases) {
        std::vector<uint8_t> bytes = WriteDemo(SampleDemo());
        c.damage(bytes);
        DemoData back;
        std::string error;
        EXPECT_FALSE(ReadDemo(bytes, &back, &error)) << c.name;
        // Only part of the message is compared, so the wording around it may change.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
    }
}

} // namespace
} // namespace Tovo
