#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Tovo {

// The ".eff" particle effect format: a 16-byte header and n emitter
// definitions of 400 bytes each, little-endian. Every byte is kept, including
// the ones the game does not interpret, so that a file written back is
// identical to the one read.

// Scale, angle (radians) and colour (0..255 per channel) of a particle at one
// moment of its life.
struct Keyframe {
    float scale = 1.0f;
    float angle = 0.0f;
    float red = 255.0f;
    float green = 255.0f;
    float blue = 255.0f;
    float alpha = 255.0f;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// Kinds of spawn and velocity shapes.
enum ShapeKind : int32_t {
    ShapePoint = 0,
    ShapeSegment = 1,
    ShapeBox = 2,
    ShapeParallelogram = 3,
    ShapeRing = 4,
    ShapeLoaded = 5,
};

// A shape as stored: its kind and the ten values s1..s10 (index 0..9).
struct ShapeData {
    int32_t kind = ShapePoint;
    std::array<float, 10> values{};

    friend bool operator==(const ShapeData&, const ShapeData&) = default;
};

// Particle flag bits of an emitter definition.
enum ParticleFlag : uint32_t {
    ParticleInUse = 1u << 0,
    ParticleRotate = 1u << 1,
    ParticleScale = 1u << 2,
    ParticleAdditive = 1u << 3,
    ParticleTint = 1u << 4,
    ParticleVelocityInward = 1u << 6,
    ParticleVelocityOutward = 1u << 7,
};

// One emitter definition, field by field in file order.
struct EmitterDefinition {
    static constexpr size_t kSize = 400;
    static constexpr size_t kTextureBytes = 128;

    std::array<uint8_t, 36> reserved0{}; // bytes 0..35, not interpreted
    uint32_t flags = 0;
    float particleLife = 5.0f;
    float velocityFactor = 1.0f;
    float accelerationX = 0.0f;
    float accelerationY = 0.0f;
    float middlePosition = 0.0f; // fraction of the particle's life
    int32_t repeats = 0;
    Keyframe start;
    Keyframe middle;
    Keyframe end;
    float emitterLife = 0.0f;
    float startDelay = 0.0f;
    std::array<uint8_t, 4> reserved144{};
    std::array<float, 3> particleExtra{}; // copied into particles, not used
    std::array<uint8_t, 12> reserved160{};
    int32_t emissionRate = 0; // particles per second
    ShapeData spawnShape;
    ShapeData velocityShape;
    std::array<uint8_t, 8> reserved264{};
    std::array<char, kTextureBytes> texturePath{}; // NUL-terminated unless full

    // The texture path up to its first NUL (all 128 bytes when there is none).
    std::string_view TexturePath() const;
    // Stores a path of at most 128 bytes, NUL-padded; false when too long.
    bool SetTexturePath(std::string_view path);

    friend bool operator==(const EmitterDefinition&, const EmitterDefinition&) = default;
};

// A whole effect file.
struct EffectFile {
    static constexpr size_t kHeaderSize = 16;
    // Definitions a file may hold; far above any real effect, it bounds the
    // memory a hostile count can ask for.
    static constexpr int32_t kMaxDefinitions = 4096;

    uint32_t header0 = 0; // bytes 0..3, not interpreted
    uint32_t header1 = 0; // bytes 4..7, not interpreted
    std::vector<EmitterDefinition> definitions;
    std::vector<uint8_t> trailing; // bytes after the last definition, kept as read
};

// Reads an effect file from memory. Fails with a message when the header size
// is not 16, the count is negative or too large, or the file is shorter than
// the definitions it announces; never reads past `bytes`.
bool ParseEffectFile(std::span<const uint8_t> bytes, EffectFile& out, std::string& error);

// The exact bytes of an effect file.
std::vector<uint8_t> SerializeEffectFile(const EffectFile& file);

// One 400-byte definition from/to its bytes.
EmitterDefinition ParseEmitterDefinition(const uint8_t* bytes);
void SerializeEmitterDefinition(const EmitterDefinition& definition, uint8_t* bytes);

// The image key of a texture path: the text after the last backslash or
// slash, without its last four characters (the extension with its dot), at
// most 127 characters. A name of four characters or fewer has no such
// extension and is used whole.
std::string TextureKeyFromPath(std::string_view path);

} // namespace Tovo
