/*
 * Reads XML text into the node tree held by FROOT and writes that tree back as UTF-8. Load brings
 * the input to UTF-8 in FBuffer and resets the state of the previous run; ParseTopLevel then
 * alternates between ReadNextNode, which scans the head of a tag and makes the node, and ReadNode,
 * which picks the reader for the rest. Elements recurse through ReadContent. The readers share the
 * cursor FPos, and each one starts exactly where the one before it stopped. Problems are thrown as
 * exceptions, which Load turns into false and FLastError. Entities declared in a DOCTYPE are
 * gathered by a nested parser and take effect once that DOCTYPE has been read.
 */
#include "CAD/base/XmlParser.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>

#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlWriter.h"
#include "platform/core/TextConversion.h"

namespace ravlin {

namespace {

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Takes the length from the lead byte's high bits: 0xE2 masked with 0xF0 gives 0xE0, so 3. A byte
// that cannot lead a sequence counts as 1, so that a scan moves forward on any input.
size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// Length of the white-space character at pos: ASCII 9..13 and blank, U+0085, U+00A0 and the
// Unicode space, line and paragraph separators; 0 when there is none.
size_t WhiteSpaceAt(std::string_view s, size_t pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c == ' ' || (c >= 9 && c <= 13)) return 1;
    // Below 0xC2 there are only the remaining ASCII characters, continuation bytes and two values
    // that valid UTF-8 does not use, none of which begins a white-space character.
    if (c < 0xC2) return 0;
    // Reads 0 past the end, so a sequence cut off by the end of the text matches none of the
    // patterns below.
    auto at = [&](size_t k) -> unsigned char {
        return pos + k < s.size() ? static_cast<unsigned char>(s[pos + k]) : 0;
    };
    if (c == 0xC2) return (at(1) == 0x85 || at(1) == 0xA0) ? 2 : 0;
    if (c == 0xE1) return (at(1) == 0x9A && at(2) == 0x80) ? 3 : 0;
    if (c == 0xE2) {
        unsigned char b1 = at(1), b2 = at(2);
        // E2 80 80 to E2 80 8A are U+2000 to U+200A; the last bytes A8, A9 and AF give U+2028,
        // U+2029 and U+202F.
        if (b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
            return 3;
        if (b1 == 0x81 && b2 == 0x9F) return 3;
        return 0;
    }
    if (c == 0xE3) return (at(1) == 0x80 && at(2) == 0x80) ? 3 : 0;
    return 0;
}

// A letter: an ASCII letter or a non-ASCII character that is not white space.
bool IsLetterAt(std::string_view s, size_t pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) return IsAsciiLetter(c);
    // Bytes 0x80 to 0xBF continue a character and cannot start one, so they are refused.
    return c >= 0xC0 && WhiteSpaceAt(s, pos) == 0;
}

// The colon counts as a name character, so ReadName returns prefix and local name in one piece;
// MakeElement and SetFullName deal with the parts.
bool IsNameCharAt(std::string_view s, size_t pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == ':' || c == '_';
    return c >= 0xC0 && WhiteSpaceAt(s, pos) == 0;
}

}  // namespace

bool TkwParser::NameLess::operator()(const std::string& a, const std::string& b) const {
    return CompareTextAscii(a, b) < 0;
}

TkwParser::TkwParser() = default;
TkwParser::~TkwParser() = default;

// MakeElement looks up what follows the first colon of a tag name, so a factory registered as
// "Line" also serves "a:Line".
void TkwParser::RegisterClass(std::string_view fullName, TkwNodeFactory factory) {
    FRegisterNodes.emplace(std::string(fullName), std::move(factory));
}

// Copies the node factories alone; tree, entities and settings stay as they are. ReadDocType uses
// this to give its nested parser the same node classes.
void TkwParser::Assign(const TkwParser& other) {
    FRegisterNodes = other.FRegisterNodes;
}

// The line table holds offsets into one particular buffer, so it is dropped here and built again
// when the next parse starts.
void TkwParser::SetDebugInfo(bool value) {
    FLineStarts.clear();
    FDebugInfo = value;
}

// Appends to FROOT without clearing it. The declaration has to be added before the root element
// because saving writes the nodes in list order.
TkwNode* TkwParser::CreateRootNode(std::string_view fullName, bool createDocument) {
    if (createDocument) {
        auto decl = std::make_unique<TkwNodeDocument>();
        decl->SetName("xml");
        decl->AddAttribNV("version", "1.0");
        decl->AddAttribNV("encoding", "UTF-8");
        decl->AddAttribNV("standalone", "no");
        FROOT.Add(std::move(decl));
    }
    auto root = std::make_unique<TkwNode>();
    root->SetName(fullName);
    return static_cast<TkwNode*>(FROOT.Add(std::move(root)));
}

// ---------------------------------------------------------------------------------------------
// Loading

void TkwParser::ResetTree() {
    // The references are plain pointers that may lead into the tree, so they go before the nodes
    // they point to are freed.
    FNodeRefs.clear();
    FROOT.ClearNodes();
}

// The text counts as already decoded: an encoding named in its XML declaration is not acted on.
bool TkwParser::LoadFromString(std::string_view text) {
    return Load(text, false);
}

// The encoding is found from a byte order mark or, failing that, from the XML declaration.
bool TkwParser::LoadFromBytes(std::string_view bytes) {
    return Load(bytes, true);
}

bool TkwParser::LoadFromFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        // A file that cannot be opened also empties the tree, so the caller does not mistake the
        // previous document for the new one.
        ResetTree();
        FLastError = "Cannot open file " + path;
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return Load(bytes, true);
}

bool TkwParser::LoadFromStream(platform::TStream& stream) {
    std::string bytes;
    try {
        // The whole stream is read from its start, wherever its position was.
        stream.SetPosition(0);
        int64_t size = stream.Size();
        if (size < 0 || static_cast<uint64_t>(size) > bytes.max_size())
            throw EkwXMLError("The stream is too large");
        bytes.resize(static_cast<size_t>(size));
        if (size > 0) stream.ReadBuffer(bytes.data(), size);
    } catch (const std::exception& e) {
        ResetTree();
        FLastError = e.what();
        return false;
    }
    return Load(bytes, true);
}

// Empty text succeeds and leaves an empty tree. On failure the top-level nodes completed before
// the error stay in FROOT. AfterLoad runs inside the try block, so an exception from it makes the
// load fail too.
bool TkwParser::Load(std::string_view text, bool fromBytes) {
    BeforeLoad();
    ResetTree();
    FLastError.clear();
    FBuffer.clear();
    FPos = 0;
    FEntities.clear();
    FSubsetEntities.clear();
    // npos stands for "not yet known to be missing": no start offset reaches it, so the first
    // search is made.
    FNoCommentEndFrom = FNoCDATAEndFrom = std::string::npos;
    FLongestEntityName = 0;
    FEntityOutput = 0;
    FFromBytes = fromBytes;
    FEncodingStepDone = !fromBytes;
    FDocTypeStepDone = false;
    FRawBytes.clear();
    try {
        if (fromBytes) {
            // Yields 0 past the end, so input shorter than a byte order mark matches none.
            auto b = [&](size_t i) {
                return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
            };
            // A byte order mark settles the encoding, and FEncodingStepDone keeps ParseTopLevel
            // from following a different name in the declaration.
            if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
                FBuffer = platform::RepairUtf8(text);
                FEncodingStepDone = true;
            } else if (b(0) == 0xFF && b(1) == 0xFE) {
                FBuffer = platform::CodePageToUtf8(text, platform::CP_UTF16LE);
                FEncodingStepDone = true;
            } else if (b(0) == 0xFE && b(1) == 0xFF) {
                FBuffer = platform::CodePageToUtf8(text, platform::CP_UTF16BE);
                FEncodingStepDone = true;
            } else {
                // Without a mark the bytes are first read as UTF-8, which is enough for an ASCII
                // declaration. The original bytes are kept so that ParseTopLevel can decode them
                // afresh if the declaration names another code page.
                FBuffer = platform::RepairUtf8(text);
                FRawBytes.assign(text);
            }
            // For byte input the text ends at the first NUL character.
            size_t nul = FBuffer.find('\0');
            if (nul != std::string::npos) FBuffer.resize(nul);
        } else {
            FBuffer = platform::RepairUtf8(text);
        }
        if (!FBuffer.empty()) {
            FBufferReaded = 0;
            // XMLProgressStep is a percentage: 5000 bytes and a step of 2 give a report about
            // every 100 bytes. Zero or less gives a step of 0, so each tag that moves the cursor
            // reports.
            FBufferStep = FBuffer.size() * static_cast<size_t>(std::max(XMLProgressStep, 0)) / 100;
            if (OnProgress) OnProgress(psStarting, 0, 100);
            ParseTopLevel();
            if (OnProgress) OnProgress(psEnding, 100, 100);
        }
        // Swapping with an empty string gives the memory back, where clear may keep it reserved.
        std::string().swap(FBuffer);
        std::string().swap(FRawBytes);
        AfterLoad();
        return true;
    } catch (const std::exception& e) {
        FLastError = e.what();
        std::string().swap(FBuffer);
        std::string().swap(FRawBytes);
        return false;
    }
}

// Stores the offset at which each line begins, taking CR LF, a lone CR and a lone LF as one break
// each. "a\r\nb\nc" gives 0, 3 and 5. The leading 0 guarantees that SetPosition finds a line for
// any offset.
void TkwParser::BuildLineTable() {
    FLineStarts.clear();
    FLineStarts.push_back(0);
    const std::string& s = FBuffer;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
            FLineStarts.push_back(i + 1);
        } else if (s[i] == '\n') {
            FLineStarts.push_back(i + 1);
        }
    }
}

// A node enters FROOT after it has been read completely, so an exception inside it discards that
// whole branch but not its earlier siblings.
void TkwParser::ParseTopLevel() {
    if (FDebugInfo && FDebugInfoMode == 0) BuildLineTable();
    while (FPos < FBuffer.size() && !Stopped()) {
        bool endTag = false;
        std::unique_ptr<TkwNodeSample> node = ReadNextNode(endTag);
        if (!node) {
            if (endTag) continue;  // a stray end tag at the top level closes nothing
            break;
        }
        ReadNode(*node, 0);

        // The first XML declaration may call for another code page, in which case everything
        // starts over from the raw bytes. The flag is set before that, so the declaration met
        // again on the second pass cannot cause another restart.
        if (!FEncodingStepDone && node->NodeType() == ntDocument &&
            SameTextAscii(node->GetName(), "xml")) {
            FEncodingStepDone = true;
            int32_t codePage = 0;
            TkwNodeSample* enc = node->GetAttributeByName("encoding");
            if (FFromBytes && enc && GetCodePageByCharsetName(enc->ValueAsStr(), codePage) &&
                codePage != platform::CP_UTF8) {
                if (!platform::IsCodePageSupported(codePage))
                    throw EkwXMLError("The encoding " + enc->ValueAsStr() + " is not supported");
                // Decoding starts from FRawBytes because FBuffer has already been through the
                // UTF-8 repair and may no longer hold the original bytes.
                FBuffer = platform::CodePageToUtf8(FRawBytes, codePage);
                size_t nul = FBuffer.find('\0');
                if (nul != std::string::npos) FBuffer.resize(nul);
                node.reset();
                // Nodes read so far came from the wrongly decoded text. The offsets, progress
                // marks and line table below belong to the old buffer as well and have to be
                // renewed with it.
                ResetTree();
                FPos = 0;
                FNoCommentEndFrom = FNoCDATAEndFrom = std::string::npos;
                FBufferReaded = 0;
                FBufferStep =
                    FBuffer.size() * static_cast<size_t>(std::max(XMLProgressStep, 0)) / 100;
                if (OnProgress) OnProgress(psStarting, 0, 100);
                if (FDebugInfo && FDebugInfoMode == 0) BuildLineTable();
                continue;
            }
        } else if (!FDocTypeStepDone && node->NodeType() == ntDocType &&
                   dynamic_cast<TkwNodeDocType*>(node.get())) {
            // The entities of the first top-level DOCTYPE become usable here, for the nodes that
            // follow it; later ones change nothing. DecodeInto needs the longest name to limit its
            // search for the semicolon.
            FDocTypeStepDone = true;
            FEntities = std::move(FSubsetEntities);
            FLongestEntityName = 0;
            for (const auto& e : FEntities)
                FLongestEntityName = std::max(FLongestEntityName, e.first.size());
        }
        FROOT.Add(std::move(node));
    }
}

void TkwParser::SkipWhiteSpace() {
    while (FPos < FBuffer.size()) {
        size_t n = WhiteSpaceAt(FBuffer, FPos);
        if (n == 0) return;
        FPos += n;
    }
}

// The result is a view into FBuffer and holds only while the buffer is unchanged. It is empty when
// no name character stands at the cursor.
std::string_view TkwParser::ReadName() {
    size_t start = FPos;
    while (FPos < FBuffer.size() && IsNameCharAt(FBuffer, FPos)) {
        // The limit keeps the cursor inside the buffer when the last character is cut short.
        FPos +=
            std::min(Utf8Length(static_cast<unsigned char>(FBuffer[FPos])), FBuffer.size() - FPos);
    }
    return std::string_view(FBuffer).substr(start, FPos - start);
}

void TkwParser::SetPosition(TkwNodeSample& node, size_t nameLength) {
    if (!FDebugInfo) return;
    // Zeros, not the default -1, so HasPosition is true for a node read with debug info on,
    // whichever mode is set.
    TkwNodeSamplePosition p{0, 0};
    if (FDebugInfoMode == 0) {
        size_t nameStart = FPos - nameLength;
        if (nameStart < FBuffer.size() && !FLineStarts.empty()) {
            auto it = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), nameStart);
            size_t line = static_cast<size_t>(it - FLineStarts.begin());  // 1-based
            size_t lineStart = FLineStarts[line - 1];
            size_t column = 1;
            // Continuation bytes are passed over, so the column counts characters and not bytes.
            for (size_t i = lineStart; i < nameStart; ++i)
                if ((static_cast<unsigned char>(FBuffer[i]) & 0xC0) != 0x80) ++column;
            p.X = static_cast<int32_t>(std::min<size_t>(column, INT32_MAX));
            p.Y = static_cast<int32_t>(std::min<size_t>(line, INT32_MAX));
        }
    } else if (FDebugInfoMode == 1) {
        // In this mode X is the cursor's byte offset counted from 1, just after the name, and Y
        // stays 0.
        p.X = static_cast<int32_t>(std::min<size_t>(FPos + 1, INT32_MAX));
    }
    node.SetPosition(p);
}

// Reports once the cursor is more than one step past the last report: with a step of 100 and a
// report at 250, the next comes from 351 on. The figures are bytes out of the buffer size, unlike
// the 0 and 100 sent at start and end.
void TkwParser::Progress() {
    if (FPos > FBufferReaded + FBufferStep) {
        FBufferReaded = FPos;
        if (OnProgress)
            OnProgress(psRunning, static_cast<int32_t>(std::min<size_t>(FPos, INT32_MAX)),
                       static_cast<int32_t>(std::min<size_t>(FBuffer.size(), INT32_MAX)));
    }
}

std::unique_ptr<TkwNodeSample> TkwParser::MakeElement(std::string_view fullName) {
    std::string_view local = fullName;
    size_t colon = local.find(':');
    if (colon != std::string_view::npos) local = local.substr(colon + 1);
    std::unique_ptr<TkwNodeSample> node;
    if (!FRegisterNodes.empty()) {
        auto it = FRegisterNodes.find(std::string(local));
        // An empty factory, or one that returns nothing, falls back to a plain TkwNode.
        if (it != FRegisterNodes.end() && it->second) node = it->second();
    }
    if (!node) node = std::make_unique<TkwNode>();
    node->SetFullName(fullName);
    node->SetNodeType(ntElement);
    return node;
}

// Scans the next tag and makes its node. endTag tells that an end tag was read and skipped (no
// node); nullptr without endTag means the text is over.
std::unique_ptr<TkwNodeSample> TkwParser::ReadNextNode(bool& endTag) {
    endTag = false;
    const size_t size = FBuffer.size();
    const char* lt = static_cast<const char*>(
        FPos < size ? std::memchr(FBuffer.data() + FPos, '<', size - FPos) : nullptr);
    if (!lt) {
        FPos = size;
        return nullptr;
    }
    FPos = static_cast<size_t>(lt - FBuffer.data());

    TagKind kind = TagKind::Element;
    bool closing = false;
    std::string_view name;
    // Collects the marks after "<" until a name begins, and a later mark overrides an earlier one.
    // "<![CDATA[" first sets DocType at "!", then CData at "[", and stops after the name "CDATA".
    // Characters with no meaning here are skipped, so "< a" reads like "<a".
    while (FPos < size) {
        char c = FBuffer[FPos];
        if (c == '/') {
            closing = true;
            ++FPos;
        } else if (c == '!') {
            kind = TagKind::DocType;
            ++FPos;
        } else if (c == '?') {
            kind = TagKind::Declaration;
            ++FPos;
        } else if (c == '[') {
            kind = TagKind::CData;
            ++FPos;
        } else if (c == '-') {
            // Only "<!--" opens a comment, so both neighbours of the dash are checked. The cursor
            // is left on the second dash, which ReadComment relies on.
            if (FPos > 0 && FBuffer[FPos - 1] == '!' && FPos + 1 < size &&
                FBuffer[FPos + 1] == '-') {
                kind = TagKind::Comment;
                ++FPos;  // at the second "-"
                break;
            }
            kind = TagKind::Element;
            name = ReadName();
            break;
        } else if (IsLetterAt(FBuffer, FPos)) {
            name = ReadName();
            break;
        } else {
            ++FPos;
        }
    }

    std::unique_ptr<TkwNodeSample> node;
    switch (kind) {
        case TagKind::CData:
            node = std::make_unique<TkwNodeCDATA>();
            break;
        case TagKind::Comment:
            node = std::make_unique<TkwNodeComment>();
            break;
        case TagKind::Declaration: {
            // The text ended before any name, as in a trailing "<?", so there is nothing to make a
            // node from.
            if (name.empty() && FPos >= size) return nullptr;
            auto d = std::make_unique<TkwNodeDocument>();
            d->SetFullName(name);
            node = std::move(d);
            break;
        }
        case TagKind::DocType:
            if (name.empty() && FPos >= size) return nullptr;
            if (SameTextAscii(name, "DOCTYPE")) {
                node = std::make_unique<TkwNodeDocType>();
            } else if (SameTextAscii(name, "ENTITY")) {
                node = std::make_unique<TkwNodeEntity>();
                node->SetName(name);
            } else {
                // Other declarations, such as "<!ELEMENT", become generic nodes that carry the
                // type ntDocType. ParseTopLevel therefore checks the class as well as the type
                // before it takes over entities.
                node = std::make_unique<TkwNode>();
                node->SetNodeType(ntDocType);
                node->SetFullName(name);
            }
            break;
        case TagKind::Element:
            if (name.empty()) return nullptr;
            // The name of an end tag is not compared with the open element: whichever end tag
            // comes next closes the innermost one.
            if (closing) {
                endTag = true;
                SkipEndTag();
                return nullptr;
            }
            node = MakeElement(name);
            break;
    }
    SetPosition(*node, name.size());
    Progress();
    return node;
}

// The tests must run from derived to base class. A TkwNodeDocType is also a TkwNode, and elements,
// entities and CDATA sections all derive from TkwNodeComment, so testing for that class earlier
// would read them as comments.
void TkwParser::ReadNode(TkwNodeSample& node, int depth) {
    if (auto* docType = dynamic_cast<TkwNodeDocType*>(&node)) return ReadDocType(*docType);
    if (auto* element = dynamic_cast<TkwNode*>(&node)) return ReadElement(*element, depth);
    if (dynamic_cast<TkwNodeEntity*>(&node)) return ReadEntity(node);
    if (dynamic_cast<TkwNodeCDATA*>(&node)) return ReadCDATA(node);
    if (dynamic_cast<TkwNodeComment*>(&node)) return ReadComment(node);
}

// The equals sign is optional, so both a="1" and a "1" give a value. On false the cursor may
// already have moved past blanks and the sign. A missing closing quote makes the value run to the
// end of the text.
bool TkwParser::ReadAttributeValue(std::string& value) {
    SkipWhiteSpace();
    if (FPos < FBuffer.size() && FBuffer[FPos] == '=') {
        ++FPos;
        SkipWhiteSpace();
    }
    if (FPos >= FBuffer.size()) return false;
    char q = FBuffer[FPos];
    if (q != '"' && q != '\'') return false;
    size_t start = FPos + 1;
    size_t end = FBuffer.find(q, start);
    if (end == std::string::npos) end = FBuffer.size();
    value = Decode(std::string_view(FBuffer).substr(start, end - start));
    FPos = std::min(end + 1, FBuffer.size());
    return true;
}

void TkwParser::ReadElement(TkwNode& node, int depth) {
    std::string value;
    // A value directly after the tag name, as in <a="5">, belongs to the element itself.
    if (ReadAttributeValue(value)) node.SetValueAsStr(std::move(value));
    const size_t size = FBuffer.size();
    while (FPos < size) {
        char c = FBuffer[FPos];
        // The slash only sets a flag; whether content follows is decided at ">". If the text ends
        // first, the element keeps the attributes read so far and has no content.
        if (c == '/') {
            if (node.GetName().empty())
                node.SetClosingTag(true);
            else
                node.SetSelfClosed(true);
            ++FPos;
        } else if (c == '>') {
            ++FPos;
            if (!node.IsSelfClosed() && !node.IsClosingTag()) ReadContent(node, depth);
            return;
        } else if (IsLetterAt(FBuffer, FPos)) {
            std::string_view name = ReadName();
            auto attr = std::make_unique<TkwNodeAttrib>();
            attr->SetFullName(name);
            SetPosition(*attr, name.size());
            std::string v;
            bool hasValue = ReadAttributeValue(v);
            // An attribute with exactly this name is not stored: its value becomes the element's
            // own value, or an empty one when none is given.
            if (name == "NodeValue") {
                if (hasValue)
                    node.SetValueAsStr(std::move(v));
                else
                    node.SetValueAsStr(std::string_view{});
            } else {
                if (hasValue) attr->GetValueData()->SetValueAsStr(std::move(v));
                node.AddAttrib(std::move(attr));
            }
        } else {
            ++FPos;
        }
    }
}

// Reads names and quoted values as a start tag would, so a ">" inside quotes does not end the tag
// early.
void TkwParser::SkipEndTag() {
    std::string ignored;
    ReadAttributeValue(ignored);
    while (FPos < FBuffer.size()) {
        char c = FBuffer[FPos];
        if (c == '>') {
            ++FPos;
            return;
        }
        if (IsLetterAt(FBuffer, FPos)) {
            ReadName();
            ReadAttributeValue(ignored);
        } else {
            ++FPos;
        }
    }
}

void TkwParser::ReadContent(TkwNode& node, int depth) {
    // Each nesting level adds calls to ReadNode, ReadElement and ReadContent, so the limit
    // protects the call stack from deeply nested input.
    if (depth >= kMaxDepth) throw EkwXMLError("The document nests elements too deeply");
    const size_t size = FBuffer.size();
    std::string piece;
    while (FPos < size && !Stopped()) {
        const char* lt =
            static_cast<const char*>(std::memchr(FBuffer.data() + FPos, '<', size - FPos));
        size_t end = lt ? static_cast<size_t>(lt - FBuffer.data()) : size;
        if (end > FPos) {
            std::string_view raw = std::string_view(FBuffer).substr(FPos, end - FPos);
            piece.clear();
            bool plain = true;
            // Text without "&" and without bytes up to 13 can be taken as it is, which spares the
            // filtering and decoding below.
            for (char ch : raw)
                if (static_cast<unsigned char>(ch) <= 13 || ch == '&') {
                    plain = false;
                    break;
                }
            if (plain) {
                piece.assign(raw);
            } else {
                std::string kept;
                kept.reserve(raw.size());
                // Tabs, line breaks and other bytes up to 13 are dropped while blanks stay, so
                // "a\r\n b" becomes "a b". This happens before decoding, so line breaks inside an
                // entity's replacement text survive.
                for (char ch : raw)
                    if (static_cast<unsigned char>(ch) > 13) kept += ch;
                DecodeInto(piece, kept, 0);
            }
            // GetTextData creates the data on first use, so it is not called for an empty piece,
            // and an element without text gets none.
            if (!piece.empty()) {
                TkwData* text = node.GetTextData();
                // Text around children is joined on the parent: "a<b/>c" leaves "ac". Appending in
                // place avoids copying the earlier pieces each time.
                if (std::string* s = text->StringStorage())
                    s->append(piece);
                else
                    text->SetValueAsStr(piece);
            }
        }
        FPos = end;
        if (FPos >= size) return;
        bool endTag = false;
        std::unique_ptr<TkwNodeSample> child = ReadNextNode(endTag);
        // An end tag closes this element and the caller goes on with the next sibling. With no
        // node and no end tag the text is over, and the open elements all return in turn.
        if (endTag) return;
        if (!child) return;
        // The child is added before its content is read, and ChildParsed is called after, so an
        // override sees the child in place and complete.
        TkwNodeSample* added = node.AddChild(std::move(child));
        ReadNode(*added, depth + 1);
        node.ChildParsed(added);
    }
}

void TkwParser::ReadComment(TkwNodeSample& node) {
    // The cursor is on the second dash of "<!--", so the comment's text begins one further.
    size_t start = std::min(FPos + 1, FBuffer.size());
    // Once "-->" is known to be missing from some point on, it is not searched for again: many
    // unterminated comments would otherwise rescan the rest of the text each.
    size_t end = start >= FNoCommentEndFrom ? std::string::npos : FBuffer.find("-->", start);
    if (end == std::string::npos) FNoCommentEndFrom = std::min(FNoCommentEndFrom, start);
    if (end != std::string::npos && end > start) {
        node.GetValueData()->SetValueAsText(std::string_view(FBuffer).substr(start, end - start));
        FPos = end + 3;
        return;
    }
    // With no "-->" ahead, the comment ends at the next ">" or at the end of the text, so that the
    // markup behind it is still read.
    size_t gt = FBuffer.find('>', start);
    if (gt == std::string::npos) gt = FBuffer.size();
    node.GetValueData()->SetValueAsText(std::string_view(FBuffer).substr(start, gt - start));
    FPos = std::min(gt + 1, FBuffer.size());
}

void TkwParser::ReadCDATA(TkwNodeSample& node) {
    // The cursor stands behind the name "CDATA"; the section's text begins after the second
    // bracket.
    size_t open = FBuffer.find('[', FPos);
    if (open == std::string::npos) {
        FPos = FBuffer.size();
        return;
    }
    size_t start = open + 1;
    // A section ends at "]]>", so that a value holding "]]" survives being written; without one
    // the first "]]" ends it.
    size_t end = start >= FNoCDATAEndFrom ? std::string::npos : FBuffer.find("]]>", start);
    if (end == std::string::npos) {
        FNoCDATAEndFrom = std::min(FNoCDATAEndFrom, start);
        end = FBuffer.find("]]", start);
    }
    if (end == std::string::npos) end = FBuffer.size();
    node.GetValueData()->SetValueAsText(std::string_view(FBuffer).substr(start, end - start));
    // Two steps pass "]]" and the test passes a ">" if one follows, which covers both kinds of
    // ending. The text is stored undecoded, so "&amp;" stays as written.
    FPos = std::min(end + 2, FBuffer.size());
    if (FPos < FBuffer.size() && FBuffer[FPos] == '>') ++FPos;
}

// Finds the ">" that lies outside all brackets and splits the declaration on the way. For
// <!DOCTYPE a [<!ENTITY b "c">]> the declaration is " a " and the subset <!ENTITY b "c">; the ">"
// inside the brackets does not end it.
void TkwParser::ReadDocType(TkwNodeDocType& node) {
    const size_t size = FBuffer.size();
    size_t declStart = FPos, declEnd = std::string::npos;
    size_t subsetStart = std::string::npos, subsetEnd = std::string::npos;
    int nesting = 0;
    while (FPos < size) {
        char c = FBuffer[FPos];
        if (c == '[') {
            if (nesting == 0 && subsetStart == std::string::npos) {
                subsetStart = FPos + 1;
                if (declEnd == std::string::npos) declEnd = FPos;
            }
            ++nesting;
        } else if (c == ']') {
            // The bracket that first brings the nesting back to 0 ends the subset; inner pairs are
            // part of it.
            if (nesting > 0 && --nesting == 0 && subsetEnd == std::string::npos) subsetEnd = FPos;
        } else if (c == '>' && nesting == 0) {
            break;
        }
        ++FPos;
    }
    if (declEnd == std::string::npos) declEnd = FPos;
    node.SetDeclaration(std::string_view(FBuffer).substr(declStart, declEnd - declStart));
    // A subset that is never closed reaches to where the scan stopped, the end of the text.
    if (subsetStart != std::string::npos && subsetEnd == std::string::npos) subsetEnd = FPos;
    std::string_view subset;
    if (subsetStart != std::string::npos)
        subset = std::string_view(FBuffer).substr(subsetStart, subsetEnd - subsetStart);
    FPos = std::min(FPos + 1, size);
    if (subset.empty()) return;
    node.GetValueData()->SetValueAsText(subset);
    if (FInSubset) return;  // a DOCTYPE inside a subset is not read further

    // The nested parser has its own buffer, cursor and tree, so this parser's position is
    // untouched. FInSubset has to be set before loading, since it makes ReadEntity record the
    // entities.
    TkwParser inner;
    inner.Assign(*this);
    inner.FInSubset = true;
    inner.LoadFromString(subset);  // what the subset holds is read as far as it goes
    TkwNodeList& values = node.EnsureValues();
    // Taking the first node each time keeps the order of the declarations. Ownership moves to the
    // list of the DOCTYPE, so the owner pointer is changed as well.
    while (inner.FROOT.Count() > 0) {
        auto taken = inner.FROOT.Extract(inner.FROOT.GetNode(0));
        taken->SetOwner(&node);
        values.Add(std::move(taken));
    }
    // Load clears the entities at its start and not at its end, so they are still there to be
    // taken. They wait here until ParseTopLevel puts them to use.
    FSubsetEntities = std::move(inner.FEntities);
}

// Expects the cursor behind the keyword and reads a name and a quoted value. Anything but a quote
// after the name, such as SYSTEM, leaves the value empty, and the node then keeps its keyword name
// and defines nothing. The closing ">" is left for ReadNextNode, which searches for the next "<"
// anyway.
void TkwParser::ReadEntity(TkwNodeSample& node) {
    const size_t size = FBuffer.size();
    while (FPos < size && !IsLetterAt(FBuffer, FPos)) ++FPos;
    std::string_view name = ReadName();
    while (FPos < size && (WhiteSpaceAt(FBuffer, FPos) > 0 || FBuffer[FPos] == '>')) ++FPos;
    std::string_view raw;
    if (FPos < size && (FBuffer[FPos] == '"' || FBuffer[FPos] == '\'')) {
        char q = FBuffer[FPos];
        size_t start = FPos + 1;
        size_t end = FBuffer.find(q, start);
        if (end == std::string::npos) end = size;
        raw = std::string_view(FBuffer).substr(start, end - start);
        FPos = std::min(end + 1, size);
    }
    if (name.empty() || raw.empty()) return;
    node.SetName(name);
    node.GetValueData()->SetValueAsText(raw);
    // Only declarations of an internal subset define entities; the first of a name counts, and
    // its raw text is expanded where it is referenced.
    if (FInSubset) FEntities.emplace(std::string(name), std::string(raw));
}

// ---------------------------------------------------------------------------------------------
// Entity decoding

void TkwParser::DecodeInto(std::string& out, std::string_view text, int depth) {
    // These five are tried before the declared entities, so a document cannot redefine them.
    static constexpr std::pair<std::string_view, char> kStandard[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    // Output that comes from declared entities is counted over the whole load, not per call.
    // Entities that refer to each other multiply: ten references to a text of ten references to
    // ten characters already give 1000. Text written directly in the document, at depth 0, is not
    // counted.
    auto append = [&](std::string_view s) {
        if (depth > 0) {
            if (FEntityOutput + s.size() > kMaxEntityExpansion)
                throw EkwXMLError("Entity expansion exceeds the size limit");
            FEntityOutput += s.size();
        }
        out.append(s);
    };
    size_t i = 0;
    while (i < text.size()) {
        size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            append(text.substr(i));
            return;
        }
        append(text.substr(i, amp - i));
        i = amp;
        bool done = false;
        for (const auto& [entity, ch] : kStandard) {
            // The replacement is not scanned again: "&amp;lt;" gives "&" followed by the plain
            // text "lt;".
            if (text.substr(i, entity.size()) == entity) {
                append(std::string_view(&ch, 1));
                i += entity.size();
                done = true;
                break;
            }
        }
        if (done) continue;
        // With a longest name of 4 and "&" at index 10, the search reaches index 15, where the
        // semicolon of a four-byte name stands. A text full of lone "&" characters is thus not
        // scanned to its end for each.
        if (!FEntities.empty()) {
            // Look for the ";" only as far as the longest declared name reaches.
            size_t semi = text.substr(0, i + 2 + FLongestEntityName).find(';', i + 1);
            if (semi != std::string_view::npos && semi > i + 1) {
                auto it = FEntities.find(std::string(text.substr(i + 1, semi - i - 1)));
                if (it != FEntities.end()) {
                    // This also stops an entity that refers to itself, directly or through others.
                    if (depth >= kMaxEntityDepth)
                        throw EkwXMLError("Entity references nest too deeply");
                    DecodeInto(out, it->second, depth + 1);
                    i = semi + 1;
                    continue;
                }
            }
        }
        // An "&" that starts no known entity is kept as it is, and the characters after it are
        // read as ordinary text.
        append("&");
        ++i;
    }
}

std::string TkwParser::Decode(std::string_view text) {
    // Most of the work is skipped for text without "&", which needs no more than a copy.
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    DecodeInto(out, text, 0);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Node references

std::string TkwParser::NodeToRefStr(TkwNodeSample* node) {
    // Enough for the 16 hexadecimal digits of a 64-bit index.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, FNodeRefs.size(), 16);
    // The list does not own the node, so the string may be resolved only while the node is alive.
    // A new load empties the list and numbers from 0 again, so strings from an earlier document
    // must not be used after it.
    FNodeRefs.push_back(node);
    // The eleventh node has index 10 and gives \x01, \x02, "a", \x01. The outer \x01 set the
    // reference apart from text around it.
    std::string s = "\x01\x02";
    s.append(buf, r.ptr);
    s += '\x01';
    return s;
}

// Expects the leading \x01 to be gone already, so the complete string from NodeToRefStr answers
// false here.
bool TkwParser::IsNodeRefStr(std::string_view text) {
    return !text.empty() && text.front() == '\x02';
}

TkwNodeSample* TkwParser::RefStrToNode(std::string_view text) const {
    // Stripping control characters and blanks, but not \x02, lets both the complete string and the
    // bare part "\x02a" lead to index 10.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ' &&
           text.front() != '\x02')
        text.remove_prefix(1);
    if (!IsNodeRefStr(text)) return nullptr;
    text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    size_t index = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), index, 16);
    // The rest must be a hexadecimal number and nothing else; "\x02" alone or "\x021g" gives
    // nullptr.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size()) return nullptr;
    return index < FNodeRefs.size() ? FNodeRefs[index] : nullptr;
}

// Joins the items in order, putting a node's text in place of its reference. A reference that
// leads to no node is added unchanged.
std::string TkwParser::ExpandNodeRefs(const std::vector<std::string>& items) const {
    std::string out;
    for (const auto& item : items) {
        TkwNodeSample* node = IsNodeRefStr(item) ? RefStrToNode(item) : nullptr;
        if (node)
            out += node->TextAsStr();
        else
            out += item;
    }
    return out;
}

std::string TkwParser::ExpandNodeRefs(const TkwStringList& items) const {
    std::vector<std::string> v;
    v.reserve(static_cast<size_t>(items.Count()));
    for (int i = 0; i < items.Count(); ++i) v.push_back(items.Strings(i));
    return ExpandNodeRefs(v);
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string TkwParser::SaveToBytes() const {
    // The UTF-8 byte order mark makes Load read the result as UTF-8, whatever encoding the written
    // declaration names.
    std::string out = "\xEF\xBB\xBF";
    TkwXMLWriter writer(out);
    for (const auto& n : FROOT) writer.Write(*n);
    return out;
}

bool TkwParser::SaveToFile(const std::string& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    std::string bytes = SaveToBytes();
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

bool TkwParser::SaveToStream(platform::TStream& stream) const {
    try {
        stream.WriteString(SaveToBytes());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Splits at CR LF, CR or LF, and the first line begins with the byte order mark. "a\r\nb" gives
// "a" and "b"; a break at the very end adds no empty line.
std::vector<std::string> TkwParser::SaveToStrings() const {
    std::string text = SaveToBytes();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text, start, i - start);
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.emplace_back(text, start, std::string::npos);
    return lines;
}

// Gives each line a CR LF ending, the last one included, so single CR or LF breaks within values
// change too.
std::string TkwParser::SaveToString() const {
    std::string out;
    for (const auto& line : SaveToStrings()) {
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace ravlin
