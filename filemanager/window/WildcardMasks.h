#pragma once
// The filter masks of the file panel. A mask text holds masks separated by "," or ";"; "*" is
// any run of characters and "?" one character; letter case is ignored. In the filter list a
// mask that begins with "-" excludes the names it matches.
#include <string>
#include <string_view>
#include <vector>

namespace qeldesk {

// One mask trimmed, lower-cased and completed: a bare word "dwg" becomes "*dwg*", "ab*" without
// a dot stays open at its end ("ab*"), a mask with a dot stays as it is.
std::string CompleteMask(std::string_view mask);
// The completed masks of a mask text, in their order; an empty text gives "*".
std::vector<std::string> SplitMaskText(std::string_view maskText);

// Rebuilds the filter list the folder listing checks names against.
void SetFilterMasks(std::string_view maskText);
// True when the filter list lets the name be listed: no exclusion matches it, and an inclusion
// matches it or the list holds none. An empty name passes; an empty list lets nothing pass.
bool MatchesFilterMasks(std::string_view name);
// True when the name matches the mask ("*" and "?" wildcards, exact otherwise).
bool MatchesWildcard(std::string_view name, std::string_view mask);

}  // namespace qeldesk
