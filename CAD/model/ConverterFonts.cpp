#include "CAD/model/ConverterFonts.h"

namespace ravlin {

TkwSHXSettings& SHXSettings() {
    static TkwSHXSettings settings;
    return settings;
}

std::vector<std::string> CADSupportFolders() {
    return {};
}

std::string ComposeSHXSearchPath(const std::vector<std::string>& folders,
                                 std::string_view searchPath) {
    std::string path;
    for (const std::string& folder : folders) path += folder + ";";
    path += searchPath;
    for (size_t at; (at = path.find(";;")) != std::string::npos;) path.erase(at, 1);
    if (path.empty()) return path;
    if (path.front() == ';') path.erase(0, 1);
    if (!path.empty() && path.back() != ';') path += ';';
    return path;
}

}  // namespace ravlin
