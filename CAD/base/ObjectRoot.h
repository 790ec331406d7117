#pragma once
// The roots of the drawing object model: property and XML element names from the class name,
// the protocol that writes an object as an XML element and reads it back attribute by attribute
// and child by child, error reports, and the library's class registries.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "CAD/base/BaseTypes.h"
#include "CAD/base/TypedLists.h"
#include "CAD/base/XmlDocument.h"

namespace ravlin {

class TkwObject;

// A class reference: what registration and the name rules need of a model class.
struct TkwObjectClass {
    std::string_view ClassName;
    const TkwObjectClass* Parent = nullptr;
    std::unique_ptr<TkwObject> (*Create)() = nullptr;
    // Set where the class-name rule does not give the wanted property name.
    std::string_view PropertyNameOverride;

    std::string GetPropertyName() const;
    std::string GetXMLName() const { return "dvl" + GetPropertyName(); }
    std::string XMLDescription() const;
    bool InheritsFrom(const TkwObjectClass& other) const {
        for (const TkwObjectClass* c = this; c; c = c->Parent)
            if (c == &other) return true;
        return false;
    }
};

// The property name the class-name rule gives ("TkwDXFLine" gives "Line", "Tkw2DLine" "hLine").
std::string PropertyNameOfClassName(std::string_view className);

// Declares the class reference of a model class; define it with KW_DEFINE_OBJECT_CLASS.
#define KW_DECLARE_OBJECT_CLASS()                                \
public:                                                          \
    static const ::ravlin::TkwObjectClass& ClassInfo();          \
    const ::ravlin::TkwObjectClass& ClassType() const override { \
        return ClassInfo();                                      \
    }

// The parent named must be a base of the class: ObjectAs trusts the chain of parents.
#define KW_DEFINE_OBJECT_CLASS(Class, ParentClass, PropertyName)                                \
    const ::ravlin::TkwObjectClass& Class::ClassInfo() {                                        \
        static_assert(std::is_base_of_v<ParentClass, Class>);                                   \
        static const ::ravlin::TkwObjectClass info{                                             \
            #Class, &ParentClass::ClassInfo(),                                                  \
            []() -> std::unique_ptr<::ravlin::TkwObject> { return std::make_unique<Class>(); }, \
            PropertyName};                                                                      \
        return info;                                                                            \
    }

enum TkwObjectPropertyEnum : uint8_t {
    opObject,
    opSizeMode,
    opWidth,
    opHeight,
    opSaveRatio,
    opPixelFormat,
    opHorDPU,
    opVertDPU,
    opDPURatio,
    opSpecUnitInMM,
    opSpecUnitInInch,
    opImageIndex,
    opUsable,
    opTif1BitCompress,
    opTifColorCompress,
    opJpegQuality,
    opGifTransparent
};

struct TkwObjectInfo {
    const TkwObjectClass* ObjClass = nullptr;
    TkwObjectPropertyEnum ObjType = opObject;
};

// The identification of one XML node name: its row of the attribute-id table (0 unknown), and
// the registered class when the name is a class's element name (Id 224).
struct TkwXMLNodeId {
    uint8_t Id = 0;
    const TkwObjectClass* Class = nullptr;
};

inline constexpr uint8_t kXMLIdSubEntities = 8;
inline constexpr uint8_t kXMLIdRegisteredClass = 224;

// Given by the caller of FromXML: where errors are reported.
class IkwResultNode {
public:
    virtual ~IkwResultNode() = default;
    virtual TkwNode* GetResultNode() = 0;
};

// A result interface over one node.
class TkwResultNode : public IkwResultNode {
public:
    explicit TkwResultNode(TkwNode* node) : FNode(node) {}
    TkwNode* GetResultNode() override { return FNode; }

private:
    TkwNode* FNode;
};

class TkwObject : public TkwInterfacedObject {
public:
    TkwObject() = default;
    ~TkwObject() override = default;

    static const TkwObjectClass& ClassInfo();
    virtual const TkwObjectClass& ClassType() const { return ClassInfo(); }

    std::string GetPropertyName() const { return ClassType().GetPropertyName(); }
    std::string GetXMLName() const { return ClassType().GetXMLName(); }
    // The value as text; here the class's property name.
    virtual std::string GetStrValue() const;
    virtual bool SetStrValue(std::string_view s);
    virtual bool IsLikeGroup() const;
    virtual bool IsSameValue(const TkwObject* object) const = 0;
    TkwObjectPropertyEnum EnumType() const;
};

class TkwListObject : public TkwObject {
public:
    static const TkwObjectClass& ClassInfo();
    const TkwObjectClass& ClassType() const override { return ClassInfo(); }

    bool IsSameValue(const TkwObject* object) const override;
    virtual std::string GetNodeName() const;
    // Run after a successful FromXML.
    virtual void Reload();
    // Writes the object's attributes into node; here only links the node to the object.
    virtual int32_t SaveToXMLNode(TkwNode* node, TkwXMLModes mode);
    // -1 not handled, 0 taken, 1 rejected and reported.
    virtual int32_t LoadXMLAttribute(const TkwXMLNodeId& id, TkwNodeSample* node,
                                     IkwResultNode* result, bool isChild);
    // Reads the children of a "SubEntities" element.
    virtual int32_t LoadXMLChildren(TkwNodeSample* node, IkwResultNode* result);
    std::string XMLDescription() const { return ClassType().XMLDescription(); }

    // Adds a child element under parent, writes this object into it and answers it.
    TkwNode* ToXML(TkwNode* parent, TkwXMLModes mode);
    // Reads attributes, then children; 1 when one of them reported an error, else 0 (Reload run).
    int32_t FromXML(TkwNodeSample* node, IkwResultNode* result);

private:
    int32_t LoadXMLNode(TkwNodeSample* node, bool isChild, IkwResultNode* result);
};

TkwXMLNodeId ResolveXMLName(std::string_view name);

// Adds an "Error" element with its message (and the source position) under resultNode.
void AddXMLError(const TkwObject* object, TkwNode* resultNode, uint8_t kind, uint8_t code,
                 const TkwNodeSample* source);

// The registered model classes by property name (lower-cased, in registration order until
// sorted) and by XML element name (sorted, case-insensitive, duplicates ignored).
class TkwGlobalkwTypes {
public:
    void AddClass(const TkwObjectClass& cls);
    // Sorts the property-name list once the registration pass is over.
    void Sort();
    const TkwObjectClass* GetClassByName(std::string_view xmlName) const;
    const TkwObjectClass* GetClassByPropertyName(std::string_view name) const;
    int32_t Count() const { return static_cast<int32_t>(FByProperty.size()); }

private:
    std::vector<std::pair<std::string, const TkwObjectClass*>> FByProperty;
    std::vector<std::pair<std::string, const TkwObjectClass*>> FByXMLName;  // sorted
    bool FSorted = false;
};

// Object information by class, sorted by class address.
class TkwGlobalkwObjectsInfo {
public:
    void Add(const TkwObjectInfo& info);
    const TkwObjectInfo* GetInfo(const TkwObjectClass* cls) const;

private:
    std::vector<TkwObjectInfo> FListInfo;
};

// Objects the library owns as a whole.
class TkwGlobalkwObjects {
public:
    ~TkwGlobalkwObjects() { ClearFull(); }
    void Add(std::unique_ptr<TkwObject> object) { FItems.push_back(std::move(object)); }
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // Frees every object, the last first.
    void ClearFull();

private:
    std::vector<std::unique_ptr<TkwObject>> FItems;
};

TkwGlobalkwTypes& GlobalkwTypes();
TkwGlobalkwObjectsInfo& GlobalkwObjectsInfo();
TkwGlobalkwObjects& GlobalkwObjects();
const TkwObjectClass* FindRegisteredClass(std::string_view name);

// The object as a T, or null when it is none. It follows the class references' parents, where a
// dynamic_cast that fails compares type names all the way up the tree: a load asks thousands of
// such questions, most answered no. T must declare its own class reference.
template <class T, class U>
T* ObjectAs(U* object) {
    using Class = std::remove_cv_t<T>;
    static_assert(
        std::is_same_v<decltype(&Class::ClassType), const TkwObjectClass& (Class::*)() const>,
        "T has no class reference of its own (KW_DECLARE_OBJECT_CLASS)");
    return object && object->ClassType().InheritsFrom(Class::ClassInfo()) ? static_cast<T*>(object)
                                                                          : nullptr;
}

// A new object of a class known by its class reference, owned as a T through D; null when the
// class makes none or makes no T. The one place a made object changes the type that owns it,
// before anything else can name it.
template <class T, class D = std::default_delete<T>>
std::unique_ptr<T, D> CreateObjectAs(const TkwObjectClass& cls) {
    std::unique_ptr<TkwObject> made = cls.Create ? cls.Create() : nullptr;
    T* typed = ObjectAs<T>(made.get());
    if (!typed) return nullptr;
    static_cast<void>(made.release());
    return std::unique_ptr<T, D>(typed);
}

}  // namespace ravlin
