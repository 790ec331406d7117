#pragma once
// The user-locale text order the engine's sorted lists and name look-ups use.
#include <cstddef>
#include <string_view>

namespace ravlin {

// Compares UTF-8 texts as a word sort does: controls, then blanks and punctuation, then digits,
// then letters alphabetically (Latin, then the other scripts). Accents decide next, then case
// (lower before upper) when CaseSensitive, and last the hyphens and apostrophes, which weigh
// almost nothing: "-x" sorts next to "x". Returns -1, 0 or 1; 0 only for texts that are equal
// (ignoring case when CaseSensitive is false).
int CompareStrings(std::string_view a, std::string_view b, bool caseSensitive);

// Equal ignoring case, under the order above.
bool IsEqualText(std::string_view a, std::string_view b);

// A hash of the text with case folded as IsEqualText folds it: texts it finds equal hash alike,
// so look-ups by name need no ordering comparison.
size_t FoldedTextHash(std::string_view text);

// Hash and equality of texts as IsEqualText finds them equal, for unordered sets and maps.
struct TkwFoldedTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return FoldedTextHash(text); }
};
struct TkwEqualText {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return IsEqualText(a, b); }
};

}  // namespace ravlin
