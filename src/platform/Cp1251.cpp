/*
 * Converts between single-byte cp1251 text and Unicode, and between Unicode and UTF-8. Two lookups
 * do the cp1251 side: ASCII and the 0xC0-0xFF Cyrillic block are computed, and kHighTable covers
 * 0x80-0xBF. DecodeUtf8 and AppendUtf8 do the UTF-8 side. The string converters chain them: cp1251
 * to UTF-8 never fails, and UTF-8 to cp1251 either drops or rejects what it cannot convert.
 * Cp1251Lower and TerminalText build on these for case-blind name keys and terminal output.
 */
#include "platform/Cp1251.h"

#include <array>

namespace Tovo {

namespace {

// Code points of bytes 0x80-0xBF; 0xC0-0xFF are U+0410-U+044F in order.
constexpr std::array<uint16_t, 64> kHighTable = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

} // namespace

// Worked example: 0x41 stays 0x41, 0xC1 gives 0x0410 + 1 = U+0411, and 0x85 reads kHighTable[5].
uint32_t Cp1251ToUnicode(uint8_t byte) {
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return 0x0410 + (byte - 0xC0);
    return kHighTable[byte - 0x80];
}

// Checks the two computed ranges first, then falls back to a linear search of the 64 table
// entries, which returns the first matching index.
int UnicodeToCp1251(uint32_t codePoint) {
    if (codePoint < 0x80)
        return static_cast<int>(codePoint);
    if (codePoint >= 0x0410 && codePoint <= 0x044F)
        return static_cast<int>(codePoint - 0x0410 + 0xC0);
    // The table holds U+FFFD for its unassigned byte, so without this test the search would turn
    // the replacement character back into that byte.
    if (codePoint == 0xFFFD)
        return -1;
    for (size_t i = 0; i < kHighTable.size(); ++i) {
        if (kHighTable[i] == codePoint)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

// Example: U+0416 takes the two-byte branch, giving 0xC0|(0x416>>6) = 0xD0 and 0x80|0x16 = 0x96.
// Any value from 0x10000 up takes the four-byte form.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Precondition: pos < text.size(), because the lead byte is read without a bounds check. On every
// failure pos moves by exactly one byte, so loops that call this always make progress.
int32_t DecodeUtf8(std::string_view text, size_t& pos) {
    const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byteAt(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead byte fixes the sequence length, its payload bits and the smallest code point that
    // length may carry. A continuation byte (10xxxxxx) or a byte from 0xF8 up as the lead falls
    // into the final else.
    int length;
    uint32_t cp;
    uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return -1;
    }
    // A sequence cut short by the end of the text is malformed rather than read past the end.
    if (pos + length > text.size()) {
        ++pos;
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        const uint8_t b = byteAt(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Example: C0 80 decodes to 0, which is below the two-byte minimum 0x80, so it is rejected as
    // overlong. ED A0 80 gives U+D800, a surrogate, and is rejected too.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return -1;
    }
    pos += length;
    return static_cast<int32_t>(cp);
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
    std::string out;
    // The reservation is only a hint, since a single cp1251 byte can need up to three UTF-8 bytes.
    out.reserve(cp1251.size() * 2);
    for (char c : cp1251)
        AppendUtf8(out, Cp1251ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const int32_t cp = DecodeUtf8(utf8, pos);
        // A malformed byte has already been stepped over by DecodeUtf8, so the loop simply goes
        // on.
        if (cp < 0)
            continue;
        const int b = UnicodeToCp1251(static_cast<uint32_t>(cp));
        if (b >= 0)
            out.push_back(static_cast<char>(b));
    }
    return out;
}

// `out` is cleared first, so on failure it holds only the bytes converted before the bad sequence,
// and `badOffset` points at that sequence's first byte.
bool Utf8ToCp1251Checked(std::string_view utf8, std::string& out, size_t* badOffset) {
    out.clear();
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t start = pos;
        const int32_t cp = DecodeUtf8(utf8, pos);
        const int b = cp < 0 ? -1 : UnicodeToCp1251(static_cast<uint32_t>(cp));
        if (b < 0) {
            if (badOffset)
                *badOffset = start;
            return false;
        }
        out.push_back(static_cast<char>(b));
    }
    return true;
}

// Empty text returns true. Any malformed sequence anywhere makes the whole text fail.
bool IsUtf8Text(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        if (DecodeUtf8(text, pos) < 0)
            return false;
    }
    return true;
}

// Each byte goes to Unicode, is lowered there, and comes back. For example 0xC0 (U+0410) + 0x20
// gives U+0430, which is byte 0xE0, and U+0401 + 0x50 gives U+0451. Bytes of no listed capital
// range are left as they are.
std::string Cp1251Lower(std::string_view cp1251) {
    std::string out(cp1251);
    for (char& c : out) {
        uint32_t cp = Cp1251ToUnicode(static_cast<uint8_t>(c));
        if (cp >= 'A' && cp <= 'Z')
            cp += 0x20;
        else if (cp >= 0x0410 && cp <= 0x042F) // А-Я
            cp += 0x20;
        else if (cp >= 0x0400 && cp <= 0x040F) // Ё, Ђ, Є, І, Ї, Ў and the others
            cp += 0x50;
        else if (cp == 0x0490) // Ґ
            cp = 0x0491;
        else
            continue;
        c = static_cast<char>(UnicodeToCp1251(cp));
    }
    return out;
}

// The choice is made for the whole string: cp1251 text whose bytes happen to form valid UTF-8 is
// passed through unchanged.
std::string TerminalText(std::string_view text) {
    return IsUtf8Text(text) ? std::string(text) : Cp1251ToUtf8(text);
}

} // namespace Tovo
