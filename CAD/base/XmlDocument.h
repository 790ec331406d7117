#pragma once
// The XML document model: node classes whose names live in a shared name table and whose values
// and texts are typed values, node lists with an optional name index, navigation, copying,
// comparison and searching.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CAD/base/XmlValues.h"

namespace ravlin {

enum TkwNodeType : uint8_t {
    ntUndefined,
    ntElement,
    ntAttribute,
    ntText,
    ntCData,
    ntEntityRef,
    ntEntity,
    ntProcessingInstr,
    ntComment,
    ntDocument,
    ntDocType,
    ntDocFragment,
    ntNotation
};

struct TkwNodeSamplePosition {
    int32_t X = -1, Y = -1;
    bool operator==(const TkwNodeSamplePosition&) const = default;
};

class TkwNodeList;
class TkwNode;
class TkwXMLWriter;

// The process-wide table of element and attribute names. Every distinct spelling gets its own
// index (from 1); names are never removed. Interning takes a lock, so trees may be built on
// several threads; the strings never move.
class TkwXMLNameTable {
public:
    // The index of the name, entered when new; name receives the stored string.
    static int32_t Intern(std::string_view name, const std::string** stored);
    // The index of the name, or 0 when it was never interned.
    static int32_t Find(std::string_view name);
    static const std::string& NameOf(int32_t index);
};

class TkwNodeSample {
public:
    TkwNodeSample();
    TkwNodeSample(const TkwNodeSample&) = delete;
    TkwNodeSample& operator=(const TkwNodeSample&) = delete;
    virtual ~TkwNodeSample();

    // A new node of the same class (used by Assign to copy lists).
    virtual std::unique_ptr<TkwNodeSample> NewInstance() const;

    // Hook after the parser added a child.
    virtual void ChildParsed(TkwNodeSample* child);
    virtual void StoreName(std::string_view name);
    virtual TkwNodeSample* GetAttributeNode(int32_t index) const;
    virtual int32_t GetAttributeNodesCount() const;
    virtual TkwNodeSample* GetChildNode(int32_t index) const;
    virtual int32_t GetChildNodesCount() const;
    virtual uint32_t GetClassID() const;
    virtual bool IsSelfClosed() const;
    virtual void* CreateData(void* owner);
    virtual const std::string& GetName() const;
    virtual int32_t GetNameIndex() const;
    virtual TkwNodeType GetNodeType() const;
    virtual TkwNodeList* GetNodeList(TkwNodeType type) const;
    virtual bool IsClosingTag() const;
    virtual const std::string& GetPrefix() const;
    // The text data, made on first use by elements; nullptr for kinds without one.
    virtual TkwData* GetTextData();
    // The text data when it exists; never creates it.
    virtual const TkwData* FindTextData() const;
    virtual TkwData* GetValueData();
    const TkwData* FindValueData() const {
        return const_cast<TkwNodeSample*>(this)->GetValueData();
    }
    virtual void WriteToStream(TkwXMLWriter& writer) const;
    virtual void SetSelfClosed(bool value);
    void SetName(std::string_view value);
    virtual void SetNodeType(TkwNodeType type);
    virtual void SetClosingTag(bool value);
    virtual void SetPrefix(std::string_view value);
    virtual void LoadData(void* reader);
    virtual void Assign(const TkwNodeSample& source);
    virtual void Clear();
    virtual int32_t Compare(const TkwNodeSample* node, bool compareChilds) const;
    virtual TkwNodeSample* GetAttributeByName(std::string_view name) const;
    virtual TkwNodeSample* GetChildByName(std::string_view name) const;

    const std::string& Name() const { return GetName(); }
    const std::string& Prefix() const { return GetPrefix(); }
    TkwNodeType NodeType() const { return GetNodeType(); }
    uint32_t ClassID() const { return GetClassID(); }
    TkwNodeSample* Owner() const { return FOwner; }
    void SetOwner(TkwNodeSample* owner) { FOwner = owner; }
    TkwNodeSamplePosition Position() const { return FPosition; }
    void SetPosition(TkwNodeSamplePosition p) { FPosition = p; }
    bool HasPosition() const { return FPosition.X >= 0 && FPosition.Y >= 0; }
    int32_t AttributeNodesCount() const { return GetAttributeNodesCount(); }
    int32_t ChildNodesCount() const { return GetChildNodesCount(); }
    bool HasAttributeNodes() const { return GetAttributeNodesCount() > 0; }
    bool HasChildNodes() const { return GetChildNodesCount() > 0; }
    TkwData* TextData() { return GetTextData(); }
    TkwData* ValueData() { return GetValueData(); }
    void* Entity() const { return FEntity; }
    void SetEntity(void* entity) { FEntity = entity; }
    void* UserData() const { return FUserData; }
    void SetUserData(void* data) { FUserData = data; }

    std::string FullName() const;
    void SetFullName(std::string_view value);

    // Typed access to the value and the text; a node kind without that data reads defaults
    // (the Boolean read raises) and ignores writes.
    std::string Value() const { return ValueAsStr(); }
    std::string Text() const { return TextAsStr(); }
    bool ValueAsBool();
    double ValueAsDouble();
    int32_t ValueAsInt();
    int64_t ValueAsInt64();
    uint64_t ValueAsHandle();
    TFPoint ValueAsFPoint();
    TFRect ValueAsFRect();
    TF2DRect ValueAsF2DRect();
    uintptr_t ValueAsPointer();
    std::string ValueAsStr() const;
    void SetValueAsBool(bool v);
    void SetValueAsDouble(double v);
    void SetValueAsInt(int32_t v);
    void SetValueAsInt64(int64_t v);
    void SetValueAsHandle(uint64_t v);
    void SetValueAsFPoint(const TFPoint& v);
    void SetValueAsFRect(const TFRect& v);
    void SetValueAsF2DRect(const TF2DRect& v);
    void SetValueAsPointer(uintptr_t v);
    void SetValueAsStr(std::string_view v);

    bool TextAsBool();
    double TextAsDouble();
    int32_t TextAsInt();
    int64_t TextAsInt64();
    uint64_t TextAsHandle();
    TFPoint TextAsFPoint();
    TFRect TextAsFRect();
    TF2DRect TextAsF2DRect();
    uintptr_t TextAsPointer();
    std::string TextAsStr() const;
    void SetTextAsBool(bool v);
    void SetTextAsDouble(double v);
    void SetTextAsInt(int32_t v);
    void SetTextAsInt64(int64_t v);
    void SetTextAsHandle(uint64_t v);
    void SetTextAsFPoint(const TFPoint& v);
    void SetTextAsFRect(const TFRect& v);
    void SetTextAsF2DRect(const TF2DRect& v);
    void SetTextAsPointer(uintptr_t v);
    void SetTextAsStr(std::string_view v);

    TkwUnitsOfMeasurements UnitsOfMeasurements() const;
    TkwNodeSample* GetAttributeByTagID(TkwTagID tag) const;
    // LoadData(reader), then CreateData(owner): the two steps a reader's own node classes fill.
    void* GetData(void* reader, void* owner);

private:
    TkwNodeSamplePosition FPosition;
    TkwNodeSample* FOwner = nullptr;
    void* FEntity = nullptr;
    void* FUserData = nullptr;
};

class TkwNodeComment : public TkwNodeSample {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    const std::string& GetName() const override;
    TkwNodeType GetNodeType() const override;
    TkwData* GetValueData() override;
    void WriteToStream(TkwXMLWriter& writer) const override;
    void Assign(const TkwNodeSample& source) override;

protected:
    TkwData FValue;
};

class TkwNodeAttrib : public TkwNodeComment {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    void StoreName(std::string_view name) override;
    const std::string& GetName() const override;
    int32_t GetNameIndex() const override;
    TkwNodeType GetNodeType() const override;
    const std::string& GetPrefix() const override;
    void SetPrefix(std::string_view value) override;
    void WriteToStream(TkwXMLWriter& writer) const override;
    void Assign(const TkwNodeSample& source) override;

protected:
    void InternName(std::string_view name);

    std::string FPrefix;
    int32_t FNameIndex = -1;
    const std::string* FName = nullptr;
};

class TkwNode : public TkwNodeAttrib {
public:
    TkwNode();
    ~TkwNode() override;
    std::unique_ptr<TkwNodeSample> NewInstance() const override;

    TkwNodeSample* GetAttributeNode(int32_t index) const override;
    int32_t GetAttributeNodesCount() const override;
    TkwNodeSample* GetChildNode(int32_t index) const override;
    int32_t GetChildNodesCount() const override;
    bool IsSelfClosed() const override;
    TkwNodeType GetNodeType() const override;
    TkwNodeList* GetNodeList(TkwNodeType type) const override;
    bool IsClosingTag() const override;
    TkwData* GetTextData() override;
    const TkwData* FindTextData() const override;
    void WriteToStream(TkwXMLWriter& writer) const override;
    void SetSelfClosed(bool value) override;
    void SetNodeType(TkwNodeType type) override;
    void SetClosingTag(bool value) override;
    void Assign(const TkwNodeSample& source) override;
    void Clear() override;
    TkwNodeSample* GetAttributeByName(std::string_view name) const override;
    TkwNodeSample* GetChildByName(std::string_view name) const override;

    TkwNodeList* Attributes() const { return FAttributes.get(); }
    TkwNodeList* Childs() const { return FChilds.get(); }
    TkwNodeSample* AddAttrib(std::unique_ptr<TkwNodeSample> node);
    TkwNodeSample* AddChild(std::unique_ptr<TkwNodeSample> node);
    TkwNodeAttrib* AddAttribNV(std::string_view fullName, std::string_view value);
    TkwNode* AddChildNV(std::string_view fullName, std::string_view value);
    // Takes the node out of the list without freeing it; empty when it is not held here.
    std::unique_ptr<TkwNodeSample> RemoveAttrib(TkwNodeSample* node);
    std::unique_ptr<TkwNodeSample> RemoveChild(TkwNodeSample* node);
    bool RemoveAttributeByName(std::string_view name, bool doFree);
    TkwNode* GetNodeByAttribValue(std::string_view nodeName, std::string_view name,
                                  std::string_view value, bool caseSensitivity) const;

protected:
    std::unique_ptr<TkwNodeList> FAttributes;
    std::unique_ptr<TkwNodeList> FChilds;
    uint8_t FFlags = 0;  // bit 0 the start tag closed itself, bit 1 an end tag
    std::unique_ptr<TkwData> FText;
    TkwNodeType FType = ntElement;
};

class TkwNodeCDATA : public TkwNodeComment {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    const std::string& GetName() const override;
    TkwNodeType GetNodeType() const override;
    void WriteToStream(TkwXMLWriter& writer) const override;
};

// The XML declaration ("xml"); it never has content.
class TkwNodeDocument : public TkwNode {
public:
    TkwNodeDocument();
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    TkwNodeType GetNodeType() const override;
    bool IsSelfClosed() const override;
    void WriteToStream(TkwXMLWriter& writer) const override;
};

class TkwNodeDocType : public TkwNodeDocument {
public:
    TkwNodeDocType();
    ~TkwNodeDocType() override;
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    void StoreName(std::string_view name) override;
    const std::string& GetName() const override;
    TkwNodeType GetNodeType() const override;
    void WriteToStream(TkwXMLWriter& writer) const override;
    void Assign(const TkwNodeSample& source) override;

    // The declarations of the internal subset.
    TkwNodeList* Values() const { return FValues.get(); }
    TkwNodeList& EnsureValues();
    // What follows the keyword up to the subset: the root name and any external identifier.
    const std::string& Declaration() const { return FDeclaration; }
    void SetDeclaration(std::string_view value) { FDeclaration.assign(value); }

private:
    std::unique_ptr<TkwNodeList> FValues;
    std::string FDeclaration;
};

class TkwNodeEntity : public TkwNodeAttrib {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    void StoreName(std::string_view name) override;
    const std::string& GetName() const override;
    TkwNodeType GetNodeType() const override;
    void WriteToStream(TkwXMLWriter& writer) const override;
};

class TkwNodeHTML : public TkwNode {
public:
    std::unique_ptr<TkwNodeSample> NewInstance() const override;
    uint32_t GetClassID() const override;
};

// A list of nodes that owns them, with an optional name index (QwickFind).
class TkwNodeList {
public:
    TkwNodeList();
    ~TkwNodeList();
    TkwNodeList(const TkwNodeList&) = delete;
    TkwNodeList& operator=(const TkwNodeList&) = delete;

    static std::unique_ptr<TkwNodeList> CreateNodeList(bool qwickFind);

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    TkwNodeSample* GetNode(int32_t index) const { return FItems[static_cast<size_t>(index)].get(); }
    TkwNodeSample* operator[](int32_t index) const { return GetNode(index); }
    TkwNodeSample* GetNodeByName(std::string_view name) const;
    int32_t IndexOf(const TkwNodeSample* node) const;

    TkwNodeSample* Add(std::unique_ptr<TkwNodeSample> node);
    // Deletes and frees the node at index.
    void Delete(int32_t index);
    // Takes the node out without freeing it and without touching the name index.
    std::unique_ptr<TkwNodeSample> Extract(TkwNodeSample* node);

    bool QwickFind() const { return FSortedList != nullptr; }
    void SetQwickFind(bool value);
    bool CaseSensitivity() const { return (FFlags & 2) != 0; }
    void SetCaseSensitivity(bool value);
    void ClearNodes();

    // Called by SetName: moves the node's index entry to its new name.
    void Reindex(TkwNodeSample* node);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    struct NameLess {
        bool caseSensitive;
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Index = std::multimap<std::string, TkwNodeSample*, NameLess>;
    void IndexAdd(TkwNodeSample* node);
    void IndexRemove(TkwNodeSample* node);

    std::vector<std::unique_ptr<TkwNodeSample>> FItems;
    uint8_t FFlags = 0;
    std::unique_ptr<Index> FSortedList;
};

// Enumerates a node list; its own enumerable.
class TkwNodeEnumerator {
public:
    explicit TkwNodeEnumerator(const TkwNodeList* list) : FList(list) {}
    bool MoveNext();
    TkwNodeSample* GetCurrent() const { return FList->GetNode(FIndex); }
    void Reset() { FIndex = -1; }
    TkwNodeEnumerator& GetEnumerator() { return *this; }

private:
    int32_t FIndex = -1;
    const TkwNodeList* FList;
};

TkwNodeEnumerator GetAttributesEnumerable(const TkwNodeSample& node);
TkwNodeEnumerator GetChildsEnumerable(const TkwNodeSample& node);

class TkwFindNodeCustom {
public:
    virtual ~TkwFindNodeCustom() = default;
    virtual bool Compare(const TkwNodeSample* node) const = 0;
};

class TkwFindByAttribute : public TkwFindNodeCustom {
public:
    TkwFindByAttribute(std::string_view name, std::string_view value, bool ignoreValue,
                       bool caseSensitivity)
        : Name(name), Value(value), IgnoreValue(ignoreValue), CaseSensitivity(caseSensitivity) {}
    bool Compare(const TkwNodeSample* node) const override;

    std::string Name;
    std::string Value;
    bool IgnoreValue;
    bool CaseSensitivity;
};

// Depth-first search below the nodes of a root list.
class TkwNodeIterator {
public:
    TkwNodeIterator(const TkwNodeList* nodes, std::unique_ptr<TkwFindNodeCustom> comparer);

    bool FindNotAll() const { return FHasFindTree; }
    void SetFindNotAll(bool value);
    // Finds up to findCount matches (-1: all); answers the number found.
    int32_t Find(int32_t findCount);
    const std::vector<TkwNodeSample*>& FindResult() const { return FFindNodes; }
    // With FindNotAll: the ancestors of the match, from the root node down to its parent.
    const std::vector<TkwNodeSample*>& FindTree() const { return FFindTree; }

private:
    bool LimitReached() const;
    bool SearchBelow(TkwNodeSample* node, int depth);

    std::unique_ptr<TkwFindNodeCustom> FComparer;
    const TkwNodeList* FRootNotes;
    int32_t FFindCount = -1;
    std::vector<TkwNodeSample*> FFindNodes;
    std::vector<TkwNodeSample*> FFindTree;
    bool FHasFindTree = false;
};

// First node below the list's nodes with the attribute of that value; all matches go to
// foundNodes when given.
TkwNodeSample* FindNodeByAttrib(std::string_view attribName, std::string_view attribValue,
                                const TkwNodeList* list, std::vector<TkwNodeSample*>* foundNodes,
                                bool ignoreValue, int32_t findCount);
TkwNodeSample* FindNode(std::string_view id, const TkwNodeList* list);

}  // namespace ravlin
