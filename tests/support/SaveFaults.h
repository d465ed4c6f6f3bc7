// Ways to make saving fail without privileges, for the tests of what the game
// does then: each guard is active while it lives.
#pragma once

#include "platform/FileIO.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace TovoTest {

// A full disk: no file of this process may grow past `bytes`
// (RLIMIT_FSIZE). SIGXFSZ is ignored, so a write past the limit fails with
// EFBIG instead of ending the process. The limit leaves room for the log
// lines a test captures into a file.
class DiskFull {
public:
    explicit DiskFull(rlim_t bytes = 1024) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// A file that cannot be replaced (a read-only file system, or a folder the
// player may not write to): the written temporary file is taken away before
// the rename, which then fails as it would there.
class ReplaceFails {
public:
    ReplaceFails() {
        Tovo::SetBeforeAtomicRenameHook([](const std::filesystem::path& temp) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
        });
    }
    ~ReplaceFails() { Tovo::SetBeforeAtomicRenameHook({}); }
    ReplaceFails(const ReplaceFails&) = delete;
    ReplaceFails& operator=(const ReplaceFails&) = delete;
};

// A file's whole content, to compare before and after a failed save.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each way of failing, started by `start` and active while its result lives.
struct SaveFault {
    const char* what;
    std::function<std::shared_ptr<void>()> start;
};

inline const SaveFault kSaveFaults[] = {
    {"full disk", [] { return std::make_shared<DiskFull>(); }},
    {"file cannot be replaced", [] { return std::make_shared<ReplaceFails>(); }},
};

} // namespace TovoTest
