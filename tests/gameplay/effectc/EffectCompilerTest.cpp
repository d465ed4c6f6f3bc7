// The effect compiler: every demo effect round-trips byte for byte, sources
// with mistakes are refused naming the file and field, and the previewer
// draws a demo effect where it was spawned.
#include "EffectPreview.h"
#include "EffectSources.h"
#include "graphics/MemoryImage.h"
#include "resources/ImageLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace Tovo::EffectCompiler {
namespace {

namespace fs = std::filesystem;

fs::path EffectsFolder() {
    return fs::path(TOVO_TEST_SOURCE_DIR) / "content" / "effects";
}

Json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    return Json::parse(in);
}

TEST(EffectCompilerTest, EveryDemoEffectRoundTrips) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(EffectsFolder())) {
        if (entry.path().extension() != ".json" || entry.path().filename() == "textures.json") {
            continue;
        }
        ++count;
        const std::string name = entry.path().filename().string();
        const EffectFile compiled = Compile(ReadJson(entry.path()), name);
        const std::vector<uint8_t> bytes = SerializeEffectFile(compiled);
        EffectFile read;
        std::string error;
        ASSERT_TRUE(ParseEffectFile(bytes, read, error)) << name << ": " << error;
        const Json again = Decompile(read);
        EXPECT_EQ(SerializeEffectFile(Compile(Json::parse(again.dump()), name)), bytes) << name;
        for (const EmitterDefinition& d : read.definitions) {
            EXPECT_TRUE(d.flags & ParticleInUse) << name;
            EXPECT_FALSE(d.TexturePath().empty()) << name;
        }
    }
    EXPECT_EQ(count, 19);
}

TEST(EffectCompilerTest, OddBytesRoundTrip) {
    // Everything a file written by another program may hold: bytes the game
    // does not read, unused shape values, unknown kinds and flag bits, a NaN,
    // a negative zero, a texture field with bytes after its end, trailing data.
    EffectFile file;
    file.header0 = 0xDEADBEEF;
    file.header1 = 3;
    EmitterDefinition d;
    d.reserved0[0] = 1;
    d.reserved144[3] = 2;
    d.reserved160[11] = 3;
    d.reserved264[7] = 4;
    d.flags = 0x80000301;
    d.particleLife = std::numeric_limits<float>::quiet_NaN();
    d.velocityFactor = -0.0f;
    d.middlePosition = 1e-30f;
    d.spawnShape.kind = ShapeSegment;
    d.spawnShape.values = {1, 2, 3, 4, 5, 0, 0, 0, 0, -0.0f};
    d.velocityShape.kind = 99;
    d.velocityShape.values = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f};
    std::memcpy(d.texturePath.data(), "a.png\0junk", 10);
    EmitterDefinition cyrillic;
    cyrillic.SetTexturePath("\xe8\xea\xee\xed\xea\xe0.png"); // "иконка.png"
    file.definitions = {d, cyrillic};
    file.trailing = {9, 8, 7};
    const auto bytes = SerializeEffectFile(file);
    const Json source = Decompile(file);
    EXPECT_EQ(source["emitters"][1]["texture"], "иконка.png");
    EXPECT_EQ(SerializeEffectFile(Compile(Json::parse(source.dump()), "odd.json")), bytes);
}

// Decompiling writes the shortest decimal that reads back as the same float;
// the largest floats' decimals lie a little beyond them and must still read.
TEST(EffectCompilerTest, EveryFiniteFloatRoundTripsExactly) {
    using Limits = std::numeric_limits<float>;
    const float values[] = {
        Limits::max(),
        -Limits::max(),
        Limits::min(),
        Limits::denorm_min(),
        -Limits::denorm_min(),
        std::nextafter(Limits::max(), 0.0f),
        0.1f,
        -16777217.0f,
    };
    for (const float v : values) {
        EffectFile file;
        EmitterDefinition d;
        d.particleLife = v;
        d.velocityShape.values[9] = v;
        file.definitions = {d};
        const auto bytes = SerializeEffectFile(file);
        try {
            EXPECT_EQ(SerializeEffectFile(Compile(Json::parse(Decompile(file).dump()), "f.json")),
                      bytes)
                << v;
        } catch (const SourceError& e) {
            ADD_FAILURE() << v << ": " << e.what();
        }
    }
}

TEST(EffectCompilerTest, MistakesNameTheFileAndField) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"emitters": [{"particle": {"life": "long"}}]})", "emitters[0].particle.life"},
        {R"({"emitters": [{"partcle": {}}]})", "emitters[0].partcle"},
        {R"({"emitters": [{}, {"flags": ["glow"]}]})", "emitters[1].flags[0]"},
        {R"({"emitters": [{"spawn": {"kind": "ring", "radii": [1]}}]})", "emitters[0].spawn.radii"},
        {R"({"emitters": [{"spawn": {"kind": "point", "to": [1, 2]}}]})", "emitters[0].spawn.to"},
        {R"({"emitters": [{"spawn": {"kind": "star"}}]})", "emitters[0].spawn.kind"},
        {R"({"emitters": [{"emitter": {"rate": 1e12}}]})", "emitters[0].emitter.rate"},
        {R"({"emitters": [{"particle": {"life": 1e300}}]})", "emitters[0].particle.life"},
        // Halfway from the largest float to the next power of two: infinity.
        {R"({"emitters": [{"particle": {"life": 3.4028235677973366e38}}]})",
         "emitters[0].particle.life"},
        {R"({"emitters": [{"texture": "a\u263a.png"}]})", "emitters[0].texture"},
        {R"({"emitters": [{"opaque": {"144": "zz000000"}}]})", "emitters[0].opaque.144"},
        {R"({"emitters": {}})", "emitters"},
        {R"({"header": [-1, 0], "emitters": []})", "header"},
    };
    for (const auto& [text, field] : cases) {
        try {
            Compile(Json::parse(text), "bad.json");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const SourceError& e) {
            EXPECT_EQ(e.file, "bad.json");
            EXPECT_EQ(e.field, field) << text;
            EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos);
        }
    }
    // Fields left out take a blank definition's values.
    const EffectFile blank = Compile(Json::parse(R"({"emitters": [{}]})"), "blank.json");
    EXPECT_EQ(blank.definitions.at(0), EmitterDefinition{});
}

TEST(EffectPreviewTest, DrawsADemoEffectAroundItsSpawnPoint) {
    // A texture folder with the one texture "platefly" needs besides two
    // stand-ins, all plain white squares.
    const fs::path textures = fs::temp_directory_path() / "tovo_effect_preview_test";
    fs::create_directories(textures);
    std::vector<uint32_t> white(64, 0xFFFFFFFFu);
    for (const char* key : {"fx_glow", "fx_star", "fx_dot"}) {
        ASSERT_TRUE(
            WritePng((textures / (std::string(key) + ".png")).string(), white.data(), 8, 8, 8));
    }
    EffectPreview::Options options;
    options.effect = EffectsFolder() / "platefly.json";
    options.textures = textures;
    options.width = 200;
    options.height = 200;
    options.x = 60;
    options.y = 140;
    options.backgroundColor = 0xFF000000;
    options.moments = {15, 500};
    std::vector<std::unique_ptr<MemoryImage>> frames;
    std::string error;
    ASSERT_TRUE(EffectPreview::Render(options, frames, error)) << error;
    ASSERT_EQ(frames.size(), 2u);
    // Early on the burst is lit around (60, 140) and nowhere far from it;
    // long after, everything has faded out.
    double sumX = 0, sumY = 0;
    int lit = 0;
    const uint32_t* p = frames[0]->Pixels();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (p[y * 200 + x] & 0xFFFFFF) {
                sumX += x;
                sumY += y;
                ++lit;
            }
        }
    }
    ASSERT_GT(lit, 50);
    EXPECT_NEAR(sumX / lit, 60.0, 6.0);
    EXPECT_NEAR(sumY / lit, 140.0, 6.0);
    const uint32_t* late = frames[1]->Pixels();
    EXPECT_EQ(std::count_if(late, late + 200 * 200, [](uint32_t c) { return c & 0xFFFFFF; }), 0);

    options.textures = textures / "nowhere";
    frames.clear();
    EXPECT_FALSE(EffectPreview::Render(options, frames, error));
    EXPECT_NE(error.find("fx_"), std::string::npos) << error;
    fs::remove_all(textures);
}

} // namespace
} // namespace Tovo::EffectCompiler
