/*
 * Reads and writes 32-bit values one byte at a time in little-endian order, so results do not
 * depend on the host's byte order; floats go through their bit pattern with std::bit_cast.
 * Example: bytes 01 02 00 00 load as 0x201, which is 513.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace Tovo {

// Little-endian fields of the player files.

inline uint32_t LoadU32LE(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int32_t LoadI32LE(const uint8_t* p) {
    return static_cast<int32_t>(LoadU32LE(p));
}
inline float LoadF32LE(const uint8_t* p) {
    return std::bit_cast<float>(LoadU32LE(p));
}

inline void StoreU32LE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreI32LE(uint8_t* p, int32_t v) {
    StoreU32LE(p, static_cast<uint32_t>(v));
}
inline void StoreF32LE(uint8_t* p, float v) {
    StoreU32LE(p, std::bit_cast<uint32_t>(v));
}

} // namespace Tovo
