/*
 * Exercises file-name lookup, link opening and the single-instance lock against real files in a
 * TempFolder. ResolvePathCaseInsensitive is given paths with backslashes or slashes, mixed letter
 * case, and cp1251 or UTF-8 names. When nothing matches, it must return the input with forward
 * slashes. SafeFolderName and IsSafeUrl are checked against tables of inputs. OpenLinkTarget runs
 * with a recording opener installed through SetUrlOpener. The SingleInstance test relies on its
 * order of calls: acquire, refuse, notify, poll, release.
 */
#include "TempFolder.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include <vector>

namespace Tovo {
namespace {

TEST(Paths, WindowsPathsResolveIgnoringCaseFolderByFolder) {
    TempFolder folder;
    folder.Write("Data/Effect/BigFire.eff", "x");
    folder.Write("data2/file.txt", "y");
    const std::string root = folder.Path().string();

    // Each folder level is matched ignoring case, so the lower-case folders and the upper-case
    // extension both resolve to the names on disk.
    EXPECT_EQ(ResolvePathCaseInsensitive(root + "\\data\\effect\\bigfire.EFF"),
              folder.Path() / "Data/Effect/BigFire.eff");
    // data2 begins with the same letters as Data but is still found as its own folder, so names
    // are matched whole.
    EXPECT_EQ(ResolvePathCaseInsensitive(root + "/data2/file.txt"),
              folder.Path() / "data2/file.txt");
    // Not found: the path comes back with normalised separators.
    EXPECT_EQ(ResolvePathCaseInsensitive(root + "\\data\\missing\\x.eff").string(),
              root + "/data/missing/x.eff");
}

// Folders are read once and their names kept while the folder does not
// change: a file added later is found all the same.
TEST(Paths, ANameAddedToAFolderAfterALookUpIsFound) {
    TempFolder folder;
    folder.Write("Pics/One.PNG", "x");
    const std::string pics = (folder.Path() / "Pics").string();
    // A folder last changed an hour ago, as game data is.
    const auto setOld = [&] {
        // utimensat takes the access time first and the modification time second; both are set an
        // hour back.
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(utimensat(AT_FDCWD, pics.c_str(), times, 0), 0);
    };
    setOld();
    EXPECT_EQ(ResolvePathCaseInsensitive(pics + "/one.png"), folder.Path() / "Pics/One.PNG");
    // two.png does not exist yet, so this lookup reads the folder and keeps its names without it.
    EXPECT_EQ(ResolvePathCaseInsensitive(pics + "/two.png").string(), pics + "/two.png");
    // Adding a file gives the folder a new modification time, so the names kept from before no
    // longer apply and Two.Png is found.
    folder.Write("Pics/Two.Png", "y");
    EXPECT_EQ(ResolvePathCaseInsensitive(pics + "/two.png"), folder.Path() / "Pics/Two.Png");
    // With the folder made old again, the kept names must already include Two.Png, whatever its
    // letter case.
    setOld();
    EXPECT_EQ(ResolvePathCaseInsensitive(pics + "/TWO.PNG"), folder.Path() / "Pics/Two.Png");
    // After removal, the lookup falls back to the given path rather than a kept name.
    std::filesystem::remove(folder.Path() / "Pics/Two.Png");
    EXPECT_EQ(ResolvePathCaseInsensitive(pics + "/two.png").string(), pics + "/two.png");
}

TEST(Paths, Cp1251NamesFindFilesNamedInEitherForm) {
    // "ёлка.png" stored in UTF-8 in one folder and as raw cp1251 bytes in
    // another; the game asks in cp1251 (or, from the system, in UTF-8).
    TempFolder folder;
    const std::string root = folder.Path().string();
    const auto utf8File = folder.Write("u/\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0.png", "u");
    const auto rawFile = folder.Write("Raw/\xB8\xEB\xEA\xE0.png", "r");
    const struct Case {
        const char* what;
        std::string path;
        std::filesystem::path expected;
    } cases[] = {
        {"cp1251 to a UTF-8 name", root + "\\u\\\xB8\xEB\xEA\xE0.png", utf8File},
        // "ЁЛКА.PNG"
        {"cp1251 capitals to a UTF-8 name", root + "\\U\\\xA8\xCB\xCA\xC0.PNG", utf8File},
        {"cp1251 to a raw name", root + "\\raw\\\xB8\xEB\xEA\xE0.png", rawFile},
        {"cp1251 capitals to a raw name", root + "\\raw\\\xA8\xCB\xCA\xC0.png", rawFile},
        {"UTF-8 to a raw name", root + "/raw/\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0.png", rawFile},
    };
    // The cases spell the folder differently from the disk (U for u, raw for Raw), so folder
    // levels are matched ignoring case just as file names are.
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePathCaseInsensitive(c.path), c.expected) << c.what;
    // "елка.png" (е, not ё) is another name.
    EXPECT_EQ(ResolvePathCaseInsensitive(root + "/u/\xE5\xEB\xEA\xE0.png").string(),
              root + "/u/\xE5\xEB\xEA\xE0.png");
}

TEST(Paths, FreeTextBecomesOneSafeFolderName) {
    // Slashes, backslashes and newlines become underscores. A leading dot becomes an underscore
    // while later dots stay, so "../etc" gives "_._etc". Empty text gives "_".
    const std::pair<const char*, const char*> cases[] = {
        {"Tovo", "Tovo"}, {"../etc", "_._etc"},   {"a/b\\c", "a_b_c"},
        {"", "_"},        {".hidden", "_hidden"}, {"x\ny", "x_y"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SafeFolderName(in), out) << in;
}

TEST(Shell, OnlyWebAndMailAddressesAreSafe) {
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com", true},
        {"HTTPS://example.com/a?b=c", true},
        {"mailto:someone@example.com", true},
        {"http://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://example.com/a b", false},
        {"http://example.com/\n--x", false},
        {"-http://x", false},
        {"/usr/bin/xterm", false},
    };
    for (const auto& [url, safe] : cases)
        EXPECT_EQ(IsSafeUrl(url), safe) << url;
}

TEST(Shell, LinksOpenOnlyWebAddressesEvenFromShortcutFiles) {
    TempFolder folder;
    std::vector<std::string> opened;
    // The opener records each URL it is handed, so the test can check exactly which addresses got
    // through.
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The URL is taken from the InternetShortcut section, with CRLF or LF line ends; a URL under
    // another section, as in empty.url, is refused.
    const auto good =
        folder.Write("play.url", "[InternetShortcut]\r\nURL=https://example.com/p\r\n");
    const auto bad = folder.Write("evil.url", "[InternetShortcut]\nURL=file:///bin/sh\n");
    const auto none = folder.Write("empty.url", "[Other]\nURL=https://example.com\n");
    // A file that is neither an address nor a shortcut is refused, not opened.
    const auto exe = folder.Write("fscommand/wgame.exe", "MZ");

    EXPECT_EQ(OpenLinkTarget("https://example.com/x"), LinkResult::Opened);
    EXPECT_EQ(OpenLinkTarget(good.string()), LinkResult::Opened);
    EXPECT_EQ(OpenLinkTarget(bad.string()), LinkResult::Refused);
    EXPECT_EQ(OpenLinkTarget(none.string()), LinkResult::Refused);
    EXPECT_EQ(OpenLinkTarget(exe.string()), LinkResult::Refused);
    // A path naming no file gives Missing rather than Refused.
    EXPECT_EQ(OpenLinkTarget((folder.Path() / "missing.url").string()), LinkResult::Missing);
    EXPECT_EQ(OpenLinkTarget("ftp://example.com"), LinkResult::Refused);
    // Only the two https addresses reached the opener; refused targets never called it.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/x", "https://example.com/p"}));

    // An opener that returns false turns an accepted address into Failed.
    SetUrlOpener([](const std::string&) { return false; });
    EXPECT_EQ(OpenLinkTarget("https://example.com/x"), LinkResult::Failed);
    // The recording lambda holds a reference to the local vector, so it is replaced with an empty
    // function before the test returns.
    SetUrlOpener({});
}

TEST(SingleInstance, SecondStartIsRefusedAndCanWakeTheFirst) {
    TempFolder folder;
    bool other = true;
    // other starts true to prove that Acquire clears it when no one holds the lock.
    auto first = SingleInstance::Acquire("Game", &other, folder.Path());
    ASSERT_TRUE(first);
    EXPECT_FALSE(other);
    EXPECT_FALSE(first->PollActivation());

    // The first holder still has the lock, so a second Acquire for the same name gives null and
    // sets other.
    auto second = SingleInstance::Acquire("Game", &other, folder.Path());
    EXPECT_FALSE(second);
    EXPECT_TRUE(other);
    // The notification reaches the holder; PollActivation reports it once and then reads false
    // again.
    EXPECT_TRUE(SingleInstance::NotifyRunningInstance("Game", folder.Path()));
    EXPECT_TRUE(first->PollActivation());
    EXPECT_FALSE(first->PollActivation());

    // Another product is independent; a released lock can be taken again.
    EXPECT_TRUE(SingleInstance::Acquire("Other", &other, folder.Path()));
    // Releasing the first holder frees the name for a new Acquire.
    first.reset();
    EXPECT_TRUE(SingleInstance::Acquire("Game", &other, folder.Path()));
    // Notifying a name no one holds returns false.
    EXPECT_FALSE(SingleInstance::NotifyRunningInstance("Nobody", folder.Path()));
}

} // namespace
} // namespace Tovo
