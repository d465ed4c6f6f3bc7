#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace Tovo {

// One running instance per product and user: a lock file held with an
// exclusive advisory lock (released by the system when the process ends, so
// a crashed instance never blocks the next start) and a local datagram socket
// through which a later start asks the running instance to come forward.
class SingleInstance {
public:
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Tries to become the instance for `name` (files live in `folder`, by
    // default the runtime folder). Returns null when another instance holds
    // the lock (then `otherRunning` is true) or the lock file cannot be made.
    static std::unique_ptr<SingleInstance> Acquire(const std::string& name, bool* otherRunning,
                                                   const std::filesystem::path& folder = {});

    // Asks the running instance for `name` to raise its window. True when the
    // request was delivered.
    static bool NotifyRunningInstance(const std::string& name,
                                      const std::filesystem::path& folder = {});

    // True once for every activation request received since the last call.
    // Never blocks.
    bool PollActivation();

private:
    SingleInstance() = default;
    int lockFd_ = -1;
    int socketFd_ = -1;
    std::filesystem::path socketPath_;
};

} // namespace Tovo
