/*
 * Creates, lists and extracts pack files on disk. CreatePack walks a folder, turns each regular
 * file into a PakWriteEntry with a backslash-separated relative name, its bytes and a
 * 100-nanosecond tick time counted from 1601, and hands the list to WritePack. ListPack and
 * ExtractPack both open the pack through a PakInterface via LoadEntries, which returns pointers to
 * that interface's entries; each caller therefore keeps its PakInterface alive for as long as it
 * uses the list. ExtractPack checks every stored name with IsSafeEntryName before it writes any
 * file, then reads each entry through the interface and restores its time with FromFileTime.
 */
#include "PakTool.h"

#include "platform/Cp1251.h"
#include "resources/PakInterface.h"
#include "resources/PakWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <memory>

namespace Tovo::PakTool {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kEpochDifference = 116444736000000000LL; // 1601 to 1970 in 100 ns

// Reads the whole file into out, replacing what was there. It fails only when the file cannot be
// opened or the stream reports a hard error; reaching end of file is the normal way the read
// stops.
bool ReadFileBytes(const fs::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// The stored entries of a pack in directory order (the pack's own entry left out).
bool LoadEntries(const fs::path& pack, PakInterface& pak,
                 std::vector<const PakInterface::Entry*>& entries, std::string& error) {
    // On failure the entry list is left untouched and error names the pack.
    if (!pak.AddPack(pack.string())) {
        error = "Not a valid pack file: " + pack.string();
        return false;
    }
    // Entries whose start is zero are skipped. The sort below is what gives directory order, using
    // each entry's index rather than the order Entries() yields.
    for (const auto& [key, entry] : pak.Entries())
        if (entry.start != 0)
            entries.push_back(&entry);
    // Offsets alone do not order a zero-length entry against the entry that
    // follows it at the same offset.
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->index < b->index; });
    return true;
}

} // namespace

// Converts to the system clock, counts nanoseconds since 1970, divides by 100 to get ticks and
// adds the 1601 offset. Example: the 1970 epoch gives exactly kEpochDifference. A time before 1601
// would come out negative and is clamped to 0.
uint64_t ToFileTime(fs::file_time_type time) {
    using namespace std::chrono;
    const auto sys = file_clock::to_sys(time);
    const int64_t ticks = duration_cast<nanoseconds>(sys.time_since_epoch()).count() / 100;
    return uint64_t(std::max<int64_t>(0, ticks + kEpochDifference));
}

// Inverse of ToFileTime: values above INT64_MAX are clamped before the signed conversion, the 1601
// offset is removed, and the ticks are scaled back to nanoseconds on the system clock before
// moving to file_clock.
fs::file_time_type FromFileTime(uint64_t fileTime) {
    using namespace std::chrono;
    const int64_t ticks =
        int64_t(std::min<uint64_t>(fileTime, uint64_t(INT64_MAX))) - kEpochDifference;
    const sys_time<nanoseconds> sys{nanoseconds(ticks) * 100};
    return file_clock::from_sys(sys);
}

// Splits the name on both '\' and '/' and rejects a "." or ".." component, an empty name, a
// leading separator, any byte below 32 or a colon, and a trailing separator. Example: "img\a.png"
// passes, "img\..\a.png" fails at "..". Bytes of 128 and above pass because c is unsigned.
bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '\\' || name[0] == '/')
        return false;
    size_t start = 0;
    // The bound allows start to reach name.size(), so a final empty component after a trailing
    // separator is still examined; the check on name.back() rejects that case anyway.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "." || part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    for (unsigned char c : name)
        if (c < 32 || c == ':')
            return false;
    return name.back() != '\\' && name.back() != '/';
}

// Fails without writing when folder is not a directory or cannot be enumerated; otherwise the
// pack's success or failure comes from WritePack.
bool CreatePack(const fs::path& folder, const fs::path& pack, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "Not a folder: " + folder.string();
        return false;
    }
    std::vector<fs::path> files;
    // increment(ec) stops the walk at the first error, which is reported just below instead of
    // throwing.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    if (ec) {
        error = "Cannot read " + folder.string() + ": " + ec.message();
        return false;
    }
    // Sorting makes the entry order independent of the order the file system enumerates files.
    std::sort(files.begin(), files.end());

    // weakly_canonical works even when the pack does not exist yet, so the pack file can be
    // recognised among the inputs when it is written inside the folder.
    const fs::path packAbsolute = fs::weakly_canonical(pack, ec);
    std::vector<PakWriteEntry> entries;
    for (const fs::path& file : files) {
        if (fs::weakly_canonical(file, ec) == packAbsolute)
            continue; // a pack written into the folder it packs
        // Example: folder "res" and file "res/img/a.png" give "img/a.png", stored as "img\a.png".
        std::string name = file.lexically_relative(folder).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        PakWriteEntry entry;
        entry.name = name;
        if (!ReadFileBytes(file, entry.data)) {
            error = "Cannot read " + file.string();
            return false;
        }
        // An error from last_write_time is not reported; the entry is still packed.
        entry.fileTime = ToFileTime(fs::last_write_time(file, ec));
        entries.push_back(std::move(entry));
    }
    return WritePack(pack.string(), entries, &error);
}

// Prints one line per stored entry in directory order, then the count.
bool ListPack(const fs::path& pack, std::ostream& out, std::string& error) {
    PakInterface pak;
    std::vector<const PakInterface::Entry*> entries;
    if (!LoadEntries(pack, pak, entries, error))
        return false;
    for (const PakInterface::Entry* entry : entries) {
        // Subtracts the 1601 offset and divides ticks by 10,000,000 to get Unix seconds. If gmtime
        // returns null, the zeroed tm is printed instead.
        const int64_t unixSeconds = (int64_t(entry->fileTime) - kEpochDifference) / 10000000;
        std::time_t t = std::time_t(unixSeconds);
        std::tm tm{};
        if (const std::tm* utc = std::gmtime(&t))
            tm = *utc;
        out << std::setw(10) << entry->size << "  " << std::put_time(&tm, "%Y-%m-%d %H:%M:%S")
            << "  " << TerminalText(entry->name) << '\n';
    }
    // Example: one entry prints "1 file", zero or several print "N files".
    out << entries.size() << (entries.size() == 1 ? " file\n" : " files\n");
    return true;
}

// Works in two passes, so an unsafe name anywhere in the pack stops the extraction before any file
// is written.
bool ExtractPack(const fs::path& pack, const fs::path& folder, std::string& error) {
    PakInterface pak;
    std::vector<const PakInterface::Entry*> entries;
    if (!LoadEntries(pack, pak, entries, error))
        return false;
    for (const PakInterface::Entry* entry : entries) {
        if (!IsSafeEntryName(entry->name)) {
            error = "Refusing unsafe entry name: " + entry->name;
            return false;
        }
    }
    for (const PakInterface::Entry* entry : entries) {
        std::string relative = entry->name;
        // Stored names use backslashes; turning them into '/' lets the path split into folders on
        // any platform.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path target = folder / relative;
        std::error_code ec;
        // A failure to create the folder is not reported here; it shows up when the output file
        // cannot be opened and written.
        fs::create_directories(target.parent_path(), ec);
        PakFilePtr in(pak.OpenFile(entry->name, "rb"));
        std::vector<uint8_t> bytes(entry->size);
        // A missing handle or a short read both fail the whole extraction.
        if (!in || pak.ReadFile(bytes.data(), 1, bytes.size(), in.get()) != bytes.size()) {
            error = "Cannot read entry " + entry->name;
            return false;
        }
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Closing before the check makes a failed flush show up in the stream state.
        out.close();
        if (!out) {
            error = "Cannot write " + target.string();
            return false;
        }
        // A failure to set the time is ignored; the file contents are already written.
        fs::last_write_time(target, FromFileTime(entry->fileTime), ec);
    }
    return true;
}

} // namespace Tovo::PakTool
