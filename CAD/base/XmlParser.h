#pragma once
// Reads XML text into the document model and writes it back. The reader is lenient and makes
// one pass over one decoded buffer: unknown constructs are skipped, end tags need not match and
// an unterminated element ends with the text. Entities declared in a DOCTYPE are expanded in
// content and attribute values only, within a depth and a size limit.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CAD/base/Enums.h"
#include "CAD/base/XmlDocument.h"
#include "platform/core/Streams.h"

namespace ravlin {

using TkwProgressEvent = std::function<void(TProgressStage stage, int32_t done, int32_t count)>;
using TkwObjProcBool = std::function<bool()>;
using TkwNodeFactory = std::function<std::unique_ptr<TkwNodeSample>()>;

// The error a load ends with when a document exceeds the reader's limits.
class EkwXMLError : public platform::Exception {
public:
    explicit EkwXMLError(const std::string& message) : platform::Exception(message) {}
};

// Percentage of the text between two progress reports.
inline int32_t XMLProgressStep = 5;

class TkwParser {
public:
    // Limits that keep hostile documents bounded.
    static constexpr int kMaxDepth = 1024;                    // element nesting
    static constexpr int kMaxEntityDepth = 16;                // entities inside entity values
    static constexpr size_t kMaxEntityExpansion = 16u << 20;  // bytes produced by entities

    TkwParser();
    virtual ~TkwParser();
    TkwParser(const TkwParser&) = delete;
    TkwParser& operator=(const TkwParser&) = delete;

    virtual void AfterLoad() {}
    virtual void BeforeLoad() {}

    // Enters an element name with a node class; a name already registered keeps its first class.
    void RegisterClass(std::string_view fullName, TkwNodeFactory factory);
    // Takes a copy of the other parser's registry (nothing else).
    void Assign(const TkwParser& other);

    // Bytes as a file holds them: a byte-order mark picks UTF-8 or UTF-16, otherwise UTF-8 and
    // then the declared encoding.
    bool LoadFromBytes(std::string_view bytes);
    bool LoadFromFile(const std::string& path);
    // All of the stream from its start, read as LoadFromBytes does.
    bool LoadFromStream(platform::TStream& stream);
    // Text already decoded (UTF-8).
    bool LoadFromString(std::string_view text);

    // UTF-8 with a byte-order mark.
    std::string SaveToBytes() const;
    bool SaveToFile(const std::string& path) const;
    bool SaveToStream(platform::TStream& stream) const;
    // The written lines with their byte-order mark, each ending with CR LF.
    std::vector<std::string> SaveToStrings() const;
    std::string SaveToString() const;
    static int32_t SaveEncoding() { return 65001; }

    TkwNode* CreateRootNode(std::string_view fullName, bool createDocument);

    const TkwNodeList& ROOT() const { return FROOT; }
    TkwNodeList& ROOT() { return FROOT; }
    std::string XMLString() const { return SaveToString(); }
    void SetXMLString(std::string_view text) { LoadFromString(text); }

    bool DebugInfo() const { return FDebugInfo; }
    void SetDebugInfo(bool value);
    int32_t DebugInfoMode() const { return FDebugInfoMode; }
    void SetDebugInfoMode(int32_t mode) { FDebugInfoMode = mode; }
    TkwProgressEvent OnProgress;
    TkwObjProcBool StopRead;
    bool Stopped() const { return StopRead && StopRead(); }
    // Why the last load failed; empty after a successful one.
    const std::string& LastError() const { return FLastError; }

    static TkwNodeSample* FindNodeByAttrib(std::string_view attribName,
                                           std::string_view attribValue, const TkwNodeList* list,
                                           std::vector<TkwNodeSample*>* foundNodes,
                                           bool ignoreValue, int32_t findCount) {
        return ravlin::FindNodeByAttrib(attribName, attribValue, list, foundNodes, ignoreValue,
                                        findCount);
    }
    static TkwNodeSample* FindNode(std::string_view id, const TkwNodeList* list) {
        return ravlin::FindNode(id, list);
    }

    // Node references inside text: character 1, character 2, an index into this parser's
    // reference table in hexadecimal, character 1. Text that does not name an entry of the table
    // is plain text and never a node.
    std::string NodeToRefStr(TkwNodeSample* node);
    static bool IsNodeRefStr(std::string_view text);
    TkwNodeSample* RefStrToNode(std::string_view text) const;
    // The items concatenated, each node reference replaced by that node's text.
    std::string ExpandNodeRefs(const std::vector<std::string>& items) const;
    std::string ExpandNodeRefs(const TkwStringList& items) const;

private:
    enum class TagKind { Element, DocType, Declaration, CData, Comment };
    struct Restart {};

    bool Load(std::string_view text, bool fromBytes);
    void ResetTree();
    void ParseTopLevel();
    void BuildLineTable();
    std::unique_ptr<TkwNodeSample> ReadNextNode(bool& endTag);
    void ReadNode(TkwNodeSample& node, int depth);
    void ReadElement(TkwNode& node, int depth);
    void ReadContent(TkwNode& node, int depth);
    bool ReadAttributeValue(std::string& value);
    void ReadComment(TkwNodeSample& node);
    void ReadCDATA(TkwNodeSample& node);
    void ReadDocType(TkwNodeDocType& node);
    void ReadEntity(TkwNodeSample& node);
    void SkipEndTag();
    std::string_view ReadName();
    void SkipWhiteSpace();
    void SetPosition(TkwNodeSample& node, size_t nameLength);
    void Progress();
    std::unique_ptr<TkwNodeSample> MakeElement(std::string_view fullName);

    // Decoding of values and content: the five XML entities, then the declared ones.
    void DecodeInto(std::string& out, std::string_view text, int depth);
    std::string Decode(std::string_view text);

    // The buffer being read and the read position (0-based).
    std::string FBuffer;
    size_t FPos = 0;
    size_t FBufferReaded = 0;
    size_t FBufferStep = 0;

    bool FDebugInfo = false;
    int32_t FDebugInfoMode = 0;
    std::vector<size_t> FLineStarts;

    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, TkwNodeFactory, NameLess> FRegisterNodes;
    TkwNodeList FROOT;

    // Per load.
    bool FFromBytes = false;
    bool FEncodingStepDone = false;
    bool FDocTypeStepDone = false;
    bool FInSubset = false;  // reading an internal subset: no nested subsets
    std::string FRawBytes;
    std::unordered_map<std::string, std::string> FEntities;
    std::unordered_map<std::string, std::string> FSubsetEntities;  // of the last DOCTYPE read
    size_t FEntityOutput = 0;
    size_t FLongestEntityName = 0;
    size_t FNoCommentEndFrom = std::string::npos;  // no "-->" from here on
    size_t FNoCDATAEndFrom = std::string::npos;    // no "]]>" from here on
    std::string FLastError;
    std::vector<TkwNodeSample*> FNodeRefs;
};

}  // namespace ravlin
