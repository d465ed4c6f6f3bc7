#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Tovo {

// One (key, value) text pair of a scene object, kept exactly as stored.
struct Property {
    std::string key;
    std::string value;

    bool operator==(const Property&) const = default;
};

// Red, green and blue channels, 0..255 each.
struct RGB {
    int32_t red = 255;
    int32_t green = 255;
    int32_t blue = 255;

    bool operator==(const RGB&) const = default;
};

// Leading decimal integer of a property value: optional blanks and sign, then
// digits up to the first other character. No leading digits gives 0; values
// beyond the 32-bit range saturate.
int32_t ParseInt(std::string_view text);

// Leading decimal number of a property value with optional fraction and
// exponent, read independently of the locale. No leading number gives 0.
float ParseFloat(std::string_view text);

// Decimal colour value v: red = v & 255, green = (v >> 8) & 255,
// blue = (v >> 16) & 255.
RGB ParseColour(std::string_view text);

} // namespace Tovo
