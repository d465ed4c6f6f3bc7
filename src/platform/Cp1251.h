#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tovo {

// Conversion between UTF-8 and the Windows Cyrillic code page 1251, in which
// all game strings are kept as single bytes.

// Unicode code point of a cp1251 byte. The one unassigned byte (0x98) maps to
// U+FFFD.
uint32_t Cp1251ToUnicode(uint8_t byte);

// cp1251 byte of a code point, or -1 when the code page cannot hold it.
int UnicodeToCp1251(uint32_t codePoint);

// cp1251 bytes to UTF-8. Never fails.
std::string Cp1251ToUtf8(std::string_view cp1251);

// UTF-8 to cp1251. Characters the code page cannot hold and malformed UTF-8
// sequences are dropped.
std::string Utf8ToCp1251(std::string_view utf8);

// Strict UTF-8 to cp1251: returns false at the first malformed sequence or
// character the code page cannot hold, with its byte offset in `badOffset`
// (when given); `out` then holds the text converted so far.
bool Utf8ToCp1251Checked(std::string_view utf8, std::string& out, size_t* badOffset = nullptr);

// Decodes one UTF-8 sequence at `pos`, advancing `pos` past it. Returns the
// code point, or -1 for a malformed sequence (then `pos` advances by one byte).
// Overlong forms, surrogates and values above U+10FFFF are malformed.
int32_t DecodeUtf8(std::string_view text, size_t& pos);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, uint32_t codePoint);

// True when the text decodes as UTF-8 from start to end (plain ASCII does).
bool IsUtf8Text(std::string_view text);

// cp1251 text with its ASCII and Cyrillic capitals made small letters, for
// comparing names without regard to case as Windows does.
std::string Cp1251Lower(std::string_view cp1251);

// Text for a UTF-8 terminal: valid UTF-8 (file names from the system, ASCII)
// is kept, anything else is taken as cp1251 (game strings) and converted.
std::string TerminalText(std::string_view text);

} // namespace Tovo
