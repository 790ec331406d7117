#pragma once
// Character-set names and the Windows code pages they stand for: the charset names of XML and
// internet texts, and the code-page names of DXF headers ($DWGCODEPAGE).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "CAD/base/StringList.h"

namespace ravlin {

// Each code page has one primary name and any number of secondary names; every name denotes
// one code page, the first registered.
class TCodePageIdTable {
public:
    TCodePageIdTable();

    // Drops the whole entry when the primary name is empty or already known (as either kind);
    // otherwise adds it and each secondary name not yet known.
    void AddId(int32_t codePage, std::string_view primaryName,
               std::initializer_list<std::string_view> secondaryNames);
    void AddStandardIds();

    // Ignoring case; -1 for an unknown name.
    int32_t GetCodePage(std::string_view name) const;
    // The first primary name of the code page in sorted order, else the first secondary one,
    // else empty.
    std::string GetName(int32_t codePage) const;
    bool IsExists(std::string_view name) const;

private:
    TkwStringList FPrimaryIds;
    TkwStringList FSecondaryIds;
};

// The library's table, filled with the standard names.
const TCodePageIdTable& CodePageIdTable();

// The Windows code page of a DXF code-page name ("ANSI_1252", "DOS866", "ISO8859-5",
// "GB2312"...); 0 when not recognised.
int32_t DWGCodePageToCodePage(std::string_view name);
// The DXF name of a code page; empty when it has none.
std::string CodePageToDWGCodePage(int32_t codePage);
// When UpperName begins with Prefix and Name's next character is "-" or "_", deletes that
// character from Name and answers true.
bool StripPrefixSeparator(std::string_view prefix, std::string_view upperName, std::string& name);

}  // namespace ravlin
