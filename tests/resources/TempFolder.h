// A fresh temporary folder that is also the current folder while it lives.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace TovoTest {

class TempFolder {
public:
    TempFolder() {
        // The counter keeps names apart within one process. The random_device value keeps them
        // apart between processes.
        static std::atomic<int> counter{0};
        auto base = std::filesystem::temp_directory_path();
        mPath = base / ("tovo-res-" + std::to_string(std::random_device{}()) + "-" +
                        std::to_string(counter++));
        // Clears any leftover folder of the same name before it is reused.
        std::filesystem::remove_all(mPath);
        std::filesystem::create_directories(mPath);
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(mPath);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overloads keep the destructor from throwing. Restoring the previous
        // folder first moves the process out of mPath before it is deleted.
        std::filesystem::current_path(mPrevious, ec);
        std::filesystem::remove_all(mPath, ec);
    }
    // Copying is deleted so only one object restores the folder and removes mPath.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

    // Writes a file relative to the folder, creating its parents.
    static void Write(const std::filesystem::path& relative, const std::string& bytes) {
        // Paths are relative to the current folder, which is this folder only while an object
        // lives.
        if (relative.has_parent_path())
            std::filesystem::create_directories(relative.parent_path());
        std::ofstream out(relative, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    static void Write(const std::filesystem::path& relative, const std::vector<uint8_t>& bytes) {
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    static std::string Read(const std::filesystem::path& relative) {
        std::ifstream in(relative, std::ios::binary);
        // Reads the whole file as raw bytes. A missing file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path mPath;
    std::filesystem::path mPrevious;
};

// Copies each char into a byte, for building entry data from text.
inline std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace TovoTest
