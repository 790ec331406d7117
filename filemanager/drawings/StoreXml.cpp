/*
 * Reads XML text into a tree of owned nodes and writes XML tag by tag. The reader examines one
 * character at a time in FCurrent; its methods either take the construct they know and step past
 * it, or leave the position as it was so that the caller can try another. ReadElement and
 * ReadContent call each other down the tree, gathering text in the element's Value. The writer
 * sends all output through WriteRaw, to Buffer or straight to WriteBytes, and Level, which the tag
 * methods change, sets the indentation.
 */
#include "filemanager/drawings/StoreXml.h"

#include <algorithm>
#include <charconv>

#include "platform/core/Streams.h"
#include "platform/core/TextCase.h"
#include "platform/core/TextConversion.h"

namespace qeldesk {

namespace {

bool IsBlank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           static_cast<unsigned char>(c) == 0xB7;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A number that does not convert (or overflows) gives NUL.
uint32_t NumberOfReference(std::string_view digits, int base) {
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // from_chars stops at the first wrong digit without an error, so only the end check turns
    // "12x" into 0.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

// The character of a reference's name, or NUL for anything unknown. A number gives the character
// of its low eight bits.
char32_t CharOfReference(std::string_view name) {
    // Tested before the plain "#", which would take the "x" for a decimal digit and fail. Only the
    // low byte counts: "#x141" gives 0x41, the letter A.
    if (name.starts_with("#x")) return NumberOfReference(name.substr(2), 16) & 0xFF;
    if (name.starts_with("#")) return NumberOfReference(name.substr(1), 10) & 0xFF;
    struct Entity {
        std::string_view Name;
        char Char;
    };
    static constexpr Entity kEntities[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const Entity& e : kEntities)
        if (name == e.Name) return static_cast<unsigned char>(e.Char);
    return 0;
}

}  // namespace

int32_t TXMLNode::Add(std::unique_ptr<TXMLNode> node) {
    FChildren.push_back(std::move(node));
    return Count() - 1;
}

TXMLNode* TXMLNode::AddNew(uint8_t kind, std::string name, std::string value) {
    FChildren.push_back(std::make_unique<TXMLNode>(kind, std::move(name), std::move(value)));
    return FChildren.back().get();
}

TXMLNode* TXMLNode::Find(std::string_view name) const {
    return FindNth(name, 0);
}

// The count goes down only on a matching name: with n = 1 and children a, b, a, the first a lowers
// n to 0 and the second is the answer.
TXMLNode* TXMLNode::FindNth(std::string_view name, int32_t n) const {
    for (const auto& child : FChildren)
        if (child->Name == name && n-- == 0) return child.get();
    return nullptr;
}

TXMLNode* TXMLNode::FindText(std::string_view name) const {
    for (const auto& child : FChildren)
        if (platform::SameText(child->Name, name)) return child.get();
    return nullptr;
}

// The index is not checked and must be below Count(). The child is freed with its subtree, and
// later children move down by one.
void TXMLNode::Delete(int32_t index) {
    FChildren.erase(FChildren.begin() + index);
}

void TXMLNode::Remove(const TXMLNode* node) {
    for (size_t i = 0; i < FChildren.size(); ++i) {
        if (FChildren[i].get() == node) {
            FChildren.erase(FChildren.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

int32_t TXMLNode::AsInteger() const {
    int32_t value = 0;
    std::string_view text = Value;
    if (text.starts_with('+')) text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw EXMLNodeError("Node \"" + Name + "\" does not contain a valid integer");
    return value;
}

// Reading.

void TXMLStringReader::NextChar() {
    // Past the end this can be called again without effect, which lets callers step over an
    // expected character unchecked. FEnded tells the end from a NUL within the text.
    if (FPosition >= FData.size()) {
        FCurrent = 0;
        FEnded = true;
        return;
    }
    FCurrent = FData[FPosition++];
}

void TXMLStringReader::RestoreState(const State& s) {
    FPosition = s.Position;
    FCurrent = s.Current;
    FEnded = s.Ended;
}

// Takes the whole literal or nothing, so alternatives can be tried one after another at the same
// place.
bool TXMLStringReader::Match(std::string_view literal) {
    State saved = SaveState();
    for (char c : literal) {
        if (FEnded || FCurrent != c) {
            RestoreState(saved);
            return false;
        }
        NextChar();
    }
    return true;
}

bool TXMLStringReader::SkipBlanks() {
    bool any = false;
    while (!FEnded && IsBlank(FCurrent)) {
        NextChar();
        any = true;
    }
    return any;
}

std::string TXMLStringReader::ReadName() {
    std::string name;
    if (FEnded || !IsNameStart(FCurrent)) return name;
    while (!FEnded && IsNameChar(FCurrent)) {
        name.push_back(FCurrent);
        NextChar();
    }
    return name;
}

std::string TXMLStringReader::ReadUpTo(std::string_view terminator) {
    std::string text;
    while (!FEnded) {
        text.push_back(FCurrent);
        NextChar();
        if (text.ends_with(terminator)) {
            text.resize(text.size() - terminator.size());
            break;
        }
    }
    return text;
}

void TXMLStringReader::ReadReference(std::string& out) {
    NextChar();  // the "&"
    std::string name;
    while (!FEnded && FCurrent != ';') {
        name.push_back(FCurrent);
        NextChar();
    }
    NextChar();  // the ";"
    platform::AppendUtf8(out, CharOfReference(name));
}

std::unique_ptr<TXMLNode> TXMLStringReader::ReadDocument() {
    NextChar();
    auto document = std::make_unique<TXMLNode>();
    if (Match("<?xml")) {
        TXMLNode* declaration = document->AddNew(xnDeclaration, {});
        do {
            SkipBlanks();
        } while (ReadAttribute(*declaration));
        SkipBlanks();
        Match("?>");
    }
    ReadMisc(*document);
    // Only the keyword is passed over: what follows it is no element, so such a document has
    // no root.
    if (Match("<!DOCTYPE")) ReadMisc(*document);
    // At most one root is read. After it only blanks, comments and processing instructions are
    // taken, so a second root stays unread.
    ReadElement(*document, 0);
    ReadMisc(*document);
    return document;
}

void TXMLStringReader::ReadMisc(TXMLNode& parent) {
    while (SkipBlanks() || ReadComment() || ReadProcessingInstruction(parent)) {
    }
}

bool TXMLStringReader::ReadElement(TXMLNode& parent, int32_t depth) {
    if (FEnded || FCurrent != '<') return false;
    State saved = SaveState();
    NextChar();
    if (FEnded || !IsNameStart(FCurrent)) {
        // Gives the "<" back, so that ReadEndTag can still recognise "</".
        RestoreState(saved);
        return false;
    }
    TXMLNode* element = parent.AddNew(xnElement, ReadName());
    do {
        SkipBlanks();
    } while (ReadAttribute(*element));
    if (FCurrent == '/') {
        NextChar();
        NextChar();  // taken as the ">" whatever it is
    } else if (FCurrent == '>') {
        NextChar();
        ReadContent(*element, depth);
        // Trimmed after all content is in, as text around children is joined: "<a> x <b/> y </a>"
        // gives "x  y", with two inner blanks.
        element->Value = std::string(TrimBlanks(element->Value));
        ReadEndTag();
    }
    return true;
}

bool TXMLStringReader::ReadAttribute(TXMLNode& node) {
    std::string name = ReadName();
    if (name.empty()) return false;
    SkipBlanks();
    NextChar();  // taken as the "=" whatever it is
    SkipBlanks();
    node.AddNew(xnAttribute, std::move(name), ReadQuoted());
    return true;
}

std::string TXMLStringReader::ReadQuoted() {
    std::string value;
    // A value without quotes yields an empty string, and reading goes on at its first character.
    if (FEnded || (FCurrent != '"' && FCurrent != '\'')) return value;
    char quote = FCurrent;
    NextChar();
    while (!FEnded && FCurrent != quote) {
        if (FCurrent == '&') {
            ReadReference(value);
        } else {
            value.push_back(FCurrent);
            NextChar();
        }
    }
    NextChar();
    return value;
}

void TXMLStringReader::ReadContent(TXMLNode& element, int32_t depth) {
    while (ReadContentItem(element, depth)) {
    }
}

// False ends the element's content: at an end tag, a NUL, the end of the text, or a start tag too
// deep. The root has depth 0, so the deepest element has depth 255; a start tag inside it makes it
// end without an end tag and becomes its next sibling.
bool TXMLStringReader::ReadContentItem(TXMLNode& element, int32_t depth) {
    if (ReadCData(element) || ReadProcessingInstruction(element) || ReadComment()) return true;
    // At the deepest level a child's start tag is left to the enclosing element's content.
    if (depth + 1 < MaxDepth && ReadElement(element, depth + 1)) return true;
    if (ReadCharData(element)) return true;
    if (FEnded || FCurrent != '&') return false;
    ReadReference(element.Value);
    return true;
}

// Takes nothing when there is no end tag. In "<a><b>x</a>" the "</a>" closes b, and a runs to the
// end of the text.
void TXMLStringReader::ReadEndTag() {
    if (!Match("</")) return;
    ReadName();  // need not be the start tag's name
    SkipBlanks();
    NextChar();
}

// The text is taken as it stands, so "&amp;" in it stays five characters.
bool TXMLStringReader::ReadCData(TXMLNode& element) {
    if (!Match("<![CDATA[")) return false;
    element.Value += ReadUpTo("]]>");
    return true;
}

bool TXMLStringReader::ReadComment() {
    if (!Match("<!--")) return false;
    ReadUpTo("-->");
    return true;
}

bool TXMLStringReader::ReadProcessingInstruction(TXMLNode& parent) {
    if (!Match("<?")) return false;
    std::string name = ReadName();
    SkipBlanks();
    parent.AddNew(xnProcessingInstruction, std::move(name), ReadUpTo("?>"));
    return true;
}

bool TXMLStringReader::ReadCharData(TXMLNode& element) {
    if (FEnded || FCurrent == '&' || FCurrent == '<' || FCurrent == 0) return false;
    // The run is taken whole: the current character and those after it up to the next stop.
    size_t start = FPosition - 1;
    // The search starts after the current character, already known to be no stop; the length 3
    // makes the NUL part of the set. For "abc<", start is 0 and stop is 3, and NextChar then loads
    // the "<".
    size_t stop = FData.find_first_of(std::string_view("&<\0", 3), FPosition);
    if (stop == std::string_view::npos) stop = FData.size();
    element.Value.append(FData.substr(start, stop - start));
    FPosition = stop;
    NextChar();
    return true;
}

// Writing.

void TXMLWriter::Flush() {
    // The buffer is cleared only after WriteBytes returns, so an exception keeps it. The
    // destructor does not flush: a buffered writer must be flushed before it goes.
    if (!Buffered) return;
    WriteBytes(Buffer);
    Buffer.clear();
}

void TXMLWriter::Reset() {
    Buffer.clear();
    Level = 0;
}

void TXMLWriter::WriteRaw(std::string_view text) {
    if (Buffered)
        Buffer += text;
    else
        WriteBytes(text);
}

void TXMLWriter::WriteDeclaration() {
    WriteRaw("<?xml version=\"1.0\" standalone=\"yes\"?>");
}

// An opening tag is indented before Level rises and a closing tag after it falls, so both stand in
// the same column. keepOpen leaves the tag unfinished for WriteAttribute; CloseTag or CloseEmpty
// must then end it.
void TXMLWriter::WriteTag(std::string_view name, uint8_t kind, bool keepOpen) {
    std::string tag = "<";
    switch (kind) {
        case tkOpen:
            NewLine();
            ++Level;
            break;
        case tkEmpty:
            NewLine();
            break;
        case tkClose:
            tag += '/';
            --Level;
            NewLine();
            break;
        case tkCloseInline:
            tag += '/';
            --Level;
            break;
        default:
            break;
    }
    WriteRaw(tag);
    WriteRaw(name);
    if (!keepOpen) CloseTag(kind);
}

void TXMLWriter::CloseTag(uint8_t kind) {
    WriteRaw(kind == tkEmpty ? "/>" : ">");
}

// For a tag begun with tkOpen, whose raised Level it takes back. One begun with tkEmpty never
// raised it and ends with CloseTag(tkEmpty).
void TXMLWriter::CloseEmpty() {
    WriteRaw("/>");
    --Level;
}

void TXMLWriter::WriteAttribute(std::string_view name, std::string_view value) {
    WriteRaw(" ");
    WriteRaw(name);
    WriteRaw("=\"");
    WriteEscaped(value);
    WriteRaw("\"");
}

void TXMLWriter::WriteElement(std::string_view name, std::string_view text) {
    if (text.empty()) return;
    WriteTag(name, tkOpen);
    WriteEscaped(text);
    WriteTag(name, tkCloseInline);
}

void TXMLWriter::WriteEscaped(std::string_view text) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '\'':
                entity = "&apos;";
                break;
            case '"':
                entity = "&quot;";
                break;
            case '&':
                entity = "&amp;";
                break;
            default:
                continue;
        }
        WriteRaw(text.substr(start, i - start));
        WriteRaw(entity);
        start = i + 1;
    }
    WriteRaw(text.substr(start));
}

// The blanks go out in pieces of at most 32: Level 20 needs 40, written as 32 and 8.
void TXMLWriter::NewLine() {
    WriteRaw("\r\n");
    for (int32_t blanks = 2 * Level; blanks > 0; blanks -= 32)
        WriteRaw(
            std::string_view("                                ").substr(0, std::min(32, blanks)));
}

void TXMLStreamWriter::WriteBytes(std::string_view bytes) {
    FStream.WriteString(bytes);
}

}  // namespace qeldesk
