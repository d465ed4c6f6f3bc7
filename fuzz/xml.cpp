// XML reader on arbitrary bytes; the first byte chooses visible comments and
// a fixed encoding.
#include "resources/XMLParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t options = data[0];
    Tovo::XMLParser parser;
    parser.SetCommentsVisible(options & 1);
    if (options & 2)
        parser.SetEncoding(options & 4 ? Tovo::XMLParser::Encoding::Utf16
                                       : Tovo::XMLParser::Encoding::Utf8);
    parser.OpenBuffer(data + 1, size - 1, "fuzz.xml");
    Tovo::XmlItem item;
    // Every item consumes input, so the loop ends; the bound guards against a
    // reader that stops making progress.
    for (size_t n = 0; n < 4 * size + 16 && parser.ReadItem(item); ++n) {
    }
    return 0;
}
