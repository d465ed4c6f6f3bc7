// Pack files: read-only archives of data files mapped into memory, with stream
// operations that read from the packs first and from the disk otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tovo {

class MappedFile;

// Every byte of a pack file is stored XOR this key, header and contents alike.
inline constexpr uint8_t kPakScrambleKey = 0xF7;
inline constexpr uint32_t kPakMagic = 0xBAC04AC0;
inline constexpr uint32_t kPakVersion = 0;

// Attribute bit of a find result that names a folder.
inline constexpr uint32_t kPakAttributeDirectory = 0x10;

// One result of FindFirst / FindNext. Times are Windows FILETIME values
// (100 ns units since 1601-01-01).
struct PakFindData {
    uint32_t attributes = 0;
    std::string fileName;
    uint64_t size = 0;
    uint64_t creationTime = 0;
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
};

using PakFindHandle = intptr_t;
inline constexpr PakFindHandle kPakInvalidFind = -1;

// An open file: a pack entry, an in-memory buffer or a disk stream. Created by
// OpenFile / PakOpenFile / PakOpenMemory and freed by CloseFile / PakCloseFile.
class PakFile;

// The operations of the pack layer. The registered instance serves the
// free-standing Pak* stream functions below.
class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;

    virtual bool AddPack(const std::string& path) = 0;
    virtual PakFile* OpenFile(const std::string& name, const char* mode) = 0;
    virtual int CloseFile(PakFile* file) = 0;
    // origin: 0 from the start, 1 from the current position, 2 from the end.
    virtual int SeekFile(PakFile* file, long offset, int origin) = 0;
    virtual long TellFile(PakFile* file) = 0;
    // Returns the number of whole elements read.
    virtual size_t ReadFile(void* buffer, size_t size, size_t count, PakFile* file) = 0;
    // Returns 0-255, or -1 at the end. Pack entries skip carriage returns.
    virtual int ReadChar(PakFile* file) = 0;
    virtual int UnreadChar(int c, PakFile* file) = 0;
    // Reads up to length - 1 characters through the first line feed; null at the end.
    virtual char* ReadLine(char* buffer, int length, PakFile* file) = 0;
    // Wide lines are not supported: reads nothing and returns the buffer unchanged.
    virtual wchar_t* ReadLineWide(wchar_t* buffer, int length, PakFile* file) = 0;
    virtual bool AtEnd(PakFile* file) = 0;

    virtual PakFindHandle FindFirst(const std::string& pattern, PakFindData* data) = 0;
    virtual bool FindNext(PakFindHandle handle, PakFindData* data) = 0;
    virtual bool FindClose(PakFindHandle handle) = 0;
};

class PakInterface : public PakInterfaceBase {
public:
    // The first instance constructed registers itself process-wide when no
    // other instance is registered; it unregisters itself when destroyed.
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Maps a pack and adds its directory. False for a missing or unmappable
    // file, a wrong magic or version, or a directory that is truncated or whose
    // sizes reach past the end of the file (then none of its entries is added).
    bool AddPack(const std::string& path) override;
    PakFile* OpenFile(const std::string& name, const char* mode) override;
    int CloseFile(PakFile* file) override;
    int SeekFile(PakFile* file, long offset, int origin) override;
    long TellFile(PakFile* file) override;
    size_t ReadFile(void* buffer, size_t size, size_t count, PakFile* file) override;
    int ReadChar(PakFile* file) override;
    int UnreadChar(int c, PakFile* file) override;
    char* ReadLine(char* buffer, int length, PakFile* file) override;
    wchar_t* ReadLineWide(wchar_t* buffer, int length, PakFile* file) override;
    bool AtEnd(PakFile* file) override;

    // Pack entries match only patterns containing "*"; when the packs have no
    // (more) matches the search continues on the disk.
    PakFindHandle FindFirst(const std::string& pattern, PakFindData* data) override;
    bool FindNext(PakFindHandle handle, PakFindData* data) override;
    bool FindClose(PakFindHandle handle) override;

    // A directory entry; public so that tools can list what was added.
    struct Entry {
        const MappedFile* pack = nullptr;
        std::string name; // as stored
        uint64_t fileTime = 0;
        uint64_t start = 0; // offset in the pack file
        uint64_t size = 0;
        uint32_t index = 0; // position in its pack's directory
    };
    // Keyed by the upper-cased stored name.
    const std::map<std::string, Entry>& Entries() const { return mEntries; }

    // Upper-cases a name, folds separators to single backslashes, resolves
    // ".." after a separator and strips the current folder from an absolute path.
    static std::string NormalizeName(const std::string& name);

private:
    struct FindState;
    bool FindInPacks(FindState& state, PakFindData* data);
    bool FindOnDisk(FindState& state, PakFindData* data);

    std::vector<std::unique_ptr<MappedFile>> mPacks;
    std::map<std::string, Entry> mEntries;
    std::map<PakFindHandle, std::unique_ptr<FindState>> mFinds;
    PakFindHandle mNextFind = 1;
};

// The process-wide registered interface, or null.
PakInterfaceBase* GetPakInterface();
// Registers an interface (or null) explicitly; returns the previous one.
PakInterfaceBase* SetPakInterface(PakInterfaceBase* pak);
// The program's own interface, created and registered on first use.
PakInterface& DefaultPakInterface();

// Stream functions through the registered interface, or straight to the disk
// when none is registered. Disk names may use either separator and are found
// without regard to case when no exact match exists.
PakFile* PakOpenFile(const std::string& name, const char* mode);
int PakCloseFile(PakFile* file);
int PakSeekFile(PakFile* file, long offset, int origin);
long PakTellFile(PakFile* file);
size_t PakReadFile(void* buffer, size_t size, size_t count, PakFile* file);
int PakReadChar(PakFile* file);
int PakUnreadChar(int c, PakFile* file);
char* PakReadLine(char* buffer, int length, PakFile* file);
bool PakAtEnd(PakFile* file);

// A read-only stream over a copy of the given bytes, with the same semantics
// as a pack entry (carriage returns skipped by PakReadChar / PakReadLine).
PakFile* PakOpenMemory(const void* data, size_t size);

// Reads a whole file through the registered interface; nullopt if it cannot be opened.
std::optional<std::vector<uint8_t>> PakReadWholeFile(const std::string& name);

struct PakFileCloser {
    void operator()(PakFile* file) const {
        if (file)
            PakCloseFile(file);
    }
};
using PakFilePtr = std::unique_ptr<PakFile, PakFileCloser>;

} // namespace Tovo
