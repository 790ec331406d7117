#pragma once
// The filter masks of the file panel. A mask text holds masks separated by "," or ";"; "*" is
// any run of characters and "?" one character; letter case is ignored. In the filter list a
// mask that begins with "-" excludes the names it matches.
#include <string>
#include <string_view>
#include <vector>

namespace qeldesk {

// Without the blanks and tabs at either end.
std::string Trimmed(std::string_view text);

// One mask trimmed, lower-cased and completed: a bare word "dwg" becomes "*dwg*", "ab*" without
// a dot stays open at its end ("ab*"), a mask with a dot stays as it is.
std::string CompleteMask(std::string_view mask);
// The completed masks of a mask text, in their order; an empty text gives "*".
std::vector<std::string> SplitMaskText(std::string_view maskText);

// The filter list the folder listing checks names against, made from a filter's mask text.
class TFilterMasks {
public:
    explicit TFilterMasks(std::string_view maskText = {});
    // True when the name may be listed: no exclusion matches it, and an inclusion matches it or
    // the list holds none. An empty name passes.
    bool Matches(std::string_view name) const;

private:
    std::vector<std::string> FMasks;
};
// True when any mask of the text matches the name, whatever its case; "-" is an ordinary
// character here. An empty text or name matches.
bool MatchesMaskText(std::string_view maskText, std::string_view name);
// True when the name matches one completed mask: "*" and "?" wildcards, the exact text without
// them. A literal behind a star matches at its first occurrence only.
bool MatchesWildcard(std::string_view name, std::string_view mask);

// The file finder's reading of a completed mask: "*.*" needs a dot, and "?" moves on one
// character without needing one ("a?*" matches "a"); otherwise as MatchesWildcard.
bool MatchesFindPattern(std::string_view name, std::string_view pattern);
// Lower case as the masks compare names.
std::string LowerMaskText(std::string_view text);

// A target text ("/out/*.*", "*.bak", "new*", an exact path) cut into the tokens that turn
// source names into target names.
struct TTargetMask {
    std::vector<std::string> Tokens;
};
TTargetMask PrepareTargetMask(std::string_view target);
// The target of one source name: a star takes over the source up to the literal behind it (or
// to its end), "?" takes one character, other literals are written as they stand. Names are
// bytes and stay so; an empty mask gives the source name.
std::string ApplyTargetMask(const TTargetMask& mask, std::string_view source);

}  // namespace qeldesk
