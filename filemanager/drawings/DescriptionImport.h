#pragma once
// Descriptions that come from outside the store: the import file (a header line, then per line
// a file name and the visible fields' values in display order, separated by tabs) and the .DSR
// file of a drawing (its comment, written by other programs and taken over once).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qeldesk {

struct TImportLine {
    std::string Name;
    std::vector<std::string> Values;  // one per visible field, missing ones empty
};

// The lines after the header; lines without a name are left out, columns past the visible
// fields ignored.
std::vector<TImportLine> ParseDescriptionImport(std::string_view text, int32_t visibleFieldCount);
// The listed name an import line is for: the one spelled exactly so, else the first that differs
// only in letter case; -1 for none.
int32_t FindImportTarget(const std::vector<std::string>& names, std::string_view name);

// The name with its extension replaced by ".DSR".
std::string DsrFileName(std::string_view name);
// The path of name's .DSR file in folder (ending in "/"): upper case as other programs write it,
// else as the name is spelled, else in any letter case; empty when there is none.
std::string FindDsrFile(const std::string& folder, std::string_view name);

}  // namespace qeldesk
