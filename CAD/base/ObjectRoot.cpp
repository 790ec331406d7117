/*
 * Derives property and XML element names from class references, moves list objects to and from XML
 * nodes, and keeps the process-wide registries these steps consult. A read enters at FromXML,
 * which sends the attributes and then the children through LoadXMLNode; that resolves the node's
 * name and picks the virtual loader to take it. A node that no loader takes is reported under the
 * result node and the read goes on, while a loader's 1 ends it. An element name resolves to a
 * class only once that class has been added to the type registry.
 */
#include "CAD/base/ObjectRoot.h"

#include <algorithm>

#include "CAD/base/Constants.h"
#include "CAD/base/SortedFind.h"

namespace ravlin {

namespace {

char AsciiLower(char c) {
    // Upper and lower case lie 32 apart in ASCII ('A' 65, 'a' 97). Other bytes, those of
    // multi-byte characters included, pass unchanged whatever the locale.
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

std::string RootLower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = AsciiLower(c);
    return r;
}

bool RootStartsWith(std::string_view s, std::string_view prefix) {
    // substr stops at the end of s, so a name shorter than the prefix compares unequal instead of
    // reading past it.
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string PropertyNameOfClassName(std::string_view className) {
    // The longer prefixes must be tried before plain "Tkw", or "TkwDXFLine" would give "DXFLine".
    // "TkwCADLine" gives "Line" as well, so two classes can share one property name.
    if (RootStartsWith(className, "TkwDXF")) return std::string(className.substr(6));
    if (RootStartsWith(className, "TkwCAD")) return std::string(className.substr(6));
    if (RootStartsWith(className, "Tkw2D")) return std::string("h").append(className.substr(5));
    if (RootStartsWith(className, "Tkw")) return std::string(className.substr(3));
    return std::string(className);
}

std::string TkwObjectClass::GetPropertyName() const {
    if (!PropertyNameOverride.empty()) return std::string(PropertyNameOverride);
    return PropertyNameOfClassName(ClassName);
}

std::string TkwObjectClass::XMLDescription() const {
    std::string name = GetPropertyName();
    // The empty test comes first because front() on an empty string is undefined. "Arc" gives
    // "Represents an Arc in a Drawing Database."
    bool vowel = !name.empty() &&
                 std::string_view("AEIOUaeiou").find(name.front()) != std::string_view::npos;
    return (vowel ? "Represents an " : "Represents a ") + name + " in a Drawing Database.";
}

// ---------------------------------------------------------------------------------------------
// TkwObject, TkwListObject

const TkwObjectClass& TkwObject::ClassInfo() {
    // The null parent ends the walk in InheritsFrom, and there is no create function because the
    // class is abstract. Being a local static, it is built on first use, so a descendant can take
    // its address during static initialisation.
    static const TkwObjectClass info{"TkwObject", nullptr, nullptr, {}};
    return info;
}

std::string TkwObject::GetStrValue() const {
    return GetPropertyName();
}
bool TkwObject::SetStrValue(std::string_view) {
    return false;
}
bool TkwObject::IsLikeGroup() const {
    return false;
}

TkwObjectPropertyEnum TkwObject::EnumType() const {
    // The lookup is by the exact class: a descendant without an entry of its own gets opObject,
    // not its parent's type.
    const TkwObjectInfo* info = GlobalkwObjectsInfo().GetInfo(&ClassType());
    return info ? info->ObjType : opObject;
}

KW_DEFINE_OBJECT_CLASS(TkwListObject, TkwObject, {})

bool TkwListObject::IsSameValue(const TkwObject* object) const {
    return object == this;
}
std::string TkwListObject::GetNodeName() const {
    return GetXMLName();
}
void TkwListObject::Reload() {}

int32_t TkwListObject::SaveToXMLNode(TkwNode* node, TkwXMLModes) {
    if (node) node->SetEntity(this);
    return 0;
}

int32_t TkwListObject::LoadXMLAttribute(const TkwXMLNodeId&, TkwNodeSample*, IkwResultNode*, bool) {
    // Answering -1 for everything makes LoadXMLNode report each name that a descendant does not
    // take itself.
    return -1;
}

int32_t TkwListObject::LoadXMLChildren(TkwNodeSample*, IkwResultNode*) {
    return 0;
}

TkwNode* TkwListObject::ToXML(TkwNode* parent, TkwXMLModes mode) {
    if (!parent) return nullptr;
    TkwNode* child = parent->AddChildNV(GetNodeName(), {});
    if (child) SaveToXMLNode(child, mode);
    return child;
}

int32_t TkwListObject::LoadXMLNode(TkwNodeSample* node, bool isChild, IkwResultNode* result) {
    TkwXMLNodeId id = ResolveXMLName(node->Name());
    int32_t r;
    // A sub-entities name counts only as a child; as an attribute it is unhandled, like an unknown
    // name.
    if (id.Id == 0)
        r = -1;
    else if (id.Id == kXMLIdSubEntities)
        r = isChild ? LoadXMLChildren(node, result) : -1;
    else
        r = LoadXMLAttribute(id, node, result, isChild);
    // Only -1 is reported here, since a loader that answers 1 has made its own report. The -1 is
    // still returned, and FromXML does not stop on it.
    if (r == -1 && result) AddXMLError(this, result->GetResultNode(), isChild ? 1 : 0, 0, node);
    return r;
}

int32_t TkwListObject::FromXML(TkwNodeSample* node, IkwResultNode* result) {
    if (!node) return 0;
    // A 1 returns before Reload, and what was loaded up to then stays in the object.
    for (int32_t i = 0, n = node->AttributeNodesCount(); i < n; ++i)
        if (LoadXMLNode(node->GetAttributeNode(i), false, result) == 1) return 1;
    for (int32_t i = 0, n = node->ChildNodesCount(); i < n; ++i)
        if (LoadXMLNode(node->GetChildNode(i), true, result) == 1) return 1;
    Reload();
    return 0;
}

TkwXMLNodeId ResolveXMLName(std::string_view name) {
    TkwXMLNodeId id;
    id.Id = GetXMLIdByName(name);
    // The id table goes first: a registered class is looked up only for a name the table does not
    // know.
    if (id.Id == 0) {
        if (const TkwObjectClass* cls = FindRegisteredClass(name)) {
            id.Id = kXMLIdRegisteredClass;
            id.Class = cls;
        }
    }
    return id;
}

void AddXMLError(const TkwObject*, TkwNode* resultNode, uint8_t kind, uint8_t code,
                 const TkwNodeSample* source) {
    if (!resultNode || !source) return;
    TkwNodeType t = source->NodeType();
    // Unknown nodes of other kinds are dropped without a report.
    if (t != ntElement && t != ntAttribute) return;
    std::string message;
    switch (code) {
        case 0:
            message = std::string("Unsupported ") + (kind == 0 ? "Attribute" : "Child") + " " +
                      source->FullName();
            break;
        case 1:
            message = "The lineweight value is out of range.";
            break;
        case 4:
            message = "value error";
            break;
        case 6:
            message = "Not the correct name.";
            break;
        case 197:
            message = "The globalwidth value is out of range.";
            break;
        default:
            // Any other code is taken as a row of the id table, whose name becomes the message;
            // past the table's end the error is added with an empty message.
            message = code < XMLIdItems.size() ? std::string(XMLIdItems[code].Name) : std::string();
            break;
    }
    TkwNode* error = resultNode->AddChildNV("Error", {});
    error->AddAttribNV("Message", message);
    if (source->HasPosition()) {
        TkwNodeAttrib* pos = error->AddAttribNV("Position", {});
        pos->ValueData()->SetValueAsPoint({source->Position().X, source->Position().Y});
    }
}

// ---------------------------------------------------------------------------------------------
// Registries

namespace {
bool LessIgnoreCase(const std::string& a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes above 127 sort after ASCII even where char is signed. The
        // folding must match EqualIgnoreCase, or a search would land beside its entry.
        unsigned char ca = AsciiLower(a[i]), cb = AsciiLower(b[i]);
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}
bool EqualIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}
}  // namespace

void TkwGlobalkwTypes::AddClass(const TkwObjectClass& cls) {
    std::string xml = cls.GetXMLName();
    auto it = std::lower_bound(
        FByXMLName.begin(), FByXMLName.end(), xml,
        [](const auto& row, const std::string& key) { return LessIgnoreCase(row.first, key); });
    // The first class to claim an element name keeps it, and inserting at the found place keeps
    // the list sorted for the binary search. The property list below takes every class, duplicates
    // too, so Count includes them. Both store the address of cls, which must outlive the registry.
    if (it == FByXMLName.end() || !EqualIgnoreCase(it->first, xml))
        FByXMLName.insert(it, {xml, &cls});
    FByProperty.emplace_back(RootLower(cls.GetPropertyName()), &cls);
    FSorted = false;
}

void TkwGlobalkwTypes::Sort() {
    // Stable, so among classes sharing a property name the first registered stays first, and
    // GetClassByPropertyName gives the same answer before and after sorting.
    std::stable_sort(FByProperty.begin(), FByProperty.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    FSorted = true;
}

const TkwObjectClass* TkwGlobalkwTypes::GetClassByName(std::string_view xmlName) const {
    auto it = std::lower_bound(
        FByXMLName.begin(), FByXMLName.end(), xmlName,
        [](const auto& row, std::string_view key) { return LessIgnoreCase(row.first, key); });
    if (it != FByXMLName.end() && EqualIgnoreCase(it->first, xmlName)) return it->second;
    return nullptr;
}

const TkwObjectClass* TkwGlobalkwTypes::GetClassByPropertyName(std::string_view name) const {
    std::string key = RootLower(name);
    for (const auto& [n, cls] : FByProperty)
        if (n == key) return cls;
    return nullptr;
}

void TkwGlobalkwObjectsInfo::Add(const TkwObjectInfo& info) {
    auto it = std::upper_bound(FListInfo.begin(), FListInfo.end(), info,
                               [](const TkwObjectInfo& a, const TkwObjectInfo& b) {
                                   // std::less gives a total order on unrelated addresses, which a
                                   // plain < does not promise.
                                   return std::less<const void*>()(a.ObjClass, b.ObjClass);
                               });
    FListInfo.insert(it, info);
}

const TkwObjectInfo* TkwGlobalkwObjectsInfo::GetInfo(const TkwObjectClass* cls) const {
    const auto it = FindSorted(FListInfo, cls, &TkwObjectInfo::ObjClass);
    return it != FListInfo.end() ? &*it : nullptr;
}

// Popping one by one fixes the order of destruction, which the vector's own clear leaves open.
void TkwGlobalkwObjects::ClearFull() {
    while (!FItems.empty()) FItems.pop_back();
}

TkwGlobalkwTypes& GlobalkwTypes() {
    // Built on the first call, so classes can register from other static initialisers, whatever
    // their order.
    static TkwGlobalkwTypes types;
    return types;
}

TkwGlobalkwObjectsInfo& GlobalkwObjectsInfo() {
    static TkwGlobalkwObjectsInfo info;
    return info;
}

TkwGlobalkwObjects& GlobalkwObjects() {
    static TkwGlobalkwObjects objects;
    return objects;
}

const TkwObjectClass* FindRegisteredClass(std::string_view name) {
    // Takes the element name, such as "dvlLine" in any case, not the class name "TkwDXFLine".
    return GlobalkwTypes().GetClassByName(name);
}

}  // namespace ravlin
