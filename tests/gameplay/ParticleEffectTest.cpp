// Effect files: reading stored bytes, refusing damaged files, texture keys
// and loading the game's effects from a data folder.
#include "gameplay/ParticleEffect.h"
#include "gameplay/EffectFile.h"
#include "graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Tovo {
namespace {

// Writes v as four little-endian bytes over b[at..at+3], low byte first, so 0x1D becomes 1D 00 00
// 00; std::copy never grows the vector, so at + 4 must not exceed b.size().
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::copy(bytes, bytes + 4, b.begin() + std::ptrdiff_t(at));
}

// Takes the float's bit pattern through memcpy rather than a pointer cast, then stores those bits
// little-endian through PutU32.
void PutF32(std::vector<uint8_t>& b, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(b, at, bits);
}

// An effect file laid out byte by byte as the format describes, independent
// of our writer.
std::vector<uint8_t> HandMadeEffect() {
    // A 16-byte header followed by one 400-byte definition, zero-filled, so every field not set
    // below reads back as zero.
    std::vector<uint8_t> b(16 + 400);
    PutU32(b, 0, 0xCAFE);
    PutU32(b, 4, 7);
    // The header size of 16 and the definition count of 1 at offset 12 are the two values the
    // damaged-file test rewrites.
    PutU32(b, 8, 16);
    PutU32(b, 12, 1);
    // The definition starts right after the header, at the offset the header size gives.
    const size_t d = 16;
    b[d + 3] = 0x42;                // not interpreted
    PutU32(b, d + 36, 0x1D);        // in use, scale, additive, tint
    PutF32(b, d + 40, 1.5f);        // particle life
    PutF32(b, d + 44, 0.9f);        // velocity factor
    PutF32(b, d + 52, 0.05f);       // acceleration y
    PutF32(b, d + 56, 0.25f);       // middle keyframe
    PutU32(b, d + 60, 2);           // repeats
    PutF32(b, d + 88, 2.0f);        // middle keyframe scale
    PutF32(b, d + 112 + 20, 0.0f);  // end alpha
    PutF32(b, d + 136, 0.75f);      // emitter life
    PutF32(b, d + 140, 0.1f);       // start delay
    PutF32(b, d + 152, 9.0f);       // copied into particles
    PutU32(b, d + 172, 150);        // rate
    PutU32(b, d + 176, 4);          // spawn shape: ring
    // The shape kind is at 176 and its values follow 4 bytes later, so values[8] lies at 176 + 4 +
    // 8 × 4 = 212, which is 176 + 36, and values[9] at 176 + 40.
    PutF32(b, d + 176 + 36, 12.0f); // ra
    PutF32(b, d + 176 + 40, 6.0f);  // rb
    PutU32(b, d + 220, 2);          // velocity shape: box
    // Likewise values[0] of the velocity shape is at 224 and values[3] at 224 + 12 = 236, the -1
    // checked as velocityShape.values[3].
    PutF32(b, d + 220 + 4, 1.0f);
    PutF32(b, d + 220 + 16, -1.0f);
    // The path is exactly 20 characters, so its terminator is not copied; the zero bytes already
    // in the buffer end it.
    std::memcpy(&b[d + 272], "data\\effect\\star.tga", 20);
    return b;
}

TEST(EffectFileTest, ReadsEveryStoredField) {
    const auto bytes = HandMadeEffect();
    EffectFile file;
    std::string error;
    ASSERT_TRUE(ParseEffectFile(bytes, file, error)) << error;
    ASSERT_EQ(file.definitions.size(), 1u);
    const EmitterDefinition& d = file.definitions[0];
    EXPECT_EQ(file.header0, 0xCAFEu);
    EXPECT_EQ(file.header1, 7u);
    EXPECT_EQ(d.reserved0[3], 0x42);
    EXPECT_EQ(d.flags, 0x1Du);
    EXPECT_FLOAT_EQ(d.particleLife, 1.5f);
    EXPECT_FLOAT_EQ(d.velocityFactor, 0.9f);
    EXPECT_FLOAT_EQ(d.accelerationY, 0.05f);
    EXPECT_FLOAT_EQ(d.middlePosition, 0.25f);
    EXPECT_EQ(d.repeats, 2);
    EXPECT_FLOAT_EQ(d.middle.scale, 2.0f);
    // The start keyframe was never written, so its scale reads as 0 rather than as the 5.0-style
    // defaults a blank definition gets.
    EXPECT_FLOAT_EQ(d.start.scale, 0.0f) << "zeroed bytes are kept, not defaulted";
    EXPECT_FLOAT_EQ(d.emitterLife, 0.75f);
    EXPECT_FLOAT_EQ(d.startDelay, 0.1f);
    EXPECT_FLOAT_EQ(d.particleExtra[1], 9.0f);
    EXPECT_EQ(d.emissionRate, 150);
    EXPECT_EQ(d.spawnShape.kind, ShapeRing);
    EXPECT_FLOAT_EQ(d.spawnShape.values[8], 12.0f);
    EXPECT_EQ(d.velocityShape.kind, ShapeBox);
    EXPECT_FLOAT_EQ(d.velocityShape.values[3], -1.0f);
    EXPECT_EQ(d.TexturePath(), "data\\effect\\star.tga");
    // The round trip must give the input back byte for byte, including the 0x42 the parser only
    // stores.
    EXPECT_EQ(SerializeEffectFile(file), bytes);

    // A blank definition has the defaults of a new emitter.
    const EmitterDefinition blank;
    EXPECT_FLOAT_EQ(blank.particleLife, 5.0f);
    EXPECT_FLOAT_EQ(blank.velocityFactor, 1.0f);
    EXPECT_EQ(blank.end, Keyframe{});
}

TEST(EffectFileTest, RefusesDamagedFilesWithoutReadingPastTheEnd) {
    auto base = HandMadeEffect();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"short header", std::vector<uint8_t>(base.begin(), base.begin() + 15)});
    auto headerSize = base;
    // A header size of 12 is less than the 16 bytes the header itself takes.
    PutU32(headerSize, 8, 12);
    cases.push_back({"header size 12", headerSize});
    auto negative = base;
    // Read as a signed count, 0xFFFFFFFF is -1.
    PutU32(negative, 12, 0xFFFFFFFFu);
    cases.push_back({"count -1", negative});
    auto huge = base;
    // 0x7FFFFFFF definitions of 400 bytes would need about 859 billion bytes, far more than the
    // 416 present.
    PutU32(huge, 12, 0x7FFFFFFFu);
    cases.push_back({"huge count", huge});
    auto twoClaimed = base;
    // Two definitions need 16 + 800 bytes, but only 416 are there.
    PutU32(twoClaimed, 12, 2);
    cases.push_back({"count beyond the file", twoClaimed});
    // One byte short of the only definition.
    cases.push_back({"truncated definition", std::vector<uint8_t>(base.begin(), base.end() - 1)});
    for (const Case& c : cases) {
        EffectFile file;
        std::string error;
        // Copy into an exactly sized buffer so that a read past its end is
        // caught by the sanitizers.
        auto exact = std::make_unique<uint8_t[]>(c.bytes.size() + 1);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        EXPECT_FALSE(ParseEffectFile({exact.get(), c.bytes.size()}, file, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;

        ParticleEffect effect;
        // The same bytes must also fail through ParticleEffect, which prefixes its error with the
        // name given.
        EXPECT_FALSE(effect.LoadFromMemory({exact.get(), c.bytes.size()}, "x.eff")) << c.what;
        EXPECT_TRUE(effect.Empty());
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with "x.eff: ".
        EXPECT_EQ(effect.LastError().rfind("x.eff: ", 0), 0u) << effect.LastError();
    }
    // Zero emitters and bytes after the last one are accepted and kept.
    auto none = std::vector<uint8_t>(base.begin(), base.begin() + 16);
    PutU32(none, 12, 0);
    none.push_back(0xEE);
    EffectFile file;
    std::string error;
    ASSERT_TRUE(ParseEffectFile(none, file, error));
    EXPECT_TRUE(file.definitions.empty());
    EXPECT_EQ(SerializeEffectFile(file), none);
}

TEST(EffectFileTest, TextureKeyFromPath) {
    // In these cases the key is the name after the last slash of either kind without a
    // four-character extension, cut to 127 characters; a folder dot, as in "b.c", does not count.
    const std::pair<std::string, std::string> cases[] = {
        {"data\\effect\\star.png", "star"},
        {"data\\effect\\", ""},
        {"spark.tga", "spark"},
        {"data/effect/smoke.jpg", "smoke"},
        {"a\\b.c\\glow.png", "glow"},
        {"dot", "dot"}, // shorter than an extension: kept whole
        {"ab.x", "ab.x"},
        {"", ""},
        {"data\\" + std::string(200, 'k') + ".png", std::string(127, 'k')},
    };
    for (const auto& [path, key] : cases) {
        EXPECT_EQ(TextureKeyFromPath(path), key) << path;
    }
}

TEST(ParticleEffectTest, LoadsGameEffectsFromTheDataFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "tovo_particle_effect_test";
    // Clears anything a previous run left behind.
    fs::remove_all(folder);
    // Names as a Windows data folder may spell them.
    fs::create_directories(folder / "Data" / "Effect");
    const auto bytes = HandMadeEffect();
    // The upper-case name shows that lookup by "fw1" below does not depend on the spelling on
    // disk.
    for (const char* name : {"son.eff", "FW1.EFF"}) {
        std::ofstream out(folder / "Data" / "Effect" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::ofstream(folder / "Data" / "Effect" / "rotate.eff") << "not an effect";

    MemoryImage star(2, 2);
    std::vector<std::string> asked;
    // The first callback records every key asked for and always answers with the one image; the
    // second is ignored here.
    ParticleEffect::SetTextureSource({[&](std::string_view key) -> Image* {
                                          asked.emplace_back(key);
                                          return &star;
                                      },
                                      [](std::string_view) {}});
    // Three files are present but only the two valid ones count; the damaged one is still
    // registered, empty, with an error naming its file.
    EXPECT_EQ(LoadGameEffects(folder), 2);
    const ParticleEffect* son = GameEffectByName("son");
    ASSERT_NE(son, nullptr);
    ASSERT_EQ(son->Definitions().size(), 1u);
    EXPECT_EQ(son->Definitions()[0].TexturePath(), "star") << "the path is replaced by its key";
    EXPECT_EQ(son->Textures()[0], &star);
    EXPECT_FALSE(GameEffectByName("fw1")->Empty());
    EXPECT_TRUE(GameEffectByName("rotate")->Empty());
    EXPECT_NE(GameEffectByName("rotate")->LastError().find("rotate.eff"), std::string::npos);
    EXPECT_EQ(GameEffectByName("nothing"), nullptr);
    // Each valid file's single definition asks once for "star"; the damaged file asks for nothing.
    EXPECT_EQ(asked, (std::vector<std::string>{"star", "star"}));
    FreeGameEffects();
    // The installed lambda refers to this test's locals, so it must be replaced before they go out
    // of scope.
    ParticleEffect::SetTextureSource({});
    fs::remove_all(folder);
}

} // namespace
} // namespace Tovo
