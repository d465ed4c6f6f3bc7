/*
 * Pulls one XML item at a time from a pack file or a memory buffer. ReadByte buffers raw bytes,
 * and the single-byte, UTF-8 or UTF-16 reader chosen in Start decodes them to 16-bit characters.
 * GetChar serves pushed-back characters first and counts lines, and it feeds the character state
 * machine in ReadItem. ReadItem keeps the path of open elements in mSection, checks each end tag
 * against it, and turns an empty element into a start item followed by an end item by pushing the
 * closing tag back into the stream. Once a recorded failure exists, every read returns false until
 * the next open.
 */
#include "resources/XMLParser.h"

#include "platform/Cp1251.h"
#include "resources/PakInterface.h"

#include <algorithm>

namespace Tovo {

namespace {

bool IsWhite(int c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Control means codes 0 to 31 other than tab, CR and LF, because the space is white; the negative
// kEof and kIllegal codes fall outside the range.
bool IsControl(int c) {
    return c >= 0 && c <= 32 && !IsWhite(c);
}

// Scans once and copies plain characters. Each "&" up to the next ";" is looked up by name, so
// "a&lt;b&amp;c" gives "a<b&c" and "x&foo;y" gives "x&y".
template <typename Str> Str DecodeEntitiesImpl(const Str& text) {
    using Ch = typename Str::value_type;
    struct Named {
        const char* name;
        char replacement;
    };
    // nbsp maps to an ordinary space and cr to a line feed.
    static const Named kNames[] = {{"lt", '<'},    {"amp", '&'},  {"gt", '>'}, {"quot", '"'},
                                   {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'}};
    Str out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        Ch c = text[i];
        if (c != Ch('&')) {
            out += c;
            ++i;
            continue;
        }
        // With no ";" anywhere after the "&", the rest is copied unchanged, so "a & b" stays as it
        // is.
        size_t semi = text.find(Ch(';'), i + 1);
        if (semi == Str::npos) {
            out.append(text, i, Str::npos);
            break;
        }
        // The name may hold any characters, spaces included: "a & b; c" gives "a & c".
        Str name = text.substr(i + 1, semi - i - 1);
        bool known = false;
        for (const Named& n : kNames) {
            // Each table name is widened one char at a time, so the comparison works for both
            // string types.
            Str candidate;
            for (const char* p = n.name; *p; ++p)
                candidate += Ch(*p);
            if (candidate == name) {
                out += Ch(n.replacement);
                known = true;
                break;
            }
        }
        if (!known)
            out += Ch('&');
        i = semi + 1;
    }
    return out;
}

} // namespace

std::string XmlDecodeEntities(const std::string& text) {
    return DecodeEntitiesImpl(text);
}

std::u16string XmlDecodeEntities(const std::u16string& text) {
    return DecodeEntitiesImpl(text);
}

void XmlItem::Clear() {
    kind = ItemNone;
    section.clear();
    value.clear();
    instruction.clear();
    attributes.clear();
    attributeOrder.clear();
}

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() {
    Close();
}

void XMLParser::Close() {
    if (mFile) {
        PakCloseFile(mFile);
        mFile = nullptr;
    }
}

// The fixed encoding stays in force for every later open, since nothing clears mEncodingFixed.
void XMLParser::SetEncoding(Encoding encoding) {
    mEncoding = encoding;
    mEncodingFixed = true;
}

void XMLParser::RecordFailure(const std::string& message) {
    mFailed = true;
    mError = message;
}

// A failed open sets the line to 0, which ResourceManager::Fail treats as no line to report; the
// previous document name is left in place.
bool XMLParser::OpenDocument(const std::string& fileName) {
    Close();
    PakFile* file = PakOpenFile(fileName, "rb");
    if (!file) {
        mLine = 0;
        RecordFailure("Unable to open file " + fileName);
        return false;
    }
    return Start(file, fileName);
}

bool XMLParser::OpenBuffer(const void* data, size_t size, const std::string& name) {
    Close();
    return Start(PakOpenMemory(data, size), name);
}

// Resets all per-document reader and parse state. Encoding detection peeks at up to three bytes:
// FF FE or FE FF means UTF-16, with the byte order settled later by ReadUtf16. EF BB BF means
// UTF-8, and anything else is read as single-byte text.
bool XMLParser::Start(PakFile* file, const std::string& name) {
    mFile = file;
    mBufPos = mBufLen = 0;
    mPushBack.clear();
    mBigEndian = false;
    // Lets the readers drop a byte-order mark only when it is the very first character.
    mFirstChar = true;
    if (!mEncodingFixed) {
        mEncoding = Encoding::SingleByte;
        uint8_t mark[3] = {};
        size_t n = PakReadFile(mark, 1, 3, mFile);
        if (n >= 2 &&
            ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)))
            mEncoding = Encoding::Utf16;
        else if (n >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
            mEncoding = Encoding::Utf8;
        // The readers see the mark themselves.
        PakSeekFile(mFile, 0, 0);
    }
    mFileName = name;
    mSection.clear();
    mError.clear();
    mFailed = false;
    mLine = 1;
    return true;
}

// Refills the 4096-byte buffer when it runs dry and returns each byte as 0 to 255. It returns kEof
// when no file is open or a read yields nothing.
int XMLParser::ReadByte() {
    if (mBufPos >= mBufLen) {
        if (!mFile)
            return kEof;
        mBufLen = PakReadFile(mBuf, 1, sizeof(mBuf), mFile);
        mBufPos = 0;
        if (mBufLen == 0)
            return kEof;
    }
    return mBuf[mBufPos++];
}

int XMLParser::ReadSingleByte() {
    return ReadByte();
}

// Returns kIllegal for a bad lead byte, a missing or malformed continuation byte, an overlong
// form, a surrogate, U+FFFE or U+FFFF. Example: E2 82 AC builds 0x2, then 0x82, then 0x20AC, which
// passes the 0x800 minimum.
int XMLParser::ReadUtf8() {
    for (;;) {
        int lead = ReadByte();
        if (lead == kEof)
            return kEof;
        bool first = mFirstChar;
        mFirstChar = false;
        if (lead < 0x80)
            return lead;
        int extra;
        uint32_t cp;
        uint32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else if ((lead & 0xFC) == 0xF8) {
            extra = 4;
            cp = lead & 0x03;
            minimum = 0x200000;
        } else {
            return kIllegal;
        }
        for (int i = 0; i < extra; ++i) {
            int b = ReadByte();
            if (b == kEof || (b & 0xC0) != 0x80)
                return kIllegal;
            cp = (cp << 6) | uint32_t(b & 0x3F);
        }
        // The minimum rejects overlong forms such as C0 80, which decodes to 0.
        if (cp < minimum || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return kIllegal;
        if (first && cp == 0xFEFF)
            continue; // byte-order mark
        // Code points above U+FFFF keep only their low 16 bits: F0 9F 98 80 (U+1F600) returns
        // 0xF600.
        return int(cp & 0xFFFF);
    }
}

int XMLParser::ReadUtf16() {
    // Builds one 16-bit unit from two bytes. A trailing odd byte counts as illegal, not as end of
    // file.
    auto unit = [this]() -> int {
        int a = ReadByte();
        if (a == kEof)
            return kEof;
        int b = ReadByte();
        if (b == kEof)
            return kIllegal; // half a unit
        return mBigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (;;) {
        int u = unit();
        if (u < 0)
            return u;
        if (mFirstChar) {
            mFirstChar = false;
            if (u == 0xFEFF)
                continue;
            // A big-endian mark FE FF reads as 0xFFFE under the little-endian default, so it
            // switches the byte order for the rest of the document.
            if (u == 0xFFFE) {
                mBigEndian = true;
                continue;
            }
        }
        if (u < 0xD800 || u > 0xDFFF)
            return u;
        if (u > 0xDBFF)
            return kIllegal; // a low surrogate first
        int low = unit();
        if (low == kEof || low < 0xDC00 || low > 0xDFFF)
            return kIllegal;
        // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which is returned as
        // 0xF600, as in the UTF-8 reader.
        uint32_t cp = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
        return int(cp & 0xFFFF);
    }
}

int XMLParser::NextRawChar() {
    switch (mEncoding) {
    case Encoding::Utf8:
        return ReadUtf8();
    case Encoding::Utf16:
        return ReadUtf16();
    case Encoding::SingleByte:
        break;
    }
    return ReadSingleByte();
}

// Pushed-back characters come out last in, first out. They are not counted again for the line
// number, because only freshly decoded line feeds increase mLine.
int XMLParser::GetChar() {
    if (!mPushBack.empty()) {
        int c = mPushBack.back();
        mPushBack.pop_back();
        return c;
    }
    int c = NextRawChar();
    if (c == '\n')
        ++mLine;
    return c;
}

// Converts attribute text to the narrow form. If any one character has no Cp1251 byte, the whole
// result is empty rather than partly converted.
std::string XMLParser::ConvertWide(const std::u16string& text) const {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (mEncoding == Encoding::SingleByte) {
            // Bytes of a single-byte document are already in the game's code page.
            out += char(c & 0xFF);
            continue;
        }
        int b = UnicodeToCp1251(c);
        if (b < 0)
            return std::string();
        out += char(b);
    }
    return out;
}

// Returns false at a clean end only when end of file falls between items and no illegal character
// was seen. Any other end, and any syntax error, records a failure. Comments are read like any
// other item and, unless visible, discarded by starting the loop over.
bool XMLParser::ReadItem(XmlItem& item) {
    if (mFailed || !mFile)
        return false;

    enum class Mode { None, Text, TagOpen, StartTag, EndTag, Instruction, Comment };

    for (;;) {
        // Each pass starts from a cleared item tagged with the path of the elements open before
        // it.
        item.Clear();
        item.section = mSection;

        Mode mode = Mode::None;
        bool illegal = false;
        bool inQuote = false;
        bool pendingSpace = false; // text: white space waiting for the next character
        // Start tag state.
        bool nameDone = false;
        bool inValue = false;
        bool valueQuoted = false;
        bool spaceSeen = false;
        bool hasAttribute = false; // an attribute is being read
        std::u16string attrName, attrValue;
        // Instruction state.
        bool targetDone = false;
        // The last two characters seen, used to find the closing "?>" and "-->".
        int previous = 0, beforePrevious = 0;

        // Finishes one attribute. Entities are decoded before conversion, a repeated name
        // overwrites the map value but is listed again in the order, and all per-attribute flags
        // are reset.
        auto addAttribute = [&]() {
            std::string name = ConvertWide(XmlDecodeEntities(attrName));
            std::string value = ConvertWide(XmlDecodeEntities(attrValue));
            item.attributes[name] = value;
            item.attributeOrder.push_back(name);
            attrName.clear();
            attrValue.clear();
            inValue = valueQuoted = spaceSeen = hasAttribute = false;
        };
        auto fail = [&](const std::string& message) {
            RecordFailure(message);
            return false;
        };

        bool done = false;
        while (!done) {
            int c = GetChar();
            if (c == kEof) {
                if (mode == Mode::None && !illegal)
                    return false; // clean end between items
                return fail("Unexpected End of File");
            }
            // An illegal character does not stop the scan. The item is read to its end first, and
            // the failure is reported once it closes.
            if (c == kIllegal) {
                illegal = true;
                continue;
            }
            const int prevChar = previous;
            const int prevPrevChar = beforePrevious;
            beforePrevious = previous;
            previous = c;

            switch (mode) {
            case Mode::None:
                if (IsWhite(c))
                    break;
                if (c == '<') {
                    mode = Mode::TagOpen;
                } else if (c == '>') {
                    return fail("Unexpected '>'");
                } else if (IsControl(c)) {
                    illegal = true;
                } else {
                    mode = Mode::Text;
                    item.kind = ItemText;
                    // A quote opens a run in which "<" and ">" are kept as text.
                    if (c == '"')
                        inQuote = !inQuote;
                    item.value += char(c);
                }
                break;

            // A run of white space, inside quotes too, collapses to one space. That space is
            // written only when a later character follows, so "a  \n b  <" gives "a b".
            case Mode::Text:
                if (c == '"') {
                    inQuote = !inQuote;
                } else if (!inQuote && c == '<') {
                    // The "<" belongs to the next item, so it goes back into the stream for the
                    // next call.
                    PushBack(c);
                    done = true;
                    break;
                } else if (!inQuote && c == '>') {
                    return fail("Unexpected '>'");
                } else if (IsWhite(c)) {
                    pendingSpace = true;
                    break;
                } else if (!inQuote && IsControl(c)) {
                    illegal = true;
                    break;
                }
                if (pendingSpace) {
                    item.value += ' ';
                    pendingSpace = false;
                }
                item.value += char(c);
                break;

            case Mode::TagOpen:
                if (c == '<')
                    return fail("Unexpected '<'");
                if (c == '/') {
                    mode = Mode::EndTag;
                    item.kind = ItemEnd;
                    break;
                }
                if (c == '?') {
                    mode = Mode::Instruction;
                    item.kind = ItemInstruction;
                    break;
                }
                // Any other character is the first of the tag name and is handled by the start-tag
                // case.
                mode = Mode::StartTag;
                item.kind = ItemStart;
                [[fallthrough]];

            case Mode::StartTag:
                // Inside quotes every character but the closing quote is taken literally,
                // including ">" and white space.
                if (inQuote) {
                    if (c == '"') {
                        inQuote = false;
                    } else if (!nameDone) {
                        item.value += char(c);
                    } else if (inValue) {
                        attrValue += char16_t(c);
                    } else {
                        attrName += char16_t(c);
                        hasAttribute = true;
                    }
                    break;
                }
                if (c == '>') {
                    done = true;
                    break;
                }
                if (c == '<')
                    return fail("Unexpected '<'");
                if (IsWhite(c)) {
                    // White space before any name character is skipped, so "< Image" still reads
                    // the name Image.
                    if (!nameDone) {
                        if (!item.value.empty())
                            nameDone = true;
                    } else if (hasAttribute) {
                        spaceSeen = true;
                    }
                    break;
                }
                if (IsControl(c)) {
                    illegal = true;
                    break;
                }
                if (!nameDone) {
                    if (c == '"') {
                        inQuote = true;
                        break;
                    }
                    item.value += char(c);
                    // Clearing the last two characters keeps "<!-->" from closing on its own
                    // dashes.
                    if (item.value == "!--") {
                        mode = Mode::Comment;
                        item.kind = ItemComment;
                        item.value.clear();
                        previous = beforePrevious = 0;
                    }
                    break;
                }
                // The first non-white character after white space decides whether the pending
                // attribute is finished. In a value it ends only once the value has content or was
                // quoted, so a= "x" still reads x. In a name, anything but "=" starts a new
                // attribute, so <Image nopal path="a"> yields the flag nopal with an empty value,
                // while a = b still pairs.
                if (spaceSeen) {
                    bool ends = inValue ? (!attrValue.empty() || valueQuoted) : c != '=';
                    if (ends)
                        addAttribute();
                    spaceSeen = false;
                }
                if (c == '"') {
                    inQuote = true;
                    if (inValue)
                        valueQuoted = true;
                    else
                        hasAttribute = true;
                    break;
                }
                hasAttribute = true;
                if (c == '=' && !inValue)
                    inValue = true;
                else if (inValue)
                    attrValue += char16_t(c);
                else
                    attrName += char16_t(c);
                break;

            case Mode::EndTag:
                if (c == '<')
                    return fail("Unexpected '<'");
                if (c == '>') {
                    done = true;
                    break;
                }
                if (IsWhite(c))
                    break;
                if (IsControl(c)) {
                    illegal = true;
                    break;
                }
                item.value += char(c);
                break;

            case Mode::Instruction:
                // The "?" has already been appended, so it is removed here: <?xml version="1.0"?>
                // gives the value xml and the instruction version="1.0".
                if (c == '>' && prevChar == '?') {
                    std::string& target = targetDone ? item.instruction : item.value;
                    if (!target.empty() && target.back() == '?')
                        target.pop_back();
                    done = true;
                    break;
                }
                if (IsControl(c)) {
                    illegal = true;
                    break;
                }
                if (!targetDone) {
                    if (IsWhite(c)) {
                        if (!item.value.empty())
                            targetDone = true;
                        break;
                    }
                    item.value += char(c);
                } else {
                    // White space between the target and the rest is skipped, while later white
                    // space is kept.
                    if (item.instruction.empty() && IsWhite(c))
                        break;
                    item.instruction += char(c);
                }
                break;

            case Mode::Comment:
                // Both dashes were already stored, so <!-- hi --> gives the comment " hi ".
                if (c == '>' && prevChar == '-' && prevPrevChar == '-') {
                    if (item.instruction.size() >= 2)
                        item.instruction.resize(item.instruction.size() - 2);
                    done = true;
                    break;
                }
                if (IsControl(c)) {
                    illegal = true;
                    break;
                }
                item.instruction += char(c);
                break;
            }
        }

        if (illegal)
            return fail("Illegal Character");

        if (item.kind == ItemStart) {
            // An empty element: a trailing "/" on the name, on the last value
            // or on a flag attribute, or standing alone after white space. The
            // slash is taken off before the last attribute is converted, since
            // a value that cannot be converted is emptied and its slash with it.
            bool empty = false;
            // The last attribute is still pending here, because inside the loop only white space
            // followed by another character finishes one.
            if (hasAttribute || inValue) {
                bool keep = true;
                if (inValue) {
                    if (!attrValue.empty() && attrValue.back() == u'/') {
                        attrValue.pop_back();
                        empty = true;
                    }
                } else if (attrName == u"/") {
                    keep = false;
                    empty = true;
                } else if (attrName.size() > 1 && attrName.back() == u'/') {
                    // A flag attribute right before the slash: <Image nopal/>.
                    attrName.pop_back();
                    empty = true;
                }
                if (keep)
                    addAttribute();
            }
            // A slash at the end of the tag name counts only when no attribute was read, as in
            // <Foo/>.
            if (!empty && item.attributeOrder.empty() && !item.value.empty() &&
                item.value.back() == '/') {
                item.value.pop_back();
                empty = true;
            }
            item.value = XmlDecodeEntities(item.value);
            if (empty) {
                // Pushed in reverse so that GetChar yields the closing tag in order; the next call
                // then returns a matching end item.
                const std::string closing = "</" + item.value + ">";
                for (auto it = closing.rbegin(); it != closing.rend(); ++it)
                    PushBack(static_cast<unsigned char>(*it));
            }
            // Children see this element in their section, while this item's own section stays the
            // path before it.
            if (!mSection.empty())
                mSection += '/';
            mSection += item.value;
            return true;
        }

        if (item.kind == ItemEnd) {
            item.value = XmlDecodeEntities(item.value);
            // An end tag must close the innermost open element. With mSection "A/B", </B> leaves
            // "A", and </A> then leaves it empty.
            if (mSection.empty())
                return fail("Unexpected End");
            size_t slash = mSection.find_last_of('/');
            std::string last = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
            if (last != item.value)
                return fail("End '" + item.value + "' Doesn't Match Start '" + last + "'");
            mSection.erase(slash == std::string::npos ? 0 : slash);
            return true;
        }

        if (item.kind == ItemComment) {
            if (!mCommentsVisible)
                continue;
            return true;
        }

        // Text and instruction targets are decoded, but the remainder of an instruction is left as
        // read.
        item.value = XmlDecodeEntities(item.value);
        return true;
    }
}

} // namespace Tovo
