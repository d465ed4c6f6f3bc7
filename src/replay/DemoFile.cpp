/*
 * Writes and reads the demo recording format: a header, tagged chunks that each carry a u32
 * payload size, and a closing checksum chunk, with all integers little-endian. WriteDemo builds
 * the bytes with Writer in the order INFO, one FILE per stored file, INPT, CHCK and, for a
 * finished demo, END, then appends a CRC of everything before it. ReadDemo first checks magic,
 * length, version and checksum. It then walks the chunks, giving each payload to a bounds-checked
 * Reader and the Read* helpers, and finally checks the recorded updates against END.
 */
#include "replay/DemoFile.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace Tovo {

namespace {

// 12 is the magic plus the u16 format version and the u16 zero that WriteDemo writes after it.
constexpr size_t kHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
// The trailer is a whole chunk: the "CRC " tag, size 4, and the u32 checksum.
constexpr size_t kTrailerSize = 12;
// One input record holds update, window, message, wParam, lParam and a flags byte, 29 bytes in
// all; a checkpoint holds update, screen hash and random state, 12 bytes.
constexpr size_t kInputSize = 4 + 4 + 4 + 8 + 8 + 1;
constexpr size_t kCheckpointSize = 4 + 4 + 4;

constexpr char kTagInfo[4] = {'I', 'N', 'F', 'O'};
constexpr char kTagFile[4] = {'F', 'I', 'L', 'E'};
constexpr char kTagInput[4] = {'I', 'N', 'P', 'T'};
constexpr char kTagCheckpoints[4] = {'C', 'H', 'C', 'K'};
constexpr char kTagEnd[4] = {'E', 'N', 'D', ' '};
constexpr char kTagCrc[4] = {'C', 'R', 'C', ' '};

class Writer {
public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    void U8(uint8_t v) { out.push_back(v); }
    // Integers are written least significant byte first, and Reader::Little reverses this.
    void U16(uint16_t v) {
        for (int i = 0; i < 2; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Strings longer than a u16 length are cut; the names stored are short.
    void Str(const std::string& s) {
        const size_t n = std::min<size_t>(s.size(), std::numeric_limits<uint16_t>::max());
        U16(static_cast<uint16_t>(n));
        Bytes(s.data(), n);
    }
    // Starts a chunk; EndChunk fills in its size.
    size_t BeginChunk(const char tag[4]) {
        Bytes(tag, 4);
        // at marks the size placeholder, and the caller passes it to EndChunk once the payload is
        // written.
        const size_t at = out.size();
        U32(0);
        return at;
    }
    void EndChunk(size_t at) {
        // The size counts only the payload: a chunk holding one u32 gives out.size() - at = 8,
        // minus the 4 placeholder bytes, which is 4.
        const auto size = static_cast<uint32_t>(out.size() - at - 4);
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    std::vector<uint8_t> out;
};

// Bounds-checked reading of one chunk's payload.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data(data) {}
    // pos never exceeds data.size(), so the subtraction cannot wrap, and a huge n is refused
    // rather than added to pos.
    bool Has(size_t n) const { return data.size() - pos >= n; }
    bool U8(uint8_t* v) {
        if (!Has(1))
            return false;
        *v = data[pos++];
        return true;
    }
    bool U16(uint16_t* v) {
        uint64_t x = 0;
        if (!Little(2, &x))
            return false;
        *v = static_cast<uint16_t>(x);
        return true;
    }
    bool U32(uint32_t* v) {
        uint64_t x = 0;
        if (!Little(4, &x))
            return false;
        *v = static_cast<uint32_t>(x);
        return true;
    }
    bool I32(int32_t* v) {
        uint32_t x = 0;
        if (!U32(&x))
            return false;
        *v = static_cast<int32_t>(x);
        return true;
    }
    bool U64(uint64_t* v) { return Little(8, v); }
    bool Str(std::string* s) {
        uint16_t n = 0;
        // A string is a u16 length followed by that many bytes, with no terminator.
        if (!U16(&n) || !Has(n))
            return false;
        s->assign(reinterpret_cast<const char*>(data.data() + pos), n);
        pos += n;
        return true;
    }
    bool Blob(size_t n, std::vector<uint8_t>* out) {
        if (!Has(n))
            return false;
        out->assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                    data.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        return true;
    }
    bool AtEnd() const { return pos == data.size(); }
    size_t Remaining() const { return data.size() - pos; }

private:
    bool Little(int n, uint64_t* v) {
        if (!Has(static_cast<size_t>(n)))
            return false;
        uint64_t x = 0;
        for (int i = 0; i < n; ++i)
            x |= static_cast<uint64_t>(data[pos + i]) << (8 * i);
        pos += static_cast<size_t>(n);
        *v = x;
        return true;
    }
    std::span<const uint8_t> data;
    size_t pos = 0;
};

uint32_t ReadU32At(std::span<const uint8_t> bytes, size_t at) {
    // Nothing is bounds-checked here; callers first make sure four bytes exist at at.
    return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

bool TagIs(std::span<const uint8_t> bytes, size_t at, const char tag[4]) {
    return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

bool Fail(std::string* error, const std::string& text) {
    if (error)
        *error = text;
    return false;
}

bool ReadInfo(Reader& r, DemoData* demo) {
    // Fields are read in WriteDemo's order, and AtEnd refuses trailing bytes; on false, the fields
    // read so far stay set.
    return r.Str(&demo->programVersion) && r.Str(&demo->productName) && r.I32(&demo->width) &&
           r.I32(&demo->height) && r.U32(&demo->randomSeed) &&
           r.U32(&demo->loadingFinishedUpdate) && r.U32(&demo->checkpointInterval) && r.AtEnd();
}

bool ReadFile(Reader& r, DemoData* demo, std::string* error) {
    uint8_t kind = 0;
    uint32_t size = 0;
    // The stored size must equal the rest of the payload exactly, so the Blob below cannot fail
    // and its result goes unchecked.
    if (!r.U8(&kind) || !r.U32(&size) || size != r.Remaining())
        return Fail(error, "a stored file's size does not match its chunk");
    // A kind whose name is empty is unknown, and each kind may appear only once, checked against
    // the files read so far.
    if (DemoFileKindName(static_cast<DemoFileKind>(kind)).empty())
        return Fail(error, "a stored file is of unknown kind " + std::to_string(kind));
    for (const DemoStoredFile& f : demo->files) {
        if (static_cast<uint8_t>(f.kind) == kind)
            return Fail(error, "the file " + DemoFileKindName(f.kind) + " is stored twice");
    }
    DemoStoredFile file;
    file.kind = static_cast<DemoFileKind>(kind);
    r.Blob(size, &file.bytes);
    demo->files.push_back(std::move(file));
    return true;
}

bool ReadInputs(Reader& r, DemoData* demo, std::string* error) {
    uint32_t count = 0;
    // The product is taken in 64 bits so that a huge count cannot wrap. Once it matches the
    // payload, every read in the loop has its bytes and goes unchecked.
    if (!r.U32(&count) || r.Remaining() != static_cast<uint64_t>(count) * kInputSize)
        return Fail(error, "the input records do not fill their chunk");
    demo->inputs.resize(count);
    uint32_t last = 0;
    for (DemoInput& in : demo->inputs) {
        uint64_t lParam = 0;
        uint8_t flags = 0;
        r.U32(&in.update);
        r.U32(&in.window);
        r.U32(&in.message);
        r.U64(&in.wParam);
        r.U64(&lParam);
        r.U8(&flags);
        in.lParam = static_cast<int64_t>(lParam);
        in.logical = (flags & 1) != 0;
        // Only bit 0 is defined, and any other set bit refuses the record. Equal updates pass, so
        // several inputs may share one update.
        if (flags & ~1u)
            return Fail(error, "an input record has unknown flags");
        if (in.update < last)
            return Fail(error, "the input records are out of order");
        last = in.update;
    }
    return true;
}

bool ReadCheckpoints(Reader& r, DemoData* demo, std::string* error) {
    uint32_t count = 0;
    if (!r.U32(&count) || r.Remaining() != static_cast<uint64_t>(count) * kCheckpointSize)
        return Fail(error, "the checkpoints do not fill their chunk");
    demo->checkpoints.resize(count);
    uint32_t last = 0;
    for (DemoCheckpoint& c : demo->checkpoints) {
        // As with inputs, the exact size check lets these reads go unchecked, and updates must
        // never decrease.
        r.U32(&c.update);
        r.U32(&c.screenHash);
        r.U32(&c.randomState);
        if (c.update < last)
            return Fail(error, "the checkpoints are out of order");
        last = c.update;
    }
    return true;
}

} // namespace

std::string DemoFileKindName(DemoFileKind kind) {
    switch (kind) {
    case DemoFileKind::Settings:
        return "settings.reg";
    case DemoFileKind::Profile:
        return "profile.dat";
    case DemoFileKind::BestTimes:
        return "data.dat";
    case DemoFileKind::HighScores:
        return "highscore.dat";
    case DemoFileKind::GameLog:
        return "game.log";
    }
    return std::string();
}

uint32_t DemoHash(std::span<const uint8_t> bytes, uint32_t crc) {
    // zlib takes at most a uInt per call.
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    uLong value = crc;
    while (left > 0) {
        const size_t n = std::min<size_t>(left, 1u << 30);
        value = crc32(value, p, static_cast<uInt>(n));
        p += n;
        left -= n;
    }
    return static_cast<uint32_t>(value);
}

std::vector<uint8_t> WriteDemo(const DemoData& demo) {
    Writer w;
    w.Bytes(kDemoMagic, sizeof kDemoMagic);
    w.U16(kDemoFormatVersion);
    w.U16(0);

    size_t at = w.BeginChunk(kTagInfo);
    w.Str(demo.programVersion);
    w.Str(demo.productName);
    // Width and height are stored as their 32-bit two's-complement bits, and I32 in ReadInfo
    // reverses the cast.
    w.U32(static_cast<uint32_t>(demo.width));
    w.U32(static_cast<uint32_t>(demo.height));
    w.U32(demo.randomSeed);
    w.U32(demo.loadingFinishedUpdate);
    w.U32(demo.checkpointInterval);
    w.EndChunk(at);

    for (const DemoStoredFile& file : demo.files) {
        at = w.BeginChunk(kTagFile);
        w.U8(static_cast<uint8_t>(file.kind));
        w.U32(static_cast<uint32_t>(file.bytes.size()));
        w.Bytes(file.bytes.data(), file.bytes.size());
        w.EndChunk(at);
    }

    at = w.BeginChunk(kTagInput);
    w.U32(static_cast<uint32_t>(demo.inputs.size()));
    for (const DemoInput& in : demo.inputs) {
        w.U32(in.update);
        w.U32(in.window);
        w.U32(in.message);
        w.U64(in.wParam);
        w.U64(static_cast<uint64_t>(in.lParam));
        w.U8(in.logical ? 1 : 0);
    }
    w.EndChunk(at);

    at = w.BeginChunk(kTagCheckpoints);
    w.U32(static_cast<uint32_t>(demo.checkpoints.size()));
    for (const DemoCheckpoint& c : demo.checkpoints) {
        w.U32(c.update);
        w.U32(c.screenHash);
        w.U32(c.randomState);
    }
    w.EndChunk(at);

    // END is written only for a finished recording, and ReadDemo sets finished only when it meets
    // this chunk.
    if (demo.finished) {
        at = w.BeginChunk(kTagEnd);
        w.U32(demo.finalUpdate);
        w.U32(demo.finalScreenHash);
        w.U32(demo.finalFilesHash);
        w.EndChunk(at);
    }

    // The checksum covers the header and every chunk but not the trailer, matching
    // bytes.first(trailer) in ReadDemo.
    const uint32_t crc = DemoHash(w.out);
    w.Bytes(kTagCrc, 4);
    w.U32(4);
    w.U32(crc);
    return std::move(w.out);
}

bool ReadDemo(std::span<const uint8_t> bytes, DemoData* demo, std::string* error) {
    *demo = DemoData();
    // The demo was reset just above, so on a failure it holds only what was read before it.
    if (bytes.size() < sizeof kDemoMagic ||
        std::memcmp(bytes.data(), kDemoMagic, sizeof kDemoMagic) != 0)
        return Fail(error, "not a demo file (it does not start with TOVODEMO)");
    // The cheap checks come before the checksum: magic, a minimum of header plus trailer (24
    // bytes), the maximum size, then the version.
    if (bytes.size() < kHeaderSize + kTrailerSize)
        return Fail(error, "the demo file is damaged: it is cut short");
    if (bytes.size() > kDemoMaxFileSize)
        return Fail(error, "the demo file is larger than any recording can be");
    // Bytes 8 and 9 hold the format version, little-endian.
    const uint16_t version = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
    if (version != kDemoFormatVersion) {
        return Fail(error, "the demo file has format version " + std::to_string(version) +
                               "; this program reads version " +
                               std::to_string(kDemoFormatVersion));
    }

    // The trailer must sit exactly at the end with size 4, and only then is the checksum compared.
    const size_t trailer = bytes.size() - kTrailerSize;
    if (!TagIs(bytes, trailer, kTagCrc) || ReadU32At(bytes, trailer + 4) != 4)
        return Fail(error, "the demo file is damaged: its end is missing (cut short?)");
    if (ReadU32At(bytes, trailer + 8) != DemoHash(bytes.first(trailer)))
        return Fail(error, "the demo file is damaged: its checksum does not match");

    bool haveInfo = false;
    bool haveInputs = false;
    bool haveCheckpoints = false;
    size_t pos = kHeaderSize;
    while (pos < trailer) {
        // Both tests subtract from trailer - pos, which the loop keeps positive, so a huge size
        // cannot overflow. For example, with 20 bytes left a chunk may claim at most 12.
        if (trailer - pos < kChunkHeaderSize)
            return Fail(error, "the demo file is damaged: a chunk header is cut short");
        const size_t size = ReadU32At(bytes, pos + 4);
        if (size > trailer - pos - kChunkHeaderSize)
            return Fail(error, "the demo file is damaged: a chunk runs past the end");
        const size_t tagAt = pos;
        // Each Reader sees only its own chunk's payload, so a malformed chunk cannot read into the
        // next one.
        Reader r(bytes.subspan(pos + kChunkHeaderSize, size));
        const std::string where = " (chunk at byte " + std::to_string(tagAt) + ")";
        std::string why;
        if (TagIs(bytes, tagAt, kTagInfo)) {
            if (haveInfo)
                return Fail(error, "the demo file is damaged: two INFO chunks" + where);
            if (!ReadInfo(r, demo))
                return Fail(error, "the demo file is damaged: the INFO chunk is malformed" + where);
            haveInfo = true;
        } else if (TagIs(bytes, tagAt, kTagFile)) {
            if (!ReadFile(r, demo, &why))
                return Fail(error, "the demo file is damaged: " + why + where);
        } else if (TagIs(bytes, tagAt, kTagInput)) {
            // A repeated INPT chunk is refused without being parsed, and the message names the
            // repeat instead of the parse error.
            if (haveInputs || !ReadInputs(r, demo, &why))
                return Fail(error, "the demo file is damaged: " +
                                       (haveInputs ? std::string("two INPT chunks") : why) + where);
            haveInputs = true;
        } else if (TagIs(bytes, tagAt, kTagCheckpoints)) {
            if (haveCheckpoints || !ReadCheckpoints(r, demo, &why))
                return Fail(error, "the demo file is damaged: " +
                                       (haveCheckpoints ? std::string("two CHCK chunks") : why) +
                                       where);
            haveCheckpoints = true;
        } else if (TagIs(bytes, tagAt, kTagEnd)) {
            if (demo->finished || !r.U32(&demo->finalUpdate) || !r.U32(&demo->finalScreenHash) ||
                !r.U32(&demo->finalFilesHash) || !r.AtEnd())
                return Fail(error, "the demo file is damaged: the END chunk is malformed" + where);
            demo->finished = true;
        } else if (TagIs(bytes, tagAt, kTagCrc)) {
            // A CRC chunk anywhere but the trailer is refused; chunks with any other tag are
            // skipped.
            return Fail(error, "the demo file is damaged: a checksum chunk before the end" + where);
        }
        // The size check above keeps pos at or before trailer.
        pos += kChunkHeaderSize + size;
    }
    // Only INFO is required, so a demo without INPT or CHCK chunks reads with empty lists.
    if (!haveInfo)
        return Fail(error, "the demo file is damaged: it has no INFO chunk");
    if (demo->finished) {
        // Records are in order, so checking the last one against finalUpdate covers them all.
        if (!demo->inputs.empty() && demo->inputs.back().update > demo->finalUpdate)
            return Fail(error, "the demo file is damaged: input is recorded after its end");
        if (!demo->checkpoints.empty() && demo->checkpoints.back().update > demo->finalUpdate)
            return Fail(error, "the demo file is damaged: a checkpoint lies after its end");
    }
    return true;
}

} // namespace Tovo
