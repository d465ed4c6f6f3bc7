/*
 * Checks SettingsStore, which keeps registry-style keys with typed named values and stores them as
 * text. Write and Delete change a store whose file a fresh store reads back through Load. Parse
 * fills a store from text and Serialise writes it out again, and the two must agree. Lookups
 * ignore letter case in key paths and names, and a trailing separator on the key path. The helpers
 * pack DWORD values as four little-endian bytes.
 */
#include "platform/SettingsStore.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace Tovo {
namespace {

// Returns -999 when the value is missing, not a DWORD, or not four bytes long; no test stores that
// number.
int ReadDword(const SettingsStore& store, const char* key, const char* name) {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!store.Read(key, name, &type, &data) || type != SETTING_DWORD || data.size() != 4)
        return -999;
    // The first byte is the lowest, so 85 is stored as 55 00 00 00 and -2 as FE FF FF FF.
    return static_cast<int>(data[0] | (data[1] << 8) | (data[2] << 16) | (data[3] << 24));
}

void WriteDword(SettingsStore& store, const char* key, const char* name, int v) {
    const auto u = static_cast<uint32_t>(v);
    const uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    ASSERT_TRUE(store.Write(key, name, SETTING_DWORD, b, 4));
}

TEST(SettingsStore, ValuesSurviveAReloadFromTheFile) {
    TempFolder folder;
    // The Game folder does not exist yet; the save must create it for the reload to find anything.
    const auto file = folder.Path() / "Game" / "settings.reg";
    // Quotes, backslashes, bytes above 127 and a newline exercise the string escaping of the text
    // format.
    const std::string text = "quote \" back \\ cp1251 \xC0\xFF newline \n end";
    const uint8_t blob[] = {0, 1, 0xFE, 0xFF};
    {
        SettingsStore store(file);
        ASSERT_TRUE(store.Load());
        WriteDword(store, "SOFTWARE\\Game", "MusicVolume", 85);
        WriteDword(store, "SOFTWARE\\Game\\Test3D", "Version", -2);
        ASSERT_TRUE(store.Write("SOFTWARE\\Game", "Name", SETTING_STRING,
                                reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        ASSERT_TRUE(store.Write("SOFTWARE\\Game", "Blob", SETTING_BINARY, blob, sizeof blob));
    }
    // No .tmp file is left beside the settings after saving.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));

    SettingsStore again(file);
    ASSERT_TRUE(again.Load()) << again.LastError();
    // Key paths and names ignore letter case, as the registry does.
    EXPECT_EQ(ReadDword(again, "software\\GAME", "musicvolume"), 85);
    EXPECT_EQ(ReadDword(again, "SOFTWARE\\Game\\Test3D\\", "Version"), -2);
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_TRUE(again.Read("SOFTWARE\\Game", "Name", &type, &data));
    EXPECT_EQ(type, SETTING_STRING);
    EXPECT_EQ(std::string(data.begin(), data.end()), text);
    ASSERT_TRUE(again.Read("SOFTWARE\\Game", "Blob", &type, &data));
    EXPECT_EQ(type, SETTING_BINARY);
    EXPECT_EQ(data, std::vector<uint8_t>(blob, blob + sizeof blob));
    EXPECT_FALSE(again.Read("SOFTWARE\\Game", "Missing", &type, &data));

    // Delete saves at once: a third store, loaded while again still exists, no longer sees the
    // value, and the value under the other key is untouched.
    ASSERT_TRUE(again.Delete("SOFTWARE\\Game", "MusicVolume"));
    SettingsStore third(file);
    ASSERT_TRUE(third.Load());
    EXPECT_EQ(ReadDword(third, "SOFTWARE\\Game", "MusicVolume"), -999);
    EXPECT_EQ(ReadDword(third, "SOFTWARE\\Game\\Test3D", "Version"), -2);
}

TEST(SettingsStore, DamagedLinesAreSkippedAndTheRestKept) {
    SettingsStore store;
    const std::string text = "[SOFTWARE\\Game]\n"
                             "\"Good\"=dword:0000002a\n"
                             "\"NoValue\"=\n"
                             "\"BadHex\"=dword:xyz\n"
                             "\"TooLong\"=dword:123456789\n"
                             "\"Open\"=\"unterminated\n"
                             "garbage line\n"
                             "\"Bytes\"=hex:01,0\n"
                             "[unterminated key\n"
                             "\"Orphan\"=dword:00000001\n"
                             "[SOFTWARE\\Game]\r\n"
                             "\"Later\"=\"ok\"\r\n";
    // Parse returns false when any line is damaged, but it still keeps the good lines.
    EXPECT_FALSE(store.Parse(text));
    EXPECT_NE(store.LastError().find(":3:"), std::string::npos) << store.LastError();
    EXPECT_EQ(ReadDword(store, "SOFTWARE\\Game", "Good"), 42);
    // Orphan follows an unterminated key header, so it belongs to no key and is dropped even
    // though its own line is well formed.
    for (const char* name : {"NoValue", "BadHex", "TooLong", "Open", "Bytes", "Orphan"})
        EXPECT_FALSE(store.Read("SOFTWARE\\Game", name, nullptr, nullptr)) << name;
    // A later well-formed header with CRLF line ends opens the key again.
    EXPECT_TRUE(store.Read("SOFTWARE\\Game", "Later", nullptr, nullptr));
}

// Found by fuzzing: key paths ending in several separators, mixed slashes and
// bytes above 127 must serialise to text that parses back to the same store.
TEST(SettingsStore, WhatIsWrittenParsesBackTheSame) {
    const char* inputs[] = {
        "[T/stomCurs\\\\]\n\"A\"=dword:00000001\n",
        "[T/W\x8a\x8a\xb2]\n;en\n[T/W\x8a\x8a\xb2\\]\n\"B\"=\"x\"\n",
        "[\\\\]\n\"C\"=hex:01,02\n",
    };
    for (const char* input : inputs) {
        SettingsStore store;
        // Parse's result is ignored. Whatever it kept must serialise to text that parses without
        // error and then serialises to the same text again.
        store.Parse(input);
        const std::string written = store.Serialise();
        SettingsStore again;
        EXPECT_TRUE(again.Parse(written)) << written;
        EXPECT_EQ(again.Serialise(), written) << input;
    }
}

TEST(SettingsStore, OversizedValuesAndFilesAreRefused) {
    TempFolder folder;
    SettingsStore store(folder.Path() / "s.reg");
    // One byte over kMaxValueSize makes Write fail and store nothing.
    std::vector<uint8_t> big(SettingsStore::kMaxValueSize + 1, 'x');
    EXPECT_FALSE(store.Write("K", "Big", SETTING_BINARY, big.data(), big.size()));
    EXPECT_FALSE(store.Read("K", "Big", nullptr, nullptr));

    // A file one byte over kMaxFileSize makes Load fail with an error message.
    const auto huge = folder.Write("huge.reg", std::string(SettingsStore::kMaxFileSize + 1, ';'));
    SettingsStore fromHuge(huge);
    EXPECT_FALSE(fromHuge.Load());
    EXPECT_FALSE(fromHuge.LastError().empty());
}

TEST(SettingsStore, MissingFileIsAnEmptyStore) {
    TempFolder folder;
    // Neither the file nor its folder exists, yet Load succeeds with no keys.
    SettingsStore store(folder.Path() / "none" / "settings.reg");
    EXPECT_TRUE(store.Load());
    EXPECT_FALSE(store.HasKey("SOFTWARE\\Game"));
}

} // namespace
} // namespace Tovo
