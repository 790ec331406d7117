/*
 * Turns an import text into names with their values, matches such a name against a list of file
 * names, and finds a drawing's .DSR file on disk. The functions share no state and can be called
 * in any order. Both look-ups try the expected spellings first and ignore letter case only when
 * those fail.
 */
#include "filemanager/drawings/DescriptionImport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "filemanager/drawings/DescriptionStore.h"
#include "platform/core/TextCase.h"

namespace fs = std::filesystem;

namespace qeldesk {

std::vector<TImportLine> ParseDescriptionImport(std::string_view text, int32_t visibleFieldCount) {
    std::vector<TImportLine> out;
    std::vector<std::string> lines = SplitLines(text);
    const size_t fields = static_cast<size_t>(std::max(0, visibleFieldCount));
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        size_t tab = line.find('\t');
        TImportLine parsed{std::string(line.substr(0, tab)), {}};
        if (parsed.Name.empty()) continue;
        parsed.Values.resize(fields);
        // With two fields, a name, a tab and "x" give the values "x" and "": the second find meets
        // no tab, which ends the loop.
        for (size_t column = 0; column < fields && tab != std::string_view::npos; ++column) {
            line.remove_prefix(tab + 1);
            tab = line.find('\t');
            parsed.Values[column] = std::string(line.substr(0, tab));
        }
        out.push_back(std::move(parsed));
    }
    return out;
}

int32_t FindImportTarget(const std::vector<std::string>& names, std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int32_t>(i);
    for (size_t i = 0; i < names.size(); ++i)
        if (platform::SameText(names[i], name)) return static_cast<int32_t>(i);
    return -1;
}

std::string DsrFileName(std::string_view name) {
    // Without a dot the whole name is kept: "plan" gives "plan.DSR", "a.b.dwg" gives "a.b.DSR".
    size_t dot = name.rfind('.');
    return std::string(name.substr(0, dot)) + ".DSR";
}

std::string FindDsrFile(const std::string& folder, std::string_view name) {
    const std::string wanted = DsrFileName(name);
    std::string upper = wanted;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::error_code ec;
    for (const std::string& candidate : {upper, wanted})
        if (fs::is_regular_file(folder + candidate, ec)) return folder + candidate;
    // A folder that cannot be opened gives an empty range here, and the answer is empty.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string found = entry.path().filename().native();
        if (platform::SameText(found, wanted) && entry.is_regular_file(ec)) return folder + found;
    }
    return {};
}

}  // namespace qeldesk
