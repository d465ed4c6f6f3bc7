// Saving onto a full disk or over a file that cannot be replaced: the save
// reports failure and logs why, the file on the disk stays as it was, nothing
// half-written is left, and the settings store keeps its values in memory and
// saves them all once writing works again.
#include "platform/FileIO.h"
#include "platform/SettingsStore.h"

#include "TempFolder.h"
#include "support/SaveFaults.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

namespace Tovo {
namespace {

using TovoTest::ReadText;

const auto& kFaults = TovoTest::kSaveFaults;

TEST(SaveFailure, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    for (const TovoTest::SaveFault& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        TempFolder folder;
        const auto file = folder.Write("profile.dat", "the previous content");
        const std::string longer(4096, 'n');
        testing::internal::CaptureStderr();
        bool saved = true;
        {
            const auto active = fault.start();
            saved = WriteFileAtomically(
                file, std::span(reinterpret_cast<const uint8_t*>(longer.data()), longer.size()));
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(saved);
        EXPECT_EQ(ReadText(file), "the previous content");
        EXPECT_FALSE(std::filesystem::exists(AtomicWriteTempPath(file)));
        EXPECT_NE(log.find("Cannot save " + file.string()), std::string::npos) << log;
        EXPECT_NE(log.find("the previous file is kept"), std::string::npos) << log;
    }
}

TEST(SaveFailure, SettingsStayInMemoryAndAreSavedWhenWritingWorksAgain) {
    for (const TovoTest::SaveFault& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        TempFolder folder;
        const auto file =
            folder.Write("settings.reg", "[SOFTWARE\\Game]\n\"Old\"=dword:00000001\n");
        SettingsStore store(file);
        ASSERT_TRUE(store.Load());
        // More than a full disk takes.
        const std::vector<uint8_t> value(2048, 7);
        testing::internal::CaptureStderr();
        {
            const auto active = fault.start();
            EXPECT_FALSE(
                store.Write("SOFTWARE\\Game", "New", SETTING_BINARY, value.data(), value.size()));
        }
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot save"), std::string::npos);
        EXPECT_EQ(ReadText(file), "[SOFTWARE\\Game]\n\"Old\"=dword:00000001\n");

        uint32_t type = 0;
        std::vector<uint8_t> data;
        EXPECT_TRUE(store.Read("SOFTWARE\\Game", "New", &type, &data));
        EXPECT_EQ(data, value);

        ASSERT_TRUE(store.Write("SOFTWARE\\Game", "Later", SETTING_DWORD, value.data(), 4));
        SettingsStore reloaded(file);
        ASSERT_TRUE(reloaded.Load());
        for (const char* name : {"Old", "New", "Later"})
            EXPECT_TRUE(reloaded.Read("SOFTWARE\\Game", name, &type, &data)) << name;
    }
}

} // namespace
} // namespace Tovo
