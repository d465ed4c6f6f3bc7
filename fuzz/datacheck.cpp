// Fuzzes the data checker with a hostile scene archive and text table (the
// first two bytes give the archive's share of the input). The checker is a
// tool, so its source is compiled in here.
#include "../tools/datacheck/DataCheck.cpp"

#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                                ("tovo_fuzz_datacheck_" + std::to_string(getpid()));
    static const bool made = std::filesystem::create_directories(folder / "data");
    (void)made;
    if (size < 2) {
        return 0;
    }
    const size_t split = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    std::ofstream(folder / "data/data.dtm", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 2), std::streamsize(split));
    std::ofstream(folder / "data/data.dtt", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 2 + split), std::streamsize(size - 2 - split));
    Tovo::DataCheck::CheckDataFolder(folder);
    return 0;
}
