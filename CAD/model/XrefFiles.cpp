#include "CAD/model/XrefFiles.h"

#include <filesystem>
#include <system_error>

namespace ravlin {

bool IsLocalExistingFile(std::string_view fileName) {
    if (fileName.empty() || fileName.starts_with("//") || fileName.starts_with("\\\\"))
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(fileName), ec);
}

}  // namespace ravlin
