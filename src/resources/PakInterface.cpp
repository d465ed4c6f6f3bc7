/*
 * Implements the stream layer the loaders read through. A PakFile is a stdio file, a window into a
 * memory-mapped pack whose bytes are XORed with a key on read, or a copied buffer with key 0, and
 * the *Any helpers switch on which it is. PakInterface indexes pack entries by upper-case name
 * with backslashes, serves read-mode opens from that index and falls back to disk otherwise. It
 * enumerates matches from packs first, then from disk. The free Pak* functions forward to the
 * registered interface if there is one, otherwise straight to the helpers.
 */
#include "resources/PakInterface.h"

#include "platform/MappedFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Tovo {

// A non-null stream marks a disk file. Otherwise data, size and pos describe a byte range read
// through key.
class PakFile {
public:
    // A pack entry or a memory buffer: bytes XOR key.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    uint8_t key = 0;
    // SeekAny keeps this within 0..size, and reads advance it.
    int64_t pos = 0;
    // A disk file.
    std::FILE* stream = nullptr;
    // The copy behind PakOpenMemory.
    std::vector<uint8_t> owned;
};

namespace {

// Holds at most one interface for the Pak* functions. Null means direct disk and memory access.
std::atomic<PakInterfaceBase*> gPakRegistry{nullptr};

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string UpperCase(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Only r, rb and rt, in any case, count as read mode. Only these can be served from packs.
bool IsReadMode(const char* mode) {
    if (!mode)
        return false;
    std::string m = UpperCase(mode);
    return m == "R" || m == "RB" || m == "RT";
}

// Opens a disk file: separators are converted, and a name that does not exist
// exactly is looked up without regard to case (for writing: its folder).
std::FILE* OpenDiskStream(const std::string& name, const char* mode) {
    if (name.empty() || !mode)
        return nullptr;
    std::string path;
    // Any mode containing r resolves the whole path case-insensitively. Write modes resolve only
    // the folder, because the file itself may not exist yet. For example, "Data/New.dat" resolves
    // "Data" and appends "/New.dat".
    if (IsReadMode(mode) || std::strchr(mode, 'r')) {
        path = ResolvePathCaseInsensitive(name).string();
    } else {
        std::string plain = NormaliseSeparators(name);
        size_t slash = plain.find_last_of('/');
        // No slash, or a slash at 0 (the root), leaves the path as given.
        if (slash == std::string::npos || slash == 0) {
            path = plain;
        } else {
            path =
                ResolvePathCaseInsensitive(plain.substr(0, slash)).string() + plain.substr(slash);
        }
    }
    std::error_code ec;
    // Directories are never returned as streams.
    if (std::filesystem::is_directory(path, ec))
        return nullptr;
    return std::fopen(path.c_str(), mode);
}

PakFile* OpenDiskFile(const std::string& name, const char* mode) {
    std::FILE* stream = OpenDiskStream(name, mode);
    if (!stream)
        return nullptr;
    auto* file = new PakFile();
    file->stream = stream;
    return file;
}

int CloseAny(PakFile* file) {
    if (!file)
        return -1;
    int result = 0;
    // Pack and memory files own no stream, only the PakFile itself. The mapped bytes stay with
    // their pack.
    if (file->stream)
        result = std::fclose(file->stream);
    delete file;
    return result;
}

int SeekAny(PakFile* file, long offset, int origin) {
    if (!file)
        return -1;
    if (file->stream) {
        // Origins 0, 1 and 2 map to SET, CUR and END. Any other value becomes SEEK_END for disk
        // files but leaves pos unchanged for memory files.
        int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
        return std::fseek(file->stream, offset, whence);
    }
    int64_t size = int64_t(file->size);
    int64_t pos = file->pos;
    if (origin == 0)
        pos = offset;
    else if (origin == 1)
        pos += offset;
    else if (origin == 2)
        pos = size + offset;
    // Memory seeks never fail. Out-of-range targets are clamped, so with size 100, origin 2 and
    // offset +10 lands on 100, and callers compare tell afterwards.
    file->pos = std::clamp<int64_t>(pos, 0, size);
    return 0;
}

long TellAny(PakFile* file) {
    if (!file)
        return -1;
    if (file->stream)
        return std::ftell(file->stream);
    return long(file->pos);
}

size_t ReadAny(void* buffer, size_t size, size_t count, PakFile* file) {
    if (!file || !buffer || size == 0 || count == 0)
        return 0;
    if (file->stream)
        return std::fread(buffer, size, count, file->stream);
    // Copies whole remaining bytes but counts whole elements. For example, size 4, count 10 and 9
    // bytes left copies all 9 bytes, advances pos by 9 and returns 2.
    uint64_t remaining = file->pos < int64_t(file->size) ? file->size - uint64_t(file->pos) : 0;
    uint64_t wanted = count > remaining / size ? remaining : uint64_t(size) * count;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint8_t* in = file->data + file->pos;
    const uint8_t key = file->key;
    for (uint64_t i = 0; i < wanted; ++i)
        out[i] = in[i] ^ key;
    file->pos += int64_t(wanted);
    return size_t(wanted / size);
}

int ReadCharAny(PakFile* file) {
    if (!file)
        return -1;
    if (file->stream)
        return std::fgetc(file->stream);
    // For pack and memory files, carriage returns are skipped, and -1 marks the end of the data.
    while (file->pos < int64_t(file->size)) {
        int c = file->data[file->pos++] ^ file->key;
        if (c != '\r')
            return c;
    }
    return -1;
}

int UnreadCharAny(int c, PakFile* file) {
    if (!file)
        return -1;
    if (file->stream)
        return std::ungetc(c, file->stream);
    // Steps back one byte instead of storing c, so the next read gives the byte that was
    // originally there.
    if (file->pos > 0)
        --file->pos;
    return c;
}

char* ReadLineAny(char* buffer, int length, PakFile* file) {
    if (!file || !buffer || length <= 0)
        return nullptr;
    if (file->stream)
        return std::fgets(buffer, length, file->stream);
    if (file->pos >= int64_t(file->size))
        return nullptr;
    int stored = 0;
    // Stops after a newline (which is kept), at length - 1 stored characters, or at the end.
    // Dropped '\r' characters do not count toward the limit.
    while (stored < length - 1 && file->pos < int64_t(file->size)) {
        char c = char(file->data[file->pos++] ^ file->key);
        if (c == '\r')
            continue;
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    buffer[stored] = '\0';
    return buffer;
}

bool AtEndAny(PakFile* file) {
    if (!file)
        return true;
    if (file->stream)
        return std::feof(file->stream) != 0;
    return file->pos >= int64_t(file->size);
}

// Bounds-checked little-endian reader over the unscrambled pack bytes.
class PackReader {
public:
    PackReader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    bool Bytes(void* out, size_t n) {
        // Written as a comparison with the remaining bytes, so mPos + n cannot overflow, and mPos
        // never exceeds mSize.
        if (n > mSize - mPos)
            return false;
        auto* dst = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            dst[i] = mData[mPos + i] ^ kPakScrambleKey;
        mPos += n;
        return true;
    }
    bool U8(uint8_t& v) { return Bytes(&v, 1); }
    bool U32(uint32_t& v) {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool U64(uint64_t& v) {
        uint32_t lo = 0, hi = 0;
        if (!U32(lo) || !U32(hi))
            return false;
        v = uint64_t(hi) << 32 | lo;
        return true;
    }
    size_t Position() const { return mPos; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// Case-insensitive wildcard match ("*" any run, "?" any one character).
bool WildcardMatch(const std::string& pattern, const std::string& name) {
    // Greedy matching with one backtrack point. After a mismatch, the last '*' absorbs one more
    // character of name and matching resumes. For example, "*.TGA" against "a.b.tga" first fails
    // at "b", then retries until ".tga" lines up.
    size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// 100 ns units since 1601 from a file time.
uint64_t ToFileTime(std::filesystem::file_time_type time) {
    using namespace std::chrono;
    // The ticks count 100 ns steps from the system clock epoch. The added constant shifts them to
    // the 1601 base, and earlier times are reported as 0.
    auto sys = file_clock::to_sys(time);
    int64_t ticks = duration_cast<nanoseconds>(sys.time_since_epoch()).count() / 100;
    constexpr int64_t kEpochDifference = 116444736000000000LL;
    int64_t value = ticks + kEpochDifference;
    return value < 0 ? 0 : uint64_t(value);
}

} // namespace

// One enumeration. Packs are walked in key order, resuming after lastKey, and then the disk
// results are gathered once and handed out through diskIndex.
struct PakInterface::FindState {
    std::string pattern;
    bool started = false; // a pack entry has been returned
    std::string lastKey;
    bool onDisk = false;
    std::vector<PakFindData> diskResults;
    size_t diskIndex = 0;
};

PakInterface::PakInterface() {
    PakInterfaceBase* expected = nullptr;
    // Only the first constructed instance registers itself; later ones leave the registry as is.
    gPakRegistry.compare_exchange_strong(expected, this);
}

PakInterface::~PakInterface() {
    PakInterfaceBase* expected = this;
    // Clears the registry only if this instance is still registered, so a replacement set through
    // SetPakInterface stays in place.
    gPakRegistry.compare_exchange_strong(expected, nullptr);
}

namespace {

// Steps 2 to 4 of name normalisation: separators, "..", upper case.
std::string NormalizeBody(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (IsSeparator(c)) {
            // A run of separators collapses to one backslash.
            if (out.empty() || out.back() != '\\')
                out += '\\';
            continue;
        }
        // ".." counts only as a whole component: followed by a separator or the end, and, below,
        // preceded by a backslash.
        bool dotDot = c == '.' && i + 1 < in.size() && in[i + 1] == '.' &&
                      (i + 2 == in.size() || IsSeparator(in[i + 2]));
        // For example, "a/b/../c" builds "A\B\", then ".." removes "B\" and "c" follows, giving
        // "A\C". A leading "..", or one reached after everything has been removed, is copied as
        // plain text.
        if (dotDot && !out.empty() && out.back() == '\\') {
            // Remove the previous folder name, never going before the start;
            // the separator after ".." is not written again.
            out.pop_back();
            size_t back = out.find_last_of('\\');
            out.erase(back == std::string::npos ? 0 : back + 1);
            ++i;
            while (i + 1 < in.size() && IsSeparator(in[i + 1]))
                ++i;
            continue;
        }
        out += UpperAscii(c);
    }
    return out;
}

} // namespace

std::string PakInterface::NormalizeName(const std::string& name) {
    std::string out = NormalizeBody(name);
    // An absolute name inside the current folder becomes relative to it.
    if (!name.empty() && IsSeparator(name[0])) {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        // For example, current folder "/g/run" and name "/g/run/data/x.png" give "DATA\X.PNG". The
        // name must be strictly longer than the prefix to be shortened.
        if (!ec && !cwd.empty()) {
            std::string prefix = NormalizeBody(cwd);
            if (prefix.empty() || prefix.back() != '\\')
                prefix += '\\';
            if (out.size() > prefix.size() && out.compare(0, prefix.size(), prefix) == 0)
                out.erase(0, prefix.size());
        }
    }
    return out;
}

bool PakInterface::AddPack(const std::string& path) {
    std::string resolved = ResolvePathCaseInsensitive(path).string();
    // The mapping and the pack's own entry are kept even if the header check below fails. So the
    // file can still be opened under its own name.
    std::unique_ptr<MappedFile> mapped = MappedFile::Open(resolved);
    if (!mapped)
        return false;
    const MappedFile* pack = mapped.get();
    mPacks.push_back(std::move(mapped));

    // The pack's own entry, so that its header can be read through OpenFile.
    Entry self;
    self.pack = pack;
    self.name = path;
    self.start = 0;
    self.size = pack->Size();
    mEntries[NormalizeName(path)] = self;

    PackReader reader(pack->Data(), pack->Size());
    uint32_t magic = 0, version = 0;
    // Both the magic and the version must match exactly.
    if (!reader.U32(magic) || !reader.U32(version) || magic != kPakMagic || version != kPakVersion)
        return false;

    std::vector<Entry> found;
    uint64_t offset = 0;
    for (;;) {
        uint8_t flags = 0;
        // Each record is a flag byte (bit 7 ends the list), a name length byte, the name, a 32-bit
        // size and a 64-bit file time, all little-endian and scrambled.
        if (!reader.U8(flags))
            return false; // no end flag: truncated directory
        if (flags & 0x80)
            break;
        uint8_t length = 0;
        Entry entry;
        entry.pack = pack;
        entry.name.resize(0);
        if (!reader.U8(length))
            return false;
        entry.name.resize(length);
        uint32_t size = 0;
        if (!reader.Bytes(entry.name.data(), length) || !reader.U32(size) ||
            !reader.U64(entry.fileTime))
            return false;
        // Offsets are relative to the end of the directory until its size is known. Contents lie
        // back to back in record order, so sizes 10 and 20 start at 0 and 10.
        entry.start = offset;
        entry.size = size;
        entry.index = uint32_t(found.size());
        offset += size;
        found.push_back(std::move(entry));
    }
    const uint64_t headerSize = reader.Position();
    // One check on the total puts every entry's range inside the mapping.
    if (headerSize + offset > pack->Size())
        return false; // contents reach past the end of the file

    for (Entry& entry : found) {
        entry.start += headerSize;
        // Keys here are only upper-cased, while lookups go through NormalizeName. A repeated name,
        // in this pack or a later one, replaces the earlier entry.
        std::string key = UpperCase(entry.name);
        mEntries[key] = std::move(entry);
    }
    return true;
}

PakFile* PakInterface::OpenFile(const std::string& name, const char* mode) {
    if (IsReadMode(mode)) {
        // Only read modes consult packs, so a write to a packed name goes to disk.
        auto it = mEntries.find(NormalizeName(name));
        if (it != mEntries.end()) {
            const Entry& entry = it->second;
            auto* file = new PakFile();
            // The PakFile points into the mapping held in mPacks and owns none of it.
            file->data = entry.pack->Data() + entry.start;
            file->size = entry.size;
            file->key = kPakScrambleKey;
            return file;
        }
    }
    return OpenDiskFile(name, mode);
}

int PakInterface::CloseFile(PakFile* file) {
    return CloseAny(file);
}

int PakInterface::SeekFile(PakFile* file, long offset, int origin) {
    return SeekAny(file, offset, origin);
}

long PakInterface::TellFile(PakFile* file) {
    return TellAny(file);
}

size_t PakInterface::ReadFile(void* buffer, size_t size, size_t count, PakFile* file) {
    return ReadAny(buffer, size, count, file);
}

int PakInterface::ReadChar(PakFile* file) {
    return ReadCharAny(file);
}

int PakInterface::UnreadChar(int c, PakFile* file) {
    return UnreadCharAny(c, file);
}

char* PakInterface::ReadLine(char* buffer, int length, PakFile* file) {
    return ReadLineAny(buffer, length, file);
}

wchar_t* PakInterface::ReadLineWide(wchar_t* buffer, int, PakFile*) {
    return buffer;
}

bool PakInterface::AtEnd(PakFile* file) {
    return AtEndAny(file);
}

bool PakInterface::FindInPacks(FindState& state, PakFindData* data) {
    const std::string& pattern = state.pattern;
    // Pack search needs a '*'. The text before the first star must be a key prefix and the text
    // after it a key suffix, while ".*" after the star matches anything. "DATA\*.PNG" also matches
    // "DATA\SUB\A.PNG", since the star spans backslashes.
    size_t star = pattern.find('*');
    if (star == std::string::npos)
        return false;
    const std::string prefix = pattern.substr(0, star);
    const std::string rest = pattern.substr(star + 1);

    // Resumes strictly after the last returned key, relying on the map's sorted order.
    auto it = state.started ? mEntries.upper_bound(state.lastKey) : mEntries.begin();
    for (; it != mEntries.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool match = rest.empty() || rest == ".*" ||
                     (key.size() >= rest.size() &&
                      key.compare(key.size() - rest.size(), rest.size(), rest) == 0);
        if (!match)
            continue;
        state.started = true;
        state.lastKey = key;
        if (data) {
            const Entry& entry = it->second;
            size_t tail = std::min(rest.size(), key.size());
            // The directory flag is set when a backslash occurs in the last rest.size() characters
            // of the key.
            bool folder = key.find('\\', key.size() - tail) != std::string::npos;
            data->attributes = folder ? kPakAttributeDirectory : 0;
            size_t slash = entry.name.find_last_of('\\');
            // Only the part after the last backslash of the stored name is returned.
            data->fileName = slash == std::string::npos ? entry.name : entry.name.substr(slash + 1);
            data->size = entry.size;
            data->creationTime = data->lastAccessTime = data->lastWriteTime = entry.fileTime;
        }
        return true;
    }
    return false;
}

bool PakInterface::FindOnDisk(FindState& state, PakFindData* data) {
    // Disk results are collected on the first disk call, then handed out one per call in name
    // order.
    if (!state.onDisk) {
        state.onDisk = true;
        state.diskResults.clear();
        state.diskIndex = 0;
        std::string pattern = state.pattern;
        size_t slash = pattern.find_last_of('\\');
        std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash);
        std::string leaf = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
        // "*.*" becomes "*", so names without a dot also match.
        if (leaf == "*.*")
            leaf = "*";
        std::filesystem::path dir =
            folder.empty() ? std::filesystem::path(".") : ResolvePathCaseInsensitive(folder);
        // A pattern starting with a backslash lists the root folder.
        if (slash == 0)
            dir = "/";
        std::error_code ec;
        std::filesystem::directory_iterator iter(dir, ec);
        // An error opening or stepping the iterator ends the listing with what has been collected
        // so far.
        for (; !ec && iter != std::filesystem::directory_iterator(); iter.increment(ec)) {
            const auto& item = *iter;
            std::string name = item.path().filename().string();
            if (!WildcardMatch(leaf, name))
                continue;
            PakFindData result;
            std::error_code statError;
            bool isDir = item.is_directory(statError);
            result.attributes = isDir ? kPakAttributeDirectory : 0;
            result.fileName = name;
            result.size = isDir ? 0 : uint64_t(item.file_size(statError));
            // Size or time errors leave 0 rather than dropping the entry.
            if (statError)
                result.size = 0;
            auto time = item.last_write_time(statError);
            uint64_t fileTime = statError ? 0 : ToFileTime(time);
            result.creationTime = result.lastAccessTime = result.lastWriteTime = fileTime;
            state.diskResults.push_back(std::move(result));
        }
        std::sort(
            state.diskResults.begin(), state.diskResults.end(),
            [](const PakFindData& a, const PakFindData& b) { return a.fileName < b.fileName; });
    }
    if (state.diskIndex >= state.diskResults.size())
        return false;
    if (data)
        *data = state.diskResults[state.diskIndex];
    ++state.diskIndex;
    return true;
}

PakFindHandle PakInterface::FindFirst(const std::string& pattern, PakFindData* data) {
    auto state = std::make_unique<FindState>();
    state->pattern = NormalizeName(pattern);
    // Packs are searched first, and the disk only when they have no match. No handle is made when
    // neither matches.
    if (!FindInPacks(*state, data) && !FindOnDisk(*state, data))
        return kPakInvalidFind;
    // Handles come from a counter, and their state is kept until FindClose.
    PakFindHandle handle = mNextFind++;
    mFinds[handle] = std::move(state);
    return handle;
}

bool PakInterface::FindNext(PakFindHandle handle, PakFindData* data) {
    auto it = mFinds.find(handle);
    if (it == mFinds.end())
        return false;
    FindState& state = *it->second;
    // Once the disk phase has started, packs are not consulted again.
    if (state.onDisk)
        return FindOnDisk(state, data);
    if (FindInPacks(state, data))
        return true;
    return FindOnDisk(state, data);
}

bool PakInterface::FindClose(PakFindHandle handle) {
    // Unknown handles are ignored, and success is always reported.
    mFinds.erase(handle);
    return true;
}

PakInterfaceBase* GetPakInterface() {
    return gPakRegistry.load();
}

PakInterfaceBase* SetPakInterface(PakInterfaceBase* pak) {
    // Returns the previous interface so the caller can restore it.
    return gPakRegistry.exchange(pak);
}

PakInterface& DefaultPakInterface() {
    // Constructed on first call. If nothing is registered yet, its constructor registers it.
    static PakInterface instance;
    return instance;
}

PakFile* PakOpenFile(const std::string& name, const char* mode) {
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->OpenFile(name, mode);
    return OpenDiskFile(name, mode);
}

int PakCloseFile(PakFile* file) {
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->CloseFile(file);
    return CloseAny(file);
}

int PakSeekFile(PakFile* file, long offset, int origin) {
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->SeekFile(file, offset, origin);
    return SeekAny(file, offset, origin);
}

long PakTellFile(PakFile* file) {
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->TellFile(file);
    return TellAny(file);
}

size_t PakReadFile(void* buffer, size_t size, size_t count, PakFile* file) {
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->ReadFile(buffer, size, count, file);
    return ReadAny(buffer, size, count, file);
}

int PakReadChar(PakFile* file) {
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->ReadChar(file);
    return ReadCharAny(file);
}

int PakUnreadChar(int c, PakFile* file) {
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->UnreadChar(c, file);
    return UnreadCharAny(c, file);
}

char* PakReadLine(char* buffer, int length, PakFile* file) {
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->ReadLine(buffer, length, file);
    return ReadLineAny(buffer, length, file);
}

bool PakAtEnd(PakFile* file) {
    if (PakInterfaceBase* pak = GetPakInterface())
        return pak->AtEnd(file);
    return AtEndAny(file);
}

PakFile* PakOpenMemory(const void* data, size_t size) {
    auto* file = new PakFile();
    // The data is copied, so the caller's buffer may be freed afterwards. A null or empty buffer
    // gives an empty file.
    if (size > 0 && data)
        file->owned.assign(static_cast<const uint8_t*>(data),
                           static_cast<const uint8_t*>(data) + size);
    file->data = file->owned.data();
    file->size = file->owned.size();
    file->key = 0;
    return file;
}

std::optional<std::vector<uint8_t>> PakReadWholeFile(const std::string& name) {
    PakFilePtr file(PakOpenFile(name, "rb"));
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        size_t n = PakReadFile(chunk, 1, sizeof(chunk), file.get());
        bytes.insert(bytes.end(), chunk, chunk + n);
        // A short read, at the end of data or on a read error, ends the loop.
        if (n < sizeof(chunk))
            break;
    }
    return bytes;
}

} // namespace Tovo
