/*
 * Checks the cp1251 conversions, the SDL-to-classic key table, message box logging and the clock.
 * Bytes and code points are mapped both ways, and whole strings go through UTF-8 and back.
 * Utf8ToCp1251 drops bad UTF-8 and characters the code page lacks, while Utf8ToCp1251Checked
 * reports their byte offset. The clock test installs a VirtualClock with SetClock so that
 * TickCount and SleepMs use it, then removes it.
 */
#include "platform/Clock.h"
#include "platform/Cp1251.h"
#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

namespace Tovo {
namespace {

TEST(Cp1251, KnownCharactersMapBothWays) {
    struct Case {
        uint8_t byte;
        uint32_t codePoint;
    };
    const Case cases[] = {
        {0x41, 'A'},    {0xC0, 0x0410}, // А
        {0xFF, 0x044F},                 // я
        {0xA8, 0x0401},                 // Ё
        {0xB8, 0x0451},                 // ё
        {0xB9, 0x2116},                 // №
        {0x88, 0x20AC},                 // €
        {0x96, 0x2013},                 // en dash
        {0xA0, 0x00A0},                 // no-break space
        {0xB2, 0x0406},                 // І
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1251ToUnicode(c.byte), c.codePoint) << int(c.byte);
        EXPECT_EQ(UnicodeToCp1251(c.codePoint), c.byte) << c.codePoint;
    }
}

TEST(Cp1251, EveryAssignedByteSurvivesTheRoundTrip) {
    std::string all;
    // Bytes 1 to 255 except 0x98, 254 in all, must come back unchanged after a trip through UTF-8.
    for (int b = 1; b < 256; ++b) {
        if (b != 0x98)
            all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251, CharactersOutsideTheCodePageAreDroppedOrReported) {
    // "Да" + CJK character + malformed byte + "!".
    const std::string utf8 = "\xD0\x94\xD0\xB0\xE6\x97\xA5\xFF!";
    // The CJK character and the stray 0xFF are dropped without notice, leaving the two Cyrillic
    // letters and the "!".
    EXPECT_EQ(Utf8ToCp1251(utf8), "\xC4\xE0!");

    std::string out;
    size_t bad = 0;
    EXPECT_FALSE(Utf8ToCp1251Checked(utf8, out, &bad));
    // bad is the offset in the UTF-8 input: the two Cyrillic letters take bytes 0 to 3, so the CJK
    // character starts at 4.
    EXPECT_EQ(bad, 4u);
    // The checked conversion stops at the first failure, so out lacks the "!".
    EXPECT_EQ(out, "\xC4\xE0");
    EXPECT_TRUE(Utf8ToCp1251Checked("\xD0\x81\xD1\x91", out, &bad));
    EXPECT_EQ(out, "\xA8\xB8");
}

TEST(Cp1251, MalformedUtf8IsRejected) {
    const char* cases[] = {
        "\xC0\xAF",         // overlong '/'
        "\xED\xA0\x80",     // surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xE2\x82",         // truncated
        "\x80",             // stray continuation byte
    };
    // Each malformed sequence gives -1 and moves pos past exactly one byte, so decoding can resume
    // at the next byte.
    for (const char* c : cases) {
        size_t pos = 0;
        EXPECT_EQ(DecodeUtf8(c, pos), -1) << c;
        EXPECT_EQ(pos, 1u);
    }
}

TEST(Cp1251, LowerCaseAndTerminalText) {
    // "ЁЛКА Ґ Ї Ђ Z" -> "ёлка ґ ї ђ z"; punctuation and the euro sign stay.
    EXPECT_EQ(Cp1251Lower("\xA8\xCB\xCA\xC0 \xA5 \xAF \x80 Z\x88!"),
              "\xB8\xEB\xEA\xE0 \xB4 \xBF \x90 z\x88!");
    // TerminalText converts cp1251 to UTF-8 but passes text that is already valid UTF-8 unchanged.
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xB8\xEB\xEA\xE0", "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0"}, // cp1251 "ёлка"
        {"\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0", "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0"}, // UTF-8 already
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText(c.in), c.out) << c.in;
}

TEST(Cp1251, MessageBoxesLogGameTextAsUtf8) {
    // "Не найдено" in cp1251, as scene data carries it; ASCII stays as it is.
    const std::string cp1251 = "\xcd\xe5 \xed\xe0\xe9\xe4\xe5\xed\xee";
    testing::internal::CaptureStderr();
    // The text is written to stderr as one line, "[caption] text", converted to UTF-8.
    ShowMessageBox(cp1251, "Error", 0, nullptr);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged, "[Error] \u041d\u0435 \u043d\u0430\u0439\u0434\u0435\u043d\u043e\n");
}

TEST(VirtualKeys, SdlKeysMapToClassicCodes) {
    // Letters map to their capital codes, keypad Enter shares 13 with Return, and keypad 5 gives
    // 101. Keys with no classic code give 0.
    const std::pair<int, int> cases[] = {
        {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},       {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13},
        {SDLK_LSHIFT, 16},   {SDLK_RCTRL, 17},    {SDLK_LALT, 18},   {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},    {SDLK_END, 35},      {SDLK_HOME, 36},   {SDLK_LEFT, 37},
        {SDLK_UP, 38},       {SDLK_RIGHT, 39},    {SDLK_DOWN, 40},   {SDLK_DELETE, 46},
        {SDLK_0, 48},        {SDLK_9, 57},        {SDLK_a, 65},      {SDLK_z, 90},
        {SDLK_F1, 112},      {SDLK_F12, 123},     {SDLK_KP_5, 101},  {SDLK_MINUS, 189},
        {SDLK_UNKNOWN, 0},   {SDLK_AUDIOPLAY, 0},
    };
    for (const auto& [sdl, vk] : cases)
        EXPECT_EQ(VirtualKeyFromSdl(sdl), vk) << sdl;
}

TEST(Clock, VirtualTimeAdvancesOnlyBySleepingAndWraps) {
    // The start is 16 ms below the 32-bit wrap, so a sleep of 32 crosses it.
    VirtualClock clock(0xFFFFFFF0u);
    EXPECT_EQ(clock.NowMs(), 0xFFFFFFF0u);
    // Reading the time does not advance it.
    EXPECT_EQ(clock.NowMs(), 0xFFFFFFF0u);
    clock.SleepMs(0x20);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10.
    EXPECT_EQ(clock.NowMs(), 0x10u);
    // ClockDiff gives the signed distance across the wrap: from 0xFFFFFFF0 to 0x10 is +0x20, and
    // the reverse is -0x20.
    EXPECT_EQ(ClockDiff(clock.NowMs(), 0xFFFFFFF0u), 0x20);
    EXPECT_EQ(ClockDiff(0xFFFFFFF0u, clock.NowMs()), -0x20);

    SetClock(&clock);
    SleepMs(5);
    // The global SleepMs advances the installed clock: 0x10 + 5 = 0x15.
    EXPECT_EQ(TickCount(), 0x15u);
    // The installed clock is a local object, so it is removed before the test returns.
    SetClock(nullptr);
}

} // namespace
} // namespace Tovo
