// A small pull reader for XML text: one item (start tag, end tag, text,
// instruction or comment) per call. Single-byte text, UTF-8 and UTF-16.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tovo {

class PakFile;

enum XmlItemKind {
    ItemNone = 0,
    ItemStart = 1,
    ItemEnd = 2,
    ItemText = 3,
    ItemInstruction = 4,
    ItemComment = 5,
};

struct XmlItem {
    XmlItemKind kind = ItemNone;
    // Open start tags before this item, joined with "/".
    std::string section;
    // Tag name, text, or instruction target.
    std::string value;
    // Comment text, or what follows the target of an instruction.
    std::string instruction;
    std::map<std::string, std::string> attributes;
    // Attribute names in document order; a repeated name is listed again.
    std::vector<std::string> attributeOrder;

    void Clear();
};

class XMLParser {
public:
    enum class Encoding { SingleByte, Utf8, Utf16 };

    XMLParser();
    ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Opens a file through the pack layer and detects its encoding from a
    // byte-order mark unless one was fixed with SetEncoding.
    bool OpenDocument(const std::string& fileName);
    // The same over bytes in memory; name is reported as the document name.
    bool OpenBuffer(const void* data, size_t size, const std::string& name);

    // The next item; false at the clean end of the document or on an error
    // (then Failed() is true).
    bool ReadItem(XmlItem& item);

    bool Failed() const { return mFailed; }
    const std::string& ErrorText() const { return mError; }
    int LineNumber() const { return mLine; }
    const std::string& DocumentName() const { return mFileName; }
    void RecordFailure(const std::string& message);

    // Fixes the encoding for the next open instead of detecting it.
    void SetEncoding(Encoding encoding);
    // Comments are skipped unless made visible.
    void SetCommentsVisible(bool visible) { mCommentsVisible = visible; }

private:
    static constexpr int kEof = -1;
    static constexpr int kIllegal = -2;

    bool Start(PakFile* file, const std::string& name);
    void Close();
    int NextRawChar();
    int ReadSingleByte();
    int ReadUtf8();
    int ReadUtf16();
    int ReadByte();
    int GetChar();
    void PushBack(int c) { mPushBack.push_back(c); }
    std::string ConvertWide(const std::u16string& text) const;

    std::string mFileName;
    std::string mError;
    bool mFailed = false;
    int mLine = 1;
    PakFile* mFile = nullptr;
    std::string mSection;
    std::vector<int> mPushBack;
    Encoding mEncoding = Encoding::SingleByte;
    bool mEncodingFixed = false;
    bool mBigEndian = false;
    bool mFirstChar = true;
    bool mCommentsVisible = false;
    uint8_t mBuf[4096];
    size_t mBufPos = 0;
    size_t mBufLen = 0;
};

// Replaces the entities lt, amp, gt, quot, apos, nbsp and cr; any other name
// between "&" and a later ";" leaves only the "&".
std::string XmlDecodeEntities(const std::string& text);
std::u16string XmlDecodeEntities(const std::u16string& text);

} // namespace Tovo
