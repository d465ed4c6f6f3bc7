/*
 * Reads and writes ".eff" particle effect files so that a file parsed and written back has the
 * same bytes. ParseEffectFile checks the 16-byte header, then ParseEmitterDefinition decodes each
 * 400-byte definition at fixed little-endian offsets and keeps the uninterpreted ranges as raw
 * bytes. SerializeEffectFile and SerializeEmitterDefinition write the same offsets back. Floats
 * pass through as raw bits, so any stored bit pattern survives. TextureKeyFromPath turns a
 * definition's texture path into an image key.
 */
#include "gameplay/EffectFile.h"

#include <algorithm>
#include <cstring>

namespace Tovo {

namespace {

// Little-endian field access over a 400-byte definition. Floats are copied bit
// for bit so that every stored value, NaN payloads included, writes back as
// read.
uint32_t ReadU32(const uint8_t* p) {
    // Assembles the four bytes least significant first: bytes 01 02 00 00 give 0x0201, which is
    // 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

float ReadF32(const uint8_t* p) {
    const uint32_t bits = ReadU32(p);
    float v;
    // memcpy reinterprets the bits without breaking strict aliasing.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void WriteF32(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteU32(p, bits);
}

// Six floats, 24 bytes, in field order; the three keyframes therefore sit at offsets 64, 88 and
// 112.
Keyframe ReadKeyframe(const uint8_t* p) {
    return Keyframe{ReadF32(p),      ReadF32(p + 4),  ReadF32(p + 8),
                    ReadF32(p + 12), ReadF32(p + 16), ReadF32(p + 20)};
}

void WriteKeyframe(uint8_t* p, const Keyframe& k) {
    WriteF32(p, k.scale);
    WriteF32(p + 4, k.angle);
    WriteF32(p + 8, k.red);
    WriteF32(p + 12, k.green);
    WriteF32(p + 16, k.blue);
    WriteF32(p + 20, k.alpha);
}

// A 4-byte kind followed by ten floats makes 44 bytes, so the velocity shape at 220 follows the
// spawn shape at 176 and ends at 264.
ShapeData ReadShape(const uint8_t* p) {
    ShapeData shape;
    shape.kind = int32_t(ReadU32(p));
    for (size_t i = 0; i < shape.values.size(); ++i) {
        shape.values[i] = ReadF32(p + 4 + 4 * i);
    }
    return shape;
}

void WriteShape(uint8_t* p, const ShapeData& shape) {
    WriteU32(p, uint32_t(shape.kind));
    for (size_t i = 0; i < shape.values.size(); ++i) {
        WriteF32(p + 4 + 4 * i, shape.values[i]);
    }
}

// Copies exactly the array's size, which is taken from its type.
template <size_t N> void ReadBytes(const uint8_t* p, std::array<uint8_t, N>& out) {
    std::memcpy(out.data(), p, N);
}

} // namespace

// The view points into texturePath, so it is valid only as long as the definition it came from.
std::string_view EmitterDefinition::TexturePath() const {
    const auto* end = std::find(texturePath.begin(), texturePath.end(), '\0');
    return std::string_view(texturePath.data(), size_t(end - texturePath.begin()));
}

bool EmitterDefinition::SetTexturePath(std::string_view path) {
    if (path.size() > kTextureBytes) {
        return false;
    }
    // Clearing the field first removes the tail of any longer old path; a path of exactly 128
    // bytes is stored with no NUL.
    texturePath.fill('\0');
    std::memcpy(texturePath.data(), path.data(), path.size());
    return true;
}

// Reads fixed offsets, so the caller must supply 400 readable bytes; the last field, the texture
// path at 272 for 128 bytes, ends exactly at 400.
EmitterDefinition ParseEmitterDefinition(const uint8_t* p) {
    EmitterDefinition d;
    ReadBytes(p, d.reserved0);
    d.flags = ReadU32(p + 36);
    d.particleLife = ReadF32(p + 40);
    d.velocityFactor = ReadF32(p + 44);
    d.accelerationX = ReadF32(p + 48);
    d.accelerationY = ReadF32(p + 52);
    d.middlePosition = ReadF32(p + 56);
    d.repeats = int32_t(ReadU32(p + 60));
    d.start = ReadKeyframe(p + 64);
    d.middle = ReadKeyframe(p + 88);
    d.end = ReadKeyframe(p + 112);
    d.emitterLife = ReadF32(p + 136);
    d.startDelay = ReadF32(p + 140);
    ReadBytes(p + 144, d.reserved144);
    for (size_t i = 0; i < d.particleExtra.size(); ++i) {
        d.particleExtra[i] = ReadF32(p + 148 + 4 * i);
    }
    ReadBytes(p + 160, d.reserved160);
    d.emissionRate = int32_t(ReadU32(p + 172));
    d.spawnShape = ReadShape(p + 176);
    d.velocityShape = ReadShape(p + 220);
    ReadBytes(p + 264, d.reserved264);
    std::memcpy(d.texturePath.data(), p + 272, EmitterDefinition::kTextureBytes);
    return d;
}

// Writes every one of the 400 bytes, reserved ranges included, so p needs no clearing beforehand.
void SerializeEmitterDefinition(const EmitterDefinition& d, uint8_t* p) {
    std::memcpy(p, d.reserved0.data(), d.reserved0.size());
    WriteU32(p + 36, d.flags);
    WriteF32(p + 40, d.particleLife);
    WriteF32(p + 44, d.velocityFactor);
    WriteF32(p + 48, d.accelerationX);
    WriteF32(p + 52, d.accelerationY);
    WriteF32(p + 56, d.middlePosition);
    WriteU32(p + 60, uint32_t(d.repeats));
    WriteKeyframe(p + 64, d.start);
    WriteKeyframe(p + 88, d.middle);
    WriteKeyframe(p + 112, d.end);
    WriteF32(p + 136, d.emitterLife);
    WriteF32(p + 140, d.startDelay);
    std::memcpy(p + 144, d.reserved144.data(), d.reserved144.size());
    for (size_t i = 0; i < d.particleExtra.size(); ++i) {
        WriteF32(p + 148 + 4 * i, d.particleExtra[i]);
    }
    std::memcpy(p + 160, d.reserved160.data(), d.reserved160.size());
    WriteU32(p + 172, uint32_t(d.emissionRate));
    WriteShape(p + 176, d.spawnShape);
    WriteShape(p + 220, d.velocityShape);
    std::memcpy(p + 264, d.reserved264.data(), d.reserved264.size());
    std::memcpy(p + 272, d.texturePath.data(), EmitterDefinition::kTextureBytes);
}

bool ParseEffectFile(std::span<const uint8_t> bytes, EffectFile& out, std::string& error) {
    if (bytes.size() < EffectFile::kHeaderSize) {
        error = "shorter than the 16-byte header";
        return false;
    }
    // The first eight bytes are not checked; only the header size and the count decide whether the
    // file is accepted.
    const int32_t headerSize = int32_t(ReadU32(bytes.data() + 8));
    const int32_t count = int32_t(ReadU32(bytes.data() + 12));
    if (headerSize != int32_t(EffectFile::kHeaderSize)) {
        error = "header size is " + std::to_string(headerSize) + ", not 16";
        return false;
    }
    if (count < 0 || count > EffectFile::kMaxDefinitions) {
        error = "emitter count " + std::to_string(count) + " is out of range";
        return false;
    }
    // The count cap keeps this small: 4096 definitions need 16 + 4096 × 400 = 1,638,416 bytes, so
    // the size_t sum cannot overflow. Two definitions need 816 bytes.
    const size_t needed = EffectFile::kHeaderSize + size_t(count) * EmitterDefinition::kSize;
    if (bytes.size() < needed) {
        error = "announces " + std::to_string(count) + " emitters (" + std::to_string(needed) +
                " bytes) but holds " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    // The result is built aside and moved into out only on success, so out is left unchanged
    // whenever parsing fails.
    EffectFile file;
    file.header0 = ReadU32(bytes.data());
    file.header1 = ReadU32(bytes.data() + 4);
    file.definitions.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        file.definitions.push_back(ParseEmitterDefinition(bytes.data() + EffectFile::kHeaderSize +
                                                          size_t(i) * EmitterDefinition::kSize));
    }
    // Bytes past the announced definitions are kept as trailing rather than rejected.
    file.trailing.assign(bytes.begin() + std::ptrdiff_t(needed), bytes.end());
    out = std::move(file);
    return true;
}

// Always writes header size 16 and the count taken from definitions.size(), so a file built or
// edited in memory stays consistent, and trailing bytes follow the last definition. A parsed file
// already has header size 16 and a matching count, so it comes back byte for byte.
std::vector<uint8_t> SerializeEffectFile(const EffectFile& file) {
    std::vector<uint8_t> bytes(EffectFile::kHeaderSize +
                               file.definitions.size() * EmitterDefinition::kSize);
    WriteU32(bytes.data(), file.header0);
    WriteU32(bytes.data() + 4, file.header1);
    WriteU32(bytes.data() + 8, uint32_t(EffectFile::kHeaderSize));
    WriteU32(bytes.data() + 12, uint32_t(file.definitions.size()));
    for (size_t i = 0; i < file.definitions.size(); ++i) {
        SerializeEmitterDefinition(file.definitions[i], bytes.data() + EffectFile::kHeaderSize +
                                                            i * EmitterDefinition::kSize);
    }
    bytes.insert(bytes.end(), file.trailing.begin(), file.trailing.end());
    return bytes;
}

// Cuts the last four characters by count, not at a dot: "fx\\spark.png" gives "spark", "image"
// gives "i", and "a.b" stays whole.
std::string TextureKeyFromPath(std::string_view path) {
    const size_t separator = path.find_last_of("\\/");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    if (name.size() > 4) {
        name.remove_suffix(4);
    }
    if (name.size() > 127) {
        name = name.substr(0, 127);
    }
    return std::string(name);
}

} // namespace Tovo
