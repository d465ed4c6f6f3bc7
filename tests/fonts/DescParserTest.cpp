/*
 * Tests the descriptor reader and its value helpers. RecordingParser turns each command the reader
 * executes into a bracketed string, so table-driven cases can compare how text was split, the
 * exact error text that stops reading, and the conversions for integers, numbers, quoted text,
 * colours and rectangles. Define commands still reach the base class, so names they bind can be
 * looked up later; the colour, rectangle and undefined-name cases depend on that.
 */
#include "graphics/fonts/DescParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tovo {
namespace {

// Records every command it is given as a flat text, so the tests can see how
// the reader split the input.
class RecordingParser : public DescParser {
public:
    // Define, in either spelling, goes to the base class so its name is registered. Every other
    // command is only recorded, and returning true tells the reader to go on to the next command.
    bool ExecuteCommand(ListDataElement& list) override {
        const auto& name = static_cast<SingleDataElement&>(*list.values[0]).value;
        if (name == "Define" || name == "define")
            return DescParser::ExecuteCommand(list);
        commands.push_back(Flatten(list));
        return true;
    }

    // Recursive: a single element yields its text, and a list yields its members joined by "|"
    // inside brackets. For example "A (1 (2, 3) ()) x" becomes "[A|[1|[2|3]|[]]|x]", and an empty
    // list becomes "[]".
    static std::string Flatten(const DataElement& element) {
        if (!element.isList)
            return static_cast<const SingleDataElement&>(element).value;
        std::string out = "[";
        const auto& list = static_cast<const ListDataElement&>(element);
        for (size_t i = 0; i < list.values.size(); ++i)
            out += (i ? "|" : "") + Flatten(*list.values[i]);
        return out + "]";
    }

    // Kept in execution order. Define commands never appear here.
    std::vector<std::string> commands;
};

struct SplitCase {
    const char* name;
    const char* text;
    std::vector<std::string> commands;
};

class DescReaderTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DescReaderTest, SplitsCommandsAndValues) {
    const SplitCase& c = GetParam();
    RecordingParser parser;
    EXPECT_TRUE(parser.LoadDescriptorText(c.text)) << parser.ErrorText();
    EXPECT_EQ(parser.commands, c.commands);
}

// The lambda turns each case's name into the test name, so names must be unique identifiers. In
// the first case the comment runs to the end of its line and swallows "a; Other b"; a backslash
// outside quotes escapes brackets and commas but not the semicolon.
INSTANTIATE_TEST_SUITE_P(
    Reader, DescReaderTest,
    ::testing::Values(SplitCase{"CommentWithSemicolon", "  # Cmd a; Other b\nCmd c;", {"[Cmd|c]"}},
                      SplitCase{"HashInsideCommandIsText", "Cmd a#b;", {"[Cmd|a#b]"}},
                      SplitCase{"CarriageReturnsIgnored", "Cmd\r\n a\r\n;", {"[Cmd|a]"}},
                      SplitCase{"EndOfFileEndsCommand", "A 1; B 2", {"[A|1]", "[B|2]"}},
                      SplitCase{"EmptyCommandsSkipped", ";;  ;\n;A;", {"[A]"}},
                      SplitCase{"SemicolonInQuotes", "A 'x;y' \"p;q\";", {"[A|'x;y'|\"p;q\"]"}},
                      SplitCase{"BackslashKeepsQuoteOpen", "A 'it\\'s;ok';", {"[A|'it's;ok']"}},
                      SplitCase{"BackslashOutsideQuotesDoesNotProtectSemicolon",
                                "A b\\;C d;",
                                {"[A|b]", "[C|d]"}},
                      SplitCase{"BackslashMakesOrdinaryChar", "A \\(x\\) a\\,b;", {"[A|(x)|a,b]"}},
                      SplitCase{"CommasSeparate", "A 1,2 ,3;", {"[A|1|2|3]"}},
                      SplitCase{"NestedLists", "A (1 (2, 3) ()) x;", {"[A|[1|[2|3]|[]]|x]"}},
                      SplitCase{"ParenthesesInQuotes", "A '(' \")\";", {"[A|'('|\")\"]"}},
                      SplitCase{"ListEndTouchingValue", "A (b c);", {"[A|[b|c]]"}},
                      SplitCase{"MultiLineCommand", "A 1\n  2\n 3;", {"[A|1|2|3]"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With LineStartEndsCommand, an indented line continues the pending command and an unindented one
// ends it. So "  2" joins A and "B 3" starts a new command. The "# note" line and the tab-indented
// "C" do not close B, so C joins B's values, and the end of the text closes it.
TEST(DescReader, LineStartSeparatorEndsPendingCommand) {
    RecordingParser parser;
    parser.separatorFlags = DescParser::SemicolonEndsCommand | DescParser::LineStartEndsCommand;
    EXPECT_TRUE(parser.LoadDescriptorText("A 1\n  2\nB 3\n# note\n\tC\n"));
    EXPECT_EQ(parser.commands, (std::vector<std::string>{"[A|1|2]", "[B|3|C]"}));
}

struct ErrorCase {
    const char* name;
    const char* text;
    const char* error;
};

class DescReaderErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Every error text is followed by ";After 1;", which is a valid command. If no recorded command
// contains "After", reading stopped at the first error instead of picking up again at the next
// semicolon.
TEST_P(DescReaderErrorTest, ReportsErrorAndStops) {
    const ErrorCase& c = GetParam();
    RecordingParser parser;
    EXPECT_FALSE(parser.LoadDescriptorText(std::string(c.text) + ";After 1;"));
    EXPECT_EQ(parser.ErrorText(), c.error);
    for (const auto& command : parser.commands)
        EXPECT_EQ(command.find("After"), std::string::npos) << "reading went on after the error";
}

// A list start touching a value is refused, but a list end touching one is accepted (see
// ListEndTouchingValue). TooDeep nests more parentheses than the reader allows.
INSTANTIATE_TEST_SUITE_P(
    Reader, DescReaderErrorTest,
    ::testing::Values(ErrorCase{"ListStartTouchingValue", "A b(1)", "Unexpected List Start"},
                      ErrorCase{"ListEndAtTopLevel", "A 1)", "Unexpected List End"},
                      ErrorCase{"UnterminatedList", "A (1 2", "Unterminated List"},
                      ErrorCase{"MissingCommand", "(A) 1", "Missing Command"},
                      ErrorCase{"UndefinedName", "Define X Nothing; Define Y (1 Undefined)",
                                "Unable to Dereference \"Undefined\""},
                      ErrorCase{"DefineLiteralName", "Define 12 3", "Invalid Paramater Type"},
                      ErrorCase{"DefineWrongCount", "Define X", "Invalid Number of Parameters"},
                      ErrorCase{
                          "TooDeep",
                          "A ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                          "))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))",
                          "Lists Nested Too Deeply"}),
    [](const auto& info) { return std::string(info.param.name); });

// A quote still open at the end of input is reported even when a semicolon and a newline fall
// inside it: in the second text ";\nB" is still part of the quoted text.
TEST(DescReader, UnterminatedQuotesAtEndOfFile) {
    RecordingParser single;
    EXPECT_FALSE(single.LoadDescriptorText("A 'abc"));
    EXPECT_EQ(single.ErrorText(), "Unterminated Single Quotes");
    RecordingParser dbl;
    EXPECT_FALSE(dbl.LoadDescriptorText("A \"abc;\nB"));
    EXPECT_EQ(dbl.ErrorText(), "Unterminated Double Quotes");
}

// L0 holds 8 ones, L1 64, L2 512, and L9 would expand to 8^10 (1073741824). The reader refuses the
// chain with this error instead of expanding it.
TEST(DescReader, DefinitionChainsMultiplyingSizeAreRefused) {
    // Each definition holds eight copies of the previous one.
    std::string text = "Define L0 (1 1 1 1 1 1 1 1);";
    for (int i = 1; i < 10; ++i) {
        const std::string prev = "L" + std::to_string(i - 1);
        text += "Define L" + std::to_string(i) + " (";
        for (int j = 0; j < 8; ++j)
            text += prev + " ";
        text += ");";
    }
    RecordingParser parser;
    EXPECT_FALSE(parser.LoadDescriptorText(text));
    EXPECT_EQ(parser.ErrorText(), "Definition Too Large");
}

// Here the size grows by one list per step, but the nesting depth reaches 400. The same error
// shows that the limit also covers nesting, not only element count.
TEST(DescReader, DefinitionsNestingWithoutBoundAreRefused) {
    // Each definition wraps the previous one in one more list.
    std::string text = "Define L0 (1);";
    for (int i = 1; i < 400; ++i)
        text += "Define L" + std::to_string(i) + " (L" + std::to_string(i - 1) + ");";
    RecordingParser parser;
    EXPECT_FALSE(parser.LoadDescriptorText(text));
    EXPECT_EQ(parser.ErrorText(), "Definition Too Large");
}

// The table covers the accepted forms: an optional minus, or 0x/0X with up to eight hex digits
// read as a 32-bit pattern, so 0xFF808080 comes out negative. Decimal text past INT32_MAX is
// refused, as are a plus sign, a fraction, empty text, a bare sign, a bare prefix, nine hex digits
// and trailing letters.
TEST(DescValues, Integers) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"12", true, 12},
        {"-7", true, -7},
        {"0x1F", true, 31},
        {"0XfF", true, 255},
        {"0xFF808080", true, int32_t(0xFF808080u)},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"+5", false, 0},
        {"1.5", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"0x", false, 0},
        {"0x123456789", false, 0},
        {"12a", false, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(DescParser::ParseInteger(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// ParseNumber needs a digit before the point. Unquote collapses a doubled quote of the enclosing
// kind to one, leaves a doubled quote of the other kind as it is, and returns unquoted text
// unchanged.
TEST(DescValues, NumbersAndTexts) {
    double d = 0;
    EXPECT_TRUE(DescParser::ParseNumber("0.5", d));
    EXPECT_DOUBLE_EQ(d, 0.5);
    EXPECT_TRUE(DescParser::ParseNumber("-3", d));
    EXPECT_DOUBLE_EQ(d, -3.0);
    EXPECT_FALSE(DescParser::ParseNumber(".5", d));
    EXPECT_FALSE(DescParser::ParseNumber("1.2.3", d));

    EXPECT_EQ(DescParser::Unquote("'a''b'"), "a'b");
    EXPECT_EQ(DescParser::Unquote("\"say \"\"hi\"\"\""), "say \"hi\"");
    EXPECT_EQ(DescParser::Unquote("'x\"\"y'"), "x\"\"y");
    EXPECT_EQ(DescParser::Unquote("plain"), "plain");
}

// Grey resolves through Half into four components on a 0..1 scale: 0.5 becomes 0x7F and 1 becomes
// alpha 0xFF. Alias resolves through Red. A packed hex value with a non-zero alpha byte keeps that
// alpha.
TEST(DescValues, ColorsAndDefinitions) {
    RecordingParser parser;
    ASSERT_TRUE(parser.LoadDescriptorText(
        "Define Half 0.5; Define Grey (Half Half Half 1); Define Red 0xFF0000;"
        "Define Alias Red; Define Rects ((0 0 1 2) (1 0 3 4));"));
    SingleDataElement grey("Grey"), red("Alias"), hex("0x80FFFFFF");
    uint32_t argb = 0;
    ASSERT_TRUE(parser.GetColor(grey, argb));
    EXPECT_EQ(argb, 0xFF7F7F7Fu);
    ASSERT_TRUE(parser.GetColor(red, argb));
    EXPECT_EQ(argb, 0xFFFF0000u) << "a packed colour with alpha byte 0 is opaque";
    ASSERT_TRUE(parser.GetColor(hex, argb));
    EXPECT_EQ(argb, 0x80FFFFFFu);

    // The component 2 lies outside the 0..1 scale, so the list is refused as a colour.
    ListDataElement outOfRange;
    for (const char* v : {"1", "0", "0", "2"})
        outOfRange.values.push_back(std::make_unique<SingleDataElement>(v));
    EXPECT_FALSE(parser.GetColor(outOfRange, argb));

    // GetRectList resolves a name bound to a list of four-number lists. GetRect refuses a name
    // bound to a single packed number.
    std::vector<std::vector<int32_t>> rects;
    ASSERT_TRUE(parser.GetRectList(SingleDataElement("Rects"), rects));
    EXPECT_EQ(rects, (std::vector<std::vector<int32_t>>{{0, 0, 1, 2}, {1, 0, 3, 4}}));
    int32_t rect[4];
    EXPECT_FALSE(parser.GetRect(SingleDataElement("Red"), rect));
}

} // namespace
} // namespace Tovo
