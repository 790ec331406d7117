/*
 * Implements an in-memory XML tree: nodes with names, values and text, the lists that own them,
 * and searches over them. An element creates its attribute and child lists on first use; each list
 * holds its nodes by unique_ptr and may keep an optional name index, which renaming, adding and
 * removing must keep in step. Attribute and element names live in one process-wide table, so nodes
 * store a pointer and a number instead of a copy. For output, each node kind picks the matching
 * TkwXMLWriter method. Lookups and searches return borrowed pointers into the tree.
 */
#include "CAD/base/XmlDocument.h"

#include <deque>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

#include "CAD/base/TextUtils.h"
#include "CAD/base/XmlWriter.h"

namespace ravlin {

namespace {

const std::string& EmptyString() {
    // One shared empty string lets the getters return a reference even when there is no name or
    // prefix.
    static const std::string s;
    return s;
}

bool IsElementOrAttribute(const TkwNodeSample* n) {
    TkwNodeType t = n->NodeType();
    return t == ntElement || t == ntAttribute;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Name table

namespace {
// The lock guards both containers. The keys of index are views into the strings of names, so a
// stored name must not be changed or removed while its entry exists.
struct NameTableData {
    std::mutex lock;
    std::deque<std::string> names;  // deque: stored strings never move
    std::unordered_map<std::string_view, int32_t> index;
};
NameTableData& NameTable() {
    // A function-local static is built on first use, so a name can be interned even while other
    // globals are still being initialised.
    static NameTableData data;
    return data;
}
}  // namespace

// Returns the number of a name, adding it when new, and sets stored to the table's own string.
// Numbers are positions plus 1, so the first name gets 1 and sits in names[0]; 0 is left free to
// mean "unknown". Comparison is exact, so "Width" and "width" get different numbers.
int32_t TkwXMLNameTable::Intern(std::string_view name, const std::string** stored) {
    NameTableData& t = NameTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.index.find(name);
    if (it != t.index.end()) {
        *stored = &t.names[static_cast<size_t>(it->second - 1)];
        return it->second;
    }
    t.names.emplace_back(name);
    int32_t idx = static_cast<int32_t>(t.names.size());
    // The key must view the string inside the deque, not the argument, whose characters may be
    // gone after the call.
    t.index.emplace(std::string_view(t.names.back()), idx);
    *stored = &t.names.back();
    return idx;
}

// Looks a name up without adding it, so searching for unknown names does not make the table grow;
// 0 means that no node has interned this name.
int32_t TkwXMLNameTable::Find(std::string_view name) {
    NameTableData& t = NameTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.index.find(name);
    return it == t.index.end() ? 0 : it->second;
}

const std::string& TkwXMLNameTable::NameOf(int32_t index) {
    NameTableData& t = NameTable();
    std::lock_guard<std::mutex> guard(t.lock);
    // Number 0, negative numbers and numbers past the end give the empty string. The reference
    // returned below outlives the lock because entries are neither moved nor removed.
    if (index <= 0 || static_cast<size_t>(index) > t.names.size()) return EmptyString();
    return t.names[static_cast<size_t>(index - 1)];
}

// ---------------------------------------------------------------------------------------------
// TkwNodeSample

TkwNodeSample::TkwNodeSample() = default;
TkwNodeSample::~TkwNodeSample() = default;

std::unique_ptr<TkwNodeSample> TkwNodeSample::NewInstance() const {
    return std::make_unique<TkwNodeSample>();
}
// From here on, the base class answers as a node with no attributes, children, data or stored
// name; setters drop their argument. Derived kinds override what they support, so callers can ask
// any node without testing its type first.
void TkwNodeSample::ChildParsed(TkwNodeSample*) {}
void TkwNodeSample::StoreName(std::string_view) {}
TkwNodeSample* TkwNodeSample::GetAttributeNode(int32_t) const {
    return nullptr;
}
int32_t TkwNodeSample::GetAttributeNodesCount() const {
    return 0;
}
TkwNodeSample* TkwNodeSample::GetChildNode(int32_t) const {
    return nullptr;
}
int32_t TkwNodeSample::GetChildNodesCount() const {
    return 0;
}
uint32_t TkwNodeSample::GetClassID() const {
    return 0;
}
bool TkwNodeSample::IsSelfClosed() const {
    return true;
}
void* TkwNodeSample::CreateData(void*) {
    return nullptr;
}
const std::string& TkwNodeSample::GetName() const {
    static const std::string name = "Sample";
    return name;
}
int32_t TkwNodeSample::GetNameIndex() const {
    // A negative number marks a name that is not in the name table, which makes GetNodeByName
    // compare text for such a node.
    return -1;
}
TkwNodeType TkwNodeSample::GetNodeType() const {
    return ntUndefined;
}
TkwNodeList* TkwNodeSample::GetNodeList(TkwNodeType) const {
    return nullptr;
}
bool TkwNodeSample::IsClosingTag() const {
    return false;
}
const std::string& TkwNodeSample::GetPrefix() const {
    return EmptyString();
}
TkwData* TkwNodeSample::GetTextData() {
    return nullptr;
}
const TkwData* TkwNodeSample::FindTextData() const {
    return nullptr;
}
TkwData* TkwNodeSample::GetValueData() {
    return nullptr;
}
void TkwNodeSample::WriteToStream(TkwXMLWriter& writer) const {
    writer.WriteElementLike(*this);
}
void TkwNodeSample::SetSelfClosed(bool) {}
void TkwNodeSample::SetNodeType(TkwNodeType) {}
void TkwNodeSample::SetClosingTag(bool) {}
void TkwNodeSample::SetPrefix(std::string_view) {}
void TkwNodeSample::LoadData(void*) {}
void TkwNodeSample::Clear() {}
TkwNodeSample* TkwNodeSample::GetAttributeByName(std::string_view) const {
    return nullptr;
}
TkwNodeSample* TkwNodeSample::GetChildByName(std::string_view) const {
    return nullptr;
}

void TkwNodeSample::Assign(const TkwNodeSample& source) {
    // The owner is not copied: a copy belongs to whichever list it is added to, and CopyList sets
    // that owner itself.
    FPosition = source.FPosition;
}

void TkwNodeSample::SetName(std::string_view value) {
    TkwNodeList* list = nullptr;
    // The owner's list is looked up only for a node that already has a name. An attribute is filed
    // in the attribute list, other kinds in the element list.
    if (!GetName().empty() && FOwner)
        list = FOwner->GetNodeList(GetNodeType() == ntAttribute ? ntAttribute : ntElement);
    StoreName(value);
    // Reindexing comes after the new name is stored, because the index entry is built from
    // GetName. The IndexOf test matters since a node can have an owner without being in that list,
    // for example in the values of a DOCTYPE; reindexing it would add a foreign entry.
    if (list && list->QwickFind() && list->IndexOf(this) >= 0) list->Reindex(this);
}

std::string TkwNodeSample::FullName() const {
    const std::string& prefix = GetPrefix();
    if (prefix.empty()) return GetName();
    return prefix + ":" + GetName();
}

void TkwNodeSample::SetFullName(std::string_view value) {
    // The split is at the first colon: "a:b:c" gives prefix "a" and name "b:c". A name without a
    // colon also clears an earlier prefix. List lookups use only the part after the colon, since
    // they go by GetName.
    size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
        SetPrefix({});
        SetName(value);
    } else {
        SetPrefix(value.substr(0, colon));
        SetName(value.substr(colon + 1));
    }
}

// Compares type, name, value, attributes and, on request, children, stopping at the first
// difference. A null node or one of another dynamic type gives 1 at once, whichever way round the
// two types are compared. Names are compared without regard to case.
int32_t TkwNodeSample::Compare(const TkwNodeSample* node, bool compareChilds) const {
    if (!node || typeid(*this) != typeid(*node)) return 1;
    int32_t c = CompareTextAscii(GetName(), node->GetName());
    if (c == 0) {
        const TkwData* a = FindValueData();
        const TkwData* b = node->FindValueData();
        // A missing value is compared as an empty one, so a node that never had a value record can
        // equal one whose record is empty.
        static const TkwData empty;
        c = (a ? *a : empty).Compare(b ? *b : empty, false);
    }
    auto compareLists = [](const TkwNodeSample* x, const TkwNodeSample* y, bool attributes,
                           bool deep) -> int32_t {
        int32_t nx = attributes ? x->GetAttributeNodesCount() : x->GetChildNodesCount();
        int32_t ny = attributes ? y->GetAttributeNodesCount() : y->GetChildNodesCount();
        // An empty list sorts before a filled one and a shorter before a longer, so 2 against 3
        // entries gives -1 without looking at the entries.
        if (nx == 0) return ny > 0 ? -1 : 0;
        if (ny == 0) return 1;
        if (nx != ny) return nx < ny ? -1 : 1;
        // Entries are paired by position, so the same attributes in a different order count as
        // different.
        for (int32_t i = 0; i < nx; ++i) {
            const TkwNodeSample* a = attributes ? x->GetAttributeNode(i) : x->GetChildNode(i);
            const TkwNodeSample* b = attributes ? y->GetAttributeNode(i) : y->GetChildNode(i);
            int32_t r = a->Compare(b, deep);
            if (r != 0) return r;
        }
        return 0;
    };
    // Attributes are compared without their children; child elements are compared with deep set,
    // so the whole subtree takes part.
    if (c == 0) c = compareLists(this, node, true, false);
    if (c == 0 && compareChilds) c = compareLists(this, node, false, true);
    return c;
}

// Typed access through the value and the text data.
namespace {
// Used by the boolean readers only: they throw when there is no data, while the other readers fall
// back to a default.
[[noreturn]] void NoBoolean() {
    throw EkwConvertError("");
}
}  // namespace

// Generates a reader that returns the zero value of its type, such as 0 or an all-zero point, when
// the node has no data record.
#define KW_VALUE_READ(Name, Type, Data) \
    Type TkwNodeSample::Name() {        \
        TkwData* d = Data;              \
        return d ? d->Name() : Type{};  \
    }
// Generates a writer that silently does nothing on node kinds without a data record.
#define KW_VALUE_WRITE(Name, Type, Data)        \
    void TkwNodeSample::Set##Name(Type v) {     \
        if (TkwData* d = Data) d->Set##Name(v); \
    }
// The text variants forward to the ValueAs methods of the text record. GetTextData creates that
// record on an element, so even reading has a side effect and these readers cannot be const.
#define KW_TEXT_READ(Name, DataName, Type) \
    Type TkwNodeSample::Name() {           \
        TkwData* d = GetTextData();        \
        return d ? d->DataName() : Type{}; \
    }
#define KW_TEXT_WRITE(Name, DataName, Type)                  \
    void TkwNodeSample::Set##Name(Type v) {                  \
        if (TkwData* d = GetTextData()) d->Set##DataName(v); \
    }

// The boolean and string readers are missing from these lists because they are written out by hand
// below, with their own handling of missing data.
KW_VALUE_READ(ValueAsDouble, double, GetValueData())
KW_VALUE_READ(ValueAsInt, int32_t, GetValueData())
KW_VALUE_READ(ValueAsInt64, int64_t, GetValueData())
KW_VALUE_READ(ValueAsHandle, uint64_t, GetValueData())
KW_VALUE_READ(ValueAsFPoint, TFPoint, GetValueData())
KW_VALUE_READ(ValueAsFRect, TFRect, GetValueData())
KW_VALUE_READ(ValueAsF2DRect, TF2DRect, GetValueData())
KW_VALUE_READ(ValueAsPointer, uintptr_t, GetValueData())
KW_VALUE_WRITE(ValueAsBool, bool, GetValueData())
KW_VALUE_WRITE(ValueAsDouble, double, GetValueData())
KW_VALUE_WRITE(ValueAsInt, int32_t, GetValueData())
KW_VALUE_WRITE(ValueAsInt64, int64_t, GetValueData())
KW_VALUE_WRITE(ValueAsHandle, uint64_t, GetValueData())
KW_VALUE_WRITE(ValueAsFPoint, const TFPoint&, GetValueData())
KW_VALUE_WRITE(ValueAsFRect, const TFRect&, GetValueData())
KW_VALUE_WRITE(ValueAsF2DRect, const TF2DRect&, GetValueData())
KW_VALUE_WRITE(ValueAsPointer, uintptr_t, GetValueData())
KW_VALUE_WRITE(ValueAsStr, std::string_view, GetValueData())

KW_TEXT_READ(TextAsDouble, ValueAsDouble, double)
KW_TEXT_READ(TextAsInt, ValueAsInt, int32_t)
KW_TEXT_READ(TextAsInt64, ValueAsInt64, int64_t)
KW_TEXT_READ(TextAsHandle, ValueAsHandle, uint64_t)
KW_TEXT_READ(TextAsFPoint, ValueAsFPoint, TFPoint)
KW_TEXT_READ(TextAsFRect, ValueAsFRect, TFRect)
KW_TEXT_READ(TextAsF2DRect, ValueAsF2DRect, TF2DRect)
KW_TEXT_READ(TextAsPointer, ValueAsPointer, uintptr_t)
KW_TEXT_WRITE(TextAsBool, ValueAsBool, bool)
KW_TEXT_WRITE(TextAsDouble, ValueAsDouble, double)
KW_TEXT_WRITE(TextAsInt, ValueAsInt, int32_t)
KW_TEXT_WRITE(TextAsInt64, ValueAsInt64, int64_t)
KW_TEXT_WRITE(TextAsHandle, ValueAsHandle, uint64_t)
KW_TEXT_WRITE(TextAsFPoint, ValueAsFPoint, const TFPoint&)
KW_TEXT_WRITE(TextAsFRect, ValueAsFRect, const TFRect&)
KW_TEXT_WRITE(TextAsF2DRect, ValueAsF2DRect, const TF2DRect&)
KW_TEXT_WRITE(TextAsPointer, ValueAsPointer, uintptr_t)
KW_TEXT_WRITE(TextAsStr, ValueAsStr, std::string_view)
#undef KW_VALUE_READ
#undef KW_VALUE_WRITE
#undef KW_TEXT_READ
#undef KW_TEXT_WRITE

bool TkwNodeSample::ValueAsBool() {
    TkwData* d = GetValueData();
    if (!d) NoBoolean();
    return d->ValueAsBool();
}

bool TkwNodeSample::TextAsBool() {
    TkwData* d = GetTextData();
    // An element creates its text record on demand, so this branch is reached by node kinds that
    // have no text at all.
    if (!d) NoBoolean();
    return d->ValueAsBool();
}

std::string TkwNodeSample::ValueAsStr() const {
    // Goes through the Find variant, which works on a const node, so that reading a string can be
    // used while comparing or writing the tree.
    const TkwData* d = FindValueData();
    return d ? d->ValueAsStr() : std::string();
}

std::string TkwNodeSample::TextAsStr() const {
    const TkwData* d = FindTextData();
    return d ? d->ValueAsStr() : std::string();
}

TkwUnitsOfMeasurements TkwNodeSample::UnitsOfMeasurements() const {
    const TkwData* d = FindValueData();
    return d ? d->Measurements() : umUndefined;
}

TkwNodeSample* TkwNodeSample::GetAttributeByTagID(TkwTagID tag) const {
    // The tag is turned into its name and looked up as text, so the case rule of the attribute
    // list applies here too.
    return GetAttributeByName(TagName(tag));
}

void* TkwNodeSample::GetData(void* reader, void* owner) {
    // Loading comes before creation so that a derived kind can build its object from what it has
    // just read.
    LoadData(reader);
    return CreateData(owner);
}

// ---------------------------------------------------------------------------------------------
// Comment, attribute

std::unique_ptr<TkwNodeSample> TkwNodeComment::NewInstance() const {
    return std::make_unique<TkwNodeComment>();
}
const std::string& TkwNodeComment::GetName() const {
    static const std::string name = "Comment";
    return name;
}
TkwNodeType TkwNodeComment::GetNodeType() const {
    return ntComment;
}
TkwData* TkwNodeComment::GetValueData() {
    return &FValue;
}
void TkwNodeComment::WriteToStream(TkwXMLWriter& writer) const {
    writer.WriteComment(*this);
}
void TkwNodeComment::Assign(const TkwNodeSample& source) {
    TkwNodeSample::Assign(source);
    // A source of another kind contributes only what the base class copied; the value here then
    // stays as it was.
    if (auto* s = dynamic_cast<const TkwNodeComment*>(&source)) FValue.Assign(s->FValue);
}

std::unique_ptr<TkwNodeSample> TkwNodeAttrib::NewInstance() const {
    return std::make_unique<TkwNodeAttrib>();
}
void TkwNodeAttrib::InternName(std::string_view name) {
    // The number and the string pointer must be set together, since GetNodeByName uses whichever
    // of the two suits the search.
    FNameIndex = TkwXMLNameTable::Intern(name, &FName);
}
void TkwNodeAttrib::StoreName(std::string_view name) {
    InternName(name);
}
const std::string& TkwNodeAttrib::GetName() const {
    return FName ? *FName : EmptyString();
}
int32_t TkwNodeAttrib::GetNameIndex() const {
    return FNameIndex;
}
TkwNodeType TkwNodeAttrib::GetNodeType() const {
    return ntAttribute;
}
const std::string& TkwNodeAttrib::GetPrefix() const {
    return FPrefix;
}
void TkwNodeAttrib::SetPrefix(std::string_view value) {
    FPrefix.assign(value);
}
void TkwNodeAttrib::WriteToStream(TkwXMLWriter& writer) const {
    writer.WriteAttribute(*this);
}
void TkwNodeAttrib::Assign(const TkwNodeSample& source) {
    TkwNodeComment::Assign(source);
    if (auto* s = dynamic_cast<const TkwNodeAttrib*>(&source)) {
        FNameIndex = s->FNameIndex;
        // Copying the pointer is enough: the table owns the string and keeps it in place, so
        // source and copy can share it.
        FName = s->FName;
        FPrefix = s->FPrefix;
    }
}

// ---------------------------------------------------------------------------------------------
// Element

TkwNode::TkwNode() = default;
TkwNode::~TkwNode() = default;

std::unique_ptr<TkwNodeSample> TkwNode::NewInstance() const {
    return std::make_unique<TkwNode>();
}

TkwNodeSample* TkwNode::GetAttributeNode(int32_t index) const {
    // The list is dereferenced without a test, so index must be below GetAttributeNodesCount(),
    // which is 0 as long as no list exists. The same holds for GetChildNode.
    return FAttributes->GetNode(index);
}
int32_t TkwNode::GetAttributeNodesCount() const {
    return FAttributes ? FAttributes->Count() : 0;
}
TkwNodeSample* TkwNode::GetChildNode(int32_t index) const {
    return FChilds->GetNode(index);
}
int32_t TkwNode::GetChildNodesCount() const {
    return FChilds ? FChilds->Count() : 0;
}
bool TkwNode::IsSelfClosed() const {
    // Bit 1 of FFlags marks a self-closed element and bit 2 a closing tag; the setters change one
    // bit and leave the other alone.
    return (FFlags & 1) != 0;
}
TkwNodeType TkwNode::GetNodeType() const {
    return FType;
}
TkwNodeList* TkwNode::GetNodeList(TkwNodeType type) const {
    // The result is null until the first node of that sort is added, and for any other type, so
    // callers must test it.
    if (type == ntElement) return FChilds.get();
    if (type == ntAttribute) return FAttributes.get();
    return nullptr;
}
bool TkwNode::IsClosingTag() const {
    return (FFlags & 2) != 0;
}
TkwData* TkwNode::GetTextData() {
    // Creates the record on first access; use FindTextData to look without creating it.
    if (!FText) FText = std::make_unique<TkwData>();
    return FText.get();
}
const TkwData* TkwNode::FindTextData() const {
    return FText.get();
}
void TkwNode::WriteToStream(TkwXMLWriter& writer) const {
    writer.WriteElementLike(*this);
}
void TkwNode::SetSelfClosed(bool value) {
    FFlags = value ? (FFlags | 1) : (FFlags & ~1);
}
void TkwNode::SetNodeType(TkwNodeType type) {
    FType = type;
}
void TkwNode::SetClosingTag(bool value) {
    FFlags = value ? (FFlags | 2) : (FFlags & ~2);
}

void TkwNode::Clear() {
    // The nodes go, but the list objects stay, and with them their settings and a possibly active
    // name index. Name, value and text are not touched.
    if (FAttributes) FAttributes->ClearNodes();
    if (FChilds) FChilds->ClearNodes();
}

TkwNodeSample* TkwNode::GetAttributeByName(std::string_view name) const {
    return FAttributes ? FAttributes->GetNodeByName(name) : nullptr;
}
TkwNodeSample* TkwNode::GetChildByName(std::string_view name) const {
    return FChilds ? FChilds->GetNodeByName(name) : nullptr;
}

namespace {
// Replaces target with a deep copy of source. NewInstance keeps the dynamic type of each node, and
// Assign on an element comes back here for its own lists, so whole subtrees are copied. A null
// source removes the target list.
void CopyList(std::unique_ptr<TkwNodeList>& target, const TkwNodeList* source,
              TkwNodeSample* owner) {
    if (!source) {
        target.reset();
        return;
    }
    if (target) {
        target->ClearNodes();
        // The index is dropped first so that the additions below need not maintain it; it is built
        // once at the end if the source has one.
        target->SetQwickFind(false);
    } else {
        target = std::make_unique<TkwNodeList>();
    }
    for (const auto& n : *source) {
        auto copy = n->NewInstance();
        copy->Assign(*n);
        // The owner is the node receiving the copy, not the source's owner, because RemoveChild
        // and SetName rely on it.
        copy->SetOwner(owner);
        target->Add(std::move(copy));
    }
    target->SetQwickFind(source->QwickFind());
}
}  // namespace

void TkwNode::Assign(const TkwNodeSample& source) {
    TkwNodeAttrib::Assign(source);
    // The attribute part is already copied at this point. If the source is not an element, this
    // node keeps its own type, text and lists.
    auto* s = dynamic_cast<const TkwNode*>(&source);
    if (!s) return;
    FType = s->FType;
    FText.reset();
    if (s->FText) FText = std::make_unique<TkwData>(*s->FText);
    CopyList(FAttributes, s->FAttributes.get(), this);
    CopyList(FChilds, s->FChilds.get(), this);
}

TkwNodeSample* TkwNode::AddAttrib(std::unique_ptr<TkwNodeSample> node) {
    if (!FAttributes) FAttributes = std::make_unique<TkwNodeList>();
    // The list takes ownership and knows nothing of the element, so the back pointer must be set
    // here. The returned pointer is borrowed.
    node->SetOwner(this);
    return FAttributes->Add(std::move(node));
}

TkwNodeSample* TkwNode::AddChild(std::unique_ptr<TkwNodeSample> node) {
    if (!FChilds) FChilds = std::make_unique<TkwNodeList>();
    node->SetOwner(this);
    return FChilds->Add(std::move(node));
}

TkwNodeAttrib* TkwNode::AddAttribNV(std::string_view fullName, std::string_view value) {
    if (fullName.empty()) return nullptr;
    auto a = std::make_unique<TkwNodeAttrib>();
    // The name is set before the node is added, so a name index files it under its final name. An
    // empty full name adds nothing and returns null.
    a->SetFullName(fullName);
    a->SetValueAsStr(value);
    return static_cast<TkwNodeAttrib*>(AddAttrib(std::move(a)));
}

TkwNode* TkwNode::AddChildNV(std::string_view fullName, std::string_view value) {
    if (fullName.empty()) return nullptr;
    auto c = std::make_unique<TkwNode>();
    c->SetFullName(fullName);
    // An empty value is skipped, so the new element is left without an explicit value; AddAttribNV
    // sets it even when empty.
    if (!value.empty()) c->SetValueAsStr(value);
    return static_cast<TkwNode*>(AddChild(std::move(c)));
}

std::unique_ptr<TkwNodeSample> TkwNode::RemoveAttrib(TkwNodeSample* node) {
    // Only nodes owned by this element can be taken out. If the node is a child rather than an
    // attribute, Extract does not find it and the result is null too.
    if (!node || node->Owner() != this || !FAttributes) return nullptr;
    auto taken = FAttributes->Extract(node);
    // Clearing the owner keeps a later rename of the detached node from reaching into this
    // element's list. Ownership passes to the caller.
    if (taken) taken->SetOwner(nullptr);
    return taken;
}

std::unique_ptr<TkwNodeSample> TkwNode::RemoveChild(TkwNodeSample* node) {
    if (!node || node->Owner() != this || !FChilds) return nullptr;
    auto taken = FChilds->Extract(node);
    if (taken) taken->SetOwner(nullptr);
    return taken;
}

// Takes out one matching attribute per call and reports whether there was one. With doFree the
// node is destroyed on return; without it the caller becomes responsible for deleting it and must
// have fetched its pointer beforehand.
bool TkwNode::RemoveAttributeByName(std::string_view name, bool doFree) {
    if (!FAttributes) return false;
    TkwNodeSample* a = FAttributes->GetNodeByName(name);
    if (!a) return false;
    auto taken = RemoveAttrib(a);
    if (!taken) return false;
    if (!doFree) taken.release();  // the caller holds the node by the pointer it looked up
    return true;
}

// Finds the first direct child whose attribute has the given value; deeper levels are not
// searched. An empty nodeName accepts any child. The caseSensitivity argument governs the value
// only: node names follow the child list's rule and attribute names the rule of each child's own
// list.
TkwNode* TkwNode::GetNodeByAttribValue(std::string_view nodeName, std::string_view name,
                                       std::string_view value, bool caseSensitivity) const {
    if (!FChilds) return nullptr;
    for (const auto& c : *FChilds) {
        if (!nodeName.empty()) {
            bool same = FChilds->CaseSensitivity() ? c->GetName() == nodeName
                                                   : SameTextAscii(c->GetName(), nodeName);
            if (!same) continue;
        }
        TkwNodeSample* a = c->GetAttributeByName(name);
        if (!a) continue;
        std::string v = a->ValueAsStr();
        if (caseSensitivity ? v == value : SameTextAscii(v, value))
            return dynamic_cast<TkwNode*>(c.get());
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CDATA, declaration, DOCTYPE, ENTITY, HTML

std::unique_ptr<TkwNodeSample> TkwNodeCDATA::NewInstance() const {
    return std::make_unique<TkwNodeCDATA>();
}
const std::string& TkwNodeCDATA::GetName() const {
    static const std::string name = "CDATA";
    return name;
}
TkwNodeType TkwNodeCDATA::GetNodeType() const {
    return ntCData;
}
void TkwNodeCDATA::WriteToStream(TkwXMLWriter& writer) const {
    writer.WriteCDATA(*this);
}

TkwNodeDocument::TkwNodeDocument() {
    FType = ntDocument;
}
std::unique_ptr<TkwNodeSample> TkwNodeDocument::NewInstance() const {
    return std::make_unique<TkwNodeDocument>();
}
TkwNodeType TkwNodeDocument::GetNodeType() const {
    // The type is fixed here, so changing FType through SetNodeType or Assign does not alter the
    // answer.
    return ntDocument;
}
bool TkwNodeDocument::IsSelfClosed() const {
    return true;
}
void TkwNodeDocument::WriteToStream(TkwXMLWriter& writer) const {
    writer.WriteDeclaration(*this);
}

TkwNodeDocType::TkwNodeDocType() {
    FType = ntDocType;
}
TkwNodeDocType::~TkwNodeDocType() = default;
std::unique_ptr<TkwNodeSample> TkwNodeDocType::NewInstance() const {
    return std::make_unique<TkwNodeDocType>();
}
// The name is constant, so SetName has no effect on it.
void TkwNodeDocType::StoreName(std::string_view) {}
const std::string& TkwNodeDocType::GetName() const {
    static const std::string name = "DOCTYPE";
    return name;
}
TkwNodeType TkwNodeDocType::GetNodeType() const {
    return ntDocType;
}
void TkwNodeDocType::WriteToStream(TkwXMLWriter& writer) const {
    writer.WriteDocType(*this);
}
TkwNodeList& TkwNodeDocType::EnsureValues() {
    if (!FValues) FValues = std::make_unique<TkwNodeList>();
    return *FValues;
}
void TkwNodeDocType::Assign(const TkwNodeSample& source) {
    TkwNodeDocument::Assign(source);
    if (auto* s = dynamic_cast<const TkwNodeDocType*>(&source)) {
        // These value nodes get this node as owner but sit outside the attribute and child lists,
        // so GetNodeList does not reach them.
        CopyList(FValues, s->FValues.get(), this);
        FDeclaration = s->FDeclaration;
    }
}

std::unique_ptr<TkwNodeSample> TkwNodeEntity::NewInstance() const {
    return std::make_unique<TkwNodeEntity>();
}
void TkwNodeEntity::StoreName(std::string_view name) {
    // The keyword in any case is stored as an empty name, and GetName then falls back to "ENTITY".
    // So "entity" reads back as "ENTITY", while "copy" reads back as "copy".
    InternName(SameTextAscii(name, "ENTITY") ? std::string_view{} : name);
}
const std::string& TkwNodeEntity::GetName() const {
    static const std::string name = "ENTITY";
    const std::string& own = TkwNodeAttrib::GetName();
    return own.empty() ? name : own;
}
TkwNodeType TkwNodeEntity::GetNodeType() const {
    return ntEntity;
}
void TkwNodeEntity::WriteToStream(TkwXMLWriter& writer) const {
    writer.WriteEntity(*this);
}

std::unique_ptr<TkwNodeSample> TkwNodeHTML::NewInstance() const {
    return std::make_unique<TkwNodeHTML>();
}
uint32_t TkwNodeHTML::GetClassID() const {
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Node lists

bool TkwNodeList::NameLess::operator()(const std::string& a, const std::string& b) const {
    // Must follow the same case rule as the unindexed search in GetNodeByName, or switching the
    // index on would change which names match.
    return caseSensitive ? a < b : CompareTextAscii(a, b) < 0;
}

TkwNodeList::TkwNodeList() = default;
TkwNodeList::~TkwNodeList() {
    ClearNodes();
}

std::unique_ptr<TkwNodeList> TkwNodeList::CreateNodeList(bool qwickFind) {
    auto list = std::make_unique<TkwNodeList>();
    list->SetQwickFind(qwickFind);
    return list;
}

int32_t TkwNodeList::IndexOf(const TkwNodeSample* node) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == node) return static_cast<int32_t>(i);
    return -1;
}

TkwNodeSample* TkwNodeList::Add(std::unique_ptr<TkwNodeSample> node) {
    TkwNodeSample* n = node.get();
    FItems.push_back(std::move(node));
    if (FSortedList) IndexAdd(n);
    return n;
}

void TkwNodeList::Delete(int32_t index) {
    TkwNodeSample* n = FItems[static_cast<size_t>(index)].get();
    // The entry is removed while the node still exists, because IndexRemove asks it for its name;
    // the erase then destroys it.
    if (FSortedList) IndexRemove(n);
    FItems.erase(FItems.begin() + index);
}

std::unique_ptr<TkwNodeSample> TkwNodeList::Extract(TkwNodeSample* node) {
    int32_t i = IndexOf(node);
    if (i < 0) return nullptr;
    // Moving the pointer out first keeps the node alive through the erase and the index removal
    // that still reads its name.
    std::unique_ptr<TkwNodeSample> taken = std::move(FItems[static_cast<size_t>(i)]);
    FItems.erase(FItems.begin() + i);
    // Extraction leaves the index alone, as the list's notification does; drop the stale entry
    // so that the index never hands out a node the list no longer holds.
    if (FSortedList) IndexRemove(node);
    return taken;
}

void TkwNodeList::IndexAdd(TkwNodeSample* node) {
    FSortedList->emplace(node->GetName(), node);
}

void TkwNodeList::IndexRemove(TkwNodeSample* node) {
    auto range = FSortedList->equal_range(node->GetName());
    // The name alone does not identify an entry, so the node pointer is compared as well.
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == node) {
            FSortedList->erase(it);
            return;
        }
    // After a rename the entry is still filed under the old name and the search by current name
    // misses it, so the whole index is scanned. Without this, Reindex would leave the old entry
    // behind.
    for (auto it = FSortedList->begin(); it != FSortedList->end(); ++it)
        if (it->second == node) {
            FSortedList->erase(it);
            return;
        }
}

void TkwNodeList::Reindex(TkwNodeSample* node) {
    if (!FSortedList) return;
    IndexRemove(node);
    IndexAdd(node);
}

void TkwNodeList::SetQwickFind(bool value) {
    if (!value) {
        FSortedList.reset();
        return;
    }
    // An existing index is kept as it is, so a caller that needs a rebuild has to drop it first,
    // as SetCaseSensitivity does.
    if (FSortedList) return;
    FSortedList = std::make_unique<Index>(NameLess{CaseSensitivity()});
    for (const auto& n : FItems) IndexAdd(n.get());
}

void TkwNodeList::SetCaseSensitivity(bool value) {
    // The flag must change before the rebuild, because the index's ordering takes its case rule
    // from it once, when it is created.
    FFlags = value ? (FFlags | 2) : (FFlags & ~2);
    if (FSortedList) {
        FSortedList.reset();
        SetQwickFind(true);
    }
}

void TkwNodeList::ClearNodes() {
    // The index is emptied before the nodes are destroyed, so it holds no dangling pointers
    // meanwhile. The index object stays, so later additions are indexed again.
    if (FSortedList) FSortedList->clear();
    while (!FItems.empty()) FItems.pop_back();
}

TkwNodeSample* TkwNodeList::GetNodeByName(std::string_view name) const {
    if (FSortedList) {
        auto it = FSortedList->find(std::string(name));
        return it == FSortedList->end() ? nullptr : it->second;
    }
    const bool caseSensitive = CaseSensitivity();
    // Integer keys only where they give the same answer as the list's case rule.
    int32_t key = -1;
    // From nine nodes on, one table lookup replaces the text comparisons. A key of -1 means
    // compare text, 0 means the name was never interned, so numbered nodes cannot match, and a
    // positive key must equal the node's number. Case-insensitive lists cannot do this, since
    // "Width" and "width" have different numbers.
    if (caseSensitive && FItems.size() >= 9) key = TkwXMLNameTable::Find(name);
    for (const auto& n : FItems) {
        if (!IsElementOrAttribute(n.get())) continue;
        int32_t idx = n->GetNameIndex();
        bool match;
        if (key >= 0 && idx >= 0)
            match = key != 0 && idx == key;
        else
            match = caseSensitive ? n->GetName() == name : SameTextAscii(n->GetName(), name);
        if (match) return n.get();
    }
    return nullptr;
}

bool TkwNodeEnumerator::MoveNext() {
    // With three nodes and FIndex at 1 this moves to 2; the next call returns false and leaves
    // FIndex there. A null list counts as empty, which covers nodes without attributes or
    // children.
    if (!FList || FIndex + 1 >= FList->Count()) return false;
    ++FIndex;
    return true;
}

TkwNodeEnumerator GetAttributesEnumerable(const TkwNodeSample& node) {
    return TkwNodeEnumerator(node.GetNodeList(ntAttribute));
}
TkwNodeEnumerator GetChildsEnumerable(const TkwNodeSample& node) {
    return TkwNodeEnumerator(node.GetNodeList(ntElement));
}

// ---------------------------------------------------------------------------------------------
// Searching

bool TkwFindByAttribute::Compare(const TkwNodeSample* node) const {
    TkwNodeSample* a = node->GetAttributeByName(Name);
    if (!a) return false;
    // With IgnoreValue the presence of the attribute is enough.
    if (IgnoreValue) return true;
    std::string v = a->ValueAsStr();
    return CaseSensitivity ? v == Value : SameTextAscii(v, Value);
}

TkwNodeIterator::TkwNodeIterator(const TkwNodeList* nodes,
                                 std::unique_ptr<TkwFindNodeCustom> comparer)
    : FComparer(std::move(comparer)), FRootNotes(nodes) {}

void TkwNodeIterator::SetFindNotAll(bool value) {
    // Remembers whether Find should record the path to a match; an earlier path is discarded
    // either way.
    FFindTree.clear();
    FHasFindTree = value;
}

bool TkwNodeIterator::LimitReached() const {
    // A negative count means no limit. A count of 0 acts like 1, because the limit is tested only
    // after a match has been stored.
    return FFindCount >= 0 && static_cast<int32_t>(FFindNodes.size()) >= FFindCount;
}

// Tests the descendants of node, not node itself, and reports whether any matched. Parents are
// stored before their own descendants, so results come in document order.
bool TkwNodeIterator::SearchBelow(TkwNodeSample* node, int depth) {
    // The node is put on the path before its subtree is searched and taken off again if nothing is
    // found. For a match c under a and b, the path ends as a, b, while c is in FFindNodes.
    if (FHasFindTree) FFindTree.push_back(node);
    bool found = false;
    int32_t n = node->GetChildNodesCount();
    for (int32_t i = 0; i < n; ++i) {
        TkwNodeSample* c = node->GetChildNode(i);
        if (FComparer->Compare(c)) {
            FFindNodes.push_back(c);
            found = true;
            if (LimitReached()) break;
        }
        if (SearchBelow(c, depth + 1)) {
            found = true;
            if (LimitReached()) break;
        }
    }
    if (!found && FHasFindTree && !FFindTree.empty()) FFindTree.pop_back();
    return found;
}

int32_t TkwNodeIterator::Find(int32_t findCount) {
    FFindCount = findCount;
    FFindNodes.clear();
    if (FHasFindTree) {
        // A recorded path makes sense for one match only, so the requested count is overridden to
        // stop at the first.
        FFindCount = 1;
        FFindTree.clear();
    }
    if (!FRootNotes || !FComparer) return 0;
    for (const auto& n : *FRootNotes) {
        // The nodes of the starting list serve as roots only: the comparer sees what lies below
        // them, not the roots themselves.
        if (SearchBelow(n.get(), 0) && LimitReached()) break;
    }
    return static_cast<int32_t>(FFindNodes.size());
}

TkwNodeSample* FindNodeByAttrib(std::string_view attribName, std::string_view attribValue,
                                const TkwNodeList* list, std::vector<TkwNodeSample*>* foundNodes,
                                bool ignoreValue, int32_t findCount) {
    if (!list) return nullptr;
    TkwNodeIterator it(
        list, std::make_unique<TkwFindByAttribute>(attribName, attribValue, ignoreValue, true));
    // Without a result vector only the first match can be returned, so the search stops there and
    // findCount has no effect.
    if (!foundNodes) it.SetFindNotAll(true);
    it.Find(findCount);
    // The vector is replaced, not extended. Its pointers are borrowed and hold only while the tree
    // keeps those nodes. With a null list the function returns earlier and leaves the vector
    // untouched.
    if (foundNodes) *foundNodes = it.FindResult();
    return it.FindResult().empty() ? nullptr : it.FindResult().front();
}

TkwNodeSample* FindNode(std::string_view id, const TkwNodeList* list) {
    return FindNodeByAttrib("id", id, list, nullptr, false, -1);
}

}  // namespace ravlin
