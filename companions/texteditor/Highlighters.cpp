/*
 * Builds the editor's list of syntax highlighters and finds them by file extension. General, Inno
 * Setup and the two Basic languages use a keyword lexer that colours text line by line from tables
 * of word characters, comment styles and word lists. Those tables are filled in code by
 * ListHighlighters or from a settings file by LoadGeneralHighlighter. The lexer scans bytes, and a
 * block comment left open travels to the next line through Scintilla's line state. The filter
 * strings of the list feed both the joined filter and the extension search.
 */
#include "companions/texteditor/Highlighters.h"

#include <Qsci/qscilexerbatch.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercsharp.h>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>
#include <QColor>
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <set>

#include "platform/core/IniFile.h"
#include "platform/core/TextCase.h"

namespace qeltedit {

namespace {

// The styles of the keyword lexer, in the order of the attribute sections of its settings file.
enum TKeywordStyle : uint8_t {
    // These are the style numbers given to Scintilla and also the indexes of kAttributeSections,
    // so a new style goes into both at the same place.
    ksSpace,
    ksComment,
    ksIdentifier,
    ksKey,
    ksConstant,
    ksObject,
    ksNumber,
    ksString,
    ksSymbol,
    ksEntity,
    ksVariables,
    ksDot,
    ksCount
};
constexpr std::array<const char*, ksCount> kAttributeSections = {
    "Space",  "Comment", "Identifier", "Key",    "Constant",  "Object",
    "Number", "String",  "Symbol",     "Entity", "Variables", "Dot"};

// Comment styles, the keys of the "CommentStyle" section.
enum TCommentStyle : uint8_t { csAnsi, csPas, csC, csAsm, csBas, csVb, csCount };
constexpr std::array<const char*, csCount> kCommentKeys = {"ansi", "pas", "c", "asm", "bas", "vb"};

// Open block comments carried from one line to the next (Scintilla's line state).
enum TOpenComment : int { ocNone, ocAnsi, ocPas, ocC };

// Colours words by looking them up in three lists, without regard to ASCII case. Words are stored
// and looked up through Upper, so a lower-case entry put into a list directly would never match.
class TKeywordLexer : public QsciLexerCustom {
public:
    TKeywordLexer(QObject* parent, const char* language)
        : QsciLexerCustom(parent), FLanguage(language) {
        // Everything printable is part of a word until a settings file says otherwise.
        for (int c = 33; c < 256; ++c) FIdentChars[c] = true;
        setDefaultColor(Qt::black);
        setColor(Qt::darkGreen, ksComment);
        setColor(QColor(0, 0, 128), ksKey);
        setColor(Qt::darkCyan, ksConstant);
        setColor(Qt::darkMagenta, ksObject);
        setColor(Qt::blue, ksNumber);
        setColor(Qt::blue, ksString);
    }

    const char* language() const override { return FLanguage; }
    QString description(int style) const override {
        return style >= 0 && style < ksCount ? QString(kAttributeSections[style]) : QString();
    }

    void SetIdentifierChars(std::string_view chars) {
        FIdentChars.fill(false);
        for (unsigned char c : chars) FIdentChars[c] = true;
    }
    void SetComments(std::initializer_list<TCommentStyle> styles) {
        for (TCommentStyle s : styles) FComments[s] = true;
    }
    void SetWords(TKeywordStyle style, std::initializer_list<const char*> words) {
        for (const char* w : words) Words(style).insert(Upper(w));
    }
    std::set<std::string>& Words(TKeywordStyle style) {
        return style == ksKey ? FKeys : style == ksConstant ? FConstants : FObjects;
    }
    void Load(const platform::TIniFile& ini,
              const std::vector<std::pair<std::string, std::vector<std::string>>>& lists);

    void styleText(int start, int end) override;

private:
    // Changes only a to z, so the bytes of multi-byte characters pass unchanged and the length
    // stays the same.
    static std::string Upper(std::string_view w) {
        std::string out(w);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return out;
    }
    TOpenComment StyleLine(const QByteArray& line, TOpenComment open);
    void Style(int length, TKeywordStyle style) { setStyling(length, style); }

    const char* FLanguage;
    std::array<bool, 256> FIdentChars{};
    std::array<bool, csCount> FComments{};
    char FStringDelimiter = '"';
    std::set<std::string> FKeys, FConstants, FObjects;
};

// Overrides a lexer's setup from its settings file. A colour that TextToColor rejects keeps its
// present value, but a missing comment key turns that comment style off.
void TKeywordLexer::Load(
    const platform::TIniFile& ini,
    const std::vector<std::pair<std::string, std::vector<std::string>>>& lists) {
    for (int s = 0; s < ksCount; ++s) {
        const char* section = kAttributeSections[static_cast<size_t>(s)];
        int32_t color = 0;
        // Red is in the lowest byte: 0x800000 gives red 0, green 0, blue 128.
        if (platform::TextToColor(ini.ReadString(section, "Foreground", ""), color))
            setColor(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), s);
        if (platform::TextToColor(ini.ReadString(section, "Background", ""), color))
            setPaper(QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF), s);
    }
    for (int c = 0; c < csCount; ++c)
        FComments[static_cast<size_t>(c)] =
            ini.ReadBool("CommentStyle", kCommentKeys[static_cast<size_t>(c)], false);
    FStringDelimiter = ini.ReadBool("String Delimiter", "Double Quotes", true) ? '"' : '\'';
    SetIdentifierChars(
        ini.ReadString("Settings", "IdentifierChars",
                       "0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    for (const auto& [name, words] : lists) {
        // Exact comparison works because ReadWordLists hands over its own spelling of the names. A
        // list absent from the file keeps its words; one given twice ends up with the last
        // section's words.
        auto& set = Words(name == "Keywords" ? ksKey : name == "Constants" ? ksConstant : ksObject);
        set.clear();
        for (const std::string& w : words) set.insert(Upper(w));
    }
}

// Styling restarts at the beginning of the line that holds start, because an open comment is known
// only at line ends. From there it runs to the asked end and, if needed, beyond.
void TKeywordLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed) return;
    int line = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
    int lastLine = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end));
    int lineCount = ed->lines();
    // The state left by the line above tells whether this one begins inside a comment; ocNone is
    // 0, the value of a line never given a state.
    auto open = static_cast<TOpenComment>(
        line > 0 ? ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line - 1) : 0);
    startStyling(static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line)));
    for (; line < lineCount; ++line) {
        int from = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
        int to =
            line + 1 < lineCount
                ? static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line + 1))
                : ed->length();
        // Each slice includes its line break, so the styled lengths of successive lines join
        // without gaps; left() holds the slice to exactly that length.
        open = StyleLine(ed->bytes(from, to).left(to - from), open);
        int before = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, line));
        ed->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line, static_cast<long>(open));
        // Past the asked range only while an open comment changes what follows.
        if (line >= lastLine && before == open) break;
    }
}

// Styles one line and returns the comment still open at its end. The Style lengths must add up to
// the line's length, or later text gets shifted colours. The order of tests is the precedence:
// open comment, comment starts, strings, numbers, words, and then single bytes. Words come late
// because the word characters may include quotes, brackets and digits.
TOpenComment TKeywordLexer::StyleLine(const QByteArray& text, TOpenComment open) {
    const int n = static_cast<int>(text.size());
    // Gives 0 past the end, so a '/' or '(' as the last byte fails the two-character tests.
    auto at = [&](int i) { return i < n ? static_cast<unsigned char>(text[i]) : 0u; };
    int i = 0;
    while (i < n) {
        int from = i;
        if (open != ocNone) {
            const char* close = open == ocAnsi ? "*)" : open == ocPas ? "}" : "*/";
            // The search starts after the opener, so in "(*) x *)" the first star is not taken for
            // a closing one: the scan resumes at 2, finds "*)" at 6 and goes on at 8.
            int found = text.indexOf(close, i);
            if (found < 0) {
                Style(n - i, ksComment);
                return open;
            }
            i = found + static_cast<int>(std::strlen(close));
            open = ocNone;
            Style(i - from, ksComment);
            continue;
        }
        unsigned c = at(i);
        if (FComments[csAnsi] && c == '(' && at(i + 1) == '*') {
            open = ocAnsi;
            i += 2;
            Style(2, ksComment);
            continue;
        }
        if (FComments[csPas] && c == '{') {
            open = ocPas;
            Style(1, ksComment);
            ++i;
            continue;
        }
        if (FComments[csC] && c == '/' && at(i + 1) == '*') {
            open = ocC;
            i += 2;
            Style(2, ksComment);
            continue;
        }
        // A line comment takes the rest of the line. With a Basic style on, an apostrophe begins a
        // comment even when it is also the string delimiter, as this test comes first.
        if ((FComments[csC] && c == '/' && at(i + 1) == '/') || (FComments[csAsm] && c == ';') ||
            ((FComments[csBas] || FComments[csVb]) && c == '\'')) {
            Style(n - i, ksComment);
            return ocNone;
        }
        if (c == static_cast<unsigned char>(FStringDelimiter)) {
            ++i;
            while (i < n && at(i) != c && at(i) != '\n' && at(i) != '\r') ++i;
            // The closing quote is included if there is one; an unclosed string stops before the
            // line break. A doubled quote, as in "a""b", simply makes two strings side by side.
            if (i < n && at(i) == c) ++i;
            Style(i - from, ksString);
            continue;
        }
        // So "1.5x" is the number 1.5 and then x, while "x15" stays one word when digits are among
        // the word characters.
        if (c >= '0' && c <= '9') {
            while (i < n && ((at(i) >= '0' && at(i) <= '9') || at(i) == '.')) ++i;
            Style(i - from, ksNumber);
            continue;
        }
        if (FIdentChars[c]) {
            while (i < n && FIdentChars[at(i)]) ++i;
            std::string word =
                Upper(std::string_view(text.constData() + from, static_cast<size_t>(i - from)));
            Style(i - from, FKeys.count(word)        ? ksKey
                            : FConstants.count(word) ? ksConstant
                            : FObjects.count(word)   ? ksObject
                                                     : ksIdentifier);
            continue;
        }
        ++i;
        Style(1, c <= ' ' ? ksSpace : ksSymbol);
    }
    return open;
}

// The word-list sections of the settings file: one word a line, the text before an "=".
std::vector<std::pair<std::string, std::vector<std::string>>> ReadWordLists(
    const std::string& fileName) {
    std::vector<std::pair<std::string, std::vector<std::string>>> lists;
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    std::vector<std::string>* current = nullptr;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            std::string name = line.substr(1, line.size() - 2);
            current = nullptr;
            for (const char* list : {"Keywords", "Constants", "Objects"})
                if (platform::SameText(name, list)) {
                    lists.push_back({list, {}});
                    current = &lists.back().second;
                }
            continue;
        }
        if (!current || line.empty()) continue;
        // "begin=1" gives begin; without an "=" find returns npos and the entire line is the word.
        std::string word = line.substr(0, line.find('='));
        if (!word.empty()) current->push_back(word);
    }
    return lists;
}

TKeywordLexer* KeywordLexer(QsciLexer* lexer) {
    return dynamic_cast<TKeywordLexer*>(lexer);
}

}  // namespace

// Each lexer is a child of owner and is deleted with it, so the list must not be used for longer
// than owner lives.
std::vector<THighlighter> ListHighlighters(QObject* owner, QsciLexer** generalLexer) {
    auto* cpp = new QsciLexerCPP(owner);
    cpp->setColor(Qt::darkGreen, QsciLexerCPP::Comment);
    cpp->setColor(Qt::darkGreen, QsciLexerCPP::CommentLine);
    cpp->setColor(Qt::darkGreen, QsciLexerCPP::CommentDoc);
    cpp->setColor(QColor(128, 0, 0), QsciLexerCPP::PreProcessor);
    cpp->setColor(QColor(0, 0, 128), QsciLexerCPP::Identifier);
    cpp->setColor(Qt::red, QsciLexerCPP::UnclosedString);
    cpp->setColor(Qt::blue, QsciLexerCPP::Number);
    cpp->setColor(Qt::blue, QsciLexerCPP::DoubleQuotedString);
    cpp->setColor(Qt::blue, QsciLexerCPP::SingleQuotedString);
    auto* pas = new QsciLexerPascal(owner);
    pas->setColor(Qt::darkGreen, QsciLexerPascal::Comment);
    pas->setColor(Qt::darkGreen, QsciLexerPascal::CommentLine);
    pas->setColor(Qt::darkGreen, QsciLexerPascal::CommentParenthesis);
    pas->setColor(QColor(0, 0, 128), QsciLexerPascal::Identifier);
    pas->setColor(Qt::blue, QsciLexerPascal::Number);
    pas->setColor(Qt::blue, QsciLexerPascal::SingleQuotedString);
    auto* general = new TKeywordLexer(owner, "General");
    auto* inno = new TKeywordLexer(owner, "Inno Setup Script");
    inno->SetComments({csAsm});
    inno->SetIdentifierChars("0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    inno->SetWords(ksKey, {"Setup",          "Files",
                           "Icons",          "Run",
                           "UninstallRun",   "Registry",
                           "Dirs",           "Tasks",
                           "Types",          "Components",
                           "Languages",      "Messages",
                           "Code",           "Source",
                           "DestDir",        "Flags",
                           "Name",           "Filename",
                           "AppName",        "AppVersion",
                           "DefaultDirName", "OutputBaseFilename"});
    auto basic = [&](const char* language) {
        auto* lexer = new TKeywordLexer(owner, language);
        lexer->SetComments({csBas});
        lexer->SetIdentifierChars(
            "0123456789_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        lexer->SetWords(ksKey,
                        {"And",  "As",     "Call", "Case", "Const",   "Dim",      "Do",    "Each",
                         "Else", "ElseIf", "End",  "Exit", "For",     "Function", "If",    "In",
                         "Loop", "Next",   "Not",  "Or",   "Private", "Public",   "ReDim", "Select",
                         "Set",  "Sub",    "Then", "To",   "Wend",    "While",    "With"});
        lexer->SetWords(ksConstant, {"True", "False", "Nothing", "Empty", "Null"});
        return lexer;
    };
    // A filter is a caption, a bar and lower-case patterns parted by semicolons. General has none,
    // so it is left out of the joined filter and never found by extension.
    std::vector<THighlighter> list = {
        {"C++", "C++ files (*.cpp,*.h,*.hpp)|*.cpp;*.h;*.hpp", cpp},
        {"Pascal", "Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc", pas},
        {"General", "", general},
        {"Inno Setup Script", "Inno Setup Script Files (*.iss)|*.iss", inno},
        {"Visual Basic", "Visual Basic Files (*.bas)|*.bas", basic("Visual Basic")},
        {"HTML", "HTML Document (*.htm,*.html)|*.htm;*.html", new QsciLexerHTML(owner)},
        {"JavaScript", "Javascript Files (*.js)|*.js", new QsciLexerJavaScript(owner)},
        {"VBScript", "VBScript Files (*.vbs)|*.vbs", basic("VBScript")},
        {"XML", "XML Document (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd",
         new QsciLexerXML(owner)},
        {"MS-DOS Batch", "MS-DOS Batch Files (*.bat;*.cmd)|*.bat;*.cmd", new QsciLexerBatch(owner)},
        {"C#", "C# Files (*.cs)|*.cs", new QsciLexerCSharp(owner)}};
    std::stable_sort(list.begin(), list.end(), [](const THighlighter& a, const THighlighter& b) {
        return platform::FoldCase(a.Language) < platform::FoldCase(b.Language);
    });
    if (generalLexer) *generalLexer = general;
    return list;
}

// A non-empty result ends in a bar, so another filter can be added straight after it.
std::string JoinHighlighterFilters(const std::vector<THighlighter>& list) {
    std::string out;
    for (const THighlighter& h : list) {
        if (h.Filter.empty()) continue;
        out += h.Filter;
        if (out.back() != '|') out += '|';
    }
    return out;
}

// Expects the extension with its dot; "s" alone would match "*.cs". For ".h", the patterns
// "*.cpp;*.h;*.hpp" match at 7 and the character at 9 is a semicolon, so it is a whole pattern.
const THighlighter* FindHighlighterByExtension(const std::vector<THighlighter>& list,
                                               std::string_view extension) {
    if (extension.empty()) return nullptr;
    std::string ext = platform::FoldCase(extension);
    for (const THighlighter& h : list) {
        size_t bar = h.Filter.find('|');
        if (bar == std::string::npos) continue;
        std::string_view patterns = std::string_view(h.Filter).substr(bar + 1);
        // Only the first occurrence is tested, so a shorter extension must stand before a longer
        // one that begins with it, as "*.htm" before "*.html".
        size_t at = patterns.find(ext);
        if (at == std::string_view::npos) continue;
        size_t after = at + ext.size();
        if (after == patterns.size() || patterns[after] == ';') return &h;
    }
    return nullptr;
}

// The file is read twice: once as settings, once for the bare word lines. A false result leaves
// the lexer as it was.
bool LoadGeneralHighlighter(QsciLexer* lexer, const std::string& fileName) {
    TKeywordLexer* keywords = KeywordLexer(lexer);
    if (!keywords || !std::ifstream(fileName).good()) return false;
    keywords->Load(platform::TIniFile(fileName), ReadWordLists(fileName));
    return true;
}

// Words come back sorted and in upper case, as stored; a list name other than Keywords or
// Constants gives the objects.
std::vector<std::string> HighlighterWords(QsciLexer* lexer, std::string_view list) {
    TKeywordLexer* keywords = KeywordLexer(lexer);
    if (!keywords) return {};
    const auto& set = keywords->Words(list == "Keywords"    ? ksKey
                                      : list == "Constants" ? ksConstant
                                                            : ksObject);
    return {set.begin(), set.end()};
}

}  // namespace qeltedit
