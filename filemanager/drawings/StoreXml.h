#pragma once
// The small XML reader and writer of the folder description store. It is the file manager's own
// and deliberately not the engine's XML stack: the reader never fails and takes whatever it can
// recognise (a damaged store still shows what is left of it), and the writer produces the exact
// byte form the store files have always had (two blanks a level, CR LF, no line break at the
// end). Text is handled byte by byte; the store converts encodings at its edges.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Exception.h"

namespace platform {
class TStream;
}

namespace qeldesk {

enum TXMLNodeKind : uint8_t {
    xnDocument = 0,
    xnElement = 1,
    xnAttribute = 2,
    xnProcessingInstruction = 3,
    xnDeclaration = 4
};

// Raised by TXMLNode::AsInteger.
class EXMLNodeError : public platform::Exception {
public:
    using Exception::Exception;
};

// One node of a read tree. A node owns its children: attributes first (they are read before the
// content), then child elements and processing instructions in document order.
class TXMLNode {
public:
    TXMLNode() = default;
    TXMLNode(uint8_t kind, std::string name, std::string value = {})
        : Value(std::move(value)), Name(std::move(name)), Kind(kind) {}
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    std::string Value;
    std::string Name;
    uint8_t Kind = xnDocument;

    // Appends a child and answers its index.
    int32_t Add(std::unique_ptr<TXMLNode> node);
    // Appends a new child and answers it.
    TXMLNode* AddNew(uint8_t kind, std::string name, std::string value = {});
    int32_t Count() const { return static_cast<int32_t>(FChildren.size()); }
    TXMLNode* Items(int32_t index) const { return FChildren[static_cast<size_t>(index)].get(); }
    // The first child of exactly that name, or null.
    TXMLNode* Find(std::string_view name) const;
    // The n-th (from 0) child of exactly that name, or null.
    TXMLNode* FindNth(std::string_view name, int32_t n) const;
    // The first child of that name without regard to ASCII letter case, or null.
    TXMLNode* FindText(std::string_view name) const;
    void Delete(int32_t index);
    // Removes and frees the child; null does nothing.
    void Remove(const TXMLNode* node);
    // Value as a decimal integer; raises EXMLNodeError naming the node when it is none.
    int32_t AsInteger() const;

private:
    std::vector<std::unique_ptr<TXMLNode>> FChildren;
};

// Reads a whole text into a document node (kind 0) in one pass. Nothing is reported: malformed
// input yields what was recognised, a document without a root element has no element child, and
// the text cut anywhere is read to its end without looping. Elements nest at most MaxDepth deep;
// deeper start tags are read as siblings at that depth.
class TXMLStringReader {
public:
    static constexpr int32_t MaxDepth = 256;

    explicit TXMLStringReader(std::string_view data) : FData(data) {}
    std::unique_ptr<TXMLNode> ReadDocument();

private:
    struct State {
        size_t Position;
        char Current;
        bool Ended;
    };

    void NextChar();
    State SaveState() const { return {FPosition, FCurrent, FEnded}; }
    void RestoreState(const State& s);
    bool Match(std::string_view literal);
    bool SkipBlanks();
    std::string ReadName();
    void ReadMisc(TXMLNode& parent);
    bool ReadElement(TXMLNode& parent, int32_t depth);
    bool ReadAttribute(TXMLNode& node);
    std::string ReadQuoted();
    void ReadContent(TXMLNode& element, int32_t depth);
    bool ReadContentItem(TXMLNode& element, int32_t depth);
    void ReadEndTag();
    bool ReadCData(TXMLNode& element);
    bool ReadComment();
    bool ReadProcessingInstruction(TXMLNode& parent);
    bool ReadCharData(TXMLNode& element);
    // After "&": the character of the reference, appended to out; reading goes on after ";".
    void ReadReference(std::string& out);
    // Everything up to and including the terminator, which is left out of the result.
    std::string ReadUpTo(std::string_view terminator);

    std::string_view FData;
    size_t FPosition = 0;  // index of the next character to take
    char FCurrent = 0;     // the character under examination; NUL once the text ended
    bool FEnded = false;
};

// The tag kinds of TXMLWriter::WriteTag.
enum TXMLTagKind : uint8_t {
    tkOpen = 0,        // opening tag on a new line, one level deeper after it
    tkClose = 1,       // closing tag on a new line, one level up
    tkEmpty = 2,       // empty element on a new line
    tkCloseInline = 3  // closing tag on the same line, one level up
};

// Writes elements one tag at a time. Buffered, everything collects in Buffer and reaches the
// target at Flush.
class TXMLWriter {
public:
    explicit TXMLWriter(bool buffered) : Buffered(buffered) {}
    virtual ~TXMLWriter() = default;

    bool Buffered;
    std::string Buffer;
    int32_t Level = 0;

    virtual void Flush();
    virtual void Reset();
    virtual void WriteRaw(std::string_view text);

    void WriteDeclaration();
    void WriteTag(std::string_view name, uint8_t kind, bool keepOpen = false);
    void CloseTag(uint8_t kind);
    void CloseEmpty();
    void WriteAttribute(std::string_view name, std::string_view value);
    // Nothing for an empty text.
    void WriteElement(std::string_view name, std::string_view text);
    void WriteEscaped(std::string_view text);
    void NewLine();

protected:
    // Hands bytes to the target.
    virtual void WriteBytes(std::string_view bytes) = 0;
};

// A writer into a stream; errors of the stream reach the caller.
class TXMLStreamWriter : public TXMLWriter {
public:
    TXMLStreamWriter(platform::TStream& stream, bool buffered)
        : TXMLWriter(buffered), FStream(stream) {}

protected:
    void WriteBytes(std::string_view bytes) override;

private:
    platform::TStream& FStream;
};

}  // namespace qeldesk
