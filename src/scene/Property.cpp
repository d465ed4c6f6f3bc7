/*
 * Turns the text values of scene properties into integers, floats and colours without depending on
 * the locale. Each reader looks only at the leading number and ignores whatever follows it. The
 * integer and float readers share the blank-skipping helper, and the colour reader is built on the
 * integer reader.
 */
#include "scene/Property.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace Tovo {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns the index of the first non-blank character, or the size when the text is empty or all
// blanks.
size_t SkipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    return i;
}

} // namespace

int32_t ParseInt(std::string_view text) {
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate with saturation so that long digit runs cannot overflow.
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) {
            value = limit;
        }
    }
    // Negation comes after clamping, and the negative limit is one larger, so "-2147483648"
    // reaches INT32_MIN while "99999999999" stops at 2147483647.
    return static_cast<int32_t>(negative ? -value : value);
}

float ParseFloat(std::string_view text) {
    size_t start = SkipBlanks(text);
    size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // A bare sign or dot, such as "-." or ".", returns 0 here before from_chars is tried.
    if (digits == 0) {
        return 0.0f;
    }
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                ++j;
            }
            // The end moves only when exponent digits exist, so "1e" and "2e+" are read as 1 and
            // 2.
            i = j;
        }
    }
    // from_chars rejects a leading '+'.
    if (text[start] == '+') {
        ++start;
    }
    double value = 0.0;
    const char* first = text.data() + start;
    // Only the prefix already checked to be well formed is passed, so trailing text like "12abc"
    // never reaches from_chars.
    auto result = std::from_chars(first, text.data() + i, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond double range: a negative exponent means the value is too
        // small (zero), otherwise too large (infinity).
        const bool negative = text[start] == '-';
        const size_t e = text.find_first_of("eE", start);
        // e + 1 < i keeps the exponent sign inside the parsed range. When from_chars reports out
        // of range, "1e-999" returns 0 and "1e999" returns infinity.
        const bool tiny = e != std::string_view::npos && e + 1 < i && text[e + 1] == '-';
        if (tiny) {
            return negative ? -0.0f : 0.0f;
        }
        return negative ? -std::numeric_limits<float>::infinity()
                        : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

RGB ParseColour(std::string_view text) {
    // Channels come from the bits of the integer: 65280 gives green 255 with red and blue 0, and
    // 16711680 gives blue 255.
    const uint32_t v = static_cast<uint32_t>(ParseInt(text));
    RGB c;
    c.red = static_cast<int32_t>(v & 255);
    c.green = static_cast<int32_t>((v >> 8) & 255);
    c.blue = static_cast<int32_t>((v >> 16) & 255);
    return c;
}

} // namespace Tovo
