#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tovo {

// A value of the font descriptor language: a single text (stored exactly as
// written, quotes included) or a list of values.
class DataElement {
public:
    explicit DataElement(bool list) : isList(list) {}
    virtual ~DataElement() = default;
    virtual std::unique_ptr<DataElement> Duplicate() const = 0;

    const bool isList;
};

class SingleDataElement : public DataElement {
public:
    explicit SingleDataElement(std::string text = {})
        : DataElement(false), value(std::move(text)) {}
    std::unique_ptr<DataElement> Duplicate() const override;

    std::string value;
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    std::unique_ptr<DataElement> Duplicate() const override;

    std::vector<std::unique_ptr<DataElement>> values;
};

// Reader of the descriptor language: splits a file into commands, each
// command into values (with nested lists), and hands them to
// ExecuteCommand. Keeps a table of named definitions (the Define command).
class DescParser {
public:
    enum SeparatorFlags : uint32_t {
        SemicolonEndsCommand = 1u << 0,
        LineStartEndsCommand = 1u << 1,
    };

    DescParser() = default;
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    // Records the first error and returns false.
    virtual bool ReportError(const std::string& message);
    // The definition of an (upper-cased on lookup) name, or null.
    virtual DataElement* LookUpDefinition(const std::string& name);
    // Runs one command (its first value is the command name). The base
    // understands Define; anything else is "Unknown Command".
    virtual bool ExecuteCommand(ListDataElement& list);
    virtual ~DescParser() = default;

    // Reads the file through the pack layer (plain files as fallback).
    bool LoadDescriptorFile(const std::string& path);
    // Reads descriptor text already in memory; true when no command failed.
    bool LoadDescriptorText(const std::string& text);

    const std::string& ErrorText() const { return error_; }
    bool HasError() const { return hasError_; }
    uint32_t separatorFlags = SemicolonEndsCommand;

    // Value helpers for commands. Each returns false (without reporting)
    // when the element has the wrong kind; names are resolved through the
    // definitions first.
    static bool IsLiteral(const std::string& value);
    static bool ParseInteger(const std::string& text, int32_t& out);
    static bool ParseNumber(const std::string& text, double& out);
    // Removes the outer quotes of a quoted literal and folds doubled quotes.
    static std::string Unquote(const std::string& value);

    // Resolves names in `element` (recursively for lists). Reports
    // "Unable to Dereference" and returns null on an undefined name.
    std::unique_ptr<DataElement> Resolve(const DataElement& element);

    bool GetInteger(const DataElement& element, int32_t& out);
    bool GetNumber(const DataElement& element, double& out);
    bool GetText(const DataElement& element, std::string& out);
    // Colour as packed 0xAARRGGBB (a list of four 0..1 numbers or one
    // integer; an integer with alpha byte 0 is opaque).
    bool GetColor(const DataElement& element, uint32_t& argb);
    bool GetRect(const DataElement& element, int32_t out[4]);
    bool GetIntegerList(const DataElement& element, std::vector<int32_t>& out);
    bool GetTextList(const DataElement& element, std::vector<std::string>& out);
    // A list of one-character texts.
    bool GetCharList(const DataElement& element, std::vector<unsigned char>& out);
    bool GetRectList(const DataElement& element, std::vector<std::vector<int32_t>>& out);
    bool GetPairList(const DataElement& element, std::vector<std::pair<int32_t, int32_t>>& out);

    // Set while a helper above failed because a name was undefined (the
    // error has then been reported already).
    bool dereferenceFailed = false;

protected:
    // Splits the command text into values and runs it.
    bool DoCommand();
    std::unique_ptr<ListDataElement> SplitCommand(const std::string& text, bool& ok);
    bool ExecuteDefine(ListDataElement& list);
    std::unique_ptr<DataElement> ResolveCounted(const DataElement& element, size_t& count,
                                                size_t depth);

    // Limits that keep hostile descriptors from exhausting the stack or
    // memory.
    static constexpr size_t kMaxListDepth = 64;
    static constexpr size_t kMaxResolvedElements = 1u << 20;
    static constexpr size_t kMaxResolvedDepth = 256;

    std::string currentCommand_;
    int currentLine_ = 0;
    int commandLine_ = 0;
    std::string error_;
    bool hasError_ = false;
    std::map<std::string, std::unique_ptr<DataElement>> definitions_;
};

} // namespace Tovo
