#pragma once
// Comparing names without regard to letter case, the same on every machine: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters fold to lower case; nothing depends on the locale.
#include <string>
#include <string_view>

namespace platform {

std::string FoldCase(std::string_view utf8);
bool SameText(std::string_view a, std::string_view b);

}  // namespace platform
