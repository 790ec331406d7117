#pragma once
// Settings files in the classic profile format: "[Section]" lines followed by "Key=Value" lines.
// Sections and keys are found without regard to ASCII case, the value is everything after the
// first "=", and every write goes to the file at once.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Exception.h"

namespace platform {

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// Colour texts of the class library: a standard name ("clTeal") or "$" and 8 hex digits of
// 0x00BBGGRR. TextToColor also takes decimal and "$"-hex numbers; it returns false when the text
// is neither.
std::string ColorToText(int32_t color);
bool TextToColor(std::string_view text, int32_t& color);

// A key made of a prefix and a number: "Item0", "H3", "c12".
inline std::string NumberedKey(std::string_view prefix, int64_t number) {
    return std::string(prefix).append(std::to_string(number));
}

class TIniFile {
public:
    // Reads the file when it exists; a missing file is an empty one.
    explicit TIniFile(std::string fileName);
    // An in-memory file that is never written (fileName empty).
    static TIniFile FromText(std::string_view bytes);

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    int32_t ReadColor(std::string_view section, std::string_view key, int32_t defaultValue) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteColor(std::string_view section, std::string_view key, int32_t value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;  // keys in file order
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        std::string_view section) const;
    // Every "key=value" line of a section in file order, a repeated key each time.
    std::vector<std::pair<std::string, std::string>> ReadSectionLines(
        std::string_view section) const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // The list layout "Count", "Item0", "Item1", ...; missing items are skipped.
    std::vector<std::string> ReadList(std::string_view section) const;
    void WriteList(std::string_view section, const std::vector<std::string>& items);

    // The file's text as written: CR LF line ends, UTF-8.
    std::string Text() const;

private:
    struct Entry {
        std::string Key;  // empty for a line kept as it was (comment, line without "=")
        std::string Value;
        std::string Raw;
    };
    struct Section {
        std::string Name;
        std::vector<Entry> Entries;
    };

    TIniFile() = default;
    void Parse(std::string_view bytes);
    const Section* FindSection(std::string_view name) const;
    Section* FindSection(std::string_view name);
    Section& SectionForWrite(std::string_view name);
    const Entry* FindEntry(std::string_view section, std::string_view key) const;
    void Load();
    void Refresh() const;  // takes up what another object wrote to the file meanwhile
    void Store();

    std::string FFileName;
    mutable int64_t FStamp = -1;   // modification time and size of the file as last read or written
    mutable int64_t FSize = -1;    // with the inode mixed in
    std::vector<Entry> FPreamble;  // lines before the first section
    std::vector<Section> FSections;
};

}  // namespace platform
