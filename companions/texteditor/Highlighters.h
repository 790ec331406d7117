#pragma once
// The text editor's syntax highlighters: the lexers of the editor control for the languages it
// knows, and one keyword-driven lexer of our own for the rest (AutoLISP, setup scripts, Basic),
// each with the file filter that also picks it by a file's extension.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QObject;
class QsciLexer;

namespace qeltedit {

struct THighlighter {
    std::string Language;
    std::string Filter;  // "Name (*.a)|*.a;*.b", or empty when the highlighter offers none
    QsciLexer* Lexer = nullptr;
};

// The highlighters, sorted by language name, their lexers owned by owner. generalLexer receives
// the general one, the one that serves AutoLISP files.
std::vector<THighlighter> ListHighlighters(QObject* owner, QsciLexer** generalLexer);

// The open dialog's filter: every filter of the list in its order, each closed by "|".
std::string JoinHighlighterFilters(const std::vector<THighlighter>& list);

// The first highlighter whose patterns (the filter after its first "|") hold the extension
// (lower-cased, with its dot) followed by ";" or by the end, at its first occurrence there.
const THighlighter* FindHighlighterByExtension(const std::vector<THighlighter>& list,
                                               std::string_view extension);

// Loads the general highlighter's settings file (attribute, comment style, switch, string
// delimiter, identifier character and word list sections) into a lexer ListHighlighters made.
// False when the file cannot be read.
bool LoadGeneralHighlighter(QsciLexer* lexer, const std::string& fileName);

// The words of a keyword lexer's list ("Keywords", "Constants", "Objects"), upper-cased.
std::vector<std::string> HighlighterWords(QsciLexer* lexer, std::string_view list);

}  // namespace qeltedit
