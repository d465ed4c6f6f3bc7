/*
 * Reads the font descriptor language one command at a time. LoadDescriptorText walks the raw text,
 * drops comments, tracks quotes and line numbers and gathers one command's characters in
 * currentCommand_. DoCommand then turns that text into a tree of SingleDataElement and
 * ListDataElement values through SplitCommand and passes it to the virtual ExecuteCommand. The
 * base runs only Define, which stores a resolved copy of a value under the upper-cased name in
 * definitions_. The Get helpers let command code resolve names through those definitions and parse
 * integers, numbers, quoted text, colours and lists; the first error text is kept and the first
 * command returning false stops the load.
 */
#include "graphics/fonts/DescParser.h"

#include "graphics/fonts/FontFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace Tovo {

namespace {

// Returns an upper-cased copy; the cast to unsigned char keeps bytes above 127 valid arguments for
// std::toupper. Definition names are stored and looked up in this form, so names ignore case.
std::string UpperCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Separators split values in SplitCommand; the comma counts as one there but not as white space in
// IsOnlyWhiteSpace.
bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
}

// True for an empty text or one made only of spaces, tabs, newlines and carriage returns; any
// comma or other character makes it false, so a command of just "," still goes through
// SplitCommand.
bool IsOnlyWhiteSpace(const std::string& text) {
    for (char c : text)
        if (!IsSeparator(c) || c == ',')
            return false;
    return true;
}

} // namespace

std::unique_ptr<DataElement> SingleDataElement::Duplicate() const {
    return std::make_unique<SingleDataElement>(value);
}

// Deep copy: each child is duplicated in turn, so the copy shares no element with the source.
std::unique_ptr<DataElement> ListDataElement::Duplicate() const {
    auto copy = std::make_unique<ListDataElement>();
    copy->values.reserve(values.size());
    for (const auto& v : values)
        copy->values.push_back(v->Duplicate());
    return copy;
}

// Only the first message is kept, so the text names the earliest failure; returning false lets
// callers write return ReportError(...).
bool DescParser::ReportError(const std::string& message) {
    if (!hasError_) {
        hasError_ = true;
        error_ = message;
    }
    return false;
}

// Keys of definitions_ are stored upper-cased, so "Foo" and "FOO" find the same definition.
DataElement* DescParser::LookUpDefinition(const std::string& name) {
    auto it = definitions_.find(UpperCase(name));
    return it == definitions_.end() ? nullptr : it->second.get();
}

// DoCommand calls this only for a non-empty list whose first value is a single text, so the cast
// of values[0] holds.
bool DescParser::ExecuteCommand(ListDataElement& list) {
    const auto& name = static_cast<SingleDataElement&>(*list.values[0]).value;
    if (UpperCase(name) == "DEFINE")
        return ExecuteDefine(list);
    return ReportError("Unknown Command");
}

// Expects exactly Define, a name and a value. A list value is stored fully resolved: after Define
// A 5, Define C (A 1) stores ("5" "1"). A single name with a definition stores a copy of that
// definition, while a literal or an undefined name is stored as its own text without error.
// Defining an existing name replaces the earlier value.
bool DescParser::ExecuteDefine(ListDataElement& list) {
    if (list.values.size() != 3)
        return ReportError("Invalid Number of Parameters");
    const DataElement& nameElement = *list.values[1];
    if (nameElement.isList)
        return ReportError("Invalid Paramater Type");
    const std::string& name = static_cast<const SingleDataElement&>(nameElement).value;
    // A number or quoted text cannot become a name, since literals are never looked up.
    if (IsLiteral(name))
        return ReportError("Invalid Paramater Type");

    const DataElement& value = *list.values[2];
    std::unique_ptr<DataElement> stored;
    if (value.isList) {
        stored = Resolve(value);
        // Resolve has already reported the error.
        if (!stored)
            return false;
    } else {
        const std::string& text = static_cast<const SingleDataElement&>(value).value;
        DataElement* definition = IsLiteral(text) ? nullptr : LookUpDefinition(text);
        stored = definition ? definition->Duplicate() : value.Duplicate();
    }
    definitions_[UpperCase(name)] = std::move(stored);
    return true;
}

// An unreadable file sets the error fields directly instead of calling the virtual ReportError, so
// an override of it is not run for this message; an earlier error is kept.
bool DescParser::LoadDescriptorFile(const std::string& path) {
    std::string text;
    if (!ReadFontFile(path, text)) {
        if (!hasError_) {
            hasError_ = true;
            error_ = "Unable to open file: " + path;
        }
        return false;
    }
    return LoadDescriptorText(text);
}

// Resets only the line counters and the pending command; definitions and any earlier error remain
// across calls. Commands end at ';' when SemicolonEndsCommand is set and, with
// LineStartEndsCommand, before a line whose first character is not blank, so indented lines
// continue a command. A '#' as the first non-blank character makes the rest of its line a comment.
bool DescParser::LoadDescriptorText(const std::string& text) {
    currentLine_ = 1;
    commandLine_ = 1;
    currentCommand_.clear();

    char quote = 0;
    bool escapeNext = false;
    bool atLineStart = true; // nothing but blanks seen on this line so far
    bool lineBeganBlank = false;

    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // Carriage returns are dropped everywhere, quotes included, so CRLF and LF text read
        // alike.
        if (c == '\r')
            continue;

        // Inside quotes every character is kept as written and newlines are still counted; a
        // backslash makes the next character plain, so an escaped quote does not close the text,
        // and a ';' inside quotes never ends the command.
        if (quote != 0) {
            currentCommand_ += c;
            if (c == '\n') {
                ++currentLine_;
                atLineStart = true;
                lineBeganBlank = false;
            }
            if (escapeNext)
                escapeNext = false;
            else if (c == '\\')
                escapeNext = true;
            else if (c == quote)
                quote = 0;
            continue;
        }

        // The newline stays in the command text, where SplitCommand treats it as a separator.
        if (c == '\n') {
            currentCommand_ += c;
            ++currentLine_;
            atLineStart = true;
            lineBeganBlank = false;
            continue;
        }

        if (atLineStart) {
            if (IsBlank(c)) {
                lineBeganBlank = true;
                currentCommand_ += c;
                continue;
            }
            atLineStart = false;
            // The comment is skipped up to but not including its newline, which the next pass
            // handles so the line count stays right. Because this check comes before the
            // line-start rule, a comment line never ends the pending command.
            if (c == '#') {
                while (i + 1 < n && text[i + 1] != '\n')
                    ++i;
                continue;
            }
            // The pending command runs before c is added, so c begins the next command.
            if ((separatorFlags & LineStartEndsCommand) && !lineBeganBlank) {
                if (!DoCommand())
                    return false;
            }
        }

        if (c == ';' && (separatorFlags & SemicolonEndsCommand)) {
            if (!DoCommand())
                return false;
            continue;
        }

        // commandLine_ takes the line of the command's first non-separator character, which is the
        // line FontData reports errors on; blank lines before a command don't shift it.
        if (IsOnlyWhiteSpace(currentCommand_) && !IsSeparator(c))
            commandLine_ = currentLine_;
        currentCommand_ += c;
        if (c == '\'' || c == '"')
            quote = c;
    }
    // Runs the last command, which needs no terminator.
    return DoCommand();
}

bool DescParser::DoCommand() {
    // An empty or blank command is skipped and counts as success.
    if (IsOnlyWhiteSpace(currentCommand_)) {
        currentCommand_.clear();
        return true;
    }
    // Trim the white space collected before the command itself.
    size_t start = 0;
    while (start < currentCommand_.size() && IsSeparator(currentCommand_[start]) &&
           currentCommand_[start] != ',')
        ++start;
    currentCommand_.erase(0, start);

    bool ok = true;
    // ok changes only when SplitCommand fails; a text of only commas yields an empty list, which
    // runs nothing and succeeds.
    std::unique_ptr<ListDataElement> list = SplitCommand(currentCommand_, ok);
    bool result = ok;
    if (ok && list && !list->values.empty()) {
        if (list->values[0]->isList)
            result = ReportError("Missing Command");
        else {
            // Cleared per command, so a flag left by an earlier command does not hide this
            // command's errors in FontData::ParamError.
            dereferenceFailed = false;
            result = ExecuteCommand(*list);
        }
    }
    // Cleared only after execution, because FontData::ReportError quotes currentCommand_ in its
    // message.
    currentCommand_.clear();
    return result;
}

// Builds the value tree with a stack of open lists whose bottom is the returned root; the root is
// always a list, even for one value. Quote characters stay in the values for Unquote to remove. On
// any error it reports, sets ok to false and returns null.
std::unique_ptr<ListDataElement> DescParser::SplitCommand(const std::string& text, bool& ok) {
    auto root = std::make_unique<ListDataElement>();
    std::vector<ListDataElement*> stack{root.get()};
    std::string value;
    bool haveValue = false;
    char quote = 0;

    auto flush = [&]() {
        if (haveValue) {
            stack.back()->values.push_back(std::make_unique<SingleDataElement>(value));
            value.clear();
            haveValue = false;
        }
    };

    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // A backslash is handled before the quote state, so it escapes the next character both
        // inside and outside quotes and is itself dropped; a backslash at the very end is ignored.
        if (c == '\\') {
            if (i + 1 < n) {
                value += text[++i];
                haveValue = true;
            }
            continue;
        }
        if (quote != 0) {
            value += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        // A quote may start inside a token, as in ab'c d', which gives the single value ab'c d'.
        if (c == '\'' || c == '"') {
            quote = c;
            value += c;
            haveValue = true;
        } else if (IsSeparator(c)) {
            flush();
        } else if (c == '(') {
            // A '(' directly after a token with no separator, as in Foo(1), is an error.
            if (haveValue) {
                ok = ReportError("Unexpected List Start");
                return nullptr;
            }
            // stack holds the root plus each open list, so up to 64 lists may be nested and the
            // 65th '(' fails, keeping later recursive copying and freeing bounded.
            if (stack.size() > kMaxListDepth) {
                ok = ReportError("Lists Nested Too Deeply");
                return nullptr;
            }
            auto list = std::make_unique<ListDataElement>();
            ListDataElement* raw = list.get();
            stack.back()->values.push_back(std::move(list));
            stack.push_back(raw);
        } else if (c == ')') {
            flush();
            // Only the root is left, so this ')' has no matching '('.
            if (stack.size() == 1) {
                ok = ReportError("Unexpected List End");
                return nullptr;
            }
            stack.pop_back();
        } else {
            value += c;
            haveValue = true;
        }
    }
    // Quote errors are checked before the final flush, so an unterminated text is never added as a
    // value.
    if (quote == '\'') {
        ok = ReportError("Unterminated Single Quotes");
        return nullptr;
    }
    if (quote == '"') {
        ok = ReportError("Unterminated Double Quotes");
        return nullptr;
    }
    flush();
    if (stack.size() > 1) {
        ok = ReportError("Unterminated List");
        return nullptr;
    }
    return root;
}

// A first character that is a digit, sign or quote marks a literal; anything else is a name to
// resolve, and an empty text is neither.
bool DescParser::IsLiteral(const std::string& value) {
    if (value.empty())
        return false;
    const char c = value[0];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '\'' ||
           c == '"';
}

// Accepts an optional '-' (not '+'), then decimal digits or 0x with one to eight hex digits. Hex
// gives the bit pattern: 0xFF808080 becomes -8355712 and -0x1 becomes -1. Decimal is range
// checked: "-2147483648" is accepted, "2147483648" is not. Empty text, "-" and "0x" alone fail.
bool DescParser::ParseInteger(const std::string& text, int32_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= text.size())
        return false;
    int64_t magnitude = 0;
    if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        // Hexadecimal: up to 32 bits, so that packed colours such as
        // 0xFF808080 read as their bit pattern.
        i += 2;
        if (text.size() - i > 8)
            return false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            magnitude = magnitude * 16 + digit;
        }
        const uint32_t bits = static_cast<uint32_t>(magnitude);
        out = static_cast<int32_t>(negative ? 0u - bits : bits);
        return true;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + (c - '0');
        // Stopping at 2^31 keeps the int64 from overflowing on long digit strings while still
        // allowing INT32_MIN once the sign is applied.
        if (magnitude > 2147483648LL)
            return false;
    }
    if (negative)
        magnitude = -magnitude;
    if (magnitude > 2147483647LL)
        return false;
    out = static_cast<int32_t>(magnitude);
    return true;
}

// Accepts an optional '-', one to 40 digits and an optional '.' with up to 40 more; no '+',
// exponent or leading '.'. So "5." and "-0.25" pass while ".5" and "1e3" fail, and only text that
// passed reaches strtod.
bool DescParser::ParseNumber(const std::string& text, double& out) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const size_t digitsStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == digitsStart || i - digitsStart > 40)
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const size_t fractionStart = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i - fractionStart > 40)
            return false;
    }
    if (i != text.size())
        return false;
    out = std::strtod(text.c_str(), nullptr);
    return true;
}

// Removes the opening quote and a matching closing quote and folds doubled quotes: 'it''s' gives
// it's. An unclosed 'abc gives abc, and unquoted text is returned unchanged.
std::string DescParser::Unquote(const std::string& value) {
    if (value.empty() || (value[0] != '\'' && value[0] != '"'))
        return value;
    const char quote = value[0];
    size_t end = value.size();
    if (end >= 2 && value[end - 1] == quote)
        --end;
    std::string out;
    for (size_t i = 1; i < end; ++i) {
        out += value[i];
        if (value[i] == quote && i + 1 < end && value[i + 1] == quote)
            ++i;
    }
    return out;
}

namespace {

// Number of elements and nesting depth of a value.
size_t CountElements(const DataElement& element, size_t& depth) {
    // A single value counts 1 with depth 1; a list counts itself plus its children, and its depth
    // is one more than its deepest child. For (1 (2 3)) the count is 5 and the depth 3.
    depth = 1;
    if (!element.isList)
        return 1;
    size_t count = 1;
    for (const auto& v : static_cast<const ListDataElement&>(element).values) {
        size_t inner = 0;
        count += CountElements(*v, inner);
        depth = std::max(depth, inner + 1);
    }
    return count;
}

} // namespace

// count and depth start at 0 for each top-level call, so the limits apply per resolved value.
std::unique_ptr<DataElement> DescParser::Resolve(const DataElement& element) {
    size_t count = 0;
    return ResolveCounted(element, count, 0);
}

// count is shared across the whole walk, so the element limit covers the total output rather than
// one definition. A name is replaced by a copy of its definition, which is not resolved again.
std::unique_ptr<DataElement> DescParser::ResolveCounted(const DataElement& element, size_t& count,
                                                        size_t depth) {
    if (element.isList) {
        const auto& list = static_cast<const ListDataElement&>(element);
        auto copy = std::make_unique<ListDataElement>();
        ++count;
        for (const auto& v : list.values) {
            auto resolved = ResolveCounted(*v, count, depth + 1);
            if (!resolved)
                return nullptr;
            copy->values.push_back(std::move(resolved));
        }
        return copy;
    }
    const std::string& text = static_cast<const SingleDataElement&>(element).value;
    if (IsLiteral(text)) {
        ++count;
        return element.Duplicate();
    }
    if (DataElement* definition = LookUpDefinition(text)) {
        // Definitions may nest copies of each other; stop before a chain of
        // them multiplies into an unbounded amount of memory or nests deeper
        // than copying and freeing can recurse.
        size_t definitionDepth = 0;
        // The size is checked before copying, so an oversize definition is never duplicated.
        count += CountElements(*definition, definitionDepth);
        if (count > kMaxResolvedElements || depth + definitionDepth > kMaxResolvedDepth) {
            ReportError("Definition Too Large");
            dereferenceFailed = true;
            return nullptr;
        }
        return definition->Duplicate();
    }
    // The failing name is quoted in the message, and dereferenceFailed tells callers the failure
    // is already reported.
    dereferenceFailed = true;
    ReportError("Unable to Dereference \"" + text + "\"");
    return nullptr;
}

namespace {

const std::string* SingleText(const DataElement& element) {
    return element.isList ? nullptr : &static_cast<const SingleDataElement&>(element).value;
}

const ListDataElement* AsList(const DataElement& element) {
    return element.isList ? &static_cast<const ListDataElement&>(element) : nullptr;
}

} // namespace

// Resolves first, so a defined name yields its value; a list or unparseable text returns false
// without a further report.
bool DescParser::GetInteger(const DataElement& element, int32_t& out) {
    auto resolved = Resolve(element);
    const std::string* text = resolved ? SingleText(*resolved) : nullptr;
    return text && ParseInteger(*text, out);
}

bool DescParser::GetNumber(const DataElement& element, double& out) {
    auto resolved = Resolve(element);
    const std::string* text = resolved ? SingleText(*resolved) : nullptr;
    return text && ParseNumber(*text, out);
}

bool DescParser::GetText(const DataElement& element, std::string& out) {
    auto resolved = Resolve(element);
    const std::string* text = resolved ? SingleText(*resolved) : nullptr;
    if (!text)
        return false;
    out = Unquote(*text);
    return true;
}

// A list gives channels in red, green, blue, alpha order, each 0 to 1 and scaled with truncation,
// so (1 0 0 0.5) gives 0x7FFF0000. An integer keeps its bits except that a zero alpha byte becomes
// 0xFF, so 0x808080 gives 0xFF808080.
bool DescParser::GetColor(const DataElement& element, uint32_t& argb) {
    auto resolved = Resolve(element);
    if (!resolved)
        return false;
    if (const ListDataElement* list = AsList(*resolved)) {
        if (list->values.size() != 4)
            return false;
        uint32_t channel[4];
        for (int i = 0; i < 4; ++i) {
            const std::string* text = SingleText(*list->values[i]);
            double v;
            if (!text || !ParseNumber(*text, v) || v < 0.0 || v > 1.0)
                return false;
            channel[i] = static_cast<uint32_t>(v * 255.0);
        }
        argb = channel[3] << 24 | channel[0] << 16 | channel[1] << 8 | channel[2];
        return true;
    }
    int32_t packed;
    // resolved is not a list here, so SingleText cannot return null.
    if (!ParseInteger(*SingleText(*resolved), packed))
        return false;
    argb = static_cast<uint32_t>(packed);
    if ((argb & 0xFF000000u) == 0)
        argb |= 0xFF000000u;
    return true;
}

// Needs a list of exactly four integers; out may be partly written when one fails.
bool DescParser::GetRect(const DataElement& element, int32_t out[4]) {
    auto resolved = Resolve(element);
    const ListDataElement* list = resolved ? AsList(*resolved) : nullptr;
    if (!list || list->values.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        const std::string* text = SingleText(*list->values[i]);
        if (!text || !ParseInteger(*text, out[i]))
            return false;
    }
    return true;
}

bool DescParser::GetIntegerList(const DataElement& element, std::vector<int32_t>& out) {
    auto resolved = Resolve(element);
    const ListDataElement* list = resolved ? AsList(*resolved) : nullptr;
    if (!list)
        return false;
    // out is cleared first, so on failure it holds the entries parsed before the bad one.
    out.clear();
    for (const auto& v : list->values) {
        const std::string* text = SingleText(*v);
        int32_t i;
        if (!text || !ParseInteger(*text, i))
            return false;
        out.push_back(i);
    }
    return true;
}

bool DescParser::GetTextList(const DataElement& element, std::vector<std::string>& out) {
    auto resolved = Resolve(element);
    const ListDataElement* list = resolved ? AsList(*resolved) : nullptr;
    if (!list)
        return false;
    out.clear();
    for (const auto& v : list->values) {
        const std::string* text = SingleText(*v);
        if (!text)
            return false;
        out.push_back(Unquote(*text));
    }
    return true;
}

// Each item must unquote to exactly one byte, so ('a' 'b') works; an unquoted letter is first
// looked up as a name and fails when undefined.
bool DescParser::GetCharList(const DataElement& element, std::vector<unsigned char>& out) {
    std::vector<std::string> texts;
    if (!GetTextList(element, texts))
        return false;
    out.clear();
    for (const auto& t : texts) {
        if (t.size() != 1)
            return false;
        out.push_back(static_cast<unsigned char>(t[0]));
    }
    return true;
}

// Each item goes through GetRect and must be a list of four integers.
bool DescParser::GetRectList(const DataElement& element, std::vector<std::vector<int32_t>>& out) {
    auto resolved = Resolve(element);
    const ListDataElement* list = resolved ? AsList(*resolved) : nullptr;
    if (!list)
        return false;
    out.clear();
    for (const auto& v : list->values) {
        int32_t r[4];
        if (!GetRect(*v, r))
            return false;
        out.push_back({r[0], r[1], r[2], r[3]});
    }
    return true;
}

// Each item must be a list of exactly two integers, for example ((1 2) (-3 0)).
bool DescParser::GetPairList(const DataElement& element,
                             std::vector<std::pair<int32_t, int32_t>>& out) {
    auto resolved = Resolve(element);
    const ListDataElement* list = resolved ? AsList(*resolved) : nullptr;
    if (!list)
        return false;
    out.clear();
    for (const auto& v : list->values) {
        std::vector<int32_t> pair;
        if (!GetIntegerList(*v, pair) || pair.size() != 2)
            return false;
        out.emplace_back(pair[0], pair[1]);
    }
    return true;
}

} // namespace Tovo
