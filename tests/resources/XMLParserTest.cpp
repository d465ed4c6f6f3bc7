/*
 * Checks the XML reader by turning each document into a one-line trace of its items and comparing
 * that with an expected string, so one table row covers a whole parse and the error it stops on.
 * Trace opens a memory buffer and pulls items with ReadItem until it returns false. It then adds
 * the failure text and line number. The tables cover tag syntax, text folding, entities, error
 * positions and documents that start with a byte-order mark. Further tests read a file through the
 * pack layer and call the entity decoder directly.
 */
#include "resources/XMLParser.h"
#include "resources/PakInterface.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace Tovo;

namespace {

// Renders every item of a document on one line: "S:name[section]{a=1,b=2}",
// "E:name", "T:text", "I:target|text", "C:text", then "ERR:message@line" if
// the reader failed.
std::string Trace(const std::string& doc, bool comments = false) {
    XMLParser parser;
    // Hidden comments produce no item at all, so default-mode traces never contain "C:".
    parser.SetCommentsVisible(comments);
    // The name is only a label for the buffer; a false return gives a fixed marker instead of an
    // error line.
    if (!parser.OpenBuffer(doc.data(), doc.size(), "doc.xml"))
        return "open failed";
    std::string out;
    XmlItem item;
    // ReadItem returns false both at a clean end and after a failure; Failed() below tells the two
    // apart.
    while (parser.ReadItem(item)) {
        if (!out.empty())
            out += ' ';
        switch (item.kind) {
        case ItemStart:
            out += "S:" + item.value;
            if (!item.section.empty())
                out += "[" + item.section + "]";
            // attributeOrder keeps names in source order with repeats, and each is looked up with
            // at(), so a repeated name prints the one stored value at each place, as in "k=2,k=2".
            if (!item.attributeOrder.empty()) {
                out += "{";
                for (size_t i = 0; i < item.attributeOrder.size(); ++i) {
                    const std::string& name = item.attributeOrder[i];
                    out += (i ? "," : "") + name + "=" + item.attributes.at(name);
                }
                out += "}";
            }
            break;
        case ItemEnd:
            out += "E:" + item.value;
            break;
        case ItemText:
            out += "T:" + item.value;
            break;
        case ItemInstruction:
            // An instruction keeps its target in value and its body in instruction: "<?xml
            // version=\"1.0\"?>" traces as "I:xml|version=\"1.0\"".
            out += "I:" + item.value + "|" + item.instruction;
            break;
        case ItemComment:
            // Comment bodies are kept as written, spaces included, which is why the
            // visible-comment trace has "C: one " with a trailing space.
            out += "C:" + item.instruction;
            break;
        case ItemNone:
            out += "?";
            break;
        }
    }
    // The error follows any items read before it, with the line where reading stopped, counted
    // from 1; a trace with no items gets no leading space.
    if (parser.Failed())
        out += (out.empty() ? "" : " ") + std::string("ERR:") + parser.ErrorText() + "@" +
               std::to_string(parser.LineNumber());
    return out;
}

// One table row: a label shown on failure, the input document and its expected trace.
struct Case {
    const char* what;
    std::string doc;
    std::string expected;
};

} // namespace

TEST(XmlReader, ItemSequences) {
    // A failure in the middle of text drops the text gathered so far: in "<a v=x>y></a>" the 'y'
    // never appears and the stray '>' is the error.
    const Case cases[] = {
        {"empty element before a start tag", "<a/><b></b>", "S:a E:a S:b E:b"},
        {"empty element with attributes", "<r><i x=\"1\"/><i y=2 /></r>",
         "S:r S:i[r]{x=1} E:i S:i[r]{y=2} E:i E:r"},
        {"slash after white space and quoted value", "<i id=\"A\" path=\"p\" />",
         "S:i{id=A,path=p} E:i"},
        {"flag attribute before the slash", "<i a=\"1\" nopal/><j f/>",
         "S:i{a=1,nopal=} E:i S:j{f=} E:j"},
        {"quoted and unquoted values", "<a x=1 y=\"two words\" z = \"3\"></a>",
         "S:a{x=1,y=two words,z=3} E:a"},
        {"quoted '>' and '<' in a value", "<a v=\"x>y<z\"></a>", "S:a{v=x>y<z} E:a"},
        {"unquoted '>' ends the tag", "<a v=x>y></a>", "S:a{v=x} ERR:Unexpected '>'@1"},
        {"repeated attribute keeps the last value", "<a k=1 k=2/>", "S:a{k=2,k=2} E:a"},
        {"text white space folded", "<a>  x   y \n z  </a>", "S:a T:x y z E:a"},
        {"quotes in text protect '<'", "<a>say \"<b>\" now</a>", "S:a T:say \"<b>\" now E:a"},
        {"entities", "<a v=\"&lt;&amp;&gt;&quot;&apos;&nbsp;&cr;\">&lt;x&gt;</a>",
         "S:a{v=<&>\"' \n} T:<x> E:a"},
        {"unknown entity leaves the ampersand", "<a v=\"1&foo;2\">a&bogus;b &c</a>",
         "S:a{v=1&2} T:a&b &c E:a"},
        {"nested sections", "<a><b><c/></b></a>", "S:a S:b[a] S:c[a/b] E:c E:b E:a"},
        {"instruction", "<?xml version=\"1.0\"?><a/>", "I:xml|version=\"1.0\" S:a E:a"},
        {"hidden comment", "<a><!-- note --><b/></a>", "S:a S:b[a] E:b E:a"},
        {"comment without white space", "<a><!--x--></a>", "S:a E:a"},
        {"mismatched end tag", "<a>\n</b>", "S:a ERR:End 'b' Doesn't Match Start 'a'@2"},
        {"end without start", "</a>", "ERR:Unexpected End@1"},
        {"'<' inside a tag", "<a <b>", "ERR:Unexpected '<'@1"},
        {"'<<'", "<<a>", "ERR:Unexpected '<'@1"},
        {"'>' outside a tag", "<a/>\n>", "S:a E:a ERR:Unexpected '>'@2"},
        {"control character", "<a>x\x01y</a>", "S:a ERR:Illegal Character@1"},
        {"control character in quotes is kept", "<a v=\"x\x01y\"/>", "S:a{v=x\x01y} E:a"},
        {"end of file in a tag", "<a><b", "S:a ERR:Unexpected End of File@1"},
        {"end of file in text", "<a>text", "S:a ERR:Unexpected End of File@1"},
        {"end of file after a control character", "<a>\x02", "S:a ERR:Unexpected End of File@1"},
        {"clean end", "<a/>\n\n", "S:a E:a"},
        {"empty document", "", ""},
    };
    // The row label is streamed into the failure message so a broken case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(Trace(c.doc), c.expected) << c.what;
}

TEST(XmlReader, VisibleComments) {
    // Two adjacent comments give two items; " one " keeps its spaces, so two spaces come before
    // "C:two".
    EXPECT_EQ(Trace("<a><!-- one --><!--two--></a>", true), "S:a C: one  C:two E:a");
}

TEST(XmlReader, Encodings) {
    // With this mark the reader converts UTF-8 to single bytes; without it bytes pass through
    // unchanged. One unconvertible character empties the whole value, and malformed sequences stop
    // with Illegal Character.
    const std::string bomUtf8 = "\xEF\xBB\xBF";
    // U+0416 (cp1251 0xC6) and U+00E9 (not in cp1251).
    const Case cases[] = {
        {"UTF-8 mark never reaches the caller", bomUtf8 + "<a v=\"\xD0\x96\"/>", "S:a{v=\xC6} E:a"},
        {"UTF-8 character outside the code page empties the value",
         bomUtf8 + "<a v=\"\xC3\xA9\" w=\"ok\"/>", "S:a{v=,w=ok} E:a"},
        {"empty element whose last value cannot be converted",
         bomUtf8 + "<a w=\"ok\" v=\"\xC3\xA9\"/><b/>", "S:a{w=ok,v=} E:a S:b E:b"},
        {"empty element whose last flag cannot be converted", bomUtf8 + "<a \xC3\xA9/><b/>",
         "S:a{=} E:a S:b E:b"},
        {"single-byte text passes bytes through", "<a v=\"\xC6\xE9\"/>", "S:a{v=\xC6\xE9} E:a"},
        {"overlong UTF-8", bomUtf8 + "<a v=\"\xC0\xAF\"/>", "ERR:Illegal Character@1"},
        {"UTF-8 surrogate", bomUtf8 + "<a v=\"\xED\xA0\x80\"/>", "ERR:Illegal Character@1"},
        {"broken UTF-8 continuation", bomUtf8 + "<a>\xD0x</a>", "S:a ERR:Illegal Character@1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trace(c.doc), c.expected) << c.what;

    // Writes each 16-bit unit as two bytes, low byte first unless bigEndian: U+FEFF gives FF FE,
    // or FE FF big-endian, which is the mark the reader detects.
    auto utf16 = [](const std::u16string& text, bool bigEndian) {
        std::string out;
        for (char16_t u : text) {
            char lo = char(u & 0xFF), hi = char(u >> 8);
            out += bigEndian ? hi : lo;
            out += bigEndian ? lo : hi;
        }
        return out;
    };
    const std::u16string doc = u"\uFEFF<a v=\"\u0416\">\U0001F600</a>";
    // The astral character keeps its low 16 bits, stored as their low 8 bits.
    EXPECT_EQ(Trace(utf16(doc, false)), std::string("S:a{v=\xC6} T:") + '\x00' + " E:a");
    // Big-endian input gives the same trace, so byte order only changes how the mark is read.
    EXPECT_EQ(Trace(utf16(doc, true)), std::string("S:a{v=\xC6} T:") + '\x00' + " E:a");
    // A lone 0xDC00 unit with no unit before it to pair with is rejected.
    EXPECT_EQ(Trace(utf16(u"\uFEFF<a>\xDC00</a>", false)), "S:a ERR:Illegal Character@1");
    EXPECT_EQ(
        Trace(utf16(u"\uFEFF<Image id=\"S\" path=\"s.png\" note=\"\U0001F600\"/><b/>", false)),
        "S:Image{id=S,path=s.png,note=} E:Image S:b E:b")
        << "the empty-element slash survives a value that cannot be converted";
    // A half unit at the end is reported as the end of the file inside an item.
    EXPECT_EQ(Trace(utf16(u"\uFEFF<a/>", false) + "x"), "S:a E:a ERR:Unexpected End of File@1");
}

// The file is written as "Data/Doc.xml" but opened as "data\\doc.xml", so the lookup accepts that
// case and separator, while DocumentName returns the name as passed.
TEST(XmlReader, FilesThroughThePackLayer) {
    TovoTest::TempFolder folder;
    TovoTest::TempFolder::Write("Data/Doc.xml", "<a>\r\n<b/>\r\n</a>\r\n");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenDocument("data\\doc.xml"));
    EXPECT_EQ(parser.DocumentName(), "data\\doc.xml");
    XmlItem item;
    int count = 0;
    while (parser.ReadItem(item))
        ++count;
    EXPECT_FALSE(parser.Failed());
    // Four items: S:a, S:b, E:b, E:a. The white space between tags yields no text item, and after
    // three CRLF line ends the line count reaches 4.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(parser.LineNumber(), 4);

    XMLParser missing;
    EXPECT_FALSE(missing.OpenDocument("nope.xml"));
    EXPECT_TRUE(missing.Failed());
    EXPECT_EQ(missing.ErrorText(), "Unable to open file nope.xml");
    EXPECT_EQ(missing.LineNumber(), 0);
    EXPECT_FALSE(missing.ReadItem(item));
}

// Decoding is a single pass, so "&amp;lt;" stays "&lt;". Text with no ';' is left as is. An
// unknown or empty name up to ';' is dropped but keeps its '&', and names are case-sensitive:
// "&LT;" gives "&".
TEST(XmlReader, EntityDecoding) {
    const std::pair<std::string, std::string> cases[] = {
        {"a&amp;b", "a&b"},    {"&amp;lt;", "&lt;"}, {"no end &amp", "no end &amp"},
        {"x & y; z", "x & z"}, {"&LT;", "&"},        {"&;", "&"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(XmlDecodeEntities(in), out) << in;
}
