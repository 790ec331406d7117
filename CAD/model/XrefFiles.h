#pragma once
// Whether a file named by a drawing may be opened as an external reference.
#include <string_view>

namespace ravlin {

// False for a network path (two leading slashes or backslashes: the file system is not asked)
// and for anything but a regular file, so a FIFO or a device named by a drawing cannot hang a
// load.
bool IsLocalExistingFile(std::string_view fileName);

}  // namespace ravlin
